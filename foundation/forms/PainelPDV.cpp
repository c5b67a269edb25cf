/*
 * Paints the screens' backgrounds, clips widgets to rounded corners and draws labels that cut long
 * text. TPainelPDV keeps its colours and callbacks as state that paintEvent reads on each repaint,
 * so whatever the callbacks capture must live as long as they stay set. Rounding is a mask made
 * for one size, which is why resizeEvent builds it again.
 */
#include "foundation/forms/PainelPDV.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <algorithm>

#include "foundation/messages/Aparencia.h"

namespace Kestro::PDV::Apresentacao {

QFont FonteTela(int pixels, bool negrito) { return Mensagens::FontePDV(pixels, negrito); }

// The corner value is the full width of the corner's ellipse, so 12 curves each corner with a
// radius of 6 pixels. Zero or less takes the mask off.
void ArredondarCartao(QWidget* controle, int canto) {
    if (!controle || controle->width() <= 0 || controle->height() <= 0) return;
    if (canto <= 0) {
        controle->clearMask();
        return;
    }
    QPainterPath caminho;
    caminho.addRoundedRect(QRectF(0, 0, controle->width() + 1, controle->height() + 1), canto / 2.0, canto / 2.0);
    controle->setMask(QRegion(caminho.toFillPolygon().toPolygon()));
}

TRotuloReticencias::TRotuloReticencias(QWidget* pai) : QLabel(pai) {}

QString TRotuloReticencias::TextoDesenhado() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void TRotuloReticencias::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(foregroundRole()));
    // QLabel's own painting is not called, so markup would show as plain characters and a line
    // break starts no new line.
    p.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, TextoDesenhado());
}

TQuadroOrientacao::TQuadroOrientacao(QWidget* pai) : QWidget(pai) {
    const Mensagens::TCoresOrientacao cores = Mensagens::CoresOrientacao(Mensagens::tmInformacao);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, cores.Tinta);
    setPalette(p);
}

void TQuadroOrientacao::paintEvent(QPaintEvent*) {
    const Mensagens::TCoresOrientacao cores = Mensagens::CoresOrientacao(Mensagens::tmInformacao);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cores.Fundo);
    p.drawRoundedRect(QRectF(rect()), 7, 7);
    p.setBrush(cores.Tinta);
    // The bar stops 5 pixels short of both ends: a box 40 high gets a bar of 30, and one under 10
    // gets none.
    p.drawRect(QRectF(0, 5, 3, std::max(0, height() - 10)));
}

TPainelPDV::TPainelPDV(const QColor& fundo, QWidget* pai) : QWidget(pai), FFundo(fundo) {
    setAttribute(Qt::WA_StyledBackground, false);
}

void TPainelPDV::SetFundo(const QColor& fundo) {
    if (fundo == FFundo) return;
    FFundo = fundo;
    update();
}

void TPainelPDV::SetCanto(int canto) {
    FCanto = canto;
    AplicarCanto();
}

void TPainelPDV::SetGradiente(const QColor& inicio, const QColor& fim, std::function<int()> limite) {
    FGradiente = true;
    FInicio = inicio;
    FFim = fim;
    FLimite = std::move(limite);
    update();
}

void TPainelPDV::SemGradiente() {
    FGradiente = false;
    update();
}

void TPainelPDV::AplicarCanto() { ArredondarCartao(this, FCanto); }

void TPainelPDV::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    AplicarCanto();
}

void TPainelPDV::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (!FGradiente) {
        p.fillRect(rect(), FFundo);
    } else {
        // With a width of 300, a limit of 200 leaves 100 solid pixels, 500 becomes 300 and 0
        // becomes 1. The inner max keeps the upper bound of clamp from falling below its lower one
        // on an empty panel.
        const int x = FLimite ? std::clamp(FLimite(), 1, std::max(1, width())) : width();
        if (x < width()) p.fillRect(QRect(x, 0, width() - x, height()), FFim);
        QLinearGradient g(0, 0, x, 0);
        g.setColorAt(0, FInicio);
        g.setColorAt(1, FFim);
        p.fillRect(QRect(0, 0, x, height()), g);
    }
    if (FPintura) FPintura(p);
}

} // namespace Kestro::PDV::Apresentacao
