/*
 * Checks the field validators of the document with literal values: taxpayer numbers, bar codes,
 * state registrations, export and customs numbers, and code lists. Most groups pair accepted
 * values with refused ones that differ in a check digit, the length or a character. Functions
 * ending in Mensagem return an empty text for a good value and the reason otherwise; most of the
 * others return a bool. Rules that depend on the year receive the date as an argument, so the
 * results do not change with the day of the run.
 */
#include <gtest/gtest.h>

#include "nfce/document/ValidacoesCampo.h"

using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }
QString Q(const char* s) { return QString::fromUtf8(s); }

// Another digit in the last position.
QString TrocarUltimoDigito(const QString& s) {
    QString r = s;
    // Goes backwards to step over punctuation or letters at the end. The digit moves up by one and
    // 9 wraps to 0, so the result always differs: 240000048 becomes 240000049.
    for (auto i = r.size() - 1; i >= 0; --i) {
        if (r[i].isDigit()) {
            r[i] = QChar(u'0' + (r[i].unicode() - u'0' + 1) % 10);
            break;
        }
    }
    return r;
}
} // namespace

TEST(ValidadorDocumentos, CPFeCNPJ) {
    // For 529.982.247-25 the weights 10 to 2 add up to 295, remainder 9, first digit 2; the
    // weights 11 to 2 then give 347, remainder 6, second digit 5.
    for (const char* bom : {"529.982.247-25", "52998224725", "111.444.777-35"})
        EXPECT_TRUE(ValidarCPF(Q(bom))) << bom;
    // 11111111111 satisfies the check digit arithmetic, so equal digits need a rule of their own.
    for (const char* ruim : {"52998224726", "11111111111", "00000000000", "5299822472", "529982247250", "",
                             "529.982.247-2X"})
        EXPECT_FALSE(ValidarCPF(Q(ruim))) << ruim;
    // Numeric and alphanumeric CNPJ (letters count as their code minus "0").
    for (const char* bom : {"11.222.333/0001-81", "11222333000181", "12.ABC.345/01DE-35", "12ABC34501DE35"})
        EXPECT_TRUE(ValidarCNPJ(Q(bom))) << bom;
    // Lower-case letters are refused, and the two check digits must be numeric even in the
    // alphanumeric form. In 12ABC34501DE35 the letter A counts 65 - 48 = 17; the first sum is 459,
    // remainder 8, digit 3.
    for (const char* ruim : {"11222333000182", "00000000000000", "12ABC34501DE36", "12abc34501de35",
                             "12ABC34501DEA5", "1122233300018", ""})
        EXPECT_FALSE(ValidarCNPJ(Q(ruim))) << ruim;
    EXPECT_TRUE(ValidarCNPJouCPF(Q("529.982.247-25")));
    EXPECT_TRUE(ValidarCNPJouCPF(Q("12.ABC.345/01DE-35")));
    EXPECT_FALSE(ValidarCNPJouCPF(Q("")));
}

TEST(ValidadorDocumentos, GTINePrefixo) {
    // Covers the lengths 8, 12, 13 and 14. For 7891000315507 the weights 1 and 3 add up to 73, and
    // 7 is missing to reach 80.
    for (const char* bom : {"4006381333931", "7891000315507", "96385074", "036000291452", "10012345000017",
                            "9781234567897"}) {
        EXPECT_EQ(Std(ValidarGTINMensagem(Q(bom))), "") << bom;
        EXPECT_EQ(Std(ValidarPrefixoGTINMensagem(Q(bom))), "") << bom;
    }
    EXPECT_EQ(Std(ValidarGTINMensagem(Q("7891000315508"))), "Dígito verificador do GTIN inválido");
    EXPECT_EQ(Std(ValidarGTINMensagem(Q("78910003155"))), "GTIN deve ter 8, 12, 13 ou 14 dígitos");
    // This text has eight characters, an accepted length, so the test for digits has to come
    // before any answer about the length.
    EXPECT_EQ(Std(ValidarGTINMensagem(Q("SEM GTIN"))), "GTIN deve conter somente números");
    // In-store, coupon and unallocated prefixes.
    for (const char* ruim : {"2001234567893", "9901234567894", "4721234567890", "0212345678901", "21234565"})
        EXPECT_FALSE(ValidarPrefixoGTIN(Q(ruim))) << ruim;
    EXPECT_TRUE(ConferirGTIN(Q("7894900011517")));
}

