/*
 * Keeps a card authorization as validated JSON in the recovery text of its payment and carries it
 * from approval to confirmed charge. Registrar stores the approval, IniciarConfirmacao reserves it
 * under a fresh token, and Confirmar accepts a proof carrying that token and approves the payment.
 * Executar drives the last two steps around the external call, so the reservation is on record
 * before the library is asked to confirm. The registry keeps no authorization in memory: each step
 * reloads sale and payment, and its write goes through Gravar with the payment it has just read.
 */
#include "payments/tef/AutorizacaoSiTef.h"

#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "payments/FalhaPagamento.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/tef/internal/FlagEscopo.h"
#include "sale/DataHora.h"
#include "sale/Valores.h"

namespace Kestro::PDV::TEF {

using Vendas::EConflitoVenda;
using Vendas::EVenda;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;
namespace J = Pagamentos::Interno;

namespace {

// Origin tags tell the two record kinds apart when a stored text is read back; changing one makes
// records already stored unreadable here.
const QString OrigemAutorizacao = QStringLiteral("SITEF_AUTORIZACAO");
const QString OrigemConfirmacao = QStringLiteral("SITEF_CONFIRMACAO");

bool EmBranco(const QString& texto) { return texto.trimmed().isEmpty(); }

// The limit counts the untrimmed text, so surrounding spaces use up room: with a limit of 30, 31
// characters are refused even if the last is a space.
bool PreenchidoAte(const QString& texto, qsizetype limite) { return !EmBranco(texto) && texto.size() <= limite; }

bool NaFase(const TDadosAutorizacaoSiTef& a, const char* fase) { return a.Fase == QLatin1StringView(fase); }

} // namespace

// ---- Records ----------------------------------------------------------------------------------

void TDadosAutorizacaoSiTef::Validar() const {
    // The request is checked first because the type and value rules below compare against it.
    Pedido.Validar();
    if (IndicePagamento < 0 || CodigoFinalizacao.size() > 30)
        throw EVenda(QStringLiteral("Indice ou codigo de finalizacao SiTef invalido"));
    // A host time whose millisecond value is 0 or less counts as missing, as a blank NSU or
    // response does.
    if (!PreenchidoAte(NSU, 30) || EmBranco(Rede) || !PreenchidoAte(CodigoAutorizacao, 30) ||
        Vendas::DataHoraParaMs(DataHost) <= 0 || EmBranco(RespostaOriginal))
        throw EVenda(QStringLiteral("Autorizacao SiTef sem identidade ou evidencia completa"));
    // The type must be "C" or "D", and a request made specifically for debit or credit also fixes
    // which. For instance, a debit request answered with "C" is refused, while a request with any
    // other operation accepts either letter.
    if ((Tipo != u"C" && Tipo != u"D") || (Pedido.Operacao == OperacaoSiTefDebito && Tipo != u"D") ||
        (Pedido.Operacao == OperacaoSiTefCredito && Tipo != u"C"))
        throw EVenda(QStringLiteral("Tipo de autorizacao SiTef divergente"));
    // The monetary check reports by exception; turning it into a flag lets an invalid amount end
    // in the same refusal as a mismatched one.
    bool valorValido = true;
    try {
        Vendas::ValidarValorMonetario(Valor);
    } catch (const Vendas::EValorVenda&) {
        valorValido = false;
    }
    // The authorized value must equal the requested one exactly, with no cash withdrawal, discount
    // or service fee. A request for 50.00 authorized as 60.00 with a withdrawal of 10.00 stops
    // here.
    if (!valorValido || Valor != Pedido.Valor || !Saque.IsZero() || !Desconto.IsZero() || !TaxaServico.IsZero())
        throw EVenda(QStringLiteral("Valores da autorizacao exigem conciliacao antes de confirmar"));
    const bool autorizada = NaFase(*this, FaseAutorizada);
    const bool confirmada = NaFase(*this, FaseConfirmada);
    // Token and phase go together: "AUTORIZADA" must have no token, the other two phases need
    // exactly 36 characters. An empty token in "CONFIRMANDO" therefore fails, and so does a
    // leftover token in "AUTORIZADA".
    if ((!autorizada && !confirmada && !NaFase(*this, FaseConfirmando)) ||
        (autorizada ? !TokenConfirmacao.isEmpty() : TokenConfirmacao.size() != 36))
        throw EVenda(QStringLiteral("Fase ou reserva da confirmacao SiTef invalida"));
    const bool comprovada = Vendas::DataHoraParaMs(ConfirmadaEm) > 0;
    // Time and proof are both required in "CONFIRMADA" and both forbidden before it, so a
    // half-written confirmation cannot pass for either state.
    if (confirmada ? (!comprovada || EmBranco(ConfirmacaoOriginal)) : (comprovada || !ConfirmacaoOriginal.isEmpty()))
        throw EVenda(QStringLiteral("Comprovacao da confirmacao SiTef invalida"));
}

QString TDadosAutorizacaoSiTef::ParaJSON() const {
    // Validating before writing, as DeJSON does after reading, keeps an inconsistent record from
    // being stored through this class.
    Validar();
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemAutorizacao);
    e.Membro(u"pedido", Pedido.ParaJSON());
    e.Membro(u"nsu", NSU);
    e.Membro(u"rede", Rede);
    // Finalization code and index are written only when set. DeJSON restores the defaults for
    // absent members, so a record rewritten after reading yields the same text, which the identity
    // comparisons depend on.
    if (!CodigoFinalizacao.isEmpty()) e.Membro(u"finalizacao", CodigoFinalizacao);
    if (IndicePagamento > 0) e.Membro(u"indice_pagamento", IndicePagamento);
    e.Membro(u"autorizacao", CodigoAutorizacao);
    e.Membro(u"tipo", Tipo);
    e.Membro(u"data_host_ms", Vendas::DataHoraParaMs(DataHost));
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"resposta", RespostaOriginal);
    e.Membro(u"via_cliente", ComprovanteCliente);
    e.Membro(u"via_loja", ComprovanteLoja);
    e.Membro(u"fase", Fase);
    e.Membro(u"token", TokenConfirmacao);
    // The confirmation members exist only in this phase; DeJSON reads them under the same
    // condition, so both sides must change together.
    if (Fase == u"CONFIRMADA") {
        e.Membro(u"confirmada_ms", Vendas::DataHoraParaMs(ConfirmadaEm));
        e.Membro(u"comprovacao_confirmacao", ConfirmacaoOriginal);
    }
    e.FimObjeto();
    return e.Resultado();
}

