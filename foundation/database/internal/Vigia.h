#pragma once
// The per-statement time-out of a connection. Firebird 3 has no statement
// time-out of its own, so a watchdog thread of the connection cancels the
// running statement through the attachment (cancelOperation) once its time
// is up; the interrupted call then fails with TTipoErroBanco::TempoEsgotado.
// The same watchdog lets another thread cancel the running call at once
// (Interromper); that call fails with TTipoErroBanco::Interrompido.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/database/internal/Firebird.h"

namespace Kestro::BancoDados::Interno {

class TVigiaComando {
public:
    // 0 ms: no time limit (only Interromper cancels).
    TVigiaComando(Firebird::IAttachment* att, int milissegundos);
    ~TVigiaComando(); // stops the thread; call before the attachment goes
    TVigiaComando(const TVigiaComando&) = delete;
    TVigiaComando& operator=(const TVigiaComando&) = delete;

    void Armar();
    // The kind of the cancel that reached the armed call (time out or
    // interruption), none when it ran undisturbed.
    std::optional<TTipoErroBanco> Desarmar();
    // Any thread: cancels the armed call now; nothing while none is armed.
    void Interromper();
    // Drops a cancel that came too late for the call it was meant for (the
    // call ended first), so that it cannot hit the next one. The
    // attachment's own thread.
    void DescartarCancelamento();

private:
    void Laco();

    Firebird::IAttachment* FAtt;
    std::chrono::milliseconds FLimite;
    std::mutex FMutex;
    std::condition_variable FSinal;
    bool FArmado = false, FParar = false, FDisparou = false, FInterrompido = false;
    unsigned long long FGeracao = 0;
    std::chrono::steady_clock::time_point FPrazo;
    std::thread FThread;
};

// Arms the connection's watchdog (when it has one) for one engine call.
class TGuardaTempo {
public:
    explicit TGuardaTempo(TVigiaComando* vigia) : FVigia(vigia) {
        if (FVigia) FVigia->Armar();
    }
    ~TGuardaTempo() { (void)Encerrar(); }
    TGuardaTempo(const TGuardaTempo&) = delete;
    TGuardaTempo& operator=(const TGuardaTempo&) = delete;
    // Disarms; the kind a failure of the call (its status) takes when the
    // time ran out.
    std::optional<TTipoErroBanco> Encerrar(const TStatus* status = nullptr) {
        if (!FVigia) return std::nullopt;
        const std::optional<TTipoErroBanco> disparou = FVigia->Desarmar();
        if (disparou && status && !status->Falhou()) FVigia->DescartarCancelamento();
        FVigia = nullptr;
        return disparou;
    }

private:
    TVigiaComando* FVigia;
};

} // namespace Kestro::BancoDados::Interno
