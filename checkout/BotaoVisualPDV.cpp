/*
 * Paints a button in one of two layouts, tile or single line, from colours, icon and shortcut kept
 * as fields. The setters only store and ask for a repaint; paintEvent then takes its rectangles
 * and elided caption from the same public methods that outside code can query. Sizes are written
 * for 96 units per inch and scaled by Unidade, so geometry and painting agree only while they
 * share those formulas.
 */
#include "checkout/BotaoVisualPDV.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace Kestro::PDV::Apresentacao {

namespace {
const QColor TextoDesabilitado(0x66, 0x6E, 0x73);
const QColor FundoDesabilitado(0xEA, 0xEE, 0xF0);
} // namespace

TBotaoVisualPDV::TBotaoVisualPDV(QWidget* pai) : QAbstractButton(pai) {
    // Clicking the button leaves the keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::PointingHandCursor);
}

void TBotaoVisualPDV::Configurar(const QColor& fundo, const QColor& tinta, const QString& atalho, bool horizontal) {
    FFundo = fundo;
    FTinta = tinta;
    FAtalho = atalho;
    FHorizontal = horizontal;
    update();
}

void TBotaoVisualPDV::SetIcone(const QPixmap& icone) {
    FIcone = icone;
    update();
}

void TBotaoVisualPDV::SetUnidadeVisual(int unidade) {
    FUnidadeVisual = unidade;
    update();
}

int TBotaoVisualPDV::Unidade() const { return FUnidadeVisual > 0 ? FUnidadeVisual : logicalDpiX(); }

QFont TBotaoVisualPDV::FonteAtalho() const {
    QFont f = font();
    // Integer scaling could reach 0 for a tiny unit, and QFont needs a pixel size above zero.
    f.setPixelSize(std::max(1, 11 * Unidade() / 96));
    return f;
}

QRect TBotaoVisualPDV::RetanguloLegenda() const {
    const int v = Unidade();
    // At unit 96 the icon side a is 17, the margin b 10 and the gap f 5; at 192 they are 34, 20
    // and 10.
    const int a = 17 * v / 96, b = 10 * v / 96, f = b / 2;
    if (FHorizontal) {
        const int tw = fontMetrics().horizontalAdvance(text());
        // Centres icon, gap and caption as one group: width 200 with an 80 pixel caption gives g =
        // 49 and text from x = 71. A caption too long for the button leaves g at 2 and is elided.
        // paintEvent repeats this sum to place the icon, so change both together.
        const int g = std::max(2, (width() - tw - a - f) / 2);
        return QRect(QPoint(g + a + f, 0), QPoint(width() - 2, height() - 1));
    }
    return QRect(QPoint(b, 24 * v / 96), QPoint(width() - f, height() - f));
}

QString TBotaoVisualPDV::LegendaDesenhada() const {
    return fontMetrics().elidedText(text(), Qt::ElideRight, RetanguloLegenda().width());
}

QRect TBotaoVisualPDV::RetanguloAtalho() const {
    if (FAtalho.isEmpty() || FHorizontal) return {};
    const int v = Unidade();
    const int b = 10 * v / 96, f = b / 2;
    const QFontMetrics m(FonteAtalho());
    // Anchored to the right edge, so a longer shortcut grows the badge to the left.
    return QRect(QPoint(width() - b - m.horizontalAdvance(FAtalho) - f, f), QPoint(width() - f, m.height() + f + 2));
}

QSize TBotaoVisualPDV::sizeHint() const {
    const QFontMetrics m = fontMetrics();
    return {m.horizontalAdvance(text()) + 40, m.height() + 20};
}

void TBotaoVisualPDV::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int v = Unidade();
    const int a = 17 * v / 96, b = 10 * v / 96, f = b / 2;
    const bool ativo = isEnabled();
    const QColor fundo = ativo ? FFundo : FundoDesabilitado;
    const QColor tinta = ativo ? FTinta : TextoDesabilitado;

    p.setBrush(fundo);
    p.setPen(isDown() && ativo ? QPen(tinta, 1) : QPen(fundo, 1));
    const qreal canto = 12.0 * v / 96 / 2;
    // The half pixel inset centres the one pixel outline on the pixel grid, which keeps it sharp
    // and inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), canto, canto);

    p.setFont(font());
    p.setPen(tinta);
    if (FHorizontal) {
        const int tw = fontMetrics().horizontalAdvance(text());
        const int g = std::max(2, (width() - tw - a - f) / 2);
        if (!FIcone.isNull()) p.drawPixmap(QRect(g, (height() - a) / 2, a, a), FIcone);
        p.drawText(RetanguloLegenda(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LegendaDesenhada());
        // Horizontal buttons end here and never show the badge, matching the empty rectangle from
        // RetanguloAtalho.
        return;
    }
    if (!FIcone.isNull()) p.drawPixmap(QRect(b, b, a, a), FIcone);
    p.drawText(RetanguloLegenda(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, LegendaDesenhada());
    // Painted last, so the badge stays readable where it overlaps a long caption.
    if (!FAtalho.isEmpty()) {
        p.setFont(FonteAtalho());
        const QRect selo = RetanguloAtalho();
        p.setBrush(Qt::white);
        p.setPen(Qt::white);
        p.drawRoundedRect(selo, 2, 2);
        p.setPen(tinta);
        p.drawText(selo, Qt::AlignCenter, FAtalho);
    }
}

QPixmap IconeVisualPDV(const QColor& tinta, int lado) {
    QPixmap icone(lado, lado);
    icone.fill(Qt::transparent);
    QPainter p(&icone);
    p.setRenderHint(QPainter::Antialiasing);
    // The pen scales with the side: the default 34 gives a 4.25 pixel ring around the centre dot.
    p.setPen(QPen(tinta, lado / 8.0));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(lado / 8.0, lado / 8.0, lado * 0.75, lado * 0.75));
    p.setBrush(tinta);
    p.drawEllipse(QRectF(lado * 0.375, lado * 0.375, lado * 0.25, lado * 0.25));
    return icone;
}

} // namespace Kestro::PDV::Apresentacao
