/*
 * Checks EmbaralharTextoHex both ways: mode 0 scrambles a text into hex digits and mode 1 reads it
 * back. Hand-worked vectors pin the byte format, round trips cover the varying seed, and bad input
 * has to come back as an empty text rather than an exception.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include "foundation/config/Embaralhador.h"

using namespace Kestro::PDV::Infraestrutura;

// The first byte is the seed; after that the running value is the previous scrambled byte.
// Decoding undoes it: in 1039C0, 0xC0 xor 98 = 162, and 162 - 57 = 105, the 'i'.
TEST(Embaralhador, VetoresCalculadosAMao) {
    // seed 0x00, key "A": ((0 + 'B') mod 255) xor 'A' = 3
    EXPECT_EQ(EmbaralharTextoHex(1, QStringLiteral("0003"), QStringLiteral("A")), QStringLiteral("B"));
    // seed 0x10, key "ab": 88 xor 97 = 0x39; (57 + 105) xor 98 = 0xC0. Lower-case digits read too.
    EXPECT_EQ(EmbaralharTextoHex(1, QStringLiteral("1039C0"), QStringLiteral("ab")), QStringLiteral("Hi"));
    EXPECT_EQ(EmbaralharTextoHex(1, QStringLiteral("1039c0"), QStringLiteral("ab")), QStringLiteral("Hi"));
}

TEST(Embaralhador, IdaEVoltaComSementeAleatoria) {
    // 255 after a running value of 255 comes back as 0: the format's own limit.
    QString todos;
    for (int c = 1; c <= 254; ++c) todos.append(QChar(c));
    const QRegularExpression hex(QStringLiteral("^[0-9A-F]+$"));
    for (const auto& [texto, chave] : std::initializer_list<std::pair<QString, QString>>{
             {QStringLiteral("senha123"), QStringLiteral("k")},
             {QStringLiteral("Operação"), QStringLiteral("chave-bem-mais-longa-que-o-texto")},
             {todos, QStringLiteral("çhave-de-54-caracteres-----------------------------x")}}) {
        QSet<QString> saidas;
        for (int i = 0; i < 8; ++i) {
            const QString embaralhado = EmbaralharTextoHex(0, texto, chave);
            // Two digits for the seed and two per character: senha123 gives 2 + 2 * 8 = 18.
            EXPECT_EQ(embaralhado.size(), 2 + 2 * texto.size());
            EXPECT_TRUE(hex.match(embaralhado).hasMatch());
            EXPECT_EQ(EmbaralharTextoHex(1, embaralhado, chave), texto);
            saidas.insert(embaralhado);
        }
        // Seeds may repeat by chance, so two different outputs among the eight are enough.
        EXPECT_GT(saidas.size(), 1) << "a semente deve variar";
    }
    const QString e = EmbaralharTextoHex(0, QStringLiteral("segredo"), QStringLiteral("certa"));
    // A wrong key is not reported: the result is simply another text, so a non-empty answer does
    // not prove the key.
    const QString outra = EmbaralharTextoHex(1, e, QStringLiteral("errada"));
    EXPECT_FALSE(outra.isEmpty());
    EXPECT_NE(outra, QStringLiteral("segredo"));
}

TEST(Embaralhador, EntradasInvalidasDaoTextoVazio) {
    const QString k = QStringLiteral("k");
    EXPECT_TRUE(EmbaralharTextoHex(0, QString(), k).isEmpty());
    EXPECT_TRUE(EmbaralharTextoHex(0, QStringLiteral("x"), QString()).isEmpty());
    EXPECT_TRUE(EmbaralharTextoHex(2, QStringLiteral("x"), k).isEmpty());
    EXPECT_TRUE(EmbaralharTextoHex(1, QString(), k).isEmpty());
    // A seed with no character after it is invalid too.
    EXPECT_TRUE(EmbaralharTextoHex(1, QStringLiteral("3F"), k).isEmpty());
    EXPECT_TRUE(EmbaralharTextoHex(1, QStringLiteral("3F4G"), k).isEmpty());
    // Leading space is not trimmed.
    EXPECT_TRUE(EmbaralharTextoHex(1, QStringLiteral(" 3F41"), k).isEmpty());
    EXPECT_TRUE(EmbaralharTextoHex(1, QStringLiteral("ZZ41"), k).isEmpty());
}
