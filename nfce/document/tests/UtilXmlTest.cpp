/*
 * Checks the text-level XML helpers used around signing: building the empty signature template,
 * telling whether a text is signed, reading an attribute of an element and cutting the document
 * out of its processed form. The helpers take and return strings, so the expected results are
 * literal texts. Only the template is also loaded into the XML parser, to show that it is
 * well-formed.
 */
#include <gtest/gtest.h>

#include "nfce/document/UtilXml.h"
#include "nfce/sefaz/ssl/DFeException.h"
#include "nfce/xml/KacXmlDocument.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }

// Turns the outcome into a text to compare: the message of an EKacDFeException, or "<nada>" when f
// returns normally. An exception of another type passes through and fails the test.
template <typename F>
std::string Erro(F f) {
    try {
        f();
    } catch (const EKacDFeException& e) {
        return Std(e.Mensagem());
    }
    return "<nada>";
}
} // namespace

TEST(UtilXml, ModeloDeAssinatura) {
    // The id goes in without "#", which the template adds in front of it. The true asks for the
    // empty X509Data block inside KeyInfo.
    const QString sha1 = SignatureElement(QStringLiteral("NFe35"), true, QString(), TSSLC14NMode::cmC14N_1_0,
                                          QString(), TSSLDgst::dgstSHA1);
    EXPECT_EQ(Std(sha1),
              "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo>"
              "<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" />"
              "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\" />"
              "<Reference URI=\"#NFe35\"><Transforms>"
              "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\" />"
              "<Transform Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\" /></Transforms>"
              "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\" />"
              "<DigestValue></DigestValue></Reference></SignedInfo><SignatureValue></SignatureValue>"
              "<KeyInfo><X509Data><X509Certificate></X509Certificate></X509Data></KeyInfo></Signature>");
    // An empty id gives URI="", which in XML signatures means the whole document. With false,
    // KeyInfo stays empty. The two extra attributes are pasted right after the tag name, so each
    // brings its own leading blank.
    const QString sha256 = SignatureElement(QString(), false, QStringLiteral(" Id=\"A\""),
                                            TSSLC14NMode::cmC14N_EXCLUSIVE, QStringLiteral(" Id=\"V\""),
                                            TSSLDgst::dgstSHA256);
    EXPECT_TRUE(sha256.contains(QStringLiteral("<Reference URI=\"\">")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("xmldsig-more#rsa-sha256")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("xmlenc#sha256")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("http://www.w3.org/2001/10/xml-exc-c14n#")));
    EXPECT_TRUE(sha256.contains(QStringLiteral("<SignatureValue Id=\"V\"></SignatureValue><KeyInfo></KeyInfo>")));
    EXPECT_TRUE(sha256.startsWith(QStringLiteral("<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\" Id=\"A\">")));
    EXPECT_TRUE(SignatureElement({}, true, {}, TSSLDgst::dgstSHA512, {}, false).contains(QStringLiteral("#sha512")));
    // MD5 has no signature form of its own here and yields the same text as SHA-1.
    EXPECT_EQ(SignatureElement({}, true, {}, TSSLDgst::dgstMD5, {}, false),
              SignatureElement({}, true, {}, TSSLC14NMode::cmC14N_1_0, {}, TSSLDgst::dgstSHA1));
    // The template is well-formed XML.
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(sha1);
    EXPECT_EQ(Std(doc.Root().LocalName()), "Signature");
}

TEST(UtilXml, AssinadoEIdDoElemento) {
    // The search ignores case, but a prefixed ds:Signature does not count as signed. The second
    // text is not well-formed and is still accepted, so nothing is parsed.
    EXPECT_TRUE(XmlEstaAssinado(QStringLiteral("<NFe><SIGNATURE/></NFe>")));
    EXPECT_TRUE(XmlEstaAssinado(QStringLiteral("<ds:x/><Signature xmlns=\"\">")));
    EXPECT_FALSE(XmlEstaAssinado(QStringLiteral("<NFe><ds:Signature/></NFe>")));

    const QString xml = QStringLiteral("<NFe><infNFe versao=\"4.00\" Id=\"NFe3524\"><ide/></infNFe></NFe>");
    // The attribute is found by name, not by position: versao comes before Id in this element.
    // Without a third argument Id is read, and without an element name the Id is still found.
    EXPECT_EQ(Std(ExtraiURI(xml, QStringLiteral("infNFe"))), "NFe3524");
    EXPECT_EQ(Std(ExtraiURI(xml, QStringLiteral("infNFe"), QStringLiteral("versao"))), "4.00");
    EXPECT_EQ(Std(ExtraiURI(xml)), "NFe3524");
    // An absent element or attribute gives an empty text. Only an attribute that is there but
    // lacks a quote raises an error, and the message tells which quote.
    EXPECT_EQ(Std(ExtraiURI(xml, QStringLiteral("infEvento"))), "");
    EXPECT_EQ(Std(ExtraiURI(QStringLiteral("<infNFe versao=\"4.00\">"), QStringLiteral("infNFe"))), "");
    EXPECT_EQ(Erro([] { ExtraiURI(QStringLiteral("<infNFe Id=NFe1>"), QStringLiteral("infNFe")); }),
              "Não encontrei inicio do URI: aspas inicial");
    EXPECT_EQ(Erro([] { ExtraiURI(QStringLiteral("<infNFe Id=\"NFe1>"), QStringLiteral("infNFe")); }),
              "Não encontrei inicio do URI: aspas final");
}

TEST(UtilXml, DocumentoRecortadoDoProcessado) {
    const QString ns = QStringLiteral("http://www.portalfiscal.inf.br/nfe");
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    const QString nfe = QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"/></NFe>");
    const QString proc = decl + QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"") + ns + QStringLiteral("\">") + nfe +
                         QStringLiteral("<protNFe versao=\"4.00\"/></nfeProc>");
    // A document with its own namespace is returned unchanged behind a declaration.
    EXPECT_EQ(ObterDFeXML(proc, QStringLiteral("NFe"), ns), decl + nfe);
    // Without its own namespace: the content is wrapped in one.
    EXPECT_EQ(Std(ObterDFeXML(QStringLiteral("<nfeProc><nfe versao=\"4.00\"><infNFe/></nfe></nfeProc>"),
                              QStringLiteral("NFe"), ns)),
              "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe/></NFe>");
    // The name must match a whole tag: protNFe ends in "NFe" but is not the document.
    EXPECT_EQ(Std(ObterDFeXML(QStringLiteral("<nfeProc><protNFe/></nfeProc>"), QStringLiteral("NFe"), ns)), "");
    EXPECT_EQ(ExtrairGrupoNFe(proc, QStringLiteral("NFe"), ns), decl + nfe);
}
