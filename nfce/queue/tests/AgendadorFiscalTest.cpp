// The fiscal scheduler's thread against a real application event loop: the
// permission question asked of the main thread, its turns and waits on a
// clock the test drives, the stop while the question is pending, failures
// kept in the last error, and one real cycle over the queue table.
#include "testsupport/fiscal/FixtureFiscal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <vector>

#include "foundation/core/Identificador.h"
#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/queue/tests/LacoEventos.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// A clock the test moves: a wait ends when its event arrives or when the
// test has advanced the clock past it.
class TRelogioManual final : public TEventosAgendadorFiscal {
public:
    // Moves the manual time and wakes the waiter so it compares the new time with its target. The
    // mutex is released before the notify, so the woken thread can take it at once.
    void Avancar(uint32_t ms) {
        {
            std::lock_guard l(FTrava);
            FAgora += ms;
        }
        // The wait below has no real timeout, so without this wake-up it would not notice that its
        // time has passed.
        FSinal.notify_all();
    }
    // While held, the run-now event does not end a wait (requests pile up).
    void Segurar(bool segurar) {
        {
            // FSegurar is part of the wait's predicate, so it changes under the mutex. The notify
            // matters on release: a request made while held is seen only when the predicate runs
            // again.
            std::lock_guard l(FTrava);
            FSegurar = segurar;
        }
        FSinal.notify_all();
    }
    // Returns a copy taken under the lock, because the scheduler's thread appends to the list
    // while the test reads it.
    std::vector<uint32_t> Esperas() {
        std::lock_guard l(FTrava);
        return FEsperas;
    }

protected:
    // Replaces the timed wait. It records the length asked for and then blocks on manual time
    // alone, so a test can check both how long the scheduler meant to wait and when it wakes.
    void Aguardar(std::unique_lock<std::mutex>& trava, std::condition_variable& sinal, uint32_t ms,
                  const std::function<bool()>& acordar) override {
        FEsperas.push_back(ms);
        // The target counts from the moment the wait starts, so time advanced earlier does not
        // shorten it. A 30000 ms wait begun at 0 survives Avancar(29999) and ends after one more
        // Avancar(1).
        const uint64_t alvo = FAgora + ms;
        // Holding masks whatever acordar reports but not the clock. While held, a wait ends only
        // by advancing the time, so a test must release or advance before it expects the thread to
        // move.
        sinal.wait(trava, [&] { return (!FSegurar && acordar()) || FAgora >= alvo; });
    }

private:
    // Manual time in milliseconds, changed and compared under the mutex. It has 64 bits, so the
    // targets added to it do not wrap like the 32-bit counters of the checkout test.
    uint64_t FAgora = 0;
    bool FSegurar = false;
    std::vector<uint32_t> FEsperas;
};

// Serves the event loop for `ms` whatever happens.
void Servir(int ms) {
    (void)Aguardar([] { return false; }, ms);
}

// An executor that must never run (the permission tests).
class TExecutorProibido final : public IExecutorFilaFiscal {
public:
    // Fails the test on any call. ADD_FAILURE only records the failure, so an empty result is
    // still returned and the calling thread carries on.
    TResultadoProcessamentoNFCe Executar(const std::shared_ptr<BancoDados::TConexao>&, const QString&, const QString&,
                                         bool) override {
        ADD_FAILURE() << "executor chamado";
        return {};
    }
};

// The path is filled in, so the scheduler's constructor accepts the parameters (default ones are
// refused in ArgumentosInvalidos), but connecting fails. A turn that gets as far as the database
// therefore shows up as an EBancoDados text.
BancoDados::TParametrosConexao BancoInexistente() {
    BancoDados::TParametrosConexao p;
    p.Banco = QStringLiteral("/nao-existe/kestro-agendador/KESTRO.FDB");
    return p;
}

// Permission state shared between the test and the scheduler's question. Funcao captures this, so
// the object must outlive any scheduler that holds the closure.
struct TPermissao {
    std::atomic<int> Perguntas{0};
    std::atomic_bool Conceder{false};
    TPodeExecutarAgendamentoFiscal Funcao() {
        return [this] {
            // Checked at each question: it has to be answered on the application's main thread,
            // although the scheduler asks from its own.
            EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
            ++Perguntas;
            return Conceder.load();
        };
    }
};

