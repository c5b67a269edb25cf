#pragma once
// The checkout window in the tests: created over a test database, shown
// offscreen without a border at a chosen client size, with its queued first
// show run; and the modal windows it opens answered from a timer.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "checkout/BotaoVisualPDV.h"
#include "foundation/forms/PainelPDV.h"
#include "checkout/TelaPrincipal.h"
#include "foundation/messages/Control.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::PDV::Apresentacao::Teste {

using Kestro::Mensagens::Teste::AoAbrir;

// The texts of a message window (title, description, guidance, details), each followed by "|".
QString TextoMensagem(QWidget* janela);
// Closes a message window with its primary (true) or secondary button.
void Responder(QWidget* janela, bool primario);

class FixtureTela : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Creates the window at that client size, shows it and runs its first show.
    TFrmKestroVevUVU& Mostrar(int largura = 1008, int altura = 690);
    void Processar(int ms = 0);
    template <class T>
    T* Filho(const char* nome) const {
        return FTela->findChild<T*>(QString::fromLatin1(nome));
    }
    QString Texto(const char* rotulo) const { return Filho<QLabel>(rotulo)->text(); }

    std::unique_ptr<TTelaPrincipalTeste> FAmbiente;
    std::unique_ptr<TFrmKestroVevUVU> FTela;
    TOpcoesTelaTeste FOpcoes;
};

using Kestro::Mensagens::Teste::PastaCapturas;
// The window with its open dialogs drawn over it, as the operator sees it.
QImage CapturarTela(QWidget* tela, QWidget* sobreposta = nullptr);

} // namespace Kestro::PDV::Apresentacao::Teste
