// The program block in this process over a real database: the modules in
// their order with their trace lines, a cancelled start-up, a module that
// fails, the window's records all filled, and the two-phase shutdown.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <QThread>
#include <thread>

#include "composition/AgendadorFiscalPDV.h"
#include "composition/LojaDemonstracao.h"
#include "composition/ProgramaPDV.h"
#include "composition/RegistrosPDV.h"
#include "composition/TelaPrincipalComposicao.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/core/RelogioPrograma.h"
#include "nfce/queue/ExecutorFila.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/AmbienteTeste.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;

namespace {

const QStringList ModulosDoBanco{QStringLiteral("TDtmBancoDadosAtualizacao"), QStringLiteral("TDtmPDV"),
                                 QStringLiteral("TDtmConexao")};
const QStringList ModulosDaOperacao{QStringLiteral("TDtmAutomacaoImportar"), QStringLiteral("TDtmIntegracao"),
                                    QStringLiteral("TWebserviceIntegracao"), QStringLiteral("TFrmKestroVevUVU")};

QStringList Pares(const QStringList& modulos) {
    QStringList linhas;
    for (const QString& m : modulos)
        linhas << QStringLiteral("CRIAR ") + m << QStringLiteral("OK ") + m;
    return linhas;
}

} // namespace

TEST(ProgramaPDV, CriaOsModulosNaOrdemComSeusRastrosELiberaAoFim) {
    TProgramaTeste t;
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    // The composition's own order, apart from the window (its test is below).
    opcoes.CriarJanela = JanelaSubstituta;
    auto programa = std::make_unique<TProgramaPDV>(opcoes);
    ASSERT_TRUE(programa->Iniciar()) << t.Erros.join(u'\n').toStdString() << t.Avisos.join(u'\n').toStdString();
    // Without "/CONFIG" the settings centre never opens.
    EXPECT_EQ(t.EditoresAbertos, 0);
    const QStringList rastro = t.RastroDoPrograma();
    // DIA_ANTERIOR_* come from the connection module's turnover between the two groups.
    QStringList semVirada;
    for (const QString& l : rastro)
        if (!l.startsWith(QLatin1String("DIA_ANTERIOR"))) semVirada << l;
    EXPECT_EQ(semVirada, QStringList({QStringLiteral("INICIO"), QStringLiteral("LOG_OK"), QStringLiteral("POOL_INICIO"),
                                      QStringLiteral("POOL_OK"), QStringLiteral("INSTANCIA_OK")}) +
                             Pares(ModulosDoBanco) + Pares(ModulosDaOperacao));
    EXPECT_TRUE(t.Erros.isEmpty()) << t.Erros.join(u'\n').toStdString();
    EXPECT_TRUE(t.Avisos.isEmpty()) << t.Avisos.join(u'\n').toStdString();

    TModulosPDV& m = programa->Modulos();
    EXPECT_EQ(m.PDV->ModoOperacao(), TModoOperacaoPDV::mopNaoFiscal);
    EXPECT_EQ(m.Conexao->CnpjEmpresa(), QStringLiteral("11222333000181"));

    // Every record the central module reads was handed to it.
    EXPECT_EQ(LigacoesVazias(LigacoesModuloPDV(*m.PDV)), QStringList());
    // Every record of the window is filled by the composition over these modules.
    const Apresentacao::TRegistrosTelaPrincipal registros = RegistrosTelaPrincipal(m, *t.Config.Config, nullptr);
    EXPECT_EQ(LigacoesVazias(LigacoesTelaPrincipal(registros)), QStringList());
    EXPECT_EQ(registros.Terminal.Numero(), 1);
    EXPECT_EQ(registros.Terminal.ConsultarBancoLocal().Caminho, t.Banco.Caminho());
    EXPECT_EQ(registros.Terminal.ConsultarBancoLocal().Versao, QStringLiteral("2210"));
    EXPECT_FALSE(registros.Caixa.DiaAberto());
    EXPECT_TRUE(registros.Caixa.DiaFechado());

    // The window's fiscal queue summary and emission status read the queue.
    Kestro::Teste::TOpcoesVendaFiscal fiscal;
    fiscal.Terminal = registros.Terminal.Numero();
    const Kestro::Teste::TVendaFiscalTeste venda =
        Kestro::Teste::TBancoFiscalTeste(t.Banco.Parametros()).VendaConcluida(fiscal);
    EXPECT_EQ(registros.Fiscal.ResumoFila().Quantidade, 1);
    EXPECT_EQ(registros.Fiscal.ResumoSemAutorizacao().QuantidadeSemAutorizacao, 1);
    EXPECT_EQ(registros.Fiscal.PrimeiraPendencia(), venda.Venda);
    bool finalizado = true, liberado = true;
    EXPECT_EQ(registros.Fiscal.SituacaoEmissao(venda.Venda, finalizado, liberado),
              QStringLiteral("NFC-e na fila. DANFE ainda nao impresso."));
    EXPECT_FALSE(finalizado);
    EXPECT_FALSE(liberado);

    QTimer::singleShot(0, m.Janela.get(), [&m] { m.Janela->close(); });
    programa->ExecutarLaco();
    EXPECT_EQ(t.Rastro.last(), QStringLiteral("APPLICATION_RUN"));
    EXPECT_FALSE(m.Janela || m.Webservice || m.Integracao || m.Importacao || m.Conexao || m.PDV || m.Atualizacao);
}

