/*
 * Turns a PAF text file into the menuFiscal XML, which carries the file as Base64, and checks that
 * XML unsigned, signed and refused. The component under test takes its settings from a terminal's
 * NFC-e component by a copy, and the signing tests depend on that copy for the certificate. A
 * signed file is checked by the external xmlsec1 program, so the signature is not judged by the
 * code that made it. Each test starts with one input file in its own folder, and the XML is
 * written next to it under the same name plus ".xml".
 */
#include "fiscal_files/MenuFiscalPAFNFCe.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/nfce/SslTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

using Kestro::Teste::CertificadosTeste;

// The single-digit day, month, hour, minute and second show the zero padding: the XML must carry
// 01082024 and 070809.
const QDateTime Momento(QDate(2024, 8, 1), QTime(7, 8, 9));
// The last line has no line break on purpose of the first test, which expects one to be added. The
// content starts with "U11", whose Base64 is "VTEx"; the tampering test searches for that start,
// so changing the first characters here breaks it.
const QByteArray ArquivoPAF =
    "U1112223330001810000000000000000000000000000LOJA\r\nA2 LINHA\r\nEAD" + QByteArray(256, 'A');

// The shop's terminal component with the test certificate, as the settings
// leave it, and the PAF component configured from it.
struct TComponentes {
    TKacNFe NFe;
    TKacPAFNFCe PAF;
    // The copy to PAF comes last because it has to see the values set above it. The certificate
    // lets the signing tests work, and the other values are read back in the test of the copied
    // settings.
    TComponentes() {
        ConfigurarGeralNFe(NFe);
        NFe.Configuracoes().Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
        NFe.Configuracoes().Certificados().SetSenha(CertificadosTeste().Senha);
        NFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
        NFe.Configuracoes().WebServices().AguardarConsultaRet = 1234;
        NFe.Configuracoes().WebServices().QuebradeLinha = QStringLiteral(";");
        NFe.Configuracoes().RespTec().IdCSRT = 7;
        CopiarConfiguracaoNFeParaPAF(PAF, NFe);
    }
};

class MenuFiscalPAFNFCeTest : public ::testing::Test {
protected:
    void SetUp() override {
        FPasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("menufiscal"));
        FArquivo = QDir(FPasta).filePath(QStringLiteral("RegistrosPAFNFCe_20240801070809.TXT"));
        Teste::GravarArquivo(FArquivo, ArquivoPAF);
    }
    QString FPasta, FArquivo;
};

TEST_F(MenuFiscalPAFNFCeTest, DocumentoLevaOArquivoComQuebraFinalEUmSoMomento) {
    TKacPAFNFCe paf;
    TKacPAFNFCe_MenuFiscal& m = paf.MenuFiscal();
    // An empty name and a missing file are reported by a false result, not by an exception.
    EXPECT_FALSE(CarregarMenuFiscalDeArquivo(m, QString(), Momento));
    EXPECT_FALSE(CarregarMenuFiscalDeArquivo(m, FArquivo + QStringLiteral(".nao"), Momento));
    ASSERT_TRUE(CarregarMenuFiscalDeArquivo(m, FArquivo, Momento));
    // The EAD line had no line break: it gains one.
    EXPECT_EQ(m.Arquivo.toLatin1(), ArquivoPAF + "\r\n");
    // The Base64 is made from the text after the line break was added, so both forms hold the same
    // bytes.
    EXPECT_EQ(QByteArray::fromBase64(m.ArquivoBase64.toLatin1()), ArquivoPAF + "\r\n");
    // Passing false asks for no signature, so this component needs no certificate and XMLAssinado
    // stays empty.
    m.GerarXML(false);
    EXPECT_EQ(m.XMLOriginal(),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><menuFiscal xmlns=\"") +
                  QString::fromLatin1(NamespaceMenuFiscalPAFNFCe) +
                  QStringLiteral("\"><arquivo nroArquivo=\"I\" data=\"01082024\" hora=\"070809\" arqBD=\"Banco de "
                                 "dados interno\" arqSist=\"PAF-NFC-e interno\">") +
                  m.ArquivoBase64 + QStringLiteral("</arquivo></menuFiscal>"));
    EXPECT_TRUE(m.XMLAssinado().isEmpty());

    // The two values behave differently: without a database architecture the arqBD attribute
    // disappears, while this file number keeps nroArquivo with an empty value.
    m.ArquiteturaBD = TKacPAFNFCe_ArquiteturaBD::tarqBD_None;
    m.NumeroArquivo = TKacPAFNFCe_NumeroArquivo::tnroArq_MesasAbertas;
    m.GerarXML(false);
    EXPECT_FALSE(m.XMLOriginal().contains(QStringLiteral("arqBD")));
    EXPECT_TRUE(m.XMLOriginal().contains(QStringLiteral("<arquivo nroArquivo=\"\" data=")));
    // After the reset, nroArquivo, arqBD and arqSist are left out, but data and hora stay as empty
    // attributes and the element has no content.
    m.Inicializar();
    m.GerarXML(false);
    EXPECT_TRUE(m.XMLOriginal().contains(QStringLiteral("<arquivo data=\"\" hora=\"\"></arquivo>")));

    // The base class refuses both operations; a derived class such as the fiscal menu has to
    // supply them.
    TKacPAFNFCe_BaseFile base(paf);
    EXPECT_RECUSA(base.GerarXML(false), EKacPAFNFCeException, "Método não implementado \"GerarXML\"");
    EXPECT_RECUSA(base.SaveToFile(FArquivo, true), EKacPAFNFCeException, "Método não implementado \"SaveToFile\"");
}

