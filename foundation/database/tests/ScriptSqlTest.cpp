// Scripts in the manner of isql: splitting, directives, commit rules, spool log.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Follows a script from its text to the database. The DividirScript tests cut text into items with
// number, starting line and called name, and LerArquivoScript is tested on files in two encodings.
// ScriptSqlTest then hands whole scripts to TExecutorScript, on a connection or in the caller's
// transaction, and compares the TResultadoScript with what the tables hold afterwards. Failures
// are kept with their script, line and command number, and PararNoPrimeiroErro decides whether the
// rest still runs.
TEST(DividirScript, SeparaPeloTerminadorForaDeLiteraisEComentarios) {
    const QString script = QStringLiteral(
        "-- cabecalho; com ponto e virgula\n"          // 1
        "create table A (X varchar(5) default ';');\n" // 2
        "/* bloco ;\n"                                 // 3
        "   ; */ insert into A values ('a;b');\n"      // 4
        "SET TERM ^ ;\n"                               // 5
        "create procedure P as\n"                      // 6
        "begin\n"                                      // 7
        "  insert into A values ('x');\n"              // 8
        "end^\n"                                       // 9
        "set term ; ^\n"                               // 10
        "\n"                                           // 11
        "select \"A;\" from A;\n"                      // 12
        "commit");                                     // 13 (no terminator at the end)
    // The caller supplies the terminator to start with. The script changes it to ^ and back, so it
    // has to be ; again after the call.
    QString terminador = QStringLiteral(";");
    const auto itens = DividirScript(script, terminador);
    struct Esperado {
        int Linha;
        const char* Inicio;
    };
    const Esperado esperados[] = {{2, "create table A (X varchar(5) default ';')"},
                                  {4, "insert into A values ('a;b')"},
                                  {5, "SET TERM ^"},
                                  {6, "create procedure P as\nbegin\n  insert into A values ('x');\nend"},
                                  {10, "set term ;"},
                                  {12, "select \"A;\" from A"},
                                  {13, "commit"}};
    // The sizes must agree before the loop, which indexes both lists with the same i.
    ASSERT_EQ(itens.size(), std::size(esperados));
    for (size_t i = 0; i < itens.size(); ++i) {
        EXPECT_EQ(itens[i].Linha, esperados[i].Linha) << i;
        EXPECT_EQ(itens[i].Texto, esperados[i].Inicio) << i;
        // Numero counts from 1, while the list is indexed from 0.
        EXPECT_EQ(itens[i].Numero, int(i) + 1);
        EXPECT_TRUE(itens[i].Erro.isEmpty());
    }
    EXPECT_EQ(terminador, ";");

    QString t = QStringLiteral(";");
    // The literal is never closed, so the final ; belongs to it. The item is still returned, with
    // its starting line and a text in Erro, and the statement before it is not lost.
    const auto aberto = DividirScript(QStringLiteral("select 1 from rdb$database;\n\ninsert into A values ('sem fim);"), t);
    ASSERT_EQ(aberto.size(), 2u);
    EXPECT_EQ(aberto[1].Linha, 3);
    EXPECT_FALSE(aberto[1].Erro.isEmpty());
}

TEST(DividirScript, TerminadorDeDoisCaracteres) {
    QString terminador = QStringLiteral(";");
    const auto itens = DividirScript(
        QStringLiteral("set term !! ;\nexecute block as begin end!!\nset term ; !!\nselect 1 from rdb$database;"),
        terminador);
    ASSERT_EQ(itens.size(), 4u);
    // Both characters of the terminator are removed from the text, not just the last one.
    EXPECT_EQ(itens[1].Texto, "execute block as begin end");
    EXPECT_EQ(itens[2].Texto, "set term ;");
    EXPECT_EQ(itens[3].Texto, "select 1 from rdb$database");
    EXPECT_EQ(terminador, ";");
}

