/*
 * Validates XML against XSD files through the SSL facade and checks both the verdict and the
 * message text. The published schemas cover plain and signed requests, and small schemas written
 * to temporary folders cover broken, changed, deleted and remote ones. A missing schema path or
 * file raises EKacDFeException, whereas a schema or XML that cannot be parsed returns false with a
 * message starting with "Erro: ". The cache test reuses one facade and one path throughout, so its
 * steps depend on their order.
 */
#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;

namespace {

QString Schema(const char* nome) { return QDir(Kestro::Teste::PastaSchemas()).filePath(QString::fromLatin1(nome)); }

const QByteArray kStatus = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                           "<tpAmb>2</tpAmb><cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";

TEST(Schema, ValidaContraOsSchemasPublicados) {
    auto ssl = NovoSSL();
    QString msg;
    EXPECT_TRUE(ssl->Validar(kStatus, Schema("consStatServ_v4.00.xsd"), msg)) << msg.toStdString();
    EXPECT_TRUE(msg.isEmpty());

    QByteArray invalido = kStatus;
    invalido.replace("<xServ>STATUS</xServ>", "<xServ>OUTRO</xServ>");
    EXPECT_FALSE(ssl->Validar(invalido, Schema("consStatServ_v4.00.xsd"), msg));
    // A rule violation is reported with the " --> " prefix and names the offending element, unlike
    // the "Erro: " messages for input that could not be parsed at all.
    EXPECT_TRUE(msg.startsWith(QStringLiteral(" --> "))) << msg.toStdString();
    EXPECT_TRUE(msg.contains(QStringLiteral("xServ"))) << msg.toStdString();

    // A signed voiding request satisfies the layout, XMLDSig part included.
    const QByteArray inut = ssl->Assinar(InutNFe(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    EXPECT_TRUE(ssl->Validar(inut, Schema("inutNFe_v4.00.xsd"), msg)) << msg.toStdString();
    // The same request without its signature must fail, which shows that the layout really demands
    // the Signature element.
    EXPECT_FALSE(ssl->Validar(InutNFe(), Schema("inutNFe_v4.00.xsd"), msg)) << "unsigned";
    // xmllint gives a second opinion independent of the facade. The XML arrives as $0 and the
    // schema path as $1, so the shell does not parse their contents, and printf '%s' passes the
    // XML on without interpreting percent signs or backslashes.
    const auto r = Executar(QStringLiteral("sh"), {"-c", "printf '%s' \"$0\" | xmllint --noout --schema \"$1\" -",
                                                   QString::fromUtf8(inut), Schema("inutNFe_v4.00.xsd")});
    EXPECT_EQ(r.Codigo, 0) << r.Saida.constData();
}

TEST(Schema, FalhasDeArquivoDeSchema) {
    auto ssl = NovoSSL();
    QString msg;
    try {
        ssl->Validar(kStatus, QString(), msg);
        // Reached if Validar returns normally, so a missing exception counts as a failure too.
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de Schema não especificado"));
    }
    try {
        ssl->Validar(kStatus, QStringLiteral("/nao/existe.xsd"), msg);
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo \r\n/nao/existe.xsd\r\nNão encontrado"));
    }
    const QString ruim = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("ruim.xsd"));
    // Well-formed XML that still cannot be compiled as a schema, because no type called
    // "naoexiste" is declared.
    GravarArquivo(ruim, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"a\" type=\"naoexiste\"/></xs:schema>");
    EXPECT_FALSE(ssl->Validar(kStatus, ruim, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido"))) << msg.toStdString();
    // Truncated XML against a good schema: the parse error comes back through msg and a false
    // result, not as an exception.
    EXPECT_FALSE(ssl->Validar("<consStatServ", Schema("consStatServ_v4.00.xsd"), msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""))) << msg.toStdString();
}

TEST(Schema, CacheNotaArquivoIncluidoAlterado) {
    auto ssl = NovoSSL();
    const QDir pasta(Kestro::Teste::NovaPastaTemporaria());
    const QString xsd = pasta.filePath(QStringLiteral("principal.xsd"));
    const QString incluido = pasta.filePath(QStringLiteral("tipos.xsd"));
    // The main schema takes type TA from tipos.xsd, so what element "a" accepts is decided by the
    // included file alone.
    GravarArquivo(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:include schemaLocation=\"tipos.xsd\"/>"
                       "<xs:element name=\"a\" type=\"TA\"/></xs:schema>");
    // Rewrites the included file with a new pattern for TA and leaves the main schema untouched. A
    // cache that watched the main file alone would keep answering with the old pattern.
    const auto tipo = [&](const QByteArray& padrao) {
        GravarArquivo(incluido, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:simpleType name=\"TA\">"
                                "<xs:restriction base=\"xs:string\"><xs:pattern value=\"" + padrao + "\"/></xs:restriction>"
                                "</xs:simpleType></xs:schema>");
    };
    tipo("[0-9]+");
    QString msg;
    EXPECT_TRUE(ssl->Validar("<a>123</a>", xsd, msg)) << msg.toStdString();
    EXPECT_FALSE(ssl->Validar("<a>abc</a>", xsd, msg));
    // Only the included file changes: the next validation reads it again.
    tipo("[a-z]{1,9}");
    // The verdicts swap for the same two documents: "abc" now passes and "123" fails. Checking
    // both directions rules out a schema that accepts everything or nothing.
    EXPECT_TRUE(ssl->Validar("<a>abc</a>", xsd, msg)) << msg.toStdString();
    EXPECT_FALSE(ssl->Validar("<a>123</a>", xsd, msg));
    // Replaced by renaming another file over it, as an update would.
    const QString novo = pasta.filePath(QStringLiteral("novo.tmp"));
    GravarArquivo(novo, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:simpleType name=\"TA\">"
                        "<xs:restriction base=\"xs:string\"><xs:enumeration value=\"x\"/></xs:restriction>"
                        "</xs:simpleType></xs:schema>");
    // std::rename replaces an existing target on POSIX systems, whereas QFile::rename refuses to
    // overwrite one. ASSERT stops here because the checks below mean nothing if the swap did not
    // happen.
    ASSERT_EQ(std::rename(QFile::encodeName(novo).constData(), QFile::encodeName(incluido).constData()), 0);
    EXPECT_TRUE(ssl->Validar("<a>x</a>", xsd, msg)) << msg.toStdString();
    EXPECT_FALSE(ssl->Validar("<a>abc</a>", xsd, msg));
    QFile::remove(incluido);
    // With the include gone the schema no longer compiles, and the error must surface instead of a
    // verdict from the previously loaded copy.
    EXPECT_FALSE(ssl->Validar("<a>abc</a>", xsd, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido"))) << msg.toStdString();
    // The whole folder removed and made again with other contents.
    ASSERT_TRUE(QDir(pasta).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(pasta.path()));
    // The path is the same as before, but the new schema declares "b" and includes nothing.
    // "<a>x</a>", valid earlier, must now be refused.
    GravarArquivo(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"><xs:element name=\"b\"/></xs:schema>");
    EXPECT_TRUE(ssl->Validar("<b/>", xsd, msg)) << msg.toStdString();
    EXPECT_FALSE(ssl->Validar("<a>x</a>", xsd, msg));
}

TEST(Schema, AssinarEValidarDaOTextoEOVeredictoDeAssinarSeguidoDeValidar) {
    auto ssl = NovoSSL();
    const QString schema = Schema("inutNFe_v4.00.xsd");
    QByteArray semJustificativa = InutNFe();
    // Cuts out the whole xJust element. The 8 is the length of "</xJust>", so the closing tag goes
    // as well. The result can still be signed but should not satisfy the layout, which brings a
    // failing verdict into the comparison.
    semJustificativa.replace(semJustificativa.indexOf("<xJust>"),
                             semJustificativa.indexOf("</xJust>") + 8 - semJustificativa.indexOf("<xJust>"), "");
    const QByteArray comDeclaracao = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n" + InutNFe();
    for (const QByteArray& xml : {InutNFe(), comDeclaracao, semJustificativa}) {
        QString esperado, msg;
        const QByteArray assinado = ssl->Assinar(xml, QStringLiteral("inutNFe"), QStringLiteral("infInut"));
        const bool valido = ssl->Validar(assinado, schema, esperado);
        // Starts as the opposite of the expected verdict, so the comparison below fails if
        // AssinarEValidar never writes to it.
        bool juntos = !valido;
        EXPECT_EQ(ssl->AssinarEValidar(xml, QStringLiteral("inutNFe"), QStringLiteral("infInut"), schema, juntos, msg),
                  assinado);
        EXPECT_EQ(juntos, valido);
        EXPECT_EQ(msg, esperado);
    }
    // Confirms that the cut above changed something; otherwise the third case would just repeat
    // the first.
    ASSERT_NE(semJustificativa, InutNFe());
}

TEST(Schema, SchemaComImportRemotoNaoBuscaNaRede) {
    auto ssl = NovoSSL();
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString xsd = QDir(pasta).filePath(QStringLiteral("remoto.xsd"));
    // Type r:t could come only from the import, which points to a loopback port. With the import
    // unresolved the schema does not compile, and that must end as an ordinary schema error rather
    // than an exception.
    GravarArquivo(xsd, "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:r=\"urn:r\">"
                       "<xs:import namespace=\"urn:r\" schemaLocation=\"http://127.0.0.1:9/r.xsd\"/>"
                       "<xs:element name=\"a\" type=\"r:t\"/></xs:schema>");
    QString msg;
    EXPECT_FALSE(ssl->Validar("<a/>", xsd, msg));
    EXPECT_TRUE(msg.startsWith(QStringLiteral("Erro: Schema inválido"))) << msg.toStdString();
}

} // namespace
