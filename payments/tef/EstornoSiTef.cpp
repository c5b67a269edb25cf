/*
 * Carries the reversal of an approved SiTef payment from request to proof and keeps its progress
 * as JSON in the payment's recovery text. The request moves through SOLICITADA, EM_EXECUCAO,
 * FINALIZANDO and CANCELADA; the answer and the proof each embed a snapshot of it, compared again
 * before they are accepted. The register reads and writes the phases through the sales service,
 * and the step classes call the authorizer and the finalizer between those writes. A phase is
 * stored before the outside call it announces, so an interrupted call is recognised later and not
 * repeated.
 */
#include "payments/tef/EstornoSiTef.h"

#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/tef/internal/FlagEscopo.h"
#include "sale/DataHora.h"

namespace Kestro::PDV::TEF {

using Vendas::EConflitoVenda;
using Vendas::EVenda;
using Vendas::TEstadoPagamento;
using Vendas::TPagamentoVenda;
namespace J = Pagamentos::Interno;

namespace {

// The origin is written into each record and checked when it is read, so a stored answer cannot be
// taken for a proof or the other way round.
const QString OrigemResposta = QStringLiteral("SITEF_ESTORNO_RESPOSTA");
const QString OrigemComprovado = QStringLiteral("SITEF_ESTORNO_COMPROVADO");
const QString FormatoMomento = QStringLiteral("yyyyMMddHHmmss");

bool EmBranco(const QString& texto) { return texto.trimmed().isEmpty(); }
// The checks below treat 0 as a moment that was not set and require more than 0 where one is
// mandatory.
int64_t Ms(const QDateTime& momento) { return Vendas::DataHoraParaMs(momento); }

// Accepts the ASCII digits 0 to 9 alone; digits of other scripts and the empty text give false.
bool SoDigitos(const QString& texto) {
    for (const QChar c : texto)
        if (c < u'0' || c > u'9') return false;
    return !texto.isEmpty();
}

bool FaseConhecida(const QString& fase) {
    return fase == u"SOLICITADA" || fase == u"EM_EXECUCAO" || fase == u"FINALIZANDO" || fase == u"CANCELADA";
}

// The request's text inside its authorization: only the added member differs.
QString ComCancelamento(const QString& autorizacao, const QString& cancelamento) {
    // Cuts the closing brace and appends the member: {"a":1} becomes {"a":1,"cancelamento":{...}}.
    // The authorization must therefore be an object with at least one member that ends exactly in
    // its brace, with no space or line break after it.
    return autorizacao.left(autorizacao.size() - 1) + QStringLiteral(",\"cancelamento\":") + cancelamento + u'}';
}

Pagamentos::TPedidoPagamento PedidoDe(const Vendas::TDadosVenda& dados, const TPagamentoVenda& p) {
    return {dados.ID, p};
}

// The two helpers separate the outcomes of a run: this one reports a condition that has to be
// settled first, the next one a reversal step that already started and whose outside call must not
// be repeated.
[[noreturn]] void Conciliar(const char* mensagem) { throw EConciliacaoSiTef(QString::fromUtf8(mensagem)); }
[[noreturn]] void Interrompido(const char* mensagem) { throw EEstornoInterrompidoSiTef(QString::fromUtf8(mensagem)); }

} // namespace

// ---- Request ----------------------------------------------------------------------------------

void TSolicitacaoCancelamentoSiTef::Validar() const {
    Autorizacao.Validar();
    Autorizacao.Pedido.ValidarRota();
    // The token is born when execution starts, so it must be empty in SOLICITADA and have 36
    // characters in the other phases. A request that claims to be running without a token is
    // refused here.
    const bool solicitada = NaFase(FaseEstornoSolicitada);
    if (Autorizacao.Fase != QLatin1StringView(FaseConfirmada) || ID.size() != 36 || Operador < 1 || EmBranco(Motivo) ||
        Motivo.size() > 200 || Ms(SolicitadaEm) <= 0 || !FaseConhecida(Fase) ||
        (solicitada ? !Token.isEmpty() : Token.size() != 36))
        throw EVenda(QStringLiteral("Solicitacao de cancelamento SiTef invalida"));
    // The completion moment and the proof exist together and only in CANCELADA; in the other
    // phases either one alone is enough to refuse the request.
    const bool cancelada = NaFase(FaseEstornoCancelada);
    if (cancelada ? (Ms(ConcluidaEm) <= 0 || EmBranco(Comprovacao)) : (Ms(ConcluidaEm) != 0 || !Comprovacao.isEmpty()))
        throw EVenda(QStringLiteral("Resultado de cancelamento SiTef invalido"));
    // FINALIZANDO needs the finalization token, the print evidence and the answer. SOLICITADA and
    // EM_EXECUCAO may have neither token nor evidence. CANCELADA accepts both or neither, but not
    // one without the other.
    if (NaFase(FaseEstornoFinalizando)) {
        if (TokenFinalizacao.size() != 36 || EmBranco(EvidenciaImpressao) || EmBranco(RespostaEstorno))
            throw EVenda(QStringLiteral("Finalizacao do estorno exige reserva, resposta e comprovantes"));
    } else if (!cancelada) {
        if (!TokenFinalizacao.isEmpty() || !EvidenciaImpressao.isEmpty())
            throw EVenda(QStringLiteral("Estorno possui finalizacao fora de fase"));
    } else if (!(TokenFinalizacao.isEmpty() && EvidenciaImpressao.isEmpty()) &&
               (TokenFinalizacao.size() != 36 || EmBranco(EvidenciaImpressao))) {
        throw EVenda(QStringLiteral("Reserva final do estorno invalida"));
    }
    if (solicitada && !RespostaEstorno.isEmpty())
        throw EVenda(QStringLiteral("Resposta de estorno sem execucao iniciada"));
    // Document and fiscal date are captured in one step, so one without the other means an
    // incomplete identity. Both may still be absent, as they are right after the request.
    const bool comDocumento = !DocumentoEstorno.isEmpty();
    if (comDocumento != (Ms(DataFiscalEstorno) != 0))
        throw EVenda(QStringLiteral("Identidade fiscal do estorno incompleta"));
    if (comDocumento) {
        bool ok = false;
        // Base 0 also accepts prefixed numbers: 0x1F converts to 31 and passes the range test, and
        // the digits test further down is what refuses it.
        const qlonglong numero = DocumentoEstorno.toLongLong(&ok, 0);
        if (DocumentoEstorno.size() > 12 || !ok || numero <= 0 || Ms(DataFiscalEstorno) <= 0)
            throw EVenda(QStringLiteral("Documento/data do estorno invalidos"));
        if (!SoDigitos(DocumentoEstorno)) throw EVenda(QStringLiteral("Documento do estorno deve ser numerico"));
        // The reversal may not reuse the document of the sale's own authorization, since the two
        // operations would then share one identity.
        if (DocumentoEstorno == Autorizacao.Pedido.Documento)
            throw EVenda(QStringLiteral("Estorno exige documento proprio"));
    }
}

QString TSolicitacaoCancelamentoSiTef::ParaJSON() const {
    // An invalid request cannot be turned into text. The comparisons of the answer and of the
    // proof count on this and read the exception as a mismatch.
    Validar();
    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"versao", int64_t(1));
    e.Membro(u"id", ID);
    e.Membro(u"token", Token);
    e.Membro(u"fase", Fase);
    e.Membro(u"operador", int64_t(Operador));
    e.Membro(u"motivo", Motivo);
    e.Membro(u"solicitada_ms", Ms(SolicitadaEm));
    // Optional members are written only when filled. The texts are compared whole, so an empty
    // member added here would make a new text differ from one already stored for the same request.
    if (!RespostaEstorno.isEmpty()) e.Membro(u"resposta_estorno", RespostaEstorno);
    // One test covers both members because validation has just proved that token and evidence come
    // together.
    if (!TokenFinalizacao.isEmpty()) {
        e.Membro(u"token_finalizacao", TokenFinalizacao);
        e.Membro(u"evidencia_impressao", EvidenciaImpressao);
    }
    if (!DocumentoEstorno.isEmpty()) {
        e.Membro(u"documento_estorno", DocumentoEstorno);
        e.Membro(u"data_fiscal_ms", Ms(DataFiscalEstorno));
    }
    if (NaFase(FaseEstornoCancelada)) {
        e.Membro(u"concluida_ms", Ms(ConcluidaEm));
        e.Membro(u"comprovacao", Comprovacao);
    }
    e.FimObjeto();
    // The result is still a readable authorization: its own members stay at the top level and the
    // reversal is one more member beside them.
    return ComCancelamento(Autorizacao.ParaJSON(), e.Resultado());
}

