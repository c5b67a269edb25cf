/*
 * Pins down how the 44-character access key is built, checked and taken apart. Literal keys are
 * compared with what the generator returns, and the same keys then go through the validator, the
 * digit calculation and the extractors, so that all of them must agree on one layout. For model 65
 * that layout reads 35|2403|11222333000181|65|001|000000001|1|12345679|6: state, year and month,
 * issuer, model, series, number, emission type, code and check digit. Damaged keys must give false
 * instead of an exception.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <thread>
#include <vector>

#include "foundation/core/Excecao.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"

using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }
// Only year and month reach the key, as 2403; the day and the time leave no trace in it.
const QDateTime kMarco2024(QDate(2024, 3, 5), QTime(10, 0));
} // namespace

// Expected keys computed apart from this code, with the published weights
// "4329876543298765432987654329876543298765432".
TEST(ChaveAcesso, GeradorEValidadorConcordam) {
    // A site of -1 means no site digit, and the code fills eight places. With site 5 the digit
    // stands before a code of seven places, so 1234567 appears in the key as 51234567.
    struct Caso {
        const char* nome;
        int cUF;
        const char* emitente;
        int serie, numero, tpEmis, codigo, modelo, site;
        QDateTime data;
        const char* chave;
    };
    // The digit is 11 minus the weighted sum modulo 11. The first key sums to 467, remainder 5,
    // digit 6; the last sums to 485, remainder 1, and the resulting 10 is written as 0.
    const Caso casos[] = {
        {"CNPJ pontuado", 35, "11.222.333/0001-81", 1, 1, 1, 12345679, 65, -1, kMarco2024,
         "35240311222333000181650010000000011123456796"},
        {"CPF com série 920", 35, "529.982.247-25", 920, 123, 1, 87654321, 65, -1, kMarco2024,
         "35240300052998224725659200000001231876543211"},
        {"dígito de site", 35, "11222333000181", 1, 1, 9, 1234567, 65, 5, kMarco2024,
         "35240311222333000181650010000000019512345672"},
        {"CNPJ alfanumérico", 41, "12.ABC.345/01DE-35", 2, 45, 1, 24681357, 55, -1,
         QDateTime(QDate(2025, 1, 31), QTime(23, 59)), "41250112ABC34501DE35550020000000451246813571"},
        {"código abaixo de -1", 35, "11222333000181", 1, 1, 1, -2, 65, -1, kMarco2024,
         "35240311222333000181650010000000011000000000"},
        {"resto 1 dá dígito 0", 35, "11222333000181", 1, 3, 1, 13572468, 65, -1, kMarco2024,
         "35240311222333000181650010000000031135724680"},
    };
    for (const auto& c : casos) {
        const QString chave = GerarChaveAcesso(c.cUF, QString::fromUtf8(c.emitente), c.serie, c.data, c.numero,
                                               c.tpEmis, c.codigo, c.modelo, c.site);
        EXPECT_EQ(Std(chave), c.chave) << c.nome;
        EXPECT_TRUE(ValidarChave(chave)) << c.nome;
        EXPECT_TRUE(ValidarChave(QStringLiteral("NFe") + chave)) << c.nome;
        // Starts outside 0 to 9, so a calculation that left it untouched could not match a real
        // digit.
        int dv = -1;
        EXPECT_TRUE(CalcularDigitoChave(chave.left(43), dv));
        EXPECT_EQ(dv, ExtrairDigitoChaveAcesso(chave)) << c.nome;
    }
    // Lower-case letters count like capitals in the digit.
    int a = 0, b = 0;
    CalcularDigitoChave(QStringLiteral("41250112ABC34501DE3555002000000045124681357"), a);
    CalcularDigitoChave(QStringLiteral("41250112abc34501de3555002000000045124681357"), b);
    EXPECT_EQ(a, b);
}

// Each entry breaks one rule, and the right digit of the base key is 6, which is why ending in 7
// is a fault.
TEST(ChaveAcesso, ChavesInvalidasNuncaLevantam) {
    const QString boa = QStringLiteral("35240311222333000181650010000000011123456796");
    const QString casos[] = {
        boa.left(43),
        boa + u'0',
        boa.left(43) + u'X',                                   // letter as check digit
        boa.left(43) + u'7',                                   // wrong digit
        QStringLiteral("00") + boa.mid(2),                     // state 00 (digit fixed below)
        boa.left(2) + QStringLiteral("2400") + boa.mid(6),     // month 00
        boa.left(2) + QStringLiteral("2413") + boa.mid(6),     // month 13
        boa.left(6) + QStringLiteral("11222333000182") + boa.mid(20), // bad CNPJ
        QString(),
        QStringLiteral("NFe"),
    };
    // Taken by copy because the loop rewrites the digit.
    for (QString c : casos) {
        // The two keys whose fault is the digit itself must keep it, and those of another length
        // have no digit to repair. That leaves the altered state, months and CNPJ, which would
        // otherwise fail on the digit and prove nothing about their own rule.
        if (c.size() == 44 && c != boa.left(43) + u'X' && c != boa.left(43) + u'7') {
            int dv = 0; // give each altered key a right digit so the other rules decide
            CalcularDigitoChave(c.left(43), dv);
            c = c.left(43) + QString::number(dv);
        }
        EXPECT_FALSE(ValidarChave(c)) << Std(c);
    }
    // The year of AAMM is never checked.
    QString ano99 = boa.left(2) + QStringLiteral("9903") + boa.mid(6, 37);
    int dv = 0;
    // The text already has 43 characters (2 + 4 + 37), so it goes in without a cut.
    CalcularDigitoChave(ano99, dv);
    EXPECT_TRUE(ValidarChave(ano99 + QString::number(dv)));
}

// A code is refused when it is a plain sequence, zero, or equal to the document number given as
// second argument.
TEST(ChaveAcesso, CodigoNumericoSeguroEValido) {
    EXPECT_FALSE(ValidarCodigoDFe(12345678, 1, 8));
    EXPECT_FALSE(ValidarCodigoDFe(1234567, 1, 8)); // 01234567 compared as an integer
    EXPECT_FALSE(ValidarCodigoDFe(0, 5, 8));
    EXPECT_FALSE(ValidarCodigoDFe(4242, 4242, 8));
    EXPECT_TRUE(ValidarCodigoDFe(12345679, 1, 8));
    // The width decides: 123456 in seven places is the sequence 0123456, but in eight places it is
    // 00123456 and passes.
    EXPECT_FALSE(ValidarCodigoDFe(123456, 1, 7));
    EXPECT_TRUE(ValidarCodigoDFe(123456, 1, 8));

    // Codes drawn from two threads at once: all valid and (practically) distinct.
    std::vector<int> a(200), b(200);
    // Each thread writes only its own vector, and both are read after the joins, so the generator
    // is the only thing the threads share.
    std::thread t1([&] { for (auto& c : a) c = GerarCodigoDFe(77, 8); });
    std::thread t2([&] { for (auto& c : b) c = GerarCodigoDFe(77, 8); });
    t1.join();
    t2.join();
    QSet<int> vistos;
    for (const auto* v : {&a, &b})
        for (int c : *v) {
            EXPECT_TRUE(c >= 0 && c < 99999999);
            EXPECT_TRUE(ValidarCodigoDFe(c, 77, 8)) << c;
            vistos.insert(c);
        }
    // Of 400 draws at most four may repeat; with about a hundred million possible codes even one
    // repeat is unlikely.
    EXPECT_GT(vistos.size(), 395);

    // Both values make the generator choose a code of its own, so no literal key can be expected
    // and the code is read back instead. Compare -2 in the first test, which is written as
    // 00000000.
    for (int codigo : {-1, 0}) {
        const QString chave = GerarChaveAcesso(35, QStringLiteral("11222333000181"), 1, kMarco2024, 55, 1, codigo, 65);
        const int cNF = ExtrairCodigoChaveAcesso(chave);
        EXPECT_TRUE(ValidarCodigoDFe(cNF, 55, 8)) << cNF;
        EXPECT_TRUE(ValidarChave(chave));
    }
}

TEST(ChaveAcesso, FormatoPrefixoEExtracao) {
    const QString chave = QStringLiteral("35240311222333000181650010000000011123456796");
    EXPECT_EQ(Std(FormatarChaveAcesso(QStringLiteral("NFe") + chave)),
              "3524 0311 2223 3300 0181 6500 1000 0000 0111 2345 6796");
    EXPECT_EQ(Std(FormatarChaveAcesso(QStringLiteral("NFe"))), "");
    EXPECT_EQ(Std(RemoverPrefixoChave(QStringLiteral("NFe"))), "");
    // Neither "a1b2c3" nor "7" has two digits side by side, and both give empty text; "ID12ab" is
    // kept from the 12 on.
    EXPECT_EQ(Std(RemoverPrefixoChave(QStringLiteral("a1b2c3"))), "");
    EXPECT_EQ(Std(RemoverPrefixoChave(QStringLiteral("ID12ab"))), "12ab");
    EXPECT_EQ(Std(RemoverPrefixoChave(QStringLiteral("7"))), "");

    EXPECT_EQ(ExtrairUFChaveAcesso(chave), 35);
    EXPECT_EQ(Std(ExtrairModeloChaveAcesso(chave)), "65");
    EXPECT_EQ(ExtrairSerieChaveAcesso(chave), 1);
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(chave), 1);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(chave), 12345679);
    EXPECT_EQ(ExtrairDigitoChaveAcesso(chave), 6);
    EXPECT_EQ(Std(ExtrairCNPJCPFChaveAcesso(chave)), "11222333000181");
    // Series 920 of model 65: a CPF issuer.
    EXPECT_EQ(Std(ExtrairCNPJCPFChaveAcesso(QStringLiteral("35240300052998224725659200000001231876543211"))),
              "52998224725");
    // Model 59 reads series and code elsewhere; other models per their table.
    const QString sat = chave.left(20) + QStringLiteral("59") + chave.mid(22);
    // Only the model was swapped, so the nine characters after it, 001000000, read as series
    // 1000000. The code is 345679, the last six places before the digit.
    EXPECT_EQ(ExtrairSerieChaveAcesso(sat), chave.mid(22, 9).toInt());
    EXPECT_EQ(ExtrairTipoEmissaoChaveAcesso(sat), 0);
    EXPECT_EQ(ExtrairCodigoChaveAcesso(sat), chave.mid(37, 6).toInt());
    EXPECT_EQ(ExtrairCodigoChaveAcesso(chave.left(20) + QStringLiteral("62") + chave.mid(22)),
              chave.mid(36, 7).toInt());
    // A model that is not a number raises, whereas the state of an unreadable key below comes back
    // as 0.
    EXPECT_THROW(ExtrairCodigoChaveAcesso(chave.left(20) + QStringLiteral("AB") + chave.mid(22)),
                 Kestro::EConvertError);
    EXPECT_EQ(ExtrairUFChaveAcesso(QStringLiteral("ab")), 0);

    EXPECT_TRUE(ValidarAAMM(QStringLiteral("9912")));
    EXPECT_FALSE(ValidarAAMM(QStringLiteral("991")));
    EXPECT_FALSE(EhSomenteDigitos(QString()));
    // 91 is accepted although the codes of the states themselves run from 11 to 53.
    EXPECT_TRUE(ValidarCodigoUF(91));
    EXPECT_FALSE(ValidarCodigoUF(10));
}
