// The central module's part of the fiscal files as the program wires it: the
// EAD signer answering with the installation's key, the row-count control of
// the fiscal tables bound at start-up and kept by the terminal register, and
// the PAF-NFC-e component signing the complementary XML with the terminal's
// certificate.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ModuloTeste.h"
#include "fiscal_files/AssinaturaEAD.h"
#include "fiscal_files/MenuFiscalPAFNFCe.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/nfce/SslTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloTeste;

namespace {

// Outside tools (openssl, xxd, md5sum, ssh-keygen, xmlsec1) as the independent check, run in `pasta`.
Fiscal::Teste::TResultadoProcesso Shell(const QString& comando, const QString& pasta) {
    return Fiscal::Teste::Executar(QStringLiteral("bash"),
                                   {QStringLiteral("-c"), QStringLiteral("cd '%1' && ").arg(pasta) + comando});
}

QByteArray Ler(const QString& arquivo) { return Fiscal::Teste::LerArquivo(arquivo); }
void Gravar(const QString& arquivo, const QByteArray& dados) { Fiscal::Teste::GravarArquivo(arquivo, dados); }

} // namespace

TEST(ArquivosFiscaisPDV, EADAssinaComAChaveInstaladaEControleNasceComASalDaInstalacao) {
    TModuloTeste t;
    Configuracao::TConfigFile& config = *t.Conexao.Config.Config;
    t.PDV->VincularAssinatura(config);
    ASSERT_NE(t.PDV->ControleInEx(), nullptr);
    EXPECT_EQ(config.Credenciais().Ler(QStringLiteral("SEGURANCA"), QStringLiteral("ChaveControleTabelas")).size(),
              Fiscal::TamanhoSalControleInEx);

    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ead-pdv"));
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("RegistrosPAFNFCe.TXT"));
    Gravar(arquivo, "U1\r\n");
    // No key installed: the file is not signed and stays as it was.
    const QString ausente = Kestro::Teste::MensagemDaFalha([&] { t.PDV->EAD().AssinarArquivoComEAD(arquivo); });
    EXPECT_TRUE(ausente.startsWith(QStringLiteral("Recurso de assinatura EAD ausente."))) << ausente.toStdString();
    EXPECT_EQ(Ler(arquivo), QByteArray("U1\r\n"));

    // The key the installer gives, installed by the program's command.
    const auto chave = Shell(QStringLiteral("openssl genrsa -traditional -out origem.pem 1024 && "
                                            "openssl rsa -in origem.pem -pubout -out pub.pem"),
                             pasta);
    ASSERT_EQ(chave.Codigo, 0) << chave.Saida.constData();
    Fiscal::InstalarChaveAssinaturaEAD(QDir(pasta).filePath(QStringLiteral("origem.pem")), config,
                                       QFileInfo(config.FileName()).absolutePath());
    t.PDV->EAD().AssinarArquivoComEAD(arquivo);
    const auto verificado = Shell(QStringLiteral("tail -c256 RegistrosPAFNFCe.TXT | xxd -r -p > s; "
                                                 "head -c -259 RegistrosPAFNFCe.TXT > b; "
                                                 "openssl dgst -md5 -verify pub.pem -signature s b"),
                                  pasta);
    EXPECT_EQ(verificado.Saida.trimmed(), QByteArray("Verified OK"));

    // Another key put in the installed file's place is refused.
    const QString instalada =
        Fiscal::TConfiguracaoChaveEAD::Ler(config, QFileInfo(config.FileName()).absolutePath()).Arquivo;
    ASSERT_EQ(
        Shell(QStringLiteral("openssl genrsa -traditional -out '%1' 1024 && chmod 600 '%1'").arg(instalada), pasta)
            .Codigo,
        0);
    Gravar(arquivo, "U1\r\n");
    EXPECT_RECUSA(t.PDV->EAD().AssinarArquivoComEAD(arquivo), Fiscal::EChaveAssinaturaEAD,
                  "Recurso diverge da assinatura EAD do PDV.");
    EXPECT_EQ(Ler(arquivo), QByteArray("U1\r\n"));
}

TEST(ArquivosFiscaisPDV, TerminalNFCeRegistradoNoControleEComponentePAFComOCertificadoDoTerminal) {
    TModuloTeste t(ServicosExternosNFCe());
    t.PDV->VincularAssinatura(*t.Conexao.Config.Config);
    t.Empresa(QStringLiteral("11.222.333/0001-81"));
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'MG' where ID_CONFIGURACAO = 7"));
    t.PDV->InicializarPDV();
    ASSERT_TRUE(t.PDV->IsNFCE());

    // The terminal's own row was counted when it was registered.
    {
        BancoDados::TConexao c = t.Conexao.Banco.Conectar();
        EXPECT_TRUE(t.PDV->ControleInEx()->VerificarTabela(c, QStringLiteral("TB_ECF")));
        EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_CONTROLE_IE")), QStringLiteral("1"));
    }

    // The PAF-NFC-e component took the terminal component's settings.
    Fiscal::TConfiguracoes& paf = t.PDV->KacPAFNFCe().Configuracoes();
    EXPECT_EQ(paf.WebServices().UF(), QStringLiteral("MG"));
    EXPECT_EQ(paf.Geral().SSLXmlSignLib(), t.PDV->KacNFe().Configuracoes().Geral().SSLXmlSignLib());
    EXPECT_EQ(paf.Certificados().NumeroSerie(), t.PDV->KacNFe().Configuracoes().Certificados().NumeroSerie());

    // With the shop's certificate in the terminal's component, the complementary XML is signed.
    const Kestro::Teste::TCertificadosTeste& cert = Kestro::Teste::CertificadosTeste();
    t.PDV->KacNFe().Configuracoes().Certificados().SetArquivoPFX(cert.EmpresaPfx);
    t.PDV->KacNFe().Configuracoes().Certificados().SetSenha(cert.Senha);
    t.PDV->ConfigurarKacPAFNFCe();
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("xml-pdv"));
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("RegistrosPAFNFCe_20261205101010.TXT"));
    Gravar(arquivo, QByteArray("U1\r\nEAD") + QByteArray(256, '0'));
    ASSERT_TRUE(t.PDV->GravarXMLComplementar(arquivo));
    const auto xmlsec = Shell(
        QStringLiteral("xmlsec1 --verify --trusted-pem '%1' '%2'").arg(cert.AcPem, arquivo + QStringLiteral(".xml")),
        pasta);
    EXPECT_EQ(xmlsec.Codigo, 0) << xmlsec.Saida.constData();
}

TEST(ArquivosFiscaisPDV, ForaDoModoNFCeNenhumXMLComplementar) {
    TModuloTeste t;
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    ASSERT_FALSE(t.PDV->IsNFCE());
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("xml-pdv"));
    const QString arquivo = QDir(pasta).filePath(QStringLiteral("RegistrosPAFNFCe.TXT"));
    Gravar(arquivo, "U1\r\n");
    EXPECT_FALSE(t.PDV->GravarXMLComplementar(arquivo));
    EXPECT_FALSE(QFile::exists(arquivo + QStringLiteral(".xml")));
    // Without the start-up's binding there is no control: the register writes nothing to it.
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_CONTROLE_IE")), QStringLiteral("0"));
}
