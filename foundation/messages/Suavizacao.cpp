#include "foundation/messages/Suavizacao.h"

#include <QPainter>

namespace Kestro::Mensagens {

void TPngSuavizado::SetImagem(const QImage& imagem) {
    FImagem = imagem;
    FCopia = QImage();
}

void TPngSuavizado::Draw(QPainter& p, const QRect& alvo) {
    FUsouCopia = false;
    if (FImagem.isNull() || alvo.width() <= 0 || alvo.height() <= 0) return;
    if (alvo.size() == FImagem.size()) {
        p.drawImage(alvo.topLeft(), FImagem);
        return;
    }
    if (FCopia.size() != alvo.size()) {
        FCopia = FImagem.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .scaled(alvo.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (FCopia.isNull()) {
        // Scaling failed (no memory): draw stretched as before.
        p.drawImage(alvo, FImagem);
        return;
    }
    p.drawImage(alvo.topLeft(), FCopia);
    FUsouCopia = true;
}

} // namespace Kestro::Mensagens
