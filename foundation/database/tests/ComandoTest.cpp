// Prepared statements: named parameters, reuse, outputs, generators and procedures.
#include <gtest/gtest.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/internal/Sql.h"
#include "foundation/database/tests/ConexoesTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Turns named markers into positional ones as plain text, then runs real statements through
// TComando, TTransacao and TResultado, and ends with the text helpers for addresses and
// identifiers. The ComandoTest cases run once for each TModoConexao, on a new database that SetUp
// gives a table T and a sequence GEN_T. Values go in through Definir, Executar or Abrir runs the
// statement within a transaction, and rows come back through Retorno or a cursor moved by Proximo.
// A command prepared on the connection is handed a transaction at each call; one made by
// tx.Preparar runs without being handed one.
TEST(ParametrosNomeados, TraduzForaDeLiteraisEComentarios) {
    struct Caso {
        const char* Sql;
        const char* Esperado;
        std::vector<QString> Posicoes;
    };
    // Names come back in upper case with one entry per marker, so :A, :b and :a give A, B, A.
    // Markers inside literals, quoted identifiers and both comment styles stay as text, and a
    // doubled quote does not end a literal. A plain ? is kept and takes a position with an empty
    // name.
    const Caso casos[] = {
        {"select * from T where A = :A and B = :b or A = :a", "select * from T where A = ? and B = ? or A = ?",
         {"A", "B", "A"}},
        {"select ':X', \":Y\" from T -- :Z\n where C = :C /* :W */", "select ':X', \":Y\" from T -- :Z\n where C = ? /* :W */",
         {"C"}},
        {"select 'it''s :N' from T where D = :D_1$", "select 'it''s :N' from T where D = ?", {"D_1$"}},
        {"select * from T where A = ?", "select * from T where A = ?", {""}},
        {"update T set A = :NOVO where A = :ANTIGO returning A", "update T set A = ? where A = ? returning A",
         {"NOVO", "ANTIGO"}},
    };
    for (const Caso& k : casos) {
        const auto t = Interno::TraduzirParametros(k.Sql);
        EXPECT_EQ(t.Sql, k.Esperado);
        EXPECT_EQ(t.Posicoes, k.Posicoes) << k.Sql;
    }
    // PSQL bodies keep their ":variavel".
    const char* psql = "create procedure P returns (X integer) as begin select 1 from rdb$database into :X; suspend; end";
    EXPECT_EQ(Interno::TraduzirParametros(psql).Sql, psql);
    EXPECT_TRUE(Interno::TraduzirParametros(psql).Posicoes.empty());
    // The ? in the header of an execute block is an input of the statement, while :A in its body
    // is a PSQL variable, so one position is counted.
    EXPECT_EQ(Interno::TraduzirParametros("execute block (A integer = ?) as declare X integer; begin X = :A; end")
                  .Posicoes.size(),
              1u);
    EXPECT_THROW(Interno::TraduzirParametros("select * from T where A = :A and B = ?"), EBancoDados);
}

class ComandoTest : public ::testing::TestWithParam<TModoConexao> {
protected:
    void SetUp() override {
        FConexao = Aberta(NovoBanco(GetParam()));
        Ddl(FConexao, "create table T (ID integer not null primary key, NOME varchar(30), VALOR numeric(18,2))");
        Ddl(FConexao, "create sequence GEN_T");
    }
    // Starts unopened with empty parameters; SetUp replaces it, because the database depends on
    // GetParam.
    TConexao FConexao{TParametrosConexao{}};
};

