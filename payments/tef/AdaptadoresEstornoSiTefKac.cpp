/*
 * Takes a reversal of a SiTef payment from authorisation to its marked backup. TEstornarSiTefKac
 * asks the library to cancel under a document reserved beforehand, and TFinalizarEstornoSiTefKac
 * confirms the stored answer afterwards. The last step marks that answer as sent, first in the
 * session's list and then in the working folder's file. All of them recognise and read a response
 * through CorrelacionarRespostaEstornoSiTef and LerRespostaEstornoSiTef, so a change in either
 * affects authorisation, recovery, confirmation and marking alike. The request must be persisted
 * in the matching phase before each stage, and a call that may already have reached the library is
 * refused rather than repeated.
 */
#include "payments/tef/AdaptadoresEstornoSiTefKac.h"

#include <QDir>
#include <QFileInfo>
#include <vector>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/Identificador.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/log/RegistroLog.h"
#include "payments/internal/JsonPagamento.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "sale/DataHora.h"

namespace Kestro::PDV::TEF {

using Infraestrutura::ConverterTextoAnsiSemPerda;
using Vendas::EVenda;
namespace J = Pagamentos::Interno;

namespace {

// Fourteen digits down to the second. Moments are compared as text in this format, so milliseconds
// never make two of them differ.
const QString FormatoMomento = QStringLiteral("yyyyMMddHHmmss");

[[noreturn]] void Conciliar(const char* mensagem) { throw EConciliacaoSiTef(QString::fromUtf8(mensagem)); }

// Runs in the constructors' initialiser lists, where Config is later moved into FConfig. FAPI must
// therefore stay declared before FConfig, or this would validate an emptied configuration.
TKacTEFAPI* ExigirAPI(TKacTEFAPI* api, const TConfiguracaoSessaoSiTef& config) {
    if (!api) throw EArgumentNilException(QStringLiteral("API"));
    config.Validar();
    return api;
}

// The moment belonging to the response's linked document, trimmed so that it compares directly
// with FormatoMomento text such as "20240315142233".
QString MomentoResposta(const TKacTEFResp& r) {
    return r.LeInformacao(Interno::Campo, Interno::Momento).AsString().trimmed();
}

// A JSON true is the one value that counts as a typed card. An unreadable answer, a missing member
// or the text "true" gives false, and Funcao then picks 210 for credit.
bool CartaoDigitado(const TDadosAutorizacaoSiTef& a) {
    const std::optional<J::TValorJson> o = J::LerObjeto(a.RespostaOriginal);
    if (!o) return false;
    const J::TValorJson* d = o->Membro(u"cartao_digitado");
    return d && d->EhLogico() && d->Logico();
}

// An EVenda from Validar is turned into the same conciliation error as a wrong phase or an empty
// document, so callers meet one kind of refusal.
void ExigirEmExecucao(const TSolicitacaoCancelamentoSiTef& s) {
    bool valida = true;
    try {
        s.Validar();
    } catch (const EVenda&) {
        valida = false;
    }
    if (!valida || !s.NaFase(FaseEstornoEmExecucao) || s.DocumentoEstorno.isEmpty())
        Conciliar("Estorno exige reserva persistida e documento proprio");
}

// The back end's cancellation function for one call.
class TOperacaoCancelamentoEscopo {
public:
    // The caller passes the result of a dynamic_cast, so a back end of another type arrives as
    // null and the whole scope does nothing.
    TOperacaoCancelamentoEscopo(TKacTEFAPIClassCliSiTef* backEnd, int funcao) : FBackEnd(backEnd) {
        if (!FBackEnd) return;
        FAnterior = FBackEnd->OperacaoCancelamento;
        FBackEnd->OperacaoCancelamento = funcao;
    }
    // Restoring in the destructor also covers a CancelarTransacao that throws. Otherwise the
    // function of this reversal would stay set for the next cancellation.
    ~TOperacaoCancelamentoEscopo() {
        if (FBackEnd) FBackEnd->OperacaoCancelamento = FAnterior;
    }
    TOperacaoCancelamentoEscopo(const TOperacaoCancelamentoEscopo&) = delete;
    TOperacaoCancelamentoEscopo& operator=(const TOperacaoCancelamentoEscopo&) = delete;

private:
    TKacTEFAPIClassCliSiTef* FBackEnd;
    int FAnterior = 0;
};

// Builds a list of its own from the folder's files. Marking an item here does not touch the
// session's list, which is why session and folder are marked separately.
TKacTEFAPIRespostas ListaDaPasta(const QString& pasta) {
    TKacTEFAPIRespostas lista([] { return std::make_unique<TKacTEFRespCliSiTef>(); }, pasta, false, false);
    lista.CarregarRespostasDoDiretorioTrabalho();
    return lista;
}

// The concluded reversal's stored answer, its proof checked against it.
TRespostaEstornoSiTef RespostaConcluida(const TSolicitacaoCancelamentoSiTef& s,
                                        const TConfiguracaoSessaoSiTef& config) {
    bool valida = true;
    try {
        s.Validar();
        // The route check shares the try with Validar, and the wider catch below turns a refusal
        // of either into the conciliation error.
        config.ConferirRota(s.Autorizacao.Pedido);
    } catch (const Kestro::Exception&) {
        valida = false;
    }
    if (!valida || !s.NaFase(FaseEstornoCancelada) || s.DocumentoEstorno.isEmpty() || s.TokenFinalizacao.size() != 36)
        Conciliar("Backup do estorno exige conclusao persistida");
    const TRespostaEstornoSiTef r = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    const TComprovacaoEstornoSiTef p = TComprovacaoEstornoSiTef::DeJSON(s.Comprovacao);
    // The moments are compared in milliseconds, so the conclusion must be stored with exactly the
    // FinalizadaEm of the proof. A second clock reading taken when saving would fail here.
    if (p.NSUEstorno != r.NSU || p.Rede != r.Rede || p.Valor != r.Valor ||
        Vendas::DataHoraParaMs(p.FinalizadaEm) != Vendas::DataHoraParaMs(s.ConcluidaEm))
        Conciliar("Prova final diverge da resposta persistida do estorno");
    return r;
}

// Returns all matches instead of the first, so callers can tell none (not found), one (usable) and
// several (ambiguous) apart. The payment index must agree as well as the document.
std::vector<int> DoEstorno(const TKacTEFAPIRespostas& lista, const TRespostaEstornoSiTef& r) {
    std::vector<int> indices;
    for (int i = 0; i < lista.Count(); ++i)
        if (lista.Items(i).IdPagamento == r.IndicePagamento &&
            CorrelacionarRespostaEstornoSiTef(r.Solicitacao, lista.Items(i)))
            indices.push_back(i);
    return indices;
}

void ConferirResposta(const TKacTEFResp& resposta, const TRespostaEstornoSiTef& r,
                      const TConfiguracaoSessaoSiTef& config) {
    // The reader refuses a response already marked as sent. Clearing the flag on a copy lets a
    // marked response be compared again, and leaves the original as it was.
    const std::unique_ptr<TKacTEFResp> copia = resposta.NovaInstancia();
    copia->Assign(resposta);
    copia->SetCNFEnviado(false);
    bool igual = false;
    try {
        // The request embedded in the answer is used, not the current one: it was captured while
        // the reversal was in execution, the phase the reader demands, whereas the current one is
        // already cancelled.
        igual = LerRespostaEstornoSiTef(r.Solicitacao, copia.get(), config).ParaJSON() == r.ParaJSON();
    } catch (const EVenda&) {
        igual = false;
    }
    if (!igual) Conciliar("Resposta diverge do estorno concluido");
}

} // namespace

// ---- Reading ----------------------------------------------------------------------------------

namespace {

// The document the library generates for the reversal's call: the call's
// moment (within 5 s of the reserved one) and 3 more digits.
bool DocumentoGeradoNoEstorno(const TSolicitacaoCancelamentoSiTef& s, const QString& documento,
                              const QString& momento) {
    // The document's first 12 digits are the moment without its century. With the moment
    // 20240315142233, the document 240315142233007 fits: 240315142233 plus the three digits 007.
    if (documento.size() != 15 || momento.size() != 14 || documento.left(12) != momento.mid(2, 12)) return false;
    // Compares against ASCII digits, so digits of other scripts are refused.
    for (const QChar c : documento)
        if (c < u'0' || c > u'9') return false;
    // Tries six moments, from 0 to 5 seconds after the reserved one. addSecs carries over minutes
    // and days: a reservation at 23:59:58 still accepts 00:00:03 of the next day. An earlier
    // moment never matches.
    for (int segundos = 0; segundos <= 5; ++segundos)
        if (momento == s.DataFiscalEstorno.addSecs(segundos).toString(FormatoMomento)) return true;
    return false;
}

} // namespace

// Two ways to belong to the reversal: the reserved document with its exact moment, or a document
// the library generated. The second is weaker evidence, so it also needs the NSU of the original
// payment as the cancelled one.
bool CorrelacionarRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& s, const TKacTEFResp& r) {
    const QString momento = MomentoResposta(r);
    const QString reservado = s.DataFiscalEstorno.toString(FormatoMomento);
    if (r.DocumentoVinculado == s.DocumentoEstorno && momento == reservado) return true;
    return r.NSUTransacaoCancelada == s.Autorizacao.NSU && DocumentoGeradoNoEstorno(s, r.DocumentoVinculado, momento);
}

