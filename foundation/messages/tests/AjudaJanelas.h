#pragma once
// Drives the real windows in tests: finds them among the top-level widgets and
// acts on a modal one from a timer, since its own event loop holds the caller.
#include <QApplication>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/messages/Control.h"
#include "testsupport/TesteJanelas.h"

namespace Kestro::Mensagens::Teste {

template <class T>
T* JanelaVisivel(const std::function<bool(T*)>& filtro = {}) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<T*>(w);
        if (t && t->isVisible() && (!filtro || filtro(t))) return t;
    }
    return nullptr;
}

using Kestro::Teste::AoAbrir;

// Key press where the operator's keyboard would send it.
inline void Tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QTest::keyClick(alvo, Qt::Key(tecla), mods);
}

inline void UsarRegionalBrasil() { QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

// Fresh framework state for each test: Brazilian regional settings, no hooks,
// an empty history of 100, no preferences, not terminating.
class TesteComJanelas : public ::testing::Test {
protected:
    void SetUp() override {
        UsarRegionalBrasil();
        LimparGanchos();
        TMensagemControl::DefinirTerminando(false);
        TMensagemControl::ConfigurarHistorico(100);
        TMensagemControl::LimparHistorico();
        TMensagemControl::LimparPreferencias();
    }
    void TearDown() override {
        LimparGanchos();
        TMensagemControl::DefinirTerminando(false);
        TMensagemControl::FecharNotificacoes();
        QCoreApplication::processEvents();
    }
    static void LimparGanchos() {
        TMensagemControl::DefinirContextoMensagem(nullptr);
        TMensagemControl::DefinirOperadorMensagem(QString());
        TMensagemControl::DefinirCabecalhoDiagnostico(nullptr);
        TMensagemControl::DefinirSanitizarDiagnostico(nullptr);
        TMensagemControl::DefinirAreaMensagem(nullptr);
    }
};

} // namespace Kestro::Mensagens::Teste
