/*
 * Signs fiscal XML documents through an SSL facade and checks the result twice: with the facade's
 * own VerificarAssinatura and, for most signed output, with the external xmlsec1 tool, so a
 * mistake shared by signer and verifier still shows. Test documents come from fixtures such as
 * NFeMinima and are edited by byte replacement before or after signing, depending on whether the
 * edit must be covered by the digest or detected by it. The same rules are exercised over raw text
 * and over a parsed TKacXmlDocument. Tests build their own facade with NovoSSL, so options and
 * handlers set in one do not reach another.
 */
#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "nfce/xml/KacXmlDocument.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

// Takes const char* so that the name fields of the case tables can be passed as they are. In the
// result, Codigo 0 means xmlsec1 accepted the signature and Saida holds its output for the failure
// message.
Kestro::Teste::TVerificacaoXmlsec VerificarComXmlsec(const QByteArray& xml, const char* elemento) {
    return Kestro::Teste::VerificarComXmlsec1(xml, QString::fromLatin1(elemento));
}

// Searches for "Signature" pass the opening bracket and a trailing space, which keeps
// SignatureValue, SignatureMethod and the closing tag out of the count.
int Ocorrencias(const QByteArray& texto, const QByteArray& trecho) { return int(texto.count(trecho)); }

TEST(AssinaturaXml, DocumentosAssinadosConferemComXmlsec1) {
    struct TCaso {
        QByteArray Xml;
        const char* Doc;
        const char* Inf;
    };
    // Doc names the element that receives the signature and Inf the child whose Id is referenced;
    // the three document kinds differ only in these names.
    const TCaso casos[] = {{NFeMinima(), "NFe", "infNFe"}, {Evento(), "evento", "infEvento"}, {InutNFe(), "inutNFe", "infInut"}};
    auto ssl = NovoSSL();
    for (const auto& c : casos) {
        const QByteArray assinado = ssl->Assinar(c.Xml, QString::fromLatin1(c.Doc), QString::fromLatin1(c.Inf));
        const auto r = VerificarComXmlsec(assinado, c.Inf);
        EXPECT_EQ(r.Codigo, 0) << c.Inf << ": " << r.Saida.constData();
        // The signature is the last child of the document element, covering "#"+Id.
        EXPECT_TRUE(assinado.endsWith("</Signature></" + QByteArray(c.Doc) + ">")) << assinado.constData();
        EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1);
        // Canonical XML writes an empty element as a start and end pair. Output already in that
        // form reads the same before and after canonicalisation.
        EXPECT_FALSE(assinado.contains("/>")) << "no self-closing tags";
        EXPECT_FALSE(assinado.contains('\n'));
        QString msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QString::fromLatin1(c.Inf))) << msg.toStdString();
        EXPECT_TRUE(msg.isEmpty());
    }
    const QByteArray nfe = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    // The reference is "#" plus the full Id, and the Id is the prefix "NFe" followed by the access
    // key, not the key alone.
    EXPECT_TRUE(nfe.contains("<Reference URI=\"#NFe" + kChaveTeste + "\">"));
    // SSLDgst is left as NovoSSL gives it, so this pins SHA-1 as the algorithm used when the
    // caller asks for nothing else.
    EXPECT_TRUE(nfe.contains("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    EXPECT_TRUE(nfe.contains("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"));
    EXPECT_TRUE(nfe.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe"));
}

TEST(AssinaturaXml, Sha256QuandoPedido) {
    auto ssl = NovoSSL();
    // Has to be set before Assinar. It moves both algorithms together: the signature method and
    // the digest method, whose standard URIs sit under different namespaces, hence the two
    // separate checks below.
    ssl->SSLDgst = TSSLDgst::dgstSHA256;
    const QByteArray assinado = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.contains("xmldsig-more#rsa-sha256"));
    EXPECT_TRUE(assinado.contains("xmlenc#sha256"));
    EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0);
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
}

