#pragma once
// The supervised regularisation of a reversal the run refuses to resume: one
// whose confirmation was started ("FINALIZANDO") or whose execution started
// without an answer found ("EM_EXECUCAO"). Nothing here repeats a call whose
// outcome is open. With the supervisor:
//   - a stored answer and the library's pending count for its document
//     above 0: the confirmation never reached the library; one more, under
//     a new "SITEF_ESTORNO_FINALIZAR:" token journaled before the call;
//   - a count of 0 or -13, or no stored answer: the acquirer's report
//     decides; reversed there, with its reference (at least 8 characters)
//     and, without a stored answer, the reversal's NSU and host date, the
//     reversal is closed with a "SITEF_REGULARIZACAO" record in place of the
//     library's answer, print evidence and result. Without a stored answer,
//     an acquirer that did not reverse ends the request with no refund: the
//     library's pending reversal undone once (only while its count is above
//     0, so a rerun never undoes twice) and the payment epAprovado again.
//     With a stored answer, an acquirer that did not reverse leaves
//     everything as it was: the supervisor reverses at the acquirer and
//     regularises with that reference.
// The records written are the reversal's own (answer, finalisation,
// "SITEF_ESTORNO_RESULTADO:"), ending epCancelado, or
// "SITEF_ESTORNO_SEM_ESTORNO:", ending epAprovado. Main thread only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "payments/tef/EstornoSiTef.h"

namespace Kestro::PDV::TEF {

// Told when a reversal ends with no refund and the payment stands approved:
// after the library's pending reversal was undone, and when there was none to undo.
inline constexpr char MensagemEstornoEncerradoSemDevolucao[] =
    "Estorno encerrado sem devolucao: a adquirente nao estornou o pagamento e a pendencia do SiTef foi desfeita. "
    "O pagamento continua aprovado; repita o cancelamento se ainda for preciso.";
inline constexpr char MensagemEstornoEncerradoSemPendencia[] =
    "Nada foi estornado: a adquirente nao estornou o pagamento e o SiTef nao tinha pendencia a desfazer. "
    "O pagamento continua aprovado; repita o cancelamento se ainda for preciso.";

// What the acquirer's report says of the reversal.
struct TEstornoNaAdquirente {
    bool Estornado = false;
    QString Referencia; // at least 8 characters
    QString NSU;        // asked only without a stored answer
    QDateTime DataHost;
};

struct TOperacoesRegularizacaoEstornoSiTef {
    int Operador = 0;
    // Always asks; the supervisor's code, false when refused.
    std::function<bool(int& supervisor)> AutorizarSupervisor;
    // The library's count for the document and moment of the stored answer.
    std::function<int(const QString& documento, const QString& momento)> ContarPendencias;
    // The documents and moments the library may hold for a request with no
    // answer (its reserved one when not given).
    std::function<QList<std::pair<QString, QString>>(const TSolicitacaoCancelamentoSiTef& solicitacao)>
        DocumentosNaBiblioteca;
    // Undoes in the library what it holds for the document and moment.
    std::function<void(const QString& documento, const QString& momento)> Desfazer;
    // The acquirer's report for the original NSU; false when the operator gave up.
    std::function<bool(const TSolicitacaoCancelamentoSiTef& solicitacao, bool semResposta, TEstornoNaAdquirente& r)>
        PerguntarAdquirente;
};

// True when the reversal is closed (epCancelado); false when refused,
// given up, not reversed at the acquirer (epAprovado again without a stored
// answer) or left open. EConciliacaoSiTef
// "Regularizacao do estorno exige estorno interrompido"; EVenda "Informe a
// referencia do estorno na adquirente (minimo de 8 caracteres).", "Informe
// NSU e data do estorno no relatorio da adquirente".
bool RegularizarEstornoSiTef(TRegistroCancelamentoSiTef& registro, IFinalizarEstornoSiTef& finalizador,
                             const QString& venda, const QString& pagamento,
                             const TOperacoesRegularizacaoEstornoSiTef& operacoes);

} // namespace Kestro::PDV::TEF