TSolicitacaoCancelamentoSiTef TSolicitacaoCancelamentoSiTef::DeJSON(const QString& texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(texto);
    if (!o) throw EVenda(QStringLiteral("Cancelamento SiTef ilegivel"));
    TSolicitacaoCancelamentoSiTef s;
    // The same text is read twice, first as an authorization and then for the member that holds
    // the reversal.
    s.Autorizacao = TDadosAutorizacaoSiTef::DeJSON(texto);
    const J::TValorJson* c = o->Membro(u"cancelamento");
    int64_t versao = 0;
    // A text without the member, such as the one of a payment that was only approved, fails here,
    // as does a version other than 1.
    if (!c || !c->EhObjeto() || !c->Membro(u"versao") || !c->Membro(u"versao")->Inteiro(versao) || versao != 1)
        throw EVenda(QStringLiteral("Cancelamento SiTef sem solicitacao suportada"));
    s.ID = J::Texto(*c, u"id");
    s.Token = J::Texto(*c, u"token");
    s.Fase = J::Texto(*c, u"fase");
    s.Operador = J::Inteiro32(*c, u"operador");
    s.Motivo = J::Texto(*c, u"motivo");
    s.SolicitadaEm = Vendas::MsParaDataHora(J::Inteiro(*c, u"solicitada_ms"));
    s.RespostaEstorno = J::TextoOpcional(*c, u"resposta_estorno");
    s.TokenFinalizacao = J::TextoOpcional(*c, u"token_finalizacao");
    s.EvidenciaImpressao = J::TextoOpcional(*c, u"evidencia_impressao");
    s.DocumentoEstorno = J::TextoOpcional(*c, u"documento_estorno");
    // When the member is absent the date keeps its default, which validation reads as not set; the
    // optional texts stay empty in the same way.
    if (c->Membro(u"data_fiscal_ms")) s.DataFiscalEstorno = Vendas::MsParaDataHora(J::Inteiro(*c, u"data_fiscal_ms"));
    if (c->Membro(u"concluida_ms")) s.ConcluidaEm = Vendas::MsParaDataHora(J::Inteiro(*c, u"concluida_ms"));
    s.Comprovacao = J::TextoOpcional(*c, u"comprovacao");
    // Nothing is returned before the phase rules hold, so a stored text altered into an impossible
    // combination raises when it is read.
    s.Validar();
    return s;
}

bool TSolicitacaoCancelamentoSiTef::ContemCancelamento(const QString& texto) {
    // Answers only whether the member is there as an object. Version and phase rules are not
    // looked at, and an unreadable text gives false instead of an exception, so a true answer does
    // not promise that DeJSON will succeed.
    const std::optional<J::TValorJson> o = J::LerObjeto(texto);
    if (!o) return false;
    const J::TValorJson* c = o->Membro(u"cancelamento");
    return c && c->EhObjeto();
}

// ---- Response ---------------------------------------------------------------------------------

void TRespostaEstornoSiTef::Validar() const {
    bool valida = true;
    // A refusal of the embedded request is folded into the single message of the answer;
    // exceptions of other types pass through.
    try {
        Solicitacao.Validar();
    } catch (const EVenda&) {
        valida = false;
    }
    const TDadosAutorizacaoSiTef& a = Solicitacao.Autorizacao;
    // The embedded request must be the snapshot taken when execution started: EM_EXECUCAO, with
    // its document and without an answer. An answer inside it would nest one record in another.
    // Network and amount must equal those of the original authorization, so a partial reversal,
    // say 30.00 of a 50.00 payment, is refused.
    if (!valida || !Solicitacao.RespostaEstorno.isEmpty() || !Solicitacao.NaFase(FaseEstornoEmExecucao) ||
        Solicitacao.DocumentoEstorno.isEmpty() || EmBranco(NSU) || NSU.trimmed().size() > 30 || Rede != a.Rede ||
        Valor != a.Valor || Ms(DataHost) <= 0 || EmBranco(RespostaOriginal) || IndicePagamento < 0)
        throw EVenda(QStringLiteral("Resposta de estorno incompleta ou divergente"));
}

void TRespostaEstornoSiTef::Conferir(const TSolicitacaoCancelamentoSiTef& atual) const {
    Validar();
    atual.Validar();
    // The stored request may have moved on since the snapshot was taken, so a copy is wound back
    // to EM_EXECUCAO and stripped of what later steps added. A CANCELADA request loses its
    // completion moment, proof, answer, finalization token and evidence, and must then give
    // exactly the snapshot's text.
    TSolicitacaoCancelamentoSiTef base = atual;
    base.Fase = QString::fromLatin1(FaseEstornoEmExecucao);
    base.ConcluidaEm = {};
    base.Comprovacao.clear();
    base.RespostaEstorno.clear();
    base.TokenFinalizacao.clear();
    base.EvidenciaImpressao.clear();
    bool igual = false;
    try {
        // Comparing the whole text covers ID, token, operator, reason, document, date and
        // authorization at once. A request still in SOLICITADA has no token, so its wound-back
        // copy fails validation, raises, and counts as different.
        igual = base.ParaJSON() == Solicitacao.ParaJSON();
    } catch (const EVenda&) {
        igual = false;
    }
    if (!igual) throw EConflitoVenda(QStringLiteral("Resposta do estorno pertence a outra solicitacao ou reserva"));
}

