// The signed menuFiscal XML of the Santa Catarina file: the document's
// attributes and content, the signature checked by xmlsec1, the refusals
// before anything is touched, the file replaced whole or not at all, and the
// application version for U3.
#include "fiscal_files/XMLMenuSC.h"

#include <QDir>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include "fiscal_files/ArquivoFiscal.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "fiscal_files/tests/LeitorArquivoSC.h"
#include "nfce/emission/terminal/ConfiguracaoTerminalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/nfce/SslTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Kestro::Teste::CertificadosTeste;

// One fixed moment, so the tests can spell out what is made from it: data="06032026",
// hora="170409" and 20260306170409 in the file name.
const QDateTime Geracao(QDate(2026, 3, 6), QTime(17, 4, 9));

// Valid identifications, with one product or none. With the product there is something to report;
// without it the document carries nroArquivo="0" and the text SEM INFORMACOES.
TDadosArquivoSC2026 Dados(bool comProduto) {
    TDadosArquivoSC2026 d;
    // This CNPJ has to be the one in the certificate loaded by SetUp, or the export is refused.
    // The IE must have digits only.
    d.Estabelecimento = {QStringLiteral("11222333000181"), QStringLiteral("255123456"), QString(),
                         QStringLiteral("Loja Teste")};
    d.Desenvolvedor = {QStringLiteral("33444555000106"), QString(), QStringLiteral("12345"),
                       QStringLiteral("Kestro Sistemas")};
    d.Aplicativo = QStringLiteral("Kestro PDV");
    d.Versao = QStringLiteral("261216.007");
    if (comProduto) {
        TProdutoArquivoSC p;
        p.Codigo = QStringLiteral("7");
        p.NCM = QStringLiteral("19052090");
        p.Descricao = QStringLiteral("Pao frances");
        p.Unidade = QStringLiteral("KG");
        p.IAT = QStringLiteral("A");
        p.IPPT = QStringLiteral("P");
        p.CSTICMS = QStringLiteral("00");
        p.CSTIBSCBS = QStringLiteral("000");
        p.CClassTrib = QStringLiteral("000001");
        p.AliquotaICMS = Currency::Parse(QStringLiteral("17"));
        p.ValorUnitario = Currency::Parse(QStringLiteral("14.9"));
        d.Produtos.append(p);
    }
    return d;
}

class XMLMenuSCTest : public ::testing::Test {
protected:
    void SetUp() override {
        Pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("xmlmenusc"));
        ConfigurarGeralNFe(NFe);
        NFe.Configuracoes().Certificados().SetArquivoPFX(CertificadosTeste().EmpresaPfx);
        NFe.Configuracoes().Certificados().SetSenha(CertificadosTeste().Senha);
    }
    QString Arquivo(const QString& nome) const { return QDir(Pasta).filePath(nome); }
    // Hidden files are listed too, so that a leftover temporary shows up even under a name
    // starting with a dot.
    QStringList Arquivos() const { return QDir(Pasta).entryList(QDir::Files | QDir::Hidden); }
    QString Pasta;
    TKacNFe NFe;
};

QString Conteudo(const QString& xml) {
    // The dot does not match a line break, so this finds only content written on one line. Without
    // a match captured(1) is an empty string.
    static const QRegularExpression cdata(QStringLiteral("<!\\[CDATA\\[(.*)\\]\\]>"));
    return cdata.match(xml).captured(1);
}

