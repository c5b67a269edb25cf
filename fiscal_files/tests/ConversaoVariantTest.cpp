// The variant routines: safe defaults, and number texts read the same way
// whatever the process locale (the suite also runs under a German one).
#include "fiscal_files/ConversaoVariant.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace Kestro::PDV::Fiscal {
namespace {

TEST(ConversaoVariant, TextoRealEInteiroComPadroesSeguros) {
    EXPECT_EQ(VariantParaTexto(QVariant()), QString());
    EXPECT_EQ(VariantParaTexto(QVariant(QMetaType::fromType<QString>())), QString());
    EXPECT_EQ(VariantParaTexto(7), QStringLiteral("7"));
    EXPECT_EQ(VariantParaTexto(1.5), QStringLiteral("1.5"));

    const struct {
        QVariant Valor;
        double Real;
        int Inteiro;
    } casos[] = {
        {QStringLiteral("1.5"), 1.5, 0},
        {QStringLiteral("1,5"), 1.5, 0},
        {QStringLiteral("1.234,50"), 0, 0},
        {QStringLiteral(" 42 "), 42, 42},
        {QStringLiteral("-3"), -3, -3},
        {QStringLiteral("12.0"), 12, 0},
        {QStringLiteral("abc"), 0, 0},
        {QString(), 0, 0},
        {QVariant(), 0, 0},
        {12.0, 12, 12},
        {2.75, 2.75, 0},
        {99, 99, 99},
        {QStringLiteral("99999999999"), 99999999999.0, 0},
    };
    for (const auto& c : casos) {
        EXPECT_DOUBLE_EQ(VariantParaReal(c.Valor), c.Real) << c.Valor.toString().toStdString();
        EXPECT_EQ(VariantParaInteiro(c.Valor), c.Inteiro) << c.Valor.toString().toStdString();
    }
    EXPECT_EQ(CondicionalVariant(true, 1, QStringLiteral("b")), QVariant(1));
    EXPECT_EQ(CondicionalVariant(false, 1, QStringLiteral("b")), QVariant(QStringLiteral("b")));
}

TEST(ConversaoVariant, MesmoResultadoComOLocaleDoProcesso) {
    // Under LC_ALL=de_DE.UTF-8 the system locale writes "1,5"; the routines do not care.
    const QLocale sistema = QLocale::system();
    EXPECT_DOUBLE_EQ(VariantParaReal(sistema.toString(1.5)), 1.5);
    EXPECT_DOUBLE_EQ(VariantParaReal(QStringLiteral("1.5")), 1.5);
    EXPECT_EQ(VariantParaTexto(0.25), QStringLiteral("0.25"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
