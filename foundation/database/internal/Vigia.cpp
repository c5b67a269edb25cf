/*
 * Cancels a running engine call from a second thread when its time is up or someone asks. Armar
 * and Desarmar bracket each call, while Laco sleeps on the condition variable until the deadline
 * or a change of state. All flags are guarded by FMutex, and both cancels are raised while holding
 * it.
 */
#include "foundation/database/internal/Vigia.h"

namespace Kestro::BancoDados::Interno {

TVigiaComando::TVigiaComando(Firebird::IAttachment* att, int milissegundos)
    : FAtt(att), FLimite(milissegundos), FThread([this] { Laco(); }) {}

TVigiaComando::~TVigiaComando() {
    {
        std::lock_guard l(FMutex);
        FParar = true;
    }
    FSinal.notify_all();
    FThread.join();
}

void TVigiaComando::Armar() {
    {
        std::lock_guard l(FMutex);
        FArmado = true;
        FDisparou = false;
        FInterrompido = false;
        ++FGeracao;
        FPrazo = std::chrono::steady_clock::now() + FLimite;
    }
    FSinal.notify_all();
}

std::optional<TTipoErroBanco> TVigiaComando::Desarmar() {
    std::lock_guard l(FMutex);
    // Taken under the lock the cancel is issued with: once disarmed, no
    // cancel reaches a later statement.
    FArmado = false;
    // Tells Laco that this call is over even if the next Armar comes before the thread wakes;
    // FArmado alone would look unchanged.
    ++FGeracao;
    FSinal.notify_all();
    if (!FDisparou) return std::nullopt;
    return FInterrompido ? TTipoErroBanco::Interrompido : TTipoErroBanco::TempoEsgotado;
}

void TVigiaComando::Interromper() {
    std::lock_guard l(FMutex);
    if (!FArmado || FDisparou) return;
    FDisparou = true;
    FInterrompido = true;
    TStatus st;
    FAtt->cancelOperation(st.p(), fb_cancel_raise);
}

void TVigiaComando::DescartarCancelamento() {
    TStatus st;
    FAtt->cancelOperation(st.p(), fb_cancel_disable);
    st.Limpar();
    FAtt->cancelOperation(st.p(), fb_cancel_enable);
}

void TVigiaComando::Laco() {
    std::unique_lock l(FMutex);
    for (;;) {
        FSinal.wait(l, [this] { return FParar || FArmado; });
        if (FParar) return;
        const unsigned long long geracao = FGeracao;
        const auto mudou = [this, geracao] { return FParar || !FArmado || FGeracao != geracao; };
        if (FLimite.count() == 0) {
            FSinal.wait(l, mudou);
            continue;
        }
        // True means the state changed before the deadline, so no cancel is due.
        if (FSinal.wait_until(l, FPrazo, mudou)) continue;
        if (FDisparou) { // interrupted meanwhile
            FSinal.wait(l, mudou);
            continue;
        }
        // Set before the cancel so that a later Interromper does nothing and Desarmar reports
        // TempoEsgotado.
        FDisparou = true;
        TStatus st;
        FAtt->cancelOperation(st.p(), fb_cancel_raise);
        FSinal.wait(l, mudou);
    }
}

} // namespace Kestro::BancoDados::Interno
