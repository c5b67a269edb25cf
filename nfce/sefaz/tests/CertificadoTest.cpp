/*
 * Checks how the facade turns a PFX into a loaded certificate and what it reports when it cannot.
 * Most tests take a facade from NovoSSL, point it at a source (a file, bytes, or a folder plus a
 * serial number), load it, and then read the Cert getters or the text that MensagemAoCarregar
 * returns. Setters can drop a loaded certificate, so CertificadoLido is read again after changing
 * the password or the serial number. Paths, passwords and several expected values come from the
 * shared CertificadosTeste fixture.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

TEST(Certificado, CarregaPfxDaEmpresaComOsCamposDoCertificado) {
    auto ssl = NovoSSL();
    ssl->CarregarCertificado();
    const auto& c = CertificadosTeste();
    EXPECT_TRUE(ssl->CertificadoLido());
    EXPECT_EQ(ssl->CertNumeroSerie(), c.EmpresaSerie);
    EXPECT_EQ(ssl->CertCNPJ(), QStringLiteral("11222333000181"));
    EXPECT_EQ(ssl->CertRazaoSocial(), QStringLiteral("EMPRESA TESTE LTDA"));
    EXPECT_EQ(ssl->CertSubjectName(),
              QStringLiteral("C=BR, O=ICP-Brasil, OU=Certificado PJ A1, CN=EMPRESA TESTE LTDA:11222333000181"));
    EXPECT_EQ(ssl->CertIssuerName(), QStringLiteral("C=BR, O=ICP-Brasil, OU=Secretaria da Receita Federal do Brasil - RFB, "
                                                    "CN=AC TESTE KESTRO RFB G5"));
    EXPECT_EQ(ssl->CertCertificadora(), QStringLiteral("AC TESTE KESTRO"));
    EXPECT_EQ(ssl->CertTipo(), TSSLTipoCertificado::tpcA1);
    // X.509 validity is stored in UTC; the getter has to hand it over already converted to local
    // time.
    EXPECT_EQ(ssl->CertDataVenc().timeSpec(), Qt::LocalTime);
    // Ties the fixture to its validity: the company certificate must have more than four years
    // left when the test runs.
    EXPECT_GT(ssl->CertDataVenc(), QDateTime::currentDateTime().addYears(4));

    // Thumbprint and DER as the openssl tool sees the same certificate.
    const auto r = Executar(QStringLiteral("openssl"), {"x509", "-in", c.EmpresaCertPem, "-noout", "-fingerprint", "-sha1"});
    // The tool prints a label, '=', and the hash in pairs; keeping what follows '=' and dropping
    // the line end and colons turns "AA:BB" into "AABB", the form ThumbPrint has.
    QString esperado = QString::fromLatin1(r.Saida).section(u'=', 1).trimmed().remove(u':');
    EXPECT_EQ(ssl->DadosCertificado().ThumbPrint, esperado);
    const QByteArray pem = LerArquivo(c.EmpresaCertPem);
    // A PEM body is the Base64 of the DER, so removing the armour and the line breaks leaves the
    // single-line text expected in DERBase64. This needs a file with nothing before or after the
    // one certificate.
    QByteArray b64 = pem;
    b64.replace("-----BEGIN CERTIFICATE-----", "").replace("-----END CERTIFICATE-----", "").replace("\n", "");
    EXPECT_EQ(ssl->DadosCertificado().DERBase64.toLatin1(), b64);
    // Upper case hex without separators: the same form SetNumeroSerie gives to a typed serial, so
    // the two can be compared as text.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]+$")).match(ssl->CertNumeroSerie()).hasMatch());
}

TEST(Certificado, CnpjOuCpfDasExtensoesIcpBrasil) {
    const auto& c = CertificadosTeste();
    auto san = NovoSSL(c.EmpresaSanPfx);
    EXPECT_EQ(san->CertRazaoSocial(), QStringLiteral("EMPRESA SAN LTDA"));
    EXPECT_EQ(san->CertCNPJ(), QStringLiteral("11222333000181")); // only in otherName 2.16.76.1.3.3
    auto pessoa = NovoSSL(c.PessoaPfx);
    // For a person the same getter returns the 11-digit CPF, so callers cannot count on 14 digits.
    EXPECT_EQ(pessoa->CertCNPJ(), QStringLiteral("12345678909"));
    EXPECT_EQ(pessoa->CertRazaoSocial(), QStringLiteral("FULANO DE TAL"));
}

TEST(Certificado, CarregaDosBytesEAceitaApenasASenhaCerta) {
    const auto& c = CertificadosTeste();
    // No path here, so the bytes given next are the one source of the load.
    auto ssl = NovoSSL(QString());
    ssl->SetDadosPFX(LerArquivo(c.EmpresaPfx));
    ssl->SetSenha(c.SenhaErrada);
    EXPECT_EQ(MensagemAoCarregar(*ssl), QStringLiteral("LerPFX: Senha informada está errada"));
    EXPECT_FALSE(ssl->CertificadoLido());
    // After the failed load, correcting the password is enough; the bytes set before are still
    // there for the second attempt.
    ssl->SetSenha(c.Senha);
    EXPECT_EQ(MensagemAoCarregar(*ssl), QString());
    EXPECT_EQ(ssl->CertCNPJ(), c.EmpresaCnpj);
    // A new password unloads; the same one keeps the certificate.
    ssl->SetSenha(c.Senha);
    EXPECT_TRUE(ssl->CertificadoLido());
    ssl->SetSenha(c.SenhaErrada);
    EXPECT_FALSE(ssl->CertificadoLido());
    EXPECT_EQ(ssl->Senha(), c.SenhaErrada);
}

TEST(Certificado, FalhasDeCarga) {
    const auto& c = CertificadosTeste();
    // A FIFO would block the read forever; a huge file would be read whole.
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString fifo = QDir(pasta).filePath(QStringLiteral("fila.pfx"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = QDir(pasta).filePath(QStringLiteral("link.pfx"));
    // The link points to a good PFX, so its refusal can only come from it being a link, not from
    // the contents.
    ASSERT_TRUE(QFile::link(c.EmpresaPfx, link));
    const QString grande = QDir(pasta).filePath(QStringLiteral("grande.pfx"));
    QFile arquivoGrande(grande);
    ASSERT_TRUE(arquivoGrande.open(QIODevice::WriteOnly));
    // One byte over the limit, 1048576 + 1 = 1048577, the first size refused. The expected message
    // speaks of size and not of an invalid PFX, so the size is judged before the contents.
    ASSERT_TRUE(arquivoGrande.resize(TamanhoMaximoPFX + 1));
    arquivoGrande.close();
    struct TCaso {
        QString Arquivo;
        QByteArray Dados;
        QString Mensagem;
    };
    // The prefix of the message tells the stage: "Arquivo:" when the file is missing or refused,
    // "LerPFX:" when bytes were obtained but gave no usable certificate with its key.
    const TCaso casos[] = {
        {{}, {}, QStringLiteral("DadosPFX, ArquivoPFX, URLPFX ou NumeroSerie não especificados !")},
        {QStringLiteral("/nao/existe.pfx"), {}, QStringLiteral("Arquivo: /nao/existe.pfx não encontrado")},
        {fifo,
         {},
         QStringLiteral("Arquivo: %1 não pode ser lido. \"%1\" nao e um arquivo comum e nao e usado.").arg(fifo)},
        {link,
         {},
         QStringLiteral("Arquivo: %1 não pode ser lido. O arquivo \"%1\" e um link simbolico e nao e usado. Indique o "
                        "proprio arquivo.")
             .arg(link)},
        {grande,
         {},
         QStringLiteral("Arquivo: %1 não pode ser lido. O arquivo \"%1\" tem 1048577 bytes; sao aceitos arquivos de 1 "
                        "a 1048576 bytes.")
             .arg(grande)},
        {{}, "isto nao e um pfx", QStringLiteral("LerPFX: DadosPFX informado não são válidos")},
        {c.SemChavePfx, {}, QStringLiteral("LerPFX: Falha ao localizar o Certificado com a Chave Privada.")},
    };
    for (const auto& caso : casos) {
        // A new facade for each case, so no source or certificate is left over from the one
        // before.
        auto ssl = NovoSSL(caso.Arquivo);
        if (!caso.Dados.isEmpty()) ssl->SetDadosPFX(caso.Dados);
        EXPECT_EQ(MensagemAoCarregar(*ssl), caso.Mensagem);
        EXPECT_FALSE(ssl->CertificadoLido());
    }
}

TEST(Certificado, PastaDePfxPorNumeroDeSerieEEmissor) {
    const auto& c = CertificadosTeste();
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    for (const QString& f : {c.EmpresaPfx, c.PessoaPfx, c.ExpiradoPfx})
        QFile::copy(f, QDir(pasta).filePath(QFileInfo(f).fileName()));
    // A file that is no PFX must be passed over without ending the search in the folder.
    GravarArquivo(QDir(pasta).filePath(QStringLiteral("lixo.pfx")), "corrompido");

    auto ssl = NovoSSL(QString());
    ssl->PastaPFX = pasta;
    // Typed the way a user might: lower case, a space after the fourth digit and more around it.
    // "0A1B2C" would go in as "  0a1b 2c " and must come back as "0A1B2C".
    ssl->SetNumeroSerie(QStringLiteral("  ") + c.EmpresaSerie.toLower().insert(4, u' ') + u' ');
    EXPECT_EQ(ssl->NumeroSerie(), c.EmpresaSerie);
    ssl->CarregarCertificado();
    EXPECT_EQ(ssl->CertNumeroSerie(), c.EmpresaSerie);
    EXPECT_EQ(ssl->CertRazaoSocial(), QStringLiteral("EMPRESA TESTE LTDA"));

    // With an issuer configured, only that issuer's certificate matches.
    ssl->EmissorCertificado = QStringLiteral("C=BR, CN=OUTRA AC");
    // The facade already had a certificate loaded, yet loading searches the folder again: the
    // serial still matches but the issuer does not. The message quotes the normalised serial.
    EXPECT_EQ(MensagemAoCarregar(*ssl), QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(c.EmpresaSerie));

    ssl->LerCertificadosStore();
    // The company, person and expired files count; the corrupt one does not. The serial and issuer
    // still set do not narrow this list.
    EXPECT_EQ(ssl->ListaCertificados().Count(), 3);
}

TEST(Certificado, NumeroDeSerieLimpaAsOutrasFontes) {
    auto ssl = NovoSSL();
    ssl->CarregarCertificado();
    // Choosing by serial replaces the file and bytes as source and unloads what came from them;
    // otherwise the old PFX could go on answering for a serial it does not have.
    ssl->SetNumeroSerie(QStringLiteral("ab cd"));
    EXPECT_EQ(ssl->NumeroSerie(), QStringLiteral("ABCD"));
    EXPECT_TRUE(ssl->ArquivoPFX().isEmpty());
    EXPECT_TRUE(ssl->DadosPFX().isEmpty());
    EXPECT_FALSE(ssl->CertificadoLido());
}

TEST(Certificado, BibliotecasRecusadasENovaFachadaSemBackEnd) {
    // Built directly instead of through NovoSSL, so no library is chosen yet and the calls end in
    // base classes whose messages name the class.
    TDFeSSL ssl;
    try {
        ssl.CalcHash(QByteArray("abc"), TSSLDgst::dgstSHA1);
        // Reached only when the call above did not throw.
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("\"CalcHash\" não suportado em: TDFeSSLCryptClass"));
    }
    try {
        ssl.Assinar("<a/>", QStringLiteral("a"), QString());
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("TDFeSSLXmlSignClass.Assinar, não implementado"));
    }
    // An accepted library is set first, so that after the refusal the getter can show the former
    // choice was kept and not half replaced.
    ssl.SetSSLCryptLib(TSSLCryptLib::cryWinCrypt);
    EXPECT_THROW(ssl.SetSSLCryptLib(TSSLCryptLib::cryCapicom), EKacDFeException);
    EXPECT_EQ(ssl.SSLCryptLib(), TSSLCryptLib::cryWinCrypt);
    ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsLibXml2);
    EXPECT_THROW(ssl.SetSSLXmlSignLib(TSSLXmlSignLib::xsMsXml), EKacDFeException);
    EXPECT_EQ(ssl.SSLXmlSignLib(), TSSLXmlSignLib::xsLibXml2);
}

} // namespace