TEST_F(XMLMenuSCTest, ArquivoAssinadoConfereNoXmlsecELevaOTextoDeSC) {
    const QString destino = Arquivo(QStringLiteral("RegistrosPAFNFCe.xml"));
    // Set to a mode different from the one the file must use, so that a restore to the caller's
    // value can be told from a setting left over by the signing.
    NFe.SSL().SSLC14NMode = TSSLC14NMode::cmC14N_EXCLUSIVE;
    GravarXMLMenuFiscalSC(&NFe, Dados(true), destino, Geracao);
    // The component's own signing settings come back.
    EXPECT_EQ(NFe.SSL().SSLDgst, TSSLDgst::dgstSHA1);
    EXPECT_EQ(NFe.SSL().SSLC14NMode, TSSLC14NMode::cmC14N_EXCLUSIVE);
    const QByteArray gravado = LerArquivo(destino);
    EXPECT_FALSE(gravado.startsWith("\xEF\xBB\xBF"));
    EXPECT_TRUE(gravado.startsWith(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><menuFiscal xmlns=\"") +
                                   NamespaceMenuFiscalPAFNFCe +
                                   "\"><arquivo nroArquivo=\"I\" data=\"06032026\" hora=\"170409\" arqBD=\"Banco de "
                                   "dados local\" arqSist=\"PAF-NFC-e Local\"><![CDATA["))
        << gravado.left(300).constData();
    // The closing quote after each algorithm belongs to the match: the variant of the
    // canonicalization with comments has a longer identifier and would not be found.
    for (const char* trecho : {"<CanonicalizationMethod Algorithm=\"http://www.w3.org/TR/2001/REC-xml-c14n-20010315\"",
                               "<SignatureMethod Algorithm=\"http://www.w3.org/2001/04/xmldsig-more#rsa-sha256\"",
                               "<DigestMethod Algorithm=\"http://www.w3.org/2001/04/xmlenc#sha256\""})
        EXPECT_TRUE(gravado.contains(trecho)) << trecho;
    // An outside program checks the signature, so a mistake shared by signing and checking code
    // cannot hide. With --trusted-pem the certificate must also chain up to the test authority.
    const TResultadoProcesso ok =
        Executar(QStringLiteral("xmlsec1"),
                 {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), CertificadosTeste().AcPem, destino});
    EXPECT_EQ(ok.Codigo, 0) << ok.Saida.constData();

    // The CDATA is the SC text, read by the layout's own reader.
    const QByteArray texto = QByteArray::fromBase64(Conteudo(QString::fromUtf8(gravado)).toLatin1());
    const QList<TRegistroSC> registros = LerArquivoSC(texto);
    ASSERT_EQ(RegistrosSC(registros, QStringLiteral("P2")).size(), 1);
    EXPECT_EQ(RegistrosSC(registros, QStringLiteral("U1")).size(), 1);
    EXPECT_EQ(texto, GerarTextoArquivoSC2026(Dados(true)).toLatin1());

    // One letter of the content changed: the signature fails.
    QByteArray mudado = gravado;
    // "CDATA[" has six characters, so +8 is the third character of the Base64 content. Swapping A
    // and B there keeps both the XML and the Base64 well formed, which leaves the signature as the
    // reason for the refusal.
    const qsizetype i = mudado.indexOf("CDATA[") + 8;
    mudado[i] = mudado[i] == 'A' ? 'B' : 'A';
    const QString outro = Arquivo(QStringLiteral("mudado.xml"));
    GravarArquivo(outro, mudado);
    EXPECT_NE(Executar(QStringLiteral("xmlsec1"),
                       {QStringLiteral("--verify"), QStringLiteral("--trusted-pem"), CertificadosTeste().AcPem, outro})
                  .Codigo,
              0);
}

TEST_F(XMLMenuSCTest, SemMovimentoLevaZeroESemInformacoes) {
    const QString xml = MontarXMLMenuFiscalSC(Dados(false), Geracao);
    EXPECT_TRUE(xml.contains(QStringLiteral("<arquivo nroArquivo=\"0\" data=\"06032026\" hora=\"170409\"")));
    EXPECT_EQ(Conteudo(xml), QStringLiteral("SEM INFORMACOES"));
    EXPECT_RECUSA((void)MontarXMLMenuFiscalSC(Dados(false), QDateTime()), EArquivoSC2026,
                  "Informe a data e hora de geracao do arquivo");
    // Even an empty file needs valid identifications.
    TDadosArquivoSC2026 d = Dados(false);
    d.Estabelecimento.IE = QStringLiteral("255.123.456");
    EXPECT_RECUSA((void)MontarXMLMenuFiscalSC(d, Geracao), EArquivoSC2026, "IE: informe somente digitos");
}

