// The reconciliation panel over N requests of N sales the SEFAZ simulator
// authorised, each registered through the panel's own send and every second
// one cancelled by a registered 110751: the time of the store's listing
// (every row re-verified through its hashes) and of the painted list in the
// panel window, both on the main thread: wall time and the process's CPU
// time (steadier on a shared machine). "--pedidos=N" sets N (1000).
#include <QApplication>
#include <QElapsedTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <gtest/gtest.h>

#include "econf/PainelEConfFireDAC.h"
#include "econf/telas/TelaPainelEConf.h"
#include "econf/tests/FixtureEConf.h"

namespace {

int GPedidos = 1000;
constexpr int Rodadas = 5;

// The process's CPU time so far, in ms.
double CPUms() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double Mediana(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

QString TextoRodadas(const QList<double>& v) {
    QStringList t;
    for (double x : v)
        t << QString::number(x, 'f', 0);
    return t.join(QStringLiteral(", "));
}

} // namespace

namespace Kestro::PDV::Fiscal {
namespace {

class BenchPainelEConf : public Teste::FixtureEConf {
protected:
    TOperacoesEnvioPainelEConf Envio() {
        return TOperacoesEnvioPainelEConf(FConexao, {}, {}, QStringLiteral("Kestro 1.0"), &FNFe, FContexto);
    }
};

TEST_F(BenchPainelEConf, ListagemEListaPintada) {
    QElapsedTimer preparo;
    preparo.start();
    for (int i = 0; i < GPedidos; ++i) {
        if (i > 0) Vender(QStringLiteral("VB%1").arg(i), QStringLiteral("B%1-").arg(i));
        if (HasFatalFailure()) return;
        const TPedidoEConf p = Registro().Solicitar(Pedido());
        ASSERT_TRUE(Envio().Enviar(p.ID, false).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
        if (i % 2 == 0) {
            ASSERT_TRUE(Envio().Enviar(p.ID, true).startsWith(QStringLiteral("Registro confirmado e vinculado.")));
        }
        if ((i + 1) % 50 == 0) {
            std::printf("preparados %d de %d\n", i + 1, GPedidos);
            std::fflush(stdout);
        }
    }
    const double segundosPreparo = preparo.elapsed() / 1000.0;

    TPainelEConfFireDAC painel(FConexao, FContexto);
    QList<double> listagem, cpuListagem;
    for (int r = 0; r < Rodadas; ++r) {
        QElapsedTimer t;
        t.start();
        const double cpu = CPUms();
        const QList<TResumoPainelEConf> linhas = painel.Listar();
        listagem.append(t.nsecsElapsed() / 1e6);
        cpuListagem.append(CPUms() - cpu);
        ASSERT_EQ(linhas.size(), GPedidos);
        int canceladas = 0;
        for (const TResumoPainelEConf& l : linhas) {
            ASSERT_TRUE(l.Integro) << l.Diagnostico.toStdString();
            ASSERT_EQ(l.Estado.toStdString(), "REGISTRADO");
            if (l.EstadoCancelamento == QStringLiteral("REGISTRADO")) ++canceladas;
        }
        ASSERT_EQ(canceladas, (GPedidos + 1) / 2);
    }

    // The window as the operator gets it (as Exibir does: listed and filled, then shown) and painted.
    QList<double> pintura, cpuPintura;
    for (int r = 0; r < Rodadas; ++r) {
        TFrmPainelEConf tela(
            nullptr, [&painel] { return painel.Listar(); }, [](const QString&, bool) { return QString(); }, {},
            [](const QString&, bool) { return QString(); });
        tela.DefinirContexto(FContexto);
        tela.resize(1024, 700);
        QElapsedTimer t;
        t.start();
        const double cpu = CPUms();
        tela.Atualizar();
        tela.show();
        tela.repaint();
        QApplication::processEvents();
        pintura.append(t.nsecsElapsed() / 1e6);
        cpuPintura.append(CPUms() - cpu);
        ASSERT_EQ(tela.EventosConciliacao->topLevelItemCount(), GPedidos);
    }

    const double l = Mediana(listagem), p = Mediana(pintura);
    std::printf("rodadas Listar (ms): %s\nrodadas lista pintada (ms): %s\n", qPrintable(TextoRodadas(listagem)),
                qPrintable(TextoRodadas(pintura)));
    std::printf("pedidos %d (canceladas %d), preparo %.1f s\n", GPedidos, (GPedidos + 1) / 2, segundosPreparo);
    std::printf("Listar (cada linha reconferida): mediana %.1f ms de %d, %.3f ms por linha\n", l, Rodadas,
                l / GPedidos);
    std::printf("lista pintada (Listar + preencher + pintar): mediana %.1f ms de %d, %.3f ms por linha\n", p, Rodadas,
                p / GPedidos);
    std::printf("tempo de CPU (mediana): Listar %.1f ms, lista pintada %.1f ms\n", Mediana(cpuListagem),
                Mediana(cpuPintura));
}

} // namespace
} // namespace Kestro::PDV::Fiscal

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        if (a.startsWith(QStringLiteral("--pedidos="))) GPedidos = std::max(1, a.mid(10).toInt());
    }
    return RUN_ALL_TESTS();
}
