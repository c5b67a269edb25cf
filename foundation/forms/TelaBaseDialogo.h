#pragma once
// TFrmBasicoDialogo: base of the checkout, cash and small dialogs. A title
// panel, the descendant's content, and "Confirmar" / "Cancelar" at the bottom;
// F12 confirms (only while "Confirmar" is enabled and visible), Esc cancels,
// F2 runs the fiscal-menu action. Also the window-sizing routines used by
// screens of several areas. Main thread only.
#include <functional>

#include "foundation/forms/TelaBase.h"

class QLabel;
class QPushButton;

namespace Kestro::PDV::Apresentacao {

// Action of F2 on every dialog (set once at start-up; replaces any earlier one).
void ConfigurarAcaoMenuFiscal(std::function<void()> Acao);

// Length at 96 DPI in the form's present pixel density, rounded to the nearest.
int EscalarPorDPI(QWidget* Form, int Comprimento);
// Client size limited to the work area of the form's monitor with a 12-pixel margin.
void LimitarJanelaAreaTrabalho(QWidget* Form, int Largura, int Altura);
// The form's present client size, limited as above.
void AjustarJanelaAreaTrabalho(QWidget* Form);
// Both sizes given at 96 DPI, scaled, then limited as above.
void DimensionarJanelaEscalada(QWidget* Form, int Largura, int Altura);

class TFrmBasicoDialogo : public TFrmBasico {
    Q_OBJECT
public:
    // LegendaProjeto: the caption the screen was designed with; kept unless it
    // is empty or equal to Nome (then the caption is title + build stamp).
    explicit TFrmBasicoDialogo(QWidget* Dono = nullptr, const QString& LegendaProjeto = QString(),
                               const QString& Nome = QString());

    // Where descendants place their content.
    QWidget* Conteudo() const { return pnlConteudo; }

protected:
    // Descendants validate and call the base only when the input is acceptable.
    virtual void btnConfirmarClick();
    virtual void btnCancelarClick();
    bool FormKeyDown(QKeyEvent* e) override;
    // At the first show the focus goes to the content's first field, not to
    // the footer buttons the base created first.
    void showEvent(QShowEvent* e) override;

    QWidget* pnlTop = nullptr;
    QLabel* imgFundoTitulo = nullptr;
    QLabel* imgLogo = nullptr;
    QLabel* lblDescricaoTela = nullptr;
    QLabel* lblSubtituloVenda = nullptr;
    QWidget* pnlConteudo = nullptr;
    QWidget* pnlBotton = nullptr;
    QPushButton* btnConfirmar = nullptr;
    QPushButton* btnCancelar = nullptr;

private:
    bool FMostrarMenuFiscal = true;
    bool FPrimeiraExibicao = true;
};

} // namespace Kestro::PDV::Apresentacao