TEST_F(XMLMenuSCTest, DestinoECertificadoRecusadosSemGravarNada) {
    EXPECT_RECUSA(GravarXMLMenuFiscalSC(&NFe, Dados(true), QStringLiteral("  "), Geracao), EArquivoSC2026,
                  "Informe o arquivo XML de destino");
    EXPECT_RECUSA(GravarXMLMenuFiscalSC(&NFe, Dados(true), Arquivo(QStringLiteral("r.txt")), Geracao), EArquivoSC2026,
                  "O arquivo fiscal assinado deve ter extensao .xml");
    // The folder is checked before the certificate is read (this one cannot be).
    TKacNFe semCertificado;
    ConfigurarGeralNFe(semCertificado);
    semCertificado.Configuracoes().Certificados().SetArquivoPFX(Arquivo(QStringLiteral("nao-existe.pfx")));
    EXPECT_RECUSA(GravarXMLMenuFiscalSC(&semCertificado, Dados(true),
                                        Arquivo(QStringLiteral("falta/RegistrosPAFNFCe.xml")), Geracao),
                  EArquivoSC2026, "Selecione um diretorio existente para o arquivo fiscal");
    EXPECT_THROW(GravarXMLMenuFiscalSC(nullptr, Dados(true), Arquivo(QStringLiteral("a.xml")), Geracao),
                 EArgumentNilException);

    TDadosArquivoSC2026 outraLoja = Dados(true);
    // The certificate is the same as in the successful tests; the CNPJ of the establishment is
    // what no longer matches it.
    outraLoja.Estabelecimento.CNPJ = QStringLiteral("99999999000191");
    EXPECT_RECUSA(GravarXMLMenuFiscalSC(&NFe, outraLoja, Arquivo(QStringLiteral("a.xml")), Geracao), EArquivoSC2026,
                  "Certificado deve pertencer ao CNPJ do estabelecimento do arquivo");
    // After all those refusals the component has its own digest and the folder is empty, without
    // so much as a temporary.
    EXPECT_EQ(NFe.SSL().SSLDgst, TSSLDgst::dgstSHA1);
    EXPECT_EQ(Arquivos(), QStringList());

    // Capitals are accepted.
    EXPECT_NO_THROW(GravarXMLMenuFiscalSC(&NFe, Dados(true), Arquivo(QStringLiteral("B.XML")), Geracao));
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("B.XML")});
}

TEST_F(XMLMenuSCTest, AssinaturaQueFalhaDeixaOArquivoAnteriorInteiro) {
    const QString destino = Arquivo(QStringLiteral("RegistrosPAFNFCe.xml"));
    GravarArquivo(destino, "anterior");
    // The certificate cannot be opened with the wrong password, so the failure comes after the
    // destination has passed its checks.
    NFe.Configuracoes().Certificados().SetSenha(CertificadosTeste().SenhaErrada);
    EXPECT_ANY_THROW(GravarXMLMenuFiscalSC(&NFe, Dados(true), destino, Geracao));
    EXPECT_EQ(LerArquivo(destino), QByteArray("anterior"));
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("RegistrosPAFNFCe.xml")});

    NFe.Configuracoes().Certificados().SetSenha(CertificadosTeste().Senha);
    // The same component signs once the password is right, so the failed attempt leaves nothing in
    // it that gets in the way.
    GravarXMLMenuFiscalSC(&NFe, Dados(true), destino, Geracao);
    EXPECT_TRUE(LerArquivo(destino).endsWith("</menuFiscal>"));
    EXPECT_EQ(Arquivos(), QStringList{QStringLiteral("RegistrosPAFNFCe.xml")});
}