// Writing an answer also validates it, and the same answer has to give the same text each time:
// the register compares texts to tell a repetition from a second, different answer. Reordering the
// members or changing how the amount is written would break that for answers already stored.
QString TRespostaEstornoSiTef::ParaJSON() const {
    Validar();
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemResposta);
    e.Membro(u"solicitacao", Solicitacao.ParaJSON());
    e.Membro(u"nsu", NSU);
    e.Membro(u"rede", Rede);
    e.Membro(u"autorizacao", CodigoAutorizacao);
    e.Membro(u"finalizacao", CodigoFinalizacao);
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"data_host_ms", Ms(DataHost));
    e.Membro(u"indice", int64_t(IndicePagamento));
    J::EscreverLogico(e, u"precisa_confirmacao", PrecisaConfirmacao);
    e.Membro(u"via_cliente", ComprovanteCliente);
    e.Membro(u"via_loja", ComprovanteLoja);
    e.Membro(u"resposta", RespostaOriginal);
    e.FimObjeto();
    return e.Resultado();
}

TRespostaEstornoSiTef TRespostaEstornoSiTef::DeJSON(const QString& texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(texto);
    if (!o) throw EVenda(QStringLiteral("Resposta de estorno ilegivel"));
    if (!J::OrigemVersao1(*o, OrigemResposta))
        throw EVenda(QStringLiteral("Versao de resposta de estorno nao suportada"));
    TRespostaEstornoSiTef r;
    // The request is stored as a text inside the text, so it goes through its own reader and its
    // own validation before the answer is checked against it.
    r.Solicitacao = TSolicitacaoCancelamentoSiTef::DeJSON(J::Texto(*o, u"solicitacao"));
    r.NSU = J::Texto(*o, u"nsu");
    r.Rede = J::Texto(*o, u"rede");
    r.CodigoAutorizacao = J::Texto(*o, u"autorizacao");
    r.CodigoFinalizacao = J::Texto(*o, u"finalizacao");
    r.Valor = J::Valor(*o, u"valor");
    r.DataHost = Vendas::MsParaDataHora(J::Inteiro(*o, u"data_host_ms"));
    r.IndicePagamento = J::Inteiro32(*o, u"indice");
    r.PrecisaConfirmacao = J::Logico(*o, u"precisa_confirmacao");
    r.ComprovanteCliente = J::Texto(*o, u"via_cliente");
    r.ComprovanteLoja = J::Texto(*o, u"via_loja");
    r.RespostaOriginal = J::Texto(*o, u"resposta");
    r.Validar();
    return r;
}

QString TRespostaEstornoSiTef::DocumentoConfirmacao() const {
    // The raw answer has priority when it is a JSON object with a textual documento, even an empty
    // one. An answer in another form is not an error here: the document reserved for the reversal
    // is used.
    if (const std::optional<J::TValorJson> o = J::LerObjeto(RespostaOriginal)) {
        const J::TValorJson* d = o->Membro(u"documento");
        if (d && d->EhTexto()) return d->Texto();
    }
    return Solicitacao.DocumentoEstorno;
}

QString TRespostaEstornoSiTef::DataHoraConfirmacao() const {
    if (const std::optional<J::TValorJson> o = J::LerObjeto(RespostaOriginal)) {
        const J::TValorJson* d = o->Membro(u"data_documento");
        if (d && d->EhTexto()) return d->Texto();
    }
    // The fallback gives 14 digits, year first and seconds last on a 24-hour clock; a text found
    // in the raw answer is returned as it stands, whatever its form.
    return Solicitacao.DataFiscalEstorno.toString(FormatoMomento);
}

// ---- Proof ------------------------------------------------------------------------------------

void TComprovacaoEstornoSiTef::Conferir(const TSolicitacaoCancelamentoSiTef& atual) const {
    Solicitacao.Validar();
    atual.Validar();
    TSolicitacaoCancelamentoSiTef base = atual;
    // The proof was made before CANCELADA was stored, so the phase it saw has to be rebuilt. A
    // finalization token tells that the request went through FINALIZANDO; without one it came from
    // EM_EXECUCAO. Unlike the comparison of the answer, this one keeps answer, token and evidence,
    // because the proof must belong to that very reservation.
    base.Fase = QString::fromLatin1(base.TokenFinalizacao.isEmpty() ? FaseEstornoEmExecucao : FaseEstornoFinalizando);
    base.ConcluidaEm = {};
    base.Comprovacao.clear();
    bool igual = false;
    try {
        // The phase is compared first, which avoids building two texts when it already differs. A
        // request that cannot be written after being wound back counts as different.
        igual = base.Fase == Solicitacao.Fase && base.ParaJSON() == Solicitacao.ParaJSON();
    } catch (const EVenda&) {
        igual = false;
    }
    if (!igual) throw EConflitoVenda(QStringLiteral("Prova de estorno diverge da solicitacao ou reserva"));
    const TDadosAutorizacaoSiTef& a = Solicitacao.Autorizacao;
    // A result that is not concluded is refused here, so it can neither be written as a proof nor
    // read back as one.
    if (!EstornoConcluido || EmBranco(NSUEstorno) || NSUEstorno.trimmed().size() > 30 || Rede != a.Rede ||
        Valor != a.Valor || Ms(FinalizadaEm) <= 0 || EmBranco(ResultadoOriginal))
        throw EVenda(QStringLiteral("Estorno exige resultado concluido e correlacionado ao recebimento original"));
}

QString TComprovacaoEstornoSiTef::ParaJSON() const {
    // Checking the proof against its own request runs the field checks and also limits the
    // embedded phase: a request in SOLICITADA or CANCELADA is rebuilt with another phase and does
    // not match itself.
    Conferir(Solicitacao);
    Vendas::TEscritorJson e;
    J::IniciarRegistro(e, OrigemComprovado);
    J::EscreverLogico(e, u"estorno_concluido", EstornoConcluido);
    e.Membro(u"solicitacao", Solicitacao.ParaJSON());
    e.Membro(u"nsu_estorno", NSUEstorno);
    e.Membro(u"rede", Rede);
    e.Membro(u"valor", Valor.TextoInvariante());
    e.Membro(u"finalizada_ms", Ms(FinalizadaEm));
    e.Membro(u"resultado", ResultadoOriginal);
    e.FimObjeto();
    return e.Resultado();
}

