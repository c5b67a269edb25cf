#pragma once
// The fixed order of the emission steps of one queue run: automatic date
// regularisation (rejection 704), automatic totals correction, the
// key-conflict check (rejection 562) and the emission itself, with the
// follow-ups of a 562 or 704 rejection. The steps are callbacks, so the order
// is the same for every executor.
//
// Thread: the caller's; blocks as long as its steps do. Failures of a step
// propagate.
#include <QString>
#include <exception>
#include <functional>

#include "nfce/queue/ProcessarNFCe.h"

namespace Kestro::PDV::Fiscal {

// The outcome of an automatic step.
struct TResultadoEtapaEmissaoFila {
    bool Tratada = false; // the step handled the sale
    TResultadoProcessamentoNFCe Resultado;
};

// One run's operations.
struct TOperacoesEmissaoFila {
    std::function<TResultadoEtapaEmissaoFila()> RegularizarData;
    std::function<TResultadoEtapaEmissaoFila()> RecalcularTotais;
    // True when the sale has a key conflict (with a query when asked).
    std::function<bool(bool comConsulta)> ConferirConflito;
    std::function<TResultadoProcessamentoNFCe(bool somenteConsulta, bool regularizarSelecionada)> Emitir;
    // Exactly one document with that identifier is REJEITADO with that status.
    std::function<bool(const QString& idDocumento, int status)> DocumentoRejeitado;
    // ULTIMO_ERRO of the queue row of that document, or of the sale's row
    // when the identifier is empty.
    std::function<QString(const QString& idDocumento)> LerDiagnosticoConflito;
    // The run's worker is an automatic regularisation worker and the document
    // has more than 2 automatic queries.
    std::function<bool(const QString& idDocumento)> AtingiuLimiteAutomatico;
};

// Q = query only, S = selected regularisation, C = automatic correction,
// T = transport validation mode. Every operation must be set.
[[nodiscard]] TResultadoProcessamentoNFCe ProcessarEmissaoFila(bool somenteConsulta, bool regularizarSelecionada,
                                                              bool correcaoAutomatica, bool transportesSimulados,
                                                              const TOperacoesEmissaoFila& operacoes);

// Logs "<context>: <class name>: <message>" under "RECUPERACAO"; when the
// log itself fails, the text and the logging failure go to standard error.
// Never raises.
void RegistrarFalhaRecuperacao(const QString& contexto, const std::exception& erro) noexcept;

} // namespace Kestro::PDV::Fiscal
