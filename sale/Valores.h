#pragma once
// Money arithmetic of the sale. Everything works on the raw integer of
// Kestro::Currency (units of 1/10000) so results are exact and repeatable.
#include <QList>
#include <QString>
#include <cstdint>

#include "foundation/core/Currency.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

using Kestro::Currency;

// An invalid money value or money calculation.
KESTRO_DECLARAR_EXCECAO(EValorVenda, Exception);

// Largest number of cents that still converts back to Currency.
inline constexpr int64_t MaximoCentavos = 92233720368547758;

// Refuses a negative amount or one with a third or fourth decimal.
void ValidarValorMonetario(Currency valor);

// Whole cents of a non-negative amount, rounded half to even.
[[nodiscard]] int64_t ValorEmCentavos(Currency valor);
// Amount of 0..MaximoCentavos cents.
[[nodiscard]] Currency CentavosParaValor(int64_t centavos);

// dividendo / divisor rounded half to even; dividendo >= 0, divisor > 0.
[[nodiscard]] int64_t DividirArredondando(int64_t dividendo, int64_t divisor);

struct TQuocienteResto {
    int64_t Quociente = 0;
    int64_t Resto = 0;
};
// floor(a * b / c) and its remainder, exact through a 128-bit product.
// a, b >= 0 and c > 0; a quotient beyond 64 bits is refused.
[[nodiscard]] TQuocienteResto MultiplicarDividir(int64_t a, int64_t b, int64_t c);

// Gross value of quantity x unit price, in cents rounded half to even.
[[nodiscard]] Currency ValorQuantidadePreco(Currency quantidade, Currency unitario);
// dividendo / divisor with `casas` decimals (0..4), the exact quotient rounded
// half to even (ABNT NBR 5891); dividendo >= 0, divisor > 0.
[[nodiscard]] Currency QuocienteArredondado(Currency dividendo, Currency divisor, int casas);

// Splits Total over the bases in whole cents, in proportion, so that the
// shares add up to Total exactly; a zero base always receives zero.
[[nodiscard]] QList<Currency> RatearValor(const QList<Currency>& bases, Currency total);

// True when the product is sold only in whole units and the quantity has a fraction.
[[nodiscard]] bool FracaoNaoPermitida(bool somenteInteiros, Currency quantidade);
// True when the value was typed as a percentage and reaches 100.
[[nodiscard]] bool PercentualExcedeLimite(bool percentual, Currency valor);

// The one text form of money in signatures, snapshots and evidence:
// "." separator, no trailing zeros, no point for whole values (10, 10.5, 0.01).
[[nodiscard]] QString ValorParaAssinatura(Currency valor);

} // namespace Kestro::PDV::Vendas
