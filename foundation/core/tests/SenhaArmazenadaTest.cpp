/*
 * Checks the stored form of passwords from outside: its text shape, which typed variants match,
 * and that altered or foreign values match nothing. Most checks make a real hash, at full cost, so
 * the stored values are reused across the cases of a table.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "foundation/core/SenhaArmazenada.h"

using namespace Kestro;

TEST(SenhaArmazenada, FormaPadraoDoArgon2idComSalNovo) {
    const QString a = FormaArmazenadaSenha(QStringLiteral("Abc123"));
    const QString b = FormaArmazenadaSenha(QStringLiteral("Abc123"));
    // 16 bytes of salt take 22 Base64 characters without padding and 32 bytes of hash take 43. The
    // costs are left open, so changing them does not break the pattern.
    static const QRegularExpression forma(
        QStringLiteral(R"(^\$argon2id\$v=19\$m=\d+,t=\d+,p=\d+\$[A-Za-z0-9+/]{22}\$[A-Za-z0-9+/]{43}$)"));
    EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_LE(a.size(), 100); // TB_GARCOM.SENHA holds 100 characters
    EXPECT_NE(a, b);          // a fresh salt each time
    EXPECT_FALSE(a.contains(QStringLiteral("Abc123"), Qt::CaseInsensitive));
    EXPECT_TRUE(EhFormaArmazenadaSenha(a));
    EXPECT_FALSE(EhFormaArmazenadaSenha(QStringLiteral("Abc123")));
    // Never taken for a password in clear to be converted.
    EXPECT_TRUE(EhFormaArmazenadaSenha(FormaArmazenadaSemSenha()));
}

TEST(SenhaArmazenada, SoAsLetrasASCIIIgnoramMaiusculas) {
    EXPECT_EQ(NormalizarSenha(QStringLiteral("açaí-Zz9")), QStringLiteral("AçAí-ZZ9"));

    const QString guardada = FormaArmazenadaSenha(QStringLiteral("Cafe-Ção1"));
    // Only a-z and A-Z may differ in case: "Ção" typed as "ÇãO" matches, but as "çÃo" it does not.
    // Typing the stored text itself is just another wrong password.
    const struct {
        const char* Caso;
        QString Digitada;
        bool Confere;
    } casos[] = {
        {"a mesma", QStringLiteral("Cafe-Ção1"), true},
        {"letras ASCII em outra caixa", QStringLiteral("cAFE-ÇãO1"), true},
        {"letra acentuada em outra caixa", QStringLiteral("Cafe-çÃo1"), false},
        {"outra senha", QStringLiteral("Cafe-Ção2"), false},
        {"vazia", QString(), false},
        {"a forma armazenada digitada", guardada, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(SenhaConfere(guardada, c.Digitada), c.Confere) << c.Caso;

    // An empty password can be stored and matched like any other, unlike the value for a user
    // without one.
    const QString vazia = FormaArmazenadaSenha(QString());
    EXPECT_TRUE(SenhaConfere(vazia, QString()));
    EXPECT_FALSE(SenhaConfere(vazia, QStringLiteral(" ")));
}

TEST(SenhaArmazenada, ValorCorrompidoOuEmClaroNaoConfereComNada) {
    const QString boa = FormaArmazenadaSenha(QStringLiteral("x"));
    const qsizetype ultimo = boa.lastIndexOf(u'$');
    QString hashTrocado = boa;
    // Changing the first character of the hash keeps the Base64 canonical and the length right, so
    // the value is still well formed and it is the comparison that must refuse it. A change in the
    // last character could be stopped earlier, by the decoding.
    hashTrocado[ultimo + 1] = hashTrocado[ultimo + 1] == u'A' ? u'B' : u'A';
    // The cases stop at different steps. 4194304 has seven digits and fits the pattern, but
    // exceeds the memory limit. The cut value may still decode, to 28 bytes, yet a hash of another
    // length is not a prefix of the full one.
    const struct {
        const char* Caso;
        QString Valor;
    } casos[] = {
        {"em claro", QStringLiteral("x")},
        {"vazio", QString()},
        {"so o prefixo", QStringLiteral("$argon2id$")},
        {"cortado", boa.left(boa.size() - 5)},
        {"hash trocado", hashTrocado},
        {"sem hash", boa.left(ultimo)},
        {"outra variante", QString(boa).replace(QStringLiteral("$argon2id$"), QStringLiteral("$argon2i$"))},
        {"outra versao", QString(boa).replace(QStringLiteral("v=19"), QStringLiteral("v=16"))},
        {"memoria exagerada",
         QString(boa).replace(QRegularExpression(QStringLiteral("m=\\d+")), QStringLiteral("m=4194304"))},
        {"com preenchimento", boa + QStringLiteral("=")},
        {"espaco no fim", boa + QStringLiteral(" ")},
        {"sem senha", FormaArmazenadaSemSenha()},
    };
    for (const auto& c : casos) {
        EXPECT_FALSE(SenhaConfere(c.Valor, QStringLiteral("x"))) << c.Caso;
        // The empty password is tried as well, since a value that cannot be read must not act as
        // an account without password.
        EXPECT_FALSE(SenhaConfere(c.Valor, QString())) << c.Caso;
    }
    // The unaltered value still matches, which shows that the refusals above come from the
    // alterations.
    EXPECT_TRUE(SenhaConfere(boa, QStringLiteral("X")));
}
