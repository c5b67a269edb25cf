// A real integrator's client of the local REST service of the real program
// while a crowd of clients that never finish a request holds connections,
// in one run: without a crowd, with the 600 slow clients of the slow-client
// test (300 idle, 300 dribbling a header), and with 1,500 clients that send
// a whole POST header and never its body, from one loopback address and
// from 253 (127.0.0.2 to 127.0.0.254); without a crowd again last, for the
// machine's drift. Every crowd connects again as soon as the service ends
// one of its connections.
//
// Meanwhile one client polls GET "/api/server/status" every 20 ms and
// another posts 1-item sales paid in cash (NFC-e authorised by the SEFAZ
// simulator at once) at the terminal's pace, one per coupon second (a 503
// for a taken second waited out as its Retry-After says), each on a
// kept-alive connection opened again when the
// service ends it (its time counted in the request's). Prints per case the
// status calls' median, 99th percentile and worst, the sales' median and
// 99th percentile and the sales' median against the first run without a
// crowd. Not a test; exits 2 when a crowd's status 99th percentile passes
// 100 ms or its sales' median passes 1.2 times that of the run without it.
//
//   kestro_composition_multidao_rest_benchmark [--segundos N]   (default 10 per case)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "foundation/core/RelogioPrograma.h"
#include "testsupport/ClientesHTTP.h"
#include "webservice/ServidorIntegracao.h"

using namespace Kestro::Teste;

