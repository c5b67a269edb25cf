// The certificate downloaded from URLPFX over the facade's HTTPS back end,
// with ArquivoPFX as its cache, against a loopback HTTPS server of the test.
#include "testsupport/nfce/SslTeste.h"

#include "foundation/core/PontoFalha.h"
#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/ServidorTls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <gtest/gtest.h>
#include <map>
#include <mutex>
#include <sys/stat.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::CertificadosTeste;

namespace {

// Serves the bodies given by path (404 for any other), counting the requests.
class TServidorCertificados {
public:
    TServidorCertificados() {
        const auto& c = CertificadosTeste();
        // The handler uses FCorpos and FPedidos while the test may be calling Servir or Pedidos,
        // so all three take FMutex. It also captures `this`, which is why the object must stay
        // where it was built while the server runs.
        FServidor = std::make_unique<Kestro::Teste::Simulador::TServidorTls>(
            c.ServidorLocalhost.Certificado, c.ServidorLocalhost.Chave, QString(),
            [this](const Kestro::Teste::Simulador::TRequisicao& r) {
                std::lock_guard trava(FMutex);
                // Counted before the path is looked up, so a request answered with 404 counts as
                // well.
                ++FPedidos;
                Kestro::Teste::Simulador::TResposta resposta;
                resposta.TipoConteudo = "application/x-pkcs12";
                const auto it = FCorpos.find(r.Caminho);
                resposta.Status = it == FCorpos.end() ? 404 : 200;
                if (it != FCorpos.end())
                    resposta.Corpo = it->second;
                return resposta;
            });
        // Port 0 lets the system pick a free one, so parallel runs do not collide. Url needs the
        // port returned here.
        FPorta = FServidor->Iniciar(0);
    }
    // The handler reaches into this object, so the server is stopped before any member is
    // destroyed. FServidor is also declared after the mutex and the map, and therefore goes before
    // them.
    ~TServidorCertificados() { FServidor->Parar(); }

    // `caminho` brings its own leading slash and must be the same text given to Servir, since the
    // handler looks it up as it stands.
    QString Url(const char* caminho) const { return QStringLiteral("https://localhost:%1%2").arg(FPorta).arg(caminho); }
    void Servir(const QByteArray& caminho, const QByteArray& corpo) {
        std::lock_guard trava(FMutex);
        FCorpos[caminho] = corpo;
    }
    int Pedidos() {
        std::lock_guard trava(FMutex);
        return FPedidos;
    }

private:
    std::mutex FMutex;
    std::map<QByteArray, QByteArray> FCorpos;
    int FPedidos = 0;
    std::unique_ptr<Kestro::Teste::Simulador::TServidorTls> FServidor;
    int FPorta = 0;
};

// A facade that takes its certificate from `url`, with `cache` as ArquivoPFX.
std::unique_ptr<TDFeSSL> SSLDaURL(const QString& url, const QString& cache) {
    // The password stays as NovoSSL leaves it, which opens the fixture's files; a test that needs
    // another one calls SetSenha before loading.
    auto ssl = NovoSSL(QString());
    ssl->SetURLPFX(url);
    ssl->SetArquivoPFX(cache);
    return ssl;
}

// The company's certificate, self-signed, valid for `dias` days from now.
QString PfxValidoPorDias(const QString& pasta, int dias) {
    // The number of days goes into the file names, so certificates of 15 and 16 days can share a
    // folder without overwriting each other.
    const QString base = QDir(pasta).filePath(QStringLiteral("dias%1").arg(dias));
    // The CN ends in the company's CNPJ. RegraDosQuinzeDiasDoCache needs that: it expects the same
    // CNPJ whether the cache or the download was used.
    const auto r1 =
        Executar(QStringLiteral("openssl"),
                 {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                  QStringLiteral("-nodes"), QStringLiteral("-keyout"), base + QStringLiteral(".key"),
                  QStringLiteral("-out"), base + QStringLiteral(".crt"), QStringLiteral("-days"), QString::number(dias),
                  QStringLiteral("-subj"), QStringLiteral("/C=BR/O=ICP-Brasil/CN=EMPRESA TESTE LTDA:11222333000181")});
    // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
    // function returning QString. After a failure the path is still returned, though its file may
    // not exist.
    EXPECT_EQ(r1.Codigo, 0) << r1.Saida.constData();
    // The key and certificate are packed under the fixture's password, the one the facade will try
    // on the cache.
    const auto r2 = Executar(QStringLiteral("openssl"),
                             {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"),
                              base + QStringLiteral(".crt"), QStringLiteral("-inkey"), base + QStringLiteral(".key"),
                              QStringLiteral("-out"), base + QStringLiteral(".pfx"), QStringLiteral("-passout"),
                              QStringLiteral("pass:") + QString::fromLatin1(CertificadosTeste().Senha)});
    EXPECT_EQ(r2.Codigo, 0) << r2.Saida.constData();
    return base + QStringLiteral(".pfx");
}

// The cache holds `pfx`, written on `dia` (00:00 of it).
void Cache(const QString& cache, const QString& pfx, const QDate& dia) {
    QFile::remove(cache);
    GravarArquivo(cache, LerArquivo(pfx));
    // The time is set after the contents, as writing would move it to now, and through an open
    // file, which setFileTime requires. A failed ASSERT leaves only this helper; the calling test
    // goes on.
    QFile f(cache);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime(dia, QTime(0, 0)), QFileDevice::FileModificationTime));
}

