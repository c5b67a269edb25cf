#pragma once
// Numbers as the checkout's screens and messages write them: the number masks
// of the original screens (",#0.00", ",#0.000", ",#.####", "0.####") and the
// money form of its messages ("R$ 1.234,50"), with the separators of the
// given locale. Display only: halves go away from zero, as the masks did.
#include <QLocale>
#include <QString>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Vendas {

using Kestro::Currency;

// At least casasMinimas and at most casasMaximas decimals (0..4), trailing
// zeros beyond the minimum dropped, thousands grouped when `milhar`.
[[nodiscard]] QString FormatarNumero(Currency valor, int casasMinimas, int casasMaximas, bool milhar,
                                     const QLocale& formato);
// "R$ " + ",#0.00": "R$ 1.234,50"; a negative value "-R$ 5,00".
[[nodiscard]] QString FormatarMoeda(Currency valor, const QLocale& formato);

} // namespace Kestro::PDV::Vendas
