#pragma once
// The program's widget style: Fusion with the keyboard focus always marked.
// Fusion draws the focus of buttons, combos and list items only after a Tab
// in the same window, so an operator who reaches a window by a shortcut sees
// no focus at all; here every focused control shows a solid frame in the
// highlight colour, whichever way the focus arrived.
#include <QProxyStyle>

namespace Kestro::PDV::Apresentacao {

class TEstiloFocoVisivel : public QProxyStyle {
public:
    TEstiloFocoVisivel();

    void drawPrimitive(PrimitiveElement elemento, const QStyleOption* opcao, QPainter* p,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement elemento, const QStyleOption* opcao, QPainter* p,
                     const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl controle, const QStyleOptionComplex* opcao, QPainter* p,
                            const QWidget* widget = nullptr) const override;
};

} // namespace Kestro::PDV::Apresentacao
