/*
 * Starts the PDV's local database through its composition code and checks what each start leaves
 * behind: the connection, the schema version, the files on disk and the messages. The
 * BancoLocalPDV tests configure no database, so the start must create DADOS/KESTRO_PDV.FDB itself,
 * even after a kill, a full disk or missing scripts. The Composicao tests mostly run
 * TProgramaTeste over a ready test database and look at starts that succeed, are cancelled or are
 * refused. Where a test watches for messages, closures append them to string lists, and those
 * lists must live as long as the closures can run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

#include <csignal>
#include <sys/resource.h>

#include "composition/BancoLocalPDV.h"
#include "composition/BancoLocalPDVTelas.h"
#include "composition/settings/CentralConfiguracao.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/database/Transacao.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/startup/StatusInicializacao.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;
using Kestro::PDV::Composicao::EComposicaoIncompleta;
using Kestro::PDV::Composicao::TPortasAtualizacaoBanco;

namespace {

// USER_SESSION variables belong to one attachment, so this has to run on the program's own
// connection: a second connection to the same database would not see the value. rdb$database holds
// a single row, which makes the select return exactly one value.
QString ContextoSessao(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(QStringLiteral("select rdb$get_context('USER_SESSION', 'kestro_key') from rdb$database"))
        .ComoTexto();
}

// The program's graph over a test database: the composition's own closures,
// except where a real one would stop the test process (folders beside the
// test executable, the process's arguments, a modal error dialog, exit).
struct TProgramaTeste {
    // Declared before Config, whose constructor argument is Banco.Parametros(). Members are
    // destroyed in reverse order, so the configuration goes before the database it points to.
    TBancoTeste Banco;
    TConfiguracaoTeste Config;
    QStringList Erros, Avisos, Fatais;
    TAmbienteConexaoPDV Ambiente;
    TPortasAtualizacaoBanco Portas;

    // The closures set here capture this, so the object has to stay where it was built: a copy's
    // closures would still write to the lists of the first object.
    explicit TProgramaTeste(const TModeloBanco& modelo = ModeloEsquema())
        : Banco(TBancoTeste::Novo(modelo)), Config(Banco.Parametros()) {
        Ambiente.CriarPastas = [] {};
        Ambiente.Argumentos = [] { return QStringList(); };
        Ambiente.MostrarErro = [this](const QString& m) { Erros << m; };
        Ambiente.MostrarAviso = [this](const QString& t, const QString& m) { Avisos << t + u'|' + m; };
        Portas.PastaScripts = PastaScriptsEsquema();
        Portas.PastaLog = Config.Pasta + QStringLiteral("/LOG");
        Portas.PastaBackup = Config.Pasta + QStringLiteral("/BACKUP");
        // Records the message and returns, so the code that asked for the exit carries on. A test
        // can then check that the start stops by itself afterwards.
        Portas.EncerrarFatal = [this](const QString& m) { Fatais << m; };
    }
    // Hands over Ambiente and Portas as they are at the call. A test that needs other arguments or
    // another script folder changes them before calling this.
    TBancoLocalPDV Iniciar() { return IniciarBancoLocalPDVComTelas(*Config, Ambiente, {}, Portas); }
};


TAmbienteConexaoPDV AmbientePrimeiraPartida() {
    TAmbienteConexaoPDV ambiente;
    ambiente.CriarPastas = [] {};
    ambiente.Argumentos = [] { return QStringList(); };
    return ambiente;
}

// The returned closure keeps a reference to fatais, so the caller's list must outlive the ports
// and whatever was started with them.
TPortasAtualizacaoBanco PortasPrimeiraPartida(const QString& pasta, QStringList& fatais) {
    TPortasAtualizacaoBanco portas;
    portas.PastaScripts = PastaScriptsEsquema();
    portas.PastaLog = pasta + QStringLiteral("/LOG");
    portas.EncerrarFatal = [&fatais](const QString& m) { fatais << m; };
    return portas;
}

// Firebird reports MON$FORCED_WRITES as 1 when pages are written synchronously and 0 when they are
// not.
bool EscritaSincrona(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(QStringLiteral("select MON$FORCED_WRITES from MON$DATABASE")).ComoInteiro() == 1;
}

} // namespace

TEST(BancoLocalPDV, PrimeiraPartidaCriaEAtualizaOBancoPadraoSemServidor) {
    // Built before the start so that the very first status text is caught too; the checks below
    // look at both the first and the last one.
    TStatusGravado status;
    TConfiguracaoTeste config(TParametrosConexao{});  // no CONEXAO_LOCAL database: the default one
    config.Config->ConexaoLocal().SetIp(QStringLiteral("localhost"));
    Kestro::PDV::Composicao::TPortasAtualizacaoBanco portas;
    portas.PastaScripts = PastaScriptsEsquema();
    portas.PastaLog = config.Pasta + QStringLiteral("/LOG");
    QStringList fatais;
    portas.EncerrarFatal = [&](const QString& m) { fatais << m; };
    TAmbienteConexaoPDV ambiente;
    ambiente.CriarPastas = [] {};
    ambiente.Argumentos = [] { return QStringList(); };

    TBancoLocalPDV banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    // An assertion rather than an expectation, because the lines below dereference banco.Conexao.
    ASSERT_TRUE(banco.Pronto());
    EXPECT_TRUE(fatais.isEmpty());
    const QString arquivo = config.Pasta + QStringLiteral("/DADOS/KESTRO_PDV.FDB");
    EXPECT_TRUE(QFileInfo::exists(arquivo));
    // Made under another name and moved into place: nothing else is left.
    EXPECT_EQ(QDir(config.Pasta + QStringLiteral("/DADOS")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("KESTRO_PDV.FDB")});
    EXPECT_EQ(banco.Conexao->ConexaoDatasets()->Parametros().Banco, arquivo);
    EXPECT_EQ(VersaoBanco(*banco.Conexao->ConexaoDatasets()), 2210);
    EXPECT_EQ(ContextoSessao(*banco.Conexao->ConexaoDatasets()), QStringLiteral("K7pdv1"));
    EXPECT_TRUE(EscritaSincrona(*banco.Conexao->ConexaoDatasets()));
    EXPECT_TRUE(config.Config->Conectado());
    EXPECT_EQ(status.Textos.first(), QStringLiteral("Inicializando o ambiente do aplicativo..."));
    // A new database counts as version 0, so the first step announced is 0 to 2001 with
    // UP2001.SQL; the steps after it end at the 2210 checked above.
    EXPECT_TRUE(status.Textos.contains(QStringLiteral("Atualizando o banco de 0 para 2001 (UP2001.SQL)...")));
    EXPECT_EQ(status.Textos.last(), QStringLiteral("Iniciando aplicativo..."));
    EXPECT_EQ(EtapaStatusInicializacao(), 4);
    EXPECT_EQ(status.Conclusoes, 0);

    // A second start opens the same file; nothing is left to migrate.
    banco = {};
    // Without this the filter below would also find the migration texts of the first start.
    status.Textos.clear();
    banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    ASSERT_TRUE(banco.Pronto());
    EXPECT_EQ(status.Textos.filter(QStringLiteral("Atualizando o banco")), QStringList());
}


// The schema is made with forced writes off and the file gets its name with
// them on. A kill anywhere in the creation leaves only the unnamed file: the
// next start makes the database again, whole and with forced writes on.
TEST(BancoLocalPDV, PrimeiraPartidaMortaNaCriacaoRecriaNaProxima) {
    // The test plays two parts. With the variable set, this process is the child that is to be
    // killed during the creation; its value is the exchange folder chosen by the parent. This
    // branch must come first, or the child would start children of its own.
    if (const QString pasta = qEnvironmentVariable("KESTRO_CRIACAO_FILHO"); !pasta.isEmpty()) {
        TConfiguracaoTeste config(TParametrosConexao{});
        config.Config->ConexaoLocal().SetIp(QStringLiteral("localhost"));
        // Written before the start, since the process is meant to die inside it and the parent has
        // no other way to learn which folder the child used.
        GravarTexto(pasta + QStringLiteral("/pasta.txt"), config.Pasta);
        QStringList fatais;
        (void)IniciarBancoLocalPDV(*config, AmbientePrimeiraPartida(), {}, PortasPrimeiraPartida(config.Pasta, fatais));
        // Reached only when the failure point did not kill the child; the parent's check of
        // r.Morto covers that case.
        return;
    }
    if (!Kestro::PontosFalha::Ativos()) GTEST_SKIP() << "pontos de falha inativos neste build";
    // One point lies after the schema is made, the other after forced writes are turned on. Both
    // come before the file gets its final name, so the same two leftovers are expected for each.
    for (const char* ponto : {"banco_local.esquema_criado", "banco_local.escrita_sincrona"}) {
        SCOPED_TRACE(ponto);
        // A new folder for each point, so pasta.txt can only come from the child of this round.
        const QString troca = NovaPastaTemporaria();
        const TExecucaoArmada r = ExecutarComPontoFalha(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--gtest_filter=BancoLocalPDV.PrimeiraPartidaMortaNaCriacaoRecriaNaProxima")},
            QLatin1String(ponto), {QStringLiteral("KESTRO_CRIACAO_FILHO=") + troca});
        ASSERT_TRUE(r.Morto) << r.Saida.toStdString();
        const QString pasta = LerTexto(troca + QStringLiteral("/pasta.txt"));
        ASSERT_FALSE(pasta.isEmpty());
        const QString dados = pasta + QStringLiteral("/DADOS");
        // The unnamed file and the dead process's lock only.
        EXPECT_EQ(QDir(dados).entryList(QDir::Files),
                  (QStringList{QStringLiteral("KESTRO_PDV.criando.FDB"), QStringLiteral("KESTRO_PDV.FDB.lock")}));

        // Opens the dead child's own config.ini and folder, so this start meets exactly what the
        // kill left there.
        Kestro::PDV::Configuracao::TConfigFile config(pasta + QStringLiteral("/config.ini"), pasta);
        QStringList fatais;
        TBancoLocalPDV banco =
            IniciarBancoLocalPDV(config, AmbientePrimeiraPartida(), {}, PortasPrimeiraPartida(pasta, fatais));
        ASSERT_TRUE(banco.Pronto()) << fatais.join(u'|').toStdString();
        EXPECT_EQ(VersaoBanco(*banco.Conexao->ConexaoDatasets()), 2210);
        EXPECT_TRUE(EscritaSincrona(*banco.Conexao->ConexaoDatasets()));
        EXPECT_EQ(QDir(dados).entryList(QDir::Files), QStringList{QStringLiteral("KESTRO_PDV.FDB")});
        // Lets go of the connection before the folder that holds its database file is removed.
        banco = {};
        QDir(pasta).removeRecursively();
    }
}

namespace {

// Files of this process may grow only to `bytes` while it lives (a disk that
// is full): writes beyond it fail with EFBIG instead of a signal.
struct TDiscoCheio {
    rlimit Antes{};
    explicit TDiscoCheio(rlim_t bytes) {
        // The default action of SIGXFSZ ends the process. Ignored, it lets the write return an
        // error that the database code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Antes);
        rlimit r = Antes;
        // Only the soft limit is lowered. The hard limit stays as it was, so the destructor may
        // raise the soft one again without privileges.
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TDiscoCheio() { setrlimit(RLIMIT_FSIZE, &Antes); }
};

} // namespace

// A first start on a full disk leaves no database behind: the settings screen
// says why, and once there is room the next start creates it.
TEST(BancoLocalPDV, PrimeiraPartidaSemEspacoNaoDeixaBancoEDizPorque) {
    TConfiguracaoTeste config(TParametrosConexao{});
    config.Config->ConexaoLocal().SetIp(QStringLiteral("localhost"));
    Kestro::PDV::Composicao::TPortasAtualizacaoBanco portas;
    portas.PastaScripts = PastaScriptsEsquema();
    portas.PastaLog = config.Pasta + QStringLiteral("/LOG");
    QStringList fatais, motivos, erros;
    portas.EncerrarFatal = [&](const QString& m) { fatais << m; };
    TAmbienteConexaoPDV ambiente;
    ambiente.CriarPastas = [] {};
    ambiente.Argumentos = [] { return QStringList(); };
    ambiente.MostrarErro = [&](const QString& m) { erros << m; };
    ambiente.ConfigurarConexaoLocal = [&](Kestro::PDV::Configuracao::TConfigFile&, const QString& motivo) {
        motivos << motivo;
        return false;  // the operator closes the screen
    };
    const QString dados = config.Pasta + QStringLiteral("/DADOS");
    const QString arquivo = dados + QStringLiteral("/KESTRO_PDV.FDB");

    TBancoLocalPDV banco;
    {
        // 2 * 1024 * 1024 is 2,097,152 bytes, a limit for each file and not a total. It holds for
        // the whole process, so the block confines it to this one start.
        TDiscoCheio cheio(2 * 1024 * 1024);
        banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    }
    EXPECT_FALSE(banco.Pronto());
    EXPECT_TRUE(fatais.isEmpty());
    EXPECT_TRUE(erros.isEmpty());
    // The reason must reach the settings screen exactly once, and neither the error dialog nor the
    // fatal exit may be used as well.
    ASSERT_EQ(motivos.size(), 1);
    // The message names the final path, not the working name the file has while it is being made.
    EXPECT_TRUE(motivos[0].startsWith(QStringLiteral("Não foi possível criar o banco de dados local em \"%1\": ").arg(arquivo)))
        << motivos[0].toStdString();
    EXPECT_TRUE(motivos[0].contains(QStringLiteral("tentada de novo na próxima inicialização"))) << motivos[0].toStdString();
    // Hidden and System widen the listing, so a leftover dot file, socket or broken link would
    // fail the check too.
    EXPECT_EQ(QDir(dados).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());

    // Room again: the next start makes it whole.
    banco = {};
    motivos.clear();
    banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    ASSERT_TRUE(banco.Pronto()) << motivos.join(u'|').toStdString();
    EXPECT_EQ(VersaoBanco(*banco.Conexao->ConexaoDatasets()), 2210);
    EXPECT_EQ(QDir(dados).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("KESTRO_PDV.FDB")});
}

// Scripts that do not reach the version this build needs: the new database
// is dropped (no fatal exit over a half-made file) and the reason shown.
TEST(BancoLocalPDV, PrimeiraPartidaSemOsScriptsNaoDeixaBanco) {
    TConfiguracaoTeste config(TParametrosConexao{});
    Kestro::PDV::Composicao::TPortasAtualizacaoBanco portas;
    portas.PastaScripts = NovaPastaTemporaria();  // empty
    portas.PastaLog = config.Pasta + QStringLiteral("/LOG");
    QStringList fatais, erros;
    portas.EncerrarFatal = [&](const QString& m) { fatais << m; };
    TAmbienteConexaoPDV ambiente;
    ambiente.CriarPastas = [] {};
    ambiente.Argumentos = [] { return QStringList(); };
    ambiente.MostrarErro = [&](const QString& m) { erros << m; };  // no screen: the reason goes here
    TBancoLocalPDV banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    EXPECT_FALSE(banco.Pronto());
    EXPECT_TRUE(fatais.isEmpty());
    ASSERT_EQ(erros.size(), 1);
    // With no script to run, the new database stays at version 0, and the message sets that
    // against the required 2210.
    EXPECT_TRUE(erros[0].contains(QStringLiteral("levaram o banco novo à versão 0; este executável exige 2210")))
        << erros[0].toStdString();
    EXPECT_EQ(QDir(config.Pasta + QStringLiteral("/DADOS")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(Composicao, ProgramaSobeSobreOBancoDeTesteComTodasAsLigacoes) {
    TProgramaTeste p;
    TBancoLocalPDV banco = p.Iniciar();
    ASSERT_TRUE(banco.Pronto()) << p.Erros.join(u'\n').toStdString();
    EXPECT_TRUE(p.Erros.isEmpty());
    EXPECT_TRUE(p.Fatais.isEmpty());
    // Shows that the start opened the configured database instead of creating the default one.
    EXPECT_EQ(banco.Conexao->ConexaoDatasets()->Parametros().Banco, p.Banco.Caminho());
    EXPECT_EQ(VersaoBanco(*banco.Conexao->ConexaoDatasets()), 2210);
    EXPECT_TRUE(p.Config.Config->Conectado());
}

TEST(Composicao, BarraConfigAbreACentralDeConfiguracoesECancelarEncerraAPartida) {
    TProgramaTeste p;
    p.Ambiente.Argumentos = [] { return QStringList{QStringLiteral("/config")}; };
    QString titulo;
    int terminal = 0;
    QTimer espera; // the centre is modal: look for it while the start-up waits
    QObject::connect(&espera, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* central = qobject_cast<Kestro::PDV::Composicao::TFrmConfigPdv*>(w);
                central && central->isVisible()) {
                // Stopped before the window is closed, so no later tick can run this handler
                // again.
                espera.stop();
                titulo = central->windowTitle();
                terminal = central->findChild<QLineEdit*>(QStringLiteral("edtNumeroTerminal"))->text().toInt();
                central->CentralCancelarClick();
                return;
            }
    });
    // Started before Iniciar, which does not return while the window is open; the ticks arrive
    // through the window's own event loop. If the window never appeared, titulo would stay empty
    // and terminal 0.
    espera.start(20);
    TBancoLocalPDV banco = p.Iniciar();
    EXPECT_EQ(titulo, QStringLiteral("Central de configuracoes"));
    EXPECT_EQ(terminal, 7);
    EXPECT_FALSE(banco.Pronto());
    // Conexao exists even though Pronto() is false: an interrupted start still returns the module
    // that knows it was interrupted.
    EXPECT_TRUE(banco.Conexao->InicializacaoInterrompida());
    EXPECT_TRUE(p.Erros.isEmpty()) << p.Erros.join(u'\n').toStdString();
}

TEST(Composicao, ModuloQueFalhaParaAPartidaComSuaMensagem) {
    // The update module refuses a database of another version: the fatal
    // exit is asked for and the connection module goes no further.
    TProgramaTeste p;
    {
        // The block closes this connection before the program starts on the same database.
        TConexao c = p.Banco.Conectar();
        // 2300 is above the 2210 this executable needs, so no update script could bring the two
        // together.
        Executar(c, QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = 2300"));
    }
    TBancoLocalPDV banco = p.Iniciar();
    EXPECT_FALSE(banco.Pronto());
    EXPECT_TRUE(banco.Conexao->InicializacaoInterrompida());
    const QString mensagem = QString::fromUtf8(Kestro::PDV::Composicao::MensagemVersaoNaoSuportada);
    // The same text is expected in both lists, once through the fatal exit and once through the
    // error message, since the recorded exit returns to its caller.
    EXPECT_EQ(p.Fatais, QStringList{mensagem});
    EXPECT_EQ(p.Erros, QStringList{mensagem});
    EXPECT_FALSE(p.Config.Config->Conectado()); // the terminal's settings were never read from it
}

TEST(Composicao, EsquemaQueNaoSeCompletaParaAPartidaComAMensagem) {
    // A database at 2210 and a legacy script whose new object cannot be created.
    TProgramaTeste p;
    // A copy, because the next line writes a script into the folder and the other tests read the
    // original.
    p.Portas.PastaScripts = CopiaScriptsEsquema();
    // UP2055 is below the database's 2210, so a start that compared version numbers alone would
    // pass over it. The error shows that objects from older scripts are checked as well.
    GravarTexto(p.Portas.PastaScripts + QStringLiteral("/UP2055.SQL"),
                QStringLiteral("CREATE INDEX IX_H1_QUEBRADO ON TB_ECF (COLUNA_QUE_NAO_HA);\n"));
    TBancoLocalPDV banco = p.Iniciar();
    EXPECT_FALSE(banco.Pronto());
    EXPECT_TRUE(banco.Conexao->InicializacaoInterrompida());
    ASSERT_EQ(p.Erros.size(), 1);
    EXPECT_TRUE(
        p.Erros[0].startsWith(QStringLiteral("Não foi possível criar índice IX_H1_QUEBRADO (UP2055.SQL, linha 1) "
                                             "no banco de dados local: ")))
        << p.Erros[0].toStdString();
    // Unlike the unsupported version above, a missing object stops the start through the error
    // message alone.
    EXPECT_TRUE(p.Fatais.isEmpty());
    EXPECT_FALSE(p.Config.Config->Conectado());
    EXPECT_TRUE(LerTexto(p.Portas.PastaLog + QStringLiteral("/ATUBD_") + QDate::currentDate().toString(u"yyyyMMdd") +
                         QStringLiteral(".LOG"))
                    .contains(QStringLiteral("ERRO ao criar índice IX_H1_QUEBRADO")));
}

TEST(Composicao, LigacaoObrigatoriaVaziaParaAPartidaComONome) {
    try {
        // Has to throw; the failure on the next line is reached only if it does not. The exception
        // lists all the missing names in one message instead of stopping at the first.
        Kestro::PDV::Composicao::ExigirLigacoes(LigacoesConexaoPDV(TAmbienteConexaoPDV{}));
        ADD_FAILURE() << "composicao incompleta aceita";
    } catch (const EComposicaoIncompleta& e) {
        EXPECT_EQ(e.Mensagem(),
                  QStringLiteral("Composição do programa incompleta: falta TAmbienteConexaoPDV.MostrarErro, "
                                 "TAmbienteConexaoPDV.MostrarAviso, TAmbienteConexaoPDV.AtualizarEsquema, "
                                               "TAmbienteConexaoPDV.PrepararBancoNovo."));
    }
    TAmbienteConexaoPDV semTela;
    semTela.MostrarErro = [](const QString&) {};
    semTela.MostrarAviso = [](const QString&, const QString&) {};
    // LigacoesVazias returns the names instead of throwing. With both message closures set, the
    // version with screens still lacks the settings screen and the fatal exit, but no longer
    // AtualizarEsquema or PrepararBancoNovo.
    EXPECT_EQ(Kestro::PDV::Composicao::LigacoesVazias(LigacoesTelasPDV(semTela, TPortasAtualizacaoBanco{})),
              (QStringList{QStringLiteral("TAmbienteConexaoPDV.ConfigurarConexaoLocal"),
                           QStringLiteral("TPortasAtualizacaoBanco.EncerrarFatal")}));
}