// The reserved pair comes first and is present even when the session has no responses. Repeated
// pairs are dropped.
QList<std::pair<QString, QString>> DocumentosPendentesEstornoSiTef(const TSolicitacaoCancelamentoSiTef& s,
                                                                   const TKacTEFAPIRespostas& respostas) {
    QList<std::pair<QString, QString>> r{{s.DocumentoEstorno, s.DataFiscalEstorno.toString(FormatoMomento)}};
    for (int i = 0; i < respostas.Count(); ++i) {
        const TKacTEFResp& e = respostas.Items(i);
        const std::pair<QString, QString> d{e.DocumentoVinculado.trimmed(), MomentoResposta(e)};
        // The cancelled NSU is not compared here, unlike in CorrelacionarRespostaEstornoSiTef. The
        // match rests on the generated document and its moment.
        if (SomenteConsultaPendenciasSiTef(e) && DocumentoGeradoNoEstorno(s, d.first, d.second) && !r.contains(d))
            r << d;
    }
    return r;
}

// Reads without changing the response or the session. Refusals of the response's content are
// EVenda, which the comparing callers catch and treat as a divergence.
TRespostaEstornoSiTef LerRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& s, const TKacTEFResp* resposta,
                                              const TConfiguracaoSessaoSiTef& config) {
    s.Validar();
    config.ConferirRota(s.Autorizacao.Pedido);
    // The cast of a null pointer is null, so a missing response gets the same refusal as one of
    // another type.
    const auto* r = dynamic_cast<const TKacTEFRespCliSiTef*>(resposta);
    if (!r) throw EVenda(QStringLiteral("Resposta nao pertence ao CliSiTef oficial"));
    if (!s.NaFase(FaseEstornoEmExecucao) || s.DocumentoEstorno.isEmpty() || !CorrelacionarRespostaEstornoSiTef(s, *r))
        throw EVenda(QStringLiteral("Resposta diverge do documento/data reservados para estorno"));
    const TDadosAutorizacaoSiTef& a = s.Autorizacao;
    const bool credito = a.Tipo == u"C";
    int funcao = r->LeInformacao(Interno::Campo, Interno::Funcao).AsInteger();
    // The safety copy written during the dialogue carries 999 in place of the function.
    if (funcao == 999 && r->LeInformacao(Interno::Campo, Interno::Header).AsString().trimmed() == u"CNC")
        funcao = TEstornarSiTefKac::Funcao(s);
    // Credit accepts 200, 201 and 210; other types accept 200 and 211. A credit payment answered
    // with 211 is refused, as is a debit one answered with 210.
    if (!(funcao == 200 || (credito && (funcao == 201 || funcao == 210)) || (!credito && funcao == 211)))
        throw EVenda(QStringLiteral("Funcao SiTef nao corresponde ao cancelamento original"));
    // The answer must still await its confirmation. One already marked as sent is refused, so it
    // cannot be read again as a fresh authorisation.
    if (!r->Sucesso || !r->TransacaoAprovada() || r->CNFEnviado())
        throw EVenda(QStringLiteral("Resposta nao comprova autorizacao pendente do estorno"));
    // Only the calendar dates are compared; a different time of day in the cancelled transaction's
    // moment is accepted.
    if (r->NSUTransacaoCancelada != a.NSU || r->DataHoraTransacaoCancelada.date() != a.DataHost.date())
        throw EVenda(QStringLiteral("NSU/data do recebimento cancelado divergem do original"));
    // Function 200 does not tell credit from debit, so one of the flags must. With 201, 210 or 211
    // the function settles it, and both flags may be unset, but a set flag may not contradict the
    // original.
    if ((r->Credito && r->Debito) || (r->Credito && !credito) || (r->Debito && credito) ||
        (funcao == 200 && !r->Credito && !r->Debito))
        throw EVenda(QStringLiteral("Modalidade do estorno ambigua ou divergente"));
    if (!ValorSiTefEmMoeda(r->Saque).IsZero() || !ValorSiTefEmMoeda(r->Desconto).IsZero() ||
        !ValorSiTefEmMoeda(r->TaxaServico).IsZero())
        throw EVenda(QStringLiteral("Estorno com valores adicionais exige conciliacao"));

    TRespostaEstornoSiTef e;
    e.Solicitacao = s;
    e.NSU = r->NSU;
    e.Rede = r->Rede;
    e.CodigoAutorizacao = r->CodigoAutorizacaoTransacao;
    e.CodigoFinalizacao = r->Finalizacao;
    e.IndicePagamento = r->IdPagamento;
    e.Valor = ValorSiTefEmMoeda(r->ValorTotal);
    e.DataHost = r->DataHoraTransacaoHost;
    e.PrecisaConfirmacao = r->Confirmar;
    e.ComprovanteCliente = r->ImagemComprovante1aVia.join(u'\n');
    e.ComprovanteLoja = r->ImagemComprovante2aVia.join(u'\n');
    Vendas::TEscritorJson j;
    j.IniciarObjeto();
    j.Membro(u"origem", QString::fromLatin1(OrigemKacEstorno));
    // Holds the resolved function, so a safety copy carrying 999 is recorded as 201, 210 or 211.
    j.Membro(u"funcao", int64_t(funcao));
    j.Membro(u"documento", r->DocumentoVinculado);
    j.Membro(u"data_documento", MomentoResposta(*r));
    j.Membro(u"nsu_original", r->NSUTransacaoCancelada);
    j.Membro(u"data_original", r->DataHoraTransacaoCancelada.toString(QStringLiteral("yyyyMMdd")));
    j.Membro(u"nsu_estorno", r->NSU);
    j.Membro(u"rede", r->Rede);
    j.FimObjeto();
    e.RespostaOriginal = j.Resultado();
    e.Validar();
    return e;
}

