#include "nfce/emission/assembly/ArredondamentoFiscal.h"

#include <QString>

namespace Kestro::PDV::Fiscal {

namespace {

__int128 Potencia10(int n) {
    __int128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

[[noreturn]] void Estouro() { throw NFe::EEstouroDecimal(QStringLiteral("Valor fiscal fora do limite")); }

int64_t ParaInt64(__int128 v) {
    if (v > __int128(INT64_MAX) || v < __int128(INT64_MIN))
        Estouro();
    return int64_t(v);
}

// Keeps `casas` decimals of a non-negative mantissa: by ABNT NBR 5891 (`nbr`)
// or half away from zero.
__int128 Reduzir(__int128 m, int escala, int casas, bool nbr) {
    if (escala <= casas)
        return m * Potencia10(casas - escala);
    const __int128 passo = Potencia10(escala - casas);
    __int128 q = m / passo;
    const __int128 resto = m % passo;
    const __int128 metade = passo / 2;
    if (resto < metade)
        return q;
    if (!nbr)
        return q + 1;
    // A tolerance of 0.00001 decides whether anything follows the 5.
    const __int128 tolerancia = escala > 5 ? Potencia10(escala - 5) : 0;
    if (resto - metade > tolerancia)
        return q + 1;
    return (q % 2 == 0) ? q : q + 1;
}

} // namespace

TValorExato TValorExato::Vezes(Currency fator) const {
    const __int128 limite = Potencia10(36);
    const __int128 m = Mantissa * fator.Raw();
    if (m > limite || m < -limite)
        Estouro();
    return {m, Escala + 4};
}

Currency TValorExato::ArredondarNBR(int casas) const {
    const bool negativo = Mantissa < 0;
    const __int128 r = Reduzir(negativo ? -Mantissa : Mantissa, Escala, casas, true);
    const __int128 bruto = r * Potencia10(4 - casas);
    return Currency::FromRaw(ParaInt64(negativo ? -bruto : bruto));
}

TDecimal TValorExato::Decimal(int casas) const {
    const bool negativo = Mantissa < 0;
    const __int128 r = Reduzir(negativo ? -Mantissa : Mantissa, Escala, casas, false);
    return TDecimal::FromScaled(ParaInt64(negativo ? -r : r), casas);
}

TDecimal DividirDecimal(Currency dividendo, Currency divisor, int casas) {
    if (divisor.Raw() <= 0)
        throw EArgumentException(QStringLiteral("Divisor fiscal invalido"));
    // (a / 10^4) / (b / 10^4) = a / b, cut at casas + 1 digits: the cut digit
    // alone decides half away from zero.
    const __int128 a = __int128(dividendo.Raw()) * Potencia10(casas + 1);
    return TValorExato{a / divisor.Raw(), casas + 1}.Decimal(casas);
}

} // namespace Kestro::PDV::Fiscal