TComprovacaoEstornoSiTef TComprovacaoEstornoSiTef::DeJSON(const QString& texto) {
    const std::optional<J::TValorJson> o = J::LerObjeto(texto);
    if (!o) throw EVenda(QStringLiteral("Prova de estorno ilegivel"));
    if (!J::OrigemVersao1(*o, OrigemComprovado))
        throw EVenda(QStringLiteral("Versao de prova de estorno nao suportada"));
    TComprovacaoEstornoSiTef p;
    p.EstornoConcluido = J::Logico(*o, u"estorno_concluido");
    p.Solicitacao = TSolicitacaoCancelamentoSiTef::DeJSON(J::Texto(*o, u"solicitacao"));
    p.NSUEstorno = J::Texto(*o, u"nsu_estorno");
    p.Rede = J::Texto(*o, u"rede");
    p.Valor = J::Valor(*o, u"valor");
    p.FinalizadaEm = Vendas::MsParaDataHora(J::Inteiro(*o, u"finalizada_ms"));
    p.ResultadoOriginal = J::Texto(*o, u"resultado");
    // The reader makes the same check against itself. That the proof belongs to the payment at
    // hand is tested later, when the register compares it with the stored request.
    p.Conferir(p.Solicitacao);
    return p;
}

// ---- Register ---------------------------------------------------------------------------------

struct TRegistroCancelamentoSiTef::TLido {
    // The three parts come from one read of the sale, so the payment handed back as the expected
    // state is the one the request was decoded from.
    Vendas::TDadosVenda Venda;
    TPagamentoVenda Pagamento;
    TSolicitacaoCancelamentoSiTef Solicitacao;
};

TRegistroCancelamentoSiTef::TRegistroCancelamentoSiTef(std::shared_ptr<Vendas::TServicoVendas> servico,
                                                       std::function<QDateTime()> relogio,
                                                       Pagamentos::TGerarIdentidade gerarIdentificador)
    : FServico(std::move(servico)), FAgora(std::move(relogio)), FGerarIdentificador(std::move(gerarIdentificador)) {
    if (!FServico) throw EArgumentNilException(QStringLiteral("Servico"));
    // An empty clock or generator is replaced by the program's own, so the methods can call both
    // without testing them.
    if (!FAgora) FAgora = [] { return Kestro::Relogio::Agora(); };
    if (!FGerarIdentificador) FGerarIdentificador = [] { return NovoIdentificador(); };
}

TRegistroCancelamentoSiTef::TLido TRegistroCancelamentoSiTef::Ler(const QString& venda, const QString& pagamento) {
    TLido l;
    l.Venda = FServico->Recuperar(venda);
    l.Pagamento = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(l.Venda, pagamento).Pagamento;
    // Decoding fails when the payment carries no reversal, so callers that may meet a payment
    // merely approved look at its state before they come here.
    l.Solicitacao = TSolicitacaoCancelamentoSiTef::DeJSON(l.Pagamento.DadosRecuperacao);
    // The order inside the authorization must match the sale and payment it was loaded from; a
    // recovery text copied from another payment is stopped at this point.
    l.Solicitacao.Autorizacao.Pedido.Conferir(PedidoDe(l.Venda, l.Pagamento));
    return l;
}

TPagamentoVenda TRegistroCancelamentoSiTef::Gravar(const QString& venda, const QString& comando,
                                                   const TPagamentoVenda& antes, TEstadoPagamento estado,
                                                   const TSolicitacaoCancelamentoSiTef& dados, const char* ponto) {
    // The payment as it was read goes along as the expected state, and a conflict raised by the
    // service tells the caller that another run changed it first. Intermediate steps pass
    // epResultadoDesconhecido, yet the following steps require epCancelamentoPendente, so they
    // depend on the service leaving the payment pending. Confirmar alone passes epCancelado.
    const Vendas::TDadosVenda depois =
        FServico->ConciliarPagamento(venda, comando, antes, estado, antes.IdentificacaoExterna, dados.ParaJSON());
    // Stands after the store, so a stop at this point finds the step already handed to the
    // service.
    PontoFalha(ponto);
    return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(depois, antes.ID).Pagamento;
}

TSolicitacaoCancelamentoSiTef TRegistroCancelamentoSiTef::Solicitar(const QString& venda, const QString& pagamento,
                                                                    int32_t operador, const QString& motivo) {
    const Vendas::TDadosVenda dados = FServico->Recuperar(venda);
    const TPagamentoVenda p = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(dados, pagamento).Pagamento;
    if ((dados.Estado != Vendas::TEstadoVenda::evEmPagamento && dados.Estado != Vendas::TEstadoVenda::evConcluida) ||
        p.Meio != Vendas::TMeioPagamentoVenda::mpSiTef)
        throw EVenda(QStringLiteral("Cancelamento exige pagamento aberto ou venda concluida e recebimento SiTef"));
    // Asking again for the same reversal is allowed and writes nothing. The stored request comes
    // back in whatever phase it has reached, even CANCELADA, so a caller must look at the phase
    // before acting on it.
    if (p.Estado == TEstadoPagamento::epCancelamentoPendente || p.Estado == TEstadoPagamento::epCancelado) {
        const TSolicitacaoCancelamentoSiTef s = TSolicitacaoCancelamentoSiTef::DeJSON(p.DadosRecuperacao);
        if (s.Autorizacao.Pedido.Terminal != dados.Terminal || s.Autorizacao.NSU != p.IdentificacaoExterna)
            throw EConflitoVenda(QStringLiteral("Identidade do cancelamento diverge do recebimento"));
        // The reason is compared trimmed, as it was stored: " erro " repeats "erro", while another
        // operator or another reason is a conflict.
        if (s.Operador != operador || s.Motivo != motivo.trimmed())
            throw EConflitoVenda(QStringLiteral("Cancelamento ja solicitado com outros dados"));
        return s;
    }
    if (p.Estado != TEstadoPagamento::epAprovado)
        throw EVenda(QStringLiteral("Recebimento nao aprovado exige conciliacao antes do estorno"));
    TSolicitacaoCancelamentoSiTef s;
    s.Autorizacao = TDadosAutorizacaoSiTef::DeJSON(p.DadosRecuperacao);
    if (s.Autorizacao.Pedido.Terminal != dados.Terminal)
        throw EConflitoVenda(QStringLiteral("Terminal do recebimento diverge da venda"));
    if (s.Autorizacao.NSU != p.IdentificacaoExterna)
        throw EConflitoVenda(QStringLiteral("NSU original diverge do recebimento"));
    // Phase and token are left at their defaults, and the validation below accepts an empty token
    // only in SOLICITADA. The document is not known yet and is added by the preparation.
    s.ID = FGerarIdentificador();
    s.Operador = operador;
    s.Motivo = motivo.trimmed();
    s.SolicitadaEm = FAgora();
    s.Validar();
    const Vendas::TDadosVenda depois = FServico->SolicitarCancelamentoPagamento(
        venda, QStringLiteral("SITEF_ESTORNO_SOLICITAR:") + s.ID, p, s.ParaJSON());
    PontoFalha("tef.estorno.solicitado");
    // Returns what the service gives back after the store, decoded again, and not the local
    // object.
    return TSolicitacaoCancelamentoSiTef::DeJSON(
        Pagamentos::TResultadoProcessamentoPagamento::DeVenda(depois, pagamento).Pagamento.DadosRecuperacao);
}

