#pragma once
// Footer button of the message dialogs: carries the modal result and the flags
// of the message button it shows, and paints itself in the dialog's colours.
#include <QColor>
#include <QPushButton>

#include "foundation/messages/Tipos.h"

namespace Kestro::Mensagens {

// Colours a footer button is drawn with (see TfrmMensagemVCL::CoresBotao).
struct TCoresBotao {
    QColor Fundo;
    QColor Borda;
    QColor Texto;
    QColor Foco;
};

// A footer button: its modal result and the flags of the message button it shows.
class TBotaoRodape : public QPushButton {
    Q_OBJECT
public:
    explicit TBotaoRodape(QWidget* pai);
    TModalResult Resultado = mrNone;
    bool Cancelar = false;
    bool Padrao = false;
    bool Destrutivo = false;
    int Atalho = 0;
    bool ExibirIcone = false;
    TTipoMensagem Icone = tmAviso;

protected:
    void paintEvent(QPaintEvent*) override;
};

} // namespace Kestro::Mensagens
