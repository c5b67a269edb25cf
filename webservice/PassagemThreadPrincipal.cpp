/*
 * Moves work from connection threads to the thread of a target object and makes each caller wait
 * for the result. Executar takes a place (one per scope, or one for the single call), lists a
 * shared TPedido, posts a queued call and sleeps on the order's own condition variable. The posted
 * call and Encerrar compete for the order's state: whichever changes it from Aguardando first
 * decides whether the work runs or is dropped. FMutex guards the places, the list and the closed
 * flag. Where both mutexes are held, FMutex is taken before the order's.
 */
#include "webservice/PassagemThreadPrincipal.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <condition_variable>

namespace Kestro::PDV::IntegracaoWS {

namespace {
// Outermost scope of the current thread, which lets Executar find the request's place without a
// parameter.
thread_local TPassagemThreadPrincipal::TEscopo* tlEscopo = nullptr;
}

enum class TEstadoPedido { Aguardando, Executando, Concluido, Abandonado };

// Shared by the waiter and the posted call: either may outlive the other.
struct TPassagemThreadPrincipal::TPedido {
    std::function<void()> Trabalho;
    std::mutex Mutex;
    std::condition_variable Sinal;
    TEstadoPedido Estado = TEstadoPedido::Aguardando;
    std::exception_ptr Falha;
};

TPassagemThreadPrincipal::TPassagemThreadPrincipal(int limite, QObject* alvo, std::chrono::milliseconds esperaVaga,
                                                   int filaVaga)
    : FAlvo(alvo ? alvo : QCoreApplication::instance()), FLimite(std::max(1, limite)), FEsperaVaga(esperaVaga),
      FFilaVaga(std::max(0, filaVaga)) {}

TPassagemThreadPrincipal::~TPassagemThreadPrincipal() { Encerrar(); }

int TPassagemThreadPrincipal::Aguardando() const {
    std::lock_guard<std::mutex> trava(FMutex);
    return int(FPedidos.size());
}

// Only the outermost scope on a thread registers itself. A nested one keeps a null FPassagem, so
// its Admitir and destructor do nothing and the outer scope keeps the place.
TPassagemThreadPrincipal::TEscopo::TEscopo(TPassagemThreadPrincipal& passagem)
    : FPassagem(tlEscopo ? nullptr : &passagem) {
    if (FPassagem) tlEscopo = this;
}

TPassagemThreadPrincipal::TEscopo::~TEscopo() {
    if (!FPassagem) return;
    tlEscopo = nullptr;
    if (!FAdmitida) return;
    std::lock_guard<std::mutex> trava(FPassagem->FMutex);
    --FPassagem->FOcupadas;
    FPassagem->FVaga.notify_one();
}

void TPassagemThreadPrincipal::Reabrir() {
    std::lock_guard<std::mutex> trava(FMutex);
    FEncerrada = false;
}

void TPassagemThreadPrincipal::Encerrar() {
    std::lock_guard<std::mutex> trava(FMutex);
    FEncerrada = true;
    FVaga.notify_all();
    for (const std::shared_ptr<TPedido>& p : FPedidos) {
        std::lock_guard<std::mutex> travaPedido(p->Mutex);
        // An order already running or finished is left alone, so its waiter still gets the real
        // outcome.
        if (p->Estado != TEstadoPedido::Aguardando) continue;
        p->Estado = TEstadoPedido::Abandonado;
        p->Sinal.notify_all();
    }
}

// With a limit of 2 and a line of 1, a third thread waits here and a fourth is refused at once.
// The wait releases FMutex, so places can be freed and Encerrar can run meanwhile.
void TPassagemThreadPrincipal::OcuparVaga(std::unique_lock<std::mutex>& trava) {
    if (FEncerrada) throw EPassagemEncerrada(QStringLiteral("Servico de integracao em encerramento"));
    if (FOcupadas >= FLimite) {
        bool vaga = false;
        if (FNaFila < FFilaVaga && FEsperaVaga.count() > 0) {
            ++FNaFila;
            // The predicate's value is returned, so false means the time ran out with no place
            // free. True may also mean closure, hence the second FEncerrada check below.
            vaga = FVaga.wait_for(trava, FEsperaVaga, [this] { return FEncerrada || FOcupadas < FLimite; });
            --FNaFila;
        }
        if (!vaga)
            throw EPassagemOcupada(
                QStringLiteral("Servico de integracao ocupado: aguarde a conclusao das requisicoes em andamento"));
        if (FEncerrada) throw EPassagemEncerrada(QStringLiteral("Servico de integracao em encerramento"));
    }
    ++FOcupadas;
}

void TPassagemThreadPrincipal::TEscopo::Admitir() {
    if (!FPassagem || FAdmitida) return;
    std::unique_lock<std::mutex> trava(FPassagem->FMutex);
    FPassagem->OcuparVaga(trava);
    FAdmitida = true;
}

void TPassagemThreadPrincipal::Executar(const std::function<void()>& trabalho) {
    QObject* alvo = FAlvo.data();
    // Queueing from the target's own thread and then waiting would block the very thread that has
    // to run the work.
    if (!alvo || QThread::currentThread() == alvo->thread()) {
        trabalho();
        return;
    }
    auto pedido = std::make_shared<TPedido>();
    pedido->Trabalho = trabalho;
    TEscopo* escopo = tlEscopo && tlEscopo->FPassagem == this ? tlEscopo : nullptr;
    bool avulsa = false;
    {
        std::unique_lock<std::mutex> trava(FMutex);
        // An admitted scope skips OcuparVaga, so closure must be tested here too. Listing the
        // order under the same lock ensures that Encerrar either is seen here or finds the order
        // in the list.
        if (FEncerrada) throw EPassagemEncerrada(QStringLiteral("Servico de integracao em encerramento"));
        if (!escopo || !escopo->FAdmitida) {
            OcuparVaga(trava);
            if (escopo)
                escopo->FAdmitida = true;
            else
                avulsa = true;
        }
        FPedidos.push_back(pedido);
    }
    // Gives back the place only for a call outside any scope; a scope's place is released by its
    // destructor.
    const auto retirar = [this, &pedido, avulsa] {
        std::lock_guard<std::mutex> trava(FMutex);
        FPedidos.erase(std::remove(FPedidos.begin(), FPedidos.end(), pedido), FPedidos.end());
        if (!avulsa) return;
        --FOcupadas;
        FVaga.notify_one();
    };

    const bool postado = QMetaObject::invokeMethod(
        alvo,
        [pedido] {
            {
                std::lock_guard<std::mutex> trava(pedido->Mutex);
                // Leaving without calling Trabalho matters: the caller has returned, and whatever
                // the work captured by reference may be gone.
                if (pedido->Estado != TEstadoPedido::Aguardando) return; // its waiter gave up
                pedido->Estado = TEstadoPedido::Executando;
            }
            std::exception_ptr falha;
            try {
                pedido->Trabalho();
            } catch (...) {
                falha = std::current_exception();
            }
            std::lock_guard<std::mutex> trava(pedido->Mutex);
            pedido->Falha = falha;
            pedido->Estado = TEstadoPedido::Concluido;
            pedido->Sinal.notify_all();
        },
        Qt::QueuedConnection);
    if (!postado) {
        retirar();
        throw EPassagemEncerrada(QStringLiteral("Servico de integracao em encerramento"));
    }

    TEstadoPedido estado;
    std::exception_ptr falha;
    {
        std::unique_lock<std::mutex> trava(pedido->Mutex);
        // The predicate covers a result stored before this wait begins, when the notification
        // would find nobody waiting.
        pedido->Sinal.wait(trava, [&] {
            return pedido->Estado == TEstadoPedido::Concluido || pedido->Estado == TEstadoPedido::Abandonado;
        });
        estado = pedido->Estado;
        falha = pedido->Falha;
    }
    // Runs after the order's mutex is released, because taking FMutex while holding it would
    // reverse Encerrar's lock order and could deadlock.
    retirar();
    if (estado == TEstadoPedido::Abandonado)
        throw EPassagemEncerrada(QStringLiteral("Servico de integracao em encerramento"));
    if (falha) std::rethrow_exception(falha);
}

} // namespace Kestro::PDV::IntegracaoWS
