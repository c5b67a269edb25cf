#pragma once
// A CliSiTef response read into the authorization of its stored request,
// the search for a lost authorization among the working folder's response
// files after a crash, and the marking of a confirmed payment's response as
// having its confirmation sent, in the session and in its backup file, so
// that the component never reports it as pending again.
//
// Reading never changes the response or the database; a response that does
// not prove it belongs to the request (document, moment, route) is refused
// before anything is written. Two responses for one request are never
// resolved here: EConciliacaoSiTef, for the operator or support.
// Main thread only.
#include <QString>
#include <functional>

#include "payments/PedidoPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/RespostaTEF.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::TEF {

// A response that names neither credit nor debit: refused by the local recovery.
inline constexpr char MensagemModalidadeAmbiguaSiTef[] = "Modalidade SiTef ambigua ou nao suportada";

// A started attempt the library holds but no local trace proves to the
// end: the entry the pending query (function 130) made at start-up (no NSU,
// copies or modality), or a safety copy cut before the card's fiscal data.
// Nothing reads it as an authorization to confirm; only the supervised undo
// settles it, and the operator takes the payment again.
KESTRO_DECLARAR_EXCECAO(ETentativaSomenteConsultaSiTef, EConciliacaoSiTef);
inline constexpr char MensagemTentativaSomenteConsultaSiTef[] =
    "Tentativa SiTef conhecida somente pela consulta de pendencias da CliSiTef (sem NSU nem vias); desfaca-a com o "
    "supervisor em Verificar TEF";
inline constexpr char MensagemTentativaSemDadosFiscaisSiTef[] =
    "Tentativa SiTef interrompida antes dos dados fiscais do cartao (bandeira, credenciadora e autorizacao): sem "
    "eles a NFC-e nao pode ser emitida. Desfaca-a com o supervisor em Verificar TEF e receba o pagamento de novo";
// That entry: function 130, no NSU, no copy lines, no modality.
[[nodiscard]] bool SomenteConsultaPendenciasSiTef(const TKacTEFResp& resposta);
// The safety copy ("999") of a dialogue the process left before the library
// handed out the card's fiscal data (fields 950, 951 and 952, the last of
// which writes the copy again): the charge may stand, but its NFC-e could
// not be issued from it.
[[nodiscard]] bool CopiaSegurancaSemDadosFiscais(const TKacTEFResp& resposta);

// An amount handed over as a floating-point number: NaN, infinite or beyond
// 10^12 "Valor SiTef fora do intervalo"; more than four decimals "Precisao
// do valor SiTef invalida" (EVenda).
[[nodiscard]] Currency ValorSiTefEmMoeda(double valor);
// An amount already fixed-point: only the range is checked.
[[nodiscard]] Currency ValorSiTefEmMoeda(Currency valor);

// The authorization a CliSiTef response carries for the payment's stored
// request ("AUTORIZADA", the KAC_SITEF record as RespostaOriginal), then
// Validar. "Resposta" (EArgumentNilException); "Resposta nao pertence ao
// CliSiTef oficial"; "Documento/data SiTef divergem do pedido persistido";
// "Resposta SiTef nao representa autorizacao pendente de confirmacao";
// "Modalidade SiTef ambigua ou nao suportada".
[[nodiscard]] TDadosAutorizacaoSiTef LerAutorizacaoSiTefKac(const Pagamentos::TPedidoPagamento& pedido,
                                                            const TKacTEFResp* resposta,
                                                            const TConfiguracaoSessaoSiTef& config);

// The safety copy of a payment's dialogue left by a process that died before
// the copies came: an NSU perhaps, nothing to print, never confirmed. It is
// no authorization to confirm; the attempt is undone.
[[nodiscard]] bool DialogoInterrompidoSemVias(const TKacTEFResp& resposta);

// The one response file of the working folder (read into a list of its own,
// apart from the session) linked to the request's document and moment. False
// without a folder or such a response, or when it is a dialogue interrupted
// before its copies; a second one: "Varias respostas locais para o mesmo
// pedido; exige analise" (the safety copy of a response already stored is
// not a second one, see TKacTEFAPIRespostas); the pending query's entry
// alone, or a safety copy without the card's fiscal data:
// ETentativaSomenteConsultaSiTef.
[[nodiscard]] bool RecuperarAutorizacaoLocalSiTef(const Pagamentos::TPedidoPagamento& pedido,
                                                  const TConfiguracaoSessaoSiTef& config,
                                                  TDadosAutorizacaoSiTef& autorizacao);

// Marking a confirmed authorization ("CONFIRMADA", else EConciliacaoSiTef
// "Backup exige confirmacao persistida"). A response belongs to it by
// document, payment index and moment, and must read back (with its flag
// cleared) to the same identity ("Resposta diverge da autorizacao confirmada").
class TRecuperarSiTefKac {
public:
    // Under a session reservation, over the responses the session holds;
    // true when one was found and marked. "Respostas SiTef ambiguas na sessao".
    static bool MarcarConfirmadaSessao(TKacTEFAPI& sessao, const TDadosAutorizacaoSiTef& autorizacao,
                                       const TConfiguracaoSessaoSiTef& config);
    // Over the folder's files: the one belonging file rewritten with its flag
    // set through a temporary ("<file>.<GUID>.tmp") flushed and renamed over
    // it (a failed move raises with the system's message and leaves the old
    // file). True when found (marked now or before); false when none or no
    // folder. "Backup SiTef ambiguo".
    static bool MarcarConfirmadaLocal(const TDadosAutorizacaoSiTef& autorizacao,
                                      const TConfiguracaoSessaoSiTef& config);
    // The folder still holds the confirmed authorization's one file unmarked
    // (a process died between the confirmation's record and the marking).
    static bool BackupPendente(const TDadosAutorizacaoSiTef& autorizacao, const TConfiguracaoSessaoSiTef& config);
};

// The five steps of a backup synchronisation.
struct TOperacoesBackupSiTef {
    std::function<TDadosAutorizacaoSiTef(const Vendas::TPagamentoVenda& pagamento)> Carregar;
    std::function<void(const TDadosAutorizacaoSiTef& autorizacao)> MarcarSessao;
    std::function<void(const TDadosAutorizacaoSiTef& autorizacao)> MarcarBackup;
    std::function<void(const QString& mensagem)> FalhaSessao;
    std::function<void(const QString& mensagem)> FalhaBackup;
};

// Nothing unless the payment is mpSiTef in `estado`. Load, mark in the
// session (a failure reported and the rest goes on), mark in the backup; a
// failure of the load or of the backup is reported. Never raises.
void SincronizarBackupPagamentoSiTef(const Vendas::TPagamentoVenda& pagamento, Vendas::TEstadoPagamento estado,
                                     const TOperacoesBackupSiTef& operacoes);

// The synchronisation of a confirmed (epAprovado) payment: the
// SITEF_AUTORIZACAO of its recovery text, the session marking when a
// session exists, the folder marking; the lines "Backup SiTef confirmado nao
// localizado para pagamento <ID>", "Falha sincronizando sessao SiTef <ID>:
// <message>" and "Falha sincronizando backup SiTef <ID>: <message>" go to
// `registrar` (by default the rolling log's "NFCe" category).
void SincronizarBackupConfirmadoSiTef(const Vendas::TPagamentoVenda& pagamento, TKacTEFAPI* sessao,
                                      const TConfiguracaoSessaoSiTef& config,
                                      const std::function<void(const QString&)>& registrar = {});

} // namespace Kestro::PDV::TEF
