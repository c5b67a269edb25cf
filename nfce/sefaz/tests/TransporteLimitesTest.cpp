// How long and how much the HTTPS back end waits for and takes from a server:
// per-phase time-outs, the overall deadline and the size cap. The peer is a
// plain HTTP server on loopback that answers at the pace a case asks for.
#include "testsupport/nfce/SslTeste.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeHttpCurl.h"
#include "testsupport/TesteUtil.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;

namespace {

// What the peer sends back once it has read the whole request.
struct TRoteiro {
    QByteArray Cabecalho = "HTTP/1.1 200 OK\r\nContent-Type: application/soap+xml\r\nConnection: close\r\n\r\n";
    QByteArray Pedaco;      // repeated after the header
    int Pedacos = 0;        // -1: without end
    int IntervaloMs = 0;    // between pieces
    bool CabecalhoSemFim = false; // header lines forever instead of a header
};

class TServidorHttpLento {
public:
    explicit TServidorHttpLento(TRoteiro roteiro) : FRoteiro(std::move(roteiro)) {
        FSocket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in e{};
        e.sin_family = AF_INET;
        e.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t t = sizeof e;
        if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&e), t) != 0 || ::listen(FSocket, 4) != 0 ||
            ::getsockname(FSocket, reinterpret_cast<sockaddr*>(&e), &t) != 0)
            throw std::runtime_error("servidor de teste");
        FPorta = ntohs(e.sin_port);
        FThread = std::thread([this] { Atender(); });
    }
    ~TServidorHttpLento() {
        FParar = true;
        FThread.join();
        ::close(FSocket);
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1/ws/NFeStatusServico4.asmx").arg(FPorta); }

private:
    bool Esperar(int s) const {
        pollfd p{s, POLLIN, 0};
        while (!FParar)
            if (::poll(&p, 1, 50) > 0) return true;
        return false;
    }
    bool Enviar(int s, const QByteArray& b) const { return ::send(s, b.constData(), size_t(b.size()), MSG_NOSIGNAL) >= 0; }
    void Pausa() const {
        for (int i = 0; i < FRoteiro.IntervaloMs / 10 && !FParar; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    void Atender() {
        while (Esperar(FSocket)) {
            const int s = ::accept(FSocket, nullptr, nullptr);
            if (s < 0) continue;
            // The request: headers, then Content-Length bytes of body.
            QByteArray pedido;
            char b[4096];
            qsizetype fim = -1, tamanho = 0;
            while (Esperar(s)) {
                const ssize_t n = ::recv(s, b, sizeof b, 0);
                if (n <= 0) break;
                pedido.append(b, n);
                if (fim < 0 && (fim = pedido.indexOf("\r\n\r\n")) >= 0) {
                    const qsizetype i = pedido.toLower().indexOf("content-length:");
                    tamanho = i >= 0 ? pedido.mid(i + 15, pedido.indexOf("\r\n", i) - i - 15).trimmed().toLongLong() : 0;
                }
                if (fim >= 0 && pedido.size() >= fim + 4 + tamanho) break;
            }
            Responder(s);
            ::close(s);
        }
    }

    void Responder(int s) {
        if (FRoteiro.CabecalhoSemFim) {
            if (!Enviar(s, "HTTP/1.1 200 OK\r\n")) return;
            while (!FParar && Enviar(s, "X-Enchimento: " + QByteArray(1000, 'a') + "\r\n")) {}
            return;
        }
        if (!Enviar(s, FRoteiro.Cabecalho)) return;
        for (int i = 0; !FParar && (FRoteiro.Pedacos < 0 || i < FRoteiro.Pedacos); ++i) {
            if (i > 0) Pausa();
            if (!Enviar(s, FRoteiro.Pedaco)) return;
        }
    }

    TRoteiro FRoteiro;
    int FSocket = -1;
    int FPorta = 0;
    std::atomic<bool> FParar{false};
    std::thread FThread;
};

const QByteArray kEnvelope = "<soap12:Envelope xmlns:soap12=\"http://www.w3.org/2003/05/soap-envelope\"><soap12:Body/>"
                             "</soap12:Envelope>";

struct TResultado {
    QByteArray Resposta;
    QString Mensagem;
    bool Falhou = false, TempoEsgotado = false;
    int Codigo = 0;
    qint64 DuracaoMs = 0;
};

TResultado Enviar(TDFeSSL& ssl, const QString& url) {
    TResultado r;
    QElapsedTimer relogio;
    relogio.start();
    try {
        r.Resposta = ssl.Enviar(kEnvelope, url, QStringLiteral("acao"));
    } catch (const EKacDFeExceptionTimeOut& e) {
        r.Falhou = r.TempoEsgotado = true;
        r.Mensagem = e.Mensagem();
    } catch (const EKacDFeException& e) {
        r.Falhou = true;
        r.Mensagem = e.Mensagem();
    }
    r.DuracaoMs = relogio.elapsed();
    r.Codigo = ssl.InternalErrorCode();
    return r;
}

TDFeHttpCurl& Http(TDFeSSL& ssl) { return dynamic_cast<TDFeHttpCurl&>(ssl.SSLHttpClass()); }

TEST(TransporteLimites, TemposPorFaseETotal) {
    const struct {
        int TimeOut, Total;
        TDFeHttpCurl::TTemposLimite Esperado;
    } casos[] = {
        {5000, 0, {5000, 5000, 60000}},
        {20000, 0, {20000, 20000, 80000}},
        {0, 0, {60000, 30000, 240000}},
        {-1, 0, {60000, 30000, 240000}},
        {1000, 2500, {1000, 1000, 2500}},
    };
    for (const auto& c : casos) {
        const auto t = TDFeHttpCurl::TemposLimite(c.TimeOut, c.Total);
        EXPECT_EQ(t.Conexao, c.Esperado.Conexao) << c.TimeOut;
        EXPECT_EQ(t.Dados, c.Esperado.Dados) << c.TimeOut;
        EXPECT_EQ(t.Total, c.Esperado.Total) << c.TimeOut << " " << c.Total;
    }
}

// TimeOut bounds each wait for data, not the whole exchange: an answer that
// takes longer than TimeOut but keeps coming is read to its end.
TEST(TransporteLimites, RespostaLentaMasConstanteChegaInteira) {
    TRoteiro r;
    r.Pedaco = QByteArray(100, 'x');
    r.Pedacos = 6;
    r.IntervaloMs = 450;
    TServidorHttpLento servidor(r);
    auto ssl = NovoSSL();
    ssl->TimeOut = 1000;
    const TResultado res = Enviar(*ssl, servidor.Url());
    EXPECT_FALSE(res.Falhou) << res.Mensagem.toStdString();
    EXPECT_EQ(res.Resposta, QByteArray(600, 'x'));
    EXPECT_GT(res.DuracaoMs, 2000);
}

// A server that trickles a byte now and then keeps every phase alive; the
// overall deadline ends it as a time-out (the outcome is unknown).
TEST(TransporteLimites, RespostaGotejandoParaNoPrazoTotal) {
    TRoteiro r;
    r.Pedaco = "x";
    r.Pedacos = -1;
    r.IntervaloMs = 200;
    TServidorHttpLento servidor(r);
    auto ssl = NovoSSL();
    ssl->TimeOut = 1000;
    Http(*ssl).TempoTotalMaximo = 2000;
    const TResultado res = Enviar(*ssl, servidor.Url());
    EXPECT_TRUE(res.TempoEsgotado) << res.Mensagem.toStdString();
    EXPECT_EQ(res.Codigo, 12002);
    EXPECT_GE(res.DuracaoMs, 1900);
    EXPECT_LT(res.DuracaoMs, 4000);
}

// An answer without end (body or headers) is cut at the size cap; neither the
// exception nor the transport log carries more than an excerpt of it.
TEST(TransporteLimites, RespostaSemFimCortadaNoLimite) {
    for (const bool cabecalho : {false, true}) {
        TRoteiro r;
        r.Pedaco = QByteArray(64 * 1024, '<');
        r.Pedacos = -1;
        r.CabecalhoSemFim = cabecalho;
        TServidorHttpLento servidor(r);
        const QString log = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("http.log"));
        auto ssl = NovoSSL();
        ssl->TimeOut = 5000;
        Http(*ssl).LogFile = log;
        Http(*ssl).TamanhoMaximoResposta = 1024 * 1024;
        const TResultado res = Enviar(*ssl, servidor.Url());
        ASSERT_TRUE(res.Falhou) << cabecalho;
        EXPECT_FALSE(res.TempoEsgotado) << cabecalho;
        EXPECT_LT(res.DuracaoMs, 3000) << cabecalho;
        // libcurl refuses headers beyond its own limit (some hundred kB) before the cap.
        if (!cabecalho) {
            EXPECT_EQ(res.Codigo, 12004);
            EXPECT_TRUE(res.Mensagem.contains(QStringLiteral(
                "Erro: 12004 - Erro interno na requisição HTTP (Resposta do servidor excede o limite de 1048576 bytes)")))
                << res.Mensagem.left(300).toStdString();
        } else {
            EXPECT_NE(res.Codigo, 0) << res.Mensagem.left(300).toStdString();
        }
        EXPECT_LT(res.Mensagem.size(), 4096) << cabecalho;
        EXPECT_LE(ssl->SSLHttpClass().DataResp.size(), 1024 * 1024) << cabecalho;
        EXPECT_LT(QFileInfo(log).size(), 64 * 1024) << cabecalho;
    }
}

TEST(TransporteLimites, TrechoDoCorpo) {
    EXPECT_EQ(TDFeSSLHttpClass::TrechoCorpo("<a>curto</a>"), QStringLiteral("<a>curto</a>"));
    EXPECT_EQ(TDFeSSLHttpClass::TrechoCorpo(QByteArray(10, 'x'), 4), QStringLiteral("xxxx [... 10 bytes no total]"));
    // "ção" is 5 bytes in UTF-8: a character cut in half is left out.
    EXPECT_EQ(TDFeSSLHttpClass::TrechoCorpo(QStringLiteral("açãoXYZ").toUtf8(), 4), QStringLiteral("aç [... 9 bytes no total]"));
}

} // namespace