// A scheduler of a missing database on the manual clock.
struct TAgendadorManual {
    // Static, so that the initialiser of Agendador below can call it while the object is still
    // being built.
    static TOpcoesAgendadorFiscal Opcoes(std::shared_ptr<TRelogioManual> relogio) {
        TOpcoesAgendadorFiscal o;
        o.Eventos = std::move(relogio);
        return o;
    }
    // Declaration order matters. Agendador's initialiser reads Relogio and Permissao, so they come
    // first, and reverse destruction ends the scheduler before the permission state its closure
    // points to.
    std::shared_ptr<TRelogioManual> Relogio = std::make_shared<TRelogioManual>();
    TPermissao Permissao;
    TAgendadorFiscal Agendador{BancoInexistente(), 3, std::make_shared<TExecutorProibido>(), 30000,
                               QStringLiteral("SP"), Permissao.Funcao(), Opcoes(Relogio)};
};

// The first turn runs without waiting for the interval, is refused and waits 30000 ms. The third
// turn is granted and fails on the missing database, which shows that the two refused ones stopped
// before connecting.
TEST(AgendadorFiscal, PermissaoRecusadaNaoAbreConexaoEEspera30Segundos) {
    TAgendadorManual t;
    auto& relogio = t.Relogio;
    auto& permissao = t.Permissao;
    auto& agendador = t.Agendador;
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 1; }));
    EXPECT_EQ(permissao.Perguntas, 1);
    EXPECT_EQ(relogio->Esperas(), std::vector<uint32_t>{30000});
    // One millisecond short of the target. The 100 ms of real time that follow give a turn started
    // too early the chance to appear in the count.
    relogio->Avancar(29999);
    Servir(100);
    EXPECT_EQ(agendador.Ciclos(), 1);
    relogio->Avancar(1);
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 2; }));
    // Refused turns never opened the (missing) database.
    EXPECT_EQ(agendador.UltimoErro(), QString());
    EXPECT_EQ(permissao.Perguntas, 2);

    permissao.Conceder = true;
    relogio->Avancar(30000);
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 3; }));
    EXPECT_TRUE(agendador.UltimoErro().startsWith(u"EBancoDados: ")) << agendador.UltimoErro().toStdString();
    // A turn that failed must also have left the processing state, or the scheduler would look
    // busy while it waits.
    EXPECT_FALSE(agendador.EmProcessamento());
    EXPECT_TRUE(IdentificadorValido(agendador.Trabalhador()));
}

// Requests are a flag, not a counter: two of them made during one wait lead to a single extra
// turn, which brings the totals to two turns and two waits.
TEST(AgendadorFiscal, DoisPedidosAntesDeAcordarDaoUmaVolta) {
    TAgendadorManual t;
    auto& relogio = t.Relogio;
    auto& agendador = t.Agendador;
    ASSERT_TRUE(Aguardar([&] { return relogio->Esperas().size() == 1; }));
    // Without the hold the thread could wake between the two requests and rightly run a turn for
    // each, so the result would depend on timing.
    relogio->Segurar(true);
    agendador.SolicitarCiclo();
    agendador.SolicitarCiclo();
    relogio->Segurar(false);
    ASSERT_TRUE(Aguardar([&] { return relogio->Esperas().size() == 2; }));
    // Real time for an unwanted third turn to show itself before the counts are checked.
    Servir(150);
    EXPECT_EQ(agendador.Ciclos(), 2);
    EXPECT_EQ(relogio->Esperas().size(), 2u);
}

TEST(AgendadorFiscal, DestruidoEnquantoPerguntaTerminaSemAThreadPrincipal) {
    // The main thread never serves the question: the destructor must not
    // wait for it.
    TPermissao permissao;
    auto agendador = std::make_unique<TAgendadorFiscal>(BancoInexistente(), 3, std::make_shared<TExecutorProibido>(),
                                                        30000, QStringLiteral("SP"), permissao.Funcao());
    // Sleeping does not serve the event loop. The scheduler's thread gets time to post its
    // question, and the question stays unanswered.
    QThread::msleep(100);
    QElapsedTimer t;
    t.start();
    agendador.reset();
    // The bound tells a prompt stop from a destructor blocked on the thread that is supposed to
    // answer.
    EXPECT_LT(t.elapsed(), 2000);
    // The question left in the event queue does nothing once served.
    Servir(50);
    // Still zero after the loop was served: the leftover event must not call the closure of a
    // scheduler that no longer exists.
    EXPECT_EQ(permissao.Perguntas, 0);
}