// False means that nothing was found, not that the reversal failed. The output argument is
// assigned only after the single match has been read, so a refusal leaves it untouched.
bool RecuperarEstornoLocalSiTef(const TSolicitacaoCancelamentoSiTef& s, const TConfiguracaoSessaoSiTef& config,
                                TRespostaEstornoSiTef& resposta) {
    ExigirEmExecucao(s);
    config.ConferirRota(s.Autorizacao.Pedido);
    if (!QDir(config.DiretorioTrabalho).exists()) return false;
    const TKacTEFAPIRespostas lista = ListaDaPasta(config.DiretorioTrabalho);
    const TKacTEFResp* achada = nullptr;
    for (int i = 0; i < lista.Count(); ++i) {
        if (!CorrelacionarRespostaEstornoSiTef(s, lista.Items(i))) continue;
        // Two matches stop the recovery, since choosing either could store the wrong answer.
        if (achada) Conciliar("Varias respostas locais para o mesmo estorno; exige analise");
        // Points into the local list, which must stay alive and unchanged until the answer has
        // been read below.
        achada = &lista.Items(i);
    }
    if (!achada) return false;
    resposta = LerRespostaEstornoSiTef(s, achada, config);
    return true;
}

// ---- Cancellation function --------------------------------------------------------------------

