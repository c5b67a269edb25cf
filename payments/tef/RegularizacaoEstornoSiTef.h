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
//     library's answer, print evidence and result. An acquirer that did not
//     reverse leaves everything as it was: the supervisor reverses at the
//     acquirer and regularises with that reference.
// The records written are the reversal's own (answer, finalisation,
// "SITEF_ESTORNO_RESULTADO:"), ending epCancelado. Main thread only.
#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>

#include "payments/tef/EstornoSiTef.h"

namespace Kestro::PDV::TEF {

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
    // The acquirer's report for the original NSU; false when the operator gave up.
    std::function<bool(const TSolicitacaoCancelamentoSiTef& solicitacao, bool semResposta, TEstornoNaAdquirente& r)>
        PerguntarAdquirente;
};

// True when the reversal is closed (epCancelado); false when refused,
// given up, not reversed at the acquirer or left open. EConciliacaoSiTef
// "Regularizacao do estorno exige estorno interrompido"; EVenda "Informe a
// referencia do estorno na adquirente (minimo de 8 caracteres).", "Informe
// NSU e data do estorno no relatorio da adquirente".
bool RegularizarEstornoSiTef(TRegistroCancelamentoSiTef& registro, IFinalizarEstornoSiTef& finalizador,
                             const QString& venda, const QString& pagamento,
                             const TOperacoesRegularizacaoEstornoSiTef& operacoes);

} // namespace Kestro::PDV::TEF
