/*
 * Plays a queue of keyboard steps against whichever window is active. Em, EmTitulo and Quando
 * append steps; Executar or Iniciar starts the clock and the timer, and Tique then polls the
 * condition of the front step. When it holds, the step leaves the queue and its action is posted
 * to the event loop, where it can type through Digitar and Pressionar. Falhar empties the queue,
 * and later ticks then do nothing.
 */
#include "testsupport/janelas/RoteiroTeclado.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

#include "testsupport/janelas/JanelasTeste.h"

namespace Kestro::Mensagens::Teste {

QWidget* AlvoTeclado() {
    if (QWidget* foco = QApplication::focusWidget()) return foco;
    return QApplication::activeWindow();
}

void Digitar(const QString& texto) {
    for (const QChar c : texto) {
        // Looked up again for each character, since one key may move the focus or open another
        // window.
        QWidget* alvo = AlvoTeclado();
        if (!alvo) return;
        QTest::keyClicks(alvo, QString(c));
    }
}

void Pressionar(int tecla, Qt::KeyboardModifiers mods) {
    if (QWidget* alvo = AlvoTeclado()) QTest::keyClick(alvo, Qt::Key(tecla), mods);
}

QList<QWidget*> ParadasDeTab(QWidget* inicio, int maximo) {
    QList<QWidget*> paradas;
    if (!inicio) return paradas;
    inicio->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < maximo; ++i) {
        QWidget* foco = QApplication::focusWidget();
        // The first pass normally finds inicio itself, so the return to it is tested from the
        // second on. With A, B and C in the chain, three Tabs bring the focus back to A and the
        // list is A, B, C. If the focus does not return, maximo ends the loop and widgets may
        // repeat.
        if (!foco || (i > 0 && foco == inicio)) break;
        paradas << foco;
        Pressionar(Qt::Key_Tab);
    }
    return paradas;
}

bool JanelaMostra(QWidget* janela, const QString& texto) {
    if (!janela || !janela->isVisible()) return false;
    if (janela->windowTitle().contains(texto)) return true;
    for (QWidget* w : janela->findChildren<QWidget*>()) {
        // A dialog owned by the window is a window of its own.
        if (!w->isVisible() || w->window() != janela) continue;
        if (auto* l = qobject_cast<QLabel*>(w); l && l->text().contains(texto)) return true;
        // Texts are compared raw, mnemonic included: a button written "Sal&var" does not match
        // "Salvar".
        if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().contains(texto)) return true;
        if (auto* g = qobject_cast<QGroupBox*>(w); g && g->title().contains(texto)) return true;
    }
    return false;
}

TRoteiroTeclado::TRoteiroTeclado(QString nome, int esperaMaximaMs)
    : FNome(std::move(nome)), FEsperaMaxima(esperaMaximaMs) {
    FTimer.setInterval(15);
    QObject::connect(&FTimer, &QTimer::timeout, [this] { Tique(); });
}

TRoteiroTeclado::~TRoteiroTeclado() { FTimer.stop(); }

TRoteiroTeclado& TRoteiroTeclado::Em(const QString& texto, std::function<void(QWidget*)> acao) {
    return Quando(
        QStringLiteral("janela com \"%1\"").arg(texto),
        [texto] { return JanelaMostra(QApplication::activeWindow(), texto); }, std::move(acao));
}

TRoteiroTeclado& TRoteiroTeclado::EmTitulo(const QString& titulo, std::function<void(QWidget*)> acao) {
    return Quando(
        QStringLiteral("janela \"%1\"").arg(titulo),
        [titulo] {
            QWidget* ativa = QApplication::activeWindow();
            return ativa && ativa->isVisible() && ativa->windowTitle() == titulo;
        },
        std::move(acao));
}

TRoteiroTeclado& TRoteiroTeclado::Quando(const QString& descricao, std::function<bool()> pronto,
                                         std::function<void(QWidget*)> acao) {
    FPassos.push_back({descricao, std::move(pronto), std::move(acao)});
    return *this;
}

void TRoteiroTeclado::Tique() {
    if (FFalhou || FPassos.empty()) return;
    if (!FPassos.front().Pronto()) {
        // The wait counts from the start or from the last step taken, not from when this step was
        // added.
        if (FRelogio.elapsed() > FEsperaMaxima)
            Falhar(QStringLiteral("o passo %1 (%2) esperou demais")
                       .arg(FExecutados.size() + 1)
                       .arg(FPassos.front().Descricao));
        return;
    }
    // Taken before it runs: its keys may open a modal window whose loop runs the next steps.
    TPasso passo = std::move(FPassos.front());
    FPassos.pop_front();
    // Noted before the action runs, so a failure inside a modal loop it opens already gives the
    // number of the step after it.
    FExecutados << passo.Descricao;
    FRelogio.restart();
    if (qEnvironmentVariableIsSet("KESTRO_TESTE_ROTEIRO")) {
        QWidget* ativa = QApplication::activeWindow();
        QWidget* foco = QApplication::focusWidget();
        qInfo("%s: passo %d %s | ativa %s \"%s\" | foco %s %s", qPrintable(FNome), int(FExecutados.size()),
              qPrintable(passo.Descricao), ativa ? ativa->metaObject()->className() : "-",
              ativa ? qPrintable(ativa->windowTitle()) : "", foco ? foco->metaObject()->className() : "-",
              foco ? qPrintable(foco->objectName()) : "");
    }
    // From a timer of its own: a modal window the keys open must not hold
    // this timer, whose ticks run the next steps inside that window's loop.
    QTimer::singleShot(0, [acao = std::move(passo.Acao)] { acao(QApplication::activeWindow()); });
}

void TRoteiroTeclado::Falhar(const QString& motivo) {
    // Set before the capture below, which processes events: a tick arriving there sees the failure
    // and returns instead of failing a second time.
    FFalhou = true;
    FPassos.clear();
    QString ativa;
    // Read before the windows are hidden, which could change the active one.
    if (QWidget* janela = QApplication::activeWindow()) {
        ativa = QStringLiteral(" [ativa: %1 \"%2\"]")
                    .arg(QString::fromLatin1(janela->metaObject()->className()), janela->windowTitle());
        SalvarCaptura(*janela, FNome + QStringLiteral("-falha.png"));
    }
    ADD_FAILURE() << (FNome + QStringLiteral(": ") + motivo + ativa).toStdString();
    // Ends the modal loops that wait for keys that will not come.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->isModal()) w->hide();
    // Iniciar leaves the steps to the program's loop, which has to be told to end; Executar leaves
    // its own loop when it sees FFalhou.
    if (FNoLacoDoPrograma) QCoreApplication::exit(1);
}

void TRoteiroTeclado::Iniciar() {
    FNoLacoDoPrograma = true;
    FRelogio.start();
    FTimer.start();
}

bool TRoteiroTeclado::Executar(int ms) {
    FRelogio.start();
    FTimer.start();
    QElapsedTimer total;
    total.start();
    while (!FPassos.empty() && !FFalhou) {
        // Checked only between slices of events: while an action holds a modal loop, processEvents
        // does not return, and just the limit of each step in Tique applies.
        if (total.elapsed() > ms) {
            Falhar(QStringLiteral("o roteiro passou de %1 ms").arg(ms));
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    FTimer.stop();
    return Concluido();
}

} // namespace Kestro::Mensagens::Teste