TEST(CertificadoURL, BaixadoSemCertificadoDeClienteEGuardadoNoCache) {
    const auto& c = CertificadosTeste();
    TServidorCertificados servidor;
    servidor.Servir("/a1.pfx", LerArquivo(c.EmpresaPfx));
    // The "certificados" subfolder is not created here: the load has to make it before storing the
    // cache.
    const QString cache = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("certificados/a1.pfx"));

    // Recording starts before the load so that its first step is included, and only in builds that
    // have failure points.
    if (Kestro::PontosFalha::Ativos())
        Kestro::PontosFalha::IniciarRegistro();
    auto ssl = SSLDaURL(servidor.Url("/a1.pfx"), cache);
    ssl->CarregarCertificado();
    EXPECT_TRUE(ssl->CertificadoLido());
    EXPECT_EQ(ssl->CertNumeroSerie(), c.EmpresaSerie);
    EXPECT_EQ(servidor.Pedidos(), 1);
    // The download goes without a client certificate, since none is loaded yet; the switch must be
    // on again for the requests that follow.
    EXPECT_TRUE(ssl->UseCertificateHTTP) << "restored after the download";
    // The cache: the bytes downloaded, readable by the owner only.
    EXPECT_EQ(LerArquivo(cache), LerArquivo(c.EmpresaPfx));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(cache).constData(), &st), 0);
    // The mask drops the file type bits and leaves the permissions. The cache holds a private key,
    // so group and others get nothing.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    if (Kestro::PontosFalha::Ativos()) {
        // The list is compared whole and in order: a step added, removed or moved in the download
        // has to be changed here too.
        const auto passados = Kestro::PontosFalha::PassadosDesde();
        Kestro::PontosFalha::PararRegistro();
        // The cache is a durable replacement of its own.
        EXPECT_EQ(passados, (std::vector<std::string>{"sefaz.certificado_download", "sefaz.certificado_baixado",
                                                      "sefaz.certificado_cache", "arquivo.substituicao",
                                                      "arquivo.substituido"}));
    }

    // A cache with more than 15 days of validity left serves, whatever its age.
    Cache(cache, c.EmpresaPfx, QDate::currentDate().addDays(-30));
    auto outra = SSLDaURL(servidor.Url("/a1.pfx"), cache);
    outra->CarregarCertificado();
    EXPECT_EQ(outra->CertNumeroSerie(), c.EmpresaSerie);
    // Still 1, so the second facade did not go to the server: the file is 30 days old, but its
    // certificate has years left.
    EXPECT_EQ(servidor.Pedidos(), 1);
}

