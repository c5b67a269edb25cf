// Sequential integrated sales over the local REST service of the real
// program: POST "/api/venda" of 5-item sales paid in cash, each NFC-e
// authorised by the SEFAZ simulator answering at once, the DANFE printed to
// a loopback printer. Prints sales per second and the time of one sale as
// the integrating system waits for it (the simulator's loopback round trip
// included). Not a test: prints the figures.
//
//   kestro_composition_venda_rest_benchmark [sales]      (default 100)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

#include "composition/tests/ProgramaRESTFiscalTeste.h"

using namespace Kestro::Teste;

namespace {

// One call on a thread of its own while the main thread serves the hand-offs.
TRespostaREST Vender(TProgramaRESTFiscal& p, const QString& pedido) {
    TRespostaREST r;
    bool pronto = false;
    std::thread t([&] {
        r = ChamarDeOutraThread(p.Porta, "POST", QStringLiteral("/api/venda"), CorpoVendaFiscal(pedido, 5));
        pronto = true;
    });
    while (!pronto)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    t.join();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int vendas = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    TProgramaRESTFiscal p;
    if (!p.IniciarComDia()) {
        std::fprintf(stderr, "programa nao iniciou\n");
        return 1;
    }
    for (int i = 0; i < 3; ++i) // warm-up, not counted
        (void)Vender(p, QStringLiteral("AQUECIMENTO-%1").arg(i));
    std::vector<double> tempos;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < vendas; ++i) {
        QElapsedTimer t;
        t.start();
        const TRespostaREST r = Vender(p, QStringLiteral("BENCH-%1").arg(i));
        tempos.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (r.Status != 200) {
            std::fprintf(stderr, "venda %d: %d %s\n", i, r.Status, r.Corpo.constData());
            return 1;
        }
    }
    const double segundos = static_cast<double>(total.nsecsElapsed()) / 1e9;
    std::sort(tempos.begin(), tempos.end());
    std::printf("vendas: %d em %.2f s: %.1f vendas/s\n", vendas, segundos, vendas / segundos);
    std::printf("tempo por venda (ms): mediana %.1f, p95 %.1f, minimo %.1f, maximo %.1f\n", tempos[tempos.size() / 2],
                tempos[std::min(tempos.size() - 1, tempos.size() * 95 / 100)], tempos.front(), tempos.back());
    return 0;
}