// Registration examples published by the states (SINTEGRA); each must pass
// and fail once its last digit changes.
TEST(ValidadorIE, ExemplosDosEstados) {
    struct Caso { const char* uf; const char* ie; };
    // Several states appear twice because they accept two lengths: BA 8 and 9 digits, PE 9 and 14,
    // RN 9 and 10, RO 9 and 14, TO 9 and 11.
    const Caso casos[] = {
        {"AC", "01.004.823/001-12"}, {"AL", "240000048"},         {"AP", "030123459"},
        {"AM", "04.145.871-0"},      {"BA", "123456-63"},         {"BA", "100000306"},
        {"CE", "06000001-5"},        {"DF", "07300001001-09"},    {"ES", "999999990"},
        {"GO", "10.987.654-7"},      {"MA", "120000385"},         {"MT", "0013000001-9"},
        {"MS", "283115947"},         {"MG", "062.307.904/0081"},  {"PA", "15-999999-5"},
        {"PB", "06000001-5"},        {"PR", "123.45678-50"},      {"PE", "0321418-40"},
        {"PE", "18.1.001.0000004-9"}, {"PI", "012345679"},        {"RJ", "99.999.99-3"},
        {"RN", "20.040.040-1"},      {"RN", "20.0.040.040-0"},    {"RS", "224/3658792"},
        {"RO", "101.62521-3"},       {"RO", "0000000062521-3"},   {"RR", "24006628-1"},
        {"SC", "251.040.852"},       {"SP", "110.042.490.114"},   {"SP", "P-01100424.3/002"},
        {"SE", "27123456-3"},        {"TO", "29.01.022783-6"},    {"TO", "290227836"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Std(ValidarIEMensagem(Q(c.ie), Q(c.uf))), "") << c.uf << " " << c.ie;
        // The digits after the slash are not check digits, so changing the last one would prove
        // nothing. The ninth digit, 3, is changed to 4 separately below.
        if (QByteArray(c.ie).startsWith("P-")) // the rural producer's digit is the ninth
            continue;
        EXPECT_FALSE(ValidarIE(TrocarUltimoDigito(Q(c.ie)), Q(c.uf))) << c.uf << " " << c.ie;
    }
    EXPECT_FALSE(ValidarIE(Q("P-01100424.4/002"), Q("SP")));
    // The first check digit of the two-digit states is checked too.
    EXPECT_FALSE(ValidarIE(Q("0100482300212"), Q("AC")));
    EXPECT_FALSE(ValidarIE(Q("0623079040091"), Q("MG")));
    EXPECT_FALSE(ValidarIE(Q("110042490214"), Q("SP")));
    // Another state's registration, "ISENTO", empty, letters and unknown states.
    EXPECT_FALSE(ValidarIE(Q("110.042.490.114"), Q("RJ")));
    // Blanks around the word and its case are ignored, while an empty registration is an error
    // with its own message.
    EXPECT_TRUE(ValidarIE(Q(" isento "), Q("SP")));
    EXPECT_EQ(Std(ValidarIEMensagem(Q(""), Q("SP"))), "Inscrição estadual não informada");
    // The eighth digit is followed by a letter O in place of the zero.
    EXPECT_FALSE(ValidarIE(Q("11004249O114"), Q("SP")));
    EXPECT_FALSE(ValidarIE(Q("110042490114"), Q("XX")));
    EXPECT_FALSE(ConferirInscricaoEstadual(Q(" "), Q("SP")));
    EXPECT_TRUE(ConferirInscricaoEstadual(Q("110042490114"), Q("sp")));
}

TEST(ValidacoesCampo, ExportacaoDrawbackRecopiNVESuframa) {
    // A fixed day keeps the two-digit years meaningful: 25 is the current year for every check in
    // this test.
    const QDate hoje(2025, 6, 1);
    EXPECT_TRUE(ValidarNRE(Q(""), hoje));
    // Twelve zeros are accepted as a whole, although a zero sequence after a real year is refused
    // below.
    EXPECT_TRUE(ValidarNRE(Q("000000000000"), hoje));
    EXPECT_TRUE(ValidarNRE(Q("250000000001"), hoje));
    EXPECT_TRUE(ValidarNRE(Q("240000000999"), hoje));
    EXPECT_FALSE(ValidarNRE(Q("270000000001"), hoje)); // year + 2
    EXPECT_FALSE(ValidarNRE(Q("250000000000"), hoje)); // sequence 0
    EXPECT_FALSE(ValidarNRE(Q("25000000001"), hoje));

    EXPECT_TRUE(ValidarDrawback(Q("251234568"), hoje));
    EXPECT_TRUE(ValidarDrawback(Q("20251234568"), hoje)); // 11 digits: the last nine count
    EXPECT_FALSE(ValidarDrawback(Q("251234567"), hoje));
    EXPECT_FALSE(ValidarDrawback(Q("2512345680"), hoje)); // 10 digits
    EXPECT_FALSE(ValidarDrawback(Q("281234563"), hoje));  // year + 3

    // The last two of the 20 digits, 37, are checked one by one: 38 spoils the second and 47 the
    // first.
    EXPECT_TRUE(ValidarRECOPI(Q("12345678901234567837")));
    EXPECT_FALSE(ValidarRECOPI(Q("12345678901234567838")));
    EXPECT_FALSE(ValidarRECOPI(Q("12345678901234567847")));
    EXPECT_FALSE(ValidarRECOPI(Q("1234567890123456783")));

    EXPECT_TRUE(ValidarNVE(Q("AB1234")));
    EXPECT_TRUE(ValidarNVE(Q("ab1234")));
    EXPECT_FALSE(ValidarNVE(Q("A11234")));
    EXPECT_FALSE(ValidarNVE(Q("AB123")));

    EXPECT_TRUE(ValidarISUF(Q("100000001")));
    EXPECT_TRUE(ValidarISUF(Q("12.345.670-7"))); // punctuation is ignored, not an error
    EXPECT_FALSE(ValidarISUF(Q("100000002")));
    EXPECT_FALSE(ValidarISUF(Q("10000000")));
}

