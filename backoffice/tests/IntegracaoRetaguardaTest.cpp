// The load slot and its coordinator (one load at a time, the completion on
// the main thread, the stop that drops it) and the integration module that
// schedules the sending rounds and the loads.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <semaphore>

#include "backoffice/ModuloIntegracao.h"
#include "backoffice/import/CargaCadastros.h"
#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::IntegracaoRetaguarda;

namespace {

// Expected by the slot tests and by the module test alike: both refuse a synchronous refresh with
// this same text.
const char CargaEmAndamento[] = "Ja existe uma carga de cadastros em andamento. Aguarde sua conclusao.";

// Runs the main thread's queue until `feito` or 5 s.
template <typename F>
bool Aguardar(F feito) {
    // Completions arrive through the main thread's event queue, so a plain sleep would hold them
    // back; each turn drains events, then leaves the worker 2 ms. The closing call to `feito`
    // decides the result, so a condition met right at the deadline still counts, and `feito` must
    // bear being called again after it was true.
    QElapsedTimer t;
    t.start();
    while (!feito() && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return feito();
}

TEST(CargaSegundoPlano, UmaCargaPorVezEUmaConclusao) {
    TCargaSegundoPlano carga;
    // Starts at 0, so the job blocks in acquire and the slot stays taken until the test releases
    // it.
    std::binary_semaphore liberar(0);
    std::atomic<int> trabalhos{0};
    QStringList conclusoes;
    const auto trabalho = [&] {
        ++trabalhos;
        liberar.acquire();
    };
    const auto conclusao = [&](const QString& erro) { conclusoes << erro; };
    // A request without a job is refused and leaves the slot free for the next one.
    EXPECT_FALSE(carga.Solicitar(nullptr, conclusao));
    EXPECT_FALSE(carga.EmExecucao());
    EXPECT_TRUE(carga.Solicitar(trabalho, conclusao));
    // Refused, not queued: after the release the job has run once and there is one completion.
    EXPECT_FALSE(carga.Solicitar(trabalho, conclusao));
    // The synchronous refresh is refused while it runs.
    EXPECT_RECUSA(AtualizarCadastrosSincrono(
                      false, [&](const std::function<void()>& t) { return carga.ExecutarSincrono(t); }, [] {}, [] {}),
                  EInvalidOpException, CargaEmAndamento);
    liberar.release();
    ASSERT_TRUE(Aguardar([&] { return !conclusoes.isEmpty(); }));
    EXPECT_EQ(trabalhos.load(), 1);
    // One entry with no text: the job ended without an error.
    EXPECT_EQ(conclusoes, QStringList{QString()});
    EXPECT_FALSE(carga.EmExecucao());
    // Accepted once the completion has run.
    int importacoes = 0;
    // The import runs inside the call, with no turn of the event loop, so the counter can be
    // checked right after it.
    AtualizarCadastrosSincrono(
        false, [&](const std::function<void()>& t) { return carga.ExecutarSincrono(t); }, [&] { ++importacoes; },
        [] {});
    EXPECT_EQ(importacoes, 1);
    // The slot is free here; true as the first argument is enough for the refusal.
    EXPECT_RECUSA(AtualizarCadastrosSincrono(
                      true, [&](const std::function<void()>& t) { return carga.ExecutarSincrono(t); }, [] {}, [] {}),
                  EInvalidOpException, CargaEmAndamento);
}

TEST(CargaSegundoPlano, ErrosViramTextoDaConclusaoELiberamACarga) {
    TCargaSegundoPlano carga;
    QStringList conclusoes;
    const auto conclusao = [&](const QString& erro) { conclusoes << erro; };
    // The job throws on the worker; the exception must not leave that thread, and reaches the
    // completion as class name, colon and message.
    ASSERT_TRUE(
        carga.Solicitar([] { throw EArgumentException(QStringLiteral("Terminal da carga invalido")); }, conclusao));
    ASSERT_TRUE(Aguardar([&] { return conclusoes.size() == 1; }));
    EXPECT_EQ(conclusoes[0], "EArgumentException: Terminal da carga invalido");
    // Something outside the standard family still ends the load.
    ASSERT_TRUE(carga.Solicitar([] { throw 42; }, conclusao));
    // ASSERT rather than EXPECT, because index 1 is read next.
    ASSERT_TRUE(Aguardar([&] { return conclusoes.size() == 2; }));
    // An int carries neither class name nor message, so a fixed text takes their place.
    EXPECT_EQ(conclusoes[1], "Falha desconhecida na carga de cadastros");
    EXPECT_FALSE(carga.EmExecucao());
}

TEST(CargaSegundoPlano, ParadaDescartaConclusaoEnfileirada) {
    TCargaSegundoPlano carga;
    int conclusoes = 0;
    std::atomic<bool> fim{false};
    // The loop below sleeps without processing events. Aguardar in its place would deliver the
    // completion and leave nothing for the stop to drop.
    ASSERT_TRUE(carga.Solicitar([&] { fim = true; }, [&](const QString&) { ++conclusoes; }));
    // The worker ends and queues its completion; the main thread has not run it.
    while (!carga.Encerrada())
        QThread::msleep(2);
    carga.SolicitarParada();
    // After the stop request both entrances are shut, the background and the synchronous one,
    // although the job itself has ended.
    EXPECT_FALSE(carga.Solicitar([] {}, [](const QString&) {}));
    EXPECT_FALSE(carga.ExecutarSincrono([] {}));
    // Gives the queued completion its chance to run; the stop requested before it must have
    // cancelled its effect.
    QCoreApplication::processEvents();
    EXPECT_EQ(conclusoes, 0);
    // The end of the worker and the release of the slot are separate steps: Encerrada was already
    // true, yet the slot stays taken because its completion was dropped. Parar is what frees it.
    EXPECT_TRUE(carga.EmExecucao());
    carga.Parar();
    QCoreApplication::processEvents();
    EXPECT_EQ(conclusoes, 0);
    EXPECT_FALSE(carga.EmExecucao());
    EXPECT_TRUE(fim.load());
}

TEST(CargaSegundoPlano, ConclusaoRecarregaERegistraLeitura) {
    QStringList log;
    QStringList ordem;
    const auto registrar = [&](const QString& t) { log << t; };
    // No error text: the reload runs first and the reading is recorded after it.
    ConcluirCargaCadastros(
        false, QString(), [&] { ordem << "recarregar"; }, registrar, [&] { ordem << "leitura"; });
    EXPECT_EQ(ordem, (QStringList{"recarregar", "leitura"}));
    // An error text skips both the reload and the reading and goes to the log behind a fixed
    // prefix.
    ConcluirCargaCadastros(
        false, QStringLiteral("X: falhou"), [&] { ordem << "nao"; }, registrar, [&] { ordem << "nao"; });
    // A failing reload is caught and logged by its message alone, and the reading is not recorded,
    // since the new data did not take effect.
    ConcluirCargaCadastros(
        false, QString(), [] { throw EInvalidOpException(QStringLiteral("sem banco")); }, registrar,
        [&] { ordem << "nao"; });
    // True as the first argument ends the call at once: the error text is not logged and the empty
    // callbacks are not needed.
    ConcluirCargaCadastros(true, QStringLiteral("ignorado"), {}, registrar, {});
    EXPECT_EQ(ordem.size(), 2);
    EXPECT_EQ(log, (QStringList{"Erro ao receber dados em segundo plano: X: falhou",
                                "Erro ao atualizar parametros apos carga: sem banco"}));
}

// The callbacks capture `this`, so a flag changed later is seen by the module, and the object must
// stay in place and outlive it. The tests declare it before the module, which is therefore
// destroyed first. The defaults let the integration run.
struct TAmbienteModulo {
    bool Validacao = false, Bloqueio = false, Ativa = true;
    QStringList DTX, DRX;
    int Leituras = 0;
    TDisponibilidadeIntegracao Disponibilidade() {
        TDisponibilidadeIntegracao d;
        d.ValidacaoLocal = [this] { return Validacao; };
        d.ComandosBloqueados = [this] { return Bloqueio; };
        d.IntegracaoAtiva = [this] { return Ativa; };
        d.NumeroTerminal = [] { return 7; };
        d.RegistrarDTX = [this](const QString& t) { DTX << t; };
        d.RegistrarDRX = [this](const QString& t) { DRX << t; };
        d.RegistrarLeitura = [this] { ++Leituras; };
        return d;
    }
};

TEST(ModuloIntegracao, RodadasUmaDeCadaVezEParadaEmDuasFases) {
    TAmbienteModulo a;
    TDtmIntegracao m(a.Disponibilidade());
    // The timer runs from construction, before any operation is configured.
    EXPECT_TRUE(m.TimerEnvio().isActive());
    EXPECT_EQ(m.TimerEnvio().interval(), 30000);
    m.EnviarDados(); // nothing configured: nothing runs
    EXPECT_FALSE(m.EnvioEmExecucao());

    std::binary_semaphore liberar(0);
    std::atomic<int> rodadas{0};
    // In order: the sending round, the import and the reload of a refresh on demand, the filling
    // of both connections' parameters, and the background load. The last two stay empty because
    // this test asks for no load.
    m.ConfigurarOperacoes(
        [&] {
            ++rodadas;
            liberar.acquire();
        },
        [] {}, [] {}, {}, {});
    m.EnviarDados();
    ASSERT_TRUE(Aguardar([&] { return rodadas.load() == 1; }));
    // A tick while the round runs starts nothing and logs nothing.
    m.TimerEnvio().setInterval(1);
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 50)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    m.EnviarDados();
    EXPECT_TRUE(m.EnvioEmExecucao());
    // Closing while it runs: the first call leaves the round in place.
    m.PararEnvio();
    // The timer stops at once, but the round is only reported as ended when its operation returns.
    EXPECT_FALSE(m.TimerEnvio().isActive());
    EXPECT_FALSE(m.EnvioEncerrado());
    // No load was requested in this test; the blocked round alone refuses the refresh.
    EXPECT_RECUSA(m.AtualizarCadastrosAgora(), EInvalidOpException, CargaEmAndamento);
    liberar.release();
    ASSERT_TRUE(Aguardar([&] { return m.EnvioEncerrado(); }));
    // The second call comes after the round has ended; a later send then starts nothing, so the
    // count stays at 1.
    m.PararEnvio();
    m.EnviarDados();
    EXPECT_FALSE(m.EnvioEmExecucao());
    EXPECT_EQ(rodadas.load(), 1);
    EXPECT_TRUE(a.DTX.isEmpty());
}

TEST(ModuloIntegracao, IndisponivelNaoEnviaNemCarregaMasAtualizaSobDemanda) {
    struct TCaso {
        bool Validacao, Bloqueio, Ativa;
    };
    // Each case spoils one condition and keeps the other two favourable, so each is shown to block
    // sending and loading by itself.
    for (const TCaso c : {TCaso{true, false, true}, TCaso{false, true, true}, TCaso{false, false, false}}) {
        TAmbienteModulo a;
        a.Validacao = c.Validacao;
        a.Bloqueio = c.Bloqueio;
        a.Ativa = c.Ativa;
        TDtmIntegracao m(a.Disponibilidade());
        int rodadas = 0, cargas = 0, importacoes = 0, recargas = 0;
        m.ConfigurarOperacoes(
            [&] { ++rodadas; }, [&] { ++importacoes; }, [&] { ++recargas; },
            [](BancoDados::TParametrosConexao&, BancoDados::TParametrosConexao&) {},
            [&](const BancoDados::TParametrosConexao&, const BancoDados::TParametrosConexao&, int) { ++cargas; });
        m.EnviarDados();
        m.ReceberDadosSegundoPlano();
        EXPECT_FALSE(m.EnvioEmExecucao());
        // The refresh on demand does not look at those conditions: it imports and reloads once in
        // every case.
        m.AtualizarCadastrosAgora();
        QCoreApplication::processEvents();
        EXPECT_EQ(rodadas + cargas, 0);
        EXPECT_EQ(importacoes, 1);
        EXPECT_EQ(recargas, 1);
    }
}

TEST(ModuloIntegracao, CargaEmSegundoPlanoComCopiasERegistroDaLeitura) {
    TAmbienteModulo a;
    TDtmIntegracao m(a.Disponibilidade());
    std::atomic<int> terminal{0};
    int recargas = 0;
    m.ConfigurarOperacoes(
        {}, {}, [&] { ++recargas; },
        [](BancoDados::TParametrosConexao& l, BancoDados::TParametrosConexao& r) {
            l.Banco = QStringLiteral("local.fdb");
            r.Banco = QStringLiteral("retaguarda.fdb");
        },
        [&](const BancoDados::TParametrosConexao& l, const BancoDados::TParametrosConexao& r, int t) {
            // The terminal is stored only when both paths arrive in their own parameter, so the 7
            // checked below proves the order of the connections as well as the number.
            if (l.Banco == "local.fdb" && r.Banco == "retaguarda.fdb") terminal = t;
        });
    m.ReceberDadosSegundoPlano();
    // No event has been processed since the first request, so its completion cannot have run and
    // the slot is still taken, even if the job is already done.
    m.ReceberDadosSegundoPlano();
    // The reading is the last step of the completion, so once it is counted the reload has run
    // too.
    ASSERT_TRUE(Aguardar([&] { return a.Leituras == 1; }));
    EXPECT_EQ(terminal.load(), 7);
    EXPECT_EQ(recargas, 1);
    EXPECT_TRUE(a.DRX.isEmpty());
}

TEST(ModuloIntegracao, ListasDeParametrosDasDuasConexoes) {
    // The first argument picks the remote or the local list; besides the values passed in, the
    // character set changes with it.
    const QStringList remota = PreencherParametrosFirebird(true, "sysdba", "segredo", "10.0.0.5", 3050, "C:\\RET.FDB");
    const QStringList local = PreencherParametrosFirebird(false, "sysdba", "segredo", "127.0.0.1", 3051, "PDV.FDB");
    EXPECT_EQ(remota, (QStringList{"DriverID=FB", "OSAuthent=No", "Protocol=TCPIP", "PageSize=8192", "User_Name=sysdba",
                                   "Password=segredo", "CharacterSet=ISO8859_1", "Server=10.0.0.5", "Port=3050",
                                   "Database=C:\\RET.FDB"}));
    // Must hold before indexes 6 and 8 are read.
    ASSERT_EQ(local.size(), 10);
    EXPECT_EQ(local[6], "CharacterSet=WIN1252");
    EXPECT_EQ(local[8], "Port=3051");
}

} // namespace
