/*
 * Checks the hashing, signing and certificate matching of the SSL facade against outside
 * references: published digests and HMAC vectors, and the openssl command line as a second
 * implementation. Signatures made by the facade are written to a temporary folder and handed to
 * openssl, whose exit code decides. The signature tests also alter a byte of the signature or the
 * content, so that a check accepting everything would be noticed. The openssl command must
 * therefore be on the path, along with a shell for one HMAC case.
 */
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"

#include <QBuffer>
#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

QString PastaTemp() { return Kestro::Teste::NovaPastaTemporaria(); }

// openssl dgst -verify expects a bare public key, not a certificate, so the key is taken out of
// the company certificate into pub.pem and that path is returned.
QString ChavePublicaPem(const QString& pasta) {
    const QString cert = CertificadosTeste().EmpresaCertPem;
    const QString pub = QDir(pasta).filePath(QStringLiteral("pub.pem"));
    Executar(QStringLiteral("openssl"), {"x509", "-in", cert, "-pubkey", "-noout", "-out", pub});
    return pub;
}

TEST(Criptografia, DigestsNasTresSaidas) {
    auto ssl = NovoSSL();
    const QByteArray dados = "abc";
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA1), QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstSHA256, TSSLHashOutput::outBase64),
              QByteArray("ungWv48Bz+pBQUDeXa4iI7ADYaOWF3qctBD/YfIAFa0="));
    // Hexadecimal is the default output and comes in capitals; this digest is lower case because
    // QByteArray::toHex makes it so from the raw bytes.
    EXPECT_EQ(ssl->CalcHash(dados, TSSLDgst::dgstMD5, TSSLHashOutput::outBinary).toHex(),
              QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    QBuffer buffer;
    // setData has to come before open: QBuffer ignores it once the device is open.
    buffer.setData("abc");
    buffer.open(QIODevice::ReadOnly);
    EXPECT_EQ(ssl->CalcHash(&buffer, TSSLDgst::dgstSHA1), QByteArray("A9993E364706816ABA3E25717850C26C9CD0D89D"));

    struct TErro {
        std::function<void()> Chamada;
        QString Mensagem;
    };
    // An empty input and a null device are told apart by message. The cast picks the QIODevice
    // overload, as a bare nullptr would also convert to QByteArray.
    const TErro erros[] = {
        {[&] { (void)ssl->CalcHash(QByteArray(), TSSLDgst::dgstSHA1); }, QStringLiteral("Stream vazio")},
        {[&] { (void)ssl->CalcHash(static_cast<QIODevice*>(nullptr), TSSLDgst::dgstSHA1); }, QStringLiteral("Stream inválido")},
        {[&] { (void)ssl->ValidarHash(QByteArray("abc"), TSSLDgst::dgstSHA1, QByteArray()); }, QStringLiteral("Hash vazio")},
        {[&] { (void)ssl->CalcHash(dados, TSSLDgst::dgstRMD160); },
         QStringLiteral("Digest dgstRMD160 não suportado em TDFeOpenSSLCrypt")},
    };
    for (const auto& e : erros) {
        try {
            e.Chamada();
            ADD_FAILURE() << e.Mensagem.toStdString();
        } catch (const EKacDFeException& ex) {
            EXPECT_EQ(ex.Mensagem(), e.Mensagem);
        }
    }
}

TEST(Criptografia, ValidarHashSemAssinaturaExigeIgualdadeExata) {
    auto ssl = NovoSSL();
    const QByteArray dados = "conteudo";
    // A raw SHA-1 digest has 20 bytes, so left(19) is one byte short. The padded variant contains
    // the whole digest, which a substring search would accept.
    const QByteArray digest = ssl->CalcHash(dados, TSSLDgst::dgstSHA1, TSSLHashOutput::outBinary);
    EXPECT_TRUE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA1, digest));
    EXPECT_FALSE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA1, "xx" + digest + "yy"));
    EXPECT_FALSE(ssl->ValidarHash(dados, TSSLDgst::dgstSHA1, digest.left(19)));
}

