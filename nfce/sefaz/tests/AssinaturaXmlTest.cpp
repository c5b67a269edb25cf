#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

// The independent oracle: xmlsec1 against the test CA.
TResultadoProcesso VerificarComXmlsec(const QByteArray& xml, const char* elemento) {
    const QString arq = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("assinado.xml"));
    GravarArquivo(arq, xml);
    return Executar(QStringLiteral("xmlsec1"),
                    {"--verify", "--trusted-pem", CertificadosTeste().AcPem, "--id-attr:Id",
                     QStringLiteral("http://www.portalfiscal.inf.br/nfe:") + QString::fromLatin1(elemento), arq});
}

int Ocorrencias(const QByteArray& texto, const QByteArray& trecho) { return int(texto.count(trecho)); }

TEST(AssinaturaXml, DocumentosAssinadosConferemComXmlsec1) {
    struct TCaso {
        QByteArray Xml;
        const char* Doc;
        const char* Inf;
    };
    const TCaso casos[] = {{NFeMinima(), "NFe", "infNFe"}, {Evento(), "evento", "infEvento"}, {InutNFe(), "inutNFe", "infInut"}};
    auto ssl = NovoSSL();
    for (const auto& c : casos) {
        const QByteArray assinado = ssl->Assinar(c.Xml, QString::fromLatin1(c.Doc), QString::fromLatin1(c.Inf));
        const auto r = VerificarComXmlsec(assinado, c.Inf);
        EXPECT_EQ(r.Codigo, 0) << c.Inf << ": " << r.Saida.constData();
        // The signature is the last child of the document element, covering "#"+Id.
        EXPECT_TRUE(assinado.endsWith("</Signature></" + QByteArray(c.Doc) + ">")) << assinado.constData();
        EXPECT_EQ(Ocorrencias(assinado, "<Signature "), 1);
        EXPECT_FALSE(assinado.contains("/>")) << "no self-closing tags";
        EXPECT_FALSE(assinado.contains('\n'));
        QString msg;
        EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QString::fromLatin1(c.Inf))) << msg.toStdString();
        EXPECT_TRUE(msg.isEmpty());
    }
    const QByteArray nfe = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(nfe.contains("<Reference URI=\"#NFe" + kChaveTeste + "\">"));
    EXPECT_TRUE(nfe.contains("http://www.w3.org/2000/09/xmldsig#rsa-sha1"));
    EXPECT_TRUE(nfe.contains("<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"></CanonicalizationMethod>"));
    EXPECT_TRUE(nfe.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><NFe"));
}

TEST(AssinaturaXml, Sha256QuandoPedido) {
    auto ssl = NovoSSL();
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

    QByteArray alterado = assinado;
    alterado.replace("<nNF>1</nNF>", "<nNF>2</nNF>");
    EXPECT_FALSE(ssl->VerificarAssinatura(alterado, msg, QStringLiteral("infNFe")));
    EXPECT_EQ(msg, QStringLiteral("DigestValue não confere. Conteúdo de \"infNFe\" foi alterado"));
    EXPECT_NE(VerificarComXmlsec(alterado, "infNFe").Codigo, 0);

    // A changed signature value fails without a message.
    const int p = assinado.indexOf("<SignatureValue>") + 20;
    QByteArray valor = assinado;
    valor[p] = valor[p] == 'A' ? 'B' : 'A';
    EXPECT_FALSE(ssl->VerificarAssinatura(valor, msg, QStringLiteral("infNFe")));
    EXPECT_TRUE(msg.isEmpty());

    // A signature moved to another element's Id does not cover infNFe.
    QByteArray outroId = assinado;
    outroId.replace("Id=\"NFe", "Id=\"NFx");
    EXPECT_FALSE(ssl->VerificarAssinatura(outroId, msg, QStringLiteral("infNFe")));
    EXPECT_TRUE(msg.contains(QStringLiteral("referência da assinatura"))) << msg.toStdString();

    // Two signatures are refused.
    QByteArray duas = assinado;
    const int ini = duas.indexOf("<Signature ");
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
    modificado.replace("<nNF>1</nNF>", "<nNF>7</nNF>");
    const QByteArray duas = ssl->Assinar(modificado, QStringLiteral("NFe"), QStringLiteral("ds:infNFe"), QStringLiteral("x:Sig"));
    EXPECT_EQ(Ocorrencias(duas, "<Signature "), 1);
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(duas, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    EXPECT_EQ(VerificarComXmlsec(duas, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, QuebrasDeLinhaSaemAntesDoDigest) {
    auto ssl = NovoSSL();
    const QByteArray comQuebras = NFeMinima("Linha 1\r\nLinha 2\nLinha 3");
    const QByteArray assinado = ssl->Assinar(comQuebras, QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_FALSE(assinado.contains('\n'));
    EXPECT_FALSE(assinado.contains('\r'));
    EXPECT_TRUE(assinado.contains("Linha 1Linha 2Linha 3"));
    QString msg;
    EXPECT_TRUE(ssl->VerificarAssinatura(assinado, msg, QStringLiteral("infNFe"))) << msg.toStdString();
    EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, DeclaracaoDoChamadorEElementoAusente) {
    auto ssl = NovoSSL();
    QByteArray minusculo = NFeMinima();
    minusculo.replace("encoding=\"UTF-8\"", "encoding=\"utf-8\"");
    EXPECT_TRUE(ssl->Assinar(minusculo, QStringLiteral("NFe"), QStringLiteral("infNFe"))
                    .startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><NFe"));
    QByteArray semDeclaracao = NFeMinima();
    semDeclaracao.remove(0, semDeclaracao.indexOf("<NFe"));
    EXPECT_TRUE(ssl->Assinar(semDeclaracao, QStringLiteral("NFe"), QStringLiteral("infNFe")).startsWith("<NFe"));
    try {
        (void)ssl->Assinar(NFeMinima(), QStringLiteral("evento"), QStringLiteral("infNFe"));
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Nenhum elemento encontrado"));
    }
}

TEST(AssinaturaXml, AntesDeAssinarAlteraODocumentoQueAindaEhAssinado) {
    auto ssl = NovoSSL();
    ssl->AntesDeAssinar = [](QByteArray& xml, const QString&, const QString&, const QString&, const QString&, const QString&) {
        xml.replace("<nNF>1</nNF>", "<nNF>9</nNF>");
    };
    const QByteArray assinado = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    EXPECT_TRUE(assinado.contains("<nNF>9</nNF>"));
    EXPECT_EQ(VerificarComXmlsec(assinado, "infNFe").Codigo, 0);
}

TEST(AssinaturaXml, DoctypeEEntidadesExternasSaoRecusados) {
    auto ssl = NovoSSL();
    const QByteArray xxe = "<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                           "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\"><a>&x;</a></infNFe></NFe>";
    EXPECT_THROW((void)ssl->Assinar(xxe, QStringLiteral("NFe"), QStringLiteral("infNFe")), EKacDFeException);
    QString msg;
    EXPECT_FALSE(ssl->VerificarAssinatura(xxe, msg, QStringLiteral("infNFe")));
    EXPECT_TRUE(msg.contains(QStringLiteral("DOCTYPE"))) << msg.toStdString();
    const QString schema = Kestro::Teste::PastaSchemas() + QStringLiteral("/consStatServ_v4.00.xsd");
    EXPECT_FALSE(ssl->Validar(xxe, schema, msg));
    EXPECT_TRUE(msg.contains(QStringLiteral("DOCTYPE")));
}

} // namespace