TSolicitacaoCancelamentoSiTef TRegistroCancelamentoSiTef::Preparar(const QString& venda, const QString& pagamento,
                                                                   const QString& documento,
                                                                   const QDateTime& dataFiscal) {
    TLido l = Ler(venda, pagamento);
    const Vendas::TDadosVenda& v = l.Venda;
    // A concluded NFC-e sale has its cards reversed before its cancellation
    // event, so before the link: the run's guard checked the order.
    const bool concluidaComVinculo =
        v.Estado == Vendas::TEstadoVenda::evConcluida &&
        (v.Finalidade == Vendas::TFinalidadeVenda::fvNFCe ||
         (v.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal && !v.IDCancelamentoNaoFiscal.isEmpty()));
    // A concluded NFC-e sale is accepted without a cancellation link, a concluded non-fiscal sale
    // only with one, and a concluded sale of another purpose not at all.
    if ((v.Estado != Vendas::TEstadoVenda::evEmPagamento && !concluidaComVinculo) ||
        l.Pagamento.Estado != TEstadoPagamento::epCancelamentoPendente)
        throw EVenda(QStringLiteral("Solicite estorno antes de preparar documento"));
    TSolicitacaoCancelamentoSiTef& s = l.Solicitacao;
    if (l.Pagamento.IdentificacaoExterna != s.Autorizacao.NSU || s.Autorizacao.Pedido.Terminal != v.Terminal)
        throw EConflitoVenda(QStringLiteral("Recebimento original diverge da solicitacao"));
    // Once execution has started the document may already have been sent, so it cannot be
    // redefined.
    if (!s.NaFase(FaseEstornoSolicitada))
        throw EVenda(QStringLiteral("Estorno iniciado nao permite redefinir documento/data"));
    // A reserved document stays. A repeated call with the same document may still bring another
    // date, which replaces the stored one.
    if (!s.DocumentoEstorno.isEmpty() && s.DocumentoEstorno != documento)
        throw EConflitoVenda(QStringLiteral("Documento do estorno ja reservado"));
    if (documento.isEmpty() || Ms(dataFiscal) <= 0)
        throw EVenda(QStringLiteral("Capture documento e data do estorno antes de executar"));
    const QString antes = l.Pagamento.DadosRecuperacao;
    s.DocumentoEstorno = documento;
    s.DataFiscalEstorno = dataFiscal;
    s.Validar();
    // The text is compared with the stored one, so repeating the call with the same document and
    // date writes nothing. With a new date the texts differ and the change goes out under a
    // command of its own.
    if (s.ParaJSON() != antes)
        (void)Gravar(venda, QStringLiteral("SITEF_ESTORNO_PREPARAR:") + FGerarIdentificador(), l.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, s, "tef.estorno.preparado");
    return s;
}

bool TRegistroCancelamentoSiTef::Iniciar(const QString& venda, const QString& pagamento,
                                         TSolicitacaoCancelamentoSiTef& solicitacao) {
    const Vendas::TDadosVenda dados = FServico->Recuperar(venda);
    const TPagamentoVenda p = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(dados, pagamento).Pagamento;
    // The state is looked at before the reversal is decoded, so a payment that is only approved
    // gets the message about the missing request and not a reading error.
    if (p.Estado == TEstadoPagamento::epCancelado) return false;
    if (p.Estado != TEstadoPagamento::epCancelamentoPendente)
        throw EVenda(QStringLiteral("Solicite cancelamento antes de executar estorno"));
    TLido l = Ler(venda, pagamento);
    TSolicitacaoCancelamentoSiTef s = l.Solicitacao;
    if (l.Pagamento.IdentificacaoExterna != s.Autorizacao.NSU)
        throw EConflitoVenda(QStringLiteral("NSU mudou antes do estorno"));
    // False means that this caller may not make the outside call, because the execution already
    // began or ended. Only a true answer gives that right, together with the filled request.
    if (!s.NaFase(FaseEstornoSolicitada)) return false;
    if (s.DocumentoEstorno.isEmpty() || Ms(s.DataFiscalEstorno) <= 0)
        throw EVenda(QStringLiteral("Prepare documento/data do estorno antes de iniciar"));
    // Phase and token are stored before the authorizer is called. If the program stops during the
    // call, what remains is EM_EXECUCAO without an answer, which later runs treat as an unknown
    // outcome instead of a reason to call again.
    s.Fase = QString::fromLatin1(FaseEstornoEmExecucao);
    s.Token = FGerarIdentificador();
    try {
        (void)Gravar(venda, QStringLiteral("SITEF_ESTORNO_INICIAR:") + s.Token, l.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, s, "tef.estorno.iniciado");
    } catch (const EConflitoVenda&) {
        // Two runs may read SOLICITADA at the same time. The one whose write is refused ends here
        // without the right to call, and its output parameter stays untouched.
        return false;
    }
    solicitacao = s;
    return true;
}

TPagamentoVenda TRegistroCancelamentoSiTef::RegistrarResposta(const TRespostaEstornoSiTef& resposta) {
    resposta.Validar();
    const TDadosPedidoSiTef& pedido = resposta.Solicitacao.Autorizacao.Pedido;
    const TLido l = Ler(pedido.Venda, pedido.Pagamento);
    const TPagamentoVenda& p = l.Pagamento;
    // A payment already cancelled passes this test so that a late repetition of the same answer
    // can be recognised below; a new answer for it is still refused.
    if ((p.Estado != TEstadoPagamento::epCancelamentoPendente && p.Estado != TEstadoPagamento::epCancelado) ||
        p.IdentificacaoExterna != resposta.Solicitacao.Autorizacao.NSU)
        throw EConflitoVenda(QStringLiteral("Recebimento mudou antes de registrar resposta do estorno"));
    resposta.Conferir(l.Solicitacao);
    const QString texto = resposta.ParaJSON();
    // The first answer stored is final. The same text again returns the payment without a write,
    // and a different text is a conflict even when just one field changed.
    if (!l.Solicitacao.RespostaEstorno.isEmpty()) {
        if (l.Solicitacao.RespostaEstorno == texto) return p;
        throw EConflitoVenda(QStringLiteral("Resposta do estorno e imutavel"));
    }
    // The answer can be stored for the first time only while the execution is open and the payment
    // still waits for its cancellation.
    if (!l.Solicitacao.NaFase(FaseEstornoEmExecucao) || p.Estado != TEstadoPagamento::epCancelamentoPendente)
        throw EVenda(QStringLiteral("Estorno nao aguarda resposta da execucao"));
    TSolicitacaoCancelamentoSiTef s = l.Solicitacao;
    s.RespostaEstorno = texto;
    return Gravar(pedido.Venda, QStringLiteral("SITEF_ESTORNO_RESPOSTA:") + p.ID, p,
                  TEstadoPagamento::epResultadoDesconhecido, s, "tef.estorno.resposta_gravada");
}

