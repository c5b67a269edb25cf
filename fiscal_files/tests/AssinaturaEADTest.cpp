#include "fiscal_files/AssinaturaEAD.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "fiscal_files/ArquivoFiscal.h"
#include "foundation/config/IniTipado.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/nfce/SslTeste.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Outside tools (openssl, xxd, md5sum, ssh-keygen, xmlsec1) as the independent check, run in `pasta`.
Teste::TResultadoProcesso Shell(const QString& comando, const QString& pasta) {
    return Teste::Executar(QStringLiteral("bash"),
                           {QStringLiteral("-c"), QStringLiteral("cd '%1' && ").arg(pasta) + comando});
}

QByteArray Ler(const QString& arquivo) { return Teste::LerArquivo(arquivo); }
void Gravar(const QString& arquivo, const QByteArray& dados) { Teste::GravarArquivo(arquivo, dados); }

class AssinaturaEADTest : public ::testing::Test {
protected:
    // One throw-away 1024-bit pair for the suite, made by openssl itself.
    static void SetUpTestSuite() {
        FChaves = new QString(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ead-chaves")));
        const auto s = Shell(QStringLiteral("openssl genrsa -traditional -out priv.pem 1024 && "
                                            "openssl rsa -in priv.pem -pubout -out pub.pem"),
                             *FChaves);
        ASSERT_EQ(s.Codigo, 0) << s.Saida.constData();
    }
    static void TearDownTestSuite() {
        delete FChaves;
        FChaves = nullptr;
    }

    void SetUp() override {
        FPasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ead"));
        FPrivada = Ler(Chave(QStringLiteral("priv.pem")));
        FPublica = Ler(Chave(QStringLiteral("pub.pem")));
        FEAD.OnGetChavePrivada = [this](QByteArray& c) { c = FPrivada; };
        FEAD.OnGetChavePublica = [this](QByteArray& c) { c = FPublica; };
    }

    static QString Chave(const QString& nome) { return QDir(*FChaves).filePath(nome); }
    QString Arquivo(const QString& nome) const { return QDir(FPasta).filePath(nome); }
    QString Novo(const QString& nome, const QByteArray& conteudo) const {
        const QString a = Arquivo(nome);
        Gravar(a, conteudo);
        return a;
    }

    static QString* FChaves;
    QString FPasta;
    QByteArray FPrivada, FPublica;
    TKacEAD FEAD;
};

QString* AssinaturaEADTest::FChaves = nullptr;

TEST_F(AssinaturaEADTest, ArquivoAssinadoVerificaForaDoPrograma) {
    const QString a = Novo(QStringLiteral("r.txt"), "U1000000000000001\r\nA2 LINHA\r\n");
    const QByteArray linha = FEAD.AssinarArquivoComEAD(a);
    ASSERT_EQ(linha.size(), TamanhoLinhaEAD);
    EXPECT_TRUE(linha.startsWith("EAD"));
    EXPECT_EQ(linha.mid(3), linha.mid(3).toUpper());
    EXPECT_EQ(Ler(a), QByteArray("U1000000000000001\r\nA2 LINHA\r\n") + linha);

    const auto s = Shell(QStringLiteral("tail -c256 r.txt | xxd -r -p > s; head -c -259 r.txt > b; "
                                        "openssl dgst -md5 -verify %1 -signature s b")
                             .arg(Chave(QStringLiteral("pub.pem"))),
                         FPasta);
    EXPECT_EQ(s.Codigo, 0);
    EXPECT_EQ(s.Saida.trimmed(), QByteArray("Verified OK"));
    EXPECT_TRUE(FEAD.VerificarEADArquivo(a));
}

TEST_F(AssinaturaEADTest, QuebraDeLinhaSoQuandoFaltaEMesmoConteudoMesmoEAD) {
    const QString sem = Novo(QStringLiteral("sem.txt"), "L1\r\nL2");
    const QString com = Novo(QStringLiteral("com.txt"), "L1\r\nL2\r\n");
    const QString lf = Novo(QStringLiteral("lf.txt"), "L1\nL2\n");
    const QByteArray eadSem = FEAD.AssinarArquivoComEAD(sem);
    const QByteArray eadCom = FEAD.AssinarArquivoComEAD(com);
    const QByteArray eadLf = FEAD.AssinarArquivoComEAD(lf);
    // The line break added first is covered by the signature: both files are the same.
    EXPECT_EQ(Ler(sem), QByteArray("L1\r\nL2\r\n") + eadSem);
    EXPECT_EQ(eadSem, eadCom);
    EXPECT_EQ(Ler(lf), QByteArray("L1\nL2\n") + eadLf);
    EXPECT_NE(eadLf, eadCom);
    // Signing the unsigned content again gives the same EAD.
    EXPECT_EQ(FEAD.AssinarArquivoComEAD(Novo(QStringLiteral("outra.txt"), "L1\r\nL2\r\n")), eadCom);
    // Re-signed with the old line removed first: the same file.
    EXPECT_EQ(FEAD.AssinarArquivoComEAD(com, true), eadCom);
    EXPECT_EQ(Ler(com), QByteArray("L1\r\nL2\r\n") + eadCom);
    // An empty file gets its line break and is signed.
    const QString vazio = Novo(QStringLiteral("vazio.txt"), {});
    EXPECT_EQ(Ler(vazio).size(), 0);
    const QByteArray eadVazio = FEAD.AssinarArquivoComEAD(vazio);
    EXPECT_EQ(Ler(vazio), QByteArray("\r\n") + eadVazio);
    EXPECT_TRUE(FEAD.VerificarEADArquivo(vazio));
}

TEST_F(AssinaturaEADTest, LerERemoverEAD) {
    const QByteArray conteudo("L1\r\nL2\r\n");
    const QString a = Novo(QStringLiteral("a.txt"), conteudo);
    EXPECT_TRUE(FEAD.LeEADArquivo(a).isEmpty());
    EXPECT_TRUE(FEAD.RemoveEADArquivo(a).isEmpty());
    EXPECT_EQ(Ler(a), conteudo);

    const QByteArray linha = FEAD.AssinarArquivoComEAD(a);
    EXPECT_EQ(FEAD.LeEADArquivo(a), linha);
    QByteArray comQuebra = Ler(a) + "\r\n";
    EXPECT_EQ(FEAD.LeEAD(comQuebra), linha + "\r\n");
    EXPECT_TRUE(FEAD.VerificarEAD(comQuebra));
    EXPECT_EQ(FEAD.RemoveEAD(comQuebra), linha + "\r\n");
    EXPECT_EQ(comQuebra, conteudo);
    EXPECT_EQ(FEAD.RemoveEADArquivo(a), linha);
    EXPECT_EQ(Ler(a), conteudo);

    // The list form takes the last line as the EAD.
    EXPECT_TRUE(
        FEAD.VerificarEAD(QStringList({QStringLiteral("L1"), QStringLiteral("L2"), QString::fromLatin1(linha)})));
    EXPECT_RECUSA((void)FEAD.VerificarEAD(QStringList()), EKacEADException, "Conteudo Informado é vazio");
}

TEST_F(AssinaturaEADTest, VerificacaoRecusaComOsTextosDoComponente) {
    const QString a = Novo(QStringLiteral("a.txt"), "L1\r\n");
    const QByteArray linha = FEAD.AssinarArquivoComEAD(a);
    EXPECT_RECUSA((void)FEAD.VerificarEAD(QByteArray("L1\r\n"), QByteArray("EAD") + QByteArray(254, 'A')),
                  EKacEADException, "EAD deve conter 256 caracteres");
    EXPECT_RECUSA((void)FEAD.VerificarEAD(QByteArray("L1\r\n")), EKacEADException,
                  "Registro EAD não informado ou não existe no final do Arquivo");
    // The EAD given apart, with or without its prefix, in any case.
    EXPECT_TRUE(FEAD.VerificarEAD(QByteArray("L1\r\n"), linha.mid(3).toLower()));

    QByteArray alterado = Ler(a);
    alterado[1] = '2';
    const QString msg = Kestro::Teste::MensagemDaFalha([&] { (void)FEAD.VerificarEAD(alterado); });
    EXPECT_TRUE(
        msg.startsWith(QStringLiteral("Não foi possível verificar a assinatura do arquivo:\r\n\r\nVerifique se a "
                                      "chave informada é mesmo a chave correta")))
        << msg.toStdString();

    TKacEAD semChave;
    EXPECT_RECUSA((void)semChave.VerificarEAD(Ler(a)), EKacEADException,
                  "Chave RSA Publica não especificada no evento: \"OnGetChavePublica\"");
}

TEST_F(AssinaturaEADTest, AssinaturaDeImpressoraFiscalAindaVerifica) {
    // Fiscal-printer libraries encrypt a block holding the MD5 without PKCS#1
    // padding; the check finds the digest in the recovered block.
    const QByteArray corpo("L1\r\nL2\r\n");
    Gravar(Arquivo(QStringLiteral("corpo")), corpo);
    const auto md5 = Shell(QStringLiteral("openssl dgst -md5 -binary corpo > md5 && "
                                          "{ head -c 1 /dev/zero; head -c 50 /dev/zero | tr '\\0' '\\125'; "
                                          "cat md5; head -c 61 /dev/zero | tr '\\0' '\\252'; } > bloco && "
                                          "openssl rsautl -sign -raw -inkey %1 -in bloco -out sig 2>/dev/null && "
                                          "xxd -p -c 256 sig")
                               .arg(Chave(QStringLiteral("priv.pem"))),
                           FPasta);
    ASSERT_EQ(md5.Codigo, 0) << md5.Saida.constData();
    const QByteArray ead = md5.Saida.trimmed().toUpper();
    ASSERT_EQ(ead.size(), 256);
    EXPECT_TRUE(FEAD.VerificarEAD(corpo + "EAD" + ead));
    EXPECT_TRUE(FEAD.VerificarEAD(corpo, ead));
    // Another file: the digest is not in the block.
    EXPECT_THROW((void)FEAD.VerificarEAD(QByteArray("L9\r\n"), ead), EKacEADException);
}

TEST_F(AssinaturaEADTest, FormasDeChaveComoTabela) {
    // openssl's own view of the key.
    const auto modulo =
        Shell(QStringLiteral("openssl rsa -pubin -in %1 -modulus -noout").arg(Chave("pub.pem")), FPasta);
    ASSERT_EQ(modulo.Codigo, 0);
    QString m, e;
    FEAD.CalcularModuloeExpoente(m, e);
    EXPECT_EQ(QByteArray("Modulus=") + m.toLatin1(), modulo.Saida.trimmed());
    EXPECT_EQ(e, QStringLiteral("010001"));
    EXPECT_EQ(FEAD.CalcularChavePublica(), FPublica);

    // PEM with CR LF line breaks.
    {
        TKacEAD crlf;
        crlf.OnGetChavePrivada = [this](QByteArray& c) { c = QByteArray(FPrivada).replace("\n", "\r\n"); };
        crlf.OnGetChavePublica = [this](QByteArray& c) { c = QByteArray(FPublica).replace("\n", "\r\n"); };
        EXPECT_TRUE(crlf.VerificarEAD(QByteArray("X\r\n"), crlf.CalcularEAD(QByteArray("X\r\n"))));
    }
    // The eECFc XML form, written and read back, and as the public key itself.
    {
        const QString xml = FEAD.GerarXMLeECFc(QStringLiteral("Kestro & Cia"));
        EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\"?>\r\n\r\n<empresa_desenvolvedora>\r\n  <nome>Kestro &amp; "
                                      "Cia</nome>\r\n  <chave>\r\n    <modulo>") +
                           m +
                           QStringLiteral("</modulo>\r\n    <expoente_publico>010001</expoente_publico>\r\n  "
                                          "</chave>\r\n</empresa_desenvolvedora>\r\n"));
        ASSERT_TRUE(FEAD.GerarXMLeECFc(QStringLiteral("kestro"), FPasta));
        EXPECT_EQ(TKacEAD::ConverteXMLeECFcParaOpenSSL(Arquivo(QStringLiteral("kestro.xml"))), FPublica);
        EXPECT_THROW((void)FEAD.GerarXMLeECFc(QStringLiteral("../fora"), FPasta), EKacEADException);
        TKacEAD porXML;
        porXML.OnGetChavePublica = [&](QByteArray& c) { c = xml.toLatin1(); };
        EXPECT_TRUE(porXML.VerificarEAD(QByteArray("X\r\n"), FEAD.CalcularEAD(QByteArray("X\r\n"))));
    }
    // OpenSSH, against ssh-keygen in both directions.
    {
        const auto ssh = Shell(QStringLiteral("ssh-keygen -i -m PKCS8 -f %1").arg(Chave("pub.pem")), FPasta);
        ASSERT_EQ(ssh.Codigo, 0) << ssh.Saida.constData();
        const QString linha = FEAD.ConverteChavePublicaParaOpenSSH();
        EXPECT_EQ(linha.toLatin1(), ssh.Saida.trimmed());
        EXPECT_EQ(TKacEAD::ConverterChavePublicaDeOpenSSH(linha + QStringLiteral(" comentario")), FPublica);
        EXPECT_RECUSA((void)TKacEAD::ConverterChavePublicaDeOpenSSH(QStringLiteral("ssh-dss AAAAB3NzaC1kc3MA")),
                      EKacEADException, "Conteudo de chave Publica de OpenSSH inválido");
    }
    // PKCS#12: the keys of the shop's test certificate.
    {
        const Kestro::Teste::TCertificadosTeste& c = Kestro::Teste::CertificadosTeste();
        QByteArray privada, publica;
        TKacEAD::LerChavesArquivoPFX(c.EmpresaPfx, c.Senha, privada, publica);
        EXPECT_TRUE(privada.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
        Gravar(Arquivo(QStringLiteral("senha")), c.Senha);
        const auto esperado = Shell(QStringLiteral("openssl pkcs12 -in %1 -nokeys -clcerts -passin file:senha | "
                                                   "openssl x509 -pubkey -noout")
                                        .arg(c.EmpresaPfx),
                                    FPasta);
        ASSERT_EQ(esperado.Codigo, 0) << esperado.Saida.constData();
        EXPECT_EQ(publica.trimmed(), esperado.Saida.trimmed());
        QByteArray p2, q2;
        EXPECT_RECUSA(TKacEAD::LerChavesArquivoPFX(c.EmpresaPfx, c.SenhaErrada, p2, q2), EKacEADException,
                      "Erro ao interpretar PFX");
        EXPECT_RECUSA(TKacEAD::LerChavesPFX(QByteArray("nao e pfx"), c.Senha, p2, q2), EKacEADException,
                      "Erro ao ler PFX");
    }
    // Modulus and exponent that are not numbers.
    TKacEAD ruim;
    ruim.OnGetChavePublica = [](QByteArray& c) { c = "<modulo>XYZ</modulo><expoente_publico>3</expoente_publico>"; };
    EXPECT_RECUSA(ruim.CalcularModuloeExpoente(m, e), EKacEADException, "Erro: Modulo inválido");
    ruim.OnGetChavePublica = [](QByteArray& c) { c = "<modulo>00AB</modulo><expoente_publico></expoente_publico>"; };
    EXPECT_RECUSA(ruim.CalcularModuloeExpoente(m, e), EKacEADException, "Erro: Expoente não informado");
    ruim.OnGetChavePublica = [](QByteArray& c) { c = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n"; };
    EXPECT_RECUSA(ruim.CalcularModuloeExpoente(m, e), EKacEADException, "Erro ao ler a Chave");
}

TEST_F(AssinaturaEADTest, ChavesGeradasPeloGeradorDaBiblioteca) {
    QByteArray publica, privada, outraPublica, outraPrivada;
    TKacEAD::GerarChaves(publica, privada);
    TKacEAD::GerarChaves(outraPublica, outraPrivada);
    EXPECT_TRUE(privada.startsWith("-----BEGIN RSA PRIVATE KEY-----"));
    EXPECT_TRUE(publica.startsWith("-----BEGIN PUBLIC KEY-----"));
    EXPECT_NE(publica, outraPublica);

    TKacEAD gerada;
    gerada.OnGetChavePrivada = [&](QByteArray& c) { c = privada; };
    const QString a = Novo(QStringLiteral("g.txt"), "G1\r\n");
    gerada.AssinarArquivoComEAD(a);
    Gravar(Arquivo(QStringLiteral("gerada.pem")), publica);
    const auto s = Shell(QStringLiteral("tail -c256 g.txt | xxd -r -p > s; head -c -259 g.txt > b; "
                                        "openssl dgst -md5 -verify gerada.pem -signature s b"),
                         FPasta);
    EXPECT_EQ(s.Saida.trimmed(), QByteArray("Verified OK"));
    const auto bits = Shell(QStringLiteral("openssl rsa -pubin -in gerada.pem -text -noout | head -1"), FPasta);
    EXPECT_TRUE(bits.Saida.contains("1024 bit")) << bits.Saida.constData();
}

TEST_F(AssinaturaEADTest, SemChaveOuComChaveRecusadaOArquivoFicaComoEstava) {
    const QByteArray conteudo("L1"); // no line break: nothing may be appended either
    const QString a = Novo(QStringLiteral("a.txt"), conteudo);

    TKacEAD semEvento;
    EXPECT_RECUSA(semEvento.AssinarArquivoComEAD(a), EKacEADException,
                  "Chave RSA Privada não especificada no evento: \"OnGetChavePrivada\"");
    EXPECT_EQ(Ler(a), conteudo);

    // The installation's key loader answers the event; its refusals stop the file.
    const QString pastaConfig = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("ead-config"));
    TConfiguracaoChaveEAD config{QDir(pastaConfig).filePath(QStringLiteral("chave.pem")), QString(64, u'a')};
    TKacEAD instalada;
    instalada.OnGetChavePrivada = [&](QByteArray& c) { c = CarregarChaveAssinaturaEAD(config); };
    const QString ausente = Kestro::Teste::MensagemDaFalha([&] { instalada.AssinarArquivoComEAD(a); });
    EXPECT_TRUE(ausente.startsWith(QStringLiteral("Recurso de assinatura EAD ausente."))) << ausente.toStdString();
    EXPECT_EQ(Ler(a), conteudo);
    Gravar(config.Arquivo, FPrivada);
    QFile::setPermissions(config.Arquivo, QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_RECUSA(instalada.AssinarArquivoComEAD(a), EChaveAssinaturaEAD, "Recurso diverge da assinatura EAD do PDV.");
    EXPECT_EQ(Ler(a), conteudo);

    // A key the EAD line cannot carry (2048 bits), and a public key alone.
    const auto grande = Shell(QStringLiteral("openssl genrsa -traditional 2048 2>/dev/null"), FPasta);
    TKacEAD errada;
    errada.OnGetChavePrivada = [&](QByteArray& c) { c = grande.Saida; };
    EXPECT_THROW(errada.AssinarArquivoComEAD(a), EKacEADException);
    EXPECT_EQ(Ler(a), conteudo);
    QString m, e;
    FEAD.CalcularModuloeExpoente(m, e);
    errada.OnGetChavePrivada = [&](QByteArray& c) {
        c = ("<modulo>" + m + "</modulo><expoente_publico>" + e + "</expoente_publico>").toLatin1();
    };
    EXPECT_THROW(errada.AssinarArquivoComEAD(a), EKacEADException);
    EXPECT_EQ(Ler(a), conteudo);

    // Through the fiscal-file road: no file under the final name, no temporary left.
    const QString destino = Arquivo(QStringLiteral("RegistrosPAFNFCe_1.TXT"));
    EXPECT_THROW(GravarArquivoFiscal(
                     destino, [](const QString& t) { Gravar(t, "U1\r\n"); },
                     [&](const QString& t) { instalada.AssinarArquivoComEAD(t); }),
                 EChaveAssinaturaEAD);
    EXPECT_FALSE(QFile::exists(destino));
    EXPECT_EQ(QDir(FPasta).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("RegistrosPAFNFCe")),
              QStringList());
    GravarArquivoFiscal(
        destino, [](const QString& t) { Gravar(t, "U1\r\n"); },
        [&](const QString& t) { FEAD.AssinarArquivoComEAD(t); });
    EXPECT_TRUE(FEAD.VerificarEADArquivo(destino));
}