TEST(Criptografia, AssinaturaRsaTemOTamanhoDoModuloEConfereComOpenssl) {
    auto ssl = NovoSSL();
    const QString pasta = PastaTemp();
    const QByteArray dados = "texto do QR-Code offline";
    for (TSSLDgst d : {TSSLDgst::dgstSHA1, TSSLDgst::dgstSHA256}) {
        // The final true asks for an RSA signature instead of a plain digest. Its length is that
        // of the key's modulus: 256 bytes for 2048 bits, whichever digest is used.
        const QByteArray assinatura = ssl->CalcHash(dados, d, TSSLHashOutput::outBinary, true);
        EXPECT_EQ(assinatura.size(), 256);
        EXPECT_TRUE(ssl->ValidarHash(dados, d, assinatura, true));
        QByteArray alterada = assinatura;
        alterada[10] = char(alterada[10] ^ 1);
        EXPECT_FALSE(ssl->ValidarHash(dados, d, alterada, true));

        const QString arqDados = QDir(pasta).filePath(QStringLiteral("dados")), arqAss = QDir(pasta).filePath(QStringLiteral("ass"));
        GravarArquivo(arqDados, dados);
        GravarArquivo(arqAss, assinatura);
        // The digest option must match d, since the signature covers the digest's identifier as
        // well as its value. openssl exits with 0 when the signature verifies.
        const auto r = Executar(QStringLiteral("openssl"), {"dgst", d == TSSLDgst::dgstSHA1 ? "-sha1" : "-sha256", "-verify",
                                                            ChavePublicaPem(pasta), "-signature", arqAss, arqDados});
        EXPECT_EQ(r.Codigo, 0) << r.Saida.constData();
    }
}

TEST(Criptografia, CmsDestacadoConfereComOpenssl) {
    auto ssl = NovoSSL();
    const QString pasta = PastaTemp();
    const QByteArray corpo = "linha 1\r\nlinha 2\r\n";
    const QByteArray cms = QByteArray::fromBase64(ssl->GerarCMSDestacado(corpo));
    const QString arqCorpo = QDir(pasta).filePath(QStringLiteral("corpo")), arqCms = QDir(pasta).filePath(QStringLiteral("cms.der"));
    GravarArquivo(arqCorpo, corpo);
    GravarArquivo(arqCms, cms);
    // A detached CMS does not carry the signed text, hence -content. -binary stops openssl from
    // converting line endings, and -purpose any lifts the check on what the signer's certificate
    // may be used for.
    const auto r = Executar(QStringLiteral("openssl"), {"cms", "-verify", "-binary", "-inform", "DER", "-in", arqCms, "-content",
                                                        arqCorpo, "-CAfile", CertificadosTeste().AcPem, "-purpose", "any",
                                                        "-out", "/dev/null"});
    EXPECT_EQ(r.Codigo, 0) << r.Saida.constData();
    GravarArquivo(arqCorpo, corpo + "x");
    EXPECT_NE(Executar(QStringLiteral("openssl"), {"cms", "-verify", "-binary", "-inform", "DER", "-in", arqCms, "-content",
                                                   arqCorpo, "-CAfile", CertificadosTeste().AcPem, "-purpose", "any",
                                                   "-out", "/dev/null"})
                  .Codigo,
              0);
}

