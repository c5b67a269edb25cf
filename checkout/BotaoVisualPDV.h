#pragma once
// TBotaoVisualPDV: the checkout window's command tile and button. A rounded
// card in its background colour with an icon, the caption in its ink colour
// (cut with an ellipsis when it does not fit) and, on tiles, the shortcut
// badge at the top right. Horizontal buttons put icon and caption on one
// line. Main thread.
#include <QAbstractButton>
#include <QColor>
#include <QPixmap>

namespace Kestro::PDV::Apresentacao {

class TBotaoVisualPDV : public QAbstractButton {
    Q_OBJECT
    // What is drawn, for the checks that look for a cut caption.
    Q_PROPERTY(QString textoDesenhado READ LegendaDesenhada)
public:
    explicit TBotaoVisualPDV(QWidget* pai = nullptr);

    void Configurar(const QColor& fundo, const QColor& tinta, const QString& atalho, bool horizontal);
    void SetIcone(const QPixmap& icone);
    // The window's scaling unit; 0 uses the widget's own DPI.
    void SetUnidadeVisual(int unidade);

    [[nodiscard]] QColor Fundo() const { return FFundo; }
    [[nodiscard]] QColor Tinta() const { return FTinta; }
    [[nodiscard]] const QString& Atalho() const { return FAtalho; }
    [[nodiscard]] bool Horizontal() const { return FHorizontal; }
    // Where the caption is drawn (before eliding), in widget coordinates.
    [[nodiscard]] QRect RetanguloLegenda() const;
    // The caption as drawn: whole, or cut with an ellipsis.
    [[nodiscard]] QString LegendaDesenhada() const;
    [[nodiscard]] QRect RetanguloAtalho() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    int Unidade() const;
    QFont FonteAtalho() const;

    QPixmap FIcone;
    QColor FFundo = Qt::white;
    QColor FTinta = Qt::black;
    QString FAtalho;
    bool FHorizontal = false;
    int FUnidadeVisual = 0;
};

// A plain round glyph in the ink colour (the tiles' icons are the implementer's).
[[nodiscard]] QPixmap IconeVisualPDV(const QColor& tinta, int lado = 34);

} // namespace Kestro::PDV::Apresentacao
