#pragma once
// TFrmTurnoFechamento: the shift-closing dialog. Takes the count of the open
// shift per payment form with the reason for a difference, closes the shift
// through its context (a difference only with the supervisor screen) and
// prints its summary; a print failure never undoes the closing: it is
// recorded and the operator is told how to reprint. Main thread.
#include "cash/telas/FechamentoCaixa.h"
#include "cash/telas/TelaConferenciaCaixa.h"

namespace Kestro::PDV::Caixa {

class TFrmTurnoFechamento : public TFrmConferenciaCaixa {
    Q_OBJECT
public:
    TFrmTurnoFechamento(QWidget* Dono, const TContextoFechamentoTurno& Contexto);

    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* lblResumoFiscal = nullptr;

protected:
    void PrepararConferencia() override;
    void btnConfirmarClick() override;

private:
    TConferenciaTurno ConferenciaInformada(bool Exigir) const;
    void AtualizarDiferenca();
    void ImprimirRelatorio();

    TContextoFechamentoTurno FContexto;
};

} // namespace Kestro::PDV::Caixa