// "Continuar sem loja" on a database without a company: the checkout opens and
// the warning says it cannot sell until the settings centre registers one.
TEST(ProgramaPDV, SemEmpresaAbreECaixaDizComoCadastrar) {
    TProgramaTeste t(false);
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    EXPECT_EQ(t.Avisos.join(u'\n').count(QStringLiteral("impossível continuar")), 0) << t.Avisos.join(u'\n').toStdString();
    EXPECT_TRUE(t.Avisos.join(u'\n').contains(QStringLiteral(
        "Nenhuma empresa cadastrada neste caixa. O PDV abre sem empresa e não vende até que a central de "
        "configurações (inicie o PDV com /CONFIG) cadastre uma.")))
        << t.Avisos.join(u'\n').toStdString();
}

TEST(ProgramaPDV, ConfigCanceladoLiberaOsModulosSemCriarOsDaOperacao) {
    TProgramaTeste t;
    t.Argumentos = {QStringLiteral("/config")};
    TProgramaPDV programa(t.Opcoes());
    EXPECT_FALSE(programa.Iniciar());
    const QStringList esperado =
        QStringList({QStringLiteral("INICIO"), QStringLiteral("LOG_OK"), QStringLiteral("POOL_INICIO"),
                     QStringLiteral("POOL_OK"), QStringLiteral("INSTANCIA_OK")}) +
        Pares(ModulosDoBanco) +
        QStringList({QStringLiteral("INICIALIZACAO_CANCELADA"), QStringLiteral("MODULOS_LIBERADOS")});
    EXPECT_EQ(t.RastroDoPrograma(), esperado);
    TModulosPDV& m = programa.Modulos();
    EXPECT_FALSE(m.Atualizacao || m.PDV || m.Conexao || m.Importacao || m.Janela);
    EXPECT_EQ(t.EditoresAbertos, 1);
    // Ended as the operator asked: the process's exit code says no failure.
    EXPECT_EQ(programa.CodigoSaidaSemLaco(), 0);
}

// A start-up that stops on a failure (a database of another version) runs no
// loop either, and its exit code says so.
TEST(ProgramaPDV, PartidaQueFalhaSaiComCodigoUm) {
    TProgramaTeste t;
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        Executar(c, QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = 2300"));
    }
    t.Argumentos = {QStringLiteral("/CONFIG")};
    TProgramaPDV programa(t.Opcoes());
    EXPECT_FALSE(programa.Iniciar());
    EXPECT_FALSE(t.Erros.isEmpty());
    EXPECT_EQ(t.EditoresAbertos, 0);
    EXPECT_EQ(programa.CodigoSaidaSemLaco(), 1);
}

TEST(ProgramaPDV, ModuloQueFalhaRegistraAClasseEParaAPartida) {
    TProgramaTeste t;
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.CriarJanela = [](TModulosPDV&) -> std::unique_ptr<QWidget> {
        throw EComposicaoIncompleta(QStringLiteral("Composição do programa incompleta: falta Caixa.Operador."));
    };
    TProgramaPDV programa(opcoes);
    EXPECT_RECUSA((void)programa.Iniciar(), EComposicaoIncompleta,
                  "Composição do programa incompleta: falta Caixa.Operador.");
    EXPECT_EQ(t.Rastro.last(), QStringLiteral("ERRO TFrmKestroVevUVU EComposicaoIncompleta"));
    EXPECT_EQ(t.Rastro.at(t.Rastro.size() - 2), QStringLiteral("CRIAR TFrmKestroVevUVU"));
}

