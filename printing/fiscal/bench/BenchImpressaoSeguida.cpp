// A print right after another, on a network printer that takes every job
// and never answers its status: how long each print call takes after a
// pause, with the status read of the print before still running. Two roads,
// interleaved round by round in one run:
//   antiga  the probe holds the port for its whole read (the clone does not
//           yield), so the next print waits for it;
//   nova    the probe gives the port up to the print that asks for it.
// Two job sizes: a short receipt and a long one. Figures: the median of the
// rounds for each pause (ms), one line per size and road.
//
//   kestro_printing_fiscal_bench [--rodadas N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "printing/PosPrinter.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro::PDV;

namespace {

// The pauses of the measurement before each print after the first.
const int Pausas[] = {300, 0, 500, 1000, 1400, 1600};

// The probe as it was: the clone keeps the port through its read.
void SondaAntiga(const Impressao::TKacPosPrinter& impressora) {
    std::shared_ptr<Impressao::TKacPosPrinter> sonda = impressora.CriarCloneSondaStatus();
    sonda->Device().CedePorta = false;
    QThreadPool::globalInstance()->start([sonda] {
        try {
            (void)sonda->LerStatusImpressora(1);
        } catch (...) {
        }
    });
}

void Esperar(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One road's sequence: a print, then one after each pause; each print's
// time in ms (the first one's included, first in the list).
std::vector<double> Sequencia(Impressao::TKacPosPrinter& impressora, const QString& texto, bool nova) {
    std::vector<double> tempos;
    for (int i = 0; i <= int(std::size(Pausas)); ++i) {
        if (i > 0) Esperar(Pausas[i - 1]);
        QElapsedTimer t;
        t.start();
        impressora.Imprimir(texto);
        if (nova)
            Fiscal::IniciarConferenciaAposImpressao(impressora, {});
        else
            SondaAntiga(impressora);
        tempos.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    // Every read of this sequence over before the other road starts.
    QThreadPool::globalInstance()->waitForDone();
    Esperar(50);
    return tempos;
}

double Mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int rodadas = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--rodadas") == 0) rodadas = std::max(1, std::atoi(argv[i + 1]));

    Impressao::Teste::TImpressoraTcpTeste periferico; // takes every byte, answers nothing
    Impressao::TKacPosPrinter impressora;
    impressora.SetModelo(Impressao::ppEscPosEpson);
    impressora.SetPorta(periferico.Porta());
    impressora.ControlePorta = true;

    const struct {
        const char* Nome;
        QString Texto;
    } tamanhos[] = {
        {"curto (1,5 KB)", QString(30, u'x').append(u'\n').repeated(48)},
        {"longo (48 KB)", QString(47, u'x').append(u'\n').repeated(1024)},
    };
    std::printf("Impressao logo apos outra, impressora que aceita o trabalho e nunca responde ao status\n");
    std::printf("%d rodadas, estradas intercaladas; mediana por pausa (ms)\n\n", rodadas);
    std::printf("%-16s %-7s %9s", "tamanho", "estrada", "primeira");
    for (const int p : Pausas) std::printf(" %8s", (QByteArray::number(p) + " ms").constData());
    std::printf("\n");
    for (const auto& t : tamanhos) {
        std::vector<std::vector<double>> antiga(std::size(Pausas) + 1), nova(std::size(Pausas) + 1);
        for (int r = 0; r < rodadas; ++r)
            for (const bool estradaNova : {false, true}) {
                const std::vector<double> tempos = Sequencia(impressora, t.Texto, estradaNova);
                for (size_t i = 0; i < tempos.size(); ++i) (estradaNova ? nova : antiga)[i].push_back(tempos[i]);
            }
        for (const bool estradaNova : {false, true}) {
            std::printf("%-16s %-7s", t.Nome, estradaNova ? "nova" : "antiga");
            for (const auto& v : estradaNova ? nova : antiga) std::printf(" %8.1f", Mediana(v));
            std::printf("\n");
        }
    }
    return 0;
}
