// The engine's failures arrive as EBancoDados of the right kind.
#include <QElapsedTimer>
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "foundation/database/BancoDados.h"
#include "foundation/database/tests/ConexoesTeste.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

namespace {

// Provokes failures of the engine and of the connection and checks the kind, codes and texts that
// EBancoDados carries. SetUp commits one row in PAI and one in FILHO, so that a single statement
// is enough to break a key. TipoDe runs such a statement on a connection of its own and returns
// the kind of error, while the other tests catch the exception themselves. The test without a
// parameter uses the server alone, with a wrong password, a port nobody should answer and a silent
// peer.
class ErroBancoTest : public ::testing::TestWithParam<TModoConexao> {
protected:
    void SetUp() override {
        FParametros = NovoBanco(GetParam());
        TConexao c = Aberta(FParametros);
        Ddl(c, "create table PAI (ID integer not null primary key, CODIGO varchar(10) unique)");
        Ddl(c, "create table FILHO (ID integer not null primary key, ID_PAI integer not null references PAI(ID))");
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("insert into PAI (ID, CODIGO) values (1, 'A')");
        tx.Executar("insert into FILHO (ID, ID_PAI) values (1, 1)");
        tx.Confirmar();
    }

    // The transaction is not confirmed, so one case does not change the data of the next. A
    // statement that succeeds is marked by ADD_FAILURE, since the Outro returned after it would
    // otherwise satisfy the cases that expect Outro.
    TTipoErroBanco TipoDe(const char* sql) {
        TConexao c = Aberta(FParametros);
        TTransacao tx = c.IniciarTransacao();
        try {
            tx.Executar(sql);
        } catch (const EBancoDados& e) {
            EXPECT_FALSE(e.TextoMotor().isEmpty());
            EXPECT_FALSE(e.Codigos().empty()) << e.what();
            return e.Tipo();
        }
        ADD_FAILURE() << "sem erro: " << sql;
        return TTipoErroBanco::Outro;
    }

    TParametrosConexao FParametros;
};

TEST_P(ErroBancoTest, ClassificaOsErrosDoMotor) {
    struct Caso {
        const char* Sql;
        TTipoErroBanco Tipo;
    };
    // A repeated primary key (ID 1) and a repeated unique column (CODIGO 'A') are one kind. The
    // foreign key fails from both sides: parent 99 does not exist, and PAI 1 is still used by
    // FILHO 1. A null in a required column and a division by zero fall under Outro.
    const Caso casos[] = {
        {"insert into PAI (ID, CODIGO) values (1, 'B')", TTipoErroBanco::ViolacaoChaveUnica},
        {"insert into PAI (ID, CODIGO) values (2, 'A')", TTipoErroBanco::ViolacaoChaveUnica},
        {"insert into FILHO (ID, ID_PAI) values (2, 99)", TTipoErroBanco::ViolacaoChaveEstrangeira},
        {"delete from PAI where ID = 1", TTipoErroBanco::ViolacaoChaveEstrangeira},
        {"selec * from PAI", TTipoErroBanco::ComandoInvalido},
        {"select * from NAO_EXISTE", TTipoErroBanco::ComandoInvalido},
        {"select NAO_EXISTE from PAI", TTipoErroBanco::ComandoInvalido},
        {"execute procedure NAO_EXISTE", TTipoErroBanco::ComandoInvalido},
        {"insert into PAI (ID) values (null)", TTipoErroBanco::Outro},
        {"select 1 / 0 from rdb$database", TTipoErroBanco::Outro},
    };
    for (const Caso& k : casos) EXPECT_EQ(TipoDe(k.Sql), k.Tipo) << k.Sql;
}

TEST_P(ErroBancoTest, ViolacaoUnicaTrazCodigosEMensagem) {
    TConexao c = Aberta(FParametros);
    TTransacao tx = c.IniciarTransacao();
    try {
        tx.Executar("insert into PAI (ID, CODIGO) values (:ID, :C)", {{"ID", 1}, {"C", "Z"}});
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.ViolacaoChaveUnica());
        EXPECT_TRUE(e.TemCodigo(335544665)) << "isc_unique_key_violation";
        EXPECT_EQ(e.SqlCode(), -803);
        EXPECT_EQ(e.SqlState(), "23000");
        // Mensagem opens with the program's own wording, while TextoMotor keeps the engine's text,
        // which names the table.
        EXPECT_TRUE(e.Mensagem().startsWith("Registro duplicado")) << e.what();
        EXPECT_TRUE(e.TextoMotor().contains("PAI")) << e.what();
    }
    // The failed statement left the transaction usable.
    tx.Executar("insert into PAI (ID, CODIGO) values (2, 'B')");
    tx.Confirmar();
}

