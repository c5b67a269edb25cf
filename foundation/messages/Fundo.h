#pragma once
// Dimmed background laid over the message area behind a modal dialog or a
// blocking wait. Never activated; clicks on it go nowhere.
#include <QPointer>
#include <QWidget>

namespace Kestro::Mensagens {

class TfrmMensagemFundoVCL : public QWidget {
    Q_OBJECT
public:
    TfrmMensagemFundoVCL();
    // Stays above donoPopup (its transient parent) when given.
    void DefinirDonoPopup(QWidget* dono);
    QWidget* DonoPopup() const { return FDonoPopup; }
    // Shows at the present geometry without taking the focus.
    void ExibirSemAtivar();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QPointer<QWidget> FDonoPopup;
};

// Makes janela a transient child of dono's window (stays above it, no own task entry).
void DefinirJanelaTransitoria(QWidget* janela, QWidget* dono);

} // namespace Kestro::Mensagens