TEST(DividirScript, LinhasDeChamada) {
    struct Caso {
        const char* Script;
        std::vector<std::pair<const char*, const char*>> Itens; // text and called name
    };
    // Texto keeps the call as written apart from leading spaces, so "@ C.SQL ;" keeps its
    // semicolon, while Chamada holds the bare name C.SQL. For an ordinary statement Chamada is
    // empty.
    const Caso casos[] = {
        {"update A set X = 1;\n@B.SQL\n@ C.SQL ;\n",
         {{"update A set X = 1", ""}, {"@B.SQL", "B.SQL"}, {"@ C.SQL ;", "C.SQL"}}},
        // A statement left without its terminator ends at the call.
        {"update A set X = 1\n  @B.SQL", {{"update A set X = 1", ""}, {"@B.SQL", "B.SQL"}}},
        // Not at the start of a line, or inside a literal or comment: not a call.
        {"select '@x' from R /* \n@y */;\nselect 1 from R where 'a' = '\n@B.SQL';",
         {{"select '@x' from R /* \n@y */", ""}, {"select 1 from R where 'a' = '\n@B.SQL'", ""}}},
        {"-- comentario\n@B.SQL\n", {{"@B.SQL", "B.SQL"}}},
    };
    for (const Caso& c : casos) {
        QString terminador = QStringLiteral(";");
        const auto itens = DividirScript(QString::fromUtf8(c.Script), terminador);
        ASSERT_EQ(itens.size(), c.Itens.size()) << c.Script;
        for (size_t i = 0; i < itens.size(); ++i) {
            EXPECT_EQ(itens[i].Texto, c.Itens[i].first) << c.Script;
            EXPECT_EQ(itens[i].Chamada, c.Itens[i].second) << c.Script;
        }
    }
    QString t = QStringLiteral(";");
    // A call without a name still gives an item, so that the error has a place to be reported.
    const auto semNome = DividirScript(QStringLiteral("@\n"), t);
    ASSERT_EQ(semNome.size(), 1u);
    EXPECT_FALSE(semNome[0].Erro.isEmpty());
}

TEST(LerArquivoScript, ReconheceACodificacao) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    struct Caso {
        QByteArray Bytes;
        bool PadraoWin1252;
    };
    // All four must read as the same text. The first has a UTF-8 mark, which wins over the flag
    // and is not part of the result. The second is valid UTF-8 without a mark. The last two hold
    // the same bytes, not valid UTF-8, and have to be read alike whichever way the flag is set.
    const Caso casos[] = {
        {QByteArray("\xEF\xBB\xBF") + QStringLiteral("ação").toUtf8(), true},
        {QStringLiteral("ação").toUtf8(), false},
        {QByteArray("a\xE7\xE3o"), false},
        {QByteArray("a\xE7\xE3o"), true},
    };
    int n = 0;
    for (const Caso& k : casos) {
        const QString arquivo = QDir(pasta).filePath(QStringLiteral("s%1.sql").arg(++n));
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(k.Bytes);
        // QFile buffers what is written, so the file is closed before LerArquivoScript opens it by
        // name.
        f.close();
        EXPECT_EQ(LerArquivoScript(arquivo, k.PadraoWin1252), QStringLiteral("ação")) << n;
    }
    EXPECT_THROW(LerArquivoScript(QDir(pasta).filePath("nao_existe.sql")), EBancoDados);
}

class ScriptSqlTest : public ::testing::TestWithParam<TModoConexao> {
protected:
    void SetUp() override { FConexao = Aberta(NovoBanco(GetParam())); }

    // Lists the user's own tables, sorted so that the result can be compared with a fixed list. It
    // reads in a new transaction, so work that was not committed does not show.
    QStringList Tabelas() {
        TTransacao tx = FConexao.IniciarTransacao();
        TResultado r = tx.Consultar("select trim(rdb$relation_name) from rdb$relations "
                                    "where rdb$system_flag = 0 order by 1");
        QStringList nomes;
        while (r.Proximo()) nomes << r.Texto(0);
        return nomes;
    }