// Parar is called on the main thread from inside the answer the scheduler's thread is waiting for.
// If each side waited for the other, the program would hang here.
TEST(AgendadorFiscal, PararDentroDaPerguntaNoLacoDeEventos) {
    TCicloAgendadorFiscal ciclo;
    QEventLoop laco;
    bool parado = false;
    ciclo.Iniciar([] { return BancoInexistente(); }, [] { return 3; }, std::make_shared<TExecutorProibido>(),
                  [] { return QStringLiteral("SP"); },
                  [&] {
                      // The checkout shuts down while it answers.
                      ciclo.Parar();
                      // Set only after Parar has returned, so it proves that the stop finished
                      // inside the question and not merely that the question was asked.
                      parado = true;
                      laco.quit();
                      // The grant arrives after the stop and must not start work. Trying the
                      // missing database would leave an error, and the last error is expected to
                      // be empty.
                      return true;
                  });
    EXPECT_TRUE(ciclo.Ativo());
    // Ends the loop if the question never arrives. Its 5000 ms lie above the 4000 ms bound below,
    // so a run ended by this timer fails the elapsed check as well.
    QTimer::singleShot(5000, &laco, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    laco.exec();
    EXPECT_TRUE(parado);
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_FALSE(ciclo.Ativo());
    EXPECT_TRUE(ciclo.Encerrado());
    EXPECT_EQ(ciclo.UltimoErro(), QString());
}

// An exception leaving a thread's function would end the process. Both kinds thrown by the
// question must become text in the last error, and the thread must go on to its next turn.
TEST(AgendadorFiscal, NenhumaFalhaSaiDaThread) {
    auto relogio = std::make_shared<TRelogioManual>();
    std::atomic<int> vez{0};
    TOpcoesAgendadorFiscal opcoes;
    opcoes.Eventos = relogio;
    TAgendadorFiscal agendador(BancoInexistente(), 3, std::make_shared<TExecutorProibido>(), 30000,
                               QStringLiteral("SP"),
                               [&]() -> bool {
                                   // The post-increment makes turn one throw a typed exception,
                                   // reported as class name and message. Later turns throw a plain
                                   // int, which has neither and gets the fixed text.
                                   if (vez++ == 0)
                                       throw EInvalidOpException(QStringLiteral("tela indisponivel"));
                                   throw 42;
                               },
                               opcoes);
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 1; }));
    EXPECT_EQ(agendador.UltimoErro(), u"EInvalidOpException: tela indisponivel");
    relogio->Avancar(30000);
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 2; }));
    EXPECT_EQ(agendador.UltimoErro(), u"Falha desconhecida no ciclo fiscal");
    EXPECT_FALSE(agendador.Encerrado());
}

// Each call spoils one argument of an otherwise valid set: empty connection parameters, terminal
// 0, no executor, interval 0. All must be refused with the same message.
TEST(AgendadorFiscal, ArgumentosInvalidos) {
    const auto executor = std::make_shared<TExecutorProibido>();
    const auto criar = [&](BancoDados::TParametrosConexao p, int terminal, std::shared_ptr<IExecutorFilaFiscal> e,
                           uint32_t intervalo) {
        TAgendadorFiscal a(std::move(p), terminal, std::move(e), intervalo, QStringLiteral("SP"), {});
    };
    EXPECT_RECUSA(criar({}, 3, executor, 30000), EArgumentException, "Parametros do agendador fiscal invalidos");
    EXPECT_RECUSA(criar(BancoInexistente(), 0, executor, 30000), EArgumentException,
                  "Parametros do agendador fiscal invalidos");
    EXPECT_RECUSA(criar(BancoInexistente(), 3, nullptr, 30000), EArgumentException,
                  "Parametros do agendador fiscal invalidos");
    EXPECT_RECUSA(criar(BancoInexistente(), 3, executor, 0), EArgumentException,
                  "Parametros do agendador fiscal invalidos");
}

