#pragma once
// The hand-off of a request's work to the main thread: the connection thread
// posts the work to the main thread's event loop and waits for it. Two rules
// keep the service answering and its stop safe:
//  - at most `limite` connection threads wait at once, so the work queued on
//    the main thread stays short and the checkout keeps answering its
//    operator; up to `filaVaga` further ones wait for a place, blocked (it
//    costs nothing), at most `esperaVaga` each; one that gets no place, or
//    finds that line full, is refused with EPassagemOcupada;
//  - Encerrar (main thread, when the service stops) releases every waiter
//    whose work has not started (EPassagemEncerrada) and drops that work, so
//    stopping the server never waits for a main thread that is waiting for it.
// Work that has started always runs to its end and its waiter gets its result.
// A request makes several hand-offs (register, then conclude, print...): inside
// a TEscopo the first hand-off admits the request's thread and it stays admitted
// until the scope ends, so a request already under way is never refused half-way
// (its order written, its answer a busy 503).
//
// Executar: any thread (on the main thread the work runs at once); the work's
// own exception reaches the caller. Encerrar, Reabrir: main thread.
#include <QObject>
#include <QPointer>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::IntegracaoWS {

// Too many requests already wait for the main thread (HTTP 503).
KESTRO_DECLARAR_EXCECAO(EPassagemOcupada, Exception);
// The service is stopping; the work was not run (HTTP 503).
KESTRO_DECLARAR_EXCECAO(EPassagemEncerrada, Exception);

class TPassagemThreadPrincipal {
public:
    // `alvo` lives on the main thread (the application object when null).
    explicit TPassagemThreadPrincipal(int limite, QObject* alvo = nullptr,
                                      std::chrono::milliseconds esperaVaga = std::chrono::milliseconds(0),
                                      int filaVaga = 0);
    ~TPassagemThreadPrincipal();
    TPassagemThreadPrincipal(const TPassagemThreadPrincipal&) = delete;
    TPassagemThreadPrincipal& operator=(const TPassagemThreadPrincipal&) = delete;

    void Executar(const std::function<void()>& trabalho);
    // Refuses new hand-offs and releases the waiters (see above).
    void Encerrar();
    // Accepts hand-offs again (a new start of the service).
    void Reabrir();
    // Connection threads waiting now.
    [[nodiscard]] int Aguardando() const;

    // One request on this thread (the connection handler's scope).
    class TEscopo {
    public:
        explicit TEscopo(TPassagemThreadPrincipal& passagem);
        ~TEscopo();
        // Takes the request's place now (waiting for one as a hand-off would;
        // EPassagemOcupada, EPassagemEncerrada), before anything it changes.
        void Admitir();
        TEscopo(const TEscopo&) = delete;
        TEscopo& operator=(const TEscopo&) = delete;

    private:
        friend class TPassagemThreadPrincipal;
        TPassagemThreadPrincipal* FPassagem; // null when nested in another scope
        bool FAdmitida = false;
    };

private:
    struct TPedido;
    // Under FMutex: takes a place, waiting for one at most `esperaVaga` in a
    // line of `filaVaga`; EPassagemOcupada without one, EPassagemEncerrada when closed.
    void OcuparVaga(std::unique_lock<std::mutex>& trava);

    QPointer<QObject> FAlvo;
    const int FLimite;
    const std::chrono::milliseconds FEsperaVaga;
    const int FFilaVaga;
    mutable std::mutex FMutex;
    int FNaFila = 0; // waiting for a place
    std::condition_variable FVaga; // a place freed or the hand-off closed
    bool FEncerrada = false;
    std::vector<std::shared_ptr<TPedido>> FPedidos;
    int FOcupadas = 0; // admitted scopes plus waiters outside any scope
};

} // namespace Kestro::PDV::IntegracaoWS
