// Transaction options, the scope guard, and lock conflicts between connections.
#include <QElapsedTimer>
#include <chrono>
#include <thread>
#include <gtest/gtest.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Checks transactions against a Firebird database, each test once with an embedded connection and
// once through the server. The set-up builds a new database whose table T holds one committed row,
// ID 1 with V 10. The tests then open their own connections from the shared FParametros, two of
// them where transactions must meet on that row. A transaction left without a commit is rolled
// back by its guard, and several tests lean on this.
class TransacaoTest : public ::testing::TestWithParam<TModoConexao> {
protected:
    void SetUp() override {
        FParametros = NovoBanco(GetParam());
        TConexao c = Aberta(FParametros);
        Ddl(c, "create table T (ID integer not null primary key, V integer)");
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("insert into T (ID, V) values (1, 10)");
        tx.Confirmar();
    }
    TParametrosConexao FParametros;
};

TEST_P(TransacaoTest, ConflitoDeBloqueioSemEsperaFalhaNaHora) {
    TConexao a = Aberta(FParametros);
    TConexao b = Aberta(FParametros);
    TTransacao ta = a.IniciarTransacao();
    EXPECT_EQ(ta.Executar("update T set V = V + 1 where ID = 1"), 1);

    struct Caso {
        const char* Nome;
        const char* Sql;
    };
    const Caso casos[] = {
        {"update", "update T set V = 0 where ID = 1"},
        {"with lock", "select V from T where ID = 1 with lock"},
        {"delete", "delete from T where ID = 1"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.Nome);
        // A new transaction for each case: leaving the loop body rolls the failed one back, so no
        // case inherits the state of another.
        TTransacao tb = b.IniciarTransacao();  // the stores' default: read committed, no wait
        QElapsedTimer relogio;
        relogio.start();
        try {
            TComando cmd = tb.Preparar(k.Sql);
            cmd.Executar();
            FAIL() << "sem conflito";
        } catch (const EBancoDados& e) {
            EXPECT_TRUE(e.ConflitoBloqueio()) << e.what();
            // Firebird 3 reports a row held by another transaction as
            // deadlock + update conflict + concurrent transaction.
            EXPECT_EQ(e.GdsCode(), 335544336) << "isc_deadlock";
            EXPECT_TRUE(e.TemCodigo(335544451)) << "isc_update_conflict";
            EXPECT_LT(relogio.elapsed(), 1000);
            EXPECT_TRUE(e.Mensagem().startsWith("Registro bloqueado")) << e.what();
        }
    }
    ta.Confirmar();
    TTransacao tb = b.IniciarTransacao();
    // Only ta's increment counts, 10 + 1 = 11. That the read with lock succeeds also shows that
    // the commit let the row go.
    EXPECT_EQ(tb.ConsultarValor("select V from T where ID = 1 with lock").ComoInteiro(), 11);
}

TEST_P(TransacaoTest, EsperaPeloBloqueioAteOPrazo) {
    TConexao a = Aberta(FParametros);
    TConexao b = Aberta(FParametros);
    TTransacao ta = a.IniciarTransacao();
    ta.Executar("update T set V = 5 where ID = 1");

    // The lock is released meanwhile: the waiting update goes through.
    std::thread liberar([&] {
        // Firebird counts a lock time-out in seconds, so the 10 given to tb leaves ample room for
        // this release after 300 ms.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ta.Desfazer();
    });
    TTransacao tb = b.IniciarTransacao(TOpcoesTransacao::ComEspera(10));
    QElapsedTimer relogio;
    relogio.start();
    EXPECT_EQ(tb.Executar("update T set V = 6 where ID = 1"), 1);
    // The clock starts after the thread does, so part of the 300 ms may already be gone; 250
    // allows for that and still shows that the update waited.
    EXPECT_GE(relogio.elapsed(), 250);
    // Joined before connection a is used again, so two threads do not work on it at once. A
    // std::thread destroyed unjoined would also end the program.
    liberar.join();

    // Not released: the wait ends with a conflict once the time-out passes.
    TTransacao tc = a.IniciarTransacao(TOpcoesTransacao::ComEspera(1));
    // tb has not ended, so its update to 6 now holds the row and tc is the one to wait.
    relogio.restart();
    try {
        tc.Executar("update T set V = 7 where ID = 1");
        FAIL() << "sem conflito";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.what();
        EXPECT_LT(relogio.elapsed(), 5000);
    }
}

