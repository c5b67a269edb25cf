#pragma once
// TFrmBasicoBranco: the light base of maintenance, cancellation, settings and
// fiscal screens: a title panel (with an optional subtitle under the title),
// one data page (pgcInfo/tbsDados) where the descendant puts its content, and
// "Cancelar" / "Confirmar". Esc cancels. Main thread only.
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
    // The line under the title (hidden while empty).
    void DefinirSubtitulo(const QString& Texto);
    virtual void btnConfirmarClick();
    virtual void btnCancelarClick();

    QWidget* pnlTitulo = nullptr;
    QLabel* imgFundoTitulo = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblDescricaoTela = nullptr;
    // Hidden until a descendant gives it a text.
    QLabel* lblSubtituloTela = nullptr;
    QTabWidget* pgcInfo = nullptr;
    QWidget* tbsDados = nullptr;
    QWidget* pnlBotoes = nullptr;
    QPushButton* btnCancelar = nullptr;
    QPushButton* btnConfirmar = nullptr;
};

} // namespace Kestro::PDV::Apresentacao