// Works on a copy put back to the first phase. Token, time and proof must all be cleared along
// with the phase, since ParaJSON validates and would refuse "AUTORIZADA" with any of them left. An
// authorization in "CONFIRMANDO" and the same one in "CONFIRMADA" thus give equal texts.
QString TDadosAutorizacaoSiTef::IdentidadeAutorizacao() const {
    TDadosAutorizacaoSiTef a = *this;
    a.Fase = QString::fromLatin1(FaseAutorizada);
    a.TokenConfirmacao.clear();
    a.ConfirmadaEm = {};
    a.ConfirmacaoOriginal.clear();
    return a.ParaJSON();
}

TDadosAutorizacaoSiTef TDadosAutorizacaoSiTef::DeJSON(const QString& texto) {
    // The text may be wrapped in a failure record, so the inner record is extracted before
    // parsing.
    const std::optional<J::TValorJson> o = J::LerObjeto(Pagamentos::ExtrairPedidoOriginal(texto));
    if (!o) throw EVenda(QStringLiteral("Autorizacao SiTef ilegivel"));
    if (!J::OrigemVersao1(*o, OrigemAutorizacao))
        throw EVenda(QStringLiteral("Versao da autorizacao SiTef nao suportada"));
    TDadosAutorizacaoSiTef a;
    a.Pedido = TDadosPedidoSiTef::DeJSON(J::Texto(*o, u"pedido"));
    a.NSU = J::Texto(*o, u"nsu");
    a.Rede = J::Texto(*o, u"rede");
    a.CodigoFinalizacao = J::TextoOpcional(*o, u"finalizacao");
    // An absent index stays at 0, matching the writer, which leaves 0 out.
    if (o->Membro(u"indice_pagamento")) a.IndicePagamento = J::Inteiro32(*o, u"indice_pagamento");
    a.CodigoAutorizacao = J::Texto(*o, u"autorizacao");
    a.Tipo = J::Texto(*o, u"tipo");
    a.DataHost = Vendas::MsParaDataHora(J::Inteiro(*o, u"data_host_ms"));
    a.Valor = J::Valor(*o, u"valor");
    a.RespostaOriginal = J::Texto(*o, u"resposta");
    a.ComprovanteCliente = J::Texto(*o, u"via_cliente");
    a.ComprovanteLoja = J::Texto(*o, u"via_loja");
    a.Fase = J::Texto(*o, u"fase");
    a.TokenConfirmacao = J::Texto(*o, u"token");
    if (a.Fase == u"CONFIRMADA") {
        a.ConfirmadaEm = Vendas::MsParaDataHora(J::Inteiro(*o, u"confirmada_ms"));
        a.ConfirmacaoOriginal = J::Texto(*o, u"comprovacao_confirmacao");
    }
    a.Validar();
    return a;
}

