#include "foundation/forms/FocoJanela.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPointer>
#include <QRadioButton>
#include <QWidget>

namespace Kestro::PDV::Apresentacao {

namespace {

// The widget that really gets the focus when `w` is given it.
QWidget* DestinoDoFoco(QWidget* w) {
    while (w && w->focusProxy()) w = w->focusProxy();
    return w;
}

bool PodeReceberTeclas(QWidget* w, QWidget* janela) {
    return w && w->window() == janela && w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus);
}

// A push or tool button: the operator's first keys are meant for a field before the footer's buttons.
bool Botao(QWidget* w) {
    return qobject_cast<QAbstractButton*>(w) && !qobject_cast<QCheckBox*>(w) && !qobject_cast<QRadioButton*>(w);
}

class TFocoAoAtivar : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* alvo, QEvent* evento) override {
        // Sent while Qt activates the window, before it settles the focus: the
        // control given here is the one it keeps.
        if (evento->type() != QEvent::WindowActivate || !alvo->isWidgetType()) return false;
        auto* janela = static_cast<QWidget*>(alvo);
        if (!janela->isWindow() || QApplication::activeWindow() != janela) return false;
        if (QWidget* atual = QApplication::focusWidget(); atual && atual->window() == janela) return false;
        if (QWidget* controle = ControleInicialDaJanela(janela)) controle->setFocus(Qt::ActiveWindowFocusReason);
        return false;
    }
};

QPointer<TFocoAoAtivar> gFocoAoAtivar;

} // namespace

QWidget* ControleInicialDaJanela(QWidget* Janela) {
    if (!Janela) return nullptr;
    if (QWidget* proprio = DestinoDoFoco(Janela->focusWidget()); PodeReceberTeclas(proprio, Janela)) return proprio;
    QWidget* primeiroBotao = nullptr;
    for (QWidget* w = Janela->nextInFocusChain(); w && w != Janela; w = w->nextInFocusChain()) {
        QWidget* destino = DestinoDoFoco(w);
        if (!PodeReceberTeclas(destino, Janela)) continue;
        if (!Botao(destino)) return destino;
        if (!primeiroBotao) primeiroBotao = destino;
    }
    return primeiroBotao;
}

void InstalarFocoAoAtivar() {
    if (gFocoAoAtivar || !qApp) return;
    gFocoAoAtivar = new TFocoAoAtivar(qApp);
    qApp->installEventFilter(gFocoAoAtivar);
}

} // namespace Kestro::PDV::Apresentacao
