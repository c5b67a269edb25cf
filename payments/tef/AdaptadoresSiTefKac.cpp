/*
 * Runs a card payment and its confirmation over one shared SiTef session, and decides what each
 * outcome proves. Autorizar counts the session's stored responses around the library call: an
 * approval is read from the new response, a proven refusal becomes ERecusaSiTef, and the rest
 * stays open for recovery. Finalizar takes an authorization already stored as confirming, finds
 * its single response in the same session, compares identities and only then sends the
 * confirmation. The payment's response must therefore be in the session before Finalizar is
 * called.
 */
#include "payments/tef/AdaptadoresSiTefKac.h"

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/RelogioPrograma.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/internal/FlagEscopo.h"
#include "sale/JsonCompacto.h"

namespace Kestro::PDV::TEF {

using Infraestrutura::ConverterTextoAnsiSemPerda;

namespace {

// Is the operator text CliSiTef's own text of a certain refusal? The refusal then.
std::optional<QString> RecusaCerta(const QString& texto) {
    // The response carries no code here, just the operator text, so each known code is translated
    // again by the library and the whole text compared. A text that differs in one character is
    // not a certain refusal.
    const struct {
        int codigo;
        const char* mensagem;
    } conhecidas[] = {{-2, "Operador cancelou a tentativa na CliSiTef (codigo -2)"},
                      {-6, "Cliente cancelou a tentativa no pinpad (codigo -6)"},
                      {-40, "Servidor SiTef negou a tentativa (codigo -40)"}};
    for (const auto& c : conhecidas)
        if (texto == TKacTEFCliSiTefAPI::TraduzirErroTransacao(c.codigo)) return QString::fromUtf8(c.mensagem);
    const QString inicio = QStringLiteral("Negada pelo autorizador (");
    if (texto.startsWith(inicio) && texto.endsWith(u')')) {
        bool ok = false;
        const int codigo = texto.mid(inicio.size(), texto.size() - inicio.size() - 1).toInt(&ok);
        // For "Negada pelo autorizador (51)" the cut leaves "51"; the library's text for 51 must
        // then equal the original. Zero, negative numbers and StatusContinuar are left out, so
        // they end as an open outcome.
        if (ok && codigo > 0 && codigo != StatusContinuar && texto == TKacTEFCliSiTefAPI::TraduzirErroTransacao(codigo))
            return QStringLiteral("CliSiTef recusou a tentativa (codigo %1)").arg(codigo);
    }
    return std::nullopt;
}

TKacTEFTiposCartao CartoesAceitos(int operacao) {
    if (operacao == OperacaoSiTefDebito) return {TKacTEFTipoCartao::teftcDebito};
    if (operacao == OperacaoSiTefCredito) return {TKacTEFTipoCartao::teftcCredito};
    return {TKacTEFTipoCartao::teftcCredito, TKacTEFTipoCartao::teftcDebito};
}

// Called while FAPI is initialised. FAPI is declared before FConfig, so Validar sees Config before
// the constructor moves it away.
TKacTEFAPI* ExigirAPI(TKacTEFAPI* api, const TConfiguracaoSessaoSiTef& config) {
    if (!api) throw EArgumentNilException(QStringLiteral("API"));
    config.Validar();
    return api;
}

} // namespace

// ---- Authorization ----------------------------------------------------------------------------

TAutorizarSiTefKac::TAutorizarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config)
    : FAPI(ExigirAPI(API, Config)), FConfig(std::move(Config)) {}

TDadosAutorizacaoSiTef TAutorizarSiTefKac::Autorizar(const Pagamentos::TPedidoPagamento& Pedido) {
    if (FExecutando) throw EConciliacaoSiTef(QStringLiteral("Sessao SiTef ocupada"));
    const Interno::TFlagEscopo executando(FExecutando);
    const TReservaSessaoSiTef reserva(*FAPI, FConfig);

    const TDadosPedidoSiTef pedido = TDadosPedidoSiTef::DeJSON(Pedido.Pagamento.DadosRecuperacao);
    pedido.Conferir(Pedido);
    ConferirIdentificadorSiTef(*FAPI, pedido, FConfig);
    if (!FAPI->Inicializado() || FAPI->EmTransacao())
        throw EConciliacaoSiTef(QStringLiteral("Inicialize a sessao SiTef antes de executar o pagamento"));
    if (!FAPI->QuandoExibirMensagem || !FAPI->QuandoPerguntarMenu || !FAPI->QuandoPerguntarCampo)
        throw EConciliacaoSiTef(QStringLiteral("Interacao SiTef nao configurada"));

    // The count before the call is the reference for both outcomes: an approval must raise it, a
    // refusal must leave it unchanged.
    const int antes = FAPI->RespostasTEF().Count();
    const bool aprovado = FAPI->EfetuarPagamento(
        pedido.Documento, pedido.Valor, TKacTEFModalidadePagamento::tefmpCartao, CartoesAceitos(pedido.Operacao),
        TKacTEFModalidadeFinanciamento::tefmfNaoDefinido, 0, {}, {});
    // The dialogue ran inside the call, so the identifier is checked again before any result is
    // believed.
    ConferirIdentificadorSiTef(*FAPI, pedido, FConfig);
    const int depois = FAPI->RespostasTEF().Count();
    if (aprovado) {
        if (depois <= antes) throw EConciliacaoSiTef(QStringLiteral("SiTef nao gravou nova resposta para o pagamento"));
        return LerAutorizacaoSiTefKac(Pedido, &FAPI->UltimaRespostaTEF(), FConfig);
    }
    // Only what proves nothing was approved is a refusal; anything else is left to the recovery.
    const TKacTEFResp& r = FAPI->UltimaRespostaTEF();
    // Each condition rules out a trace of approval: a new response, success, a pending
    // confirmation or either NSU. The document must match too, because the last response may
    // belong to an earlier payment.
    if (depois == antes && !r.Sucesso && !r.Confirmar && r.NSU.trimmed().isEmpty() && r.NSU_TEF.trimmed().isEmpty() &&
        r.DocumentoVinculado == pedido.Documento) {
        if (const std::optional<QString> recusa = RecusaCerta(r.TextoEspecialOperador)) throw ERecusaSiTef(*recusa);
    }
    throw EConciliacaoSiTef(QStringLiteral("SiTef sem autorizacao comprovada; recupere a tentativa existente"));
}