// The cache is good while more than 15 days are left, or when written today.
TEST(CertificadoURL, RegraDosQuinzeDiasDoCache) {
    const auto& c = CertificadosTeste();
    TServidorCertificados servidor;
    servidor.Servir("/a1.pfx", LerArquivo(c.EmpresaPfx));
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString cache = QDir(pasta).filePath(QStringLiteral("a1.pfx"));
    const QDate ontem = QDate::currentDate().addDays(-1);
    struct TCaso {
        const char* Nome;
        QString Pfx;
        QDate Gravado;
        bool Baixa;
    };
    // The certificates are made moments earlier, so "16 dias" has slightly under 16 days left,
    // above the limit, and is used. "15 dias" has slightly under 15 and is downloaded again. For
    // the expired one the date of the file decides: written today it still serves, written
    // yesterday it does not.
    const TCaso casos[] = {
        {"16 dias, antigo", PfxValidoPorDias(pasta, 16), ontem, false},
        {"15 dias, antigo", PfxValidoPorDias(pasta, 15), ontem, true},
        {"vencido, de hoje", c.ExpiradoPfx, QDate::currentDate(), false},
        {"vencido, de ontem", c.ExpiradoPfx, ontem, true},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Nome);
        Cache(cache, caso.Pfx, caso.Gravado);
        // The server is shared by the cases, so each one looks at the difference and not at the
        // total.
        const int antes = servidor.Pedidos();
        auto ssl = SSLDaURL(servidor.Url("/a1.pfx"), cache);
        ssl->CarregarCertificado();
        EXPECT_EQ(servidor.Pedidos() - antes, caso.Baixa ? 1 : 0);
        // Shows which path was taken: after a download the cache holds the served file, otherwise
        // its bytes are untouched.
        EXPECT_EQ(LerArquivo(cache), LerArquivo(caso.Baixa ? c.EmpresaPfx : caso.Pfx));
        // Holds in all four cases, as each PFX belongs to the company; an expired certificate
        // taken from the cache still loads.
        EXPECT_EQ(ssl->CertCNPJ(), c.EmpresaCnpj);
    }
}

TEST(CertificadoURL, FalhasDoDownloadNaoCarregamNemTrocamOCache) {
    const auto& c = CertificadosTeste();
    TServidorCertificados servidor;
    servidor.Servir("/vazio.pfx", QByteArray());
    servidor.Servir("/lixo.pfx", "isto nao e um pfx");
    // Begins with a good PFX and is padded past the limit by exactly that PFX's length.
    servidor.Servir("/grande.pfx", LerArquivo(c.EmpresaPfx) + QByteArray(int(TamanhoMaximoPFX), 'x'));
    // Opens with the right password but belongs to a person, so its 11-digit CPF cannot equal the
    // company's CNPJ.
    servidor.Servir("/pessoa.pfx", LerArquivo(c.PessoaPfx));
    const QString cache = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("a1.pfx"));
    struct TCaso {
        QString Url;
        QByteArray Senha;
        QString Mensagem;
    };
    // Only the first five characters, "https", are replaced; host, port and path stay the same,
    // leaving the scheme as the difference.
    const QString http = servidor.Url("/a1.pfx").replace(0, 5, QStringLiteral("http"));
    // An empty body, garbage, an oversized file and a wrong password share one message; a 404,
    // another holder and plain http have their own. The two rows for /pessoa.pfx show that the
    // password is dealt with before the holder: the wrong one gives "inválido", the right one
    // reaches the CNPJ comparison.
    const TCaso casos[] = {
        {servidor.Url("/nada.pfx"), c.Senha,
         QStringLiteral("Http erro 404, baixando Certificado de ") + servidor.Url("/nada.pfx")},
        {servidor.Url("/vazio.pfx"), c.Senha,
         QStringLiteral("Certificado obtido de %1 é inválido").arg(servidor.Url("/vazio.pfx"))},
        {servidor.Url("/lixo.pfx"), c.Senha,
         QStringLiteral("Certificado obtido de %1 é inválido").arg(servidor.Url("/lixo.pfx"))},
        {servidor.Url("/grande.pfx"), c.Senha,
         QStringLiteral("Certificado obtido de %1 é inválido").arg(servidor.Url("/grande.pfx"))},
        {servidor.Url("/pessoa.pfx"), c.SenhaErrada,
         QStringLiteral("Certificado obtido de %1 é inválido").arg(servidor.Url("/pessoa.pfx"))},
        {servidor.Url("/pessoa.pfx"), c.Senha,
         QStringLiteral("CNPJ do Certificado obtido de %1 é diferente do CNPJ atual").arg(servidor.Url("/pessoa.pfx"))},
        {http, c.Senha, QStringLiteral("Certificado de %1 só pode ser obtido por https").arg(http)},
    };
    for (const TCaso& caso : casos) {
        SCOPED_TRACE(caso.Url.toStdString());
        // An expired company certificate written yesterday: a download is due.
        Cache(cache, c.ExpiradoPfx, QDate::currentDate().addDays(-1));
        auto ssl = SSLDaURL(caso.Url, cache);
        if (caso.Senha != c.Senha) {
            // The cache does not open with the wrong password either: without it.
            QFile::remove(cache);
        }
        ssl->SetSenha(caso.Senha);
        EXPECT_EQ(MensagemAoCarregar(*ssl), caso.Mensagem);
        EXPECT_FALSE(ssl->CertificadoLido());
        // The switch has to be restored on the failure path as well, or later requests would go
        // without the client certificate.
        EXPECT_TRUE(ssl->UseCertificateHTTP);
        if (caso.Senha == c.Senha) {
            // A refused download must not touch the cache, even when that cache is expired; with
            // no cache to begin with, none may appear.
            EXPECT_EQ(LerArquivo(cache), LerArquivo(c.ExpiradoPfx));
        } else {
            EXPECT_FALSE(QFileInfo::exists(cache));
        }
    }
}

