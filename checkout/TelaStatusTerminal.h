#pragma once
// TFrmStatusTerminal: the terminal status panel opened over the checkout's
// right column by the "Status" button. It has no logic of its own: the main
// window fills its lines, drives its two printer timers and decides when it
// may close. Main thread.
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <functional>

namespace Kestro::PDV::Apresentacao {

class TFrmStatusTerminal : public QDialog {
    Q_OBJECT
public:
    explicit TFrmStatusTerminal(QWidget* dono = nullptr);

    QPushButton* btnVoltar;
    QScrollArea* scbConteudo;
    QWidget* Conteudo; // the scroll box's client
    QLabel *lblTitulo, *lblInternet, *lblServidor, *lblRetaguarda, *lblFiscal, *lblImpressora, *lblTef, *lblFila,
        *lblCarga, *lblEnvio, *lblEnderecoServidor, *lblServidorBancoLocal, *lblPortaBancoLocal, *lblBancoLocal;
    QLineEdit* edtBancoLocal;
    QLabel* lblVersaoBancoLocal;
    QCheckBox* swModoOffLine; // checked: on-line
    QLabel *lblEmpresa, *lblCnpj, *lblDadosEmpresa, *lblCupom, *lblNFCe, *lblSuporte;
    QTimer* tmrResultadoImpressora; // 100 ms
    QTimer* tmrConsultarImpressora; // 5000 ms

    // Asked before the screen closes (no closing while a printer probe runs).
    std::function<bool()> PodeFechar;
    // Run once the screen is on screen.
    std::function<void()> AoExibir;
    // Every line label in order (for the window's stacking).
    [[nodiscard]] QList<QWidget*> Linhas() const;
    // The switch's caption for its state.
    void AtualizarLegendaModo();

    void done(int resultado) override;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
};

} // namespace Kestro::PDV::Apresentacao
