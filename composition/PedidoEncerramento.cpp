/*
 * Turns SIGTERM and SIGINT into a call on the main thread: the handler writes a byte to a
 * non-blocking pipe, whose notifier drains it and runs the callback.
 */
#include "composition/PedidoEncerramento.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Composicao {

namespace {

int gPipe[2] = {-1, -1};
bool gAtivo = false;

void AoSinal(int) {
    // write may change errno, which the interrupted code may be about to read.
    const int erro = errno;
    const char c = 'E';
    // Async-signal-safe: one byte; a full pipe already holds a request.
    (void)!::write(gPipe[1], &c, 1);
    errno = erro;
}

void Instalar(void (*acao)(int)) {
    struct sigaction sa {};
    sa.sa_handler = acao;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGINT, &sa, nullptr);
}

} // namespace

TPedidoEncerramentoSistema::TPedidoEncerramentoSistema(std::function<void()> aoPedir) : FAoPedir(std::move(aoPedir)) {
    if (gAtivo) throw EInvalidOpException(QStringLiteral("Pedido de encerramento do sistema ja instalado"));
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw EInvalidOpException(QStringLiteral("Nao foi possivel preparar o encerramento pelo sistema"));
    FAviso = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(FAviso, &QSocketNotifier::activated, this, [this] {
        char lidos[16];
        // Empties the pipe, so several signals waiting together become one call; the non-blocking
        // read ends the loop.
        while (::read(gPipe[0], lidos, sizeof lidos) > 0) {
        }
        if (FAoPedir) FAoPedir();
    });
    // Set after the pipe and the notifier exist, since Reinstalar relies on it.
    gAtivo = true;
    Instalar(AoSinal);
}

TPedidoEncerramentoSistema::~TPedidoEncerramentoSistema() {
    // Comes before the descriptors are closed, so the handler no longer writes to them.
    Instalar(SIG_DFL);
    gAtivo = false;
    delete FAviso;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TPedidoEncerramentoSistema::Reinstalar() {
    if (gAtivo) Instalar(AoSinal);
}

} // namespace Kestro::PDV::Composicao
