#include "foundation/messages/PreVisualizacaoTeclas.h"

#include <QChildEvent>
#include <QKeyEvent>
#include <QWidget>

namespace Kestro::Mensagens {

TPreVisualizacaoTeclas::TPreVisualizacaoTeclas(QWidget* janela, std::function<bool(QKeyEvent*)> tratar)
    : QObject(janela), FTratar(std::move(tratar)) {
    Instalar(janela);
}

void TPreVisualizacaoTeclas::Instalar(QObject* objeto) {
    if (!objeto->isWidgetType()) return;
    objeto->removeEventFilter(this);
    objeto->installEventFilter(this);
    for (QObject* filho : objeto->children()) Instalar(filho);
}

bool TPreVisualizacaoTeclas::eventFilter(QObject* alvo, QEvent* evento) {
    if (evento->type() == QEvent::ChildAdded) {
        Instalar(static_cast<QChildEvent*>(evento)->child());
    } else if (evento->type() == QEvent::KeyPress && FTratar) {
        // Keys of another window (a child window of this one) are not ours.
        auto* w = qobject_cast<QWidget*>(alvo);
        if (w && w->window() != parent()) return false;
        return FTratar(static_cast<QKeyEvent*>(evento));
    }
    return false;
}

} // namespace Kestro::Mensagens
