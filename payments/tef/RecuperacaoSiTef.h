#pragma once
// What the checkout does with a SiTef card payment that was interrupted: go
// on to the receipts and the confirmation, undo the attempt in CliSiTef and
// close it as cancelled, leave it pending with the library's count for the
// operator, or close it as not charged with a supervisor. An attempt is
// never charged twice and never called blindly again: an open outcome is
// settled from evidence (a stored authorization, a response file, the
// library's count) or by an explicit undo.
//
//   undo             L  FinalizaFuncaoSiTefInterativo confirm 0   then S "SITEF_NAO_CONFIRMAR:" epCancelado
//   not charged      S  "SITEF_SEM_COBRANCA:" epRecusado (reference and supervisor)
//   regularisation   S  "SITEF_CONFIRMAR:" + L confirm 1 + S "SITEF_CNF_RESULTADO:" (count above 0), or the
//                       acquirer's answer: "SITEF_CNF_RESULTADO:" with SITEF_REGULARIZACAO / "SITEF_SEM_COBRANCA:"
//
// Main thread only. Refusals are EConciliacaoSiTef unless said otherwise;
// every guard raises before a command or a library call.
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

#include "payments/PedidoPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

inline constexpr char ErroNaoConfirmacaoCliSiTef[] =
    "Nao confirmacao da tentativa registrada na CliSiTef; envio ao servidor sob responsabilidade da DLL.";
inline constexpr char TextoBasePendenciaSiTef[] =
    "Resultado do pagamento SiTef pendente de conciliacao. Confira a transacao antes de cobrar novamente.";
inline constexpr char MensagemSiTefRecuperado[] =
    "Pagamento SiTef recuperado e confirmado. Consulte os comprovantes na tela de pagamento.";
inline constexpr char MensagemSiTefEncerrado[] =
    "Tentativa SiTef encerrada. A venda foi preservada; escolha outra forma de pagamento ou cancele a venda.";

// What an interrupted attempt needs next.
enum class TRetomadaSiTef {
    rsContinuar = 0, // created, or authorized and not confirmed: (revalidate,) checkout, receipts, confirmation
    rsDesfazer = 1,  // started without any authorization: undo in CliSiTef
    rsEncerrada = 2, // nothing to do here
};

// Finds an authorization among the response files and records it; true with
// `resultado` read back when one was found.
using TRecuperarLocalSiTef = std::function<bool(Pagamentos::TResultadoProcessamentoPagamento& resultado)>;

// The situation of the result's payment; a local find replaces `resultado`.
[[nodiscard]] TRetomadaSiTef SituacaoRetomadaSiTef(Pagamentos::TResultadoProcessamentoPagamento& resultado,
                                                   const TRecuperarLocalSiTef& recuperarLocal);
// epResultadoDesconhecido without external identification or SITEF_AUTORIZACAO: the library gave no usable answer.
[[nodiscard]] bool ExigeRecuperacaoSiTef(const Vendas::TPagamentoVenda& pagamento);

// The CLISITEF_NAO_CONFIRMACAO evidence of an undo.
[[nodiscard]] QString TextoNaoConfirmacaoCliSiTef(const QString& documento, const QDateTime& momento);

// Undoes a started attempt without authorization in CliSiTef; the failure
// record to store. "Desfazimento automatico exige tentativa sem autorizacao
// registrada", "Desfazimento exige sessao SiTef inicializada e livre",
// "Autorizacao recuperada; conferir antes do desfazimento", "Resposta
// autorizada exige recuperacao especifica"; the route checked first.
[[nodiscard]] QString DesfazerTentativaSiTef(TKacTEFAPI& api, const Pagamentos::TPedidoPagamento& pedido,
                                             const TConfiguracaoSessaoSiTef& config);
// The supervised undo of a started attempt whose only local traces are the
// pending query's entry (function 130: no NSU, copies or modality) or a
// safety copy cut before the card's fiscal data, which the local recovery
// and the automatic undo refuse on every run: only while every response of
// the document is such a trace ("Desfazimento
// supervisionado exige somente a consulta 130 do documento") and the
// library still holds the transaction ("Desfazimento supervisionado exige
// transacao pendente na CliSiTef"); the failure record to store. The
// supervisor is the caller's to ask first.
[[nodiscard]] QString DesfazerTentativaSomente130SiTef(TKacTEFAPI& api, const Pagamentos::TPedidoPagamento& pedido,
                                                       const TConfiguracaoSessaoSiTef& config);
// The library's count of transactions waiting for confirmation for the
// request's document and date. "Consulta de pendencias exige sessao SiTef
// inicializada e livre".
[[nodiscard]] int ContarPendenciasSiTef(TKacTEFAPI& api, const Pagamentos::TPedidoPagamento& pedido,
                                        const TConfiguracaoSessaoSiTef& config);