TEST(Criptografia, HmacConformeRfc4231) {
    auto ssl = NovoSSL(QString());
    struct TCaso {
        QByteArray Chave, Dados;
        TSSLDgst Digest;
        QByteArray Esperado;
    };
    // 131 bytes exceed both blocks, 64 for SHA-256 and 128 for SHA-512. The 100-byte key in the
    // table lies between the two, so it would expose a SHA-512 HMAC that used the 64-byte limit.
    const QByteArray chave131(131, char(0xaa));
    const QByteArray dados6 = "Test Using Larger Than Block-Size Key - Hash Key First";
    const TCaso casos[] = {
        {QByteArray(20, char(0x0b)), "Hi There", TSSLDgst::dgstSHA256,
         "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
        {QByteArray(20, char(0x0b)), "Hi There", TSSLDgst::dgstSHA512,
         "87aa7cdea5ef619d4ff0b4241a1d6cb02379f4e2ce4ec2787ad0b30545e17cdedaa833b7d6b8a702038b274eaea3f4e4be9d914eeb61f1702e696c203a126854"},
        {"Jefe", "what do ya want for nothing?", TSSLDgst::dgstSHA512,
         "164b7a7bfcf819e2e395fbe73b56e0a387bd64222e831fd610270cd7ea2505549758bf75c05a994a6d034f65f8f0e6fdcaeab1a34d4a6b4b636e070a38bce737"},
        // A key longer than the block is hashed first; SHA-512's block is 128 bytes.
        {chave131, dados6, TSSLDgst::dgstSHA256, "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
        {chave131, dados6, TSSLDgst::dgstSHA512,
         "80b24263c7c1a3ebb71493c1dd7be8b49b46d1f41b4aeec1121b013783f8f3526b56d037e05f2598bd0fd2215d6a1e5295e64f73f63f0aec8b915a985d786598"},
        {QByteArray(100, char(0xaa)), "x", TSSLDgst::dgstSHA512, {}},
    };
    for (const auto& c : casos) {
        const QByteArray r = ssl->CalcHMAC(c.Dados, c.Chave, c.Digest).toHex();
        // An empty expectation marks the case that openssl works out itself. printf adds no
        // newline, so both sides hash the single byte x; contains is used because openssl prints a
        // label before the digest.
        if (c.Esperado.isEmpty()) {
            // 100 bytes: below SHA-512's block, so the key is used as it is.
            const auto o = Executar(QStringLiteral("sh"), {"-c", "printf x | openssl dgst -sha512 -mac HMAC -macopt hexkey:" +
                                                                     QString::fromLatin1(c.Chave.toHex())});
            EXPECT_TRUE(o.Saida.contains(r)) << o.Saida.constData();
        } else {
            EXPECT_EQ(r, c.Esperado);
        }
    }
}

TEST(Criptografia, ValidarCnpjCertificado) {
    auto empresa = NovoSSL();
    auto pessoa = NovoSSL(CertificadosTeste().PessoaPfx);
    struct TCaso {
        TDFeSSL* Ssl;
        const char* Documento;
        const char* Mensagem; // empty: passes
    };
    // Companies are matched by the first eight digits: with root 11222333, both 0001-81 and
    // 0002-62 pass for the company certificate. The number ending in 82 has that same root, so its
    // error comes from the check digits, not from the comparison. Eleven digits are compared as a
    // personal number, and punctuation is ignored.
    const TCaso casos[] = {
        {empresa.get(), "11.222.333/0001-81", ""},
        {empresa.get(), "11222333000262", ""},            // another branch of the same company
        {empresa.get(), "11444777000161", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {empresa.get(), "11222333000182", "Erro CNPJ Documento: CNPJ inválido: 11222333000182"},
        {empresa.get(), "12345678909", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {pessoa.get(), "11222333000181", "O CNPJ do Documento é diferente do CNPJ do Certificado Digital"},
        {pessoa.get(), "123.456.789-09", ""},
        // No CNPJ to compare: the check ends and passes.
        {empresa.get(), "", ""},
        {empresa.get(), "  ./- ", ""},
        {empresa.get(), "1122233300018", ""},
        {pessoa.get(), "1122233300018", ""},
    };
    for (const auto& c : casos) {
        QString mensagem;
        try {
            c.Ssl->ValidarCNPJCertificado(QString::fromUtf8(c.Documento));
        } catch (const EKacDFeException& e) {
            mensagem = e.Mensagem();
        }
        EXPECT_EQ(mensagem, QString::fromUtf8(c.Mensagem)) << c.Documento;
    }
}

} // namespace
