// The connection threads of the REST host on loopback: at its bound a new
// connection takes the place of one still sending its header or its body,
// else of the one idle longest, never of one being served; a header must
// arrive whole within its deadline; a port in use is never shared.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <future>
#include <memory>
#include <thread>

#include "testsupport/ClientesHTTP.h"
#include "webservice/ConexoesHTTP.h"

using namespace Kestro::Teste;
using namespace Kestro::PDV::IntegracaoWS;

namespace {

// "/rapido" answers at once, "/lento" once released.
struct TServidorTeste {
    TServidorHTTP Servidor;
    std::atomic<bool> Liberar = false;
    std::atomic<int> EmLento = 0;
    int Porta = 0;
    std::thread Escuta;

    explicit TServidorTeste(const TLimitesConexaoHTTP& limites) : Servidor(limites) {
        Servidor.Get("/rapido", [](const httplib::Request&, httplib::Response& r) { r.set_content("ok", "text/plain"); });
        const auto lento = [this](const httplib::Request& req, httplib::Response& r) {
            ++EmLento;
            while (!Liberar)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r.set_content("lento:" + req.body, "text/plain");
        };
        Servidor.Get("/lento", lento);
        Servidor.Post("/lento", lento);
        Porta = Servidor.bind_to_any_port("127.0.0.1");
        Servidor.AmpliarFilaEscuta();
        Escuta = std::thread([this] { Servidor.listen_after_bind(); });
        while (!Servidor.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TServidorTeste() {
        Liberar = true;
        Servidor.stop();
        Servidor.EncerrarConexoes();
        Escuta.join();
    }
};

TLimitesConexaoHTTP DuasConexoes() {
    TLimitesConexaoHTTP l;
    l.Conexoes = 2;
    l.EsperaKeepAlive = std::chrono::seconds(10); // idle ones stay until displaced
    return l;
}

// Time for the server's threads to take what was sent.
void Assentar() { QThread::msleep(200); }

} // namespace

TEST(ConexoesHTTP, NoLimiteAConexaoAtendidaNaoEhDeslocadaACabecalhoIncompletoSim) {
    TServidorTeste s(DuasConexoes());
    TConexaoKeepAlive atendida(s.Porta), incompleta(s.Porta);
    std::future<long> lenta = std::async(std::launch::async, [&] { return atendida.Get("/lento"); });
    // Being served before the others come, however loaded the machine.
    for (int i = 0; i < 1000 && s.EmLento == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(s.EmLento, 1);
    ASSERT_TRUE(incompleta.EnviarBruto("GET /rapido HTTP/1.1\r\nHost: 127.0.0.1\r\n"));
    Assentar();

    QElapsedTimer t;
    t.start();
    TConexaoKeepAlive nova(s.Porta);
    EXPECT_EQ(nova.Get("/rapido"), 200);
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(incompleta.FechadaPeloServidor(1000));
    EXPECT_EQ(s.Servidor.Deslocadas(), 1);
    // The one being served gets its answer.
    EXPECT_EQ(lenta.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    s.Liberar = true;
    EXPECT_EQ(lenta.get(), 200);
}

// A client between its requests keeps its connection while one whose
// request is still arriving is there to give its place, however much longer
// the idle one has waited; with none arriving the idle one gives it.
TEST(ConexoesHTTP, NoLimiteOCabecalhoIncompletoSaiAntesDaOciosa) {
    TServidorTeste s(DuasConexoes());
    TConexaoKeepAlive ociosa(s.Porta);
    ASSERT_EQ(ociosa.Get("/rapido"), 200);
    Assentar();
    TConexaoKeepAlive incompleta(s.Porta);
    ASSERT_TRUE(incompleta.EnviarBruto("GET /rapido HTTP/1.1\r\n"));
    Assentar();

    TConexaoKeepAlive nova(s.Porta);
    EXPECT_EQ(nova.Get("/rapido"), 200);
    EXPECT_TRUE(incompleta.FechadaPeloServidor(1000));
    EXPECT_EQ(ociosa.Get("/rapido"), 200);
    EXPECT_EQ(s.Servidor.Deslocadas(), 1);
    // Both idle now: the next newcomer takes the place of the one idle longest.
    Assentar();
    TConexaoKeepAlive outra(s.Porta);
    EXPECT_EQ(outra.Get("/rapido"), 200);
    EXPECT_TRUE(nova.FechadaPeloServidor(1000));
    EXPECT_EQ(ociosa.Get("/rapido"), 200);
    EXPECT_EQ(s.Servidor.Deslocadas(), 2);
}

// A header dribbled a byte at a time over 1.2 s: whole before the deadline it
// is answered, still arriving at the deadline the connection ends (the
// request's own deadline is longer).
TEST(ConexoesHTTP, CabecalhoTemDeChegarInteiroNoPrazo) {
    TLimitesConexaoHTTP limites;
    limites.PrazoCabecalho = std::chrono::milliseconds(1500);
    limites.PrazoRequisicao = std::chrono::seconds(5);
    TServidorTeste s(limites);
    const struct {
        const char* Caso;
        QByteArray Cabecalho;
        bool Atendida;
    } Casos[] = {
        {"inteiro em 1,2 s", "GET /rapido HTTP/1.1\r\n\r\n", true},
        {"inacabado aos 1,5 s", "GET /rapido HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Lento: aaaaaaaaaaa", false},
    };
    for (const auto& c : Casos) {
        SCOPED_TRACE(c.Caso);
        TConexaoKeepAlive lenta(s.Porta);
        QElapsedTimer t;
        t.start();
        const int intervalo = 1200 / int(c.Cabecalho.size());
        bool fechada = false;
        for (qsizetype i = 0; i < c.Cabecalho.size() && !fechada; ++i) {
            fechada = !lenta.EnviarBruto(c.Cabecalho.mid(i, 1));
            if (i + 1 < c.Cabecalho.size()) QThread::msleep(intervalo);
        }
        if (c.Atendida) {
            EXPECT_FALSE(fechada);
            EXPECT_EQ(lenta.LerResposta().Status, 200);
        } else {
            EXPECT_TRUE(fechada || lenta.FechadaPeloServidor(3000));
            EXPECT_GE(t.elapsed(), 1400);
            EXPECT_LT(t.elapsed(), 3000);
        }
    }
}

// A request whose header is in but whose body is not (by its length or its
// chunks) is still arriving: at the bound it gives its place to a new
// connection. One whose body has all arrived is being served and keeps it.
TEST(ConexoesHTTP, NoLimiteCorpoIncompletoEhDeslocadoOCompletoNao) {
    const QByteArray post = "POST /lento HTTP/1.1\r\nHost: 127.0.0.1\r\n";
    const QByteArray blocos = post + "Transfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char* Caso;
        QByteArray Servida, Incompleta, Corpo; // Corpo: what the served one's handler reads
    } Casos[] = {
        {"pelo tamanho", post + "Content-Length: 5\r\n\r\nabcde", post + "Content-Length: 5\r\n\r\nabc", "abcde"},
        {"em blocos", blocos + "3;x=1\r\nabc\r\n2\r\nde\r\n0\r\n\r\n", blocos + "3\r\nabc\r\n", "abcde"},
        {"em blocos sem a linha vazia do fim", blocos + "5\r\nabcde\r\n0\r\n\r\n", blocos + "5\r\nabcde\r\n0\r\n",
         "abcde"},
        {"cabecalho inteiro e nenhum corpo", post + "content-length: 2\r\n\r\nok",
         post + "Content-Length: 1000\r\n\r\n", "ok"},
    };
    for (const auto& c : Casos) {
        SCOPED_TRACE(c.Caso);
        TServidorTeste s(DuasConexoes());
        TConexaoKeepAlive servida(s.Porta), incompleta(s.Porta);
        ASSERT_TRUE(servida.EnviarBruto(c.Servida));
        for (int i = 0; i < 1000 && s.EmLento == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ASSERT_EQ(s.EmLento, 1);
        ASSERT_TRUE(incompleta.EnviarBruto(c.Incompleta));
        Assentar();

        TConexaoKeepAlive nova(s.Porta);
        EXPECT_EQ(nova.Get("/rapido", nullptr, 2000), 200);
        EXPECT_TRUE(incompleta.FechadaPeloServidor(1000));
        EXPECT_EQ(s.Servidor.Deslocadas(), 1);
        s.Liberar = true;
        const TRespostaHTTPBruta r = servida.LerResposta();
        EXPECT_EQ(r.Status, 200);
        EXPECT_EQ(r.Corpo, "lento:" + c.Corpo);
    }
}

// Two servers on one port: the second fails to bind instead of sharing the
// port's connections; the first keeps answering all of them.
TEST(ConexoesHTTP, PortaEmUsoNaoEhCompartilhada) {
    TServidorTeste primeiro(TLimitesConexaoHTTP{});
    TServidorHTTP segundo;
    segundo.Get("/rapido", [](const httplib::Request&, httplib::Response& r) { r.set_content("outro", "text/plain"); });
    EXPECT_FALSE(segundo.bind_to_port("127.0.0.1", primeiro.Porta));
    for (int i = 0; i < 10; ++i) {
        QByteArray corpo;
        TConexaoKeepAlive c(primeiro.Porta);
        EXPECT_EQ(c.Get("/rapido", &corpo), 200);
        EXPECT_EQ(corpo, "ok");
    }
}
