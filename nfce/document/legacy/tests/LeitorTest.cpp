#include <gtest/gtest.h>

#include <QBuffer>

#include "foundation/core/Excecao.h"
#include "nfce/document/legacy/Leitor.h"
#include "nfce/xml/KacExcecao.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

const QString kAssinado = QStringLiteral(
    "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe35260111222333000181650010000000011000000010\" "
    "versao=\"4.00\"><ide><cUF>35</cUF><nNF>-5</nNF><dhEmi>2026-01-10T10:15:30-03:00</dhEmi></ide>"
    "<emit><CNPJ></CNPJ><CPF>12345678909</CPF><xNome>JOAO &amp; MARIA &#233; &#xE9;</xNome></emit>"
    "<det nItem=\"1\"><prod><cProd>A</cProd></prod></det><det nItem=\"2\"><prod><cProd>B</cProd></prod></det>"
    "</infNFe><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
    "<Reference URI=\"#NFe35260111222333000181650010000000011000000010\"><DigestValue>dGVzdGU=</DigestValue>"
    "</Reference></SignedInfo><SignatureValue Id='sv'>QUJD</SignatureValue><KeyInfo><X509Data>"
    "<X509Certificate>MIIC</X509Certificate></X509Data></KeyInfo></Signature></NFe>");

TEST(Leitor, FieldsOfASignedDocument) {
    TLeitor l;
    l.Arquivo = kAssinado;
    l.Grupo = kAssinado;
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("DigestValue")).Texto(), QStringLiteral("dGVzdGU="));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("digestvalue")).Texto(), QStringLiteral("dGVzdGU="));
    // A tag written with attributes.
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("SignatureValue")).Texto(), QStringLiteral("QUJD"));
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("X509Certificate")).Texto(), QStringLiteral("MIIC"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("Reference URI=")),
              QStringLiteral("#NFe35260111222333000181650010000000011000000010"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("Id"), QStringLiteral("<SignatureValue")), QStringLiteral("sv"));
    EXPECT_EQ(l.rAtributo(QStringLiteral("versao")), QStringLiteral("4.00"));
    EXPECT_TRUE(l.rAtributo(QStringLiteral("ausente")).isEmpty());

    EXPECT_EQ(l.rCampo(tcInt, QStringLiteral("nNF")).Inteiro(), 5);
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("xNome")).Texto(), QStringLiteral("JOAO & MARIA é é"));
    EXPECT_EQ(l.rCampo(tcEsp, QStringLiteral("xNome")).Texto(), QStringLiteral("JOAO &amp; MARIA &#233; &#xE9;"));
    EXPECT_EQ(l.rCampoCNPJCPF(), QStringLiteral("12345678909"));
    const QDateTime dh = l.rCampo(tcDatHor, QStringLiteral("dhEmi")).DataHora().value();
    EXPECT_EQ(dh.toUTC(), QDateTime(QDate(2026, 1, 10), QTime(13, 15, 30), Qt::UTC));
    EXPECT_TRUE(l.rCampo(tcStr, QStringLiteral("naoexiste")).Texto().isEmpty());
    EXPECT_EQ(l.rCampo(tcInt, QStringLiteral("naoexiste")).Inteiro(), 0);

    // The stop tag coming first hides a field that follows it.
    EXPECT_TRUE(l.rCampo(tcStr, QStringLiteral("cProd"), QStringLiteral("ide")).Texto().isEmpty());
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("cUF"), QStringLiteral("emit")).Texto(), QStringLiteral("35"));
}

TEST(Leitor, GroupsByLevelAndOccurrence) {
    TLeitor l;
    l.Arquivo = kAssinado;
    EXPECT_TRUE(l.rExtrai(1, QStringLiteral("infNFe")).startsWith(QStringLiteral("<infNFe Id=")));
    const QString det2 = l.rExtrai(2, QStringLiteral("det"), {}, 2);
    EXPECT_EQ(det2, QStringLiteral("<det nItem=\"2\"><prod><cProd>B</cProd></prod></det>"));
    EXPECT_EQ(l.Grupo, det2);
    EXPECT_EQ(l.rCampo(tcStr, QStringLiteral("cProd")).Texto(), QStringLiteral("B"));

    l.GroupStore();
    EXPECT_TRUE(l.rExtrai(2, QStringLiteral("ausente")).isEmpty());
    EXPECT_TRUE(l.Grupo.isEmpty());
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, det2);
    l.GroupRestore();
    EXPECT_EQ(l.Grupo, kAssinado);
    EXPECT_EQ(TLeitor::PosLast(QStringLiteral("det"), QStringLiteral("det det")), 5);
    EXPECT_THROW(l.rExtrai(11, QStringLiteral("det")), Kestro::EArgumentException);
}

TEST(Leitor, ConversionsAndRefusals) {
    TLeitor l;
    l.Grupo = QStringLiteral("<a>2026-01-10</a><b>10/01/2026 08:30:15</b><c>20260110</c><d>083015</d>"
                             "<e>1.234,56</e><f>true</f><g>2026-13-10</g><h>10012026</h><i>08:3x</i>");
    EXPECT_EQ(l.rCampo(tcDat, "a").DataHora()->date(), QDate(2026, 1, 10));
    EXPECT_EQ(l.rCampo(tcDatHor, "b").DataHora().value(), QDateTime(QDate(2026, 1, 10), QTime(8, 30, 15), Qt::UTC));
    EXPECT_EQ(l.rCampo(tcDatCFe, "c").DataHora()->date(), QDate(2026, 1, 10));
    EXPECT_EQ(l.rCampo(tcHorCFe, "d").DataHora()->time(), QTime(8, 30, 15));
    EXPECT_EQ(l.rCampo(tcDe2, "e").Decimal(), TDecimal::Parse(u"1234.56"));
    EXPECT_EQ(l.rCampo(tcDatBol, "h").DataHora()->date(), QDate(2026, 1, 10));
    EXPECT_THROW(l.rCampo(tcDat, "g"), Kestro::EConvertError);
    EXPECT_THROW(l.rCampo(tcHor, "i"), Kestro::EConvertError);
    try {
        l.rCampo(tcBool, "f");
        ADD_FAILURE() << "tcBool has no reading form";
    } catch (const EKacException &e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Tag <F> com conteúdo inválido. true"));
    }
}

TEST(Leitor, LoadsTheBytesAsTheyAre) {
    QByteArray bytes = QStringLiteral("<x><n>Łódź</n></x>").toUtf8();
    QBuffer buf(&bytes);
    ASSERT_TRUE(buf.open(QIODevice::ReadOnly));
    TLeitor l;
    ASSERT_TRUE(l.CarregarArquivo(buf));
    l.Grupo = l.Arquivo;
    EXPECT_EQ(l.rCampo(tcStr, "n").Texto(), QStringLiteral("Łódź"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
