#pragma once
// TFrmDiaFechamento: the day-closing dialog. Shows the day summary, takes the
// count of every payment form, the reason for a difference and the
// operator's confirmation that the values were counted, asks the supervisor
// where the rules say so, and closes the day through its context. Holds no
// business rule beyond the input. Main thread.
#include "cash/telas/FechamentoCaixa.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace Kestro::PDV::Caixa {

class TGradeConferencia;

class TFrmDiaFechamento : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    // Reads the summary at once (its failure propagates).
    TFrmDiaFechamento(QWidget* Dono, const TContextoFechamentoDia& Contexto);

    QLabel* Label3 = nullptr;
    QPlainTextEdit* memoResumo = nullptr;
    QWidget* pnlResumo = nullptr;
    QLabel* lblResumoMovimento = nullptr;
    QLabel* lblResumoVendas = nullptr;
    QLabel* lblResumoLiquido = nullptr;
    QLabel* lblResumoSaldo = nullptr;
    QLabel* lblResumoFiscal = nullptr;
    TGradeConferencia* grdConferencia = nullptr;
    QLabel* lblDiferenca = nullptr;
    QLabel* lblMotivo = nullptr;
    QPlainTextEdit* memMotivo = nullptr;
    QCheckBox* chkConferido = nullptr;
    QPushButton* btnReimprimir = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void btnConfirmarClick() override;

private:
    void CarregarResumo();
    void PrepararConferencia();
    TConferenciaTurno ConferenciaInformada(bool Exigir) const;
    void AtualizarDiferenca();
    void btnReimprimirClick();

    TContextoFechamentoDia FContexto;
    QString FResumoTexto;
    TConferenciaTurno FConferencia;
    bool FProcessando = false;
    bool FPreparada = false;
};

} // namespace Kestro::PDV::Caixa
