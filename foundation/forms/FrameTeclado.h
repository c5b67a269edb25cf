#pragma once
// The fixed 16-key numeric keypad of the checkout window. Each key carries
// its character code as the "Tag" property (8 backspace, 12 clear, 27 close,
// 13 OK). Main thread only.
#include <QFrame>

class QAbstractButton;
class QToolButton;

namespace Kestro::PDV::Apresentacao {

class TFraTecladoPDV : public QFrame {
    Q_OBJECT
public:
    explicit TFraTecladoPDV(QWidget* pai = nullptr);

    // The code a key types.
    static int TagTecla(const QAbstractButton* Tecla);
    // Passes the clicked key to OnTecla.
    void ClicarTecla(QAbstractButton* Tecla);

signals:
    void OnTecla(QAbstractButton* Tecla);
};

} // namespace Kestro::PDV::Apresentacao