TEST_F(MenuFiscalPAFNFCeTest, XMLAssinadoPassaNoXmlsecEUmByteMudadoNao) {
    TComponentes c;
    // The rest of the test reads the written file, so it stops here if nothing was written.
    ASSERT_TRUE(GravarXMLComplementarPAF(c.PAF, true, FArquivo, Momento));
    const QString xml = FArquivo + QStringLiteral(".xml");
    const QByteArray gravado = Teste::LerArquivo(xml);
    ASSERT_TRUE(gravado.endsWith("</menuFiscal>\r\n"));
    // The empty Reference URI makes the signature cover the whole document, and the
    // enveloped-signature transform leaves the Signature element itself out of the digest. Without
    // that transform the digest would have to include itself.
    for (const char* trecho :
         {"<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"",
          "<SignatureMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#rsa-sha1\"", "<Reference URI=\"\">",
          "<Transform Algorithm=\"http://www.w3.org/2000/09/xmldsig#enveloped-signature\"",
          "<DigestMethod Algorithm=\"http://www.w3.org/2000/09/xmldsig#sha1\"", "<X509Certificate>"})
        EXPECT_TRUE(gravado.contains(trecho)) << trecho;
    // Once signed, the component holds the signed text under both names, so XMLOriginal no longer
    // gives the unsigned XML.
    EXPECT_EQ(c.PAF.MenuFiscal().XMLOriginal(), c.PAF.MenuFiscal().XMLAssinado());
    // The component's own signing settings come back after the signature.
    EXPECT_EQ(c.PAF.SSL().SSLDgst, TSSLDgst::dgstSHA1);

    // The test authority's certificate is given as trusted, so xmlsec1 checks the chain of the
    // signer's certificate as well as the digest and signature. The program must be installed and
    // on the path.
    const Teste::TResultadoProcesso ok =
        Teste::Executar(QStringLiteral("xmlsec1"),
                        {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), CertificadosTeste().AcPem, xml});
    EXPECT_EQ(ok.Codigo, 0) << ok.Saida.constData();

    // One byte of the carried file changed (its Base64 letter): the signature fails.
    QByteArray mudado = gravado;
    // The search includes the end of the arquivo tag, and adding 2 skips the quote and the bracket
    // to land on the "V". If the text is not found, indexOf gives -1 and i becomes 1, which the
    // next line catches.
    const qsizetype i = mudado.indexOf("\">VTE") + 2;
    ASSERT_GT(i, 2);
    // "W" is also a Base64 letter, so the XML stays well formed and the content still decodes: its
    // first byte turns from "U" into "Y". The failure then comes from the digest and not from a
    // parsing error.
    mudado[i] = 'W';
    const QString outro = QDir(FPasta).filePath(QStringLiteral("mudado.xml"));
    Teste::GravarArquivo(outro, mudado);
    const Teste::TResultadoProcesso falha =
        Teste::Executar(QStringLiteral("xmlsec1"), {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"),
                                                    CertificadosTeste().AcPem, outro});
    EXPECT_NE(falha.Codigo, 0) << falha.Saida.constData();
}

TEST_F(MenuFiscalPAFNFCeTest, ForaDoModoNFCeNadaEGravado) {
    TComponentes c;
    // The input file exists here, so the refusal comes from the mode flag alone; the next call has
    // the mode right and the file missing.
    EXPECT_FALSE(GravarXMLComplementarPAF(c.PAF, false, FArquivo, Momento));
    EXPECT_FALSE(GravarXMLComplementarPAF(c.PAF, true, FArquivo + QStringLiteral(".falta"), Momento));
    EXPECT_EQ(QDir(FPasta).entryList(QDir::Files),
              QStringList({QStringLiteral("RegistrosPAFNFCe_20240801070809.TXT")}));
}

TEST_F(MenuFiscalPAFNFCeTest, ConfiguracaoCopiadaDoComponenteDoTerminal) {
    TComponentes c;
    TConfiguracoes& p = c.PAF.Configuracoes();
    EXPECT_EQ(p.Geral().SSLLib(), c.NFe.Configuracoes().Geral().SSLLib());
    EXPECT_EQ(p.Geral().SSLXmlSignLib(), c.NFe.Configuracoes().Geral().SSLXmlSignLib());
    EXPECT_EQ(p.Geral().FormatoAlerta(), c.NFe.Configuracoes().Geral().FormatoAlerta());
    EXPECT_EQ(p.WebServices().UF(), QStringLiteral("SC"));
    EXPECT_EQ(p.WebServices().AguardarConsultaRet, 1234u);
    EXPECT_EQ(p.WebServices().QuebradeLinha, QStringLiteral(";"));
    EXPECT_EQ(p.RespTec().IdCSRT, 7);
    EXPECT_EQ(p.Certificados().ArquivoPFX(), CertificadosTeste().EmpresaPfx);
    EXPECT_EQ(p.Certificados().Senha(), CertificadosTeste().Senha);

    // Without a certificate the signer's refusal passes and no XML is left.
    TKacPAFNFCe semCertificado;
    ConfigurarGeralNFe(c.NFe);
    // The certificate path is cleared before the copy, so the new component receives an empty one.
    c.NFe.Configuracoes().Certificados().SetArquivoPFX(QString());
    CopiarConfiguracaoNFeParaPAF(semCertificado, c.NFe);
    EXPECT_THROW(GravarXMLComplementarPAF(semCertificado, true, FArquivo, Momento), Exception);
    EXPECT_FALSE(QFile::exists(FArquivo + QStringLiteral(".xml")));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
