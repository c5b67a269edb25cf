#pragma once
// Exact decimal number of the fiscal document: a 128-bit mantissa with up
// to 18 decimal places, so the layout's values of up to 10 decimals (and
// 15 integer digits) are held and formatted without a binary double.
// Arithmetic refuses to lose digits silently: a result that does not fit
// raises EEstouroDecimal. Values are plain copyable data, safe on any thread.
#include <QString>
#include <QStringView>
#include <compare>
#include <cstdint>
#include <optional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Fiscal::NFe {

KESTRO_DECLARAR_EXCECAO(EEstouroDecimal, EEstouroMonetario);

enum class TArredondamento {
    MeioLongeDoZero, // 0.125 -> 0.13, -0.125 -> -0.13 (the layout's formatting)
    MeioParaPar,     // 0.125 -> 0.12, 0.135 -> 0.14 (banker's rounding)
};

class TDecimal {
public:
    static constexpr int EscalaMaxima = 18;

    constexpr TDecimal() = default;
    static TDecimal FromInt(int64_t inteiro);
    // mantissa / 10^casas, casas 0..18.
    static TDecimal FromScaled(int64_t mantissa, int casas);
    static TDecimal FromCurrency(Kestro::Currency valor);
    // "-1234.5678" or "1234,5678": optional sign, digits, one separator ("."
    // or ","), digits; no grouping, no exponent. Beyond 18 decimals the text
    // is rounded half to even. Nothing for any other text.
    static std::optional<TDecimal> FromString(QStringView texto);
    // FromString raising Kestro::Exception "Número decimal inválido: <texto>".
    static TDecimal Parse(QStringView texto);
    // The shortest decimal that reads back as the double; NaN and infinities
    // raise. For values that arrive as binary doubles from outside only.
    static TDecimal FromDouble(double valor);

    // Nearest 1/10000, halves to even; EEstouroMonetario when out of range.
    Kestro::Currency ToCurrency() const;
    // Same number, rounded to `casas` places (0..18).
    TDecimal Arredondar(int casas, TArredondamento modo = TArredondamento::MeioLongeDoZero) const;

    // Exactly `casas` decimals (0..18), rounded half away from zero, with the
    // given separator and no grouping: 0.125 at 2 places is "0.13".
    QString Texto(int casas, QChar separador = u'.') const;
    // The same text as ASCII bytes, written to `saida`; returns its length.
    static constexpr int TamanhoTextoMaximo = 48;
    int TextoAscii(int casas, char separador, char (&saida)[TamanhoTextoMaximo]) const;
    // Shortest text with "." and no trailing zeros: "12.5", "10", "-0.001".
    QString TextoInvariante() const;

    bool IsZero() const { return FMantissa == 0; }
    bool IsNegative() const { return FMantissa < 0; }
    // No fractional part.
    bool EhInteiro() const;
    // No digit other than zero beyond `casas` decimals (0..18): 12.340 fits 2, 12.345 does not.
    bool CabeEmCasas(int casas) const;
    // Integer part, truncated toward zero; EEstouroDecimal beyond int64.
    int64_t ParteInteira() const;

    TDecimal operator+(const TDecimal& o) const;
    TDecimal operator-(const TDecimal& o) const;
    TDecimal operator-() const;
    TDecimal& operator+=(const TDecimal& o) { return *this = *this + o; }
    TDecimal& operator-=(const TDecimal& o) { return *this = *this - o; }
    // Compares values: 1.50 equals 1.5.
    std::strong_ordering operator<=>(const TDecimal& o) const;
    bool operator==(const TDecimal& o) const { return (*this <=> o) == 0; }

private:
    __int128 FMantissa = 0;
    int FEscala = 0;
};

} // namespace Kestro::PDV::Fiscal::NFe