// Undoes through `desfazer` (which answers the failure record), then
// "SITEF_NAO_CONFIRMAR:" + ID: epCancelado, external identification kept.
[[nodiscard]] Pagamentos::TResultadoProcessamentoPagamento
NaoConfirmarPagamentoSiTef(Vendas::TServicoVendas& servico, const QString& venda,
                           const Vendas::TPagamentoVenda& pagamento,
                           const std::function<QString(const Vendas::TPagamentoVenda&)>& desfazer);

// The operator's text for a count; `semPendencias` for 0 and -13.
[[nodiscard]] QString MensagemPendenciaSiTef(int pendentes, bool& semPendencias);

// The sale's one unresolved SiTef payment as the checkout's request; false
// when none. EVenda "Existem varios pagamentos SiTef pendentes; concilie
// antes de cobrar novamente".
[[nodiscard]] bool PedidoSiTefPendente(const Vendas::TDadosVenda& dados, Pagamentos::TPedidoPagamento& pedido);

// ---- closing an attempt as not charged ----

// The payment when the flag is set and it is started without external
// identification or authorization; else null.
[[nodiscard]] const Vendas::TPagamentoVenda*
PagamentoSiTefSemAutorizacao(bool semPendencias, const Vendas::TDadosVenda& dados, const QString& pagamento);
// EVenda "Informe a referencia da confirmacao externa (minimo de 8 caracteres)."
void ValidarReferenciaConfirmacaoExterna(const QString& referencia);
[[nodiscard]] QString MotivoSemCobranca(const QString& recuperacao, int operador, int supervisor,
                                        const QString& referencia);

struct TOperacoesSemCobrancaSiTef {
    int Operador = 0;
    // The operator confirms that nothing was charged.
    std::function<bool()> Confirmar;
    // The reference of the acquirer's confirmation for the document and SiTef terminal; false when refused.
    std::function<bool(const QString& documento, const QString& terminalSiTef, QString& referencia)>
        PerguntarReferencia;
    // Always asks; the supervisor's code, false when refused.
    std::function<bool(int& supervisor)> AutorizarSupervisor;
    // Runs once everything was answered, before the record (optional).
    std::function<void()> AntesDeRegistrar;
};
// "SITEF_SEM_COBRANCA:" + ID (epRecusado, no external identification); false
// when the payment does not qualify or anything was refused (nothing written).
bool RegistrarSemCobrancaSiTef(Vendas::TServicoVendas& servico, bool semPendencias, const QString& venda,
                               const QString& pagamento, const TOperacoesSemCobrancaSiTef& operacoes);
// A started attempt known only from the pending query's entry (no other
// response of its document) that the library no longer lists, neither in
// the pending query of the session's load nor in its count (an undo cut off
// once the library had taken it): nothing is left to undo, so it is
// closed as not charged (RegistrarSemCobrancaSiTef, the supervisor always
// asked) and its entry is removed once every answer was given, before the
// record. Empty when the attempt is not such a one; else whether it was
// closed (false: refused, nothing written).
std::optional<bool> EncerrarSomente130SemPendenciaSiTef(TKacTEFAPI& api, Vendas::TServicoVendas& servico,
                                                        const Pagamentos::TPedidoPagamento& pedido,
                                                        const TConfiguracaoSessaoSiTef& config,
                                                        TOperacoesSemCobrancaSiTef operacoes);

// ---- the supervised regularisation of an interrupted confirmation ----

struct TOperacoesRegularizacaoSiTef {
    int Operador = 0;
    // Always asks; the supervisor's code, false when refused.
    std::function<bool(int& supervisor)> AutorizarSupervisor;
    // The library's count for the payment's document (ContarPendenciasSiTef).
    std::function<int()> ContarPendencias;
    // The acquirer's answer for the document and SiTef terminal: 1 charged, 0
    // not charged, anything else refused; its reference.
    std::function<int(const QString& documento, const QString& terminalSiTef, QString& referencia)> PerguntarCobranca;
};
// A payment in "CONFIRMANDO" (else EConciliacaoSiTef "Regularizacao SiTef
// exige confirmacao interrompida"), with the supervisor: a count above 0
// means the confirmation never reached the library: one more under a new
// "SITEF_CONFIRMAR:" token, then "SITEF_CNF_RESULTADO:"; a count of 0 or -13
// proves nothing either way: the acquirer's answer with its reference
// (ValidarReferenciaConfirmacaoExterna) either records "SITEF_CNF_RESULTADO:"
// with a SITEF_REGULARIZACAO evidence or closes it "SITEF_SEM_COBRANCA:"
// (epRecusado). Any other count, or a refusal: false, nothing written.
bool RegularizarConfirmacaoSiTef(const std::shared_ptr<Vendas::TServicoVendas>& servico,
                                 const std::shared_ptr<IVerificarImpressaoSiTef>& comprovantes,
                                 IFinalizarPagamentoSiTef& finalizador, const QString& venda, const QString& pagamento,
                                 const TOperacoesRegularizacaoSiTef& operacoes);

} // namespace Kestro::PDV::TEF
