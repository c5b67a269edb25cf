#pragma once
// The emission queue turned into work: a batch runs the terminal's next
// admitted rows through the queue executor, as a normal emission step or as
// an automatic regularisation; one fiscal cycle runs that batch and then the
// later steps of the terminal (the state files' A2 and stock
// reconciliations, the legacy offline step); the operator's entry runs one
// sale through the same executor; two routines start and stop the
// terminal's fiscal background work.
//
// Thread: the batch and the cycle run on the fiscal scheduler's thread with
// its own connection; the operator's entry and the start and stop on the
// main thread. Nothing here keeps state between runs: the queue table is the
// state.
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/queue/ExecutorFilaFiscal.h"
#include "nfce/queue/FilaFiscal.h"

namespace Kestro::PDV::Fiscal {

// The outcome of one batch.
struct TResultadoLoteFiscal {
    int Processadas = 0; // entries run, failed ones included
    int Erros = 0;       // entries that ended in intervention or raised
    QString UltimoErro;  // message of the last such entry
};

// What the batch runs for each entry.
struct TOperacoesLoteFiscal {
    std::function<TResultadoProcessamentoNFCe(const QString& venda, const QString& trabalhador)> ProcessarVenda;
    // Empty when the executor offers no selected regularisation.
    std::function<TResultadoProcessamentoNFCe(const QString& venda, const QString& trabalhador, int operador)>
        Regularizar;
    std::function<QString()> IdentificarRegularizacao;
    std::function<void(const TEntradaFilaFiscal& entrada, const QString& trabalhador, const QString& mensagem)>
        RegistrarResultadoRegularizacao;
    std::function<void(const TEntradaFilaFiscal& entrada, const QString& mensagem)> RegistrarFalha;
};

// Runs the entries in order, at most every one of them; `parar` is asked
// before each. A failure of an entry is counted and recorded on its row and
// the batch goes on; an exception that is not the program's own ends it.
[[nodiscard]] TResultadoLoteFiscal ProcessarLoteFiscal(const QVector<TEntradaFilaFiscal>& entradas,
                                                      const QString& trabalhador,
                                                      const TOperacoesLoteFiscal& operacoes,
                                                      const std::function<bool()>& parar);

// The queue step of one cycle over the emission queue table.
class TFilaFiscalFireDAC {
public:
    TFilaFiscalFireDAC() = delete;
    // EArgumentException "Parametros da fila fiscal invalidos" (no connection
    // or executor, terminal 0 or less, worker blank or over 36 characters);
    // EInvalidOpException "Fila exige conexao sem transacao".
    [[nodiscard]] static TResultadoLoteFiscal Processar(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                        int terminal, const QString& trabalhador,
                                                        const std::shared_ptr<IExecutorFilaFiscal>& executor,
                                                        const std::function<bool()>& parar);
    // The two writes of a batch on a queue row, one statement each.
    static void RegistrarResultadoRegularizacao(BancoDados::TConexao& conexao, const TEntradaFilaFiscal& entrada,
                                                const QString& trabalhador, const QString& mensagem);
    static void RegistrarFalha(BancoDados::TConexao& conexao, const TEntradaFilaFiscal& entrada,
                               const QString& mensagem);
};

// The operator's entry, on the main thread: a selected regularisation by the
// operator the callback names (EDocumentoFiscal "Regularizacao fiscal
// indisponivel" when the executor offers none), or a normal run.
[[nodiscard]] TResultadoProcessamentoNFCe ExecutarVendaDaFila(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                                             const std::shared_ptr<IExecutorFilaFiscal>& executor,
                                                             const QString& venda, const QUuid& guid,
                                                             bool somenteConsulta, bool regularizar,
                                                             const std::function<int()>& operador);

// The steps of one fiscal cycle. A2 and Estoque are the state files' steps
// of Santa Catarina; Legado the legacy offline step, empty when the executor
// has none.
struct TEtapasCicloFiscal {
    std::function<TResultadoLoteFiscal()> Fila;
    std::function<QString()> A2;
    std::function<QString()> Estoque;
    std::function<QString(const std::function<bool()>& parar)> Legado;
};

// Runs the queue step, then (state "SC", any case) the A2 and stock steps,
// then the legacy step, each only while `parar` says go on; every failure is
// appended to the text, none stops the cycle. The text is empty after a
// clean cycle.
[[nodiscard]] QString ExecutarCicloFiscal(const QString& uf, const std::function<bool()>& parar,
                                          const TEtapasCicloFiscal& etapas);

// The state files' steps while they are not in this version: each does
// nothing and logs once per process.
[[nodiscard]] std::function<QString()> EtapaConciliacaoA2Indisponivel();
[[nodiscard]] std::function<QString()> EtapaEstoqueIndisponivel();

// What starting the terminal's fiscal background work needs.
struct TInicioFilaFiscal {
    std::function<bool()> AgendadorAtivo;
    std::function<QString()> TipoAplicativo;
    std::function<bool()> ValidacaoLocal;   // the local validation mode is on
    std::function<bool()> EmHomologacao;    // the NF-e component works in homologation
    std::function<QString()> VariavelValidacaoFila; // PDV_VALIDACAO_FILA_FISCAL
    std::function<void()> IniciarAgendador;
    std::function<void()> IniciarTimerImpressao;
};

// Starts the scheduler and then the pending-print timer, unless the
// scheduler is active, the application type is not "NFCE" (any case), or,
// in the local validation mode, PDV_VALIDACAO_FILA_FISCAL is not "1" or the
// component is not in homologation. True when it started them.
bool IniciarFilaFiscal(const TInicioFilaFiscal& inicio);
// Frees the print timer, then stops the scheduler.
void PararFilaFiscal(const std::function<void()>& pararTimerImpressao, const std::function<void()>& pararAgendador);

// Worker identifiers.
[[nodiscard]] bool TrabalhadorRegularizacaoAutomatica(const QString& trabalhador);
// "AUTOREG-" and a new GUID text, cut to 36 characters.
[[nodiscard]] QString NovoTrabalhadorRegularizacao();
// "OP", the operator, "-" and the braced GUID text, cut to 36 characters;
// EDocumentoFiscal "Operador obrigatorio para regularizacao fiscal" for an
// operator of 0 or less.
[[nodiscard]] QString IdentificarTrabalhadorOperador(int operador, const QUuid& guid);
[[nodiscard]] QString MarcarRegularizacaoAutomatica(const QString& texto);
[[nodiscard]] QString MarcarConflito562(const QString& texto);

} // namespace Kestro::PDV::Fiscal