TEST(ProgramaPDV, EncerramentoPedeParadaEDepoisParaNaOrdem) {
    QStringList ordem;
    bool fiscal = false, envio = false, origens = false;
    TServicosEncerramentoPDV s;
    s.FiscalEncerrado = [&] {
        ordem << "fiscal?";
        return fiscal;
    };
    s.EnvioEncerrado = [&] {
        ordem << "envio?";
        return envio;
    };
    s.OrigensEncerrado = [&] {
        ordem << "origens?";
        return origens;
    };
    s.SolicitarParadaFiscal = [&] { ordem << "solicitar fiscal"; };
    s.SolicitarParadaEnvio = [&] { ordem << "solicitar envio"; };
    s.SolicitarParadaOrigens = [&] { ordem << "solicitar origens"; };
    s.PararFiscal = [&] { ordem << "parar fiscal"; };
    s.PararEnvio = [&] { ordem << "parar envio"; };
    s.PararOrigens = [&] { ordem << "parar origens"; };

    EXPECT_FALSE(TentarEncerrarServicos(s));
    EXPECT_EQ(ordem, QStringList({"fiscal?", "solicitar fiscal", "solicitar envio", "solicitar origens"}));
    ordem.clear();
    fiscal = true;
    EXPECT_FALSE(ServicosEncerrados(s));
    EXPECT_EQ(ordem, QStringList({"fiscal?", "envio?"}));
    ordem.clear();
    envio = origens = true;
    EXPECT_TRUE(TentarEncerrarServicos(s));
    EXPECT_EQ(ordem, QStringList({"fiscal?", "envio?", "origens?", "parar fiscal", "parar origens", "parar envio"}));
    // No origins processing at all counts as ended.
    s.OrigensEncerrado = nullptr;
    origens = false;
    EXPECT_TRUE(ServicosEncerrados(s));
}

namespace {

// What the test reads of the scheduler, alive after the scheduler is freed.
struct TEstadoAgendador {
    std::atomic<bool> EmCiclo{false}, Encerrado{false}, Iniciar{false}, Parar{false}, Liberado{false};
    std::atomic<int> Permissoes{0};
};

// A fiscal scheduler whose cycle takes a while and asks the main thread for
// permission on the way, as the real one does.
class TAgendadorLento final : public IAgendadorPDV {
public:
    TAgendadorLento(TDtmPDV& pdv, std::shared_ptr<TEstadoAgendador> estado, int cicloMs)
        : FPDV(pdv), FEstado(std::move(estado)), FCicloMs(cicloMs) {
        FThread = std::thread([this] { Executar(); });
    }
    ~TAgendadorLento() override {
        SolicitarParada();
        FThread.join();
        FEstado->Liberado = true;
    }
    void SolicitarParada() override { FEstado->Parar = true; }
    bool Encerrado() const override { return FEstado->Encerrado; }
    bool EmProcessamento() const override { return FEstado->EmCiclo; }

private:
    void Executar() {
        while (!FEstado->Iniciar && !FEstado->Parar)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (FEstado->Iniciar) {
            FEstado->EmCiclo = true;
            for (int i = 0; i < 4; ++i) {
                // Before each row the main thread is asked, synchronously.
                FPDV.EstadoInterface().ExecutarNaThreadPrincipal([this] { ++FEstado->Permissoes; });
                std::this_thread::sleep_for(std::chrono::milliseconds(FCicloMs / 4));
            }
            FEstado->EmCiclo = false;
        }
        FEstado->Encerrado = true;
    }
    TDtmPDV& FPDV;
    std::shared_ptr<TEstadoAgendador> FEstado;
    int FCicloMs;
    std::thread FThread;
};

} // namespace

