// Time of one password check at the till (the operator and supervisor
// screens), and of making the stored form (a user written by the demonstration
// shop, the back-office import, the REST upload). Prints the parameters of
// the stored form, then the median and the slowest of each over `--vezes`
// runs (30 by default), in milliseconds.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "foundation/core/SenhaArmazenada.h"

namespace {

struct TTempos {
    double Mediana = 0, Maximo = 0;
};

template <typename F>
TTempos Medir(int vezes, F&& operacao) {
    std::vector<double> ms;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer t;
        t.start();
        operacao();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int vezes = 30;
    const QStringList args = app.arguments();
    if (const qsizetype i = args.indexOf(QStringLiteral("--vezes")); i >= 0 && i + 1 < args.size())
        vezes = std::max(1, args.at(i + 1).toInt());

    const QString senha = QStringLiteral("Caixa-2026");
    const QString guardada = Kestro::FormaArmazenadaSenha(senha);
    std::printf("forma armazenada: %s (%lld caracteres)\n",
                guardada.left(guardada.indexOf(u'$', 16)).toLatin1().constData(),
                static_cast<long long>(guardada.size()));
    (void)Kestro::SenhaConfere(guardada, senha); // warm-up

    bool todas = true;
    const TTempos certa =
        Medir(vezes, [&] { todas = Kestro::SenhaConfere(guardada, QStringLiteral("CAIXA-2026")) && todas; });
    const TTempos errada =
        Medir(vezes, [&] { todas = !Kestro::SenhaConfere(guardada, QStringLiteral("Caixa-2025")) && todas; });
    const TTempos gravar = Medir(vezes, [&] { (void)Kestro::FormaArmazenadaSenha(senha); });
    std::printf("%-26s %12s %12s\n", "operacao", "mediana (ms)", "maximo (ms)");
    std::printf("%-26s %12.1f %12.1f\n", "conferir senha certa", certa.Mediana, certa.Maximo);
    std::printf("%-26s %12.1f %12.1f\n", "conferir senha errada", errada.Mediana, errada.Maximo);
    std::printf("%-26s %12.1f %12.1f\n", "gerar forma armazenada", gravar.Mediana, gravar.Maximo);
    return todas ? 0 : 1;
}
