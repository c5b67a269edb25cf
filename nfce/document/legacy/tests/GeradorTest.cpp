#include <gtest/gtest.h>

#include <QFile>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/legacy/Gerador.h"
#include "nfce/document/legacy/Leitor.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

TEST(Gerador, GroupsFieldsAndTheTagPathInAlerts) {
    TGerador g;
    g.wGrupo(QStringLiteral("NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\""));
    g.wGrupo(QStringLiteral("infNFe versao=\"4.00\""));
    g.wGrupo(QStringLiteral("ide"));
    g.wCampo(tcStr, QStringLiteral("B03"), QStringLiteral("cNF"), 8, 8, 1, QStringLiteral("123"));
    g.wCampo(tcDe2, QStringLiteral("W16"), QStringLiteral("vNF"), 1, 15, 1, TDecimal::Parse(u"0.125"));
    g.wCampo(tcDe2, QStringLiteral("W17"), QStringLiteral("vDesc"), 1, 15, 0, TDecimal());
    g.wCampo(tcInt, QStringLiteral("B06"), QStringLiteral("mod"), 2, 2, 1, 65);
    g.wCampo(tcStr, QStringLiteral("B04"), QStringLiteral("natOp"), 2, 60, 1, QStringLiteral("V"));
    g.wGrupo(QStringLiteral("/ide"));
    g.wGrupo(QStringLiteral("/infNFe"));
    g.wGrupo(QStringLiteral("/NFe"));
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide>"
                             "<cNF>123</cNF><vNF>0.13</vNF><mod>65</mod><natOp>V</natOp></ide></infNFe></NFe>"));
    // The path keeps the start tags as written, attributes included; a
    // one-character text is already below the minimum here; a third decimal
    // is written rounded, with its alert.
    ASSERT_EQ(g.ListaDeAlertas.size(), 3);
    EXPECT_EQ(g.ListaDeAlertas[0],
              QStringLiteral("TAG:<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe versao=\"4.00\"><ide> "
                             "ID:B03/cNF() - Tamanho menor que o mínimo permitido [123]."));
    EXPECT_TRUE(
        g.ListaDeAlertas[1].contains(QStringLiteral("ID:W16/vNF() - Numero máximo de casas decimais permitidas 2.")))
        << g.ListaDeAlertas[1].toStdString();
    EXPECT_TRUE(g.ListaDeAlertas[2].contains(QStringLiteral("natOp() - Tamanho menor que o mínimo permitido [V]")));
}

TEST(Gerador, EscapingLineBreaksAndUnicode) {
    TGerador g;
    const QString texto = QStringLiteral("A & B < C \"D\" 'E'\r\nlinha   dois");
    g.wCampo(tcStr, "Z01", "infCpl", 0, 500, 1, texto);
    g.wCampo(tcStr, "Z01", "cru", 0, 500, 1, QStringLiteral("<x>&</x>"), {}, false);
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<infCpl>A &amp; B &lt; C &quot;D&quot; &#39;E&#39;linha dois</infCpl>"
                             "<cru><x>&</x></cru>"));

    g.ArquivoFormatoXML.clear();
    g.Opcoes.RetirarAcentos = false;
    g.Opcoes.QuebraLinha = QStringLiteral(";");
    g.wCampo(tcStr, "Z01", "xNome", 0, 60, 1, QStringLiteral("Łódź São\nJosé"));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<xNome>Łódź São;José</xNome>"));

    g.ArquivoFormatoXML.clear();
    g.Opcoes.RetirarAcentos = true;
    g.wCampo(tcStr, "Z01", "xNome", 0, 60, 1, QStringLiteral("  Avó  do\r\nJoão  "));
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<xNome>Avo do;Joao</xNome>"));
}