// The snapshot has to be open before the other connection commits; started later, it would already
// see 20 and its update would go through.
TEST_P(TransacaoTest, AlteracaoConcorrenteEmInstantaneoEConflito) {
    // A snapshot that updates a row committed by another after it started gets an update conflict.
    TConexao a = Aberta(FParametros);
    TConexao b = Aberta(FParametros);
    TTransacao tb = b.IniciarTransacao(TOpcoesTransacao::Instantaneo());
    EXPECT_EQ(tb.ConsultarValor("select V from T where ID = 1").ComoInteiro(), 10);
    TTransacao ta = a.IniciarTransacao();
    ta.Executar("update T set V = 20 where ID = 1");
    ta.Confirmar();
    EXPECT_EQ(tb.ConsultarValor("select V from T where ID = 1").ComoInteiro(), 10);  // stable view
    try {
        // ta has committed, so no lock is left. The conflict comes from a row version newer than
        // the snapshot, and ConflitoBloqueio reports it just like a held lock.
        tb.Executar("update T set V = 30 where ID = 1");
        FAIL() << "sem conflito";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio()) << e.what();
    }
    TTransacao tc = b.IniciarTransacao();  // read committed sees the committed value
    EXPECT_EQ(tc.ConsultarValor("select V from T where ID = 1").ComoInteiro(), 20);
}

TEST_P(TransacaoTest, GuardaDesfazSemConfirmacaoEContaTransacoesAtivas) {
    TConexao c = Aberta(FParametros);
    EXPECT_FALSE(c.EmTransacao());
    {
        TTransacao tx = c.IniciarTransacao();
        EXPECT_TRUE(c.EmTransacao());
        tx.Executar("insert into T (ID, V) values (2, 20)");
    }  // not committed: rolled back
    EXPECT_FALSE(c.EmTransacao());
    {
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("insert into T (ID, V) values (3, 30)");
        tx.ConfirmarMantendo();  // committed, still active
        EXPECT_TRUE(tx.Ativa());
        tx.Executar("insert into T (ID, V) values (4, 40)");
        // Undoes only what came after the retained commit: row 4 goes, row 3 stays.
        tx.DesfazerMantendo();
        EXPECT_TRUE(tx.Ativa());
        tx.Desfazer();
        EXPECT_FALSE(tx.Ativa());
        EXPECT_THROW(tx.Executar("select 1 from rdb$database"), EBancoDados);
        EXPECT_THROW(tx.Confirmar(), EBancoDados);
    }
    TTransacao leitura = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    // Row 1 comes from the set-up and row 3 from the retained commit; 2 and 4 were rolled back,
    // which leaves "1,3".
    EXPECT_EQ(leitura.ConsultarValor("select list(ID) from (select ID from T order by ID)").ComoTexto(), "1,3");
    try {
        leitura.Executar("update T set V = 0");
        FAIL() << "escrita em transacao somente de leitura";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.Tipo(), TTipoErroBanco::Outro) << e.what();
    }
}