    // The inner select puts the rows in order before list joins them with commas, as in "1,2,4".
    // For an empty table list gives null, which reads as empty text. A table name cannot be a
    // parameter, so it goes through IdentificadorSql.
    QString Ids(const QString& tabela) {
        TTransacao tx = FConexao.IniciarTransacao();
        return tx.ConsultarValor(QStringLiteral("select list(ID) from (select ID from %1 order by ID)").arg(IdentificadorSql(tabela)))
            .ComoTexto();
    }

    TConexao FConexao{TParametrosConexao{}};
};

TEST_P(ScriptSqlTest, ScriptComSetTermProcedimentoEGatilho) {
    const QString script = QStringLiteral(R"(
SET SQL DIALECT 3;
SET NAMES WIN1252;
create table PRODUTO (ID integer not null primary key, DESCRICAO varchar(40), ALTERADO_EM timestamp, VERSAO integer);
create sequence GEN_PRODUTO;

SET TERM ^ ;
create trigger PRODUTO_BI for PRODUTO active before insert or update as
begin
  if (new.ID is null) then new.ID = next value for GEN_PRODUTO;
  new.VERSAO = coalesce(old.VERSAO, 0) + 1;
  new.ALTERADO_EM = current_timestamp;
end^

create procedure PRODUTO_INCLUIR (DESCRICAO varchar(40)) returns (ID integer) as
begin
  insert into PRODUTO (DESCRICAO) values (:DESCRICAO) returning ID into :ID;
  /* comentário com ; dentro */
end^
SET TERM ; ^

execute procedure PRODUTO_INCLUIR('Pão de queijo');
insert into PRODUTO (DESCRICAO) values ('Café; torrado');
update PRODUTO set DESCRICAO = DESCRICAO where ID = 1;
)");
    const TResultadoScript r = TExecutorScript().Executar(FConexao, script);
    EXPECT_TRUE(r.Sucesso()) << (r.DetalhesFalhas.empty() ? "" : r.DetalhesFalhas[0].Mensagem.toStdString());
    // Directives count as commands too: four SET lines, the table, the sequence, the trigger, the
    // procedure and the three statements that change data make 11.
    EXPECT_EQ(r.Comandos, 11);
    TTransacao tx = FConexao.IniciarTransacao();
    TResultado p = tx.Consultar("select ID, DESCRICAO, VERSAO, ALTERADO_EM from PRODUTO order by ID");
    ASSERT_TRUE(p.Proximo());
    EXPECT_EQ(p.Texto("DESCRICAO"), "Pão de queijo");
    // The trigger runs on the insert made by the procedure, 0 + 1, and again on the update, 1 + 1.
    // ID 1 also came from the trigger, since the procedure gives none.
    EXPECT_EQ(p.Inteiro("VERSAO"), 2);
    EXPECT_TRUE(p.DataHora("ALTERADO_EM").isValid());
    ASSERT_TRUE(p.Proximo());
    EXPECT_EQ(p.Inteiro("ID"), 2);
    EXPECT_EQ(p.Texto("DESCRICAO"), "Café; torrado");
    EXPECT_FALSE(p.Proximo());
}

