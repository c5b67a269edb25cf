#pragma once
// The fiscal scheduler: the background thread that runs the fiscal cycle
// every 30 seconds, or at once when the checkout asks, with its own database
// connection and the queue's executor. It never touches a screen: before
// every cycle and every queue entry it asks the application's thread (the
// main thread, which runs the event loop) whether it may go on, and waits
// for the answer; a stop cancels that wait, so stopping from the main thread
// never waits for the main thread itself.
//
// TCicloAgendadorFiscal is how the central PDV module owns the thread, and
// PodeProcessarFilaFiscal is the checkout's rule that answers the question.
//
// Thread: create, stop and destroy on the main thread; Ciclos,
// EmProcessamento, Encerrado and UltimoErro from any thread. No exception
// leaves the scheduler's thread: a failing question or cycle leaves its text
// in UltimoErro and the loop goes on.
#include <QString>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/database/Conexao.h"
#include "nfce/queue/ExecutorFilaFiscal.h"

namespace Kestro::PDV::Fiscal {

// Asked on the main thread: may the background queue run now?
using TPodeExecutarAgendamentoFiscal = std::function<bool()>;

// The scheduler's stop and run-now events and its wait between turns. The
// default waits on the real clock; tests derive from it to drive time.
class TEventosAgendadorFiscal {
public:
    virtual ~TEventosAgendadorFiscal() = default;
    void SinalizarParada();
    void SinalizarExecucao();
    // Up to `ms` for either event; true when the stop was signalled. The
    // run-now event is consumed (two requests before the wake give one turn).
    bool Esperar(uint32_t ms);

protected:
    // Blocks with `trava` held on `sinal` until `acordar()` holds or `ms`
    // milliseconds of this clock have passed.
    virtual void Aguardar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal, uint32_t ms,
                          const std::function<bool()>& acordar);

    std::mutex FTrava;
    std::condition_variable FSinal;

private:
    bool FParar = false;
    bool FExecutar = false;
};

struct TOpcoesAgendadorFiscal {
    // The state files' reconciliations of Santa Catarina on the cycle's
    // connection (terminal, state); empty: not in this version (the step
    // does nothing and logs once). `parar` is the cycle's stop: true once the
    // scheduler is asked to end or the checkout takes the turn back, so a
    // batch ends at its next sale.
    using TConciliacao = std::function<QString(const std::shared_ptr<BancoDados::TConexao>& conexao, int terminal,
                                               const QString& uf, const std::function<bool()>& parar)>;
    TConciliacao ConciliacaoA2;
    TConciliacao ConciliacaoEstoque;
    // Empty: the real clock.
    std::shared_ptr<TEventosAgendadorFiscal> Eventos;
};

class TAgendadorFiscal {
public:
    // EArgumentException "Parametros do agendador fiscal invalidos" without
    // a database or executor, with a terminal of 0 or less or an interval of
    // 0. Starts the thread.
    TAgendadorFiscal(BancoDados::TParametrosConexao parametros, int terminal,
                     std::shared_ptr<IExecutorFilaFiscal> executor, uint32_t intervalo, QString uf,
                     TPodeExecutarAgendamentoFiscal podeExecutar, TOpcoesAgendadorFiscal opcoes = {});
    // Asks to stop and waits for the thread (at most the entry it is working on).
    ~TAgendadorFiscal();
    TAgendadorFiscal(const TAgendadorFiscal&) = delete;
    TAgendadorFiscal& operator=(const TAgendadorFiscal&) = delete;

    [[nodiscard]] bool Encerrado() const { return FEncerrado.load(); }
    // Marks the thread terminated, cancels a pending question and wakes it;
    // returns at once.
    void SolicitarParada();
    void SolicitarCiclo();
    [[nodiscard]] QString UltimoErro() const;
    // Loop turns, granted or not.
    [[nodiscard]] int Ciclos() const { return FCiclos.load(); }
    [[nodiscard]] bool EmProcessamento() const { return FProcessando.load() == 1; }
    // The worker of every lease this scheduler takes (a GUID text).
    [[nodiscard]] const QString& Trabalhador() const { return FTrabalhador; }

private:
    struct TPergunta;
    void Executar();
    void Ciclo();
    bool PodeExecutarNaThreadPrincipal();
    void DefinirUltimoErro(const QString& texto);

