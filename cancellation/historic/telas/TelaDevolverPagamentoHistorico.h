#pragma once
// "Devoluções da venda": the manual returns (cash, manual PIX, a card on an
// external terminal) of one historic cancellation order. The operator sees
// what is still available per payment form and means, reserves the whole
// amount of one, and once the money is handed back confirms it with a proof
// text, or gives the reservation up with a reason. Every rule is the port's;
// the window checks only its input. Errors of the port are shown in the
// status line and the window stays open; it cannot close while busy.
// Main thread only.
#include <QPointer>

#include "cancellation/historic/telas/TelaDevolucaoHistorica.h"
#include "foundation/forms/TelaBaseBranca.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace Kestro::PDV::Cancelamento {

class TFrmDevolucaoHistorica : public Apresentacao::TFrmBasicoBranco {
    Q_OBJECT
public:
    // EArgumentNilException "Tela".
    TFrmDevolucaoHistorica(QWidget* Dono, ITelaDevolucaoHistorica* Tela);

    // Shows the window modally when `Autorizar` allows it; whether anything was written.
    static bool Exibir(QWidget* Dono, ITelaDevolucaoHistorica* Tela);

    void AtualizarClick();
    void SolicitarClick();
    void ConcluirClick(bool Confirmar);
    void Popular(const TSelecaoDevolucaoHistorica& Dados);

    [[nodiscard]] bool Alterou() const { return FAlterou; }
    [[nodiscard]] const QString& Comando() const { return FComando; }

    QComboBox* OpcoesDevolucao = nullptr;
    QPushButton* ReservarDevolucao = nullptr;
    QPushButton* btnAtualizar = nullptr;
    QLabel* SituacaoDevolucao = nullptr;
    QLineEdit* ComprovanteDevolucao = nullptr;
    QPushButton* ConfirmarDevolucao = nullptr;
    QPushButton* DesistirDevolucao = nullptr;
    QListWidget* RegistrosDevolucao = nullptr;

protected:
    bool FormCloseQuery() override;
    void btnCancelarClick() override;

private:
    void Botoes();
    void Selecionar();
    [[nodiscard]] const TDevolucaoHistorica* Selecionado() const;
    template <class F>
    void Executar(F&& Passo);

    ITelaDevolucaoHistorica* FTela;
    TSelecaoDevolucaoHistorica FDados;
    bool FOcupada = false;
    bool FAlterou = false;
    QString FComando;
};

} // namespace Kestro::PDV::Cancelamento
