// Integrated sales over the local REST service of the real program at 1, 8
// and 64 kept-alive connections: POST "/api/venda" of 5-item sales paid in
// cash, each NFC-e authorised by the SEFAZ simulator answering at once, the
// DANFE printed to a file. Each client is a thread with one kept-alive
// connection posting its next sale as soon as the answer is in; a busy
// refusal (503) is retried after its Retry-After, as an integrator should
// (--sem-retry-after: at once, the worst client); a request on a kept-alive
// connection the server let go meanwhile is sent again on a new one. Prints
// per level the sales per second, the median and 99th percentile of a sale's
// time as the integrating system waits for it (the simulator's loopback
// round trip included), the busy refusals and the time until each came.
// Not a test: prints the figures of each round and the median per level;
// exits 2 when a level of more connections sells per second (median) more
// than 5 % less than one connection (the rounds of one level differ by as
// much on a loaded machine). The main thread runs every sale's checkout and
// emission steps and is nearly saturated at one connection already: more
// connections keep it busy, they cannot make it sell more.
//
//   kestro_composition_venda_rest_benchmark [--segundos N] [--conexoes 1,8,64] [--rodadas N] [--sem-retry-after]
//                                            (default 10 s per level, 3 rounds of the levels in turn)
//   taskset -c 0 kestro_composition_venda_rest_benchmark                          (on one CPU)
#include <QApplication>
#include <QElapsedTimer>
#include <QMap>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "composition/tests/ProgramaRESTFiscalTeste.h"
#include "testsupport/ClientesHTTP.h"

using namespace Kestro::Teste;

