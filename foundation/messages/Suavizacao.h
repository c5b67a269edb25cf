#pragma once
// A picture drawn at another size through a smoothed, cached copy (the icons
// of the message windows and base forms look clean at any size).
#include <QImage>
#include <QRect>

class QPainter;

namespace Kestro::Mensagens {

class TPngSuavizado {
public:
    TPngSuavizado() = default;
    explicit TPngSuavizado(QImage imagem) : FImagem(std::move(imagem)) {}

    const QImage& Imagem() const { return FImagem; }
    // Changing the picture drops the cached copy.
    void SetImagem(const QImage& imagem);
    // At the picture's own size draws it directly; otherwise draws the cached
    // copy of the target size (made once with smooth scaling).
    void Draw(QPainter& p, const QRect& alvo);
    // Whether the last Draw used the cached copy (what a caller can check).
    bool UsouCopia() const { return FUsouCopia; }
    QSize TamanhoCopia() const { return FCopia.size(); }

private:
    QImage FImagem;
    QImage FCopia;
    bool FUsouCopia = false;
};

} // namespace Kestro::Mensagens