// Looks only at the origin tag, not at version or content. A damaged or unsupported authorization
// still answers true, so Registrar goes on to load it and fails there instead of writing over it.
bool TDadosAutorizacaoSiTef::ContemAutorizacao(const QString& texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(Pagamentos::ExtrairPedidoOriginal(texto));
    if (!o) return false;
    const J::TValorJson* origem = o->Membro(u"origem");
    return origem && origem->EhTexto() && origem->Texto() == OrigemAutorizacao;
}

// The proof itself must be in "CONFIRMANDO", but the stored authorization may already be
// "CONFIRMADA", because the identity ignores the phase. That lets Confirmar recognise a repeated
// proof. A stored "AUTORIZADA" cannot match: its token is empty and the proof's has 36 characters.
void TDadosComprovacaoSiTef::Conferir(const TDadosAutorizacaoSiTef& atual) const {
    Autorizacao.Validar();
    atual.Validar();
    if (!NaFase(Autorizacao, FaseConfirmando) || Autorizacao.TokenConfirmacao != atual.TokenConfirmacao ||
        Autorizacao.IdentidadeAutorizacao() != atual.IdentidadeAutorizacao())
        throw EConflitoVenda(QStringLiteral("Comprovacao SiTef diverge da autorizacao ou reserva"));
    if (!FinalizacaoExecutada || !ComprovantesImpressos || Vendas::DataHoraParaMs(FinalizadaEm) <= 0 ||
        EmBranco(Evidencia) || EmBranco(EvidenciaImpressao))
        throw EVenda(QStringLiteral("Confirmacao SiTef exige finalizacao executada e comprovantes impressos"));
}

QString TDadosComprovacaoSiTef::ParaJSON() const {
    // Compared with itself, the authorization always matches in token and identity, so what this
    // enforces is the "CONFIRMANDO" phase and complete evidence.
    Conferir(Autorizacao);
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemConfirmacao);
    // The phase-free identity is stored with the token beside it, so the reservation that was
    // proved can still be told from another one.
    e.Membro(u"autorizacao", Autorizacao.IdentidadeAutorizacao());
    e.Membro(u"token", Autorizacao.TokenConfirmacao);
    e.Membro(u"finalizada_ms", Vendas::DataHoraParaMs(FinalizadaEm));
    J::EscreverLogico(e, u"finalizacao_executada", FinalizacaoExecutada);
    J::EscreverLogico(e, u"comprovantes_impressos", ComprovantesImpressos);
    e.Membro(u"evidencia_impressao", EvidenciaImpressao);
    e.Membro(u"evidencia", Evidencia);
    e.FimObjeto();
    return e.Resultado();
}

// ---- Registry ---------------------------------------------------------------------------------

struct TRegistroAutorizacaoSiTef::TCarregada {
    // The payment exactly as read together with its authorization; it later serves as the expected
    // earlier state in Gravar.
    TPagamentoVenda Pagamento;
    TDadosAutorizacaoSiTef Autorizacao;
};

TRegistroAutorizacaoSiTef::TRegistroAutorizacaoSiTef(std::shared_ptr<Vendas::TServicoVendas> servico,
                                                     std::shared_ptr<IVerificarImpressaoSiTef> comprovantes,
                                                     Pagamentos::TGerarIdentidade gerarToken)
    : FServico(std::move(servico)), FComprovantes(std::move(comprovantes)), FGerarToken(std::move(gerarToken)) {
    // Only the service is mandatory here. Registrar and Carregar work without a receipt verifier;
    // IniciarConfirmacao and Confirmar refuse when it is missing.
    if (!FServico) throw EArgumentNilException(QStringLiteral("Servico"));
}