// Walks the checkout's rules one condition at a time. A pending request waives only the idle time;
// a wrong thread, an emission, a modal window, a selected sale or an open legacy coupon refuse
// even with one.
TEST(AgendadorFiscal, PermissaoDoCheckout) {
    struct TCaso {
        const char* Nome;
        bool Principal = true;
        bool Ocupado = false;
        bool Modal = false;
        QString Venda;
        bool CupomLegado = false;
        bool LeuEntrada = true;
        // Ultima and Agora are millisecond ticks compared by unsigned difference: 31000 - 1000 =
        // 30000 is idle enough, 30999 - 1000 = 29999 is not. Across the wrap, 0x00006000 -
        // 0xFFFFF000 gives 0x7000 = 28672 (refused) and 0x00007000 gives 0x8000 = 32768 (granted).
        uint32_t Ultima = 1000;
        uint32_t Agora = 31000;
        bool Pedido = false;
        bool Permite = true;
    };
    const TCaso casos[] = {
        {"ocioso ha 30 s", true, false, false, {}, false, true, 1000, 31000, false, true},
        {"fora da thread principal", false, false, false, {}, false, true, 1000, 31000, true, false},
        {"emitindo, com pedido", true, true, false, {}, false, true, 1000, 31000, true, false},
        {"janela modal, com pedido", true, false, true, {}, false, true, 1000, 31000, true, false},
        {"venda selecionada, com pedido", true, false, false, QStringLiteral("V1"), false, true, 1000, 31000, true,
         false},
        {"cupom legado aberto", true, false, false, {}, true, true, 1000, 31000, true, false},
        {"operador ativo sem pedido", true, false, false, {}, false, true, 1000, 30999, false, false},
        {"operador ativo com pedido", true, false, false, {}, false, true, 1000, 1001, true, true},
        {"entrada ilegivel sem pedido", true, false, false, {}, false, false, 1000, 90000, false, false},
        {"contador deu a volta, 28,7 s", true, false, false, {}, false, true, 0xFFFFF000u, 0x00006000u, false, false},
        {"contador deu a volta, 32,8 s", true, false, false, {}, false, true, 0xFFFFF000u, 0x00007000u, false, true},
    };
    for (const TCaso& c : casos) {
        SCOPED_TRACE(c.Nome);
        // A new cycle for each case, so a request kept by a refused case cannot grant the next
        // one.
        TCicloAgendadorFiscal ciclo;
        if (c.Pedido)
            ciclo.SolicitarCiclo();
        TEstadoCheckoutFilaFiscal e;
        e.NaThreadPrincipal = [&] { return c.Principal; };
        e.Ocupado = [&] { return c.Ocupado; };
        e.PossuiJanelaModal = [&] { return c.Modal; };
        e.VendaSelecionada = [&] { return c.Venda; };
        e.CupomLegadoEmAberto = [&] { return c.CupomLegado; };
        // A false return means the time of the last input is unknown. That counts as an active
        // operator: the case with 89 seconds between its ticks is still refused.
        e.UltimaEntrada = [&](uint32_t& t) {
            t = c.Ultima;
            return c.LeuEntrada;
        };
        e.ContadorAtual = [&] { return c.Agora; };
        EXPECT_EQ(PodeProcessarFilaFiscal(ciclo, e), c.Permite);
        // A granted permission consumes the request; a refused one keeps it.
        EXPECT_EQ(ciclo.ProximoCiclo(), c.Pedido && !c.Permite);
    }
}

class AgendadorFiscalBanco : public FixtureFiscal {
protected:
    // The queue's executor over the real store, `gateway` answering, for the
    // sales `vendas`; counts its runs.
    std::shared_ptr<TExecutorFila> Executor(TGatewayRoteiro& gateway, std::vector<TVendaFiscalTeste> vendas,
                                            std::atomic<int>& execucoes) {
        // The closures hold gateway and execucoes by reference, so the test must declare both
        // before the scheduler. The sales are copied and need no such care.
        return std::make_shared<TExecutorFila>(
            [&gateway, &execucoes, vendas, this](const std::shared_ptr<BancoDados::TConexao>& conexao) {
                TExecucaoFila x;
                x.Emitir = [&gateway, &execucoes, vendas, this, conexao](const QString& venda,
                                                                         const QString& trabalhador, bool, bool, bool,
                                                                         const TPrepararReassinaturaNFCe&) {
                    EXPECT_NE(QThread::currentThread(), QCoreApplication::instance()->thread());
                    ++execucoes;
                    const auto v = std::find_if(vendas.begin(), vendas.end(),
                                                [&](const TVendaFiscalTeste& d) { return d.Venda == venda; });
                    EXPECT_NE(v, vendas.end()) << venda.toStdString();
                    // EXPECT_NE does not leave the function, so without this return the end
                    // iterator would be dereferenced below.
                    if (v == vendas.end())
                        return TResultadoProcessamentoNFCe{};
                    TPedidoProcessamentoNFCe p = Pedido(*v);
                    // The scheduler's own worker replaces the fixture's, which is what lets the
                    // test match the stored attempt's TRABALHADOR with Trabalhador().
                    p.Trabalhador = trabalhador;
                    // The gateway lives on the test's stack, so the shared pointer gets a deleter
                    // that does nothing; the default one would delete a local object.
                    auto g = std::shared_ptr<IGatewayNFCe>(&gateway, [](IGatewayNFCe*) {});
                    return TProcessarNFCe(std::make_shared<TArmazenamentoFiscalFireDAC>(conexao), g,
                                          NovoIdentificadorFiscal)
                        .Executar(p);
                };
                return x;
            },
            true);
    }
};

