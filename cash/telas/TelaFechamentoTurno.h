#pragma once
// TFrmTurnoFechamento: the shift-closing dialog. Takes the count of the open
// shift per payment form with the reason for a difference, closes the shift
// through its context (a difference only with the supervisor screen) and
// prints its summary; a print failure never undoes the closing: it is
// recorded and the operator is told how to reprint. Main thread.
#include "cash/telas/FechamentoCaixa.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace Kestro::PDV::Caixa {

class TGradeConferencia;

class TFrmTurnoFechamento : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TFrmTurnoFechamento(QWidget* Dono, const TContextoFechamentoTurno& Contexto);

    QLabel* Label3 = nullptr;
    QLabel* Label1 = nullptr;
    TGradeConferencia* grdConferencia = nullptr;
    QLabel* lblDiferenca = nullptr;
    QLabel* lblMotivo = nullptr;
    QPlainTextEdit* memMotivo = nullptr;
    QCheckBox* chkConferido = nullptr;
    QLabel* lblResumoFiscal = nullptr;

protected:
    void showEvent(QShowEvent* e) override;
    void btnConfirmarClick() override;

private:
    void PrepararConferencia();
    TConferenciaTurno ConferenciaInformada(bool Exigir) const;
    void AtualizarDiferenca();

    TContextoFechamentoTurno FContexto;
    TConferenciaTurno FConferencia;
    bool FProcessando = false;
    bool FPreparada = false;
};

} // namespace Kestro::PDV::Caixa