bool TRegistroCancelamentoSiTef::IniciarFinalizacao(const QString& venda, const QString& pagamento,
                                                    IComprovantesEstornoSiTef* comprovantes,
                                                    TSolicitacaoCancelamentoSiTef& solicitacao) {
    if (!comprovantes) throw EArgumentNilException(QStringLiteral("Comprovantes"));
    const TLido l = Ler(venda, pagamento);
    // A finalization already reserved or finished gives false before anything else is asked of the
    // receipts.
    if (l.Solicitacao.NaFase(FaseEstornoFinalizando) || l.Solicitacao.NaFase(FaseEstornoCancelada)) return false;
    if (l.Pagamento.Estado != TEstadoPagamento::epCancelamentoPendente ||
        !l.Solicitacao.NaFase(FaseEstornoEmExecucao) || l.Solicitacao.RespostaEstorno.isEmpty())
        throw EVenda(QStringLiteral("Persista a resposta do estorno antes de finalizar"));
    const TRespostaEstornoSiTef resposta = TRespostaEstornoSiTef::DeJSON(l.Solicitacao.RespostaEstorno);
    // The stored answer is decoded and compared again, since the evidence requested next is built
    // from it.
    resposta.Conferir(l.Solicitacao);
    // The evidence is obtained before the reservation. When the copies are not confirmed the
    // method raises and the request stays in EM_EXECUCAO, so the finalization can be tried again
    // after the printing is settled.
    const QString evidencia = comprovantes->Evidencia(resposta);
    if (EmBranco(evidencia)) throw EVenda(QStringLiteral("Comprovantes do estorno ainda nao conferidos"));
    TSolicitacaoCancelamentoSiTef s = l.Solicitacao;
    s.Fase = QString::fromLatin1(FaseEstornoFinalizando);
    // The new token identifies this reservation and is stored with the evidence before the
    // finalizer runs. The proof must later carry both unchanged.
    s.TokenFinalizacao = FGerarIdentificador();
    s.EvidenciaImpressao = evidencia;
    try {
        (void)Gravar(venda, QStringLiteral("SITEF_ESTORNO_FINALIZAR:") + s.TokenFinalizacao, l.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, s, "tef.estorno.finalizacao_reservada");
    } catch (const EConflitoVenda&) {
        return false;
    }
    solicitacao = s;
    return true;
}

bool TRegistroCancelamentoSiTef::RenovarFinalizacao(const QString& venda, const QString& pagamento,
                                                    TSolicitacaoCancelamentoSiTef& solicitacao) {
    const TLido l = Ler(venda, pagamento);
    // Only an open finalization can be renewed; in the other phases the answer is false and
    // nothing is written.
    if (!l.Solicitacao.NaFase(FaseEstornoFinalizando) || l.Pagamento.Estado != TEstadoPagamento::epCancelamentoPendente)
        return false;
    TSolicitacaoCancelamentoSiTef s = l.Solicitacao;
    // Replaces the token and keeps phase, answer and evidence. A proof made under the earlier
    // token no longer matches the stored request and is refused at confirmation, so just the
    // holder of the newest token can close the reversal.
    s.TokenFinalizacao = FGerarIdentificador();
    try {
        (void)Gravar(venda, QStringLiteral("SITEF_ESTORNO_FINALIZAR:") + s.TokenFinalizacao, l.Pagamento,
                     TEstadoPagamento::epResultadoDesconhecido, s, "tef.estorno.finalizacao_reservada");
    } catch (const EConflitoVenda&) {
        return false;
    }
    solicitacao = s;
    return true;
}

TPagamentoVenda TRegistroCancelamentoSiTef::Confirmar(const QString& venda, const QString& pagamento,
                                                      const TComprovacaoEstornoSiTef& prova) {
    const TLido l = Ler(venda, pagamento);
    if (l.Pagamento.IdentificacaoExterna != l.Solicitacao.Autorizacao.NSU ||
        prova.Solicitacao.Autorizacao.NSU != l.Solicitacao.Autorizacao.NSU)
        throw EConflitoVenda(QStringLiteral("NSU original diverge da prova do estorno"));
    // The snapshot in the proof must equal the stored request, finalization token included. It
    // runs before the test for a repetition, so a proof from another reservation is refused even
    // when the reversal is already closed.
    prova.Conferir(l.Solicitacao);
    const QString texto = prova.ParaJSON();
    // Confirming again with the identical proof returns the payment as it is; another proof for a
    // closed reversal is a conflict.
    if (l.Solicitacao.NaFase(FaseEstornoCancelada)) {
        if (l.Solicitacao.Comprovacao == texto && l.Pagamento.Estado == TEstadoPagamento::epCancelado)
            return l.Pagamento;
        throw EConflitoVenda(QStringLiteral("Estorno ja possui outro resultado"));
    }
    // Only a confirmation journaled before its call, over the stored answer, closes a reversal.
    if (l.Pagamento.Estado != TEstadoPagamento::epCancelamentoPendente || !l.Solicitacao.NaFase(FaseEstornoFinalizando))
        throw EVenda(QStringLiteral("Estorno nao possui reserva de finalizacao"));
    if (l.Solicitacao.RespostaEstorno.isEmpty())
        throw EVenda(QStringLiteral("Persista a resposta do estorno antes de confirmar resultado"));
    const TRespostaEstornoSiTef resposta = TRespostaEstornoSiTef::DeJSON(l.Solicitacao.RespostaEstorno);
    resposta.Conferir(l.Solicitacao);
    // Network and amount were already tied to the original authorization on both sides, so the
    // reversal NSU is what this comparison adds: the proof has to name the reversal the stored
    // answer reported.
    if (resposta.NSU != prova.NSUEstorno || resposta.Rede != prova.Rede || resposta.Valor != prova.Valor)
        throw EConflitoVenda(QStringLiteral("Prova diverge da resposta persistida do estorno"));
    TSolicitacaoCancelamentoSiTef s = l.Solicitacao;
    // Phase, moment and proof change together because validation accepts none of them without the
    // others. The moment comes from the proof and not from the clock, so it records when the
    // finalization ended.
    s.Fase = QString::fromLatin1(FaseEstornoCancelada);
    s.ConcluidaEm = prova.FinalizadaEm;
    s.Comprovacao = texto;
    return Gravar(venda, QStringLiteral("SITEF_ESTORNO_RESULTADO:") + pagamento, l.Pagamento,
                  TEstadoPagamento::epCancelado, s, "tef.estorno.concluido");
}

