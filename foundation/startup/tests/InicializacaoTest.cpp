/*
 * Runs the terminal's start-up against test databases and checks which screens, errors and
 * warnings it produces, and whether it goes on or stops. A test prepares a TConexaoTeste, calls
 * Iniciar once, then reads what was recorded in lists such as Erros and Avisos and counters such
 * as TelasConexao. Whatever steers the start-up, be it configuration, arguments or replaced steps,
 * has to be set before Iniciar. TVirada packs that sequence into its constructor for the day
 * turnover tests, whose dates are read against a "today" of 2026-12-05.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>

#include "foundation/core/Excecao.h"
#include "foundation/database/Transacao.h"
#include "foundation/startup/StatusInicializacao.h"
#include "testsupport/environment/ConexaoTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Infraestrutura;


// A database file that cannot be opened (here: damaged) is not replaced; the
// screen that appears tells why.
TEST(Inicializacao, BancoDanificadoAbreATelaComOMotivo) {
    TConexaoTeste t;
    const QString danificado = NovaPastaTemporaria() + QStringLiteral("/PDV.FDB");
    {
        // The inner block closes the file before Iniciar, so all 8192 bytes are on disk when the
        // start-up tries to open it.
        QFile f(danificado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(8192, '\x5a'));
    }
    t.Config.Config->ConexaoLocal().SetIp(QString());
    t.Config.Config->ConexaoLocal().SetCaminho(danificado);
    t.Iniciar();
    ASSERT_EQ(t.Motivos.size(), 1);
    // Only the beginning is compared: the text after the colon gives the cause and is not fixed by
    // this test.
    EXPECT_TRUE(t.Motivos[0].startsWith(QStringLiteral("Não foi possível abrir o banco de dados local \"%1\": ").arg(danificado)))
        << t.Motivos[0].toStdString();
    // The reason travels to the connection screen through Motivos; it must not be reported a
    // second time as an error.
    EXPECT_TRUE(t.Erros.isEmpty());
    // An unchanged size shows that the damaged file was neither recreated nor cut short.
    EXPECT_EQ(QFileInfo(danificado).size(), 8192);
}

TEST(Inicializacao, BancoInacessivelAbreATelaDeConexaoSemMensagemDeErro) {
    const QString ausente = NovaPastaTemporaria() + QStringLiteral("/NAO_EXISTE.FDB");
    struct TCaso {
        const char* nome;
        QString ip, caminho;
        int porta;
    };
    // Two ways to be unreachable: a path with no file behind it, and a loopback address on port 1,
    // where normally nothing listens, so the refusal comes at once and needs no network.
    const TCaso casos[] = {
        {"arquivo ausente", QString(), ausente, 3050},
        {"servidor recusa", QStringLiteral("127.0.0.1"), QStringLiteral("/tmp/pdv.fdb"), 1},
    };
    for (const TCaso& c : casos) {
        // A new environment for each case starts the counters at zero, so the expected 1 holds for
        // that case alone.
        TConexaoTeste t;
        auto& local = t.Config.Config->ConexaoLocal();
        local.SetIp(c.ip);
        local.SetPorta(c.porta);
        local.SetCaminho(c.caminho);
        t.Iniciar();
        // TelaConexao is not set in these cases, so no new address comes back: the screen opens
        // once and the start-up ends without an error message.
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
    // Plays the user who corrects the path. Returning true tells the start-up to try again;
    // TelasConexao staying at 1 shows that the second attempt opened the database.
    t.TelaConexao = [&](Kestro::PDV::Configuracao::TConfigFile& config) {
        config.ConexaoLocal().SetCaminho(bom);
        return true;
    };
    t.Iniciar();
    EXPECT_EQ(t.TelasConexao, 1);
    EXPECT_FALSE(t.Modulo->InicializacaoInterrompida());
    // Proves that the retry read the changed configuration and did not keep the address of the
    // first attempt.
    EXPECT_EQ(t.Modulo->ConexaoDatasets()->Parametros().Banco, bom);
}

TEST(Inicializacao, FalhaDaAtualizacaoDoEsquemaMostraErroEInterrompe) {
    TConexaoTeste t;
    // Replaces the schema update with a failure. Its text has to reach Erros unchanged and exactly
    // once.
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
    // The rows show that letter case does not matter and that only the first argument counts: "/x
    // /CONFIG" never calls the editor and starts normally. An editor that answers false interrupts
    // without an error, while a missing editor interrupts with one.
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
                // The editor receives a module whose dataset connection already exists, so it can
                // work on the database.
                EXPECT_NE(modulo.ConexaoDatasets(), nullptr);
                return c.resposta;
            });
        }
        t.Iniciar();
        // The registration outlives the case, and the lambda refers to locals of this iteration.
        // Clearing it prevents a call through dead references and gives the last row its missing
        // editor.
        ConfigurarEditorConfiguracaoInicial({});
        const std::string nome = c.argumentos.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(chamadas, c.chamadas) << nome;
        EXPECT_EQ(t.Modulo->InicializacaoInterrompida(), c.interrompida) << nome;
        EXPECT_EQ(t.Erros, c.erro.isEmpty() ? QStringList() : QStringList{c.erro}) << nome;
        // Only the first argument decides: "/config" becomes "/CONFIG" and expects one conclusion,
        // "/x" expects none, whether or not the editor accepted.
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
    // The scale step still ran once, so the fiscal failure did not cut off the steps that follow
    // it.
    EXPECT_EQ(balancas, 1);

    // A terminal number that is not positive is a warning too.
    TConexaoTeste sem;
    TInicializacaoConexaoPDV semNumero;
    semNumero.MontarCaixaETurno = [] {
        TCaixaInicializacao caixa;
        // The failure comes when the number is asked for, not while the structure is being built.
        caixa.TerminalAtual = []() -> int {
            throw Kestro::EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
        };
        return caixa;
    };
    // A number is supplied so that the empty CnpjEmpresa below can only mean the value was never
    // taken over.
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

    // Inserts the rows, sets the configuration and runs the start-up, so the results are ready
    // once the object exists. An empty dataMovimento is stored as null, and a non-zero operador
    // also brings in supervisor 6. The hooks keep this, so the object must stay where it was
    // built.
    TVirada(const QString& dataMovimento, bool automatico, int operador = 0) {
        Teste.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (5, 'ANA', 'a', 'O', 'S')"));
        Teste.Sql(QStringLiteral("insert into TB_USUARIO (ID_USUARIO, NOME, SENHA, TIPO, ATIVO) values (6, 'JOAO', 'b', 'S', 'S')"));
        // The movement and the terminal both have the number 7; in Cancelamentos the 7 is the
        // terminal.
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
            // Stands in for the real closing: it counts the call and marks the row closed, so that
            // a later read by the module finds 'N'.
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
    // The date kept is that of the day the check was made, not that of the movement.
    EXPECT_EQ(v.Modulo().DataViradaConferida(), QDate(2026, 12, 5));
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(), QString());
}

TEST(Inicializacao, ViradaSemFechamentoAutomaticoDeixaAvisoUmaVez) {
    TVirada v(QStringLiteral("2026-12-04"), false);
    EXPECT_EQ(v.Fechamentos, 0);
    // The pending sale of the previous day is cancelled even when the closing is left to the user.
    EXPECT_EQ(v.Cancelamentos.size(), 1);
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(),
              QStringLiteral("O movimento de 04/12/2026 permanece aberto. Confira os valores e confirme o fechamento do "
                             "dia antes de iniciar novas vendas."));
    // Taking the notice also clears it, so the user sees it once.
    EXPECT_EQ(v.Modulo().RetirarAvisoFechamentoInicializacao(), QString());
}

TEST(Inicializacao, ViradaComDataFuturaOuSemDataNaoMexeNoMovimento) {
    // One date lies a day after today and the other is null. Automatic closing is on, yet neither
    // may cancel or close anything; the start-up goes on and leaves a notice.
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
        // The movement is from today, so nothing is closed although automatic closing is on, and
        // both people come back from the row.
        TVirada hoje(QStringLiteral("2026-12-05"), true, 5);
        EXPECT_EQ(hoje.Fechamentos, 0);
        EXPECT_EQ(hoje.Modulo().Operador()->Codigo(), 5);
        EXPECT_EQ(hoje.Modulo().Operador()->Nome(), QStringLiteral("ANA"));
        EXPECT_EQ(hoje.Modulo().Supervisor()->Codigo(), 6);
        EXPECT_EQ(hoje.Modulo().Supervisor()->Nome(), QStringLiteral("JOAO"));
    }
    // Automatic closing is off here, so the row stays open and still holds operator 5; the older
    // date alone keeps the names empty.
    TVirada ontem(QStringLiteral("2026-12-04"), false, 5);
    EXPECT_EQ(ontem.Modulo().Operador()->Nome(), QString());
    EXPECT_EQ(ontem.Modulo().Supervisor()->Nome(), QString());
}
