#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <csignal>
#include <sys/resource.h>

#include "foundation/database/Transacao.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/startup/BancoLocalPDV.h"
#include "foundation/startup/StatusInicializacao.h"
#include "foundation/startup/tests/ConexaoTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;

namespace {

QString ContextoSessao(TConexao& c) {
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    return tx.ConsultarValor(QStringLiteral("select rdb$get_context('USER_SESSION', 'kestro_key') from rdb$database")).ComoTexto();
}

// The start-up status of one run.
struct TStatusGravado {
    QStringList Textos;
    int Conclusoes = 0;
    TStatusGravado() {
        ConfigurarStatusInicializacao([this](const QString& t) { Textos << t; }, [this] { ++Conclusoes; });
    }
    ~TStatusGravado() { ConfigurarStatusInicializacao({}, {}); }
};

} // namespace

TEST(Inicializacao, PrimeiraPartidaCriaEAtualizaOBancoPadraoSemServidor) {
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
    EXPECT_TRUE(config.Config->Conectado());
    EXPECT_EQ(status.Textos.first(), QStringLiteral("Inicializando o ambiente do aplicativo..."));
    EXPECT_TRUE(status.Textos.contains(QStringLiteral("Atualizando o banco de 0 para 2001 (UP2001.SQL)...")));
    EXPECT_EQ(status.Textos.last(), QStringLiteral("Iniciando aplicativo..."));
    EXPECT_EQ(EtapaStatusInicializacao(), 4);
    EXPECT_EQ(status.Conclusoes, 0);

    // A second start opens the same file; nothing is left to migrate.
    banco = {};
    status.Textos.clear();
    banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    ASSERT_TRUE(banco.Pronto());
    EXPECT_EQ(status.Textos.filter(QStringLiteral("Atualizando o banco")), QStringList());
}

namespace {

// Files of this process may grow only to `bytes` while it lives (a disk that
// is full): writes beyond it fail with EFBIG instead of a signal.
struct TDiscoCheio {
    rlimit Antes{};
    explicit TDiscoCheio(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &Antes);
        rlimit r = Antes;
        r.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~TDiscoCheio() { setrlimit(RLIMIT_FSIZE, &Antes); }
};

} // namespace

// A first start on a full disk leaves no database behind: the settings screen
// says why, and once there is room the next start creates it.
TEST(Inicializacao, PrimeiraPartidaSemEspacoNaoDeixaBancoEDizPorque) {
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
        TDiscoCheio cheio(2 * 1024 * 1024);
        banco = IniciarBancoLocalPDV(*config, ambiente, {}, portas);
    }
    EXPECT_FALSE(banco.Pronto());
    EXPECT_TRUE(fatais.isEmpty());
    EXPECT_TRUE(erros.isEmpty());
    ASSERT_EQ(motivos.size(), 1);
    EXPECT_TRUE(motivos[0].startsWith(QStringLiteral("Não foi possível criar o banco de dados local em \"%1\": ").arg(arquivo)))
        << motivos[0].toStdString();
    EXPECT_TRUE(motivos[0].contains(QStringLiteral("tentada de novo na próxima inicialização"))) << motivos[0].toStdString();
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
TEST(Inicializacao, PrimeiraPartidaSemOsScriptsNaoDeixaBanco) {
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
    EXPECT_TRUE(erros[0].contains(QStringLiteral("levaram o banco novo à versão 0; este executável exige 2210")))
        << erros[0].toStdString();
    EXPECT_EQ(QDir(config.Pasta + QStringLiteral("/DADOS")).entryList(QDir::Files | QDir::Hidden), QStringList());
}

