#pragma once
// A shutdown request of the system (SIGTERM, as at a power-off, or SIGINT)
// ends the checkout program as the operator's Alt+F4 would: the dialogs on
// screen are closed one by one, then the main window, through its own
// two-phase shutdown, without the question a person is asked. The signal
// only wakes the main thread (a byte on a pipe); everything else runs there.
//
// The Firebird client takes SIGTERM and SIGINT over when it starts, to shut
// its engine down, and leaves the program running without a database: the
// handlers are installed again (Reinstalar) once the database is open.
// Main thread; one object per process.
#include <QObject>
#include <functional>

class QSocketNotifier;

namespace Kestro::PDV::Composicao {

class TPedidoEncerramentoSistema final : public QObject {
public:
    // `aoPedir` runs on the main thread at each request.
    explicit TPedidoEncerramentoSistema(std::function<void()> aoPedir);
    // The default actions come back.
    ~TPedidoEncerramentoSistema() override;
    TPedidoEncerramentoSistema(const TPedidoEncerramentoSistema&) = delete;
    TPedidoEncerramentoSistema& operator=(const TPedidoEncerramentoSistema&) = delete;

    // The handlers again, over whatever a library installed since; nothing
    // when no object exists.
    static void Reinstalar();

private:
    std::function<void()> FAoPedir;
    QSocketNotifier* FAviso = nullptr;
};

} // namespace Kestro::PDV::Composicao