TEST(ValidacoesCampo, ServicosPaisMunicipioUF) {
    int itens = 0;
    // Adds up the accepted codes over the whole range, so a code gained or lost in the table
    // changes the total even if no other line names it.
    for (int i = 0; i <= 5000; ++i)
        itens += ValidarListaServicos(i);
    EXPECT_EQ(itens, 193);
    EXPECT_TRUE(ValidarListaServicos(101));
    EXPECT_FALSE(ValidarListaServicos(1707));

    // The answer has three values, 1, 0 and -1. As -1 converts to true, it has to be compared as a
    // number and not used as a bool.
    EXPECT_EQ(ValidarCodigoPais(1058), 1);
    EXPECT_EQ(ValidarCodigoPais(132), 1); // written 0132 in the list
    EXPECT_EQ(ValidarCodigoPais(1007), 0);
    EXPECT_EQ(ValidarCodigoPais(1008), -1);
    EXPECT_EQ(ValidarCodigoPais(81007), 0); // the last four digits count

    // For 3550308 the weights 1 and 2, with the digits of each product added, give 12, so the
    // check digit is 8. By the same sum 2201919 would end in 1 and 5203962 in 3; both are accepted
    // as exceptions to the rule.
    for (int bom : {9999999, 3550308, 4106902, 3304557, 2201919, 5203962})
        EXPECT_TRUE(ValidarMunicipio(bom)) << bom;
    for (int ruim : {2201910, 3550309, 550308, 1000000, 3500007, 10003550})
        EXPECT_FALSE(ValidarMunicipio(ruim)) << ruim;

    EXPECT_TRUE(ValidarUF(Q("SP")));
    EXPECT_TRUE(ValidarUF(Q("EX")));
    // Case matters here, unlike in ConferirInscricaoEstadual, which took "sp" above. The code must
    // also match whole: two codes joined by a dot are refused.
    EXPECT_FALSE(ValidarUF(Q("sp")));
    EXPECT_FALSE(ValidarUF(Q("")));
    EXPECT_FALSE(ValidarUF(Q("AC.AL")));

    // The second argument is the layout version: model 2 becomes valid only with 4.00.
    EXPECT_TRUE(ValidarModeloRefNF(1, 3.10));
    EXPECT_FALSE(ValidarModeloRefNF(2, 3.10));
    EXPECT_TRUE(ValidarModeloRefNF(2, 4.00));
    EXPECT_FALSE(ValidarModeloRefNF(55, 4.00));
}

TEST(ValidacoesCampo, NumeroDoEnderecoEHashCSRT) {
    struct Caso { bool ajustar; const char* entrada; const char* saida; };
    // With the flag on, a numeric text is trimmed and filled with zeros to three places, so " 12 "
    // gives 012; other text stays. With it off, only the blanks go.
    for (const auto& c : {Caso{true, "7", "007"}, Caso{true, " 12 ", "012"}, Caso{true, "123", "123"},
                          Caso{true, "S/N", "S/N"}, Caso{false, " 7 ", "7"}})
        EXPECT_EQ(Std(AjustarNro(c.ajustar, Q(c.entrada))), c.saida) << c.entrada;
    // Example of the technical note that introduced hashCSRT.
    const QString hash = CalcularHashCSRT(Q("G8063VRTNDMO886SFNK5LDUDEI24XJ22YIPO"),
                                          Q("41180678393592000146558900000006041028190697"));
    EXPECT_EQ(Std(hash), "aWv6LeEM4X6u4+qBI2OYZ8grigw=");
    // A SHA-1 digest has 20 bytes, which Base64 always writes as 28 characters.
    EXPECT_EQ(hash.size(), 28);
}
