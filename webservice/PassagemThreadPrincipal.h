#pragma once
// The hand-off of a request's work to the main thread: the connection thread
// posts the work to the main thread's event loop and waits for it. Two rules
// keep the service answering and its stop safe:
//  - at most `limite` connection threads wait at once (the others are refused
//    at once with EPassagemOcupada), so the work queued on the main thread
//    stays short and the checkout keeps answering its operator;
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
    explicit TPassagemThreadPrincipal(int limite, QObject* alvo = nullptr);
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
        TEscopo(const TEscopo&) = delete;
        TEscopo& operator=(const TEscopo&) = delete;

    private:
        friend class TPassagemThreadPrincipal;
        TPassagemThreadPrincipal* FPassagem; // null when nested in another scope
        bool FAdmitida = false;
    };

private:
    struct TPedido;
    QPointer<QObject> FAlvo;
    const int FLimite;
    mutable std::mutex FMutex;
    bool FEncerrada = false;
    std::vector<std::shared_ptr<TPedido>> FPedidos;
    int FOcupadas = 0; // admitted scopes plus waiters outside any scope
};

} // namespace Kestro::PDV::IntegracaoWS
