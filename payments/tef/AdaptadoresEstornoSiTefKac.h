#pragma once
// The reversal's two library calls over the one SiTef session (the
// cancellation function, then its confirmation), the reading of a CliSiTef
// response into a reversal answer, its search among the working folder's
// files after a crash, and the marking of a concluded reversal's response as
// confirmed in the session and its backup file.
//
// A response belongs to a reversal by the reserved document and moment, or,
// as the library numbers a cancellation itself, by a 15-digit document
// built from its own moment up to 5 seconds after the reserved one and the
// cancelled NSU. Each adapter sends a token at most once. Main thread only;
// refusals are EConciliacaoSiTef, the reader's EVenda.
#include <QString>
#include <QStringList>
#include <functional>

#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/RespostaTEF.h"
#include "payments/tef/SessaoSiTef.h"

namespace Kestro::PDV::TEF {

inline constexpr char OrigemKacEstorno[] = "KAC_SITEF_ESTORNO";
inline constexpr char OrigemKacEstornoFinalizacao[] = "KAC_SITEF_ESTORNO_FINALIZACAO";

class TEstornarSiTefKac final : public IAutorizarEstornoSiTef {
public:
    // A missing session: EArgumentNilException "API"; the configuration must pass Validar.
    TEstornarSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config);
    // 211 debit, 201 credit with a typed card, 210 credit. "Estorno exige
    // reserva persistida e documento proprio".
    [[nodiscard]] static int Funcao(const TSolicitacaoCancelamentoSiTef& Solicitacao);
    // "Inicialize sessao antes de estornar", "Documento/data do SDK divergem
    // da reserva do estorno", "Configure interacao do estorno", "Estorno ja
    // iniciado; recupere resultado", "Resposta do estorno ja existe; recupere
    // sem nova chamada", "Estorno sem resultado comprovado; nao repetir
    // automaticamente". The back end's cancellation code is restored on every way out.
    TRespostaEstornoSiTef Autorizar(const TSolicitacaoCancelamentoSiTef& Solicitacao) override;

private:
    TKacTEFAPI* FAPI;
    TConfiguracaoSessaoSiTef FConfig;
    QStringList FIniciadas;
};

class TFinalizarEstornoSiTefKac final : public IFinalizarEstornoSiTef {
public:
    TFinalizarEstornoSiTefKac(TKacTEFAPI* API, TConfiguracaoSessaoSiTef Config);
    // "{NumeroPagamentoCupom=n}" for a payment index above 0, else empty;
    // only in FINALIZANDO ("Finalizacao do estorno exige reserva persistida").
    [[nodiscard]] static QString Parametros(const TSolicitacaoCancelamentoSiTef& Solicitacao);
    // "Inicialize sessao antes de finalizar estorno", "API SiTef nao
    // inicializada", "Finalizacao do estorno ja iniciada; recupere
    // resultado", "Resposta do SDK diverge do estorno persistido", "Recupere
    // a resposta unica do estorno antes de finalizar".
    TComprovacaoEstornoSiTef Finalizar(const TSolicitacaoCancelamentoSiTef& Solicitacao) override;

private:
    TKacTEFAPI* FAPI;
    TConfiguracaoSessaoSiTef FConfig;
    QStringList FEnviadas;
};

// "Resposta nao pertence ao CliSiTef oficial", "Resposta diverge do
// documento/data reservados para estorno", "Funcao SiTef nao corresponde ao
// cancelamento original", "Resposta nao comprova autorizacao pendente do
// estorno", "NSU/data do recebimento cancelado divergem do original",
// "Modalidade do estorno ambigua ou divergente", "Estorno com valores
// adicionais exige conciliacao".
[[nodiscard]] TRespostaEstornoSiTef LerRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& Solicitacao,
                                                            const TKacTEFResp* Resposta,
                                                            const TConfiguracaoSessaoSiTef& Config);
[[nodiscard]] bool CorrelacionarRespostaEstornoSiTef(const TSolicitacaoCancelamentoSiTef& Solicitacao,
                                                     const TKacTEFResp& Resposta);
// The documents and moments ("yyyyMMddHHmmss") the library may hold for a
// reversal started with no answer stored: the reserved one, and the one the
// library generated at the call, known from the session's pending query
// (function 130) of that moment.
[[nodiscard]] QList<std::pair<QString, QString>>
DocumentosPendentesEstornoSiTef(const TSolicitacaoCancelamentoSiTef& Solicitacao, const TKacTEFAPIRespostas& Respostas);
// The one file of the working folder that belongs to the reversal; false
// without a folder or such a file; two: "Varias respostas locais para o
// mesmo estorno; exige analise".
[[nodiscard]] bool RecuperarEstornoLocalSiTef(const TSolicitacaoCancelamentoSiTef& Solicitacao,
                                              const TConfiguracaoSessaoSiTef& Config, TRespostaEstornoSiTef& Resposta);

// Marking a concluded reversal ("Backup do estorno exige conclusao
// persistida", "Prova final diverge da resposta persistida do estorno",
// "Resposta diverge do estorno concluido").
class TRecuperarEstornoSiTefKac {
public:
    // "Respostas SiTef ambiguas na sessao".
    static bool MarcarEstornoSessao(TKacTEFAPI& Sessao, const TSolicitacaoCancelamentoSiTef& Solicitacao,
                                    const TConfiguracaoSessaoSiTef& Config);
    // "Backup SiTef ambiguo"; the file replaced through a temporary.
    static bool MarcarEstornoLocal(const TSolicitacaoCancelamentoSiTef& Solicitacao,
                                   const TConfiguracaoSessaoSiTef& Config);
};

// The backup synchronisation of a reversed (epCancelado) payment; its lines
// go to `registrar` (by default the rolling log's "NFCe" category). Never raises.
void SincronizarBackupEstornoSiTef(const Vendas::TPagamentoVenda& pagamento, TKacTEFAPI* sessao,
                                   const TConfiguracaoSessaoSiTef& config,
                                   const std::function<void(const QString&)>& registrar = {});

} // namespace Kestro::PDV::TEF
