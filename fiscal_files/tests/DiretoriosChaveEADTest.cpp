// The fiscal document folders and the EAD signing key: a real RSA key (the
// throw-away key of the test certificates), its file on disk with real
// permissions, the settings in a real configuration file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <sys/stat.h>

#include "foundation/config/ConfigFile.h"
#include "foundation/core/Hash.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"
#include "fiscal_files/DiretoriosDocumentos.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

using Configuracao::TConfigFile;

TEST(DiretoriosDocumentos, RegistroDaPastaComESemBarra) {
    const auto a = TDiretoriosDocumentosFiscais::APartirDe(QStringLiteral("/opt/pdv"));
    const auto b = TDiretoriosDocumentosFiscais::APartirDe(QStringLiteral("/opt/pdv/"));
    EXPECT_EQ(a.PDF, QStringLiteral("/opt/pdv/DOCUMENTOS/PDF/"));
    EXPECT_EQ(a.BackupEnvioFisco, QStringLiteral("/opt/pdv/FISCO_ENVIO/BKP/"));
    for (const auto& [x, y] : {std::pair{a.Schemas, b.Schemas},
                               {a.Documentos, b.Documentos},
                               {a.PDF, b.PDF},
                               {a.Arquivos, b.Arquivos},
                               {a.Temporarios, b.Temporarios},
                               {a.PreVenda, b.PreVenda},
                               {a.BackupXMLVenda, b.BackupXMLVenda},
                               {a.IBPT, b.IBPT},
                               {a.EnvioFisco, b.EnvioFisco},
                               {a.BackupEnvioFisco, b.BackupEnvioFisco}})
        EXPECT_EQ(x, y);
    EXPECT_EQ(a.Schemas, QStringLiteral("/opt/pdv/SCHEMAS/"));
    EXPECT_EQ(a.Temporarios, QStringLiteral("/opt/pdv/DOCUMENTOS/TMP/"));
    EXPECT_EQ(a.PreVenda, QStringLiteral("/opt/pdv/DOCUMENTOS/PRE-VENDA/"));
    EXPECT_EQ(a.BackupXMLVenda, QStringLiteral("/opt/pdv/DOCUMENTOS/BACKUP_XML_VENDA/"));
    EXPECT_EQ(a.IBPT, QStringLiteral("/opt/pdv/IBPT/"));
}

TEST(DiretoriosDocumentos, PrepararSaidasNaOrdem) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const auto d = TDiretoriosDocumentosFiscais::APartirDe(pasta);
    QStringList vistas;
    d.PrepararSaidas([&](const QString& p) { vistas << p; });
    EXPECT_EQ(vistas, (QStringList{d.PDF, d.Arquivos, d.PreVenda, d.Temporarios}));
    EXPECT_FALSE(QFileInfo::exists(d.PDF));
    d.PrepararSaidas();
    for (const QString& p : vistas)
        EXPECT_TRUE(QFileInfo(p).isDir()) << p.toStdString();
    EXPECT_FALSE(QFileInfo::exists(d.BackupXMLVenda));
}

class ChaveEAD : public ::testing::Test {
protected:
    void SetUp() override {
        FPasta = Kestro::Teste::NovaPastaTemporaria();
        FConfig = std::make_unique<TConfigFile>(FPasta + QStringLiteral("/config.ini"), FPasta);
        FPem = ChaveRSA(1024);
        ASSERT_TRUE(FPem.startsWith("-----BEGIN "));
        ASSERT_LT(FPem.size(), TamanhoMaximoChaveEAD);
    }
    QString Origem(const QByteArray& conteudo) {
        const QString arquivo = FPasta + QStringLiteral("/origem.pem");
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
        return arquivo;
    }
    // A fresh RSA key of that size, made by openssl.
    QByteArray ChaveRSA(int bits) const {
        const QString arquivo = FPasta + QStringLiteral("/rsa%1.pem").arg(bits);
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), {QStringLiteral("genpkey"), QStringLiteral("-algorithm"),
                                                  QStringLiteral("RSA"), QStringLiteral("-pkeyopt"),
                                                  QStringLiteral("rsa_keygen_bits:%1").arg(bits),
                                                  QStringLiteral("-out"), arquivo});
        EXPECT_TRUE(openssl.waitForFinished(30000));
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    TConfiguracaoChaveEAD Configuracao() const { return TConfiguracaoChaveEAD::Ler(*FConfig, FPasta); }
    // The digest of the DER bytes openssl decodes from the PEM file, the
    // independent oracle.
    QString DigestoOpenSSL(const QString& pem) const {
        const QString der = FPasta + QStringLiteral("/chave.der");
        QProcess p;
        p.start(QStringLiteral("openssl"), {QStringLiteral("asn1parse"), QStringLiteral("-in"), pem,
                                            QStringLiteral("-out"), der, QStringLiteral("-noout")});
        EXPECT_TRUE(p.waitForFinished());
        QFile f(der);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return Sha256Hex(f.readAll()).toLower();
    }

    QString FPasta;
    std::unique_ptr<TConfigFile> FConfig;
    QByteArray FPem;
};

