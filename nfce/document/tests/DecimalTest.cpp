/*
 * Checks decimal values by parsing text, running one operation and comparing the canonical text or
 * raw integer that comes out. Two rounding rules are pinned side by side: fixed-place text sends
 * halves away from zero, while over-long input and conversion to money send them to the even
 * digit. Results too large to hold must throw instead of wrapping. The tests share no state, so
 * they can run in any order.
 */
#include <gtest/gtest.h>

#include "nfce/document/Decimal.h"

using Kestro::Currency;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }
// Parse throws on malformed text, so a mistyped literal stops the test instead of passing as zero.
TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }
} // namespace

TEST(Decimal, TextoComCasasFixasArredondaMeioLongeDoZero) {
    struct Caso { const char* valor; int casas; const char* texto; };
    // A carry may lengthen the integer part (9.99999999995 at 10 places gives 10.0000000000), and
    // a negative that rounds to zero loses its sign: -0.004 gives 0.00.
    const Caso casos[] = {
        {"0.125", 2, "0.13"},
        {"-0.125", 2, "-0.13"},
        {"0.124999", 2, "0.12"},
        {"12.5", 2, "12.50"},
        {"0", 2, "0.00"},
        {"1.005", 2, "1.01"},
        {"2.675", 2, "2.68"},
        {"0.0000000001", 10, "0.0000000001"},
        {"123456789012345.1234567891", 10, "123456789012345.1234567891"},
        {"9.99999999995", 10, "10.0000000000"},
        {"-0.004", 2, "0.00"},
        {"7", 0, "7"},
        {"7.5", 0, "8"},
        // Either side of the 64-bit mantissa and of the 64-bit digit run.
        {"-922337203685477.5805", 3, "-922337203685477.581"},
        {"-9223372036854775.8085", 3, "-9223372036854775.809"},
        {"9223372036854775808.125", 2, "9223372036854775808.13"},
        {"18446744073709551.615", 3, "18446744073709551.615"},
        {"18446744073709551.616", 3, "18446744073709551.616"},
        {"-18446744073709551.6165", 3, "-18446744073709551.617"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Std(D(c.valor).Texto(c.casas)), c.texto) << c.valor << " @" << c.casas;
    EXPECT_EQ(Std(D("1234.5").Texto(3, u',')), "1234,500");
}

TEST(Decimal, LeituraEFormaInvariante) {
    struct Caso { const char* entrada; const char* invariante; };
    // Comma and point both serve as the decimal separator on input; the invariant form drops
    // trailing zeros, leading zeros and the plus sign.
    for (const auto& c : {Caso{"12,50", "12.5"}, Caso{"+0.10", "0.1"}, Caso{"-007", "-7"}, Caso{"10", "10"},
                          Caso{".5", "0.5"}, Caso{"5.", "5"}})
        EXPECT_EQ(Std(D(c.entrada).TextoInvariante()), c.invariante) << c.entrada;
    for (const char* ruim : {"", "-", ".", "1.2.3", "1,2.3", "1e3", "12a", " 1", "1 000"})
        EXPECT_FALSE(TDecimal::FromString(QString::fromLatin1(ruim)).has_value()) << ruim;
    // Beyond 18 places the text is rounded half to even, not refused.
    EXPECT_EQ(D("0.0000000000000000015") , D("0.000000000000000002"));
    EXPECT_EQ(D("0.0000000000000000025"), D("0.000000000000000002"));
    EXPECT_EQ(D("0.00000000000000000251"), D("0.000000000000000003"));
}

TEST(Decimal, ComparacaoPorValorESomas) {
    EXPECT_EQ(D("1.50"), D("1.5"));
    EXPECT_LT(D("-2"), D("-1.999"));
    EXPECT_GT(D("0.0000000001"), TDecimal());
    EXPECT_EQ(Std((D("0.1") + D("0.2")).TextoInvariante()), "0.3"); // never a binary double
    EXPECT_EQ(Std((D("10") - D("0.0001")).TextoInvariante()), "9.9999");
    EXPECT_TRUE(D("12.000").EhInteiro());
    EXPECT_FALSE(D("12.001").EhInteiro());
    // Truncates toward zero; a floor would give -13.
    EXPECT_EQ(D("-12.9").ParteInteira(), -12);
    // A sum that cannot be held is refused, not wrapped.
    const TDecimal enorme = D("99999999999999999999.999999999999999999");
    // Each operand has 38 significant digits and still parses; the sum needs 39.
    EXPECT_THROW(enorme + enorme, EEstouroDecimal);
    EXPECT_THROW(D("1e1"), Kestro::Exception);
}

TEST(Decimal, ConversaoComCurrency) {
    EXPECT_EQ(Std(TDecimal::FromCurrency(Currency::FromRaw(123456)).TextoInvariante()), "12.3456");
    struct Caso { const char* valor; int64_t bruto; };
    // Four places, halves to even, as the reader stores money.
    for (const auto& c : {Caso{"1.23455", 12346}, Caso{"1.23445", 12344}, Caso{"-1.23455", -12346},
                          Caso{"1.234549", 12345}, Caso{"10", 100000}})
        EXPECT_EQ(D(c.valor).ToCurrency().Raw(), c.bruto) << c.valor;
    // 922337203685477.5808 times 10000 is 2^63, one more than a signed 64-bit raw value can hold.
    EXPECT_THROW(D("922337203685477.5808").ToCurrency(), Kestro::EEstouroMonetario);
    EXPECT_EQ(D("0.125").Arredondar(2, TArredondamento::MeioParaPar), D("0.12"));
    EXPECT_EQ(D("0.135").Arredondar(2, TArredondamento::MeioParaPar), D("0.14"));
    // The nearest double to 0.1 is slightly above it; the conversion must not expose those extra
    // digits.
    EXPECT_EQ(Std(TDecimal::FromDouble(0.1).TextoInvariante()), "0.1");
    EXPECT_EQ(Std(TDecimal::FromDouble(4.0).Texto(2)), "4.00");
}
