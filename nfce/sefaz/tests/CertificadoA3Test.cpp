// A3 certificates: the shop's certificate and key imported into a SoftHSM2
// token of the test's own, found by serial number through p11-kit's proxy,
// signing (checked by xmlsec1) and presenting itself to the SEFAZ simulator
// over TLS with the key on the token; the PIN once per process; a wrong and a
// blocked PIN through the test card.
#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeOpenSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

const QByteArray kPIN = "4321";
const QString kRotulo = QStringLiteral("kestro-a3");

// Runs a tool of the token's; a missing tool fails the test.
void Ferramenta(const QString& programa, const QStringList& argumentos) {
    ASSERT_FALSE(QStandardPaths::findExecutable(programa).isEmpty()) << programa.toStdString() << " ausente";
    const auto r = Executar(programa, argumentos);
    ASSERT_EQ(r.Codigo, 0) << programa.toStdString() << ": " << r.Saida.constData();
}

// This process's SoftHSM2 token holding the shop's certificate and key, made
// before any PKCS #11 module loads (SOFTHSM2_CONF is read at its start).
void PrepararToken() {
    static bool pronto = false;
    if (pronto)
        return;
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral(KESTRO_SOFTHSM2_MODULO))) << "SoftHSM2 ausente";
    const auto& c = CertificadosTeste();
    const QDir pasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro_softhsm")));
    ASSERT_TRUE(pasta.mkpath(QStringLiteral("tokens")));
    const QString conf = pasta.filePath(QStringLiteral("softhsm2.conf"));
    GravarArquivo(conf, "directories.tokendir = " + QFile::encodeName(pasta.filePath(QStringLiteral("tokens"))) +
                            "\nobjectstore.backend = file\nlog.level = ERROR\n");
    qputenv("SOFTHSM2_CONF", QFile::encodeName(conf));
    const QString senhaPfx = QStringLiteral("pass:") + QString::fromLatin1(c.Senha);
    const QString chave = pasta.filePath(QStringLiteral("chave.pem"));
    const QString chave8 = pasta.filePath(QStringLiteral("chave8.pem"));
    const QString certificado = pasta.filePath(QStringLiteral("cert.pem"));
    const QString der = pasta.filePath(QStringLiteral("cert.der"));
    Ferramenta(QStringLiteral("openssl"),
               {QStringLiteral("pkcs12"), QStringLiteral("-in"), c.EmpresaPfx, QStringLiteral("-nocerts"),
                QStringLiteral("-nodes"), QStringLiteral("-passin"), senhaPfx, QStringLiteral("-out"), chave});
    Ferramenta(QStringLiteral("openssl"),
               {QStringLiteral("pkcs8"), QStringLiteral("-topk8"), QStringLiteral("-nocrypt"), QStringLiteral("-in"),
                chave, QStringLiteral("-out"), chave8});
    Ferramenta(QStringLiteral("openssl"),
               {QStringLiteral("pkcs12"), QStringLiteral("-in"), c.EmpresaPfx, QStringLiteral("-clcerts"),
                QStringLiteral("-nokeys"), QStringLiteral("-passin"), senhaPfx, QStringLiteral("-out"), certificado});
    Ferramenta(QStringLiteral("openssl"),
               {QStringLiteral("x509"), QStringLiteral("-in"), certificado, QStringLiteral("-outform"),
                QStringLiteral("DER"), QStringLiteral("-out"), der});
    Ferramenta(QStringLiteral("softhsm2-util"),
               {QStringLiteral("--init-token"), QStringLiteral("--free"), QStringLiteral("--label"), kRotulo,
                QStringLiteral("--so-pin"), QStringLiteral("12345678"), QStringLiteral("--pin"),
                QString::fromLatin1(kPIN)});
    Ferramenta(QStringLiteral("softhsm2-util"),
               {QStringLiteral("--import"), chave8, QStringLiteral("--token"), kRotulo, QStringLiteral("--label"),
                QStringLiteral("empresa"), QStringLiteral("--id"), QStringLiteral("01"), QStringLiteral("--pin"),
                QString::fromLatin1(kPIN)});
    Ferramenta(QStringLiteral("pkcs11-tool"),
               {QStringLiteral("--module"), QStringLiteral(KESTRO_SOFTHSM2_MODULO), QStringLiteral("--token-label"),
                kRotulo, QStringLiteral("--login"), QStringLiteral("--pin"), QString::fromLatin1(kPIN),
                QStringLiteral("--write-object"), der, QStringLiteral("--type"), QStringLiteral("cert"),
                QStringLiteral("--id"), QStringLiteral("01"), QStringLiteral("--label"), QStringLiteral("empresa")});
    QFile::remove(chave);
    QFile::remove(chave8);
    pronto = true;
}

// A facade that looks the shop's certificate up by serial number (an empty
// PFX folder, so only the tokens have it), with the PIN as password.
std::unique_ptr<TDFeSSL> SSLDoCartao(const QString& modulo = {}, const QByteArray& pin = kPIN) {
    auto ssl = NovoSSL(QString());
    ssl->PastaPFX = Kestro::Teste::NovaPastaTemporaria();
    ssl->ModuloPKCS11 = modulo;
    ssl->SetNumeroSerie(CertificadosTeste().EmpresaSerie);
    ssl->SetSenha(pin);
    return ssl;
}

const QByteArray kEnvelopeStatus =
    "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body>"
    "<nfeDadosMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4\">"
    "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
    "<xServ>STATUS</xServ></consStatServ></nfeDadosMsg></soap12:Body></soap12:Envelope>";