// A database file that cannot be opened (here: damaged) is not replaced; the
// screen that appears tells why.
TEST(Inicializacao, BancoDanificadoAbreATelaComOMotivo) {
    TConexaoTeste t;
    const QString danificado = NovaPastaTemporaria() + QStringLiteral("/PDV.FDB");
    {
        QFile f(danificado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5a'));
    }
    t.Config.Config->ConexaoLocal().SetIp(QString());
    t.Config.Config->ConexaoLocal().SetCaminho(danificado);
    t.Iniciar();
    ASSERT_EQ(t.Motivos.size(), 1);
    EXPECT_TRUE(t.Motivos[0].startsWith(QStringLiteral("Não foi possível abrir o banco de dados local \"%1\": ").arg(danificado)))
        << t.Motivos[0].toStdString();
    EXPECT_TRUE(t.Erros.isEmpty());
    EXPECT_EQ(QFileInfo(danificado).size(), 8192);
}

TEST(Inicializacao, BancoInacessivelAbreATelaDeConexaoSemMensagemDeErro) {
    const QString ausente = NovaPastaTemporaria() + QStringLiteral("/NAO_EXISTE.FDB");
    struct TCaso {
        const char* nome;
        QString ip, caminho;
        int porta;
    };
    const TCaso casos[] = {
        {"arquivo ausente", QString(), ausente, 3050},
        {"servidor recusa", QStringLiteral("127.0.0.1"), QStringLiteral("/tmp/pdv.fdb"), 1},
    };
    for (const TCaso& c : casos) {
        TConexaoTeste t;
        auto& local = t.Config.Config->ConexaoLocal();
        local.SetIp(c.ip);
        local.SetPorta(c.porta);
        local.SetCaminho(c.caminho);
        t.Iniciar();
        EXPECT_EQ(t.TelasConexao, 1) << c.nome;
        EXPECT_TRUE(t.Modulo->InicializacaoInterrompida()) << c.nome;
        EXPECT_EQ(t.Encerramentos, 1) << c.nome;
        EXPECT_TRUE(t.Erros.isEmpty()) << c.nome;
        EXPECT_FALSE(QFileInfo::exists(ausente)) << c.nome;  // a configured database is never created
    }
    // The screen saves a good address: the start-up tries again and goes on.
    TConexaoTeste t;
    t.Config.Config->ConexaoLocal().SetCaminho(ausente);
    const QString bom = t.Banco.Caminho();
    t.TelaConexao = [&](Kestro::PDV::Configuracao::TConfigFile& config) {
        config.ConexaoLocal().SetCaminho(bom);
        return true;
    };
    t.Iniciar();
    EXPECT_EQ(t.TelasConexao, 1);
    EXPECT_FALSE(t.Modulo->InicializacaoInterrompida());
    EXPECT_EQ(t.Modulo->ConexaoDatasets()->Parametros().Banco, bom);
}

TEST(Inicializacao, FalhaDaAtualizacaoDoEsquemaMostraErroEInterrompe) {
    TConexaoTeste t;
    t.AtualizarEsquema = [] { throw Kestro::EInvalidOpException(QStringLiteral("Script nao confirmou a versao esperada")); };
    t.Iniciar();
    EXPECT_TRUE(t.Modulo->InicializacaoInterrompida());
    EXPECT_EQ(t.Erros, QStringList{QStringLiteral("Script nao confirmou a versao esperada")});
    EXPECT_EQ(t.Encerramentos, 1);
}

TEST(Inicializacao, ParametroConfigSoComoPrimeiro) {
    struct TCaso {
        QStringList argumentos;
        bool editor, resposta;
        int chamadas;
        bool interrompida;
        QString erro;
    };
    const TCaso casos[] = {
        {{QStringLiteral("/config")}, true, true, 1, false, {}},
        {{QStringLiteral("/Config"), QStringLiteral("/x")}, true, false, 1, true, {}},
        {{QStringLiteral("/x"), QStringLiteral("/CONFIG")}, true, false, 0, false, {}},
        {{QStringLiteral("/CONFIG")}, false, false, 0, true, QStringLiteral("Editor da configuracao inicial indisponivel")},
    };
    for (const TCaso& c : casos) {
        TStatusGravado status;
        TConexaoTeste t;
        t.Argumentos = c.argumentos;
        int chamadas = 0;
        if (c.editor) {
            ConfigurarEditorConfiguracaoInicial([&](TDtmConexao& modulo) {
                ++chamadas;
                EXPECT_NE(modulo.ConexaoDatasets(), nullptr);
                return c.resposta;
            });
        }
        t.Iniciar();
        ConfigurarEditorConfiguracaoInicial({});
        const std::string nome = c.argumentos.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(chamadas, c.chamadas) << nome;
        EXPECT_EQ(t.Modulo->InicializacaoInterrompida(), c.interrompida) << nome;
        EXPECT_EQ(t.Erros, c.erro.isEmpty() ? QStringList() : QStringList{c.erro}) << nome;
        EXPECT_EQ(status.Conclusoes, c.argumentos.first().toUpper() == QLatin1String("/CONFIG") ? 1 : 0) << nome;
    }
}

TEST(Inicializacao, FalhaDaConfiguracaoFiscalEhAvisoEAPartidaSegue) {
    TConexaoTeste t;
    TInicializacaoConexaoPDV op;
    int balancas = 0;
    op.InicializarFiscal = [] { throw Kestro::EInvalidOpException(QStringLiteral("Modo de operacao do PDV nao configurado")); };
    op.InicializarBalanca = [&] { ++balancas; };
    t.Iniciar(op);
    EXPECT_FALSE(t.Modulo->InicializacaoInterrompida());
    EXPECT_EQ(t.Avisos, QStringList{QStringLiteral("Inicializacao do PDV|Ocorreu o seguinte erro ao configurar o PDV: <br><br>"
                                                   "Modo de operacao do PDV nao configurado")});
    EXPECT_EQ(balancas, 1);

    // A terminal number that is not positive is a warning too.
    TConexaoTeste sem;
    TInicializacaoConexaoPDV semNumero;
    semNumero.MontarCaixaETurno = [] {
        TCaixaInicializacao caixa;
        caixa.TerminalAtual = []() -> int {
            throw Kestro::EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
        };
        return caixa;
    };
    semNumero.ConsultarCNPJ = [] { return QStringLiteral("12345678000199"); };
    sem.Iniciar(semNumero);
    EXPECT_FALSE(sem.Modulo->InicializacaoInterrompida());
    ASSERT_EQ(sem.Avisos.size(), 1);
    EXPECT_TRUE(sem.Avisos[0].endsWith(QStringLiteral("Configure o numero do caixa antes de operar.")));
    EXPECT_EQ(sem.Modulo->CnpjEmpresa(), QString());  // the group stopped at the failure
}

namespace {

// A start-up with an open movement row; records what the turnover asked for.
struct TVirada {
    TConexaoTeste Teste;
    QStringList Cancelamentos;
    int Fechamentos = 0;

    TVirada(const QString& dataMovimento, bool automatico, int operador = 0) {
        Teste.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (5, 'ANA', 'a', 'O', 'S')"));
        Teste.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (6, 'JOAO', 'b', 'S', 'S')"));
        Teste.Sql(QStringLiteral("insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL, ID_OPERADOR, ID_SUPERVISOR) "
                                 "values (7, 'S', %1, %2, %3)")
                      .arg(dataMovimento.isEmpty() ? QStringLiteral("null") : QLatin1Char('\'') + dataMovimento + QLatin1Char('\''))
                      .arg(operador)
                      .arg(operador ? 6 : 0));
        Teste.Config.Config->WriteBool(QStringLiteral("PDV"), QStringLiteral("FecharDiaAnteriorAutomaticamente"), automatico);
        TInicializacaoConexaoPDV op;
        op.CancelarVendaAnterior = [this](int terminal, const QDate& movimento, const QDate& hoje) {
            Cancelamentos << QStringLiteral("%1 %2 %3").arg(terminal).arg(movimento.toString(Qt::ISODate), hoje.toString(Qt::ISODate));
            return QStringLiteral("VENDA-1");
        };
        op.MontarCaixaETurno = [this] {
            TCaixaInicializacao caixa;
            caixa.TerminalAtual = [] { return 7; };
            caixa.FecharDia = [this](bool automaticoPedido) {
                EXPECT_TRUE(automaticoPedido);
                ++Fechamentos;
                Teste.Sql(QStringLiteral("update TB_ECF_MOVIMENTO set DIA_ABERTO = 'N' where ID_MOVIMENTO = 7"));
            };
            return caixa;
        };
        Teste.Iniciar(op);
    }
    TDtmConexao& Modulo() { return *Teste.Modulo; }
};

} // namespace

TEST(Inicializacao, ViradaComDiaAnteriorAbertoEFechamentoAutomatico) {
    TVirada v(QStringLiteral("2026-12-04"), true);
    EXPECT_EQ(v.Cancelamentos, QStringList{QStringLiteral("7 2026-12-04 2026-12-05")});
    EXPECT_EQ(v.Fechamentos, 1);
    EXPECT_EQ(v.Modulo().MovimentoCaixa().DiaAberto, QStringLiteral("N"));
    EXPECT_EQ(v.Modulo().DataViradaConferida(), QDate(2026, 12, 5));
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(), QString());
}

