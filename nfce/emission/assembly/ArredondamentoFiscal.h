#pragma once
// Exact arithmetic of the NFC-e's computed amounts: products of money and
// rates kept exactly (a 128-bit mantissa with its decimal places) and rounded
// only where the fiscal rule says so, by ABNT NBR 5891 (two decimals for
// amounts, four for effective rates), unlike the sale's half-to-even cents.
#include <cstdint>

#include "foundation/core/Currency.h"
#include "nfce/document/Decimal.h"

namespace Kestro::PDV::Fiscal {

using Kestro::Currency;
using NFe::TDecimal;

// mantissa / 10^Escala, exactly.
struct TValorExato {
    __int128 Mantissa = 0;
    int Escala = 0;

    static TValorExato De(Currency valor) { return {valor.Raw(), 4}; }
    // valor x fator (a Currency: a rate, a quantity or an amount).
    [[nodiscard]] TValorExato Vezes(Currency fator) const;
    // valor x percentual / 100.
    [[nodiscard]] TValorExato Percentual(Currency percentual) const { return Vezes(percentual).Centesimo(); }
    [[nodiscard]] TValorExato Centesimo() const { return {Mantissa, Escala + 2}; }
    [[nodiscard]] bool Positivo() const { return Mantissa > 0; }
    // Rounded to `casas` (0..4) decimals by ABNT NBR 5891: the part after the
    // last kept digit below half goes down, above half up, and exactly half
    // (within 0.00001) to the even digit.
    [[nodiscard]] Currency ArredondarNBR(int casas = 2) const;
    // Rounded half away from zero to `casas` (0..18) decimals, as a TDecimal.
    [[nodiscard]] TDecimal Decimal(int casas) const;
};

// The rate of a value rounded to cents: valor x percentual / 100.
[[nodiscard]] inline Currency PercentualNBR(Currency valor, Currency percentual) {
    return TValorExato::De(valor).Percentual(percentual).ArredondarNBR(2);
}
// Two decimals by ABNT NBR 5891.
[[nodiscard]] inline Currency ArredondarNBR5891(Currency valor, int casas = 2) {
    return TValorExato::De(valor).ArredondarNBR(casas);
}
// dividendo / divisor rounded half away from zero to `casas` decimals
// (divisor > 0).
[[nodiscard]] TDecimal DividirDecimal(Currency dividendo, Currency divisor, int casas);

// A document value as Currency (values of up to four decimals are exact).
[[nodiscard]] inline Currency Moeda(const TDecimal& valor) { return valor.ToCurrency(); }
[[nodiscard]] inline TDecimal Dec(Currency valor) { return TDecimal::FromCurrency(valor); }

} // namespace Kestro::PDV::Fiscal