TEST(AssinaturaXml, AlteracaoDepoisDeAssinarEhDetectada) {
    auto ssl = NovoSSL();
    const QByteArray assinado = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    QString msg;

    // Each alteration below starts from a fresh copy of the valid document, so each refusal has a
    // single cause.
    QByteArray alterado = assinado;
    alterado.replace("<nNF>1</nNF>", "<nNF>2</nNF>");
    EXPECT_FALSE(ssl->VerificarAssinatura(alterado, msg, QStringLiteral("infNFe")));
    // The digest is recomputed over infNFe and compared with the stored one. The exact text
    // matters here because it tells changed content apart from the other refusals in this test.
    EXPECT_EQ(msg, QStringLiteral("DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"));
    EXPECT_NE(VerificarComXmlsec(alterado, "infNFe").Codigo, 0);

    // A changed signature value fails without a message.
    const int p = assinado.indexOf("<SignatureValue>") + 20;
    QByteArray valor = assinado;
    // Swapping in 'A', or 'B' when 'A' is already there, guarantees a change while keeping the
    // value valid Base64. The failure then comes from the RSA check and not from decoding.
    valor[p] = valor[p] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ssl->VerificarAssinatura(valor, msg, QStringLiteral("infNFe")));
    // msg still held the digest text from the earlier call, so this also shows that a check clears
    // the caller's string.
    EXPECT_TRUE(msg.isEmpty());

    // A signature moved to another element's Id does not cover infNFe.
    QByteArray outroId = assinado;
    // The Id becomes "NFx" plus the key while the Reference still points to "#NFe" plus the key.
    // The digest would differ as well, since the Id is inside the signed element, but the message
    // must name the reference.
    outroId.replace("Id=\"NFe", "Id=\"NFx");
    EXPECT_FALSE(ssl->VerificarAssinatura(outroId, msg, QStringLiteral("infNFe")));
    EXPECT_TRUE(msg.contains(QStringLiteral("referência da assinatura"))) << msg.toStdString();

    // Two signatures are refused.
    QByteArray duas = assinado;
    const int ini = duas.indexOf("<Signature ");
    // The closing tag is 12 characters long, so the slice runs from the opening bracket to the end
    // of that tag. The copy goes in just before the original, giving two identical signatures side
    // by side.
    duas.insert(ini, duas.mid(ini, duas.indexOf("</Signature>") + 12 - ini));
    EXPECT_FALSE(ssl->VerificarAssinatura(duas, msg, QStringLiteral("infNFe")));
    EXPECT_FALSE(msg.isEmpty());

    // After any check no certificate stays loaded.
    EXPECT_FALSE(ssl->CertificadoLido());
}