TEST(CertificadoA3, DoTokenPeloNumeroDeSerieAssinaEApresentaSeNoTls) {
    PrepararToken();
    const auto& c = CertificadosTeste();
    auto ssl = SSLDoCartao();

    // Listed among the store's certificates, as A3.
    ssl->LerCertificadosStore();
    bool listado = false;
    for (int i = 0; i < ssl->ListaCertificados().Count(); ++i) {
        const TDadosCertificado& d = ssl->ListaCertificados().GetObject(i);
        if (d.NumeroSerie != c.EmpresaSerie)
            continue;
        listado = true;
        EXPECT_EQ(d.Tipo, TSSLTipoCertificado::tpcA3);
        EXPECT_EQ(d.CNPJ, c.EmpresaCnpj);
    }
    EXPECT_TRUE(listado);

    ssl->CarregarCertificado();
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_EQ(ssl->CertCNPJ(), c.EmpresaCnpj);
    EXPECT_TRUE(TDFeOpenSSLCrypt::SerialsWithPIN().contains(c.EmpresaSerie + u','));

    // The XML signature, by the key on the token, as an outside checker sees it.
    const QByteArray assinado = ssl->Assinar(NFeMinima(), QStringLiteral("NFe"), QStringLiteral("infNFe"));
    const auto verificacao = Kestro::Teste::VerificarComXmlsec1(assinado, QStringLiteral("infNFe"));
    EXPECT_EQ(verificacao.Codigo, 0) << verificacao.Saida.constData();
    // The RSA signature of the offline QR code.
    const QByteArray qr = "35260111222333000181650010000000011000000010|3|2|1|10.00";
    const QByteArray assinatura = ssl->CalcHash(qr, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true);
    EXPECT_EQ(assinatura.size(), 256);
    EXPECT_TRUE(ssl->ValidarHash(qr, TSSLDgst::dgstSHA1, assinatura, true));

    // The TLS client certificate: the simulator demands one of the test CA.
    Kestro::Teste::TSimuladorSefaz sefaz;
    const QByteArray resposta =
        ssl->Enviar(kEnvelopeStatus, sefaz.Url(),
                    QStringLiteral("http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"));
    EXPECT_TRUE(resposta.contains("<cStat>107</cStat>")) << resposta.constData();

    // A second facade of the process finds the PIN presented: not again.
    auto outra = SSLDoCartao(QString(), QByteArray());
    outra->CarregarCertificado();
    EXPECT_EQ(outra->CertTipo(), TSSLTipoCertificado::tpcA3);
    EXPECT_FALSE(outra->CalcHash(qr, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true).isEmpty());

    // Unloading logs the token out and forgets the serial number.
    ssl->DescarregarCertificado();
    EXPECT_FALSE(TDFeOpenSSLCrypt::SerialsWithPIN().contains(c.EmpresaSerie + u','));
    auto semPIN = SSLDoCartao(QString(), QByteArray());
    semPIN->CarregarCertificado();
    EXPECT_THROW((void)semPIN->CalcHash(qr, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary, true),
                 EKacDFeExceptionNoPrivateKey);
}

TEST(CertificadoA3, PINErradoEBloqueadoNaoCarregamEEsvaziamASenha) {
    PrepararToken();
    const auto& c = CertificadosTeste();
    const QString cartao = QStringLiteral(KESTRO_CARTAO_PKCS11);
    ASSERT_TRUE(QFileInfo::exists(cartao));
    const QString errado = QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado.");
    const QString bloqueado = QStringLiteral(
        "O cartão não pode ser acessado porque o número máximo de tentativas de entrada de PIN foi atingido");
    // The card blocks after three wrong PINs in a row; then the right one is refused too.
    for (const auto& [pin, mensagem] : {std::pair{QByteArray("0000"), errado}, std::pair{QByteArray("1111"), errado},
                                        std::pair{QByteArray("2222"), errado}, std::pair{kPIN, bloqueado}}) {
        auto ssl = SSLDoCartao(cartao, pin);
        EXPECT_EQ(MensagemAoCarregar(*ssl), mensagem);
        EXPECT_FALSE(ssl->CertificadoLido());
        EXPECT_TRUE(ssl->Senha().isEmpty());
        EXPECT_FALSE(TDFeOpenSSLCrypt::SerialsWithPIN().contains(c.EmpresaSerie + u','));
    }
}

// A module is code the program runs with the token's PIN: a copy that
// another user of the computer could replace is never loaded.
TEST(CertificadoA3, ModuloQueOutroUsuarioPodeTrocarNaoECarregado) {
    PrepararToken();
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro_modulo"));
    const QString copia = pasta + QStringLiteral("/libsofthsm2.so");
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRO_SOFTHSM2_MODULO), copia));
    ASSERT_TRUE(QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                 QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
    auto ssl = SSLDoCartao(copia);
    EXPECT_EQ(MensagemAoCarregar(*ssl),
              QStringLiteral("Modulo PKCS#11 \"%1\" recusado: \"%2\" pode ser alterado por outro usuario do "
                             "computador.")
                  .arg(copia, pasta));
    EXPECT_FALSE(ssl->CertificadoLido());
    // The same copy in a folder only its owner changes is used.
    ASSERT_TRUE(QFile::setPermissions(pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    auto segura = SSLDoCartao(copia);
    EXPECT_EQ(MensagemAoCarregar(*segura), QString());
    EXPECT_EQ(segura->CertTipo(), TSSLTipoCertificado::tpcA3);
}

} // namespace
