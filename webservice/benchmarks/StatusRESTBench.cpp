// The status route of the local REST service under kept-alive clients, at
// 1, 8 and 64 connections, against a reference server in the same run: a
// plain cpp-httplib server answering the same body on the same connection
// threads, with the same idle time-out, requests per connection and
// TCP_NODELAY. Each client is a thread with one kept-alive connection
// sending GET "/api/server/status" again as soon as the answer is in.
// Prints, per level and server, the requests per second and the median and
// 99th percentile of a request's time, and the service's share of the
// reference's rate (the aim: 50 % or more).
//
//   kestro_webservice_status_bench [--segundos N]     (default 3 per level and server)
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "testsupport/environment/AmbienteTeste.h"
#include "webservice/ConexoesHTTP.h"
#include "webservice/ServidorIntegracao.h"
#include "webservice/tests/ClienteHTTPTeste.h"

using namespace Kestro;
using namespace Kestro::Teste;
using namespace Kestro::PDV;

namespace {

const char* const CorpoStatus = R"({"statuscode":200,"message":"servidor on-line"})";

struct TMedida {
    double PorSegundo = 0, MedianaMs = 0, P99Ms = 0;
    long Falhas = 0;
};

TMedida Medir(int porta, int conexoes, int segundos) {
    std::atomic<bool> parar = false;
    std::atomic<long> falhas = 0;
    std::vector<std::vector<float>> tempos(static_cast<size_t>(conexoes));
    std::vector<std::thread> clientes;
    for (int i = 0; i < conexoes; ++i)
        clientes.emplace_back([&, i] {
            auto c = std::make_unique<TConexaoKeepAlive>(porta);
            std::vector<float>& meus = tempos[size_t(i)];
            meus.reserve(200000);
            QElapsedTimer t;
            while (!parar) {
                // A connection the server ended after its last answer is opened again, as clients do.
                if (!c->Conectada()) c = std::make_unique<TConexaoKeepAlive>(porta);
                t.start();
                QByteArray corpo;
                if (c->Get("/api/server/status", &corpo) != 200 || corpo != CorpoStatus) {
                    ++falhas;
                    c = std::make_unique<TConexaoKeepAlive>(porta);
                    continue;
                }
                meus.push_back(float(t.nsecsElapsed()) / 1e6f);
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(segundos));
    parar = true;
    for (std::thread& c : clientes)
        c.join();
    std::vector<float> todos;
    for (const auto& v : tempos)
        todos.insert(todos.end(), v.begin(), v.end());
    TMedida m;
    m.Falhas = falhas;
    if (todos.empty()) return m;
    std::sort(todos.begin(), todos.end());
    m.PorSegundo = double(todos.size()) / segundos;
    m.MedianaMs = todos[todos.size() / 2];
    m.P99Ms = todos[std::min(todos.size() - 1, todos.size() * 99 / 100)];
    return m;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qsizetype i = args.indexOf(QStringLiteral("--segundos"));
    const int segundos = i >= 0 && i + 1 < args.size() ? std::max(1, args.at(i + 1).toInt()) : 3;

    // The reference: the library's server as an integrator's sample would write it.
    httplib::Server referencia;
    referencia.new_task_queue = [] {
        return IntegracaoWS::NovaFilaConexoesHTTP(IntegracaoWS::LimiteConexoesIntegracao);
    };
    referencia.set_keep_alive_timeout(IntegracaoWS::EsperaKeepAliveIntegracao);
    referencia.set_keep_alive_max_count(IntegracaoWS::TLimitesConexaoHTTP{}.RequisicoesPorConexao);
    referencia.set_tcp_nodelay(true);
    referencia.Get("/api/server/status", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(CorpoStatus, "application/json");
    });
    const int portaReferencia = referencia.bind_to_any_port("127.0.0.1");
    std::thread escuta([&] { referencia.listen_after_bind(); });

    // The service as the program runs it (its log included).
    TConfiguracaoTeste config(BancoDados::TParametrosConexao{}, 7);
    config.Config->Integracao().SetTokenIntegracaoWS(QStringLiteral("token-do-benchmark-0123456789"));
    IntegracaoWS::TDependenciasWebservice d;
    d.Config = config.Config.get();
    d.PastaAplicacao = config.Pasta;
    IntegracaoWS::TWebserviceIntegracao servico(std::move(d));
    servico.Configurar(true, [] { return 0; });
    while (!referencia.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!servico.Ativo() || portaReferencia <= 0) {
        std::fprintf(stderr, "servidores nao iniciaram\n");
        return 1;
    }

    std::printf("%-9s %-10s %12s %12s %10s %8s\n", "conexoes", "servidor", "requisicoes/s", "mediana ms", "p99 ms",
                "falhas");
    int abaixo = 0;
    for (const int conexoes : {1, 8, 64}) {
        const TMedida r = Medir(portaReferencia, conexoes, segundos);
        const TMedida s = Medir(servico.Porta(), conexoes, segundos);
        std::printf("%-9d %-10s %12.0f %12.3f %10.3f %8ld\n", conexoes, "referencia", r.PorSegundo, r.MedianaMs,
                    r.P99Ms, r.Falhas);
        std::printf("%-9d %-10s %12.0f %12.3f %10.3f %8ld\n", conexoes, "servico", s.PorSegundo, s.MedianaMs, s.P99Ms,
                    s.Falhas);
        const double parte = r.PorSegundo > 0 ? 100.0 * s.PorSegundo / r.PorSegundo : 0;
        std::printf("%-9d servico/referencia: %.0f %%\n", conexoes, parte);
        if (parte < 50) ++abaixo;
    }
    servico.Parar();
    referencia.stop();
    escuta.join();
    return abaixo == 0 ? 0 : 2;
}