    BancoDados::TParametrosConexao FParametros;
    std::shared_ptr<IExecutorFilaFiscal> FExecutor;
    std::shared_ptr<TEventosAgendadorFiscal> FEventos;
    TOpcoesAgendadorFiscal FOpcoes;
    mutable std::mutex FProtecao; // FUltimoErro, FPergunta
    QString FUltimoErro;
    std::shared_ptr<TPergunta> FPergunta;
    QString FTrabalhador;
    QString FUF;
    int FTerminal;
    uint32_t FIntervalo;
    TPodeExecutarAgendamentoFiscal FPodeExecutar;
    std::atomic<int> FCiclos{0};
    std::atomic<int> FProcessando{0};
    std::atomic_bool FTerminado{false};
    std::atomic_bool FEncerrado{false};
    std::thread FThread;
};

// Milliseconds of a wrapping 32-bit tick counter: at least 30000 between the
// last input and now, by unsigned difference.
[[nodiscard]] bool IntervaloFilaFiscalDecorrido(uint32_t agora, uint32_t ultimaEntrada);

// The central PDV module's handle on the scheduler (main thread).
class TCicloAgendadorFiscal {
public:
    TCicloAgendadorFiscal() = default;
    ~TCicloAgendadorFiscal() { Parar(); }
    TCicloAgendadorFiscal(const TCicloAgendadorFiscal&) = delete;
    TCicloAgendadorFiscal& operator=(const TCicloAgendadorFiscal&) = delete;

    // Reads the connection parameters, terminal and state and creates the
    // scheduler with an interval of 30000 ms.
    void Iniciar(const std::function<BancoDados::TParametrosConexao()>& configurarPersistencia,
                 const std::function<int()>& consultarTerminal, std::shared_ptr<IExecutorFilaFiscal> executor,
                 const std::function<QString()>& consultarUF, TPodeExecutarAgendamentoFiscal podeExecutar,
                 TOpcoesAgendadorFiscal opcoes = {}, uint32_t intervalo = 30000);
    // Stops the scheduler, waits for it and forgets it.
    void Parar();
    void SolicitarParada();
    void SolicitarCiclo();
    // False when busy, when a sale is open, or (without a requested cycle)
    // when the operator is not idle; otherwise the request is consumed, and
    // the rest of the scheduler's turn it was granted in (its rows' checks)
    // waits for no idleness either.
    [[nodiscard]] bool PermitirCiclo(bool ocupado, const std::function<bool()>& semVenda,
                                     const std::function<bool()>& ocioso);

    [[nodiscard]] bool Ativo() const { return FAgendador != nullptr; }
    [[nodiscard]] bool Encerrado() const { return !FAgendador || FAgendador->Encerrado(); }
    [[nodiscard]] bool EmProcessamento() const { return FAgendador && FAgendador->EmProcessamento(); }
    [[nodiscard]] QString UltimoErro() const { return FAgendador ? FAgendador->UltimoErro() : QString(); }
    [[nodiscard]] bool ProximoCiclo() const { return FProximoCiclo; }
    [[nodiscard]] TAgendadorFiscal* Agendador() const { return FAgendador.get(); }

private:
    std::unique_ptr<TAgendadorFiscal> FAgendador;
    bool FProximoCiclo = false;
    // The scheduler's turn (Ciclos) a request was granted in; -1: none.
    int FVoltaSolicitada = -1;
};

// What the queue's permission reads of the checkout, on the main thread.
struct TEstadoCheckoutFilaFiscal {
    std::function<bool()> NaThreadPrincipal;
    std::function<bool()> Ocupado; // an emission, offline sending or SiTef operation runs
    std::function<bool()> PossuiJanelaModal;
    std::function<QString()> VendaSelecionada;
    std::function<bool()> CupomLegadoEmAberto; // may be empty
    std::function<bool(uint32_t& tick)> UltimaEntrada;
    std::function<uint32_t()> ContadorAtual;
};

// The checkout's answer to the scheduler's question: never off the main
// thread, never while busy or a modal window is open, never with a sale
// selected or a legacy coupon open, and without a requested cycle only after
// 30 s without keyboard or mouse input.
[[nodiscard]] bool PodeProcessarFilaFiscal(TCicloAgendadorFiscal& ciclo, const TEstadoCheckoutFilaFiscal& estado);

} // namespace Kestro::PDV::Fiscal
