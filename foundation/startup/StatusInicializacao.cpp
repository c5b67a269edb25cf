/*
 * Keeps one start-up status for the whole process behind a mutex: the display callbacks, the
 * highest stage reached and the configuration editor. Callbacks are copied under the lock and
 * called after it is released, so they may call these functions again without blocking on the
 * mutex.
 */
#include "foundation/startup/StatusInicializacao.h"

#include <mutex>

#include "foundation/config/ModoValidacaoLocal.h"

namespace Kestro::PDV::Infraestrutura {

namespace {

struct TEstadoStatus {
    std::mutex Mutex;
    std::function<void(const QString&)> AoInformar;
    std::function<void()> AoConcluir;
    int Etapa = 0;
    TEditorConfiguracaoInicial Editor;
};

// Built on the first call, which C++ makes safe between threads.
TEstadoStatus& Estado() {
    static TEstadoStatus estado;
    return estado;
}

} // namespace

void ConfigurarStatusInicializacao(std::function<void(const QString&)> aoInformar, std::function<void()> aoConcluir) {
    std::lock_guard lock(Estado().Mutex);
    Estado().AoInformar = std::move(aoInformar);
    Estado().AoConcluir = std::move(aoConcluir);
    Estado().Etapa = 0;
}

void InformarStatusInicializacao(const QString& texto, int etapa) {
    std::function<void(const QString&)> aoInformar;
    {
        std::lock_guard lock(Estado().Mutex);
        // The stage never goes back: after 3, a report with 1 leaves 3, though its text is still
        // shown.
        if (etapa > Estado().Etapa) Estado().Etapa = etapa;
        aoInformar = Estado().AoInformar;
    }
    RegistrarLogValidacao(QStringLiteral("SPLASH ") + texto);
    if (aoInformar) aoInformar(texto);
}

int EtapaStatusInicializacao() {
    std::lock_guard lock(Estado().Mutex);
    return Estado().Etapa;
}

void ConcluirStatusInicializacao() {
    std::function<void()> aoConcluir;
    {
        std::lock_guard lock(Estado().Mutex);
        aoConcluir = Estado().AoConcluir;
    }
    if (aoConcluir) aoConcluir();
}

void ConfigurarEditorConfiguracaoInicial(TEditorConfiguracaoInicial editor) {
    std::lock_guard lock(Estado().Mutex);
    Estado().Editor = std::move(editor);
}

TEditorConfiguracaoInicial EditorConfiguracaoInicial() {
    std::lock_guard lock(Estado().Mutex);
    // A copy, empty when none was configured; InicializarInterno raises on that.
    return Estado().Editor;
}

} // namespace Kestro::PDV::Infraestrutura