// Reads the sale anew on every call and cross-checks the two copies of the data: the request must
// belong to this sale and payment, and the NSU in the JSON must equal the payment's external
// identification.
TRegistroAutorizacaoSiTef::TCarregada TRegistroAutorizacaoSiTef::CarregarComPagamento(const QString& venda,
                                                                                      const QString& id) {
    const Vendas::TDadosVenda dados = FServico->Recuperar(venda);
    TCarregada c;
    c.Pagamento = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(dados, id).Pagamento;
    c.Autorizacao = TDadosAutorizacaoSiTef::DeJSON(c.Pagamento.DadosRecuperacao);
    c.Autorizacao.Pedido.Conferir({dados.ID, c.Pagamento});
    if (c.Pagamento.IdentificacaoExterna != c.Autorizacao.NSU)
        throw EVenda(QStringLiteral("NSU SiTef diverge do pagamento"));
    return c;
}

TDadosAutorizacaoSiTef TRegistroAutorizacaoSiTef::Carregar(const QString& venda, const QString& id) {
    return CarregarComPagamento(venda, id).Autorizacao;
}

TPagamentoVenda TRegistroAutorizacaoSiTef::Gravar(const QString& venda, const QString& comando,
                                                  const TPagamentoVenda& antes, TEstadoPagamento estado,
                                                  const TDadosAutorizacaoSiTef& dados, const char* ponto) {
    // ParaJSON validates while the arguments are built, so an invalid record throws before the
    // service is called. Passing the payment as last read makes a concurrent change surface as a
    // conflict.
    const Vendas::TDadosVenda depois =
        FServico->ConciliarPagamento(venda, comando, antes, estado, dados.NSU, dados.ParaJSON());
    // Placed after the write, so a stop at this point leaves the new phase stored.
    PontoFalha(ponto);
    return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(depois, antes.ID).Pagamento;
}

TPagamentoVenda TRegistroAutorizacaoSiTef::Registrar(const TDadosAutorizacaoSiTef& dados) {
    dados.Validar();
    if (!NaFase(dados, FaseAutorizada) || !dados.TokenConfirmacao.isEmpty())
        throw EVenda(QStringLiteral("Registrar exige autorizacao sem confirmacao iniciada"));
    const TDadosPedidoSiTef& pedido = dados.Pedido;
    const Vendas::TDadosVenda venda = FServico->Recuperar(pedido.Venda);
    const TPagamentoVenda p = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(venda, pedido.Pagamento).Pagamento;
    pedido.Conferir({venda.ID, p});

    // The repeat is handled before the state checks because a payment further along, even already
    // approved, must still answer the same authorization with its stored payment. Different
    // evidence for it is a conflict.
    if (TDadosAutorizacaoSiTef::ContemAutorizacao(p.DadosRecuperacao)) {
        const TCarregada c = CarregarComPagamento(venda.ID, p.ID);
        if (c.Autorizacao.IdentidadeAutorizacao() == dados.IdentidadeAutorizacao()) return c.Pagamento;
        throw EConflitoVenda(QStringLiteral("Autorizacao SiTef ja registrada com outra evidencia"));
    }
    // A payment may already carry an external identification, but only this same NSU.
    if ((p.Estado != TEstadoPagamento::epEmProcessamento && p.Estado != TEstadoPagamento::epResultadoDesconhecido) ||
        (!p.IdentificacaoExterna.isEmpty() && p.IdentificacaoExterna != dados.NSU))
        throw EVenda(QStringLiteral("Pagamento nao permite registrar autorizacao SiTef"));
    // Until now the recovery text holds the request. Both sides go through the same writer, so the
    // comparison is on content as ParaJSON renders it.
    if (TDadosPedidoSiTef::DeJSON(p.DadosRecuperacao).ParaJSON() != pedido.ParaJSON())
        throw EConflitoVenda(QStringLiteral("Pedido SiTef mudou antes da autorizacao"));
    pedido.ValidarRota();
    // The state stays unknown rather than approved, since the approval is not yet a confirmed
    // charge. The command name depends on the payment alone, so every registration of that payment
    // uses the same one.
    return Gravar(venda.ID, QStringLiteral("SITEF_AUTORIZAR:") + p.ID, p, TEstadoPagamento::epResultadoDesconhecido,
                  dados, "tef.pagamento.autorizacao_gravada");
}

