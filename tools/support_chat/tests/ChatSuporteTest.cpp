// The support chat window with the real embedded browser: a page served over
// https from loopback with a certificate of the test CA (trusted through an
// NSS database in a temporary home, as Chromium trusts on Linux), a server
// with a certificate nobody trusts, and addresses that are not https.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMap>
#include <QMessageBox>
#include <QProcess>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineView>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "tools/support_chat/ConfiguracaoChat.h"
#include "tools/support_chat/FrmPrincipal.h"

using namespace Kestro;
using namespace Kestro::Ferramentas::ChatSuporte;

namespace {

// A file that cannot be opened reads as empty bytes, so a wrong path shows up later as an empty
// certificate or key, not here.
QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The chat page: it tries every JavaScript dialog; the title tells what they answered.
const QByteArray PaginaChat = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Chat de teste</title></head>
<body style="font-family: sans-serif; margin: 0">
<div style="background: #1b6e3a; color: white; padding: 12px; font-size: 16px">Suporte Kestro</div>
<div style="padding: 12px">
<p style="background: #eef3ee; padding: 8px; border-radius: 6px">Olá! Em que podemos ajudar?</p>
<p style="background: #dbe8f7; padding: 8px; border-radius: 6px; text-align: right">O caixa 2 não imprime o cupom.</p>
</div>
<script>
alert('alerta do chat');
var c = confirm('confirma?');
var p = prompt('nome?', 'padrao');
if (c || p !== null) document.title = 'dialogo respondido';
</script>
</body></html>)";

