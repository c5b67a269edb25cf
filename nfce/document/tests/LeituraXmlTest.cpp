/*
 * Exercises the conversion of XML text into typed values, both from parsed nodes and from bare
 * strings. Ler wraps a literal in a tiny document and hands the found node to ObterConteudoTag,
 * while the last test calls LerConteudoCampo directly and picks a reading form. Either way the
 * result is a TKacValor, read through the accessor that suits the requested type. Unreadable
 * numbers come back as zero, whereas a word or an impossible date raises EConvertError.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/document/LeituraXml.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {

std::string Std(const QString& s) { return s.toStdString(); }

// Reads the content of <v> as the given type.
TKacValor Ler(const char* conteudo, TKacTipoCampo tipo) {
    // The document is destroyed on return, so the value handed back has to stand on its own
    // without its nodes. The literal goes in unescaped, so a case containing < or & would be
    // parsed as markup.
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(QByteArray("<r><v>") + conteudo + "</v></r>");
    return ObterConteudoTag(doc.Root().Find(QStringLiteral("v")), tipo);
}

} // namespace

TEST(LeituraXml, NumerosPeloTipo) {
    struct CasoInt { const char* texto; int64_t valor; };
    // The sign is dropped, dots count as thousands separators, and a value beyond 32 bits gives 0
    // instead of wrapping. The fallback of -1 keeps a missing integer apart from a real zero.
    for (const auto& c : {CasoInt{"-5", 5}, CasoInt{"1.000", 1000}, CasoInt{"abc", 0}, CasoInt{" ", 0},
                          CasoInt{"99999999999", 0}})
        EXPECT_EQ(Ler(c.texto, tcInt).Inteiro().value_or(-1), c.valor) << c.texto;
    EXPECT_EQ(Ler("99999999999", tcInt64).Inteiro().value_or(-1), 99999999999);

    struct CasoDec { const char* texto; const char* valor; };
    // When both separators occur, the last one is the decimal mark: 1.234,56 gives 1234.56 and
    // 1,234.5 gives 1234.5. The type does not round to two places, as the ten decimals of the last
    // case survive.
    for (const auto& c : {CasoDec{"1.234,56", "1234.56"}, CasoDec{"12,5", "12.5"}, CasoDec{"12.50", "12.5"},
                          CasoDec{"1,234.5", "1234.5"}, CasoDec{"letras", "0"}, CasoDec{"", "0"},
                          CasoDec{" 0.1234567891 ", "0.1234567891"}})
        EXPECT_EQ(Std(Ler(c.texto, tcDe2).Decimal()->TextoInvariante()), c.valor) << c.texto;
}

TEST(LeituraXml, DatasComoEscritas) {
    const QDateTime esperado(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC);
    // The wall-clock time is kept and tagged UTC, with offset and milliseconds discarded.
    // QDateTime equality compares instants, so honouring -03:00 would give 13:15:30 UTC and fail
    // here.
    for (const char* t : {"2025-03-01T10:15:30-03:00", "2025-03-01T10:15:30.123Z", "2025-03-01 10:15:30",
                          "2025/03/01T10:15:30+0100", "20250301101530"})
        EXPECT_EQ(*Ler(t, tcDatHor).DataHora(), esperado) << t;
    EXPECT_EQ(Ler("2025-03-01", tcDat).DataHora()->date(), QDate(2025, 3, 1));
    EXPECT_EQ(Ler("01/03/2025", tcDatVcto).DataHora()->date(), QDate(2025, 3, 1));
    // Month first: 03/01/2025 is 1 March, the same day the line above reads from 01/03/2025.
    EXPECT_EQ(Ler("03/01/2025", tcDatUSA).DataHora()->date(), QDate(2025, 3, 1));
    EXPECT_EQ(Ler("01032025", tcDatBol).DataHora()->date(), QDate(2025, 3, 1));
    // Empty and year zero give the zero date; a word fails the read.
    EXPECT_FALSE(Ler("", tcDatHor).DataHora()->isValid());
    EXPECT_FALSE(Ler("0000-00-00", tcDat).DataHora()->isValid());
    EXPECT_THROW(Ler("ontem", tcDatHor), Kestro::EConvertError);
    EXPECT_THROW(Ler("2025-02-30", tcDat), Kestro::EConvertError);
    // Unreadable seconds become zero instead of failing, and a bare time lands on the base date
    // 1899-12-30.
    EXPECT_EQ(*Ler("10:15:xx", tcHor).DataHora(), QDateTime(QDate(1899, 12, 30), QTime(10, 15, 0)));
    EXPECT_EQ(Ler("101530", tcHorCFe).DataHora()->time(), QTime(10, 15, 30));
}

TEST(LeituraXml, TextosBooleanosEGrupos) {
    EXPECT_EQ(Std(Ler("  texto  ", tcStr).Texto()), "texto");
    EXPECT_TRUE(*Ler("TRUE", tcBool).Booleano());
    EXPECT_FALSE(*Ler("1", tcBool).Booleano());
    EXPECT_TRUE(ObterConteudoTag(Xml::TKacXmlNode(), tcStr).Texto().isEmpty());
    EXPECT_EQ(ObterConteudoTag(Xml::TKacXmlNode(), tcInt).Inteiro().value_or(-1), 0);

    Xml::TKacXmlDocument doc;
    // A blank CNPJ counts as absent, so ObterCNPJCPF moves on to the CPF. The padded attribute
    // shows that attribute text is trimmed too.
    doc.LoadFromXml(QByteArray("<dest versao=\" 4.00 \"><CNPJ>  </CNPJ><CPF>52998224725</CPF></dest>"));
    EXPECT_EQ(Std(ObterCNPJCPF(doc.Root())), "52998224725");
    EXPECT_EQ(Std(ObterConteudoAtributo(doc.Root().Attribute(QStringLiteral("versao")))), "4.00");
    EXPECT_TRUE(ObterConteudoAtributo(doc.Root().Attribute(QStringLiteral("Id"))).isEmpty());
    doc.LoadFromXml(QByteArray("<dest/>"));
    EXPECT_TRUE(ObterCNPJCPF(doc.Root()).isEmpty());

    // A prefixed signature with missing parts fills what exists.
    doc.LoadFromXml(QByteArray("<r><ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\">"
                               "<ds:SignatureValue> abc </ds:SignatureValue></ds:Signature></r>"));
    TSignature s;
    // The old URI must be cleared even though the XML has no such element: a signature that is
    // found overwrites the whole record, while a null node, tested below, leaves it untouched.
    s.URI = QStringLiteral("antigo");
    LerSignature(doc.Root().FindAnyNs(QStringLiteral("Signature")), s);
    EXPECT_EQ(Std(s.SignatureValue), "abc");
    EXPECT_TRUE(s.URI.isEmpty());
    TSignature intocada;
    intocada.URI = QStringLiteral("fica");
    LerSignature(Xml::TKacXmlNode(), intocada);
    EXPECT_EQ(Std(intocada.URI), "fica");
}

// The legacy tag reader reads through the same piece; its dates go by
// fixed positions and keep an offset, and five types have no reading form.
TEST(LeituraXml, FormaLegadaDasDatasERecusas) {
    const auto legado = TFormaLeitura::Legado;
    // As instants the two forms differ by three hours: the legacy read is 13:15:30 UTC, the
    // document read 10:15:30 UTC.
    EXPECT_EQ(*LerConteudoCampo(QStringLiteral("2026-01-10T10:15:30-03:00"), tcDatHor, legado).DataHora(),
              QDateTime(QDate(2026, 1, 10), QTime(10, 15, 30), Qt::OffsetFromUTC, -3 * 3600));
    EXPECT_EQ(*LerConteudoCampo(QStringLiteral("2026-01-10T10:15:30-03:00"), tcDatHor).DataHora(),
              QDateTime(QDate(2026, 1, 10), QTime(10, 15, 30), Qt::UTC));
    EXPECT_EQ(LerConteudoCampo(QStringLiteral("10/01/2026"), tcDatVcto, legado).DataHora()->date(), QDate(2026, 1, 10));
    // Fixed positions need two-digit day and month, so 1/1/2026 fails here but passes in the
    // document form.
    EXPECT_THROW(LerConteudoCampo(QStringLiteral("1/1/2026"), tcDatVcto, legado), Kestro::EConvertError);
    EXPECT_EQ(LerConteudoCampo(QStringLiteral("1/1/2026"), tcDatVcto).DataHora()->date(), QDate(2026, 1, 1));
    for (TKacTipoCampo tipo : {tcBool, tcStrOrig, tcNumStr, tcDatUSA, tcBoolStr}) {
        EXPECT_THROW(LerConteudoCampo(QStringLiteral("x"), tipo, legado, QStringLiteral("T")), Kestro::Exception)
            << int(tipo);
        EXPECT_NO_THROW(LerConteudoCampo(QString(), tipo)) << int(tipo);
    }
    // Numbers and times read alike in both forms.
    for (TFormaLeitura forma : {TFormaLeitura::Documento, legado}) {
        EXPECT_EQ(LerConteudoCampo(QStringLiteral("-5"), tcInt, forma).Inteiro(), 5);
        EXPECT_EQ(Std(LerConteudoCampo(QStringLiteral("1.234,56"), tcDe2, forma).Decimal()->TextoInvariante()),
                  "1234.56");
        EXPECT_EQ(LerConteudoCampo(QStringLiteral("083015"), tcHorCFe, forma).DataHora()->time(), QTime(8, 30, 15));
        // Unreadable minutes raise in either form, unlike the unreadable seconds accepted for
        // tcHor above.
        EXPECT_THROW(LerConteudoCampo(QStringLiteral("08:3x"), tcHor, forma), Kestro::EConvertError);
    }
}