bool TRegistroAutorizacaoSiTef::IniciarConfirmacao(const QString& venda, const QString& id, QString& token) {
    // Cleared first and set only after a successful write, so a non-empty token on return means
    // the reservation was stored.
    token.clear();
    const TCarregada c = CarregarComPagamento(venda, id);
    if (!NaFase(c.Autorizacao, FaseAutorizada)) return false; // reserved before
    if (c.Pagamento.Estado != TEstadoPagamento::epResultadoDesconhecido)
        throw EVenda(QStringLiteral("Pagamento SiTef nao aguarda confirmacao"));
    if (!FComprovantes) throw EVenda(QStringLiteral("Configure a verificacao persistida dos comprovantes SiTef"));
    // The print evidence is demanded before the reservation; failing here leaves the payment in
    // "AUTORIZADA", where the confirmation can still be started later.
    if (FComprovantes->EvidenciaImpressao(venda, id, c.Autorizacao.Pedido.Terminal).isEmpty())
        throw EVenda(QStringLiteral("Comprovantes SiTef sem evidencia"));
    c.Autorizacao.Pedido.ValidarRota();

    const QString novo = FGerarToken ? FGerarToken() : NovoIdentificador();
    TDadosAutorizacaoSiTef a = c.Autorizacao;
    a.Fase = QString::fromLatin1(FaseConfirmando);
    a.TokenConfirmacao = novo;
    // Only a conflict becomes false; other failures reach the caller. If two runs read the same
    // "AUTORIZADA" payment, the first write wins and the second conflicts, so only one gets a
    // token.
    try {
        (void)Gravar(venda, QStringLiteral("SITEF_CONFIRMAR:") + novo, c.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, a, "tef.pagamento.confirmacao_reservada");
    } catch (const EConflitoVenda&) {
        return false; // another run reserved it first
    }
    token = novo;
    return true;
}

// Keeps the phase and replaces the token, which invalidates the earlier reservation. If T1 is
// renewed as T2, a proof built on T1 is refused by Confirmar because the stored token is now T2.
bool TRegistroAutorizacaoSiTef::RenovarConfirmacao(const QString& venda, const QString& id, QString& token) {
    token.clear();
    const TCarregada c = CarregarComPagamento(venda, id);
    if (!NaFase(c.Autorizacao, FaseConfirmando) || c.Pagamento.Estado != TEstadoPagamento::epResultadoDesconhecido)
        return false;
    c.Autorizacao.Pedido.ValidarRota();
    const QString novo = FGerarToken ? FGerarToken() : NovoIdentificador();
    TDadosAutorizacaoSiTef a = c.Autorizacao;
    a.TokenConfirmacao = novo;
    try {
        (void)Gravar(venda, QStringLiteral("SITEF_CONFIRMAR:") + novo, c.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, a, "tef.pagamento.confirmacao_reservada");
    } catch (const EConflitoVenda&) {
        return false;
    }
    token = novo;
    return true;
}

TPagamentoVenda TRegistroAutorizacaoSiTef::Confirmar(const QString& venda, const QString& id,
                                                     const TDadosComprovacaoSiTef& prova) {
    const TCarregada c = CarregarComPagamento(venda, id);
    // Binds the proof to the current token and identity before anything else is examined.
    prova.Conferir(c.Autorizacao);
    if (!FComprovantes) throw EVenda(QStringLiteral("Configure a verificacao persistida dos comprovantes SiTef"));
    // The evidence is read again and must equal the one inside the proof, for a repeated
    // confirmation as well.
    if (FComprovantes->EvidenciaImpressao(venda, id, c.Autorizacao.Pedido.Terminal) != prova.EvidenciaImpressao)
        throw EConflitoVenda(QStringLiteral("Comprovantes SiTef divergem da evidencia persistida"));
    const QString comprovacao = prova.ParaJSON();
    if (NaFase(c.Autorizacao, FaseConfirmada)) {
        // The whole proof text is compared, including the finalization time, so a repeat has to
        // present the same proof and not just the same token.
        if (c.Autorizacao.ConfirmacaoOriginal != comprovacao)
            throw EConflitoVenda(QStringLiteral("Confirmacao SiTef ja possui outra evidencia"));
        return c.Pagamento;
    }
    if (!NaFase(c.Autorizacao, FaseConfirmando) || c.Pagamento.Estado != TEstadoPagamento::epResultadoDesconhecido)
        throw EVenda(QStringLiteral("Pagamento SiTef nao permite confirmar recebimento"));
    c.Autorizacao.Pedido.ValidarRota();
    TDadosAutorizacaoSiTef a = c.Autorizacao;
    a.Fase = QString::fromLatin1(FaseConfirmada);
    // The time comes from the proof, not from the clock at recording, so it stays right when the
    // record is written later.
    a.ConfirmadaEm = prova.FinalizadaEm;
    a.ConfirmacaoOriginal = comprovacao;
    // The only write that moves the payment to approved; phase, proof and payment state change in
    // one command.
    return Gravar(venda, QStringLiteral("SITEF_CNF_RESULTADO:") + id, c.Pagamento, TEstadoPagamento::epAprovado, a,
                  "tef.pagamento.confirmacao_gravada");
}