TPagamentoVenda TRegistroCancelamentoSiTef::EncerrarSemEstorno(const QString& venda, const QString& pagamento) {
    const TLido l = Ler(venda, pagamento);
    // Closes a started reversal that left no answer. Once an answer is stored this way out is
    // barred and the reversal has to be finalized. Whether the reversal truly did not happen is
    // for the caller to establish: only the stored phase is tested here.
    if (l.Pagamento.Estado != TEstadoPagamento::epCancelamentoPendente ||
        !l.Solicitacao.NaFase(FaseEstornoEmExecucao) || !l.Solicitacao.RespostaEstorno.isEmpty())
        throw EVenda(QStringLiteral("Encerramento sem estorno exige estorno iniciado sem resposta"));
    if (l.Pagamento.IdentificacaoExterna != l.Solicitacao.Autorizacao.NSU)
        throw EConflitoVenda(QStringLiteral("NSU original diverge do recebimento"));
    // The text handed over is the authorization alone, so the reversal member, with its token and
    // document, leaves the payment.
    const Vendas::TDadosVenda depois =
        FServico->EncerrarCancelamentoPagamento(venda, QStringLiteral("SITEF_ESTORNO_SEM_ESTORNO:") + l.Solicitacao.ID,
                                                l.Pagamento, l.Solicitacao.Autorizacao.ParaJSON());
    PontoFalha("tef.estorno.encerrado_sem_estorno");
    return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(depois, pagamento).Pagamento;
}

TSolicitacaoCancelamentoSiTef TRegistroCancelamentoSiTef::Carregar(const QString& venda, const QString& pagamento) {
    TLido l = Ler(venda, pagamento);
    if (l.Solicitacao.Autorizacao.Pedido.Terminal != l.Venda.Terminal ||
        l.Pagamento.IdentificacaoExterna != l.Solicitacao.Autorizacao.NSU)
        throw EConflitoVenda(QStringLiteral("Solicitacao diverge do recebimento original"));
    // A stored answer is decoded and compared on each load, so a mismatch raises here before a
    // step prints or finalizes on the strength of it.
    if (!l.Solicitacao.RespostaEstorno.isEmpty())
        TRespostaEstornoSiTef::DeJSON(l.Solicitacao.RespostaEstorno).Conferir(l.Solicitacao);
    return l.Solicitacao;
}

// ---- Steps ------------------------------------------------------------------------------------

TAutorizarCancelamentoSiTef::TAutorizarCancelamentoSiTef(std::shared_ptr<TRegistroCancelamentoSiTef> registro,
                                                         std::shared_ptr<IAutorizarEstornoSiTef> autorizador)
    : FRegistro(std::move(registro)), FAutorizador(std::move(autorizador)) {
    if (!FRegistro || !FAutorizador) throw EArgumentNilException(QStringLiteral("Registro/Autorizador"));
}

bool TAutorizarCancelamentoSiTef::Executar(const QString& venda, const QString& pagamento,
                                           TRespostaEstornoSiTef& resposta) {
    // Refuses a second entry on the same object while one is under way, for example from an event
    // handled during the outside call. Other objects and processes are kept apart by the stored
    // phase.
    if (FExecutando) throw EVenda(QStringLiteral("Autorizacao de estorno em andamento"));
    const Interno::TFlagEscopo executando(FExecutando);
    const TSolicitacaoCancelamentoSiTef atual = FRegistro->Carregar(venda, pagamento);
    // An answer already stored is returned without another call to the authorizer, which makes a
    // repeated run harmless at this step.
    if (!atual.RespostaEstorno.isEmpty()) {
        resposta = TRespostaEstornoSiTef::DeJSON(atual.RespostaEstorno);
        return true;
    }
    // The execution was started earlier and left no answer. False tells the caller that the
    // outcome must be reconciled; calling the authorizer again could reverse the payment twice.
    if (!atual.NaFase(FaseEstornoSolicitada)) return false;
    TSolicitacaoCancelamentoSiTef iniciada;
    if (!FRegistro->Iniciar(venda, pagamento, iniciada)) return false;
    // From here until the answer is stored the request is in EM_EXECUCAO. If the call or one of
    // the checks raises, it stays so, and the next run gets false above.
    TRespostaEstornoSiTef r = FAutorizador->Autorizar(iniciada);
    r.Validar();
    // The answer must carry the very request that was started, token included, or it is not
    // stored.
    if (r.Solicitacao.ParaJSON() != iniciada.ParaJSON())
        throw EConflitoVenda(QStringLiteral("Autorizador retornou resposta de outro estorno"));
    (void)FRegistro->RegistrarResposta(r);
    // Filled only after the answer has been stored, so a caller that receives it can count on
    // finding it again.
    resposta = r;
    return true;
}

TFinalizarCancelamentoSiTef::TFinalizarCancelamentoSiTef(std::shared_ptr<TRegistroCancelamentoSiTef> registro,
                                                         std::shared_ptr<IComprovantesEstornoSiTef> comprovantes,
                                                         std::shared_ptr<IFinalizarEstornoSiTef> finalizador)
    : FRegistro(std::move(registro)), FComprovantes(std::move(comprovantes)), FFinalizador(std::move(finalizador)) {
    if (!FRegistro || !FComprovantes || !FFinalizador)
        throw EArgumentNilException(QStringLiteral("Registro/Comprovantes/Finalizador"));
}

bool TFinalizarCancelamentoSiTef::Executar(const QString& venda, const QString& pagamento) {
    if (FExecutando) throw EVenda(QStringLiteral("Finalizacao do estorno em andamento"));
    const Interno::TFlagEscopo executando(FExecutando);
    const TSolicitacaoCancelamentoSiTef atual = FRegistro->Carregar(venda, pagamento);
    // True stands for a finished reversal, whether now or before. False stands for a finalization
    // that someone already reserved and whose end is not known.
    if (atual.NaFase(FaseEstornoCancelada)) return true;
    if (atual.NaFase(FaseEstornoFinalizando)) return false;
    TSolicitacaoCancelamentoSiTef finalizando;
    if (!FRegistro->IniciarFinalizacao(venda, pagamento, FComprovantes.get(), finalizando)) return false;
    // The reservation is already stored when the finalizer runs. If it raises, the request stays
    // in FINALIZANDO and a later run answers false instead of calling it again.
    const TComprovacaoEstornoSiTef prova = FFinalizador->Finalizar(finalizando);
    // Compared with the reservation just taken before the register reads the sale again, so a
    // proof made for another token stops here.
    prova.Conferir(finalizando);
    (void)FRegistro->Confirmar(venda, pagamento, prova);
    return true;
}

