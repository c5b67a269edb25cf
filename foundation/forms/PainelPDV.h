#pragma once
// Panels of the program's screens, drawn as the checkout window draws its
// own: a plain background, optionally with rounded corners (a window mask of
// corner 12 u, as the cards of the design), or a band painted with a
// horizontal gradient that may end in a solid part (the header and the total
// card). Main thread.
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
    // What is drawn, for the checks that look for a cut text.
    Q_PROPERTY(QString textoDesenhado READ TextoDesenhado)
public:
    explicit TRotuloReticencias(QWidget* pai = nullptr);
    // The text as drawn.
    [[nodiscard]] QString TextoDesenhado() const;
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The guidance box of the message cards (Mensagens::CoresOrientacao of the
// information kind): a rounded fill with a bar in its ink along the left edge,
// around the widgets laid out in it (its layout's margins leave the bar clear).
class TQuadroOrientacao : public QWidget {
    Q_OBJECT
public:
    explicit TQuadroOrientacao(QWidget* pai = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The screens' font at a pixel size (Mensagens::FontePDV).
[[nodiscard]] QFont FonteTela(int pixels, bool negrito = false);

// Rounded corners of the radius on any widget (its mask); a widget without
// size keeps its rectangle.
void ArredondarCartao(QWidget* controle, int canto);

} // namespace Kestro::PDV::Apresentacao