// ---- Confirmation -----------------------------------------------------------------------------

TConfirmarPagamentoSiTef::TConfirmarPagamentoSiTef(std::shared_ptr<TRegistroAutorizacaoSiTef> registro,
                                                   std::shared_ptr<IVerificarImpressaoSiTef> comprovantes,
                                                   std::shared_ptr<IFinalizarPagamentoSiTef> finalizador)
    : FRegistro(std::move(registro)), FComprovantes(std::move(comprovantes)), FFinalizador(std::move(finalizador)) {
    if (!FRegistro || !FComprovantes || !FFinalizador)
        throw EArgumentNilException(QStringLiteral("Registro/Comprovantes/Finalizador"));
}

// Sets both flags without examining its arguments, so the caller must already have seen
// resultado.Executada true and hold the print evidence.
TDadosComprovacaoSiTef ComprovacaoFinalizada(const TDadosAutorizacaoSiTef& reservada,
                                             const TResultadoFinalizacaoSiTef& resultado,
                                             const QString& evidenciaImpressao) {
    TDadosComprovacaoSiTef prova;
    prova.Autorizacao = reservada;
    prova.FinalizacaoExecutada = true;
    prova.ComprovantesImpressos = true;
    prova.FinalizadaEm = resultado.FinalizadaEm;
    prova.Evidencia = resultado.Evidencia;
    prova.EvidenciaImpressao = evidenciaImpressao;
    return prova;
}

bool TConfirmarPagamentoSiTef::Executar(const QString& venda, const QString& pagamento) {
    if (FExecutando) throw EVenda(QStringLiteral("Confirmacao SiTef em andamento"));
    // Marks the run as active for the rest of this scope, so a nested call hits the refusal above.
    const Interno::TFlagEscopo executando(FExecutando);

    const TDadosAutorizacaoSiTef atual = FRegistro->Carregar(venda, pagamento);
    if (NaFase(atual, FaseConfirmada)) return true;
    // Reserved earlier with an open outcome: only the recovery may settle it.
    if (NaFase(atual, FaseConfirmando)) return false;

    // Read before reserving, so a receipt failure does not leave the payment stuck in
    // "CONFIRMANDO". The same text goes into the proof, where Confirmar compares it with a new
    // reading.
    const QString evidencia = FComprovantes->EvidenciaImpressao(venda, pagamento, atual.Pedido.Terminal);
    QString token;
    if (!FRegistro->IniciarConfirmacao(venda, pagamento, token)) return false;
    // Reloaded so that the finaliser receives the record as stored, and checked so that the
    // external call happens only under the token just obtained.
    const TDadosAutorizacaoSiTef reservada = FRegistro->Carregar(venda, pagamento);
    if (!NaFase(reservada, FaseConfirmando) || reservada.TokenConfirmacao != token)
        throw EConflitoVenda(QStringLiteral("Reserva da confirmacao mudou antes da chamada externa"));

    // From here the outcome may exist outside the database. If this call or the recording after it
    // throws, the reservation remains, and a later Executar returns false instead of calling
    // again.
    const TResultadoFinalizacaoSiTef resultado = FFinalizador->Finalizar(reservada);
    if (!resultado.Executada) return false;
    (void)FRegistro->Confirmar(venda, pagamento, ComprovacaoFinalizada(reservada, resultado, evidencia));
    return true;
}

} // namespace Kestro::PDV::TEF
