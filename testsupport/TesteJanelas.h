#pragma once
// Drives real windows in tests: a modal window holds the caller in its own
// event loop, so what the operator would do in it runs from a timer once the
// window shows up. Header only; the test links Qt Widgets.
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace Kestro::Teste {

// Runs acao once a visible top-level window of class T (passing filtro)
// shows up. After five seconds the test fails and every window of that class
// is hidden, which ends a modal loop that would otherwise hang the test.
template <class T>
void AoAbrir(std::function<void(T*)> acao, std::function<bool(T*)> filtro = {}) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(timer, &QTimer::timeout, [timer, relogio, acao, filtro] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* t = qobject_cast<T*>(w);
            if (t && t->isVisible() && (!filtro || filtro(t))) {
                timer->stop();
                timer->deleteLater();
                acao(t);
                return;
            }
        }
        if (relogio->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "a janela esperada nao apareceu";
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<T*>(w)) w->hide();
        }
    });
    timer->start();
}

} // namespace Kestro::Teste
