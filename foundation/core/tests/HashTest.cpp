/*
 * Checks the SHA-256 text form against a known digest, the equality used for hashes, and the shape
 * of new identifiers.
 */
#include <gtest/gtest.h>

#include "foundation/core/Hash.h"
#include "foundation/core/Identificador.h"

TEST(Hash, Sha256HexMinusculo) {
    EXPECT_EQ(Kestro::Sha256Hex(QStringLiteral("abc")).toStdString(),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // UTF-8, not Latin-1, is what gets hashed.
    EXPECT_EQ(Kestro::Sha256Hex(QStringLiteral("ç")), Kestro::Sha256Hex(QByteArray("\xc3\xa7")));
}

TEST(Hash, ComparacaoTempoConstante) {
    EXPECT_TRUE(Kestro::IguaisTempoConstante("abc", "abc"));
    EXPECT_FALSE(Kestro::IguaisTempoConstante("abc", "abd"));
    // A common beginning is not enough: different lengths compare as different.
    EXPECT_FALSE(Kestro::IguaisTempoConstante("abc", "abcd"));
}

TEST(Identificador, FormaSemChaves) {
    const QString id = Kestro::NovoIdentificador();
    EXPECT_EQ(id.size(), 36);
    EXPECT_TRUE(Kestro::IdentificadorValido(id));
    // The brace plus 35 characters is still 36 long, so the refusal must come from the content and
    // not from the size.
    EXPECT_FALSE(Kestro::IdentificadorValido(QStringLiteral("{") + id.left(35)));
    EXPECT_NE(id, Kestro::NovoIdentificador());
}