// The folder is the user's: what a killed export left there (the signed XML's temporary) goes at the next
// export into it; the user's own files stay, and nothing goes while a fiscal file is being written.
TEST_F(XMLMenuSCTest, TemporarioDeUmaExportacaoMortaSaiNaProximaAMesmaPasta) {
    const QString destino = Arquivo(QStringLiteral("sc.xml"));
    // The form of the temporary's name: the destination, a dot, a GUID without braces and ".tmp".
    // The clean-up goes by this form, which is why notas.xml.tmp, also ending in .tmp but without
    // a GUID, is kept.
    const QString morto =
        destino + QLatin1Char('.') + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".tmp");
    GravarArquivo(morto, "<menuFiscal>pela metade");
    GravarArquivo(Arquivo(QStringLiteral("notas.xml.tmp")), "do usuario");
    {
        // The removal returns 0 and touches nothing while this object lives. The block ends its
        // life, so the export that follows can clear the leftover.
        const TGravacaoFiscalViva outra;
        EXPECT_EQ(RemoverTemporariosArquivosFiscais(Pasta), 0);
    }
    GravarXMLMenuFiscalSC(&NFe, Dados(true), destino, Geracao);
    EXPECT_EQ(Arquivos(), (QStringList{QStringLiteral("notas.xml.tmp"), QStringLiteral("sc.xml")}));
}

TEST(XMLMenuSC, NomeDoArquivoComMomentoEGuid) {
    static const QRegularExpression forma(QStringLiteral("^RegistrosPAFNFCe_20260306170409_[0-9A-F]{8}\\.xml$"));
    // Both names come from the same moment, so the eight hexadecimal digits are what keeps two
    // exports in one second from sharing a file.
    const QString a = NomeXMLMenuFiscalSC(Geracao), b = NomeXMLMenuFiscalSC(Geracao);
    EXPECT_TRUE(forma.match(a).hasMatch()) << a.toStdString();
    EXPECT_TRUE(forma.match(b).hasMatch()) << b.toStdString();
    EXPECT_NE(a, b);
}

TEST(XMLMenuSC, VersaoDoU3) {
    // A version of up to ten characters passes as it is, after trimming: "2026.12.16" has ten,
    // "abcdefghijk" eleven. A longer one has to be a date and a build, and is packed: 2026.12.16.7
    // becomes 26, 12, 16, a dot and 007. Build 1000 needs four digits and 1999 is outside the
    // accepted years, so both are refused; 2026.02.30 fails as a day that does not exist.
    const struct {
        const char* Versao;
        const char* Esperado; // empty: the refusal below
        const char* Recusa;
    } casos[] = {
        {"1.2.3", "1.2.3", ""},
        {" 2026.12.16 ", "2026.12.16", ""},
        {"2026.12.16.7", "261216.007", ""},
        {"2026.02.30.1", "", "Data da versao invalida"},
        {"2026.12.16.1000", "", "Versao fora do formato YYMMDD.bbb do U3"},
        {"1999.12.16.1", "", "Versao fora do formato YYMMDD.bbb do U3"},
        {"abcdefghijk", "", "Versao nao cabe no U3 e nao possui formato de data/build reconhecido"},
        {"2026.12.x6.10", "", "Versao de data/build invalida"},
        {"   ", "", "Versao do aplicativo nao informada"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Versao);
        // Tests the first character: an empty Esperado has just the terminator there, which
        // selects the refusal.
        if (*c.Esperado)
            EXPECT_EQ(VersaoAplicativoU3(QString::fromLatin1(c.Versao)), QString::fromLatin1(c.Esperado));
        else
            EXPECT_RECUSA((void)VersaoAplicativoU3(QString::fromLatin1(c.Versao)), EArquivoSC2026, c.Recusa);
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