TEST_F(AgendadorFiscalBanco, UmCicloRealAutorizaAVendaDaFila) {
    const TVendaFiscalTeste v = Linha(60);
    TGatewayRoteiro gateway;
    gateway.Respostas.push_back(Autorizada());
    std::atomic<int> execucoes{0};
    const auto executor = Executor(gateway, {v}, execucoes);
    TPermissao permissao;
    permissao.Conceder = true;
    TAgendadorFiscal agendador(FDados->Parametros(), Kestro::Teste::TerminalFiscalTeste, executor, 30000,
                               QStringLiteral("SP"), permissao.Funcao());
    ASSERT_TRUE(Aguardar([&] { return agendador.Ciclos() == 1; }, 20000));
    EXPECT_EQ(agendador.UltimoErro(), QString());
    EXPECT_EQ(execucoes, 1);
    EXPECT_EQ(EstadoPendencia(v.Pendencia), u"CONCLUIDA");
    EXPECT_EQ(FDados->Valor(QStringLiteral("select TRABALHADOR from TB_PDV_FISCAL_TENTATIVA")).ComoTexto(),
              agendador.Trabalhador());
    // Asked before the cycle, before reading each row and before the entry.
    EXPECT_GE(permissao.Perguntas, 3);
}

// A turn asked for while the operator is at work (the start over what a dead
// copy left asks one) runs whole: the checks of its rows pass as its own did.
// The next turn waits for idleness again.
TEST_F(AgendadorFiscalBanco, CicloSolicitadoPercorreSuasLinhasComOOperadorAtivo) {
    const TVendaFiscalTeste v = Linha(60);
    TGatewayRoteiro gateway;
    gateway.Respostas.push_back(Autorizada());
    std::atomic<int> execucoes{0};
    auto relogio = std::make_shared<TRelogioManual>();
    TOpcoesAgendadorFiscal opcoes;
    opcoes.Eventos = relogio;
    TEstadoCheckoutFilaFiscal e;
    // Only the probes this case needs are filled in. This one makes the real thread comparison, so
    // a question answered off the main thread would be refused.
    e.NaThreadPrincipal = [] { return QThread::currentThread() == QCoreApplication::instance()->thread(); };
    // The last key a moment ago.
    e.UltimaEntrada = [](uint32_t& tick) {
        tick = 1000;
        return true;
    };
    // One millisecond after the last input, far below the idle time, so a grant can come only from
    // the request.
    e.ContadorAtual = [] { return 1001u; };
    TCicloAgendadorFiscal ciclo;
    // Asked before Iniciar, so that the first turn already finds the request pending.
    ciclo.SolicitarCiclo();
    ciclo.Iniciar([this] { return FDados->Parametros(); }, [] { return Kestro::Teste::TerminalFiscalTeste; },
                  Executor(gateway, {v}, execucoes), [] { return QStringLiteral("SP"); },
                  [&] { return PodeProcessarFilaFiscal(ciclo, e); }, opcoes);
    ASSERT_TRUE(Aguardar([&] { return ciclo.Agendador()->Ciclos() == 1; }, 20000));
    EXPECT_EQ(ciclo.UltimoErro(), QString());
    EXPECT_EQ(execucoes, 1);
    EXPECT_EQ(EstadoPendencia(v.Pendencia), u"CONCLUIDA");

    // Queued only after the first turn has ended, so that turn cannot have taken it.
    const TVendaFiscalTeste outra = Linha(60);
    const QString antes = EstadoPendencia(outra.Pendencia);
    // The second turn comes from the clock and not from a request. With an idle time of 1 ms it is
    // refused, and the new sale keeps the state it had.
    relogio->Avancar(30000);
    ASSERT_TRUE(Aguardar([&] { return ciclo.Agendador()->Ciclos() == 2; }, 20000));
    EXPECT_EQ(execucoes, 1);
    EXPECT_EQ(EstadoPendencia(outra.Pendencia), antes);
    // The question's closure refers to ciclo and e, so the thread is stopped explicitly while both
    // are still whole.
    ciclo.Parar();
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