// An https server on loopback: every request gets the chat page.
class TServidorHttps {
public:
    // Answers one request per connection: the bytes are gathered until the headers end, the path
    // is noted in Caminhos, the answer is written and the connection closes. The paths noted are
    // what the tests use as proof of what the browser really asked for.
    explicit TServidorHttps(const Teste::TParChave& par) {
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(QSslCertificate(Ler(par.Certificado)));
        conf.setPrivateKey(QSslKey(Ler(par.Chave), QSsl::Rsa));
        // VerifyNone concerns the client's side only: the server asks the browser for no
        // certificate. The browser still judges the server's.
        conf.setPeerVerifyMode(QSslSocket::VerifyNone);
        FServidor.setSslConfiguration(conf);
        // QSslServer announces a socket here once its TLS handshake is done, so the sockets taken
        // in the loop are already encrypted.
        QObject::connect(&FServidor, &QTcpServer::pendingConnectionAvailable, [this] {
            while (QTcpSocket* s = FServidor.nextPendingConnection()) {
                // A request may arrive in several pieces. The buffer is shared with the lambda,
                // which keeps it alive between readyRead signals for as long as the connection
                // exists.
                auto pedido = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, pedido] {
                    *pedido += s->readAll();
                    // The blank line ends the headers, and a page request has no body to wait for.
                    if (!pedido->contains("\r\n\r\n")) return;
                    // The second word of the request line: "GET /chat HTTP/1.1" gives "/chat".
                    // value() gives an empty path when there is no second word.
                    const QString caminho = QString::fromLatin1(pedido->split(' ').value(1));
                    Caminhos << caminho;
                    s->write(Respostas.value(caminho, Pagina(PaginaChat)));
                    // Closes only after the pending bytes have been written, so the answer is not
                    // cut short.
                    s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
        // Port 0 lets the system choose a free one, which Endereco() then reads back. EXPECT and
        // not ASSERT, because ASSERT returns from the function and a constructor does not allow
        // that.
        EXPECT_TRUE(FServidor.listen(QHostAddress::LocalHost, 0));
    }
    QString Endereco(const QString& caminho = QStringLiteral("/chat")) const {
        return QStringLiteral("https://127.0.0.1:%1").arg(FServidor.serverPort()) + caminho;
    }
    // Content-Length counts bytes, not characters: "Olá!" has four characters but five bytes in
    // UTF-8, so the page must already be encoded when it comes here.
    static QByteArray Pagina(const QByteArray& html) {
        return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: " +
               QByteArray::number(html.size()) + "\r\n\r\n" + html;
    }

    QStringList Caminhos;
    // The whole answer to a path; the chat page for any other.
    QMap<QString, QByteArray> Respostas;

private:
    QSslServer FServidor;
};

// Gives each test a folder of its own with a settings file, and helpers that open the window and
// read its page. The home with the test CA is made once for the whole suite. A test calls
// Configurar before AbrirECarregar, so that the window finds its address.
class ChatSuporteTest : public ::testing::Test {
protected:
    // Before the first browser: the test CA in an NSS database of a home of
    // our own, and no sandbox when running as root.
    static void SetUpTestSuite() {
        const QString casa = Teste::NovaPastaTemporaria(QStringLiteral("chat-home"));
        // The place under the home folder where Chromium on Linux looks for the user's certificate
        // database.
        const QString nss = casa + QStringLiteral("/.pki/nssdb");
        QDir().mkpath(nss);
        const QString certutil = QStandardPaths::findExecutable(QStringLiteral("certutil"));
        ASSERT_FALSE(certutil.isEmpty()) << "certutil ausente (pacote libnss3-tools)";
        // Two runs, in this order: -N creates the database without a password, then -A adds the CA
        // to it. The trust "C,," makes it an issuer of TLS server certificates and nothing more.
        for (const QStringList& argumentos :
             {QStringList{QStringLiteral("-N"), QStringLiteral("-d"), QStringLiteral("sql:") + nss,
                          QStringLiteral("--empty-password")},
              QStringList{QStringLiteral("-A"), QStringLiteral("-d"), QStringLiteral("sql:") + nss,
                          QStringLiteral("-n"), QStringLiteral("AC TESTE KESTRO"), QStringLiteral("-t"),
                          QStringLiteral("C,,"), QStringLiteral("-i"), Teste::CertificadosTeste().AcPem}}) {
            QProcess p;
            p.start(certutil, argumentos);
            ASSERT_TRUE(p.waitForFinished(30000));
            ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        }
        // Changes the home of the whole process, so it has to come before any window starts the
        // browser.
        qputenv("HOME", QFile::encodeName(casa));
        PrepararNavegadorEmbutido();
    }

    void SetUp() override {
        FPasta = Teste::NovaPastaTemporaria(QStringLiteral("chat"));
        // No program needs to exist at this path: it only decides where the settings file is
        // looked for.
        FExecutavel = QDir(FPasta).filePath(QStringLiteral("Kestro_ChatSuporte"));
    }

    void Configurar(const QString& endereco) {
        // Truncate makes a second call in the same test replace the address, which
        // NavegacaoSoSegueEmHttps relies on. The file is flushed and closed when f goes out of
        // scope.
        QFile f(ArquivoConfiguracaoChat(FExecutavel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[CHAT]\nEndereco=" + endereco.toUtf8() + "\n");
    }

    // Shows the window and waits for the browser's first load to end.
    bool AbrirECarregar(std::unique_ptr<TFrmPrincipal>& janela) {
        janela = std::make_unique<TFrmPrincipal>(FExecutavel);
        // The spy listens before the window is shown, so a load that ends at once is still caught.
        QSignalSpy carregou(janela->WebBrowser1, &QWebEngineView::loadFinished);
        janela->show();
        if (!carregou.wait(30000)) {
            // A timeout is recorded as a failure besides returning false. Otherwise a test that
            // expects the load to fail would also pass with a browser that never answered.
            ADD_FAILURE() << "o navegador nao terminou de carregar";
            return false;
        }
        // The first argument of the first loadFinished: true when the page loaded, false when the
        // browser gave up on it.
        return carregou.front().front().toBool();
    }

    QString Texto(QWebEngineView& view) {
        QString texto;
        bool pronto = false;
        // toPlainText answers later, through the callback. The qWait calls below run the event
        // loop that delivers it, and the text stays empty if nothing comes within ten seconds.
        view.page()->toPlainText([&](const QString& t) {
            texto = t;
            pronto = true;
        });
        QElapsedTimer relogio;
        relogio.start();
        while (!pronto && relogio.elapsed() < 10000)
            QTest::qWait(20);
        return texto;
    }

    QString FPasta, FExecutavel;
    // A dialog of the browser would hold the test: it fails it instead.
    Mensagens::Teste::TGuardaDialogos FGuarda{500};
};

TEST_F(ChatSuporteTest, CarregaAPaginaHttpsSemDialogosECaptura) {
    TServidorHttps servidor(Teste::CertificadosTeste().ServidorLocalhost);
    Configurar(servidor.Endereco());
    std::unique_ptr<TFrmPrincipal> janela;
    EXPECT_TRUE(AbrirECarregar(janela));
    EXPECT_EQ(janela->windowTitle(), "Suporte via Chat");
    EXPECT_EQ(janela->size(), QSize(530, 600));
    EXPECT_EQ(janela->WebBrowser1->url(), QUrl(servidor.Endereco()));
    // The path reached the server, so the page came over the connection and not from the program's
    // own text.
    EXPECT_TRUE(servidor.Caminhos.contains(QStringLiteral("/chat"))) << servidor.Caminhos.join(' ').toStdString();
    // The page's alert, confirmation and prompt raised nothing and were answered "no".
    EXPECT_EQ(janela->WebBrowser1->title(), "Chat de teste");
    EXPECT_EQ(Mensagens::Teste::JanelaVisivel<QWidget>([&](QWidget* w) { return w != janela.get(); }), nullptr);
    EXPECT_TRUE(Texto(*janela->WebBrowser1).contains(QStringLiteral("Em que podemos ajudar?")));

    EXPECT_EQ(janela->Label1->text(),
              "Caso o chat não abra na tela acima, clique aqui para abrir o chat diretamente no "
              "seu navegador.");
    EXPECT_EQ(janela->Label1->height(), 26);
    EXPECT_EQ(janela->Label1->width(), janela->width());
    EXPECT_EQ(janela->Label1->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(janela->Label1->wordWrap());

    // A click on the label hands the same address to the desktop's browser; the window stays.
    Mensagens::Teste::TUrlsAbertas abertos(QStringLiteral("https"));
    // Two clicks must give two openings of the same address: the label keeps working after its
    // first use.
    QTest::mouseClick(janela->Label1, Qt::LeftButton);
    QTest::mouseClick(janela->Label1, Qt::LeftButton);
    EXPECT_EQ(abertos.Urls, QList<QUrl>({QUrl(servidor.Endereco()), QUrl(servidor.Endereco())}));
    EXPECT_TRUE(janela->isVisible());

    QTest::qWait(300); // the page's first paint
    Mensagens::Teste::SalvarCaptura(*janela, QStringLiteral("suporte-chat.png"));
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Teste::PastaFontes() + QStringLiteral("/docs/suporte-chat.png");
        // QFile::copy does not overwrite an existing file, so the old picture goes first. This
        // happens only with the variable set to 1; an ordinary run leaves the sources alone.
        QFile::remove(docs);
        EXPECT_TRUE(QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/suporte-chat.png"), docs));
    }
}

// The browser must drop the connection over the certificate before it sends a request. The load
// therefore ends as failed, the server has noted no path, the chat page's title never appears and
// no dialog asks the user to go on.
TEST_F(ChatSuporteTest, CertificadoNaoConfiavelNuncaAceito) {
    TServidorHttps servidor(Teste::CertificadosTeste().ServidorNaoConfiavel);
    Configurar(servidor.Endereco());
    std::unique_ptr<TFrmPrincipal> janela;
    EXPECT_FALSE(AbrirECarregar(janela));
    EXPECT_TRUE(servidor.Caminhos.isEmpty()) << servidor.Caminhos.join(' ').toStdString();
    EXPECT_NE(janela->WebBrowser1->title(), "Chat de teste");
    EXPECT_EQ(Mensagens::Teste::JanelaVisivel<QWidget>([&](QWidget* w) { return w != janela.get(); }), nullptr);
}

// Links, scripts and redirects of the page may lead on over https only:
// nothing ever connects to the plain http server.
TEST_F(ChatSuporteTest, NavegacaoSoSegueEmHttps) {
    // A bare listener that only counts: a single connection attempt is enough to fail the test,
    // even if no request follows.
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost, 0));
    int conexoes = 0;
    QObject::connect(&http, &QTcpServer::newConnection, [&] { ++conexoes; });
    const QByteArray fuga = QStringLiteral("http://127.0.0.1:%1/fuga").arg(http.serverPort()).toLatin1();

    TServidorHttps servidor(Teste::CertificadosTeste().ServidorLocalhost);
    // Builds a page that clicks its own link as soon as it is parsed, so the jump needs no user
    // input.
    const auto pulaPara = [](const QByteArray& destino) {
        return TServidorHttps::Pagina("<html><head><title>Pulo</title></head><body><a id=\"l\" href=\"" + destino +
                                      "\">ir</a><script>document.getElementById('l').click();</script></body></html>");
    };
    servidor.Respostas[QStringLiteral("/link-http")] = pulaPara(fuga);
    servidor.Respostas[QStringLiteral("/link-arquivo")] = pulaPara("file:///etc/passwd");
    servidor.Respostas[QStringLiteral("/redireciona")] =
        "HTTP/1.1 302 Found\r\nLocation: " + fuga + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    servidor.Respostas[QStringLiteral("/link-https")] = pulaPara(servidor.Endereco().toLatin1());

    for (const QString& caminho :
         {QStringLiteral("/link-http"), QStringLiteral("/link-arquivo"), QStringLiteral("/redireciona")}) {
        // Each round writes a new address and opens a new window, so no round starts from the page
        // left by the one before.
        Configurar(servidor.Endereco(caminho));
        std::unique_ptr<TFrmPrincipal> janela;
        // The result is not checked: what matters is where the browser ends up, not how it reports
        // a load whose jump was refused.
        AbrirECarregar(janela);
        // Leaves time for a jump that starts after the first load, and for the listener's signal
        // to be delivered.
        QTest::qWait(500);
        // Shows that the starting page was really requested. Without it the checks below would
        // also pass if nothing had loaded.
        EXPECT_TRUE(servidor.Caminhos.contains(caminho)) << caminho.toStdString();
        EXPECT_NE(janela->WebBrowser1->url().scheme(), QStringLiteral("http")) << caminho.toStdString();
        EXPECT_NE(janela->WebBrowser1->url().scheme(), QStringLiteral("file")) << caminho.toStdString();
    }
    EXPECT_EQ(conexoes, 0);

    // An https link is followed.
    Configurar(servidor.Endereco(QStringLiteral("/link-https")));
    std::unique_ptr<TFrmPrincipal> janela;
    AbrirECarregar(janela);
    QElapsedTimer relogio;
    relogio.start();
    // The followed link is a second navigation that may come after the first loadFinished, so the
    // server's list is polled for up to ten seconds.
    while (!servidor.Caminhos.contains(QStringLiteral("/chat")) && relogio.elapsed() < 10000)
        QTest::qWait(20);
    EXPECT_TRUE(servidor.Caminhos.contains(QStringLiteral("/chat"))) << servidor.Caminhos.join(' ').toStdString();
}

// An http address in the settings is refused before any connection. The load that AbrirECarregar
// waits for is the program's own explanation, EnderecoChat() stays empty and the label has nothing
// to open.
TEST_F(ChatSuporteTest, EnderecoHttpNaoECarregado) {
    QTcpServer http;
    ASSERT_TRUE(http.listen(QHostAddress::LocalHost, 0));
    int conexoes = 0;
    QObject::connect(&http, &QTcpServer::newConnection, [&] { ++conexoes; });
    const QString endereco = QStringLiteral("http://127.0.0.1:%1/chat").arg(http.serverPort());
    Configurar(endereco);
    std::unique_ptr<TFrmPrincipal> janela;
    AbrirECarregar(janela);
    EXPECT_TRUE(janela->EnderecoChat().isEmpty());
    EXPECT_TRUE(Texto(*janela->WebBrowser1).contains(QStringLiteral("endereço seguro (https://)")));
    // Watches for http, the scheme of the refused address, since that is what a wrong click would
    // hand over.
    Mensagens::Teste::TUrlsAbertas abertos(QStringLiteral("http"));
    QTest::mouseClick(janela->Label1, Qt::LeftButton);
    QTest::qWait(200);
    EXPECT_TRUE(abertos.Urls.isEmpty());
    EXPECT_EQ(conexoes, 0);
}

TEST(ConfiguracaoChat, SoEnderecoHttps) {
    const QString pasta = Teste::NovaPastaTemporaria();
    const QString arquivo = ArquivoConfiguracaoChat(QDir(pasta).filePath(QStringLiteral("Kestro_ChatSuporte")));
    // The settings file is the program's path with ".ini" added, in the same folder.
    EXPECT_EQ(arquivo, QDir(pasta).filePath(QStringLiteral("Kestro_ChatSuporte.ini")));
    // Nothing has been written yet, so this covers the missing file. The empty value in the table
    // below covers a key without an address.
    EXPECT_TRUE(LerEnderecoChat(arquivo).Erro.contains(QStringLiteral("não está configurado")));
    struct Caso {
        const char* Valor;
        bool Aceito;
    };
    // Upper case in the scheme is accepted, while an https address without a host and a host
    // without a scheme are both refused.
    const Caso casos[] = {{"https://chat.exemplo.com.br/suporte?conta=123", true},
                          {"HTTPS://chat.exemplo.com.br/", true},
                          {"http://chat.exemplo.com.br/", false},
                          {"ftp://chat.exemplo.com.br/", false},
                          {"https:///sem-host", false},
                          {"chat.exemplo.com.br", false},
                          {"", false}};
    for (const Caso& c : casos) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[CHAT]\nEndereco=") + c.Valor + "\n");
        // Closing flushes the text to disk before LerEnderecoChat opens the same file.
        f.close();
        const TEnderecoChat e = LerEnderecoChat(arquivo);
        // The two results must agree: an accepted address comes without an error, and a refused
        // one comes with an error and an invalid URL.
        EXPECT_EQ(e.Erro.isEmpty(), c.Aceito) << c.Valor << " " << e.Erro.toStdString();
        EXPECT_EQ(e.Endereco.isValid(), c.Aceito) << c.Valor;
    }
}

} // namespace
