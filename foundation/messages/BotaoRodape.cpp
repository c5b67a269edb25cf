/*
 * Paints the footer button by hand in the colours its dialog supplies. The background comes first,
 * then the rounded body and the focus ring, and the caption last, in one of two layouts.
 * Structured dialogs may put an icon before the caption; in the others a key name in brackets is
 * taken out of the caption and drawn in a small box beside it.
 */
#include "foundation/messages/BotaoRodape.h"

#include <QPainter>
#include <algorithm>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Suavizacao.h"

namespace Kestro::Mensagens {

namespace {
const QColor CorRodape(250, 251, 249);
}

TBotaoRodape::TBotaoRodape(QWidget* pai) : QPushButton(pai) {}

void TBotaoRodape::paintEvent(QPaintEvent*) {
    // Looked up on each paint. In another kind of window the cast gives null, and the fixed
    // colours and the unstructured layout apply.
    auto* dono = qobject_cast<TfrmMensagemVCL*>(window());
    const TCoresBotao c = dono ? dono->CoresBotao(this) : TCoresBotao{Qt::white, Qt::gray, Qt::black, Qt::blue};
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), CorRodape);
    // The margin of 4 leaves room for the focus ring, which runs 1 pixel inside the edge.
    const QRectF corpo = QRectF(rect()).adjusted(4, 4, -4, -4);
    p.setPen(QPen(c.Borda, 1));
    p.setBrush(c.Fundo);
    p.drawRoundedRect(corpo, 6, 6);
    if (hasFocus()) {
        p.setPen(QPen(c.Foco, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 9, 9);
    }
    QRect areaTexto = rect().adjusted(8, 0, -8, 0);
    QString legenda = text();
    QString tecla;
    const bool estruturada = dono && dono->Estruturada();
    if (!estruturada && legenda.contains(QLatin1Char('['))) {
        // A caption "Sim [F2]" is split into "Sim" and "F2".
        const int abre = legenda.indexOf(QLatin1Char('['));
        tecla = legenda.mid(abre + 1).remove(QLatin1Char(']')).trimmed();
        legenda = legenda.left(abre).trimmed();
    }
    if (estruturada && ExibirIcone) {
        QImage icone = IconeTipo(Icone == tmAviso || Icone == tmErro || Icone == tmConfirmar || Icone == tmAguardar
                                     ? Icone
                                     : tmInformacao);
        // The 46-pixel picture is drawn at 20 pixels from x = 8, so moving the text from 8 to 38
        // leaves a gap of 10.
        TPngSuavizado(icone).Draw(p, QRect(8, (height() - 20) / 2, 20, 20));
        areaTexto.setLeft(areaTexto.left() + 30);
    }
    p.setPen(c.Texto);
    const QString visivel = fontMetrics().elidedText(legenda, Qt::ElideRight, areaTexto.width());
    if (tecla.isEmpty()) {
        p.drawText(areaTexto, Qt::AlignCenter | Qt::TextSingleLine, visivel);
        return;
    }
    QFont pequena = font();
    pequena.setBold(false);
    pequena.setPointSize(8);
    const QFontMetrics fmPequena(pequena);
    const int larguraTecla = fmPequena.horizontalAdvance(tecla) + 10;
    const int total = fontMetrics().horizontalAdvance(visivel) + 8 + larguraTecla;
    // Centres caption and key box as one group: a width of 120 and a total of 80 give x = 20. A
    // group too wide for the button starts at 8 instead of left of the edge.
    const int x = std::max(8, (width() - total) / 2);
    p.drawText(QRect(x, 0, total, height()), Qt::AlignLeft | Qt::AlignVCenter, visivel);
    const QRect caixa(x + fontMetrics().horizontalAdvance(visivel) + 8, (height() - 21) / 2, larguraTecla, 21);
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(caixa, 3, 3);
    // Changed only now, because the caption above needs the button's own font.
    p.setFont(pequena);
    p.drawText(caixa, Qt::AlignCenter, tecla);
}

} // namespace Kestro::Mensagens