// ---- Confirmation -----------------------------------------------------------------------------

TFinalizarSiTefKac::TFinalizarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config)
    : FAPI(ExigirAPI(API, Config)), FConfig(std::move(Config)) {}

QString TFinalizarSiTefKac::Parametros(const TDadosAutorizacaoSiTef& Autorizacao) {
    Autorizacao.Validar();
    Autorizacao.Pedido.ValidarRota();
    if (Autorizacao.Fase != QLatin1String(FaseConfirmando))
        throw EConciliacaoSiTef(QStringLiteral("Finalizacao exige reserva persistida"));
    return Autorizacao.IndicePagamento > 0
               ? QStringLiteral("{NumeroPagamentoCupom=%1}").arg(Autorizacao.IndicePagamento)
               : QString();
}

TResultadoFinalizacaoSiTef TFinalizarSiTefKac::Finalizar(const TDadosAutorizacaoSiTef& Autorizacao) {
    if (FExecutando) throw EConciliacaoSiTef(QStringLiteral("Finalizacao SiTef em andamento"));
    const Interno::TFlagEscopo executando(FExecutando);
    const TReservaSessaoSiTef reserva(*FAPI, FConfig);

    const QString parametros = Parametros(Autorizacao);
    const QByteArray parametrosAnsi = ConverterTextoAnsiSemPerda(parametros);
    ConferirSessaoSiTef(FAPI, FConfig);
    FConfig.ConferirRota(Autorizacao.Pedido);
    if (!FAPI->Inicializado() || FAPI->EmTransacao())
        throw EConciliacaoSiTef(QStringLiteral("Finalizacao exige sessao inicializada e livre"));
    // The confirmation goes straight to the CliSiTef API, so another kind of back end is refused
    // here.
    auto* cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef*>(&FAPI->BackEnd());
    if (!cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada())
        throw EConciliacaoSiTef(QStringLiteral("API SiTef nao inicializada"));
    if (FEnviadas.contains(Autorizacao.TokenConfirmacao))
        throw EConciliacaoSiTef(QStringLiteral("Finalizacao ja iniciada; recupere resultado persistido"));

    // The one response of the payment among those the session holds for the document.
    const TDadosPedidoSiTef& pedido = Autorizacao.Pedido;
    const Pagamentos::TPedidoPagamento pedidoPagamento = pedido.CriarPedido();
    // Two counts are kept: responses of the document, and those of them with this payment's index.
    // One document may hold several payments.
    int doDocumento = 0, doPagamento = 0;
    TKacTEFAPIRespostas& respostas = FAPI->RespostasTEF();
    for (int i = 0; i < respostas.Count(); ++i) {
        const TKacTEFResp& r = respostas.Items(i);
        if (r.DocumentoVinculado != pedido.Documento) continue;
        ++doDocumento;
        if (r.IdPagamento != Autorizacao.IndicePagamento) continue;
        ++doPagamento;
        if (LerAutorizacaoSiTefKac(pedidoPagamento, &r, FConfig).IdentidadeAutorizacao() !=
            Autorizacao.IdentidadeAutorizacao())
            throw EConciliacaoSiTef(QStringLiteral("Resposta do SDK diverge da autorizacao persistida"));
    }
    // With index 2 and responses 1 and 2 on the document, the counts are 2 and 1 and the parameter
    // singles out the payment. With index 0 there is no parameter, so the confirmation names the
    // document alone and it must hold a single response.
    if (doPagamento != 1 || (parametros.isEmpty() && doDocumento != 1))
        throw EConciliacaoSiTef(QStringLiteral("Recupere a resposta unica do pagamento antes de finalizar"));

    const QString data = pedido.DataFiscal.toString(QStringLiteral("yyyyMMdd"));
    const QString hora = pedido.DataFiscal.toString(QStringLiteral("HHmmss"));
    // Recorded before the call, so if the call throws this object still refuses to send the token
    // again.
    FEnviadas << Autorizacao.TokenConfirmacao;
    cliSiTef->TEFCliSiTefAPI().FinalizaFuncaoSiTefInterativo(1, ConverterTextoAnsiSemPerda(pedido.Documento),
                                                             ConverterTextoAnsiSemPerda(data),
                                                             ConverterTextoAnsiSemPerda(hora), parametrosAnsi);

    // No result is read from the call. The record keeps what was sent, and its "retorno" says just
    // that the call came back without an exception.
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QString::fromLatin1(OrigemFinalizacaoIndividual));
    e.Membro(u"token", Autorizacao.TokenConfirmacao);
    e.Membro(u"documento", pedido.Documento);
    e.Membro(u"data", data);
    e.Membro(u"hora", hora);
    e.Membro(u"parametros", parametros);
    e.Membro(u"retorno", QStringLiteral("VOID_SEM_EXCECAO"));
    e.FimObjeto();
    return {true, Kestro::Relogio::Agora(), e.Resultado()};
}

} // namespace Kestro::PDV::TEF
