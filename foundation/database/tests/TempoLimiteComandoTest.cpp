// The per-statement time-out of a connection: a statement held by a lock on
// the loopback server is cancelled when its time is up and fails with the
// layer's time-out error; the connection goes on working.
#include <gtest/gtest.h>

#include <QElapsedTimer>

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

} // namespace Kestro::BancoDados::Teste