TEST_F(ChaveEAD, InstalacaoGravaArquivoProtegidoEDigesto) {
    const QStringList argumentos{QStringLiteral("Kestro_VevUvu"),
                                 QStringLiteral("/instalar_chave_ead:") + Origem(FPem)};
    EXPECT_EQ(ArquivoParaInstalarChaveEAD(argumentos), FPasta + QStringLiteral("/origem.pem"));
    EXPECT_FALSE(ArquivoParaInstalarChaveEAD({QStringLiteral("Kestro_VevUvu")}).has_value());
    EXPECT_FALSE(ExecutarComandoInstalarChaveEAD({QStringLiteral("x")}, *FConfig, FPasta).has_value());
    ASSERT_EQ(ExecutarComandoInstalarChaveEAD(argumentos, *FConfig, FPasta), 0);

    const TConfiguracaoChaveEAD c = Configuracao();
    EXPECT_EQ(c.Arquivo, FPasta + QStringLiteral("/KESTRO_PDV_CHAVE_EAD.pem"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(c.Arquivo).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(c.DigestoSHA256, DigestoOpenSSL(c.Arquivo));
    // Recorded in the configuration file, not beside the key.
    TConfigFile relida(FPasta + QStringLiteral("/config.ini"), FPasta);
    EXPECT_EQ(relida.ReadString(QStringLiteral("EAD"), QStringLiteral("SHA256"), {}), c.DigestoSHA256);
    EXPECT_EQ(CarregarChaveAssinaturaEAD(c), FPem);

    // A file that is no key is refused and the installed one stays.
    EXPECT_EQ(
        ExecutarComandoInstalarChaveEAD(
            {QStringLiteral("/INSTALAR_CHAVE_EAD:") + Origem("-----BEGIN PRIVATE KEY-----\n@@@\n")}, *FConfig, FPasta),
        1);
    EXPECT_EQ(CarregarChaveAssinaturaEAD(Configuracao()), FPem);
}

TEST_F(ChaveEAD, InstalacaoSoDeChaveRSADe1024BitsQueAssinaEDeArquivoComum) {
    const auto gravar = [&](const QString& nome, const QByteArray& conteudo) {
        const QString arquivo = FPasta + u'/' + nome;
        QFile f(arquivo);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return arquivo;
    };
    QFile certificado(Kestro::Teste::CertificadosTeste().EmpresaCertPem);
    ASSERT_TRUE(certificado.open(QIODevice::ReadOnly));
    const QString ec = FPasta + QStringLiteral("/ec.pem");
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("EC"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-out"), ec});
    ASSERT_TRUE(openssl.waitForFinished());
    ASSERT_EQ(openssl.exitCode(), 0);
    const QString fifo = FPasta + QStringLiteral("/fila.pem");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString link = FPasta + QStringLiteral("/link.pem");
    ASSERT_TRUE(QFile::link(gravar(QStringLiteral("alvo.pem"), FPem), link));

    const QString invalido = QStringLiteral("Recurso de assinatura EAD invalido.");
    const struct {
        const char* Caso;
        QString Origem;
        QString Erro;
    } recusas[] = {
        {"corpo AAAA",
         gravar(QStringLiteral("aaaa.pem"), "-----BEGIN PRIVATE KEY-----\nAAAA\n-----END PRIVATE KEY-----\n"),
         invalido},
        {"certificado", gravar(QStringLiteral("cert.pem"), certificado.readAll()), invalido},
        {"chave EC", ec, invalido},
        // Only a key of 1024 bits is the EAD's, and the refusal says the size the key has: one of
        // 1023 bits would sign 256 digits too and is still not it.
        {"RSA de 2048 bits", gravar(QStringLiteral("rsa2048.pem"), ChaveRSA(2048)),
         QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a chave informada tem 2048 bits)")},
        {"RSA de 512 bits", gravar(QStringLiteral("rsa512.pem"), ChaveRSA(512)),
         QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a chave informada tem 512 bits)")},
        {"RSA de 1023 bits", gravar(QStringLiteral("rsa1023.pem"), ChaveRSA(1023)),
         QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a chave informada tem 1023 bits)")},
        {"RSA de 1025 bits", gravar(QStringLiteral("rsa1025.pem"), ChaveRSA(1025)),
         QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a chave informada tem 1025 bits)")},
        {"fifo", fifo,
         QStringLiteral("Arquivo da chave EAD recusado: \"%1\" nao e um arquivo comum e nao e usado.").arg(fifo)},
        {"link", link,
         QStringLiteral("Arquivo da chave EAD recusado: O arquivo \"%1\" e um link simbolico e nao e usado. Indique o "
                        "proprio arquivo.")
             .arg(link)},
    };
    const TConfiguracaoChaveEAD antes = Configuracao();
    for (const auto& r : recusas) {
        SCOPED_TRACE(r.Caso);
        EXPECT_RECUSA((void)InstalarChaveAssinaturaEAD(r.Origem, *FConfig, FPasta), EChaveAssinaturaEAD,
                      r.Erro.toStdString());
        EXPECT_EQ(
            ExecutarComandoInstalarChaveEAD({QStringLiteral("/INSTALAR_CHAVE_EAD:") + r.Origem}, *FConfig, FPasta), 1);
        EXPECT_TRUE(Configuracao().DigestoSHA256.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(antes.Arquivo));
    }
    const QString boa = gravar(QStringLiteral("boa.pem"), FPem);
    EXPECT_EQ(InstalarChaveAssinaturaEAD(boa, *FConfig, FPasta), DigestoOpenSSL(boa));
}

TEST_F(ChaveEAD, RecusasDoCarregador) {
    ASSERT_FALSE(InstalarChaveAssinaturaEAD(Origem(FPem), *FConfig, FPasta).isEmpty());
    const TConfiguracaoChaveEAD c = Configuracao();
    const QByteArray encodado = QFile::encodeName(c.Arquivo);
    const auto regravar = [&](const QByteArray& conteudo, mode_t modo = 0600) {
        QFile::remove(c.Arquivo);
        QFile f(c.Arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        f.close();
        ::chmod(encodado.constData(), modo);
    };
    const QString ausente =
        QStringLiteral("Recurso de assinatura EAD ausente. Instale o arquivo da chave EAD em ") + c.Arquivo + u'.';
    const QString inseguro =
        QStringLiteral("Arquivo da chave EAD recusado: exige arquivo comum do usuario do PDV com permissao 0600 (") +
        c.Arquivo + QStringLiteral(").");
    const QString invalido = QStringLiteral("Recurso de assinatura EAD invalido.");
    const QString diverge = QStringLiteral("Recurso diverge da assinatura EAD do PDV.");

    // The body rewrapped, with CR LF: the same DER.
    const QList<QByteArray> linhas = FPem.trimmed().split('\n');
    const QByteArray corpo = linhas.mid(1, linhas.size() - 2).join();
    QByteArray reembrulhado = linhas.first() + "\r\n";
    for (qsizetype i = 0; i < corpo.size(); i += 40)
        reembrulhado += corpo.mid(i, 40) + "\r\n";
    reembrulhado += linhas.last() + "\r\n";
    QByteArray trocado = FPem;
    const qsizetype meio = trocado.indexOf('\n', 200) + 10;
    trocado[meio] = trocado[meio] == 'A' ? 'B' : 'A';
    QByteArray limite = FPem + QByteArray(TamanhoMaximoChaveEAD - FPem.size(), '\n');

    struct TCaso {
        const char* Nome;
        std::function<void()> Preparar;
        QString Esperado; // empty: loads
    };
    const std::vector<TCaso> casos = {
        {"reembrulhada com CR LF", [&] { regravar(reembrulhado); }, {}},
        {"2560 bytes chega ao digesto", [&] { regravar(limite); }, {}},
        {"2561 bytes", [&] { regravar(limite + "\n"); }, invalido},
        {"vazia", [&] { regravar({}); }, invalido},
        {"Base64 quebrado", [&] { regravar("-----BEGIN PRIVATE KEY-----\n%%%%\n-----END PRIVATE KEY-----\n"); },
         invalido},
        {"um caractere trocado", [&] { regravar(trocado); }, diverge},
        {"legivel pelo grupo", [&] { regravar(FPem, 0640); }, inseguro},
        {"executavel", [&] { regravar(FPem, 0700); }, inseguro},
        {"somente leitura", [&] { regravar(FPem, 0400); }, {}},
        {"link simbolico",
         [&] {
             const QString alvo = FPasta + QStringLiteral("/alvo.pem");
             QFile::remove(alvo);
             regravar(FPem);
             QFile::rename(c.Arquivo, alvo);
             QFile::link(alvo, c.Arquivo);
         },
         inseguro},
        {"pasta no lugar do arquivo",
         [&] {
             QFile::remove(c.Arquivo);
             QDir().mkpath(c.Arquivo);
         },
         inseguro},
        {"ausente",
         [&] {
             QDir(c.Arquivo).removeRecursively();
             QFile::remove(c.Arquivo);
         },
         ausente},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        caso.Preparar();
        try {
            const QByteArray pem = CarregarChaveAssinaturaEAD(c);
            EXPECT_TRUE(caso.Esperado.isEmpty()) << "carregou";
            EXPECT_EQ(pem.size(), QFileInfo(c.Arquivo).size());
        } catch (const EChaveAssinaturaEAD& e) {
            EXPECT_EQ(e.Mensagem(), caso.Esperado);
        }
    }
    // No digest recorded: nothing was installed.
    regravar(FPem);
    TConfiguracaoChaveEAD semDigesto = c;
    semDigesto.DigestoSHA256.clear();
    EXPECT_RECUSA((void)CarregarChaveAssinaturaEAD(semDigesto), EChaveAssinaturaEAD, ausente.toStdString());
    // The digest is compared without regard to case.
    TConfiguracaoChaveEAD maiusculas = c;
    maiusculas.DigestoSHA256 = c.DigestoSHA256.toUpper();
    EXPECT_EQ(CarregarChaveAssinaturaEAD(maiusculas), FPem);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
