#pragma once
// TFrmBasico: base of nearly every screen. Enter moves to the next field, the
// window closes only through its confirm or cancel path (close button and
// Alt+F4 are refused), the caption carries the build stamp, Esc closes an
// open touch keyboard first, and search windows size themselves to the
// operator's monitor. Main thread only.
#include <QDialog>
#include <QFont>
#include <QPointer>
#include <QVector>

#include "foundation/forms/FrameEntradaTouch.h"

class QPushButton;
class QTableView;
class QTreeView;

namespace Kestro::PDV::Apresentacao {

class TFrmBasico : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBasico(QWidget* Dono = nullptr);

    // "KESTRO FRENTE DE CAIXA v" + build stamp.
    static QString LegendaAplicativo();

    bool EnterToTab() const { return FEnterToTab; }
    void SetEnterToTab(bool Valor) { FEnterToTab = Valor; }
    // mrOk / mrCancel once closed through the base handlers; mrNone before.
    int ModalResultado() const { return FModalResultado; }
    // Pixel density the form is laid out for (96 until a search window scales it).
    int PPI() const { return FPPI; }
    bool JanelaBusca() const { return FJanelaBusca; }
    bool BuscaTelaInteira() const { return FBuscaTelaInteira; }
    TFraEntradaTouchPDV* TecladoTouch() const { return FTecladoTouch; }

    // Marks the form as a search window (from a descendant's constructor).
    void ConfigurarJanelaBusca();
    // Binds the keyboard frame; the keyboard button shows only when a touch keyboard is available.
    void VincularTecladoTouch(TFraEntradaTouchPDV* Teclado, QWidget* BotaoTeclado, QWidget* Rodape);
    // Handler for the screen's keyboard button: toggles the bound keyboard.
    void TecladoTouchClick();
    // Spreads the columns over the client width less a vertical scroll bar, keeping proportions.
    static void AjustarColunasLista(QTreeView* Lista);
    static void AjustarColunasLista(QTableView* Lista);

    // A shutdown request of the system (the computer going off). What the
    // window waits for before it can take its cancel road (a card dialogue,
    // a transmission), empty when nothing.
    [[nodiscard]] virtual QString EsperaNoEncerramento() const { return {}; }
    // The cancel road the shutdown takes: what Esc does here (the windows it
    // opens take theirs in turn); a window Esc leaves open is closed as
    // cancelled by FecharNoEncerramento.
    virtual void CancelarNoEncerramento();
    // Closes as cancelled (mrCancel), unless FormCloseQuery refuses (a window
    // busy with its operation waits for it).
    void FecharNoEncerramento();

protected:
    // Protected close permission: false until confirm or cancel; never reset.
    bool FFechamentoPermitido = false;
    // The button Esc clicks when enabled and visible (the dialog bases set it).
    QPointer<QPushButton> FBotaoCancelar;

    // Key preview of the form; true when the key was consumed.
    virtual bool FormKeyDown(QKeyEvent* e);
    // Whether the window may close now.
    virtual bool FormCloseQuery() { return FFechamentoPermitido; }
    // Permits closing and closes with the result (mrOk or mrCancel).
    void FecharCom(int Resultado);
    // For a window that draws its whole look itself (the checkout window):
    // the program's style (EstiloPDV.h) is taken off; from its constructor.
    void DispensarEstiloPDV();

    void AjustarJanelaBusca();
    void AplicarEscalaBusca();
    void MarcarTelaInteira();

    void setVisible(bool Visivel) override;
    void done(int Resultado) override;
    void closeEvent(QCloseEvent* e) override;
    void changeEvent(QEvent* e) override;
    void childEvent(QChildEvent* e) override;

private:
    bool ProcessarTecla(QKeyEvent* e);
    // Wide enough for the title bar to show the whole title.
    void LargarParaOTitulo();

    bool FEnterToTab = true;
    QPointer<TFraEntradaTouchPDV> FTecladoTouch;
    bool FJanelaBusca = false;
    bool FBuscaTelaInteira = false;
    bool FEscalaBuscaAplicada = false;
    bool FAjustandoBusca = false;
    int FPPI = 96;
    int FModalResultado = 0;
    bool FEstiloPDV = true;
    bool FEstiloConcluido = false;
};

// Ends the edit of a grid cell of `Janela` as leaving the cell would: the
// typed value reaches the grid's model (and whatever listens to it) before an
// F-key or a confirm button reads it. Nothing when no cell is being edited.
void ConfirmarEdicaoGrade(QWidget* Janela);

// New column widths adding up exactly to disponivel; unchanged when the total
// or the room is not positive.
QVector<int> RepartirColunas(const QVector<int>& Larguras, int Disponivel);
// The font `fator` times as large, whether it is sized in pixels (the
// program's style) or in points.
QFont FonteEscalada(QFont Fonte, double Fator);
// PPI a search window of that client size is scaled to (1280 x 800 reference
// at 96 DPI, at most 168, never below the present PPI).
int PPIAlvoBusca(const QSize& Cliente, int PPIAtual);
// The width a window with a title bar needs for the bar to show its whole title.
int LarguraParaOTitulo(const QWidget* Janela);
// Restores, raises and activates the window; true when it is now the active one.
bool TrazerJanelaParaFrente(QWidget* Janela);

} // namespace Kestro::PDV::Apresentacao
