// Time to build and write one NFC-e of 1, 20 and 500 items (the writer's
// cost should grow linearly with the items). Prints one line per size:
// microseconds per document for building the object tree and for writing
// it, and the writing time per item.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>
#include <utility>
#include <vector>

#include "nfce/document/writer/NFeXmlWriter.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

struct TMedida {
    double MontarUs = 0;
    double EscreverUs = 0;
    qsizetype Bytes = 0;
};

TMedida Medir(int itens, int repeticoes) {
    TMedida m;
    qint64 montar = 0;
    qint64 escrever = 0;
    for (int r = 0; r < repeticoes; ++r) {
        QElapsedTimer t;
        t.start();
        TNFe nfe;
        Teste::PreencherVenda(nfe, itens);
        montar += t.nsecsElapsed();
        t.restart();
        TNFeXmlWriter w(nfe);
        w.TimeZoneConf.ModoDeteccao = tzManual;
        w.TimeZoneConf.TimeZoneStr = QStringLiteral("-03:00");
        w.GerarXml();
        const QString xml = w.Xml();
        escrever += t.nsecsElapsed();
        m.Bytes = xml.toUtf8().size();
    }
    m.MontarUs = static_cast<double>(montar) / repeticoes / 1000.0;
    m.EscreverUs = static_cast<double>(escrever) / repeticoes / 1000.0;
    return m;
}

} // namespace

// With --itens N [--repeticoes R]: that size only (for a profiler's count per document).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    auto opcao = [&](const char* nome, int padrao) {
        const auto i = args.indexOf(QString::fromLatin1(nome));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : padrao;
    };
    std::vector<std::pair<int, int>> tamanhos{{1, 2000}, {20, 300}, {500, 20}};
    if (const int itens = opcao("--itens", 0); itens > 0)
        tamanhos = {{itens, opcao("--repeticoes", 100)}};
    Medir(20, 20); // warm-up
    std::printf("%6s %12s %14s %16s %10s\n", "itens", "montar (us)", "escrever (us)", "por item (us)", "bytes");
    for (const auto& [itens, repeticoes] : tamanhos) {
        const TMedida m = Medir(itens, repeticoes);
        std::printf("%6d %12.1f %14.1f %16.2f %10lld\n", itens, m.MontarUs, m.EscreverUs, m.EscreverUs / itens,
                    static_cast<long long>(m.Bytes));
    }
    return 0;
}