TEST_P(TransacaoTest, FecharConexaoDesfazTransacoesEInvalidaComandos) {
    TConexao c = Aberta(FParametros);
    TTransacao tx = c.IniciarTransacao();
    TComando cmd = tx.Preparar("update T set V = :V where ID = 1");
    cmd.Definir("V", 99);
    cmd.Executar();
    TResultado r = tx.Consultar("select ID from T");
    c.Fechar();
    EXPECT_FALSE(tx.Ativa());
    EXPECT_THROW(cmd.Executar(), EBancoDados);
    // After the close an open result reports no more rows, where the command throws; a reading
    // loop would end as if the data had run out.
    EXPECT_FALSE(r.Proximo());
    TConexao d = Aberta(FParametros);
    TTransacao t2 = d.IniciarTransacao();
    EXPECT_EQ(t2.ConsultarValor("select V from T where ID = 1").ComoInteiro(), 10);
}

TEST_P(TransacaoTest, ComandosMantidosRodamDeNovoSemNovaPreparacao) {
    TConexao c = Aberta(FParametros);
    {
        TTransacao tx = c.IniciarTransacao();
        for (int i = 2; i <= 4; ++i) tx.Executar("insert into T (ID, V) values (:I, :V)", {{"I", i}, {"V", i * 10}});
        tx.Confirmar();
    }
    const QString busca = QStringLiteral("select V from T where ID = :I /* mantido */");
    // The statement's id in the engine's monitoring, read in a snapshot of its own.
    const auto idPreparado = [&] {
        // Firebird freezes the monitoring tables at their first read in a transaction, so each
        // call opens a new one. The query's own text contains the marker too, and the last
        // condition, on MON$, keeps it from finding itself. With no match list() is null, which
        // reads as an empty text.
        TTransacao m = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return m.ConsultarValor("select list(MON$STATEMENT_ID) from MON$STATEMENTS where MON$ATTACHMENT_ID = "
                                "current_connection and MON$SQL_TEXT containing '/* mantido */' and MON$SQL_TEXT "
                                "not containing 'MON$'")
            .ComoTexto();
    };
    TTransacao tx = c.IniciarTransacao();
    tx.ManterComandosPreparados();
    QStringList ids;
    for (int i = 1; i <= 4; ++i) {
        EXPECT_EQ(tx.ConsultarValor(busca, {{"I", i}}).ComoInteiro(), i * 10);
        ids << idPreparado();
    }
    EXPECT_FALSE(ids.first().isEmpty());
    // The filter counts the entries that contain the first id; four of four means that each run
    // used the same prepared statement.
    EXPECT_EQ(ids.filter(ids.first()).size(), 4) << ids.join(u' ').toStdString();

    // A value of the previous run never fills a parameter left out.
    EXPECT_THROW((void)tx.ConsultarValor(busca), EBancoDados);

    // The same text inside its own open cursor is prepared apart: the outer rows go on.
    const QString todos = QStringLiteral("select ID from T where ID >= :I order by ID");
    TResultado externo = tx.Consultar(todos, {{"I", 1}});
    QStringList vistos;
    while (externo.Proximo()) {
        const int id = externo.Registro().Inteiro("ID");
        // For outer ID 1 the inner cursor counts 4 rows, for 2 it counts 3, down to 1 for ID 4.
        // One statement shared by both cursors would disturb the outer one.
        TResultado interno = tx.Consultar(todos, {{"I", id}});
        int n = 0;
        while (interno.Proximo()) ++n;
        vistos << QStringLiteral("%1:%2").arg(id).arg(n);
    }
    EXPECT_EQ(vistos.join(u' ').toStdString(), "1:4 2:3 3:2 4:1");

    // Writes repeat too, and the kept statements go with the transaction.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(tx.Executar("update T set V = V + 1 where ID = :I", {{"I", i}}), 1);
    tx.Confirmar();
    EXPECT_TRUE(idPreparado().isEmpty());
    TTransacao l = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    // 10 + 20 + 30 + 40 is 100, and one increment per row makes 104.
    EXPECT_EQ(l.ConsultarValor("select sum(V) from T").ComoInteiro(), 104);
}

INSTANTIATE_TEST_SUITE_P(Conexoes, TransacaoTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

} // namespace
