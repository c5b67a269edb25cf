// The connection threads of the REST host on loopback: at its bound a new
// connection takes the place of the one idle longest, else of one still
// sending its header, never of one being served; a header must arrive whole
// within its deadline.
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
        Servidor.Get("/lento", [this](const httplib::Request&, httplib::Response& r) {
            ++EmLento;
            while (!Liberar)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            r.set_content("lento", "text/plain");
        });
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

TEST(ConexoesHTTP, NoLimiteAOciosaMaisAntigaSaiAntesDoCabecalhoIncompleto) {
    TServidorTeste s(DuasConexoes());
    TConexaoKeepAlive ociosa(s.Porta);
    ASSERT_EQ(ociosa.Get("/rapido"), 200);
    TConexaoKeepAlive incompleta(s.Porta);
    ASSERT_TRUE(incompleta.EnviarBruto("GET /rapido HTTP/1.1\r\n"));
    Assentar();

    TConexaoKeepAlive nova(s.Porta);
    EXPECT_EQ(nova.Get("/rapido"), 200);
    EXPECT_TRUE(ociosa.FechadaPeloServidor(1000));
    EXPECT_FALSE(incompleta.FechadaPeloServidor(300));
    // Its header ended, it is answered.
    ASSERT_TRUE(incompleta.EnviarBruto("Host: 127.0.0.1\r\n\r\n"));
    EXPECT_EQ(incompleta.LerResposta().Status, 200);
    EXPECT_EQ(s.Servidor.Deslocadas(), 1);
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