TEstornarSiTefKac::TEstornarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config)
    : FAPI(ExigirAPI(API, Config)), FConfig(std::move(Config)) {}

// Any type other than "C" gives 211. For credit, a typed card gives 201 and the rest 210.
// LerRespostaEstornoSiTef uses the same choice to resolve a safety copy.
int TEstornarSiTefKac::Funcao(const TSolicitacaoCancelamentoSiTef& s) {
    ExigirEmExecucao(s);
    if (s.Autorizacao.Tipo != u"C") return 211;
    return CartaoDigitado(s.Autorizacao) ? 201 : 210;
}

// Every check comes before the token is recorded, so a refusal up to there leaves the reversal
// free to be tried again on this adapter.
TRespostaEstornoSiTef TEstornarSiTefKac::Autorizar(const TSolicitacaoCancelamentoSiTef& s) {
    const int funcao = Funcao(s);
    FConfig.ConferirRota(s.Autorizacao.Pedido);
    // Held until the method returns, so it spans the checks, the dialogue and the reading of the
    // answer.
    const TReservaSessaoSiTef reserva(*FAPI, FConfig);
    if (!FAPI->Inicializado()) Conciliar("Inicialize sessao antes de estornar");
    const TKacTEFAPIRespostas& respostas = FAPI->RespostasTEF();
    const QString momento = s.DataFiscalEstorno.toString(FormatoMomento);
    // The session's identifier must already be the reserved pair when this is called. An answer
    // under another document might not be correlated with the reversal afterwards.
    if (respostas.IdentificadorTransacao() != s.DocumentoEstorno ||
        respostas.DataHoraIdentificador().toString(FormatoMomento) != momento)
        Conciliar("Documento/data do SDK divergem da reserva do estorno");
    if (!FAPI->QuandoExibirMensagem || !FAPI->QuandoPerguntarMenu || !FAPI->QuandoPerguntarCampo)
        Conciliar("Configure interacao do estorno");
    // This set belongs to the adapter. The loop below covers a call made through another one,
    // provided its response is still in the session's list.
    if (FIniciadas.contains(s.Token)) Conciliar("Estorno ja iniciado; recupere resultado");
    for (int i = 0; i < respostas.Count(); ++i)
        if (respostas.Items(i).DocumentoVinculado == s.DocumentoEstorno &&
            MomentoResposta(respostas.Items(i)) == momento)
            Conciliar("Resposta do estorno ja existe; recupere sem nova chamada");

    const TDadosAutorizacaoSiTef& a = s.Autorizacao;
    bool executou = false;
    {
        // The block ends right after the call, so the previous cancellation function is back
        // before the answer is read.
        const TOperacaoCancelamentoEscopo escopo(dynamic_cast<TKacTEFAPIClassCliSiTef*>(&FAPI->BackEnd()), funcao);
        // Recorded before the call: if it throws, the outcome is unknown, and a second attempt
        // could reverse twice.
        FIniciadas << s.Token;
        executou = FAPI->CancelarTransacao(a.NSU, a.CodigoAutorizacao, a.DataHost, a.Valor, QString(), a.Rede);
    }
    // A false return does not prove that nothing happened at the acquirer, so it leads to
    // conciliation and not to a retry.
    if (!executou) Conciliar("Estorno sem resultado comprovado; nao repetir automaticamente");
    ConferirSessaoSiTef(FAPI, FConfig);
    return LerRespostaEstornoSiTef(s, &FAPI->UltimaRespostaTEF(), FConfig);
}

