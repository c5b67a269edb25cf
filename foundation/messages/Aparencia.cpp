/*
 * Supplies the fonts, colours and drawn pictures that the message windows share, without image
 * files. The pictures use fixed design coordinates, either in a new image or on a painter owned by
 * the caller, whose state is then saved and restored. The high-contrast flag is the only state
 * that changes; it is atomic, so threads may read and set it without a lock. Nothing here consults
 * it while drawing, so honouring it is up to the callers.
 */
#include "foundation/messages/Aparencia.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <atomic>

namespace Kestro::Mensagens {

namespace {
std::atomic<bool> gAltoContraste{false};
}

QStringList FamiliasFontePDV() {
    return {QStringLiteral("Segoe UI"), QStringLiteral("Nimbus Sans"), QStringLiteral("DejaVu Sans")};
}

void DefinirFamiliaPDV(QFont& fonte, const QString& familia) {
    QStringList familias = FamiliasFontePDV();
    // A family already in the list, in whatever letter case, is not added twice, so the default
    // argument leaves the list as it is.
    if (!familia.isEmpty() && !familias.contains(familia, Qt::CaseInsensitive)) familias.prepend(familia);
    fonte.setFamilies(familias);
}

QFont FontePDV(int pixels, bool negrito) {
    QFont f;
    DefinirFamiliaPDV(f);
    // Qt rejects a pixel size of zero or less, so a size scaled down that far is raised to 1.
    f.setPixelSize(std::max(1, pixels));
    f.setBold(negrito);
    return f;
}

bool AltoContrasteSistema() { return gAltoContraste.load(); }
void DefinirAltoContraste(bool ativo) { gAltoContraste = ativo; }

TCoresOrientacao CoresOrientacao(TTipoMensagem tipo) {
    switch (tipo) {
    case tmAviso: return {QColor(255, 244, 220), QColor(172, 114, 16)};
    case tmInformacao: return {QColor(229, 243, 237), QColor(23, 107, 82)};
    case tmErro: return {QColor(251, 235, 238), QColor(167, 46, 68)};
    case tmSucesso: return {QColor(229, 244, 229), QColor(39, 109, 39)};
    // Both kinds take the blue pair after the switch. Without a default label the compiler can
    // warn when a new kind is left out.
    case tmConfirmar:
    case tmAguardar: break;
    }
    return {QColor(232, 242, 248), QColor(32, 87, 117)};
}

QColor CorNotificacao(TTipoMensagem tipo) {
    switch (tipo) {
    case tmAviso: return QColor(172, 114, 16);
    case tmErro: return QColor(167, 46, 68);
    case tmSucesso: return QColor(39, 109, 39);
    // Information, confirmation and waiting are all green here, whereas CorIcone paints the last
    // two blue.
    default: return QColor(23, 107, 82);
    }
}

namespace {

QColor CorIcone(TTipoMensagem tipo) {
    // Bands and icons: success uses the information pictures.
    switch (tipo) {
    case tmAviso: return QColor(172, 114, 16);
    case tmErro: return QColor(167, 46, 68);
    case tmInformacao:
    case tmSucesso: return QColor(23, 107, 82);
    default: return QColor(32, 87, 117);
    }
}

void Glifo(QPainter& p, TTipoMensagem tipo) {
    QFont f = p.font();
    f.setPixelSize(28);
    f.setBold(true);
    p.setFont(f);
    const QRect caixa(0, 0, 46, 46);
    switch (tipo) {
    case tmErro:
        p.drawLine(QPointF(15, 15), QPointF(31, 31));
        p.drawLine(QPointF(31, 15), QPointF(15, 31));
        break;
    case tmAviso: p.drawText(caixa, Qt::AlignCenter, QStringLiteral("!")); break;
    case tmConfirmar: p.drawText(caixa, Qt::AlignCenter, QStringLiteral("?")); break;
    // Qt counts angles in sixteenths of a degree, anticlockwise from three o'clock. The arc starts
    // at the top and covers 270 degrees, leaving the upper right quarter open.
    case tmAguardar: p.drawArc(QRectF(13, 13, 20, 20), 90 * 16, 270 * 16); break;
    default: p.drawText(caixa, Qt::AlignCenter, QStringLiteral("i")); break;
    }
}

} // namespace

QImage IconeTipo(TTipoMensagem tipo) {
    QImage img(46, 46, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so the corners outside the disc must be cleared first.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(CorIcone(tipo));
    p.drawEllipse(QRectF(1, 1, 44, 44));
    // Set only after the disc, which is drawn without an outline. The same pen serves the lines
    // and the text of the glyph.
    p.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
    Glifo(p, tipo);
    return img;
}

QImage FaixaTipo(TTipoMensagem tipo) {
    QImage img(256, 5, QImage::Format_ARGB32_Premultiplied);
    img.fill(CorIcone(tipo));
    return img;
}

void DesenharIconeNotificacao(QPainter& p, TTipoMensagem tipo, QColor cor, QColor glifo) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(cor);
    // A circle 38 wide centred on (20, 20), which leaves one unit of the 40 x 40 box for the
    // smoothed edge.
    p.drawEllipse(QRectF(QPointF(1, 1), QPointF(39, 39)));
    p.setPen(QPen(glifo, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    if (tipo == tmSucesso) {
        const QPointF marca[] = {{10, 21}, {17, 28}, {30, 13}};
        p.drawPolyline(marca, 3);
    } else if (tipo == tmErro) {
        p.drawLine(QPointF(13, 13), QPointF(27, 27));
        p.drawLine(QPointF(27, 13), QPointF(13, 27));
    } else {
        // The long stroke is the stem of the exclamation mark and the short one below it is its
        // dot.
        p.drawLine(QPointF(20, 12), QPointF(20, 23));
        p.drawLine(QPointF(20, 27), QPointF(20, 29));
    }
    p.restore();
}

void DesenharMarcaSucesso(QPainter& p, QColor disco, QColor marca) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(disco);
    p.drawEllipse(QRectF(0, 0, 40, 40));
    p.setPen(QPen(marca, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QPointF pontos[] = {{10, 21}, {17, 28}, {30, 13}};
    p.drawPolyline(pontos, 3);
    p.restore();
}

// A zero denominator gives 0. The product is formed in 64 bits and the quotient is narrowed to
// int, so both must fit.
int DividirArredondandoPar(qint64 valor, qint64 numerador, qint64 denominador) {
    if (denominador == 0) return 0;
    const qint64 n = valor * numerador;
    qint64 q = n / denominador;
    qint64 r = n % denominador;
    // C++ division truncates towards zero and the remainder takes the sign of n, so only its size
    // is compared.
    if (r < 0) { r = -r; }
    const qint64 dobro = 2 * r, d = denominador < 0 ? -denominador : denominador;
    const bool negativo = (n < 0) != (denominador < 0);
    // Half cases move away from zero only when q is odd: 5/2 has q = 2 and stays 2, 7/2 has q = 3
    // and becomes 4, and -7/2 has q = -3 and becomes -4.
    if (dobro > d || (dobro == d && (q % 2 != 0))) q += negativo ? -1 : 1;
    return int(q);
}

} // namespace Kestro::Mensagens