TEST_P(ComandoTest, PreparadoUmaVezExecutadoMuitasEmVariasTransacoes) {
    TComando ins(FConexao, "insert into T (ID, NOME, VALOR) values (:ID, :NOME, :VALOR * 2)");
    EXPECT_EQ(ins.NomesParametros(), (QStringList{"ID", "NOME", "VALOR"}));
    for (int lote = 0; lote < 3; ++lote) {
        TTransacao tx = FConexao.IniciarTransacao();
        for (int i = 1; i <= 100; ++i) {
            // Batch 0 writes IDs 1 to 100, batch 1 writes 101 to 200 and batch 2 writes 201 to
            // 300. The name is accepted in lower case here and with its colon on the next line.
            ins.Definir("id", lote * 100 + i);
            ins.Definir(":NOME", QStringLiteral("Item %1").arg(i));
            ins.Definir("VALOR", Currency::Parse(u"0.05"));
            EXPECT_EQ(ins.Executar(tx), 1);
        }
        // Undoing the middle batch leaves 200 rows, each holding 0.05 * 2 = 0.10, hence the total
        // of 20 below. The prepared insert has to keep working after the rollback.
        if (lote == 1) tx.Desfazer();
        else tx.Confirmar();
    }
    TTransacao tx = FConexao.IniciarTransacao();
    auto r = tx.ConsultarRegistro("select count(*) as QTD, sum(VALOR) as TOTAL, min(ID), max(ID) from T");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Inteiro("qtd"), 200);
    EXPECT_EQ(r->Moeda("Total"), Currency::Parse(u"20"));
    // Columns are also read by index from zero: 2 is min(ID) and 3 is max(ID), 2 * 100 + 100 =
    // 300. Index 4 is the first one out of range.
    EXPECT_EQ(r->Inteiro(2), 1);
    EXPECT_EQ(r->Inteiro(3), 300);
    EXPECT_THROW(r->Valor("NAO_EXISTE"), EBancoDados);
    EXPECT_THROW(r->Valor(4), EBancoDados);

    // A value left unset, or a name the statement does not have, is refused.
    TComando upd = tx.Preparar("update T set NOME = :NOME where ID = :ID");
    upd.Definir("ID", 1);
    // NOME has no value yet. The refusal leaves the command usable, and the ID already set still
    // serves the next Executar.
    EXPECT_THROW(upd.Executar(), EBancoDados);
    EXPECT_THROW(upd.Definir("OUTRO", 1), EBancoDados);
    // An empty TValor is a null given on purpose, which differs from a value never set.
    upd.Definir("NOME", TValor());
    EXPECT_EQ(upd.Executar(), 1);
    // IDs 251 to 300 go, which leaves the 150 rows that the filter below counts.
    EXPECT_EQ(tx.Executar("delete from T where ID > :ID", {{"ID", 250}}), 50);

    // An optional filter: the same name as "is null" test and as value.
    TComando filtro = tx.Preparar("select count(*) from T where (:ID is null or ID = :ID)");
    filtro.Definir("ID", TValor());
    // Executar returns the rows produced, one for a count, and the count itself is read from
    // Retorno. One Definir fills both positions of :ID.
    EXPECT_EQ(filtro.Executar(), 1);
    EXPECT_EQ(filtro.Retorno().Inteiro(0), 150);
    filtro.Definir("ID", 7);
    filtro.Executar();
    EXPECT_EQ(filtro.Retorno().Inteiro(0), 1);
}

TEST_P(ComandoTest, RetornoGeradorEBloqueioDeLinha) {
    TTransacao tx = FConexao.IniciarTransacao();
    const int64_t primeiro = tx.ProximoValorGerador("GEN_T");
    EXPECT_EQ(tx.ProximoValorGerador("gen_t", 10), primeiro + 10);
    EXPECT_THROW(tx.ProximoValorGerador("GEN_T; drop table T"), EBancoDados);

    TRegistro r = tx.ExecutarRetornando(
        "insert into T (ID, NOME) values (next value for GEN_T, :NOME) returning ID, NOME, VALOR", {{"NOME", "ação"}});
    // The last value taken was primeiro + 10, so the insert gets primeiro + 11. This also shows
    // that the refused generator name consumed no value.
    EXPECT_EQ(r.Inteiro64("ID"), primeiro + 11);
    EXPECT_EQ(r.Texto("NOME"), "ação");
    EXPECT_TRUE(r.Nulo("VALOR"));

    TComando upd = tx.Preparar("update T set VALOR = 1.5 where ID = :ID returning old.VALOR, new.VALOR");
    upd.Definir("ID", r.Inteiro64("ID"));
    EXPECT_EQ(upd.Executar(), 1);
    EXPECT_TRUE(upd.Retorno().Nulo(0));
    EXPECT_EQ(upd.Retorno().Moeda(1), Currency::Parse(u"1.5"));

    // One row taken with lock: Executar fetches it (that is what locks it).
    TComando trava = tx.Preparar("select NOME from T where ID = :ID with lock");
    trava.Definir("ID", r.Inteiro64("ID"));
    EXPECT_EQ(trava.Executar(), 1);
    EXPECT_EQ(trava.Retorno().Texto("NOME"), "ação");
    // After a run that finds no row, Retorno has to be empty and not still hold the row of the run
    // before.
    trava.Definir("ID", -1);
    EXPECT_EQ(trava.Executar(), 0);
    EXPECT_TRUE(trava.Retorno().Vazio());
}