// ---- Confirmation -----------------------------------------------------------------------------

TFinalizarEstornoSiTefKac::TFinalizarEstornoSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config)
    : FAPI(ExigirAPI(API, Config)), FConfig(std::move(Config)) {}

// A positive payment index selects one payment of the document: index 2 gives
// "{NumeroPagamentoCupom=2}". Zero or less gives an empty string, and Finalizar then demands a
// single response in the session.
QString TFinalizarEstornoSiTefKac::Parametros(const TSolicitacaoCancelamentoSiTef& s) {
    bool valida = true;
    try {
        s.Validar();
    } catch (const EVenda&) {
        valida = false;
    }
    if (!valida || !s.NaFase(FaseEstornoFinalizando)) Conciliar("Finalizacao do estorno exige reserva persistida");
    const TRespostaEstornoSiTef r = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    return r.IndicePagamento > 0 ? QStringLiteral("{NumeroPagamentoCupom=%1}").arg(r.IndicePagamento) : QString();
}

TComprovacaoEstornoSiTef TFinalizarEstornoSiTefKac::Finalizar(const TSolicitacaoCancelamentoSiTef& s) {
    const QString parametros = Parametros(s);
    const QByteArray parametrosAnsi = ConverterTextoAnsiSemPerda(parametros);
    FConfig.ConferirRota(s.Autorizacao.Pedido);
    const TReservaSessaoSiTef reserva(*FAPI, FConfig);
    if (!FAPI->Inicializado()) Conciliar("Inicialize sessao antes de finalizar estorno");
    auto* cliSiTef = dynamic_cast<TKacTEFAPIClassCliSiTef*>(&FAPI->BackEnd());
    // The confirmation goes straight to the library's interface, so the component being
    // initialised is not enough; the library itself must be too.
    if (!cliSiTef || !cliSiTef->TEFCliSiTefAPI().Inicializada()) Conciliar("API SiTef nao inicializada");
    if (FEnviadas.contains(s.TokenFinalizacao)) Conciliar("Finalizacao do estorno ja iniciada; recupere resultado");

    const TRespostaEstornoSiTef resposta = TRespostaEstornoSiTef::DeJSON(s.RespostaEstorno);
    const QString documento = resposta.DocumentoConfirmacao();
    const TKacTEFAPIRespostas& respostas = FAPI->RespostasTEF();
    int doDocumento = 0;
    for (int i = 0; i < respostas.Count(); ++i) {
        const TKacTEFResp& r = respostas.Items(i);
        if (r.DocumentoVinculado != documento) continue;
        // With an index, other payments under the same document are skipped and do not count as
        // divergent.
        if (!parametros.isEmpty() && r.IdPagamento != resposta.IndicePagamento) continue;
        ++doDocumento;
        bool igual = false;
        try {
            // Compared through the stored answer's own request, which is still in the execution
            // phase; the request received here is already finalising and the reader would refuse
            // it.
            igual = LerRespostaEstornoSiTef(resposta.Solicitacao, &r, FConfig).ParaJSON() == resposta.ParaJSON();
        } catch (const EVenda&) {
            igual = false;
        }
        if (!igual) Conciliar("Resposta do SDK diverge do estorno persistido");
    }
    // Without an index, nothing but the document identifies the payment, so 0 or 2 responses
    // refuse. With an index, 0 responses are accepted, because the parameter already names the
    // payment.
    if (parametros.isEmpty() && doDocumento != 1) Conciliar("Recupere a resposta unica do estorno antes de finalizar");

    const QString momento = resposta.DataHoraConfirmacao();
    // The moment is split into the library's two arguments: 20240315142233 gives the date 20240315
    // and the time 142233.
    const QString data = momento.left(8);
    const QString hora = momento.mid(8, 6);
    // Converted before the token is recorded, so an exception here does not use up the one
    // attempt.
    const QByteArray documentoAnsi = ConverterTextoAnsiSemPerda(documento);
    const QByteArray dataAnsi = ConverterTextoAnsiSemPerda(data);
    const QByteArray horaAnsi = ConverterTextoAnsiSemPerda(hora);
    // Recorded before the call for the same reason as in Autorizar: after an exception, the
    // confirmation may already have reached the library.
    FEnviadas << s.TokenFinalizacao;
    // The leading 1 confirms the transaction; 0 would undo it. The call returns nothing, so the
    // proof below can attest only that it came back without an exception.
    cliSiTef->TEFCliSiTefAPI().FinalizaFuncaoSiTefInterativo(1, documentoAnsi, dataAnsi, horaAnsi, parametrosAnsi);

    Vendas::TEscritorJson e;
    e.IniciarObjeto();
    e.Membro(u"origem", QString::fromLatin1(OrigemKacEstornoFinalizacao));
    e.Membro(u"token_final", s.TokenFinalizacao);
    e.Membro(u"documento", documento);
    e.Membro(u"data", data);
    e.Membro(u"hora", hora);
    e.Membro(u"parametros", parametros);
    e.Membro(u"nsu_estorno", resposta.NSU);
    e.Membro(u"retorno", QStringLiteral("VOID_SEM_EXCECAO"));
    e.FimObjeto();

    TComprovacaoEstornoSiTef p;
    p.Solicitacao = s;
    p.EstornoConcluido = true;
    p.NSUEstorno = resposta.NSU;
    p.Rede = resposta.Rede;
    p.Valor = resposta.Valor;
    // Taken after the call. RespostaConcluida later compares this moment with the stored
    // conclusion.
    p.FinalizadaEm = Kestro::Relogio::Agora();
    p.ResultadoOriginal = e.Resultado();
    p.Conferir(s);
    return p;
}

