// Cost of a sending round (not a test: run it by hand). N pending coupons of
// ten items each, with a payment form, in the migrated local database
// (embedded) are sent to a back office on a loopback Firebird server in one
// round. Reports coupons per second and, per coupon, the time on the local
// database and on the back office as the round measures them.
//
//   KESTRO_BINARY_DIR=build/dev KESTRO_SOURCE_DIR=. build/dev/bin/kestro_backoffice_envio_bench [--cupons N]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <gtest/gtest.h>

#include "backoffice/EnvioCupom.h"
#include "backoffice/ModuloEnvio.h"
#include "testsupport/backoffice/RetaguardaTeste.h"

namespace Kestro::Teste {
namespace {

int Cupons() {
    const QStringList a = QCoreApplication::arguments();
    const qsizetype i = a.indexOf(QStringLiteral("--cupons"));
    return i >= 0 && i + 1 < a.size() ? a[i + 1].toInt() : 1000;
}

class BenchEnvioRetaguarda : public FixtureRetaguarda {
protected:
    bool RetaguardaRemota() const override { return true; }
};

TEST_F(BenchEnvioRetaguarda, MilCuponsDeDezItens) {
    using namespace Kestro::PDV::IntegracaoRetaguarda;
    const int n = Cupons();
    for (int p = 1; p <= 10; ++p)
        InserirProdutoRetaguarda(*FRet, p);
    GarantirIdentidadeInstalacao(*FLocal);
    const QDateTime inicio(QDate(2026, 3, 10), QTime(8, 0, 0));
    TCupomTeste c;
    c.Itens.clear();
    for (int p = 1; p <= 10; ++p)
        c.Itens.push_back(TItemCupomTeste{p, "1", "1"});
    c.Finalizadoras = {{1, "10", "0"}};
    for (int i = 0; i < n; ++i) {
        c.Emissao = inicio.addSecs(i * 7);
        c.Coo = i + 1;
        InserirCupomLocal(*FLocal, c);
    }
    TTemposEnvio tempos;
    TAmbienteEnvio ambiente;
    ambiente.NumeroTerminal = [] { return 1; };
    ambiente.RegistrarLog = [](const QString& t) { std::printf("%s\n", t.toUtf8().constData()); };
    ambiente.Tempos = &tempos;
    QElapsedTimer relogio;
    relogio.start();
    const bool ok = TDtmEnviarDadosIntegracao::SincronizarRetaguarda(
        [this](BancoDados::TParametrosConexao& p, bool remoto) {
            p = remoto ? FRetParametros : FLocalBanco.Parametros();
        },
        ambiente);
    const double segundos = double(relogio.nsecsElapsed()) / 1e9;
    ASSERT_TRUE(ok);
    ASSERT_EQ(Contagem(*FRet, QStringLiteral("select count(*) from TBCUPOMFISCALITEM")), n * 10);
    const auto ms = [n](std::chrono::nanoseconds t) { return double(t.count()) / 1e6 / n; };
    std::printf("cupons: %d de 10 itens\nrodada: %.2f s, %.1f cupons/s\npor cupom: %.2f ms local, %.2f ms retaguarda, "
                "%.2f ms total\n",
                n, segundos, n / segundos, ms(tempos.Local), ms(tempos.Retaguarda), segundos * 1000 / n);
}

} // namespace
} // namespace Kestro::Teste