// A failing statement 3, with what statements 1-2 leave behind.
TEST_P(ScriptSqlTest, FalhaNoComando3RespeitaAsRegrasDeConfirmacao) {
    // R is committed before the cases begin, so it appears in the table list of each one, whatever
    // the script undoes.
    Ddl(FConexao, "create table R (ID integer not null primary key)");
    const QString erro3 = QStringLiteral("-- passo 3 falha\ninsert into NAO_EXISTE values (1);\n");
    struct Caso {
        const char* Nome;
        QString Script;
        TOpcoesScript Opcoes;
        bool TransacaoDoChamador;
        QStringList TabelasFinais;
        QString IdsFinais;
        int Falhas;
        int Linha;
    };
    TOpcoesScript continuar;
    continuar.PararNoPrimeiroErro = false;
    TOpcoesScript semConfirmar;
    // For a script inside the caller's transaction: DDL is not committed as it runs, and a COMMIT
    // in the text is a failure, because ending the transaction is up to the caller.
    semConfirmar.AutoDDL = false;
    semConfirmar.PermitirConfirmacoes = false;
    const QString ddl12 = QStringLiteral("create table A (ID integer);\ncreate table B (ID integer);\n");
    const QString dml12 = QStringLiteral("insert into R values (1);\ninsert into R values (2);\n");
    const Caso casos[] = {
        // AUTODDL ON: each DDL was committed as it ran.
        {"ddl autoddl", ddl12 + erro3, {}, false, {"A", "B", "R"}, "", 1, 4},
        // Stop at the error: the open DML is rolled back.
        {"dml para", dml12 + erro3, {}, false, {"R"}, "", 1, 4},
        // An explicit COMMIT keeps what came before it.
        {"dml commit", QStringLiteral("insert into R values (1);\ncommit;\ninsert into R values (2);\n") + erro3, {},
         false, {"R"}, "1", 1, 5},
        // Going on after errors: only the failed statement is lost.
        {"dml continua", dml12 + erro3 + QStringLiteral("insert into R values (4);\n"), continuar, false, {"R"}, "1,2,4",
         1, 4},
        // In the caller's transaction nothing is committed; the caller rolls back.
        {"transacao do chamador", dml12 + erro3, semConfirmar, true, {"R"}, "", 1, 4},
        {"chamador recusa commit", QStringLiteral("insert into R values (1);\ncommit;\n"), semConfirmar, true, {"R"}, "",
         1, 2},
    };
    // Counts the rounds so that the clean-up drops A and B after the first case alone, the one
    // that creates them.
    int rodada = 0;
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.Nome);
        TResultadoScript r;
        if (k.TransacaoDoChamador) {
            TTransacao tx = FConexao.IniciarTransacao();
            r = TExecutorScript(k.Opcoes).Executar(tx, k.Script, "passo.sql");
            // Even after a failure the executor must leave the caller's transaction open, so that
            // Desfazer here decides what happens to the rows.
            EXPECT_TRUE(tx.Ativa());
            tx.Desfazer();
        } else {
            r = TExecutorScript(k.Opcoes).Executar(FConexao, k.Script, "passo.sql");
        }
        // No transaction may stay open on the connection, whoever started it.
        EXPECT_FALSE(FConexao.EmTransacao());
        EXPECT_EQ(r.Falhas, k.Falhas);
        ASSERT_FALSE(r.DetalhesFalhas.empty());
        EXPECT_EQ(r.DetalhesFalhas[0].Linha, k.Linha);
        EXPECT_EQ(r.DetalhesFalhas[0].Script, "passo.sql");
        // Each case has a failing statement, so the run is interrupted exactly when the options
        // ask it to stop at the first error.
        EXPECT_EQ(r.Interrompido, k.Opcoes.PararNoPrimeiroErro);
        EXPECT_EQ(Tabelas(), k.TabelasFinais);
        EXPECT_EQ(Ids("R"), k.IdsFinais);
        try {
            // ExigirSucesso turns a result with failures into an exception whose message gives the
            // line in the script.
            r.ExigirSucesso();
            ADD_FAILURE();
        } catch (const EBancoDados& e) {
            EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("(linha %1)").arg(k.Linha))) << e.what();
        }
        // Clean up for the next case.
        TExecutorScript limpar;
        (void)limpar.Executar(FConexao, "delete from R; commit; " + QString(++rodada == 1 ? "drop table A; drop table B;" : ""));
    }
    const auto falha = TExecutorScript().Executar(FConexao, dml12 + erro3).DetalhesFalhas.at(0);
    EXPECT_EQ(falha.Comando, 3);
    EXPECT_EQ(falha.Tipo, TTipoErroBanco::ComandoInvalido);
    EXPECT_TRUE(falha.Mensagem.contains("NAO_EXISTE")) << falha.Mensagem.toStdString();
}

