#pragma once
// Serves the application's event loop (the scheduler's questions arrive
// there) until a condition holds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

namespace Kestro::PDV::Fiscal::Teste {

// False when `ms` passed first.
inline bool Aguardar(const std::function<bool()>& condicao, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!condicao()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

} // namespace Kestro::PDV::Fiscal::Teste