TEST(ProgramaPDV, FecharDuranteUmCicloFiscalEsperaOCicloSemTravarAJanela) {
    TProgramaTeste t;
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    auto estado = std::make_shared<TEstadoAgendador>();
    opcoes.ServicosPDV.CriarAgendadorFiscal = [estado](TDtmPDV& pdv) {
        return std::make_unique<TAgendadorLento>(pdv, estado, 800);
    };
    // A non-fiscal terminal whose fiscal configuration works still runs its queue.
    opcoes.ServicosPDV.ConfigurarNFe = [](TDtmPDV&) { return true; };
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    TModulosPDV& m = programa.Modulos();
    Apresentacao::TFrmKestroVevUVU* janela = m.Tela;
    ASSERT_NE(janela, nullptr);
    janela->show();
    QApplication::processEvents();

    estado->Iniciar = true;
    QElapsedTimer espera;
    espera.start();
    while (!estado->EmCiclo && espera.elapsed() < 10000)
        QApplication::processEvents();
    ASSERT_TRUE(estado->EmCiclo) << "o ciclo fiscal nao comecou";
    bool encerrada = false;
    QObject::connect(janela, &Apresentacao::TFrmKestroVevUVU::Encerrada, [&] { encerrada = true; });
    // The close the operator asked for (no confirmation question in the test).
    janela->SetDesligarComputador(true);
    QElapsedTimer relogio;
    relogio.start();
    janela->close();
    EXPECT_FALSE(encerrada) << "fechou com o ciclo em andamento";
    EXPECT_TRUE(estado->Parar) << "a parada nao foi pedida";
    while (!encerrada && relogio.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_TRUE(encerrada) << "a janela nao fechou";
    // It waited for the cycle, served the scheduler's questions meanwhile, then stopped it for good.
    EXPECT_GE(relogio.elapsed(), 300);
    EXPECT_EQ(estado->Permissoes, 4);
    EXPECT_TRUE(estado->Liberado);
}

TEST(ProgramaPDV, AgendadorFiscalPedeAPermissaoAoModuloEExecutaAFilaDoTerminal) {
    TProgramaTeste t;
    // The sale written on the clock the program will run on: its shop's state's, adopted at its start.
    Relogio::AdotarFusoDoEstado(QStringLiteral("SP"));
    Kestro::Teste::TBancoFiscalTeste dados(t.Banco.Parametros());
    Kestro::Teste::TOpcoesVendaFiscal fiscal;
    fiscal.Terminal = 1;
    const Kestro::Teste::TVendaFiscalTeste venda = dados.VendaConcluida(fiscal);
    dados.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set CRIADA_EM = dateadd(-1 minute to current_timestamp)"));

    // The emission subsystem's executor: here it records the run and does nothing.
    std::mutex trava;
    QStringList vendas;
    std::atomic_bool naPrincipal{false};
    auto executor = std::make_shared<Fiscal::TExecutorFila>(
        [&](const std::shared_ptr<BancoDados::TConexao>&) {
            Fiscal::TExecucaoFila x;
            x.Emitir = [&](const QString& v, const QString&, bool, bool, bool, const Fiscal::TPrepararReassinaturaNFCe&) {
                naPrincipal = naPrincipal || QThread::currentThread() == QApplication::instance()->thread();
                std::lock_guard l(trava);
                vendas << v;
                return Fiscal::TResultadoProcessamentoNFCe{};
            };
            return x;
        },
        true);
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV.CriarAgendadorFiscal = CriarAgendadorFiscalPDV([executor](TDtmPDV&) { return executor; }, 50);
    // A non-fiscal terminal whose fiscal configuration is ready still works off its queue.
    opcoes.ServicosPDV.ConfigurarNFe = [](TDtmPDV&) { return true; };
    TProgramaPDV programa(opcoes);
    ASSERT_TRUE(programa.Iniciar()) << t.Erros.join(u'\n').toStdString();
    TModulosPDV& m = programa.Modulos();
    ASSERT_FALSE(m.PDV->ProcessamentoFiscalEncerrado()) << "o agendador nao iniciou";
    const auto executadas = [&] {
        std::lock_guard l(trava);
        return vendas;
    };
    const auto servir = [](int ms, const std::function<bool()>& ate) {
        QElapsedTimer r;
        r.start();
        while (!ate() && r.elapsed() < ms)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    };

    // A modal window blocks even a requested cycle.
    QWidget dialogo;
    dialogo.setWindowModality(Qt::ApplicationModal);
    dialogo.show();
    servir(600, [&] {
        m.PDV->SolicitarProcessamentoFiscal();
        return false;
    });
    EXPECT_TRUE(executadas().isEmpty());
    // Once it closes, a request runs the terminal's queue on the scheduler's thread.
    dialogo.close();
    servir(10000, [&] {
        m.PDV->SolicitarProcessamentoFiscal();
        return !executadas().isEmpty();
    });
    EXPECT_EQ(executadas().value(0), venda.Venda);
    EXPECT_FALSE(naPrincipal);
    EXPECT_EQ(m.PDV->ErroProcessamentoFiscal(), QString());
    m.PDV->PararProcessamentoFiscal();
    EXPECT_TRUE(m.PDV->ProcessamentoFiscalEncerrado());
}