namespace {

struct TMedida {
    double VendasPorSegundo = 0, MedianaMs = 0, P99Ms = 0, RecusaMedianaMs = 0, RecusaP99Ms = 0;
    long Recusas = 0, Falhas = 0;
};

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

TMedida Medir(TProgramaRESTFiscal& p, const QString& prefixo, int conexoes, int segundos, bool respeitarRetryAfter) {
    std::atomic<bool> parar = false;
    std::atomic<int> terminados = 0;
    std::atomic<long> recusas = 0, falhas = 0;
    std::vector<std::vector<float>> tempos(static_cast<size_t>(conexoes)), tempoRecusas(static_cast<size_t>(conexoes));
    const TCabecalhosHTTP cabecalhos{{"Authorization", ("Bearer " + TProgramaREST::Token).toUtf8()},
                                     {"Content-Type", "application/json"}};
    std::vector<std::thread> clientes;
    for (int c = 0; c < conexoes; ++c)
        clientes.emplace_back([&, c] {
            auto conexao = std::make_unique<TConexaoKeepAlive>(p.Porta);
            int n = 0;
            QElapsedTimer t;
            while (!parar) {
                if (!conexao->Conectada()) conexao = std::make_unique<TConexaoKeepAlive>(p.Porta);
                const QByteArray corpo = CorpoVendaFiscal(QStringLiteral("%1-%2-%3").arg(prefixo).arg(c).arg(n), 5);
                t.start();
                TRespostaHTTPBruta r = conexao->Enviar("POST", "/api/venda", corpo, cabecalhos, 120000);
                // A kept-alive connection the server let go while the client waited: sent again on a new one.
                if (r.Status == 0) {
                    conexao = std::make_unique<TConexaoKeepAlive>(p.Porta);
                    r = conexao->Enviar("POST", "/api/venda", corpo, cabecalhos, 120000);
                }
                const float ms = float(t.nsecsElapsed()) / 1e6f;
                if (r.Status == 200) {
                    tempos[size_t(c)].push_back(ms);
                    ++n;
                } else if (r.Status == 503) {
                    tempoRecusas[size_t(c)].push_back(ms);
                    ++recusas;
                    const int espera = r.Cabecalhos.value("retry-after").toInt();
                    if (respeitarRetryAfter && espera > 0)
                        for (int i = 0; i < espera * 20 && !parar; ++i)
                            std::this_thread::sleep_for(std::chrono::milliseconds(50));
                } else {
                    ++falhas;
                    if (falhas <= 3)
                        std::fprintf(stderr, "venda %s-%d-%d: %ld %s\n", qPrintable(prefixo), c, n, r.Status,
                                     r.Corpo.left(300).constData());
                    ++n;
                }
            }
            ++terminados;
        });
    // The main thread serves the hand-offs meanwhile.
    QElapsedTimer relogio;
    relogio.start();
    ServirEventosEParar(qint64(segundos) * 1000, parar, terminados, conexoes);
    const double decorridos = double(relogio.nsecsElapsed()) / 1e9;
    for (std::thread& c : clientes)
        c.join();
    std::vector<float> todos, todasRecusas;
    for (int c = 0; c < conexoes; ++c) {
        todos.insert(todos.end(), tempos[size_t(c)].begin(), tempos[size_t(c)].end());
        todasRecusas.insert(todasRecusas.end(), tempoRecusas[size_t(c)].begin(), tempoRecusas[size_t(c)].end());
    }
    TMedida m;
    m.VendasPorSegundo = double(todos.size()) / decorridos;
    m.MedianaMs = Percentil(todos, 50);
    m.P99Ms = Percentil(todos, 99);
    m.RecusaMedianaMs = Percentil(todasRecusas, 50);
    m.RecusaP99Ms = Percentil(todasRecusas, 99);
    m.Recusas = recusas;
    m.Falhas = falhas;
    return m;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int segundos = OpcaoInteira(args, QStringLiteral("--segundos"), 10);
    const bool respeitar = !args.contains(QStringLiteral("--sem-retry-after"));
    QList<int> niveis{1, 8, 64};
    if (const qsizetype n = args.indexOf(QStringLiteral("--conexoes")); n >= 0 && n + 1 < args.size()) {
        niveis.clear();
        for (const QString& c : args.at(n + 1).split(u','))
            niveis << std::max(1, c.toInt());
    }
    TProgramaRESTFiscal p;
    if (!p.IniciarComDia()) {
        std::fprintf(stderr, "programa nao iniciou\n");
        return 1;
    }
    const int rodadas = OpcaoInteira(args, QStringLiteral("--rodadas"), 3);
    (void)Medir(p, QStringLiteral("AQUECIMENTO"), 1, 1, true);
    std::printf("%-7s %-9s %10s %12s %10s %9s %14s %12s %7s\n", "rodada", "conexoes", "vendas/s", "mediana ms", "p99 ms",
                "recusas", "recusa med ms", "recusa p99", "falhas");
    // The levels in turn, round after round: the store grows and the machine's load drifts alike for all.
    QMap<int, std::vector<double>> porNivel;
    for (int rodada = 1; rodada <= rodadas; ++rodada)
        for (const int conexoes : niveis) {
            const TMedida m =
                Medir(p, QStringLiteral("B%1-%2").arg(rodada).arg(conexoes), conexoes, segundos, respeitar);
            std::printf("%-7d %-9d %10.1f %12.1f %10.1f %9ld %14.2f %12.2f %7ld\n", rodada, conexoes, m.VendasPorSegundo,
                        m.MedianaMs, m.P99Ms, m.Recusas, m.RecusaMedianaMs, m.RecusaP99Ms, m.Falhas);
            std::fflush(stdout);
            porNivel[conexoes].push_back(m.VendasPorSegundo);
        }
    std::printf("mediana das rodadas:");
    int abaixo = 0;
    const double umaConexao = porNivel.contains(1) ? Mediana(porNivel[1]) : 0;
    for (auto i = porNivel.begin(); i != porNivel.end(); ++i) {
        const double v = Mediana(i.value());
        std::printf("  %d conexoes %.1f vendas/s", i.key(), v);
        if (i.key() > 1 && umaConexao > 0 && v < 0.95 * umaConexao) ++abaixo;
    }
    std::printf("\n");
    return abaixo == 0 ? 0 : 2;
}