TEST_F(AssinaturaEADTest, ResumosComoAsFerramentasDoSistema) {
    Gravar(Arquivo(QStringLiteral("texto")), QByteArray("A\xE7\xE3o fiscal \x80"));
    const auto md5sum = Shell(QStringLiteral("md5sum texto | cut -d' ' -f1"), FPasta);
    EXPECT_EQ(TKacEAD::MD5FromString(QStringLiteral("Ação fiscal €")).toLatin1(), md5sum.Saida.trimmed().toUpper());
    EXPECT_EQ(TKacEAD::MD5FromString(QStringLiteral("Ação fiscal €")).size(), 32);

    // A file larger than the buffer, read in steps with progress.
    QByteArray grande;
    for (int i = 0; i < 5000; ++i)
        grande += QByteArray::number(i) + "\r\n";
    const QString arquivo = Novo(QStringLiteral("grande"), grande);
    FEAD.SetBufferSize(10);
    EXPECT_EQ(FEAD.BufferSize(), 1024);
    QList<qint64> posicoes;
    FEAD.OnProgress = [&](qint64 p, qint64 total) {
        EXPECT_EQ(total, grande.size());
        posicoes << p;
    };
    const QString md5 = FEAD.MD5FromFile(arquivo);
    const auto esperado = Shell(QStringLiteral("md5sum grande | cut -d' ' -f1"), FPasta);
    EXPECT_EQ(md5.toLatin1(), esperado.Saida.trimmed().toUpper());
    ASSERT_GT(posicoes.size(), 2);
    EXPECT_EQ(posicoes.first(), 0);
    EXPECT_EQ(posicoes.last(), grande.size());
    FEAD.OnProgress = {};

    const QByteArray sha = FEAD.CalcularHash(grande, TKacEADDgst::dgstSHA256, TKacEADDgstOutput::outBinary);
    const QByteArray assinatura =
        FEAD.CalcularAssinatura(grande, TKacEADDgst::dgstSHA256, TKacEADDgstOutput::outBinary);
    EXPECT_EQ(sha.size(), 32);
    EXPECT_TRUE(FEAD.VerificarAssinatura(grande, assinatura, TKacEADDgst::dgstSHA256));
    EXPECT_FALSE(FEAD.VerificarAssinatura(grande + "x", assinatura, TKacEADDgst::dgstSHA256));
    EXPECT_EQ(FEAD.CalcularHash(QByteArray("abc"), TKacEADDgst::dgstSHA1, TKacEADDgstOutput::outBase64),
              QByteArray("qZk+NkcGgWq6PiVxeFDCbJzQ2J0="));
    EXPECT_RECUSA((void)FEAD.CalcularHash(QByteArray("abc"), TKacEADDgst::dgstMD2), EKacEADException,
                  "Erro ao carregar Digest: md2");
    EXPECT_RECUSA((void)FEAD.CalcularEADArquivo(QString()), EKacEADException, "Nome do arquivo não informado!");
    EXPECT_RECUSA((void)FEAD.CalcularEADArquivo(Arquivo(QStringLiteral("x"))), EKacEADException,
                  ("Arquivo: " + Arquivo(QStringLiteral("x")).toStdString() + " não encontrado!").c_str());
}

} // namespace
} // namespace Kestro::PDV::Fiscal
