#pragma once
// Fixed-point money: a signed 64-bit count of 1/10000 units, the same
// representation as the original currency type. Never passes through double.
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

#include "foundation/core/Excecao.h"

namespace Kestro {

KESTRO_DECLARAR_EXCECAO(EEstouroMonetario, Exception);

class Currency {
public:
    static constexpr int64_t Escala = 10000;

    constexpr Currency() = default;
    static constexpr Currency FromRaw(int64_t bruto) { Currency c; c.FBruto = bruto; return c; }
    // Whole units (reais, or units of quantity).
    static Currency FromInt(int64_t inteiro);
    // Value from a mantissa with `casas` decimals (0..18); refuses what would lose digits.
    static Currency FromScaled(int64_t mantissa, int casas);
    // "-123.4567" or "123,45"; at most four decimals, no thousands separator.
    static std::optional<Currency> FromString(QStringView texto);
    // Like FromString, raising EEstouroMonetario-free Exception on bad text.
    static Currency Parse(QStringView texto);

    constexpr int64_t Raw() const { return FBruto; }
    constexpr bool IsZero() const { return FBruto == 0; }
    constexpr bool IsNegative() const { return FBruto < 0; }
    // The value as mantissa with `casas` decimals; refuses lost digits when casas < 4.
    int64_t ToScaled(int casas) const;

    // "." separator, no trailing zeros, no point for whole values: 10, 10.5, 0.01.
    QString TextoInvariante() const;
    // Always four decimals: "10.0000".
    QString TextoCompleto() const;

    Currency operator+(Currency o) const;
    Currency operator-(Currency o) const;
    Currency operator-() const;
    Currency& operator+=(Currency o) { return *this = *this + o; }
    Currency& operator-=(Currency o) { return *this = *this - o; }
    constexpr auto operator<=>(const Currency&) const = default;

private:
    int64_t FBruto = 0;
};

} // namespace Kestro
