/*
 * Checks the engine that turns a typed value into an XML element and gathers alert lines on the
 * way. Most tests are tables: a fresh writer takes a value through AddNode or one of its variants,
 * and both the element text and the joined alerts are compared, since bad content is usually
 * written and reported together. Others call FormatarCampo directly, or compare two routes into
 * the engine with each other. The last tests cover the signature, built as nodes and as text and
 * then read back, and the text filter. Alerts pile up in a writer, so the order of calls matters
 * wherever one writer serves several checks.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/document/KacXmlWriter.h"
#include "nfce/document/LeituraXml.h"
#include "nfce/document/TextoXml.h"

using Kestro::Currency;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// Converts to UTF-8, so results compare directly with the accented literals and a failure prints
// readable text.
std::string Std(const QString& s) { return s.toStdString(); }

class TEscritorTeste : public TKacXmlWriter {
public:
    TEscritorTeste() { Opcoes().FormatoAlerta = QStringLiteral("%ID% %TAG% - %MSG%"); }
    bool GerarXml() override { return true; }

protected:
    std::unique_ptr<TKacXmlWriterOptions> CreateOptions() override {
        return std::make_unique<TKacXmlWriterOptions>();
    }
};

// A null node and an empty element are different results: "<nada>" means nothing was written,
// while "<v></v>" is a field present without content.
std::string Texto(const TKacXmlNode& no) { return no.IsNull() ? "<nada>" : Std(no.OuterXml()); }
// Joins the alerts in the order they were raised, so one comparison checks their number, order and
// wording.
std::string Alertas(const TEscritorTeste& e) { return Std(e.ListaDeAlertas.join(u'|')); }

// Parsing from text keeps values such as 0.125 exact, which the rounding cases depend on; a double
// could already be off before the engine sees it.
TDecimal D(const char* s) { return TDecimal::Parse(QString::fromLatin1(s)); }

} // namespace

// One row per rule of AddNode: format by type, size limits, and what happens to empty or zero
// values.
TEST(KacXmlWriter, FormatosTamanhosEOcorrencias) {
    struct Caso {
        const char* nome;
        TKacTipoCampo tipo;
        // In ocorrencias, 1 makes the field required, so a zero is written as 0.00; 0 makes it
        // optional and drops zero or empty; -1 drops it whatever it holds, without size checks
        // ("abcdefgh" passes a maximum of 5 silently).
        int min, max, ocorrencias;
        // Takes whatever the caller has: integers, decimals, texts, dates, times and booleans.
        // Text that does not convert to a number is written as zero, so "abc" in tcDe2 gives 0.00
        // without an alert.
        TKacValor valor;
        bool suprimirDecimais;
        const char* xml;
        // Alerts are independent of the element. An empty optional tcEsp writes nothing yet
        // reports invalid content. A required text one character long under the minimum raises
        // nothing, while two characters do: with a minimum of 8, "1" is silent and "12" is
        // reported.
        const char* alertas;
    };
    // Single-digit month, day, hour and second show that the formats pad with zeros.
    const QDateTime dh(QDate(2024, 3, 5), QTime(14, 7, 9));
    // The decimal separator gets one extra place in the maximum unless SuprimirDecimais is on.
    // 1234567890123.45 has 16 characters: with a maximum of 15 it passes normally, but is reported
    // when decimals may be suppressed. For optional dates and times, 1899-12-30 and midnight count
    // as empty.
    const Caso casos[] = {
        {"tcDe2 zero obrigatório", tcDe2, 1, 15, 1, TDecimal(), false, "<v>0.00</v>", ""},
        {"tcDe2 zero opcional", tcDe2, 1, 15, 0, TDecimal(), false, "<nada>", ""},
        {"tcInt zero obrigatório", tcInt, 1, 9, 1, 0, false, "<v>0</v>", ""},
        {"tcInt zero opcional", tcInt, 1, 9, 0, 0, false, "<nada>", ""},
        {"tcInt com zeros à esquerda", tcInt, 3, 3, 1, 7, false, "<v>007</v>", ""},
        {"tcInt que não converte", tcInt, 1, 9, 1, "12.5", false, "<v>0</v>", ""},
        {"tcInt64 grande", tcInt64, 1, 15, 1, int64_t(123456789012345), false, "<v>123456789012345</v>", ""},
        {"tcStr vazio exigido", tcStr, 1, 60, 1, "", false, "<v></v>", "I v - Nenhum valor informado"},
        {"tcStr vazio mínimo 0", tcStr, 0, 60, 1, "  ", false, "<v></v>", ""},
        {"tcStr vazio opcional", tcStr, 1, 60, 0, "", false, "<nada>", ""},
        {"um caractere abaixo do mínimo", tcStr, 8, 8, 1, "1", false, "<v>1</v>", ""},
        {"dois caracteres abaixo do mínimo", tcStr, 8, 8, 1, "12", false, "<v>12</v>",
         "I v - Tamanho menor que o mínimo permitido [12]"},
        {"acima do máximo", tcStr, 1, 5, 1, "abcdef", false, "<v>abcdef</v>",
         "I v - Tamanho maior que o máximo permitido [abcdef]"},
        {"tcStrOrig guarda os brancos", tcStrOrig, 0, 10, 1, " a ", false, "<v>a</v>", ""},
        {"tcNumStr completa com zeros", tcNumStr, 4, 4, 1, "12", false, "<v>0012</v>", ""},
        {"tcEsp com letra", tcEsp, 1, 10, 1, "12a", false, "<v>12a</v>", "I v - Conteúdo inválido"},
        {"tcEsp vazio", tcEsp, 0, 10, 0, "", false, "<nada>", "I v - Conteúdo inválido"},
        {"tcDe2 12.5", tcDe2, 1, 15, 1, D("12.5"), false, "<v>12.50</v>", ""},
        {"tcDe2 0.125 arredonda", tcDe2, 1, 15, 1, D("0.125"), false, "<v>0.13</v>",
         "I v - Numero máximo de casas decimais permitidas 2"},
        {"suprimir inteiro", tcDe2, 1, 15, 1, D("12.0"), true, "<v>12</v>", ""},
        {"suprimir fracionário", tcDe2, 1, 15, 1, D("12.5"), true, "<v>12.50</v>", ""},
        {"separador conta no máximo", tcDe2, 1, 15, 1, D("1234567890123.45"), false, "<v>1234567890123.45</v>", ""},
        {"sem separador no máximo", tcDe2, 1, 15, 1, D("1234567890123.45"), true, "<v>1234567890123.45</v>",
         "I v - Tamanho maior que o máximo permitido [1234567890123.45]"},
        {"tcDe4 de Currency", tcDe4, 1, 15, 1, Currency::FromRaw(12345), false, "<v>1.2345</v>", ""},
        {"tcDe10", tcDe10, 1, 21, 1, D("0.12345678905"), false, "<v>0.1234567891</v>",
         "I v - Numero máximo de casas decimais permitidas 10"},
        {"tcDe2 de texto inválido", tcDe2, 1, 15, 1, "abc", false, "<v>0.00</v>", ""},
        {"tcDat", tcDat, 10, 10, 1, dh, false, "<v>2024-03-05</v>", ""},
        {"tcDatCFe", tcDatCFe, 8, 8, 1, QDate(2024, 3, 5), false, "<v>20240305</v>", ""},
        {"tcDatHor", tcDatHor, 19, 19, 1, dh, false, "<v>2024-03-05T14:07:09</v>", ""},
        {"tcDatVcto", tcDatVcto, 10, 10, 1, dh, false, "<v>05/03/2024</v>", ""},
        {"tcHor", tcHor, 8, 8, 1, dh, false, "<v>14:07:09</v>", ""},
        {"tcHorCFe", tcHorCFe, 6, 6, 1, QTime(9, 5, 1), false, "<v>090501</v>", ""},
        {"tcHor meia-noite opcional", tcHor, 8, 8, 0, QTime(0, 0), false, "<nada>", ""},
        {"data zero opcional", tcDat, 10, 10, 0, QDate(1899, 12, 30), false, "<nada>", ""},
        {"data zero exigida", tcDat, 10, 10, 1, QDateTime(), false, "<v></v>", "I v - Nenhum valor informado"},
        {"tcBool", tcBool, 4, 5, 1, true, false, "<v>true</v>", ""},
        {"ocorrência negativa", tcStr, 1, 5, -1, "abcdefgh", false, "<nada>", ""},
    };
    for (const auto& c : casos) {
        TEscritorTeste e;
        e.Opcoes().SuprimirDecimais = c.suprimirDecimais;
        // The id carries blanks on purpose: the expected alerts show it trimmed to "I".
        const auto no = e.AddNode(c.tipo, QStringLiteral(" I "), QStringLiteral("v"), c.min, c.max, c.ocorrencias,
                                  c.valor);
        EXPECT_EQ(Texto(no), c.xml) << c.nome;
        EXPECT_EQ(Alertas(e), c.alertas) << c.nome;
    }
}

// The legacy text writer formats through the same engine: where its set of
// formats differs, and nowhere else.
TEST(KacXmlWriter, FormatosDoDocumentoEDoEscritorLegado) {
    struct Caso {
        TKacTipoCampo tipo;
        int min;
        TKacValor valor;
        // An empty string in either column means that set gives no text for the type: tcBool
        // writes "true" only for the document, and tcBoolStr writes "false" only for the legacy
        // writer.
        const char* documento;
        const char* legado;
    };
    const QDateTime dh(QDate(2026, 1, 10), QTime(8, 5, 9));
    const Caso casos[] = {
        {tcDe7, 1, D("1.5"), "1.5000000", ""},
        {tcBool, 0, true, "true", ""},
        {tcDatHorCFe, 0, dh, "", "20260110080509"},
        {tcBoolStr, 0, false, "", "false"},
        {tcDatHor, 0, dh, "2026-01-10T08:05:09", "2026-01-10T08:05:09"},
        {tcDe2, 1, D("12.5"), "12.50", "12.50"},
        {tcEsp, 0, "0012", "0012", "0012"},
    };
    for (const auto& c : casos) {
        // Default options stand for the document's set, so only the legacy object needs a change.
        // FormatarCampo needs no writer, which lets the test look at Texto, Alerta and
        // ConteudoInvalido separately.
        TOpcoesFormatoCampo documento, legado;
        legado.Formatos = TFormatosCampo::Legado;
        EXPECT_EQ(Std(FormatarCampo(c.tipo, c.valor, c.min, 30, 1, documento).Texto), c.documento) << int(c.tipo);
        EXPECT_EQ(Std(FormatarCampo(c.tipo, c.valor, c.min, 30, 1, legado).Texto), c.legado) << int(c.tipo);
    }
    // A one-character text under the minimum is an alert only for the legacy writer.
    TOpcoesFormatoCampo legado;
    legado.Formatos = TFormatosCampo::Legado;
    EXPECT_TRUE(FormatarCampo(tcStr, "1", 8, 8, 1, {}).Alerta.isEmpty());
    EXPECT_EQ(Std(FormatarCampo(tcStr, "1", 8, 8, 1, legado).Alerta), "Tamanho menor que o mínimo permitido [1]");
    // Invalid content is reported through its own flag rather than through Alerta.
    EXPECT_TRUE(FormatarCampo(tcEsp, "1a", 0, 8, 1, legado).ConteudoInvalido);
}

// A value with more decimals than its type is written rounded, with an alert
// naming the field and the type's decimals; trailing zeros are no decimals.
TEST(KacXmlWriter, AlertaDeCasasDecimaisPorTipoEValor) {
    struct Caso {
        TKacTipoCampo tipo;
        TKacValor valor;
        // With 0 occurrences only a true zero is dropped: 0.001 is not zero, so it is written as
        // 0.00 and still reported for its lost decimals.
        int ocorrencias;
        bool suprimir;
        const char* xml;
        int casas; // 0: no alert
    };
    // Excess is judged on the value, not on the result: 1.0000001 in tcDe6 is written as 1.000000
    // and still alerts, while 12.340 in tcDe2 does not. Halves round away from zero, as 7.05 to
    // 7.1. Currency::FromRaw counts ten-thousandths, so 123456 is 12.3456 and becomes 12.35.
    const Caso casos[] = {
        {tcDe2, D("12.345"), 1, false, "<vProd>12.35</vProd>", 2},
        {tcDe2, D("12.340"), 1, false, "<vProd>12.34</vProd>", 0},
        {tcDe2, D("-3.456"), 1, false, "<vProd>-3.46</vProd>", 2},
        {tcDe2, D("0.001"), 0, false, "<vProd>0.00</vProd>", 2},
        {tcDe2, D("12.345"), 1, true, "<vProd>12.35</vProd>", 2},
        {tcDe2, D("12.000"), 1, true, "<vProd>12</vProd>", 0},
        {tcDe2, "12.345", 1, false, "<vProd>12.35</vProd>", 2},
        {tcDe2, Currency::FromRaw(123400), 1, false, "<vProd>12.34</vProd>", 0},
        {tcDe2, Currency::FromRaw(123456), 1, false, "<vProd>12.35</vProd>", 2},
        {tcDe1, D("7.05"), 1, false, "<vProd>7.1</vProd>", 1},
        {tcDe3, D("1.2345"), 1, false, "<vProd>1.235</vProd>", 3},
        {tcDe4, Currency::FromRaw(12345), 1, false, "<vProd>1.2345</vProd>", 0},
        {tcDe4, D("1.23455"), 1, false, "<vProd>1.2346</vProd>", 4},
        {tcDe6, D("1.0000001"), 1, false, "<vProd>1.000000</vProd>", 6},
        {tcDe8, D("0.123456785"), 1, false, "<vProd>0.12345679</vProd>", 8},
        {tcDe10, D("0.1234567890"), 1, false, "<vProd>0.1234567890</vProd>", 0},
        {tcDe10, D("0.12345678901"), 1, false, "<vProd>0.1234567890</vProd>", 10},
    };
    for (const auto& c : casos) {
        const std::string onde = Std(c.valor.Texto()) + " tipo " + std::to_string(int(c.tipo));
        // The alert is built from casas, so the table needs only the number of decimals.
        const std::string alerta =
            c.casas ? "I08 vProd - Numero máximo de casas decimais permitidas " + std::to_string(c.casas) : "";
        TEscritorTeste geral, curto;
        geral.Opcoes().SuprimirDecimais = curto.Opcoes().SuprimirDecimais = c.suprimir;
        EXPECT_EQ(Texto(geral.AddNode(c.tipo, QStringLiteral("I08"), QStringLiteral("vProd"), 1, 15, c.ocorrencias,
                                      c.valor, QStringLiteral("Valor"))),
                  c.xml)
            << onde;
        EXPECT_EQ(Alertas(geral), alerta) << onde;
        EXPECT_EQ(Texto(curto.AddNodeLiteral(c.tipo, "I08", "vProd", 1, 15, c.ocorrencias, c.valor, u"Valor")), c.xml)
            << onde;
        EXPECT_EQ(Alertas(curto), alerta) << onde;
    }
    // Validation only still records it; the default format names the description.
    TEscritorTeste padrao;
    // Takes the format from a new options object, undoing the short one set by the test class.
    padrao.Opcoes().FormatoAlerta = TKacXmlWriterOptions().FormatoAlerta;
    // With this option no element comes back, but the checks still run and leave their alerts.
    padrao.Opcoes().SomenteValidar = true;
    EXPECT_EQ(Texto(padrao.AddNode(tcDe2, QStringLiteral("YA03"), QStringLiteral("vPag"), 1, 15, 1, D("10.005"),
                                   QStringLiteral("Valor do Pagamento"))),
              "<nada>");
    EXPECT_EQ(Alertas(padrao),
              "TAG:%TAGNIVEL% ID:YA03/vPag(Valor do Pagamento) - Numero máximo de casas decimais permitidas 2.");
    // A size alert and the decimals alert are two lines, in that order.
    TEscritorTeste ambos;
    // The rounded text 1234.57 is over the maximum of 3, yet the size alert quotes the value as
    // given, 1234.567.
    ambos.AddNode(tcDe2, QStringLiteral("I"), QStringLiteral("v"), 1, 3, 1, D("1234.567"));
    EXPECT_EQ(Alertas(ambos), "I v - Tamanho maior que o máximo permitido [1234.567]|I v - Numero máximo de casas "
                              "decimais permitidas 2");
}

// Checks how an alert line is put together from the format and the field's data.
TEST(KacXmlWriter, FormatoDoAlerta) {
    TEscritorTeste e;
    // An integer given to tcStr is taken as text and is not padded: 123 stays three characters,
    // under the minimum of 8. Padding belongs to types such as tcNumStr.
    const auto no = e.AddNode(tcStr, QStringLiteral("B03"), QStringLiteral("cNF"), 8, 8, 1, 123);
    EXPECT_EQ(Texto(no), "<cNF>123</cNF>");
    EXPECT_EQ(Alertas(e), "B03 cNF - Tamanho menor que o mínimo permitido [123]");
    // The default format keeps %TAGNIVEL% (this engine has no path of groups).
    TEscritorTeste padrao;
    padrao.Opcoes().FormatoAlerta = TKacXmlWriterOptions().FormatoAlerta;
    padrao.AddNode(tcStr, QStringLiteral("C02"), QStringLiteral("xNome"), 2, 60, 1, "", QStringLiteral(" Razão "));
    EXPECT_EQ(Alertas(padrao), "TAG:%TAGNIVEL% ID:C02/xNome(Razão) - Nenhum valor informado.");
    // A message made only of blanks adds no line, so the list still holds the one alert from
    // above.
    padrao.wAlerta(QStringLiteral("X"), QStringLiteral("y"), QStringLiteral("z"), QStringLiteral("  "));
    EXPECT_EQ(padrao.ListaDeAlertas.size(), 1);
}

// Covers validation without output, the attribute argument, the content filter and values a type
// refuses.
TEST(KacXmlWriter, SomenteValidarEAtributoEFiltro) {
    TEscritorTeste e;
    e.Opcoes().SomenteValidar = true;
    EXPECT_TRUE(e.AddNode(tcStr, QStringLiteral("A"), QStringLiteral("v"), 1, 3, 1, "abcd").IsNull());
    EXPECT_EQ(Alertas(e), "A v - Tamanho maior que o máximo permitido [abcd]");

    TEscritorTeste f;
    // The three spellings, without quotes, with quotes and with stray blanks, must all give the
    // same attribute.
    for (const char* atributo : {"versao=4.00", "versao=\"4.00\"", " versao = \"4.00\" "})
        EXPECT_EQ(Texto(f.AddNode(tcStr, {}, QStringLiteral("infNFe"), 0, 9, 1, "x", {}, true,
                                  QString::fromLatin1(atributo))),
                  "<infNFe versao=\"4.00\">x</infNFe>")
            << atributo;
    // An attribute given with an empty required field is not written.
    EXPECT_EQ(Texto(f.AddNode(tcStr, {}, QStringLiteral("v"), 0, 9, 1, "", {}, true, QStringLiteral("a=1"))),
              "<v></v>");
    // The filter runs on written content after the size checks.
    EXPECT_EQ(Texto(f.AddNode(tcStr, {}, QStringLiteral("x"), 0, 60, 1, QStringLiteral("Avó  do\r\nJoão & Cia"))),
              "<x>Avo do;Joao &amp; Cia</x>");
    // The last argument switches the filter off for this field, so the accent and the double blank
    // stay.
    EXPECT_EQ(Texto(f.AddNode(tcStr, {}, QStringLiteral("x"), 0, 60, 1, QStringLiteral("Avó  do"), {}, false)),
              "<x>Avó  do</x>");
    // Checked before the calls that throw; it covers every field added to f so far.
    EXPECT_TRUE(f.ListaDeAlertas.isEmpty());
    // A date type given something that is no date fails loudly.
    EXPECT_THROW(f.AddNode(tcDat, {}, QStringLiteral("d"), 10, 10, 1, "amanhã"), Kestro::EConvertError);
    // A plain number is refused as well: 5 is not read as a time of day.
    EXPECT_THROW(f.AddNode(tcHor, {}, QStringLiteral("h"), 8, 8, 1, 5), Kestro::EConvertError);
}

// A decimal value is written by a shorter road than its text, and a field
// named by C strings by a shorter road than one named by texts: each gives
// what the other gives, element and alerts.
TEST(KacXmlWriter, DecimalENomesLiteraisComoPeloCaminhoGeral) {
    struct Caso {
        TKacTipoCampo tipo;
        int min, max, ocorrencias;
        // Kept as text so each route gets its own form: the short one receives the parsed decimal,
        // the general one the string itself.
        const char* valor;
    };
    // Chosen for places where two implementations could part: a carry through every digit
    // (999.9995 to three places), a negative that rounds to zero (-0.004), a minimum above the
    // maximum, minimums of 40 and 50 that exceed the text by far, and limits of -1.
    const Caso casos[] = {
        {tcDe2, 1, 15, 1, "12.5"},
        {tcDe2, 1, 15, 0, "0"},
        {tcDe2, 1, 15, 1, "0"},
        {tcDe2, 1, 15, 1, "-0.004"},
        {tcDe2, 1, 15, 0, "-0.004"},
        {tcDe2, 1, 15, 1, "-3.456"},
        {tcDe2, 6, 15, 1, "1.5"},
        {tcDe2, 6, 4, 1, "1.5"},
        {tcDe2, 1, 3, 1, "1234.5"},
        {tcDe2, 1, 2, 0, "0"},
        {tcDe4, 1, 15, 1, "1.23455"},
        {tcDe3, 1, 15, 1, "999.9995"},
        {tcDe1, 1, 15, 1, "7.05"},
        {tcDe5, 1, 15, 1, "0.000005"},
        {tcDe6, 1, 15, 1, "1"},
        {tcDe7, 1, 15, 1, "1.5"},
        {tcDe8, 1, 15, 1, "0.123456785"},
        {tcDe10, 1, 21, 1, "0.12345678905"},
        {tcDe10, 1, 15, 1, "123456789012345.1"},
        {tcDe2, 40, 60, 1, "1"},
        {tcDe2, 50, 60, 1, "1"},
        {tcDe2, -1, 15, 1, "2"},
        {tcDe2, 1, -1, 1, "2"},
    };
    struct Opcao {
        QChar separador;
        bool suprimir, somenteValidar;
    };
    // Each row is an option set applied to every case: three separators, then suppressed decimals,
    // then validation only.
    const Opcao opcoes[] = {
        {u'.', false, false}, {u',', false, false}, {u';', false, false}, {u'.', true, false}, {u'.', false, true}};
    for (const auto& o : opcoes) {
        for (const auto& c : casos) {
            TEscritorTeste curto, geral;
            // Both writers must get the same options, or a difference in the results would say
            // nothing about the two routes.
            for (TEscritorTeste* e : {&curto, &geral}) {
                e->Opcoes().DecimalChar = o.separador;
                e->Opcoes().SuprimirDecimais = o.suprimir;
                e->Opcoes().SomenteValidar = o.somenteValidar;
            }
            const auto a = curto.AddNodeLiteral(c.tipo, "I01", "v", c.min, c.max, c.ocorrencias, D(c.valor), u"Valor");
            const auto b = geral.AddNode(c.tipo, QStringLiteral("I01"), QStringLiteral("v"), c.min, c.max,
                                         c.ocorrencias, QString::fromLatin1(c.valor), QStringLiteral("Valor"));
            const std::string onde = std::string(c.valor) + " tipo " + std::to_string(int(c.tipo)) + " min " +
                                     std::to_string(c.min) + " max " + std::to_string(c.max) + " sep " +
                                     Std(QString(o.separador));
            EXPECT_EQ(Texto(a), Texto(b)) << onde;
            EXPECT_EQ(Alertas(curto), Alertas(geral)) << onde;
        }
    }
    // A value beyond what the places can hold fails the same way on both.
    TEscritorTeste e;
    // Parsing happens outside the EXPECT_THROW lines, so the value itself fits. Writing it with
    // ten decimals needs eight more digits, and that is what overflows.
    const TDecimal enorme = D("99999999999999999999999999999.99");
    EXPECT_THROW(e.AddNodeLiteral(tcDe10, "I", "v", 1, 15, 1, enorme), EEstouroDecimal);
    EXPECT_THROW(e.AddNode(tcDe10, QStringLiteral("I"), QStringLiteral("v"), 1, 15, 1, enorme), EEstouroDecimal);

    // Names: blanks around an id or tag, a tag beyond ASCII, and a prefix.
    struct Nome {
        const char* id;
        const char* tag;
        const char* prefixo;
    };
    // The bytes \xe7\xe3 are Latin-1. The general route decodes the names with fromLatin1, so the
    // short route has to read its C strings the same way to produce an equal tag.
    for (const auto& n : {Nome{" I02 ", "cProd", ""}, Nome{"I02", " cProd ", ""}, Nome{"I02", "a\xe7\xe3o", ""},
                          Nome{"", "cProd", ""}, Nome{"I02", "cProd", "nfe"}}) {
        TEscritorTeste curto, geral;
        curto.PrefixoPadrao = geral.PrefixoPadrao = QString::fromLatin1(n.prefixo);
        // Five characters against a maximum of 4 force an alert, which brings the id and tag into
        // the comparison.
        const auto a = curto.AddNodeLiteral(tcStr, n.id, n.tag, 3, 4, 1, "12345", u" Código ");
        const auto b = geral.AddNode(tcStr, QString::fromLatin1(n.id), QString::fromLatin1(n.tag), 3, 4, 1, "12345",
                                     QStringLiteral(" Código "));
        EXPECT_EQ(Texto(a), Texto(b)) << n.id << "/" << n.tag;
        EXPECT_EQ(Alertas(curto), Alertas(geral)) << n.id << "/" << n.tag;
        // Without this check, two empty alert lists would also compare as equal.
        EXPECT_EQ(curto.ListaDeAlertas.size(), 1) << n.id << "/" << n.tag;
    }
}

TEST(KacXmlWriter, PrefixoPadraoNomeiaOsElementos) {
    TEscritorTeste e;
    e.PrefixoPadrao = QStringLiteral("nfe");
    EXPECT_EQ(Texto(e.AddNode(tcStr, {}, QStringLiteral("x"), 0, 9, 1, "1")), "<nfe:x>1</nfe:x>");
}

// The document is stripped of its mask, and its length decides between CPF and CNPJ. Failed check
// digits raise an alert but do not keep the element from being written.
TEST(KacXmlWriter, CNPJouCPF) {
    struct Caso {
        const char* documento;
        // preencheZeros fills on the left up to the document's size: "1234567" becomes the CPF
        // 00001234567, and 13 digits become a 14-digit CNPJ. Without it, 13 digits stay as they
        // are and raise two alerts. An empty required document is written as an empty CNPJ with no
        // alert.
        bool obrigatorio, preencheZeros;
        const char* xml;
        const char* alertas;
    };
    const Caso casos[] = {
        {"529.982.247-25", true, true, "<CPF>52998224725</CPF>", ""},
        {"52998224726", true, true, "<CPF>52998224726</CPF>", "2 CPF - Conteúdo inválido"},
        {"1234567", true, true, "<CPF>00001234567</CPF>", "2 CPF - Conteúdo inválido"},
        {"", false, true, "<nada>", ""},
        {"", true, false, "<CNPJ></CNPJ>", ""},
        {"11.222.333/0001-81", true, true, "<CNPJ>11222333000181</CNPJ>", ""},
        {"12.ABC.345/01DE-35", true, true, "<CNPJ>12ABC34501DE35</CNPJ>", ""},
        {"1234567890123", true, false, "<CNPJ>1234567890123</CNPJ>",
         "1 CNPJ - Conteúdo inválido|1-2 CNPJ-CPF - Conteúdo inválido"},
        {"1222333000181", true, true, "<CNPJ>01222333000181</CNPJ>", "1 CNPJ - Conteúdo inválido"},
        {"112223330001810", true, true, "<CNPJ>11222333000181</CNPJ>", ""}, // longer: first 14 kept
    };
    for (const auto& c : casos) {
        TEscritorTeste e;
        // The first id goes with CNPJ and the second with CPF, so "1", "2" and "1-2" in the alerts
        // show which check spoke.
        const auto no = e.AddNodeCNPJCPF(QStringLiteral("1"), QStringLiteral("2"), QString::fromLatin1(c.documento),
                                         c.obrigatorio, c.preencheZeros);
        EXPECT_EQ(Texto(no), c.xml) << c.documento;
        EXPECT_EQ(Alertas(e), c.alertas) << c.documento;
    }
    TEscritorTeste e;
    // With 1058 the number is written, here without its mask and in capitals; with 249, below, the
    // element comes out empty and no alert is raised.
    EXPECT_EQ(Texto(e.AddNodeCNPJ(QStringLiteral("C"), QStringLiteral("12.abc.345/01de-35"), 1058, true)),
              "<CNPJ>12ABC34501DE35</CNPJ>");
    EXPECT_EQ(Texto(e.AddNodeCNPJ(QStringLiteral("C"), QStringLiteral("11222333000181"), 249, true)),
              "<CNPJ></CNPJ>");
    EXPECT_TRUE(e.ListaDeAlertas.isEmpty());
    // Only the last check digit differs from a valid number. This case comes after the empty-list
    // check because its alert stays in e.
    EXPECT_EQ(Texto(e.AddNodeCNPJ(QStringLiteral("C"), QStringLiteral("11222333000182"), 1058, true)),
              "<CNPJ>11222333000182</CNPJ>");
    EXPECT_EQ(Alertas(e), "C CNPJ - Conteúdo inválido");
}

// The signature can be produced as nodes by GerarSignature and as text by GerarXML. The two differ
// in how empty elements are closed, so each is checked by its own spelling, and then both are read
// back.
TEST(KacXmlWriter, AssinaturaComoElementoEComoTexto) {
    TSignature s;
    s.URI = QStringLiteral("#NFe35240311222333000181650010000000011123456780");
    s.DigestValue = QStringLiteral("ZGlnZXN0");
    s.SignatureValue = QStringLiteral("c2lnbmF0dXJl");
    s.X509Certificate = QStringLiteral("Y2VydA==");
    TEscritorTeste e;
    auto raiz = e.CreateElement(QStringLiteral("NFe"), QStringLiteral("http://www.portalfiscal.inf.br/nfe"));
    e.Document().SetRoot(raiz);
    // raiz still refers to the node inside the document after SetRoot, so what is appended here
    // appears in e.Xml().
    raiz.AppendChild(e.GerarSignature(s));
    const std::string dsig = "http://www.w3.org/2000/09/xmldsig#";
    const std::string c14n = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
    EXPECT_EQ(Std(e.Xml()),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><Signature xmlns=\"" + dsig +
                  "\"><SignedInfo><CanonicalizationMethod Algorithm=\"" + c14n +
                  "\"></CanonicalizationMethod><SignatureMethod Algorithm=\"" + dsig +
                  "rsa-sha1\"></SignatureMethod><Reference URI=\"" + Std(s.URI) +
                  "\"><Transforms><Transform Algorithm=\"" + dsig +
                  "enveloped-signature\"></Transform><Transform Algorithm=\"" + c14n +
                  "\"></Transform></Transforms><DigestMethod Algorithm=\"" + dsig +
                  "sha1\"></DigestMethod><DigestValue>ZGlnZXN0</DigestValue></Reference></SignedInfo>"
                  "<SignatureValue>c2lnbmF0dXJl</SignatureValue><KeyInfo><X509Data><X509Certificate>Y2VydA=="
                  "</X509Certificate></X509Data></KeyInfo></Signature></NFe>");
    // Every signature element is in the signature namespace.
    const auto sig = e.Document().Root().Find(QStringLiteral("Signature"));
    // The text shows xmlns only on Signature; asking a child node for its namespace proves that it
    // belongs there too, rather than to the namespace of NFe.
    EXPECT_EQ(Std(sig.FindAnyNs(QStringLiteral("SignedInfo")).NamespaceURI()), dsig);

    // These values go into the opening tag just as they are, so they carry their own leading
    // blank, name and quotes.
    s.IdSignature = QStringLiteral(" Id=\"Ass1\"");
    s.IdSignatureValue = QStringLiteral(" Id=\"Val1\"");
    const QString texto = s.GerarXML();
    EXPECT_TRUE(texto.startsWith(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"Ass1\">")));
    // The spelling is exact: this element closes with a blank before the slash, and DigestMethod,
    // below, without one.
    EXPECT_TRUE(texto.contains(QStringLiteral("<CanonicalizationMethod Algorithm=\"") + QString::fromStdString(c14n) +
                               QStringLiteral("\" />")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"/>")));
    EXPECT_TRUE(texto.contains(QStringLiteral("<SignatureValue Id=\"Val1\">c2lnbmF0dXJl</SignatureValue>")));
    EXPECT_FALSE(texto.contains(u'\n'));
    // Both forms read back to the same data.
    for (const QString& xml : {texto, e.Xml()}) {
        Kestro::PDV::Fiscal::Xml::TKacXmlDocument doc;
        doc.LoadFromXml(xml);
        // The text form has Signature as its root, while the writer's form has it inside NFe; this
        // line handles both. FindAnyNs is used because Signature and its parent are in different
        // namespaces.
        auto no = doc.Root().LocalName() == u"Signature" ? doc.Root() : doc.Root().FindAnyNs(QStringLiteral("Signature"));
        TSignature lida;
        LerSignature(no, lida);
        EXPECT_EQ(Std(lida.URI), Std(s.URI));
        EXPECT_EQ(Std(lida.DigestValue), "ZGlnZXN0");
        EXPECT_EQ(Std(lida.SignatureValue), "c2lnbmF0dXJl");
        EXPECT_EQ(Std(lida.X509Certificate), "Y2VydA==");
    }
    TSignature copia;
    copia.Assign(s);
    // s now carries both Id texts as well. The comparisons cover whatever operator== looks at,
    // here after Assign and below after Clear.
    EXPECT_EQ(copia, s);
    copia.Clear();
    EXPECT_EQ(copia, TSignature());
}

// Exercises the filter directly, with each switch on and off.
TEST(TextoXml, FiltroDoConteudo) {
    // espacos collapses runs of blanks; with it off, inner runs stay but the ends are still
    // trimmed. acentos replaces accented letters and blanks out characters such as \x7f. quebra is
    // what a line break becomes, with \r\n counting as one break and an empty text joining the
    // lines.
    struct Caso { const char* entrada; bool espacos, acentos; const char* quebra; const char* saida; };
    // Literals such as "\x01" "c" are split because c is a hexadecimal digit and would otherwise
    // be read as part of the escape. In the row with the euro sign, that sign and the dash become
    // blanks that are then collapsed, while the emoji becomes a single question mark.
    const Caso casos[] = {
        {"Avó  do\r\nJoão", true, true, ";", "Avo do;Joao"},
        {"Ação ÇÃÕ ñ ü ÿ Ý", true, true, ";", "Acao CAO n u y Y"},
        {"Øre ø þ Þ ß × ÷", true, true, ";", "0re 0 b b B x /"},
        {"Ð ð", true, true, ";", "D o"},
        {"a\tb\x01" "c", false, true, ";", "a b c"},
        {"€ 5 – ok 😀", true, true, ";", "5 ok ?"},
        {"a\rb\nc", true, true, "|", "a|b|c"},
        {"a\r\nb", true, true, "\n", "a\nb"},
        {"  x   y  ", false, false, ";", "x   y"},
        {"Avó", true, false, ";", "Avó"},
        // Plain ASCII: left as it is only when nothing applies.
        {"PAO FRANCES KG ~!", true, true, ";", "PAO FRANCES KG ~!"},
        {"a  b", false, true, ";", "a  b"},
        {"a  b ", true, true, ";", "a b"},
        {" a", true, true, ";", "a"},
        {"a\x7f" "b", true, true, ";", "a b"},
        {"a\x7f" "b", true, false, ";", "a\x7f" "b"},
        {"a\nb", true, true, "", "ab"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(Std(NormalizarTextoXml(c.espacos, QString::fromUtf8(c.entrada), c.acentos, true,
                                         QString::fromUtf8(c.quebra))),
                  c.saida)
            << c.entrada;
    // A character outside Windows-1252 becomes one question mark, even though the emoji takes two
    // QChar units.
    EXPECT_EQ(ParaWindows1252(QStringLiteral("ç€😀")), QByteArray("\xe7\x80?"));
    // Bytes 0x80 and 0x9f tell Windows-1252 from Latin-1, where they are control codes rather than
    // € and Ÿ.
    EXPECT_EQ(Std(DeWindows1252(QByteArray("\xe7\x80\x9f"))), "ç€Ÿ");
}