// ---- One run ----------------------------------------------------------------------------------

void ValidarContextoEstornoSiTef(const QString& venda, const QString& pagamento,
                                 const TContextoPreparacaoEstornoSiTef& c,
                                 Pagamentos::TResultadoProcessamentoPagamento& resultado, int& terminal) {
    // The conditions that need no data come first, so a refusal for thread, running operation,
    // blank sale or operator happens before the sale is read.
    if (!c.NaThreadDaInterface) Conciliar("Estorno exige thread da interface");
    if (c.OperacaoSiTefAtiva) Conciliar("Operacao SiTef em andamento");
    if (venda.trimmed().isEmpty()) Conciliar("Informe a venda do estorno");
    if (!c.LerOperador || c.LerOperador() < 1) Conciliar("Identifique o operador");
    const Vendas::TDadosVenda dados = c.RecuperarVenda(venda);
    if (c.ProcessamentoFiscalAtivo && c.ProcessamentoFiscalAtivo()) Conciliar("Aguarde o processamento fiscal");
    const bool emPagamento = dados.Estado == Vendas::TEstadoVenda::evEmPagamento;
    const bool concluida = dados.Estado == Vendas::TEstadoVenda::evConcluida;
    if (dados.Terminal != c.LerTerminal() || (!emPagamento && !concluida))
        Conciliar("Estorno exige pagamento aberto ou venda concluida deste terminal");
    // A concluded sale needs a cancellation under way. A fiscal link is enough, and so is a
    // non-fiscal link on a non-fiscal sale; otherwise the cancellation state must be SOLICITADO or
    // PREPARADO. Without the callback the state is empty and the reversal is refused.
    if (concluida && dados.IDCancelamentoFiscal.isEmpty() &&
        !(dados.Finalidade == Vendas::TFinalidadeVenda::fvNaoFiscal && !dados.IDCancelamentoNaoFiscal.isEmpty())) {
        const QString estado = c.EstadoCancelamento ? c.EstadoCancelamento(venda) : QString();
        if (estado != u"SOLICITADO" && estado != u"PREPARADO")
            Conciliar("Estorno exige pedido de cancelamento da NFC-e");
    }
    // The selection matters only while the sale is being paid; a concluded sale is no longer the
    // selected one and is not asked about.
    if (emPagamento && (!c.VendaSelecionada || c.VendaSelecionada() != venda))
        Conciliar("Selecione a venda do estorno");
    const TPagamentoVenda* p = nullptr;
    // The pointer refers to an element of the local sale, so it is valid only inside this
    // function.
    for (const TPagamentoVenda& x : dados.Pagamentos)
        if (x.ID == pagamento) p = &x;
    // A cancelled payment is accepted as well, so that a run over a finished reversal can still
    // reach the point where its conclusion is announced.
    if (!p || p->Meio != Vendas::TMeioPagamentoVenda::mpSiTef ||
        (p->Estado != TEstadoPagamento::epAprovado && p->Estado != TEstadoPagamento::epCancelamentoPendente &&
         p->Estado != TEstadoPagamento::epCancelado))
        Conciliar("Pagamento nao permite estorno SiTef");
    // The two outputs are set after the last check, so a refusal leaves the caller's values alone.
    resultado = Pagamentos::TResultadoProcessamentoPagamento::DeVenda(dados, pagamento);
    terminal = dados.Terminal;
}

bool RetomarEstornoSiTef(TSolicitacaoCancelamentoSiTef& s, const TOperacoesRetomadaEstornoSiTef& op) {
    // False tells the caller that nothing is left to do, true that the run may go on to the answer
    // and the copies. Runs that must stop leave by exception.
    if (s.NaFase(FaseEstornoCancelada)) {
        op.AnunciarConcluido();
        return false;
    }
    // The finalizer may already have been called under this reservation, so the run stops before
    // the session is even configured.
    if (s.NaFase(FaseEstornoFinalizando))
        Interrompido("Estorno ja iniciado sem conclusao persistida; concilie o resultado sem repetir a chamada");
    op.ConfigurarSessao(s);
    // Execution began but its answer did not reach the payment. A locally kept answer closes that
    // gap without a new call; when there is none the outcome stays unknown and the run stops.
    if (s.NaFase(FaseEstornoEmExecucao) && s.RespostaEstorno.isEmpty()) {
        TRespostaEstornoSiTef r;
        if (!op.RecuperarLocal(s, r))
            Interrompido("Estorno sem resposta local comprovada; concilie sem repetir a chamada");
        op.RegistrarResposta(r);
        // The reload brings the answer into the caller's request. With the old copy, still in
        // EM_EXECUCAO and without an answer, the next step would stop the run as interrupted.
        s = op.Recarregar();
    }
    // Tested after the recovery, so a printer with pending text does not keep a recovered answer
    // from being stored.
    if (op.ImpressoraPendente()) Conciliar("Impressora possui texto pendente");
    return true;
}

TRespostaEstornoSiTef ObterRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& s,
                                                const std::function<TRespostaEstornoSiTef()>& executar) {
    // The outside call is allowed in SOLICITADA alone. In any later phase the stored answer is
    // used, and its absence stops the run.
    if (!s.NaFase(FaseEstornoSolicitada)) {
        if (s.RespostaEstorno.isEmpty())
            Interrompido("Estorno sem resposta local comprovada; concilie sem repetir a chamada");
        return TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    }
    return executar();
}

void ConcluirViasEstornoSiTef(const TRespostaEstornoSiTef& resposta, const TOperacoesViasEstornoSiTef& op) {
    // Tested before the copies are created: an answer that asks for no confirmation does not fit
    // this closing path, and nothing is printed for it.
    if (!resposta.PrecisaConfirmacao)
        Conciliar("Resposta do estorno exige conciliacao especifica antes da finalizacao");
    op.Preparar();
    // The customer's copy comes first, then the shop's. If copy 1 is not confirmed the loop stops
    // there, copy 2 is not printed and no finalization is attempted.
    for (const int via : {1, 2})
        if (!op.Imprimir(via)) Conciliar("Confira as vias do estorno e use reimpressao explicita antes de retomar");
    // Comes after both copies because the reservation needs their print evidence. False means the
    // finalization was already reserved, so its result has to be reconciled.
    if (!op.Finalizar()) Interrompido("Finalizacao ja iniciada; concilie sem repetir");
}

} // namespace Kestro::PDV::TEF