TEST_P(ErroBancoTest, ConexaoPerdidaEFalhaAoConectar) {
    TConexao vitima = Aberta(FParametros);
    TConexao outra = Aberta(FParametros);
    TTransacao t = vitima.IniciarTransacao();
    // This number identifies the attachment of vitima. Deleting its row from mon$attachments makes
    // the engine close that attachment, which vitima notices at its next statement.
    const int64_t id = t.ConsultarValor("select current_connection from rdb$database").ComoInteiro64();
    {
        TTransacao tx = outra.IniciarTransacao();
        tx.Executar("delete from mon$attachments where mon$attachment_id = :ID", {{"ID", id}});
        tx.Confirmar();
    }
    try {
        t.Executar("select 1 from rdb$database");
        FAIL() << "conexao derrubada continuou respondendo";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
    }
    EXPECT_THROW(vitima.Verificar(), EBancoDados);

    TParametrosConexao inexistente = FParametros;
    // This relies on the file being called banco.fdb. With another name nothing would be replaced,
    // Abrir would succeed and FAIL would report it.
    inexistente.Banco.replace("banco.fdb", "nao_existe.fdb");
    // Building a TConexao does not connect, so the failure is expected from Abrir.
    TConexao c(inexistente);
    try {
        c.Abrir();
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
    }
}

TEST(ErroBanco, ServidorSemRespostaOuSenhaErrada) {
    const auto& servidor = Kestro::Teste::ServidorFirebirdTeste();
    TParametrosConexao p = NovoBanco(TModoConexao::Servidor);
    p.Senha = "errada";
    TConexao errada(p);
    try {
        errada.Abrir();
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
        EXPECT_FALSE(e.Mensagem().contains(servidor.Senha));
    }
    TParametrosConexao fechada = p;
    fechada.Banco = TParametrosConexao::TextoBanco("127.0.0.1", 1, "/tmp/x.fdb");
    try {
        TConexao(fechada).Abrir();
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
    }

    // A peer that accepts the connection and never answers: the connect time-out ends the wait.
    const int mudo = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so bind picks a free one and getsockname writes it back into this
    // structure for the address used below.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof(a);
    ASSERT_EQ(::bind(mudo, reinterpret_cast<sockaddr*>(&a), sizeof(a)), 0);
    // The system completes connections for a listening socket even though accept is not called, so
    // the client connects and then waits for an answer.
    ASSERT_EQ(::listen(mudo, 4), 0);
    ASSERT_EQ(::getsockname(mudo, reinterpret_cast<sockaddr*>(&a), &n), 0);
    TParametrosConexao semResposta = p;
    semResposta.Banco = TParametrosConexao::TextoBanco("127.0.0.1", ntohs(a.sin_port), "/tmp/x.fdb");
    semResposta.TempoLimiteConexao = 1;
    QElapsedTimer relogio;
    relogio.start();
    try {
        TConexao(semResposta).Abrir();
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.FalhaConexao()) << e.what();
        // The elapsed time is in milliseconds. The bound leaves room for a slow machine but still
        // shows that the limit of 1 was applied.
        EXPECT_LT(relogio.elapsed(), 4000);
    }
    ::close(mudo);
}

INSTANTIATE_TEST_SUITE_P(Conexoes, ErroBancoTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

} // namespace