TEST_P(ScriptSqlTest, SpoolEcoEDiretivas) {
    const QString spool = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath("Kestro_RunScript.log");
    TOpcoesScript opcoes;
    opcoes.PararNoPrimeiroErro = false;
    // Echoed statements are cut to 50 characters, both for AoEscrever and in the spool file. The
    // first statement is longer than that, so the cut can be seen.
    opcoes.TamanhoEco = 50;
    opcoes.ArquivoSpool = spool;
    QStringList erros, ecos;
    opcoes.AoEscrever = [&](TTipoSaidaScript tipo, const QString& linha) {
        if (tipo == TTipoSaidaScript::Erro) erros << linha;
        if (tipo == TTipoSaidaScript::Eco) ecos << linha;
    };
    const QString longo = QStringLiteral("create table COM_UM_NOME_BEM_COMPRIDO (COLUNA_A integer, COLUNA_B integer)");
    const QString script = longo + QStringLiteral(";\n"
                                                  "SET ECHO ON;\nSET WARNINGS OFF;\nSHOW TABLES;\nSET TRANSACTION;\nSET QUALQUER COISA;\n"
                                                  "select count(*) from COM_UM_NOME_BEM_COMPRIDO;\n"
                                                  "insert into NADA values (1);\n");
    std::vector<std::pair<int, int>> progresso;
    opcoes.AoProgredir = [&](int feitos, int total) { progresso.emplace_back(feitos, total); };
    const TResultadoScript r = TExecutorScript(opcoes).Executar(FConexao, script, "a.sql");
    EXPECT_EQ(r.Comandos, 8);
    // Progress is reported once per command, failed ones included, and ends at 8 of 8.
    ASSERT_EQ(progresso.size(), 8u);
    EXPECT_EQ(progresso.back(), std::make_pair(8, 8));
    // SHOW TABLES and the insert into the missing table NADA are among the four failures. The run
    // still reaches the eighth command, because PararNoPrimeiroErro is false.
    EXPECT_EQ(r.Falhas, 4);
    EXPECT_FALSE(r.Interrompido);
    ASSERT_EQ(ecos.size(), 3);
    EXPECT_EQ(ecos[0], longo.left(50));
    EXPECT_EQ(erros.filter("ERROR: ").size(), 4);
    // Each command stands on a line of its own in this script, so line and command number are
    // equal.
    EXPECT_TRUE(erros.join('\n').contains("Na linha 8 (comando 8) de a.sql")) << erros.join('\n').toStdString();

    QFile f(spool);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString conteudo = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(conteudo.contains(longo.left(50) + "\n")) << conteudo.toStdString();
    // The whole statement must not appear anywhere in the log, only its first 50 characters.
    EXPECT_FALSE(conteudo.contains(longo));
    EXPECT_TRUE(conteudo.contains("ERROR: Comando do isql nao suportado em script: SHOW")) << conteudo.toStdString();
    EXPECT_TRUE(conteudo.contains("Comandos: 8; com erro: 4"));
}

