/*
 * Paints a flat translucent panel that swallows mouse presses and releases, and links message
 * windows to the native window of their owner. The link works on window handles, so both sides
 * need one before it can be set.
 */
#include "foundation/messages/Fundo.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWindow>

namespace Kestro::Mensagens {

void DefinirJanelaTransitoria(QWidget* janela, QWidget* dono) {
    if (!janela || !dono) return;
    QWidget* topo = dono->window();
    // Asking for winId creates the native window; before that a widget not yet shown has no
    // windowHandle to link.
    janela->winId();
    if (topo->windowHandle() && janela->windowHandle()) janela->windowHandle()->setTransientParent(topo->windowHandle());
}

TfrmMensagemFundoVCL::TfrmMensagemFundoVCL()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QStringLiteral("frmMensagemFundo"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setWindowOpacity(38.0 / 255.0);
}

void TfrmMensagemFundoVCL::DefinirDonoPopup(QWidget* dono) {
    FDonoPopup = dono;
    DefinirJanelaTransitoria(this, dono);
}

void TfrmMensagemFundoVCL::ExibirSemAtivar() { show(); }

void TfrmMensagemFundoVCL::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(18, 47, 68));
}

void TfrmMensagemFundoVCL::mousePressEvent(QMouseEvent* e) { e->accept(); }
void TfrmMensagemFundoVCL::mouseReleaseEvent(QMouseEvent* e) { e->accept(); }

} // namespace Kestro::Mensagens
