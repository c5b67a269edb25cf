#pragma once
// Drives the real windows in tests, for any area: finds them among the
// top-level widgets and acts on a modal one from a timer, since its own event
// loop holds the caller.
#include <QApplication>
#include <QColor>
#include <QElapsedTimer>
#include <QLocale>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "foundation/messages/Control.h"

namespace Kestro::Mensagens::Teste {

template <class T>
T* JanelaVisivel(const std::function<bool(T*)>& filtro = {}) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* t = qobject_cast<T*>(w);
        if (t && t->isVisible() && (!filtro || filtro(t))) return t;
    }
    return nullptr;
}

// Runs acao once a visible window of class T (passing filtro) shows up. After
// five seconds the test fails and every visible window of that class is hidden,
// which ends a modal loop that would otherwise hang the test.
template <class T>
void AoAbrir(std::function<void(T*)> acao, std::function<bool(T*)> filtro = {}) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(timer, &QTimer::timeout, [timer, relogio, acao, filtro] {
        if (T* janela = JanelaVisivel<T>(filtro)) {
            timer->stop();
            timer->deleteLater();
            acao(janela);
            return;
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

// While it lives, a dialog left open for longer than `limiteMs` (no test
// answered it) fails the test and is closed, so an unexpected modal box ends
// the test instead of holding it until its time-out.
class TGuardaDialogos {
public:
    explicit TGuardaDialogos(int limiteMs = 2000);
    ~TGuardaDialogos();
    TGuardaDialogos(const TGuardaDialogos&) = delete;
    TGuardaDialogos& operator=(const TGuardaDialogos&) = delete;

private:
    QTimer* FTimer;
};

// While it lives, the addresses of a scheme that the program hands to the
// desktop (QDesktopServices::openUrl) are kept here instead of opened.
class TUrlsAbertas : public QObject {
    Q_OBJECT
public:
    explicit TUrlsAbertas(QString esquema);
    ~TUrlsAbertas() override;
    QList<QUrl> Urls;
public slots:
    void Abrir(const QUrl& url);

private:
    QString FEsquema;
};

// Key press where the operator's keyboard would send it.
void Tecla(QWidget* janela, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier);

void UsarRegionalBrasil();

// Runs acao once pronto holds (polled every 10 ms), or after five seconds
// whatever pronto says, so the test goes on to its own checks.
void Quando(std::function<bool()> pronto, std::function<void()> acao);


// A message window's title in full (its header elides a long one) and its
// description, as "title|description|".
QString TextoMensagem(QWidget* janela);

// Clicks the named button of a window; fails the test when it is missing.
void Clicar(QWidget* janela, const char* botao);

// Answers the next message window whose TextoMensagem holds `trecho` with its
// first button, keeping that text in `texto` when given.
void ResponderMensagem(const QString& trecho, QString* texto = nullptr);

// What the operator sees of a widget (of `area` of it, in its coordinates,
// when given), read from its window as drawn now: the colour most of its
// pixels take (its background under texts and frames), and how many of its
// pixels have exactly a colour (a text's ink).
QColor CorPredominante(QWidget* widget, const QRect& area = {});
int PixelsDaCor(QWidget* widget, const QColor& cor, const QRect& area = {});

// The build tree's screenshot folder (created when missing).
QString PastaCapturas();
// A window as drawn now, saved as `nome` in that folder; a failed grab or
// save fails the test.
void SalvarCaptura(QWidget& janela, const QString& nome);

// Fresh framework state for each test: Brazilian regional settings, no hooks,
// an empty history of 100, no preferences, not terminating.
class TesteComJanelas : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    static void LimparGanchos();
};

} // namespace Kestro::Mensagens::Teste
