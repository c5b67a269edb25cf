#pragma once
// The on-screen keypad of the SiTef field window: the checkout's touch
// keypad with "000" and "00" beside the 0, "OK" on the last field (which
// runs the window's confirm), "@" among the symbols, a numeric pad up to
// 263 pixels wide drawn as white rounded keys. It types into the bound
// editor as typed keys, so the editor's own rules apply to what it types,
// and knows nothing of SiTef. Opens only where a touch keyboard is
// available; caps and symbols start off at every opening. Main thread only.
#include "foundation/forms/FrameEntradaTouch.h"

namespace Kestro::PDV::Pagamentos {

class TFraSiTefTeclado : public Apresentacao::TFraEntradaTouchPDV {
    Q_OBJECT
public:
    explicit TFraSiTefTeclado(QWidget* Pai = nullptr);

protected:
    bool eventFilter(QObject* Alvo, QEvent* Evento) override;
};

} // namespace Kestro::PDV::Pagamentos
