// Several users of one database: threads with their own connections, and
// processes on an embedded database.
#include <QProcess>
#include <gtest/gtest.h>
#include <thread>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Checks that users working on one embedded database neither lose rows nor leave locks behind. In
// the first test six threads each open a connection and commit 200 rows, one transaction per row.
// In the second a child process fills the table without committing, is killed, and the parent
// opens the file again to see what is left. Both tests create the table in an inner block, so that
// the connection used for it is gone before the other users start.
TEST(Concorrencia, CadaThreadComSuaConexao) {
    const TParametrosConexao p = NovoBanco(TModoConexao::Embarcado);
    {
        TConexao c = Aberta(p);
        Ddl(c, "create table T (ID integer not null primary key, THREAD integer)");
    }
    constexpr int threads = 6, linhas = 200;
    std::vector<std::thread> ts;
    std::atomic<int> falhas{0};
    for (int t = 0; t < threads; ++t) {
        ts.emplace_back([&, t] {
            try {
                TConexao c = Aberta(p);
                TComando ins(c, "insert into T (ID, THREAD) values (:ID, :T)");
                for (int i = 0; i < linhas; ++i) {
                    TTransacao tx = c.IniciarTransacao();
                    // Thread t owns the IDs from t * 200 to t * 200 + 199, so no two threads meet
                    // on the primary key.
                    ins.Definir("ID", t * linhas + i);
                    ins.Definir("T", t);
                    ins.Executar(tx);
                    tx.Confirmar();
                }
            } catch (const Kestro::Exception&) {
                // An exception that leaves a thread's function ends the whole program, so it is
                // counted here and checked after the joins.
                ++falhas;
            }
        });
    }
    for (auto& t : ts) t.join();
    EXPECT_EQ(falhas, 0);
    TConexao c = Aberta(p);
    TTransacao tx = c.IniciarTransacao();
    EXPECT_EQ(tx.ConsultarValor("select count(distinct ID) from T").ComoInteiro(), threads * linhas);
}

// ServerMode Super: the embedded file belongs to one process at a time; a
// process killed in the middle of a command leaves nothing behind.
TEST(Concorrencia, ProcessoMortoNoMeioDoComandoNaoDeixaRastro) {
    const TParametrosConexao p = NovoBanco(TModoConexao::Embarcado);
    {
        TConexao c = Aberta(p);
        Ddl(c, "create table T (ID integer not null primary key)");
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("insert into T (ID) values (1)");
        tx.Confirmar();
    }
    QProcess filho;
    filho.start(QStringLiteral(KESTRO_PROCESSO_FILHO), {p.Banco});
    ASSERT_TRUE(filho.waitForStarted());
    ASSERT_TRUE(filho.waitForReadyRead(15000)) << filho.readAllStandardError().toStdString();
    // The child prints this after its first insert, so the kill below finds uncommitted work in
    // the file.
    ASSERT_EQ(filho.readLine().trimmed(), "PRONTO");

    try {
        Aberta(p);
        FAIL() << "dois processos abriram o mesmo arquivo embarcado";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
    }
    filho.kill();
    // The file is free for this process only once the child has really ended.
    ASSERT_TRUE(filho.waitForFinished(10000));

    TConexao c = Aberta(p);
    TTransacao tx = c.IniciarTransacao();
    EXPECT_EQ(tx.ConsultarValor("select list(ID) from T").ComoTexto(), "1");
    tx.Executar("insert into T (ID) values (2)");  // no lock left on the dead transaction's rows
    tx.Confirmar();
}

} // namespace
