#pragma once
// Numbers of the checkout screens in the window's format settings (a
// QLocale): money and quantities from their exact fixed-point values, never
// through floating point, rounded half away from zero at the last decimal
// shown, the group separator where the mask has one.
#include <QLocale>
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Apresentacao {

// The value with at least casasMin and at most casasMax decimals (trailing
// zeros beyond casasMin dropped), grouped when asked.
[[nodiscard]] QString FormatarDecimalTela(Kestro::Currency valor, int casasMin, int casasMax, bool agrupar,
                                          const QLocale& local);
// "#,##0.00": 1.234,50
[[nodiscard]] inline QString FormatarMoedaTela(Kestro::Currency valor, const QLocale& local) {
    return FormatarDecimalTela(valor, 2, 2, true, local);
}
// Money as the operator types it: "1.234,56" or "1234.56", "R$" and blanks
// ignored, empty as zero; EVenda "Valor inválido: <texto>" for anything else.
[[nodiscard]] Kestro::Currency LerMoedaTela(const QString& texto);

} // namespace Kestro::PDV::Apresentacao