TEST(Inicializacao, ViradaSemFechamentoAutomaticoDeixaAvisoUmaVez) {
    TVirada v(QStringLiteral("2026-12-04"), false);
    EXPECT_EQ(v.Fechamentos, 0);
    EXPECT_EQ(v.Cancelamentos.size(), 1);
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(),
              QStringLiteral("O movimento de 04/12/2026 permanece aberto. Confira os valores e confirme o fechamento do "
                             "dia antes de iniciar novas vendas."));
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(), QString());
}

TEST(Inicializacao, ViradaComDataFuturaOuSemDataNaoMexeNoMovimento) {
    for (const QString& data : {QStringLiteral("2026-12-06"), QString()}) {
        TVirada v(data, true);
        EXPECT_FALSE(v.Modulo().InicializacaoInterrompida());
        EXPECT_TRUE(v.Cancelamentos.isEmpty());
        EXPECT_EQ(v.Fechamentos, 0);
        EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(),
                  QStringLiteral("Nao foi possivel regularizar o movimento anterior.\n\n"
                                 "Confira a data do movimento aberto e a data do terminal"));
    }
}

TEST(Inicializacao, OperadorDoMovimentoSoVoltaNoMesmoDia) {
    {
        TVirada hoje(QStringLiteral("2026-12-05"), true, 5);
        EXPECT_EQ(hoje.Fechamentos, 0);
        EXPECT_EQ(hoje.Modulo().Operador()->Codigo(), 5);
        EXPECT_EQ(hoje.Modulo().Operador()->Nome(), QStringLiteral("ANA"));
        EXPECT_EQ(hoje.Modulo().Supervisor()->Codigo(), 6);
        EXPECT_EQ(hoje.Modulo().Supervisor()->Nome(), QStringLiteral("JOAO"));
    }
    TVirada ontem(QStringLiteral("2026-12-04"), false, 5);
    EXPECT_EQ(ontem.Modulo().Operador()->Nome(), QString());
    EXPECT_EQ(ontem.Modulo().Supervisor()->Nome(), QString());
}