TEST(AssinaturaXml, NovaAssinaturaSubstituiAAnterior) {
    auto ssl = NovoSSL();
    const QByteArray uma = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    QByteArray modificado = uma;
    // Leaves the old signature in place with a digest that no longer matches, so the next Assinar
    // must drop it and compute a new one over the 7.
    modificado.replace("<nNF>1</nNF>", "<nNF>7</nNF>");
    // Names with a prefix are passed on purpose. The output must still carry one plain Signature
    // element and verify under the bare name infNFe.
    const QByteArray duas = ssl->Assinar(modificado, QStringLiteral("NFe"), QStringLiteral("ds:infNFe"), QStringLiteral("x:Sig"));
    EXPECT_EQ(Ocorrencias(duas, "<Signature "), 1);
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(duas, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    EXPECT_EQ(VerificarComXmlsec(duas, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, QuebrasDeLinhaSaemAntesDoDigest) {
    auto ssl = NovoSSL();
    // Mixes both line ending styles. They are deleted, not turned into spaces, so the three pieces
    // end up joined as "Linha 1Linha 2Linha 3". Deleting them after the digest was taken would
    // make the signed text disagree with its own digest.
    const QByteArray comQuebras = NFeMinima("Linha 1\r\nLinha 2\nLinha 3");
    const QByteArray assinado = ssl->Assinar(comQuebras, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_FALSE(assinado.contains('\n'));
    EXPECT_FALSE(assinado.contains('\r'));
    EXPECT_TRUE(assinado.contains("Linha 1Linha 2Linha 3"));
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, QuebraDeLinhaDentroDeUmaTagNaoMudaOResultado) {
    // A line break is the only separator in each case: the text is the same
    // document, so its signed form is the same bytes.
    struct TCaso {
        const char* Nome;
        QByteArray De, Para;
    };
    // Simply deleting these breaks, as is done in element text, would glue tokens together: NFe
    // and xmlns would become "NFexmlns". Inside a tag or the declaration the break has to count as
    // a space.
    const TCaso casos[] = {
        {"entre atributos", "<infNFe versao=\"4.00\" Id=", "<infNFe versao=\"4.00\"\r\nId="},
        {"entre o nome e xmlns", "<NFe xmlns=", "<NFe\nxmlns="},
        {"na declaração", "<?xml version=\"1.0\" encoding=", "<?xml version=\"1.0\"\nencoding="},
    };
    auto ssl = NovoSSL();
    const QByteArray referencia = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    for (const auto& c : casos) {
        QByteArray xml = NFeMinima();
        // replace does nothing when the text is absent, and the case would then pass without
        // testing a line break. This stops the test if the fixture's wording changes.
        ASSERT_TRUE(xml.contains(c.De)) << c.Nome;
        xml.replace(c.De, c.Para);
        QByteArray assinado;
        ASSERT_NO_THROW(assinado = ssl->Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"))) << c.Nome;
        // Comparing whole signed documents works because this RSA signature scheme is
        // deterministic: the same key and the same canonical bytes give the same signature value.
        EXPECT_EQ(assinado, referencia) << c.Nome;
        EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0) << c.Nome;
    }
}

TEST(AssinaturaXml, ElementosForaDoLugarNaAssinaturaConferemComXmlsec1) {
    // Namespaces declared on the root, a processing instruction and a
    // comment inside the signed element, xml:lang on an ancestor: each
    // changes how the element is canonicalised.
    const QByteArray casos[] = {
        NFeMinima().replace("<NFe xmlns=", "<NFe xmlns:x=\"urn:x\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns="),
        NFeMinima().replace("<ide>", "<ide><?pi dados?><!-- nota -->"),
        NFeMinima().replace("<NFe xmlns=", "<NFe xml:lang=\"pt-BR\" xmlns="),
        NFeMinima().replace("<vazio/>", "<x:vazio xmlns:x=\"urn:x\" x:a=\"1\"/>"),
    };
    auto ssl = NovoSSL();
    for (const QByteArray& xml : casos) {
        const QByteArray assinado = ssl->Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe"));
        const auto r = VerificarComXmlsec(assinado, "infNFe");
        EXPECT_EQ(r.Codigo, 0) << assinado.constData() << '\n' << r.Saida.constData();
        QString msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    }
}

// Signed documents rearranged so that another element than the signed one
// sits where a reader looks (signature wrapping), and the arrangements an
// authorised form legitimately has.
TEST(AssinaturaXml, AssinaturaCobreOElementoQueOLeitorLe) {
    auto ssl = NovoSSL();
    // The declaration is removed because this text is embedded in nfeProc below, and XML allows a
    // declaration only at the very start of a document.
    const QByteArray nfe = SemDeclaracao(ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe")));
    const QByteArray evento = ssl->Assinar(Evento(), QStringLiteral("evento"), QStringLiteral("infEvento"));
    const QByteArray inut = ssl->Assinar(InutNFe(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    // The pieces cut out below inherit this namespace instead of declaring it. Rebuilt roots must
    // supply it again, or the digest would fail and a case would be refused for the wrong reason.
    const QByteArray ns = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";
    const QByteArray inf = Elemento(nfe, "infNFe"), sig = Elemento(nfe, "Signature");
    // Keeps the signed element's Id and changes only the number, so a lookup by Id alone cannot
    // tell the two apart.
    QByteArray forjado = inf;
    forjado.replace("<nNF>1</nNF>", "<nNF>999</nNF>");
    const QByteArray infEv = Elemento(evento, "infEvento"), sigEv = Elemento(evento, "Signature");
    QByteArray forjadoEv = infEv;
    forjadoEv.replace("<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>2</nSeqEvento>");
    const QByteArray infIn = Elemento(inut, "infInut"), sigIn = Elemento(inut, "Signature");
    // Carries a Signature of its own, so a document may hold two signatures and still be valid.
    // What is refused is a second one within the same NFe, as the earlier test does.
    const QByteArray prot = "<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000001\"><nProt>135260000000001</nProt>"
                            "</infProt><Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\"><SignedInfo/></Signature>"
                            "</protNFe>";
    // Pai is used only by the tree check; the text check receives Inf alone. Valido sets both the
    // expected result and whether msg must stay empty.
    struct TCaso {
        const char* Nome;
        QByteArray Xml;
        const char* Pai;
        const char* Inf;
        bool Valido;
    };
    // The refused rows reuse the genuine infNFe, infEvento or infInut with its signature, so a
    // digest check alone would pass them. They fail on position, a repeated Id or a second
    // candidate element. The accepted answers, retEvento and retInutNFe, repeat the inner
    // element's name too, but under a different parent.
    const TCaso casos[] = {
        {"NFe assinada", nfe, "NFe", "infNFe", true},
        {"nfeProc com protocolo assinado", "<nfeProc " + ns + " versao=\"4.00\">" + nfe + prot + "</nfeProc>", "NFe",
         "infNFe", true},
        {"assinado num envelope, forjado com o mesmo Id",
         "<NFe " + ns + "><Envelope>" + inf + "</Envelope>" + forjado + sig + "</NFe>", "NFe", "infNFe", false},
        {"o mesmo dentro do nfeProc",
         "<nfeProc " + ns + " versao=\"4.00\"><NFe><Envelope>" + inf + "</Envelope>" + forjado + sig + "</NFe>" + prot +
             "</nfeProc>",
         "NFe", "infNFe", false},
        {"infNFe de outro namespace antes",
         "<NFe " + ns + ">" + QByteArray(forjado).replace("<infNFe ", "<infNFe xmlns=\"urn:outro\" ") + inf + sig + "</NFe>",
         "NFe", "infNFe", false},
        {"assinatura antes do elemento", "<NFe " + ns + ">" + sig + inf + "</NFe>", "NFe", "infNFe", false},
        {"assinatura num envelope",
         "<NFe " + ns + ">" + QByteArray(forjado).replace("Id=\"NFe", "Id=\"NFx") + "<Envelope>" + inf + sig +
             "</Envelope></NFe>",
         "NFe", "infNFe", false},
        {"duas NFe no nfeProc",
         "<nfeProc " + ns + " versao=\"4.00\"><NFe>" + forjado + "</NFe>" + nfe + prot + "</nfeProc>", "NFe", "infNFe",
         false},
        {"Id repetido fora do elemento",
         "<NFe " + ns + ">" + inf + "<infNFeSupl Id=\"NFe" + kChaveTeste + "\"/>" + sig + "</NFe>", "NFe", "infNFe", false},
        {"evento assinado", evento, "evento", "infEvento", true},
        {"procEventoNFe com a resposta",
         "<procEventoNFe " + ns + " versao=\"1.00\">" + SemDeclaracao(evento) +
             "<retEvento versao=\"1.00\"><infEvento Id=\"ID135260000000001\"><cStat>135</cStat></infEvento></retEvento>"
             "</procEventoNFe>",
         "evento", "infEvento", true},
        {"evento com o assinado num envelope",
         "<evento " + ns + " versao=\"1.00\"><Envelope>" + infEv + "</Envelope>" + forjadoEv + sigEv + "</evento>", "evento",
         "infEvento", false},
        {"inutilização assinada", inut, "inutNFe", "infInut", true},
        {"procInutNFe com a resposta",
         "<procInutNFe " + ns + " versao=\"4.00\">" + inut +
             "<retInutNFe versao=\"4.00\"><infInut Id=\"ID135\"><cStat>102</cStat></infInut></retInutNFe></procInutNFe>",
         "inutNFe", "infInut", true},
        {"inutilização com infInut de outro namespace antes",
         "<inutNFe " + ns + " versao=\"4.00\">" + QByteArray(infIn).replace("<infInut ", "<infInut xmlns=\"urn:outro\" ") +
             infIn + sigIn + "</inutNFe>",
         "inutNFe", "infInut", false},
    };
    for (const auto& c : casos) {
        QString msg;
        const QString infElement = QString::fromLatin1(c.Inf);
        EXPECT_EQ(ssl->VerificarAssinatura(c.Xml, msg, infElement), c.Valido) << c.Nome << ": " << msg.toStdString();
        EXPECT_EQ(msg.isEmpty(), c.Valido) << c.Nome << ": " << msg.toStdString();
        // The tree road runs the same rule.
        Xml::TKacXmlDocument doc;
        doc.LoadFromXml(c.Xml);
        EXPECT_EQ(ssl->VerificarAssinaturaDocumento(doc, msg, QString::fromLatin1(c.Pai), infElement), c.Valido) << c.Nome;
        // xmlsec1 checks what the reference resolves to, not which element a reader would pick, so
        // its verdict on the rearranged documents is not asserted.
        if (c.Valido) {
            const auto r = VerificarComXmlsec(c.Xml, c.Inf);
            EXPECT_EQ(r.Codigo, 0) << c.Nome << ": " << r.Saida.constData();
        }
    }
}

TEST(AssinaturaXml, ArvoreAssinadaNoLugarComoOTexto) {
    auto ssl = NovoSSL();
    // The line break makes the comparison below cover its removal in the tree as well as in the
    // text.
    const QByteArray xml = NFeMinima("Linha 1\nLinha 2");
    Xml::TKacXmlDocument doc;
    doc.LoadFromXml(xml);
    ssl->AssinarDocumento(doc, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_EQ(doc.SaveToBytes(), ssl->Assinar(xml, QStringLiteral("NFe"), QStringLiteral("infNFe")));
    // Signing the signed tree again replaces its signature.
    ssl->AssinarDocumento(doc, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const QByteArray duas = doc.SaveToBytes();
    EXPECT_EQ(Ocorrencias(duas, "<Signature "), 1);
    EXPECT_EQ(VerificarComXmlsec(duas, "infNFe").Codigo, 0);

    // The handler sees the tree's text; what it changes is what gets signed.
    ssl->AntesDeAssinar = [](QByteArray& texto, const QString&, const QString&, const QString&, const QString&,
                             const QString&) { texto.replace("<nNF>1</nNF>", "<nNF>9</nNF>"); };
    ssl->AssinarDocumento(doc, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(doc.SaveToBytes().contains("<nNF>9</nNF>"));
    EXPECT_EQ(VerificarComXmlsec(doc.SaveToBytes(), "infNFe").Codigo, 0);

    // Without a certificate nothing of the tree changes.
    auto semCertificado = NovoSSL(QString());
    Xml::TKacXmlDocument outro;
    // The line break is what makes this check sensitive: if the tree were cleaned up before the
    // missing certificate was noticed, the bytes compared at the end would differ.
    outro.LoadFromXml(NFeMinima("com\nquebra"));
    const QByteArray antes = outro.SaveToBytes();
    EXPECT_THROW(semCertificado->AssinarDocumento(outro, QStringLiteral("NFe"), QStringLiteral("infNFe")),
                 EKacDFeException);
    EXPECT_EQ(outro.SaveToBytes(), antes);
}

TEST(AssinaturaXml, DeclaracaoDoChamadorEElementoAusente) {
    auto ssl = NovoSSL();
    QByteArray minusculo = NFeMinima();
    minusculo.replace("encoding=\"UTF-8\"", "encoding=\"utf-8\"");
    // The declaration is kept as the caller wrote it, lower case included, and the next case shows
    // that none is added when there was none.
    EXPECT_TRUE(ssl->Assinar(minusculo, QStringLiteral("NFe"), QStringLiteral("infNFe"))
                    .startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><NFe"));
    QByteArray semDeclaracao = NFeMinima();
    semDeclaracao.remove(0, semDeclaracao.indexOf("<NFe"));
    EXPECT_TRUE(ssl->Assinar(semDeclaracao, QStringLiteral("NFe"), QStringLiteral("infNFe")).startsWith("<NFe"));
    try {
        (void)ssl->Assinar(NFeMinima(), QStringLiteral("evento"), QStringLiteral("infNFe"));
        // Reached only when Assinar does not throw. A try block is used instead of EXPECT_THROW
        // because the message is checked too: infNFe exists in this document, but the requested
        // parent evento does not.
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Nenhum elemento encontrado"));
    }
}

TEST(AssinaturaXml, AntesDeAssinarAlteraODocumentoQueAindaEhAssinado) {
    auto ssl = NovoSSL();
    // The handler edits the text by reference before the digest is taken. If it ran afterwards,
    // the 9 would appear in the output but xmlsec1 would reject it.
    ssl->AntesDeAssinar = [](QByteArray& xml, const QString&, const QString&, const QString&, const QString&, const QString&) {
        xml.replace("<nNF>1</nNF>", "<nNF>9</nNF>");
    };
    const QByteArray assinado = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.contains("<nNF>9</nNF>"));
    EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, DoctypeEEntidadesExternasSaoRecusados) {
    auto ssl = NovoSSL();
    // The entity points to a local file, so a parser that resolved it would pull that file's
    // content into the document.
    const QByteArray xxe = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><a>&x;</a></infNFe></NFe>";
    // Signing reports the refusal by exception, while the two checks below return false and
    // explain it in msg.
    EXPECT_THROW((void)ssl->Assinar(xxe, QStringLiteral("NFe"), QStringLiteral("infNFe")), EKacDFeException);
    QString msg;
    EXPECT_FALSE(ssl->VerificarAssinatura(xxe, msg, QStringLiteral("infNFe")));
    EXPECT_TRUE(msg.contains(QStringLiteral("DOCTYPE"))) << msg.toStdString();
    // This schema describes another kind of document, so validation could fail for that reason
    // alone. Requiring DOCTYPE in the message ties the refusal to the declaration.
    const QString schema = Kestro::Teste::PastaSchemas() + QStringLiteral("/consStatServ_v4.00.xsd");
    EXPECT_FALSE(ssl->Validar(xxe, schema, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("DOCTYPE")));
}

} // namespace