TEST_P(ComandoTest, ProcedimentosExecutaveisESelecionaveis) {
    // SOMAR has no suspend and gives its one row through execute procedure. SEQUENCIA suspends
    // once for each number, so it is read as a table with select.
    Ddl(FConexao,
        "create procedure SOMAR (A integer, B numeric(18,4)) returns (SOMA numeric(18,4), TEXTO varchar(20)) as "
        "begin SOMA = :A + :B; TEXTO = 'ok ' || :A; end");
    Ddl(FConexao,
        "create procedure SEQUENCIA (N integer) returns (I integer) as "
        "begin I = 0; while (I < N) do begin I = I + 1; suspend; end end");
    TTransacao tx = FConexao.IniciarTransacao();
    TRegistro r = tx.ExecutarRetornando("execute procedure SOMAR(:A, :B)", {{"A", 2}, {"B", Currency::Parse(u"0.0001")}});
    EXPECT_EQ(r.Moeda("SOMA"), Currency::Parse(u"2.0001"));
    EXPECT_EQ(r.Texto("TEXTO"), "ok 2");

    TComando sel = tx.Preparar("select I from SEQUENCIA(:N)");
    // Zero gives no row at all, and 3 gives 1 + 2 + 3 = 6, the same as 3 * 4 / 2.
    for (int n : {0, 3, 1000}) {
        sel.Definir("N", n);
        TResultado cur = sel.Abrir();
        int soma = 0, linhas = 0;
        while (cur.Proximo()) {
            soma += cur.Inteiro("I");
            ++linhas;
        }
        EXPECT_EQ(linhas, n);
        EXPECT_EQ(soma, n * (n + 1) / 2);
    }
    // Reopening the command closes the cursor left open.
    sel.Definir("N", 5);
    TResultado primeiro = sel.Abrir();
    ASSERT_TRUE(primeiro.Proximo());
    TResultado segundo = sel.Abrir();
    ASSERT_TRUE(segundo.Proximo());
    // The older cursor reports its end and does not throw, while the newer one keeps its own first
    // row.
    EXPECT_FALSE(primeiro.Proximo());
    EXPECT_EQ(segundo.Inteiro(0), 1);
}

TEST_P(ComandoTest, VariavelDeSessaoEDefinicaoNomeada) {
    FConexao.DefinirVariavelSessao("kestro_key", "abc123");
    TTransacao tx = FConexao.IniciarTransacao();
    EXPECT_EQ(tx.ConsultarValor("select rdb$get_context('USER_SESSION', 'kestro_key') from rdb$database").ComoTexto(),
              "abc123");
    tx.Confirmar();

    DefinirConexaoNomeada("CONEXAO_SERVIDOR_DMC", FConexao.Parametros());
    TConexao outra = TConexao::PorDefinicao("conexao_servidor_dmc");
    outra.Abrir();
    TTransacao t2 = outra.IniciarTransacao();
    EXPECT_EQ(t2.ConsultarValor("select count(*) from T").ComoInteiro(), 0);
    // USER_SESSION values belong to one attachment, so a second connection with the same
    // parameters does not see the key.
    EXPECT_TRUE(t2.ConsultarValor("select rdb$get_context('USER_SESSION', 'kestro_key') from rdb$database").Nulo());
    RemoverConexaoNomeada("CONEXAO_SERVIDOR_DMC");
    EXPECT_THROW(TConexao::PorDefinicao("CONEXAO_SERVIDOR_DMC"), EBancoDados);
}

