#pragma once
// TExecutorFila: the queue executor over what one run is built from. For
// every run it asks its factory for a fresh emission step on the run's
// connection (the gateway over its NF-e component, the sale service, the
// emission of a sale) and runs the emission steps of a queue row in their
// fixed order (ProcessarEmissaoFila). The automatic date and totals
// corrections and the key-conflict check are the factory's (each does
// nothing and logs once when it gives none); the legacy offline step does
// nothing and logs once.
//
// Thread: the caller's; one run at a time (the component behind the factory
// serves one thread). Argument errors are raised before any work; failures
// of the emission step propagate.
#include <QString>
#include <functional>
#include <memory>

#include "nfce/queue/ExecutorFilaFiscal.h"
#include "nfce/queue/ProcessarEmissaoFila.h"

namespace Kestro::PDV::Fiscal {

// What one run works with.
struct TExecucaoFila {
    // The emission step of a sale (venda, trabalhador, somenteConsulta,
    // regularizarSelecionada, recomporXMLAusente, re-signing callback).
    std::function<TResultadoProcessamentoNFCe(const QString&, const QString&, bool, bool, bool,
                                              const TPrepararReassinaturaNFCe&)>
        Emitir;
    // The normal NFC-e signed again; empty when the gateway cannot.
    std::function<QString(const TDocumentoFiscal&)> Reassinar;
    bool TransportesSimulados = false;
    // The automatic steps of the run over its component (the 704 date
    // regularisation: venda, trabalhador, operador; the totals correction:
    // venda; the key-conflict check without an operator: venda,
    // comConsulta). An empty one does nothing and logs once.
    std::function<TResultadoEtapaEmissaoFila(const QString&, const QString&, int)> RegularizarData;
    std::function<TResultadoEtapaEmissaoFila(const QString&)> RecalcularTotais;
    std::function<bool(const QString&, bool)> ConferirConflito;
    // Runs when the run ends, whatever happened (the component's documents
    // are emptied there).
    std::function<void()> Encerrar;
};
using TCriarExecucaoFila = std::function<TExecucaoFila(const std::shared_ptr<BancoDados::TConexao>&)>;

class TExecutorFila : public IExecutorReassinaturaSelecionada,
                      public IExecutorRegularizacaoSelecionada,
                      public IExecutorOfflineLegado,
                      public IExecutorFilaFiscal {
public:
    // EArgumentNilException "Configuracao e captura fiscal obrigatorias"
    // without a factory.
    TExecutorFila(TCriarExecucaoFila criar, bool correcaoAutomatica);

    [[nodiscard]] TResultadoProcessamentoNFCe Executar(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                       const QString& venda, const QString& trabalhador,
                                                       bool somenteConsulta) override;
    [[nodiscard]] TResultadoProcessamentoNFCe RegularizarSelecionada(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                                     const QString& venda, const QString& trabalhador,
                                                                     int operador) override;
    [[nodiscard]] TResultadoProcessamentoNFCe ReassinarSelecionada(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                                   const QString& venda, const QString& trabalhador,
                                                                   int operador,
                                                                   const TAutorizarReassinaturaNFCe& autorizar) override;
    [[nodiscard]] QString ProcessarLegado(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                          const std::function<bool()>& parar) override;

    [[nodiscard]] bool CorrecaoAutomatica() const { return FCorrecaoAutomatica; }

private:
    TResultadoProcessamentoNFCe ExecutarInterno(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                const QString& venda, const QString& trabalhador, bool somenteConsulta,
                                                bool regularizarSelecionada, int operador,
                                                const TAutorizarReassinaturaNFCe& autorizar);

    TCriarExecucaoFila FCriar;
    bool FCorrecaoAutomatica;
};

} // namespace Kestro::PDV::Fiscal