// A download lost at any of its steps leaves the former cache (or none) and
// the next load downloads again.
TEST(CertificadoURL, DownloadInterrompidoEmCadaPassoSeRefazNaProximaCarga) {
    if (!Kestro::PontosFalha::Ativos())
        GTEST_SKIP() << "build sem pontos de falha";
    const auto& c = CertificadosTeste();
    TServidorCertificados servidor;
    servidor.Servir("/a1.pfx", LerArquivo(c.EmpresaPfx));
    const QString cache = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("a1.pfx"));
    // In the order recorded by the first test, these three points come before
    // "arquivo.substituicao". The replacement of the file has not begun at any of them, so the
    // former cache must still be whole.
    for (const char* ponto : {"sefaz.certificado_download", "sefaz.certificado_baixado", "sefaz.certificado_cache"}) {
        SCOPED_TRACE(ponto);
        // Renewed for each point: the previous round ended with a long-lived certificate in the
        // cache, which would serve without a download and never reach the point.
        Cache(cache, c.ExpiradoPfx, QDate::currentDate().addDays(-1));
        {
            // The inner block ends the life of this action before the second load, which has to
            // pass the same point without throwing.
            Kestro::TAcaoPontoFalha queda(ponto, [] { throw std::runtime_error("queda"); });
            auto ssl = SSLDaURL(servidor.Url("/a1.pfx"), cache);
            // The exception comes out with its own type, not turned into an EKacDFeException or
            // swallowed as a failed download.
            EXPECT_THROW(ssl->CarregarCertificado(), std::runtime_error);
            EXPECT_FALSE(ssl->CertificadoLido());
            EXPECT_TRUE(ssl->UseCertificateHTTP);
        }
        EXPECT_EQ(LerArquivo(cache), LerArquivo(c.ExpiradoPfx));
        // A new facade with the same URL and cache: nothing but the files on disk is carried over
        // from the interrupted load.
        auto ssl = SSLDaURL(servidor.Url("/a1.pfx"), cache);
        ssl->CarregarCertificado();
        EXPECT_EQ(ssl->CertNumeroSerie(), c.EmpresaSerie);
        EXPECT_EQ(LerArquivo(cache), LerArquivo(c.EmpresaPfx));
    }
}

} // namespace