// The first script runs; the others where "@NAME" calls them, the terminator carrying over.
TEST_P(ScriptSqlTest, ChamadasDeScriptsDaExecucao) {
    Ddl(FConexao, "create table R (ID integer not null primary key, ORIGEM varchar(10))");
    Ddl(FConexao, "create sequence GEN_R");
    // Each insert takes the next value of GEN_R, so ordering by ID later shows the order in which
    // the statements ran.
    auto inserir = [](const char* origem) {
        return QStringLiteral("insert into R values (next value for GEN_R, '%1');\n").arg(QLatin1String(origem));
    };
    // A writes A1 and calls C, which writes its row and then fails twice, calling A while A is
    // still running and calling a name that is not in the list. A goes on with A2 and calls B. D
    // is called by nobody and does not run.
    const std::vector<TScriptSql> scripts = {
        // A3 runs under the terminator B leaves, not the one A set before calling it.
        {"A.SQL", inserir("A1") + "@C.SQL\n" + inserir("A2") + "SET TERM ^ ;\n@B.SQL\n" + inserir("A3")},
        {"B.SQL", "execute block as begin insert into R values (next value for GEN_R, 'B;'); end^\nSET TERM ; ^\n"},
        {"C.SQL", inserir("C") + "@A.SQL\n@NAO_HA.SQL\n"},
        {"D.SQL", inserir("D")},
    };
    TOpcoesScript opcoes;
    // Without this the first failed call inside C would stop the run, and A2, B and A3 would not
    // be written.
    opcoes.PararNoPrimeiroErro = false;
    QStringList informacoes, erros;
    opcoes.AoEscrever = [&](TTipoSaidaScript tipo, const QString& linha) {
        if (tipo == TTipoSaidaScript::Informacao) informacoes << linha;
        if (tipo == TTipoSaidaScript::Erro) erros << linha;
    };
    std::vector<std::pair<int, int>> progresso;
    opcoes.AoProgredir = [&](int feitos, int total) { progresso.emplace_back(feitos, total); };
    TTransacao tx = FConexao.IniciarTransacao();
    const TResultadoScript r = TExecutorScript(opcoes).ExecutarPrimeiro(tx, scripts);
    // The scripts ran in the caller's transaction, so their rows are visible to the reading
    // transaction below only after this commit.
    tx.Confirmar();
    EXPECT_EQ(r.Falhas, 2);
    EXPECT_TRUE(erros.contains("ERROR: Chamada circular do script A.SQL")) << erros.join('\n').toStdString();
    EXPECT_TRUE(erros.contains("ERROR: Script NAO_HA.SQL nao encontrado entre os scripts da execucao"))
        << erros.join('\n').toStdString();
    ASSERT_FALSE(progresso.empty());
    // Only the last report is checked: the commands done must then equal the total.
    EXPECT_EQ(progresso.back().first, progresso.back().second);
    // Scripts are announced in the order they are entered, so C comes before B, although B stands
    // first in the list.
    EXPECT_EQ(informacoes.mid(0, 3), QStringList({"Script A.SQL", "Script C.SQL", "Script B.SQL"}));
    TTransacao leitura = FConexao.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_EQ(leitura.ConsultarValor("select list(ORIGEM, ' ') from (select ORIGEM from R order by ID)").ComoTexto(),
              "A1 C A2 B; A3");
}

// Values travel beside the text: a quote or a statement inside one is data.
TEST_P(ScriptSqlTest, ValoresDosMarcadoresPorComando) {
    Ddl(FConexao, "create table V (ID integer not null primary key, NOME varchar(10))");
    TScriptSql s{QStringLiteral("valores.sql"), QStringLiteral("insert into V values (?, ?);\n"
                                                               "insert into V values (2, 'fixo');\n"
                                                               "update V set NOME = ? where ID = ?;\n"
                                                               "delete from V where NOME = ?;\n")};
    // There is one inner list for each command, with values in the order of its ? marks. The
    // second command has no marker, and its empty list keeps the later ones in step.
    s.Valores = {{TValor(1), TValor(QStringLiteral("d'Ávila"))},
                 {},
                 {TValor(QStringLiteral("x'; --")), TValor(2)},
                 {TValor(QStringLiteral("' or 1=1"))}};
    const TResultadoScript r = TExecutorScript().Executar(FConexao, {s});
    ASSERT_TRUE(r.Sucesso()) << (r.DetalhesFalhas.empty() ? "" : r.DetalhesFalhas[0].Mensagem.toStdString());
    TTransacao tx = FConexao.IniciarTransacao();
    // Row 2 begins as 'fixo' and is then renamed by the update. The delete compares NOME with the
    // whole text it was given, which matches no row, so both rows remain.
    EXPECT_EQ(tx.ConsultarValor("select list(NOME, '|') from (select NOME from V order by ID)").ComoTexto(),
              QStringLiteral("d'Ávila|x'; --"));

    // A marker left without a value is the statement's own failure.
    TScriptSql faltando{QStringLiteral("faltando.sql"), QStringLiteral("insert into V values (?, ?);")};
    // The statement has two markers and gets one value.
    faltando.Valores = {{TValor(3)}};
    EXPECT_FALSE(TExecutorScript().Executar(FConexao, {faltando}).Sucesso());
}

// The test names end in Embarcado or Servidor, because PrintToStringParamName prints the parameter
// with the operator<< of TModoConexao.
INSTANTIATE_TEST_SUITE_P(Conexoes, ScriptSqlTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

} // namespace
