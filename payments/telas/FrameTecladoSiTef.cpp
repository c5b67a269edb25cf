#include "payments/telas/FrameTecladoSiTef.h"

#include <QEvent>
#include <QPainter>
#include <QToolButton>

namespace Kestro::PDV::Pagamentos {

TFraSiTefTeclado::TFraSiTefTeclado(QWidget* Pai) : TFraEntradaTouchPDV(Pai) {
    setObjectName(QStringLiteral("Teclado"));
    SetTeclasZeros(true);
    SetLegendaConclusao(QStringLiteral("OK"));
    SetSimbolos(QStringLiteral("1234567890áéíóúãõâêôà!?.,/-@"));
    SetLarguraNumerica(263);
    for (const char* nome : {"pnlNumerico", "pnlTexto"})
        if (QWidget* painel = findChild<QWidget*>(QString::fromLatin1(nome))) painel->installEventFilter(this);
    for (QToolButton* b : findChildren<QToolButton*>())
        b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; color: #193D4C; }"));
}

// The panel behind the flat keys: its background and a white rounded box under every visible key.
bool TFraSiTefTeclado::eventFilter(QObject* Alvo, QEvent* Evento) {
    if (Evento->type() == QEvent::Paint) {
        auto* painel = static_cast<QWidget*>(Alvo);
        QPainter p(painel);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(painel->rect(), QColor(240, 243, 239));
        p.setPen(QColor(201, 215, 213));
        p.setBrush(Qt::white);
        for (const QToolButton* b : painel->findChildren<QToolButton*>(QString(), Qt::FindDirectChildrenOnly))
            if (!b->isHidden()) p.drawRoundedRect(QRectF(b->geometry()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
    }
    return TFraEntradaTouchPDV::eventFilter(Alvo, Evento);
}

} // namespace Kestro::PDV::Pagamentos
