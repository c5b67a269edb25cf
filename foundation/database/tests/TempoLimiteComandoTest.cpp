// The per-statement time-out of a connection: a statement held by a lock on
// the loopback server is cancelled when its time is up and fails with the
// layer's time-out error; the connection goes on working. The interruption
// of a running statement by another thread, which the same watchdog gives.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "foundation/database/tests/ConexoesTeste.h"

namespace Kestro::BancoDados::Teste {

TEST(TempoLimiteComando, ComandoPresoPorBloqueioFalhaNoPrazoEAConexaoSegue) {
    const TParametrosConexao banco = NovoBanco(TModoConexao::Servidor);
    TConexao dono = Aberta(banco);
    Ddl(dono, QStringLiteral("create table T (ID integer not null primary key, V integer)"));
    {
        TTransacao tx = dono.IniciarTransacao();
        tx.Executar(QStringLiteral("insert into T values (1, 0)"));
        tx.Confirmar();
    }
    TTransacao bloqueio = dono.IniciarTransacao();
    bloqueio.Executar(QStringLiteral("update T set V = 1 where ID = 1"));

    TParametrosConexao limitado = banco;
    limitado.TempoLimiteComandoMs = 400;
    TConexao c = Aberta(limitado);
    TTransacao espera = c.IniciarTransacao(TOpcoesTransacao::ComEspera(std::nullopt));
    QElapsedTimer relogio;
    relogio.start();
    try {
        espera.Executar(QStringLiteral("update T set V = 2 where ID = 1"));
        FAIL() << "o comando bloqueado terminou";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.Tipo(), TTipoErroBanco::TempoEsgotado) << e.Mensagem().toStdString();
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Tempo limite do comando no banco de dados esgotado")))
            << e.Mensagem().toStdString();
    }
    EXPECT_GE(relogio.elapsed(), 350);
    EXPECT_LT(relogio.elapsed(), 5000);
    espera.Desfazer();

    // Statements within the limit, on the same connection, run as usual.
    bloqueio.Desfazer();
    for (int i = 0; i < 20; ++i) {
        TTransacao tx = c.IniciarTransacao();
        EXPECT_EQ(tx.Executar(QStringLiteral("update T set V = :V where ID = 1"), {{QStringLiteral("V"), i}}), 1);
        EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select V from T")).ComoInteiro(), i);
        tx.Confirmar();
    }
    // Without a limit a connection waits as long as the lock lasts.
    TConexao semLimite = Aberta(banco);
    EXPECT_EQ(semLimite.Parametros().TempoLimiteComandoMs, 0);
}

// Another thread cancels a long fetch at once; it fails as interrupted, the
// connection goes on, and an interruption while nothing runs reaches nothing.
TEST(TempoLimiteComando, InterrupcaoDeOutraThreadCancelaSoOComandoEmCurso) {
    TParametrosConexao p = NovoBanco(TModoConexao::Embarcado);
    p.Interrompivel = true;
    TConexao c = Aberta(p);
    c.Interromper(); // nothing running: no effect on what follows
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select count(*) from RDB$DATABASE")).ComoInteiro(), 1);

    std::atomic_bool emCurso{false};
    std::thread outra([&] {
        while (!emCurso)
            std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        c.Interromper();
    });
    QElapsedTimer relogio;
    relogio.start();
    try {
        emCurso = true;
        (void)tx.ConsultarValor(QStringLiteral("select count(*) from RDB$FIELDS A, RDB$FIELDS B, RDB$FIELDS C"));
        ADD_FAILURE() << "a consulta terminou sem ser interrompida";
    } catch (const EBancoDados& e) {
        EXPECT_EQ(e.Tipo(), TTipoErroBanco::Interrompido) << e.Mensagem().toStdString();
        EXPECT_LT(relogio.elapsed(), 2000); // the whole count takes many seconds
    }
    outra.join();
    tx.Desfazer();
    TTransacao depois = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    EXPECT_EQ(depois.ConsultarValor(QStringLiteral("select count(*) from RDB$DATABASE")).ComoInteiro(), 1);
}

} // namespace Kestro::BancoDados::Teste
