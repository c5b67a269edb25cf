#pragma once
// TFrmConferenciaCaixa: what the day and shift closing dialogs share: the
// count grid with the live total difference, the reason, the "values were
// counted" box, the busy guard of the confirm button and the operator's
// yes/no question. Main thread.
#include "cash/ConferenciaCaixa.h"
#include "foundation/forms/TelaBaseDialogo.h"

class QCheckBox;
class QLabel;
class QPlainTextEdit;

namespace Kestro::PDV::Caixa {

class TGradeConferencia;

class TFrmConferenciaCaixa : public Apresentacao::TFrmBasicoDialogo {
    Q_OBJECT
public:
    TGradeConferencia* grdConferencia = nullptr;
    QLabel* lblDiferenca = nullptr;
    QLabel* lblMotivo = nullptr;
    QPlainTextEdit* memMotivo = nullptr;
    QCheckBox* chkConferido = nullptr;

protected:
    struct TTextos {
        QString Titulo, Nome, Subtitulo;
        QString DiferencaTotal; // "Diferenca total: R$ " before the amount
        QString Incompleta;     // while a value is missing
        QString Motivo, Conferido;
    };
    // Creates the shared widgets; the descendant lays them out.
    TFrmConferenciaCaixa(QWidget* Dono, const TTextos& Textos);

    // Called once, when the dialog is first shown: fills FConferencia and the grid.
    virtual void PrepararConferencia() = 0;
    // The count from the grid and the reason on FConferencia (strict: every value required).
    [[nodiscard]] TConferenciaTurno LerGrade(bool Exigir) const;
    // The live differences: the rows, then the total (dark red with a
    // difference, green without) once every value is typed; the reading as
    // read, or nothing while incomplete (brown).
    std::optional<TConferenciaTurno> MostrarDiferenca(const TConferenciaTurno& Lida);
    void MostrarIncompleta();
    // The busy guard: false while a confirmation runs; otherwise disables
    // confirm and cancel until Liberar.
    [[nodiscard]] bool Ocupar();
    void Liberar();
    // The operator's yes/no (No is the default); true for Yes.
    [[nodiscard]] static bool Perguntar(const QString& Texto);

    void showEvent(QShowEvent* e) override;

    TConferenciaTurno FConferencia;
    bool FProcessando = false;

private:
    TTextos FTextos;
    bool FPreparada = false;
};

} // namespace Kestro::PDV::Caixa