// ---- Backup marking ---------------------------------------------------------------------------

bool TRecuperarEstornoSiTefKac::MarcarEstornoSessao(TKacTEFAPI& sessao, const TSolicitacaoCancelamentoSiTef& s,
                                                    const TConfiguracaoSessaoSiTef& config) {
    // The answer and its proof are checked before the session is reserved, so an unfinished
    // reversal never reaches the session's list.
    const TRespostaEstornoSiTef r = RespostaConcluida(s, config);
    const TReservaSessaoSiTef reserva(sessao, config);
    TKacTEFAPIRespostas& respostas = sessao.RespostasTEF();
    const std::vector<int> indices = DoEstorno(respostas, r);
    if (indices.size() > 1) Conciliar("Respostas SiTef ambiguas na sessao");
    // False reports a response that is not in the session; the caller logs it and goes on to the
    // folder.
    if (indices.empty()) return false;
    TKacTEFResp& resposta = respostas.Items(indices.front());
    // The content is compared before the flag changes. A response already marked passes too, so
    // the marking can be repeated.
    ConferirResposta(resposta, r, config);
    resposta.SetCNFEnviado(true);
    return true;
}

bool TRecuperarEstornoSiTefKac::MarcarEstornoLocal(const TSolicitacaoCancelamentoSiTef& s,
                                                   const TConfiguracaoSessaoSiTef& config) {
    // Needs no session, so the backup can be marked with the component closed.
    const TRespostaEstornoSiTef r = RespostaConcluida(s, config);
    if (!QDir(config.DiretorioTrabalho).exists()) return false;
    TKacTEFAPIRespostas lista = ListaDaPasta(config.DiretorioTrabalho);
    const std::vector<int> indices = DoEstorno(lista, r);
    if (indices.size() > 1) Conciliar("Backup SiTef ambiguo");
    if (indices.empty()) return false;
    TKacTEFResp& resposta = lista.Items(indices.front());
    ConferirResposta(resposta, r, config);
    // Tested after the comparison, so a marked file with divergent content is still reported. A
    // matching one is not rewritten.
    if (resposta.CNFEnviado()) return true;
    // Must come before the content is turned into bytes below, or the file would be rewritten
    // without the mark.
    resposta.SetCNFEnviado(true);
    const QString arquivo = resposta.ArqBackup();
    // The new identifier gives each write its own temporary name, so leftovers of an interrupted
    // one do not collide with it. The backup is replaced at Confirmar, not while the bytes are
    // being written.
    Kestro::TGravacaoAtomica gravacao(arquivo, QFileInfo(arquivo).fileName() + u'.' + NovoIdentificador() +
                                                   QStringLiteral(".tmp"));
    gravacao.Escrever(resposta.Conteudo.ParaBytes());
    gravacao.Confirmar();
    PontoFalha("tef.resposta.marcada");
    return true;
}

