#pragma once
// The per-statement time-out of a connection. Firebird 3 has no statement
// time-out of its own, so a watchdog thread of the connection cancels the
// running statement through the attachment (cancelOperation) once its time
// is up; the interrupted call then fails with TTipoErroBanco::TempoEsgotado.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "foundation/database/internal/Firebird.h"

namespace Kestro::BancoDados::Interno {

class TVigiaComando {
public:
    TVigiaComando(Firebird::IAttachment* att, int milissegundos);
    ~TVigiaComando(); // stops the thread; call before the attachment goes
    TVigiaComando(const TVigiaComando&) = delete;
    TVigiaComando& operator=(const TVigiaComando&) = delete;

    void Armar();
    // True when the time ran out while armed (the statement was cancelled).
    bool Desarmar();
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
    bool FArmado = false, FParar = false, FDisparou = false;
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
        const bool disparou = FVigia->Desarmar();
        if (disparou && status && !status->Falhou()) FVigia->DescartarCancelamento();
        FVigia = nullptr;
        return disparou ? std::optional(TTipoErroBanco::TempoEsgotado) : std::nullopt;
    }

private:
    TVigiaComando* FVigia;
};

} // namespace Kestro::BancoDados::Interno
