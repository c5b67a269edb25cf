/*
 * Builds the requests that open and reopen a sale, turns them into signatures, and holds the rules
 * that refuse a reopening. A signature lists field values in a fixed order under a versioned name,
 * so changing the order or the name gives the same request another signature. The reopening rules
 * don't read anything themselves: the caller passes in the facts, and a rule returns silently when
 * it holds or raises EConflitoVenda.
 */
#include "sale/PedidosVenda.h"

#include "sale/AssinaturaComando.h"

namespace Kestro::PDV::Vendas {

namespace {

[[noreturn]] void Conflito(const char16_t* mensagem) { throw EConflitoVenda(QString::fromUtf16(mensagem)); }

} // namespace

TPedidoAberturaVenda TPedidoAberturaVenda::Iniciar(const QUuid& identidade, int32_t terminal, int32_t operador,
                                                   int32_t regimeTributario) {
    TPedidoAberturaVenda p;
    p.ID = identidade.toString(QUuid::WithoutBraces).toUpper();
    p.Chave = p.ID;
    p.Terminal = terminal;
    p.Operador = operador;
    p.RegimeTributario = regimeTributario;
    return p;
}

// Mirrors CriarVendaDoPedido in the sale service, which copies the same fields the other way. A
// new field that enters the signature has to be added to both, or the request rebuilt from a sale
// would sign differently from the one that opened it.
TPedidoAberturaVenda TPedidoAberturaVenda::DaVenda(const TDadosVenda& d) {
    TPedidoAberturaVenda p;
    p.ID = d.ID;
    p.Chave = d.ChaveAbertura;
    p.InformacoesAdicionais = d.InformacoesAdicionais;
    p.Terminal = d.Terminal;
    p.Operador = d.Operador;
    p.RegimeTributario = d.RegimeTributario;
    p.Consumidor = d.Consumidor;
    p.Vinculos = d.Vinculos;
    return p;
}

QString TPedidoAberturaVenda::Assinatura() const {
    // Optional fields wrap the signature instead of lengthening it, so a request without them
    // keeps its plain form. The copy has the field cleared, which ends the recursion. With both
    // fields filled, the information layer is outermost, the integration layer lies inside it and
    // the base form is at the core.
    if (!InformacoesAdicionais.isEmpty()) {
        TPedidoAberturaVenda sem = *this;
        sem.InformacoesAdicionais.clear();
        return AssinaturaEncadeada(QStringLiteral("ABERTURA_INFORMACOES_V1"), sem.Assinatura(),
                                   {InformacoesAdicionais});
    }
    if (!Vinculos.Integracao.isEmpty()) {
        TPedidoAberturaVenda sem = *this;
        sem.Vinculos.Integracao.clear();
        return AssinaturaEncadeada(QStringLiteral("ABERTURA_INTEGRADA_V1"), sem.Assinatura(), {Vinculos.Integracao});
    }
    const TConsumidorVenda& c = Consumidor;
    const QStringList enderecos{c.Telefone, c.Endereco, c.Complemento, c.Bairro, c.Cidade, c.UF, c.CEP};
    const QStringList cabeca{ValorInteiro(Terminal), ValorInteiro(Operador), ValorInteiro(RegimeTributario)};
    const QStringList vinculos{ValorInteiro(Vinculos.Vendedor), ValorInteiro(Vinculos.DAV),
                               ValorInteiro(Vinculos.PreVenda)};
    // Additional DAVs select a form of their own, so an opening with none signs exactly as
    // ABERTURA_V1.
    if (Vinculos.DAVsAdicionais.isEmpty())
        return AssinaturaComando(QStringLiteral("ABERTURA_V1"),
                                 cabeca + QStringList{ValorInteiro(c.IDCliente), c.Nome, c.Documento} + enderecos +
                                     vinculos);
    // In this form the customer code comes after the document.
    return AssinaturaComando(QStringLiteral("ABERTURA_DAVS_V1"),
                             cabeca + QStringList{c.Nome, c.Documento, ValorInteiro(c.IDCliente)} + enderecos +
                                 vinculos + QStringList{Vinculos.IdentidadeDAVs()});
}

TPedidoReaberturaVenda TPedidoReaberturaVenda::ParaEditarItens(const QString& venda, const QString& chave,
                                                               const QString& motivo, int32_t operador) {
    TPedidoReaberturaVenda p;
    p.IDVenda = venda;
    p.Chave = chave;
    p.Motivo = motivo;
    p.Operador = operador;
    p.EditarItens = true;
    p.EncerrarREST = false;
    return p;
}

TPedidoReaberturaVenda TPedidoReaberturaVenda::PorFalhaAntesDoEnvio(const QString& venda, const QString& chave,
                                                                    const QString& falha, int32_t operador) {
    // The prefix has 25 characters, so the reason never exceeds 275 however long the failure text
    // is.
    return ParaEditarItens(venda, chave, QStringLiteral("Falha anterior ao envio: ") + falha.left(250), operador);
}

QString TPedidoReaberturaVenda::Assinatura() const {
    // EditarItens is left out of this form because ValidarOrigem refuses it together with
    // EncerrarREST.
    if (EncerrarREST)
        return AssinaturaComando(QStringLiteral("ENCERRAR_REST_V1"), {IDVenda, ValorInteiro(Operador), Motivo});
    return AssinaturaComando(QStringLiteral("REABRIR_ANTES_ENVIO_V1"),
                             {IDVenda, ValorInteiro(Operador), Motivo, ValorLogico(EditarItens)});
}

void TPedidoReaberturaVenda::ValidarOrigem(const QString& integracao) const {
    // Only a closing request is restricted here: it needs an integration and must not ask for item
    // editing. A plain reopening passes whatever the integration is.
    if (EncerrarREST && (integracao.isEmpty() || EditarItens)) Conflito(u"Encerramento fiscal exclusivo da venda REST");
}

void TPedidoReaberturaVenda::ValidarOutraVendaAberta(TOrigemVendaAberta origem) const {
    if (origem == TOrigemVendaAberta::vaVendaComercial) Conflito(u"Existe outra venda em andamento no terminal");
    if (origem == TOrigemVendaAberta::vaCupomLegado) Conflito(u"Existe cupom comercial aberto no terminal");
}

void TPedidoReaberturaVenda::ValidarDiaAberto(bool aberto) const {
    if (!aberto) Conflito(u"Dia fechado nao permite reabrir venda");
}

void TPedidoReaberturaVenda::ValidarMovimento(bool temMovimento, const QDateTime& dataVenda,
                                              const QDateTime& dataMovimento) const {
    // A missing or invalid date counts as a mismatch. A sale at 23:59 and a movement opened at
    // 00:01 the next day are refused, while any two times of one day pass.
    if (!temMovimento || !dataVenda.isValid() || !dataMovimento.isValid() || dataVenda.date() != dataMovimento.date())
        Conflito(u"Venda nao pertence ao movimento comercial aberto");
}

void TPedidoReaberturaVenda::ValidarPendenciaFiscal(const QString& estado, bool reservaAtiva) const {
    // PROCESSANDO blocks only while its reservation is active. Any other text, including an empty
    // one, passes.
    if (estado == u"CONCLUIDA") Conflito(u"Ja houve processamento fiscal externo; consulte ou regularize a nota");
    if (estado == u"PROCESSANDO" && reservaAtiva) Conflito(u"Aguarde o processamento fiscal em andamento");
}

void TPedidoReaberturaVenda::ValidarTentativasFiscais(int total, int registradas, int incertas,
                                                      bool ausenciaConfirmada) const {
    // Confirmed absence excuses uncertain attempts but not unregistered ones: 2 of 2 registered
    // with 1 uncertain passes once absence is confirmed, while 3 attempts with 2 registered are
    // refused either way.
    if (total != registradas || (incertas != 0 && !ausenciaConfirmada))
        Conflito(u"Envio iniciado ou resultado incerto; consulte ou regularize a nota");
}

void TPedidoReaberturaVenda::ValidarDocumentoFiscal(const QString& estado, bool ausenciaConfirmada,
                                                    bool impressoOffline, bool temAutorizacao) const {
    // A rejected document is accepted by its state only for the closing of a REST sale.
    const bool estadoAceito = estado == u"RESERVADO" || estado == u"PREPARADO" || (EncerrarREST && estado == u"REJEITADO");
    // An authorization or an offline print refuses whatever the state is. Confirmed absence makes
    // up only for a state that is not accepted.
    if (temAutorizacao || impressoOffline || (!estadoAceito && !ausenciaConfirmada))
        Conflito(u"Documento emitido ou com resultado fiscal incerto nao permite reabertura");
}

} // namespace Kestro::PDV::Vendas