// The reversal is already final here, so a failed marking is logged and not thrown. Other payment
// means and states are ignored without a log line.
void SincronizarBackupEstornoSiTef(const Vendas::TPagamentoVenda& pagamento, TKacTEFAPI* sessao,
                                   const TConfiguracaoSessaoSiTef& config,
                                   const std::function<void(const QString&)>& registrar) {
    if (pagamento.Meio != Vendas::TMeioPagamentoVenda::mpSiTef ||
        pagamento.Estado != Vendas::TEstadoPagamento::epCancelado)
        return;
    const QString& id = pagamento.ID;
    // Without a callback, the line goes to the program's own log.
    const auto log = [&](const QString& linha) {
        try {
            if (registrar)
                registrar(linha);
            else
                Infraestrutura::RegistrarLogNFCe(linha);
        } catch (...) {
            // Reporting never stops a reversal that is already final.
        }
    };
    // Covers the stored request as well: recovery data that cannot be read ends in a log line,
    // with neither copy marked.
    try {
        const TSolicitacaoCancelamentoSiTef s = TSolicitacaoCancelamentoSiTef::DeJSON(pagamento.DadosRecuperacao);
        if (sessao) {
            // Has its own try so that a busy or divergent session does not keep the folder's file
            // from being marked.
            try {
                if (!TRecuperarEstornoSiTefKac::MarcarEstornoSessao(*sessao, s, config))
                    log(QStringLiteral("Resposta do estorno nao localizada na sessao para pagamento ") + id);
            } catch (const std::exception& e) {
                log(QStringLiteral("Falha sincronizando sessao do estorno %1: %2").arg(id, Kestro::MensagemExcecao(e)));
            }
        }
        if (!TRecuperarEstornoSiTefKac::MarcarEstornoLocal(s, config))
            log(QStringLiteral("Backup do estorno nao localizado para pagamento ") + id);
    } catch (const std::exception& e) {
        log(QStringLiteral("Falha sincronizando backup do estorno %1: %2").arg(id, Kestro::MensagemExcecao(e)));
    }
}

} // namespace Kestro::PDV::TEF
