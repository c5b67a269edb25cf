#pragma once
// Panels of the checkout screens: a plain background, optionally with
// rounded corners (a window mask of corner 12 u, as the cards of the design),
// or a band painted with a horizontal gradient that may end in a solid part
// (the header and the total card). Main thread.
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QWidget>
#include <functional>

namespace Kestro::PDV::Apresentacao {

class TPainelPDV : public QWidget {
    Q_OBJECT
public:
    explicit TPainelPDV(const QColor& fundo, QWidget* pai = nullptr);

    void SetFundo(const QColor& fundo);
    [[nodiscard]] QColor Fundo() const { return FFundo; }
    // Rounded corners of that radius in pixels (0: rectangular).
    void SetCanto(int canto);
    // Gradient from `inicio` to `fim`; `limite` answers where the gradient
    // ends and the solid end colour starts (the right edge when empty).
    void SetGradiente(const QColor& inicio, const QColor& fim, std::function<int()> limite = {});
    void SemGradiente();
    // An extra painting step over the background (outlines).
    void SetPintura(std::function<void(QPainter&)> pintura) { FPintura = std::move(pintura); }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void AplicarCanto();

    QColor FFundo;
    int FCanto = 0;
    bool FGradiente = false;
    QColor FInicio, FFim;
    std::function<int()> FLimite;
    std::function<void(QPainter&)> FPintura;
};

// A single-line label that cuts its text with an ellipsis at the end when
// the text is wider than the label (the design's end-ellipsis labels).
class TRotuloReticencias : public QLabel {
    Q_OBJECT
public:
    explicit TRotuloReticencias(QWidget* pai = nullptr);
    // The text as drawn.
    [[nodiscard]] QString TextoDesenhado() const;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The screens' font: "Segoe UI" where it exists, else the closest
// metric-compatible sans, at a pixel size.
[[nodiscard]] QFont FonteTela(int pixels, bool negrito = false);

// Rounded corners of the radius on any widget (its mask); a widget without
// size keeps its rectangle.
void ArredondarCartao(QWidget* controle, int canto);

} // namespace Kestro::PDV::Apresentacao
