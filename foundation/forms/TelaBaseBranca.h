#pragma once
// TFrmBasicoBranco: the light base of maintenance, cancellation, settings and
// fiscal screens: a title panel, one data page (pgcInfo/tbsDados) where the
// descendant puts its content, and "Cancelar" / "Confirmar". Esc cancels.
// Main thread only.
#include "foundation/forms/TelaBase.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace Kestro::PDV::Apresentacao {

class TFrmBasicoBranco : public TFrmBasico {
    Q_OBJECT
public:
    explicit TFrmBasicoBranco(QWidget* Dono = nullptr);

    QWidget* Dados() const { return tbsDados; }

protected:
    virtual void btnConfirmarClick();
    virtual void btnCancelarClick();

    QWidget* pnlTitulo = nullptr;
    QLabel* imgFundoTitulo = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblDescricaoTela = nullptr;
    QTabWidget* pgcInfo = nullptr;
    QWidget* tbsDados = nullptr;
    QWidget* pnlBotoes = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnConfirmar = nullptr;
};

} // namespace Kestro::PDV::Apresentacao