namespace {

struct TMedida {
    std::vector<float> Status, Vendas;
    long FalhasStatus = 0, FalhasVendas = 0;
    long Adiadas = 0; // sales answered 503 with Retry-After, sent again after it
};

// A request on `c`, sent again once on a new connection when the kept-alive
// one was let go meanwhile; the connection opened again when it is closed.
TRespostaHTTPBruta Enviar(std::unique_ptr<TConexaoKeepAlive>& c, int porta, const QByteArray& metodo,
                          const QByteArray& caminho, const QByteArray& corpo, const TCabecalhosHTTP& cabecalhos) {
    if (!c->Conectada()) c = std::make_unique<TConexaoKeepAlive>(porta);
    TRespostaHTTPBruta r = c->Enviar(metodo, caminho, corpo, cabecalhos, 60000);
    if (r.Status == 0) {
        c = std::make_unique<TConexaoKeepAlive>(porta);
        r = c->Enviar(metodo, caminho, corpo, cabecalhos, 60000);
    }
    return r;
}

TMedida Medir(TProgramaRESTFiscal& p, const QString& prefixo, int segundos) {
    TMedida m;
    std::atomic<bool> parar = false;
    std::atomic<int> terminados = 0;
    std::thread status([&] {
        auto c = std::make_unique<TConexaoKeepAlive>(p.Porta);
        while (!parar) {
            QElapsedTimer t;
            t.start();
            const TRespostaHTTPBruta r = Enviar(c, p.Porta, "GET", "/api/server/status", {}, {});
            if (r.Status == 200)
                m.Status.push_back(float(t.nsecsElapsed()) / 1e6f);
            else
                ++m.FalhasStatus;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ++terminados;
    });
    std::thread vendas([&] {
        const TCabecalhosHTTP cabecalhos{{"Authorization", ("Bearer " + TProgramaREST::Token).toUtf8()},
                                         {"Content-Type", "application/json"}};
        auto c = std::make_unique<TConexaoKeepAlive>(p.Porta);
        for (int n = 0; !parar; ++n) {
            const QByteArray corpo = CorpoVendaFiscal(QStringLiteral("%1-%2").arg(prefixo).arg(n));
            QElapsedTimer t;
            t.start();
            const TRespostaHTTPBruta r = Enviar(c, p.Porta, "POST", "/api/venda", corpo, cabecalhos);
            if (r.Status == 200) {
                m.Vendas.push_back(float(t.nsecsElapsed()) / 1e6f);
                // At the terminal's pace, one coupon second each, on the kept-alive connection
                // (the wait stays under its keep-alive).
                const qint64 ms = Kestro::Relogio::AgoraMs() % 1000;
                if (!parar) std::this_thread::sleep_for(std::chrono::milliseconds(1000 - ms + 20));
            } else if (r.Status == 503 && r.Cabecalhos.contains("retry-after")) {
                // An obedient integrator: the terminal's coupon seconds are taken, it waits as told.
                ++m.Adiadas;
                const int espera = std::clamp(r.Cabecalhos.value("retry-after").trimmed().toInt(), 1, 5);
                for (int i = 0; i < espera * 10 && !parar; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            } else {
                if (++m.FalhasVendas <= 3)
                    std::fprintf(stderr, "venda %s-%d: %ld %s\n", qPrintable(prefixo), n, r.Status,
                                 r.Corpo.left(300).constData());
            }
        }
        ++terminados;
    });
    // The main thread serves the hand-offs meanwhile.
    ServirEventosEParar(qint64(segundos) * 1000, parar, terminados, 2);
    status.join();
    vendas.join();
    return m;
}

struct TCaso {
    const char* Nome;
    // The crowd, started (empty: none).
    std::function<std::vector<std::unique_ptr<TClientesLentos>>(int porta)> Multidao;
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int segundos = OpcaoInteira(app.arguments(), QStringLiteral("--segundos"), 10);
    TProgramaRESTFiscal p;
    if (!p.IniciarComDia()) {
        std::fprintf(stderr, "programa nao iniciou\n");
        return 1;
    }
    using Lista = std::vector<std::unique_ptr<TClientesLentos>>;
    const auto semCorpo = [](int enderecos) {
        return [enderecos](int porta) {
            Lista l;
            l.push_back(std::make_unique<TClientesLentos>(porta, 1500, TModoClienteLento::SemCorpo,
                                                          std::chrono::milliseconds(100), enderecos));
            return l;
        };
    };
    const TCaso casos[] = {
        {"sem multidao", {}},
        {"600 lentos (300 ociosos, 300 gotejando)",
         [](int porta) {
             Lista l;
             l.push_back(std::make_unique<TClientesLentos>(porta, 300, TModoClienteLento::Ocioso));
             l.push_back(std::make_unique<TClientesLentos>(porta, 300, TModoClienteLento::Gotejando));
             return l;
         }},
        {"1500 sem corpo, 1 endereco", semCorpo(1)},
        {"1500 sem corpo, 253 enderecos", semCorpo(253)},
        {"sem multidao (de novo)", {}},
    };
    (void)Medir(p, QStringLiteral("AQUECIMENTO"), 2);
    std::printf("%-40s %8s %10s %9s %9s %8s %10s %9s %8s %8s %8s %9s\n", "caso", "status", "med ms", "p99 ms",
                "pior ms", "vendas", "med ms", "p99 ms", "x base", "adiadas", "falhas", "encerradas");
    float base = 0;
    int fora = 0, n = 0;
    for (const TCaso& c : casos) {
        Lista multidao;
        if (c.Multidao) {
            multidao = c.Multidao(p.Porta);
            // Beyond the service's threads, the service ending some of them.
            const auto conectadas = [&] {
                int s = 0;
                long e = 0;
                for (const auto& m : multidao) {
                    s += m->Conectadas();
                    e += m->Encerradas();
                }
                return std::pair{s, e};
            };
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 15000 && (conectadas().first <= Kestro::PDV::IntegracaoWS::LimiteConexoesIntegracao ||
                                           conectadas().second < 100))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        TMedida m = Medir(p, QStringLiteral("M%1").arg(++n), segundos);
        long encerradas = 0;
        for (const auto& l : multidao)
            encerradas += l->Encerradas();
        const float vendaMediana = Percentil(m.Vendas, 50), statusP99 = Percentil(m.Status, 99);
        if (base == 0) base = vendaMediana;
        const float relativo = base > 0 ? vendaMediana / base : 0;
        std::printf("%-40s %8zu %10.2f %9.2f %9.2f %8zu %10.1f %9.1f %8.2f %8ld %8ld %9ld\n", c.Nome, m.Status.size(),
                    double(Percentil(m.Status, 50)), double(statusP99),
                    m.Status.empty() ? 0.0 : double(*std::max_element(m.Status.begin(), m.Status.end())),
                    m.Vendas.size(), double(vendaMediana), double(Percentil(m.Vendas, 99)), double(relativo), m.Adiadas,
                    m.FalhasStatus + m.FalhasVendas, encerradas);
        std::fflush(stdout);
        if (c.Multidao && (statusP99 > 100 || relativo > 1.2f || m.Vendas.empty())) ++fora;
        multidao.clear();
    }
    return fora == 0 ? 0 : 2;
}
