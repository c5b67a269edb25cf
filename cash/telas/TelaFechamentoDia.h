#pragma once
// TFrmDiaFechamento: the day-closing dialog. Shows the day summary, takes the
// count of every payment form, the reason for a difference and the
// operator's confirmation that the values were counted, asks the supervisor
// where the rules say so, and closes the day through its context. Holds no
// business rule beyond the input. Main thread.
#include "cash/telas/FechamentoCaixa.h"
#include "cash/telas/TelaConferenciaCaixa.h"

class QPushButton;

namespace Kestro::PDV::Caixa {

class TFrmDiaFechamento : public TFrmConferenciaCaixa {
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
    QPushButton* btnReimprimir = nullptr;

protected:
    void PrepararConferencia() override;
    void btnConfirmarClick() override;

private:
    void CarregarResumo();
    TConferenciaTurno ConferenciaInformada(bool Exigir) const;
    void AtualizarDiferenca();
    void btnReimprimirClick();

    TContextoFechamentoDia FContexto;
    QString FResumoTexto;
};

} // namespace Kestro::PDV::Caixa
