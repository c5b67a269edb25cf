/*
 * Pins down Currency as a 64-bit count of ten-thousandths: text in and out, changes of scale and
 * the two ends of the range. What cannot be held exactly must be refused, by an empty optional
 * from text and by an exception from arithmetic or scaling.
 */
#include <gtest/gtest.h>

#include <limits>

#include "foundation/core/Currency.h"

using Kestro::Currency;

TEST(Currency, TextoIdaEVolta) {
    // bruto is the value times 10000, so "10.5" gives 105000. A comma is read as the decimal sign
    // but written back as a point.
    struct Caso { const char* entrada; int64_t bruto; const char* invariante; };
    const Caso casos[] = {
        {"0", 0, "0"},
        {"10", 100000, "10"},
        {"-3.1", -31000, "-3.1"},
        {"10.5", 105000, "10.5"},
        {"0,01", 100, "0.01"},
        {"1234.5678", 12345678, "1234.5678"},
        {"-0.0001", -1, "-0.0001"},
        {"922337203685477.5807", std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
        {"-922337203685477.5808", std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
    };
    for (const auto& c : casos) {
        const auto v = Currency::FromString(QString::fromLatin1(c.entrada));
        ASSERT_TRUE(v.has_value()) << c.entrada;
        EXPECT_EQ(v->Raw(), c.bruto) << c.entrada;
        EXPECT_EQ(v->TextoInvariante().toStdString(), c.invariante);
    }
}

// "1.23456" has a fifth decimal and is not rounded; "922337203685477.5808" is one unit above the
// largest value.
TEST(Currency, RecusaTextoInvalido) {
    for (const char* t : {"", "abc", "1.23456", "1.2.3", "922337203685477.5808", "-", "."})
        EXPECT_FALSE(Currency::FromString(QString::fromLatin1(t)).has_value()) << t;
}

TEST(Currency, EscalasSemPerda) {
    EXPECT_EQ(Currency::FromScaled(12345, 2).Raw(), 1234500);
    // 1234500 at six decimals is 1.2345, raw 12345; one unit more would need a fifth and sixth
    // decimal.
    EXPECT_EQ(Currency::FromScaled(1234500, 6).Raw(), 12345);
    EXPECT_THROW(Currency::FromScaled(1234501, 6), Kestro::Exception);
    EXPECT_EQ(Currency::FromRaw(1234500).ToScaled(2), 12345);
    EXPECT_THROW(Currency::FromRaw(1).ToScaled(2), Kestro::Exception);
}

TEST(Currency, EstouroNaoPassaCalado) {
    const auto max = Currency::FromRaw(std::numeric_limits<int64_t>::max());
    EXPECT_THROW(max + Currency::FromRaw(1), Kestro::EEstouroMonetario);
    // The lowest int64_t has no positive counterpart, so its negation overflows.
    EXPECT_THROW(-Currency::FromRaw(std::numeric_limits<int64_t>::min()), Kestro::EEstouroMonetario);
    EXPECT_EQ((Currency::FromInt(3) - Currency::FromRaw(1)).TextoCompleto().toStdString(), "2.9999");
    EXPECT_EQ(Currency().TextoCompleto().toStdString(), "0.0000");
    EXPECT_EQ(Currency::FromRaw(std::numeric_limits<int64_t>::min()).TextoCompleto().toStdString(),
              "-922337203685477.5808");
}