// Columns by name ignore case and the first of equal names wins; rows of one
// statement share their description, rows of another do not.
TEST_P(ComandoTest, ColunasPorNomeEDescricaoCompartilhada) {
    TTransacao tx = FConexao.IniciarTransacao();
    const char* sql = "select 1 as ID, 2 as \"minusc\", 3 as \"Misto\", 4 as ID from rdb$database "
                      "union all select 5, 6, 7, 8 from rdb$database";
    TComando c(FConexao, sql);
    TResultado r = c.Abrir(tx);
    ASSERT_TRUE(r.Proximo());
    const TRegistro primeira = r.Registro();
    // ID appears at indexes 0 and 3, and either spelling has to find 0. A missing name gives -1
    // here, although reading a value by it throws.
    const struct {
        const char* Nome;
        int Indice;
    } casos[] = {{"ID", 0}, {"id", 0}, {"minusc", 1}, {"MINUSC", 1}, {"Misto", 2}, {"misto", 2}, {"nada", -1}};
    for (const auto& k : casos)
        EXPECT_EQ(primeira.IndiceColuna(QString::fromLatin1(k.Nome)), k.Indice) << k.Nome;
    EXPECT_EQ(primeira.Inteiro("id"), 1);
    EXPECT_THROW((void)primeira.Inteiro("nada"), EBancoDados);
    ASSERT_TRUE(r.Proximo());
    EXPECT_TRUE(primeira.MesmasColunas(r.Registro()));
    EXPECT_EQ(r.Inteiro("Id"), 5);

    TComando outro(FConexao, sql);
    TResultado r2 = outro.Abrir(tx);
    ASSERT_TRUE(r2.Proximo());
    // Preparing the same text again gives equal columns but another description, so equal names
    // are not enough for MesmasColunas. Two empty rows do not match either.
    EXPECT_FALSE(primeira.MesmasColunas(r2.Registro()));
    EXPECT_FALSE(TRegistro().MesmasColunas(TRegistro()));
}

INSTANTIATE_TEST_SUITE_P(Conexoes, ComandoTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

TEST(EnderecoBanco, DecompoeOTextoDoBanco) {
    struct Caso {
        const char* Texto;
        bool Remoto;
        const char* Servidor;
        const char* Porta;
        const char* Caminho;
    };
    // The colon after a drive letter does not make an address remote: C:\dados\pdv.fdb stays a
    // local path, while servidor:/dados/pdv.fdb is split at its colon. Without a /port Porta stays
    // empty, and outer spaces are dropped.
    const Caso casos[] = {
        {"/dados/pdv.fdb", false, "", "", "/dados/pdv.fdb"},
        {"C:\\dados\\pdv.fdb", false, "", "", "C:\\dados\\pdv.fdb"},
        {"127.0.0.1/3050:C:\\dados\\pdv.fdb", true, "127.0.0.1", "3050", "C:\\dados\\pdv.fdb"},
        {"servidor:/dados/pdv.fdb", true, "servidor", "", "/dados/pdv.fdb"},
        {"  localhost/3051:/x.fdb ", true, "localhost", "3051", "/x.fdb"},
    };
    for (const Caso& k : casos) {
        const auto e = TEnderecoBanco::Decompor(k.Texto);
        EXPECT_EQ(e.Remoto, k.Remoto) << k.Texto;
        EXPECT_EQ(e.Servidor, k.Servidor) << k.Texto;
        EXPECT_EQ(e.Porta, k.Porta) << k.Texto;
        EXPECT_EQ(e.Caminho, k.Caminho) << k.Texto;
    }
    EXPECT_EQ(TParametrosConexao::TextoBanco("127.0.0.1", 3050, "  C:\\dados\\pdv.fdb "), "127.0.0.1/3050:C:\\dados\\pdv.fdb");
    EXPECT_EQ(TEnderecoBanco::Decompor("h/3051:/x.fdb").ComNome("service_mgr"), "h/3051:service_mgr");
    EXPECT_EQ(IdentificadorSql("gen_venda"), "\"GEN_VENDA\"");
    // Refused are an empty name, a leading digit, a space, a quote, a semicolon and a name of 33
    // characters.
    for (const char* ruim : {"", "1A", "A B", "A\"", "A;DROP", "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456"})
        EXPECT_THROW(IdentificadorSql(ruim), EBancoDados) << ruim;
}

} // namespace
