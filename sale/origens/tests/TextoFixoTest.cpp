/*
 * Pins the padding, cutting and truncation rules of the fixed-width helpers with literal results.
 */
#include <gtest/gtest.h>

#include "sale/origens/TextoFixo.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Vendas;
using Kestro::Currency;

TEST(TextoFixo, PreenchimentosECortes) {
    EXPECT_EQ(CompletarEsquerda(QStringLiteral("12345"), 3, u'0'), QStringLiteral("123"));
    EXPECT_EQ(CompletarEsquerda(QStringLiteral("7"), 3, u'0'), QStringLiteral("007"));
    EXPECT_EQ(CompletarDireita(QStringLiteral("ABCDEF"), 4), QStringLiteral("ABCD"));
    EXPECT_EQ(CompletarDireita(QStringLiteral("AB"), 4, u'.'), QStringLiteral("AB.."));
    // Eight minus three leaves five, halved to two leading spaces; the result has five characters,
    // not eight.
    EXPECT_EQ(CentralizarTexto(QStringLiteral("ABC"), 8), QStringLiteral("  ABC"));
    EXPECT_EQ(CentralizarTexto(QStringLiteral("ABCDEFGHIJ"), 4), QStringLiteral("ABCD"));
    EXPECT_EQ(FormatarInteiroEsquerda(42, 13, u'0'), QStringLiteral("0000000000042"));
}

TEST(TextoFixo, ValorFixoTruncaSemArredondar) {
    // Rounding would give 1235 here, and 10 in the next case.
    EXPECT_EQ(FormatarValorFixo(10, 2, u'0', Currency::Parse(u"12.345")), QStringLiteral("0000001234"));
    EXPECT_EQ(FormatarValorFixo(6, 0, u' ', Currency::Parse(u"9.99")), QStringLiteral("     9"));
    // More digits than the width: the leftmost ones stay.
    EXPECT_EQ(FormatarValorFixo(3, 2, u'0', Currency::Parse(u"123.45")), QStringLiteral("123"));
}
