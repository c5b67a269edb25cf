#pragma once
// The count grid both closing dialogs show: one row per payment form with
// its description, the expected amount, the counted amount the operator
// types (digits and the decimal comma only, shown as 1.234,50) and the
// difference ("A informar" until typed).
#include <QColor>
#include <QTableWidget>

#include "cash/ConferenciaCaixa.h"

namespace Kestro::PDV::Caixa {

// Dark red for a difference, green without one, brown while incomplete.
inline const QColor CorComDiferenca(0x80, 0x00, 0x00);
inline const QColor CorSemDiferenca(0x21, 0x60, 0x47);
inline const QColor CorIncompleta(0x86, 0x4F, 0x2E);

class TGradeConferencia final : public QTableWidget {
    Q_OBJECT
public:
    explicit TGradeConferencia(QWidget* Dono);

    // One row per form; without forms one empty row.
    void Carregar(const TConferenciaTurno& Conferencia);
    // The counted text typed for form i (column 2).
    [[nodiscard]] QString ValorDigitado(int Indice) const;
    // Every form's counted cell holds something.
    [[nodiscard]] bool Completa() const;
    // Column 3 from the count as read: its difference where a value was typed.
    void MostrarDiferencas(const TConferenciaTurno& Conferencia);

signals:
    void ValorAlterado();

private:
    int FFormas = 0;
    bool FCarregando = false;
};

} // namespace Kestro::PDV::Caixa