TEST(Gerador, EmptyFieldsIndentationAndSelfClosingGroups) {
    TGerador g;
    g.Opcoes.IdentarXML = true;
    g.IgnorarTagIdentacao = QStringLiteral("|Transform Algorithm|");
    g.wGrupo(QStringLiteral("Reference URI=\"#x\""));
    g.wCampo(tcStr, "X1", "DigestValue", 0, 10, 1, QString(), {}, true, QStringLiteral("Id=\"d1\""));
    g.wCampo(tcStr, "X2", "Opcional", 0, 10, 0, QString());
    g.wGrupo(QStringLiteral("Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" /"));
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 1);
    g.wGrupo(QStringLiteral("DigestMethod Algorithm=\"sha1\" /"));
    EXPECT_EQ(g.Opcoes.NivelIdentacao, 2);
    g.Opcoes.TagVaziaNoFormatoResumido = false;
    g.wCampo(tcStr, "X1", "Vazio", 0, 10, 1, QString(), {}, true, QStringLiteral("a=\"1\""));
    EXPECT_EQ(g.ArquivoFormatoXML,
              QStringLiteral("<Reference URI=\"#x\">\r\n"
                             "   <DigestValue Id=\"d1\"/>\r\n"
                             "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />\r\n"
                             "   <DigestMethod Algorithm=\"sha1\" />\r\n"
                             "      <Vazio a=\"1\"></Vazio>\r\n"));
    // Only the required empty field with a minimum is an alert.
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
}

TEST(Gerador, DocumentNumbersDatesAndValidation) {
    TGerador g;
    g.wCampoCNPJCPF("C02", "C02a", QStringLiteral("123.456.789-09"));
    g.wCampoCNPJ("E02", QStringLiteral("11.222.333/0001-81"), 1058, true);
    g.wCampoCNPJ("E02", QStringLiteral("x"), 1200, true);
    g.wCampo(tcDatHorCFe, "Z", "dh", 0, 14, 1, QDateTime(QDate(2026, 1, 10), QTime(8, 5, 9)));
    g.wCampo(tcBoolStr, "Z", "ok", 0, 5, 1, true);
    EXPECT_EQ(g.ArquivoFormatoXML, QStringLiteral("<CPF>12345678909</CPF><CNPJ>11222333000181</CNPJ><CNPJ/>"
                                                  "<dh>20260110080509</dh><ok>true</ok>"));
    EXPECT_TRUE(g.ListaDeAlertas.isEmpty());
    g.wCampoCNPJ("E02", QStringLiteral("11222333000100"), 1058, true);
    EXPECT_EQ(g.ListaDeAlertas.size(), 1);
    EXPECT_THROW(g.wCampo(tcDat, "Z", "d", 0, 10, 1, QStringLiteral("amanhã")), Kestro::EConvertError);

    TGerador so;
    so.Opcoes.SomenteValidar = true;
    so.wCampo(tcStr, "B04", "natOp", 1, 60, 1, QString());
    EXPECT_TRUE(so.ArquivoFormatoXML.isEmpty());
    EXPECT_EQ(so.ListaDeAlertas.size(), 1);
}

TEST(Gerador, PoemZerosAndSmallHelpers) {
    EXPECT_EQ(PoemZeros(7, 3), QStringLiteral("007"));
    EXPECT_EQ(PoemZeros(12345, 3), QStringLiteral("345"));
    EXPECT_EQ(PoemZeros(0, 2), QStringLiteral("00"));
    EXPECT_TRUE(EhSomenteDigitos(QStringLiteral("0123")));
    EXPECT_FALSE(EhSomenteDigitos(QString()));
    EXPECT_FALSE(EhSomenteDigitos(QStringLiteral("12a")));
    EXPECT_EQ(PosEx(QStringLiteral("a"), QStringLiteral("banana"), 3), 4);
    EXPECT_EQ(PosEx(QStringLiteral("x"), QStringLiteral("banana")), 0);
}

TEST(Gerador, WrittenSignatureReadsBackWithTheTagReaderAndSavesAsUtf8) {
    TGerador g;
    g.wGrupo(QStringLiteral("Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\""));
    g.wGrupo(QStringLiteral("SignedInfo"));
    g.wGrupo(QStringLiteral("Reference URI=\"#ID123\""));
    g.wCampo(tcStr, "", "DigestValue", 0, 100, 1, QStringLiteral("q1w2e3="));
    g.wGrupo(QStringLiteral("/Reference"));
    g.wGrupo(QStringLiteral("/SignedInfo"));
    g.wCampo(tcStr, "", "SignatureValue", 0, 1000, 1, QStringLiteral("assinatura+/="));
    g.wCampo(tcStr, "", "xObs", 0, 100, 1, QStringLiteral("Ação €"), {}, true);
    g.wGrupo(QStringLiteral("/Signature"));

    TLeitor l;
    l.Grupo = g.ArquivoFormatoXML;
    EXPECT_EQ(l.rAtributo(QStringLiteral("Reference URI=")), QStringLiteral("#ID123"));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("digestvalue")).Texto(), QStringLiteral("q1w2e3="));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("SignatureValue")).Texto(), QStringLiteral("assinatura+/="));

    const QString caminho = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/menu.xml");
    g.Opcoes.RetirarAcentos = false;
    g.ArquivoFormatoXML.clear();
    g.wCampo(tcStr, "", "xObs", 0, 100, 1, QStringLiteral("Ação €"));
    ASSERT_TRUE(g.SalvarArquivo(caminho));
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QStringLiteral("<xObs>Ação €</xObs>").toUtf8());
}

TEST(Gerador, TextLayoutFillsItsPlaceholders) {
    TGerador g;
    g.LayoutArquivoTXT << QStringLiteral("<B>B|CUF¨|NNF¨|");
    g.wGrupo(QStringLiteral("ide"), QStringLiteral("b"));
    g.wCampo(tcInt, "B02", "cUF", 2, 2, 1, 35);
    g.gtAjustarRegistros(QStringLiteral("1"));
    EXPECT_EQ(g.ArquivoFormatoTXT, QStringLiteral("B|35||\r"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
