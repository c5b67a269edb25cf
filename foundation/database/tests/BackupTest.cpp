// Backup and restore through the services API give back an equal database.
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

// Every user table with its rows (in key order), and the generator.
QStringList Conteudo(const TParametrosConexao& p) {
    // Flattens the database into lines of text, so that two databases can be compared with one
    // EXPECT_EQ and a difference shows up as readable rows.
    TConexao c = Aberta(p);
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    QStringList linhas;
    // Leaves out system tables and views; sorting by name makes the order independent of how each
    // database stores its catalogue.
    TResultado tabelas = tx.Consultar("select trim(rdb$relation_name) from rdb$relations "
                                      "where rdb$system_flag = 0 and rdb$view_blr is null order by 1");
    QStringList nomes;
    while (tabelas.Proximo()) nomes << tabelas.Texto(0);
    for (const QString& tabela : nomes) {
        linhas << "# " + tabela;
        TResultado r = tx.Consultar(QStringLiteral("select * from %1 order by 1").arg(IdentificadorSql(tabela)));
        while (r.Proximo()) {
            QStringList campos;
            // Null is written as a marker so that it differs from an empty text.
            for (int i = 0; i < r.Colunas(); ++i) campos << (r.Nulo(i) ? "<null>" : r.Texto(i));
            linhas << campos.join('|');
        }
    }
    // A step of 0 reads the generator without moving it, so taking the content twice gives the
    // same line.
    linhas << "GEN " + tx.ConsultarValor("select gen_id(GEN_VENDA, 0) from rdb$database").ComoTexto();
    // Calling the procedure shows that its code was restored and runs, not just that it is listed.
    linhas << "PROC " + tx.ConsultarValor("select R from DOBRO(21)").ComoTexto();
    return linhas;
}

class BackupTest : public ::testing::TestWithParam<TModoConexao> {};

TEST_P(BackupTest, RestauraUmBancoIgual) {
    const TParametrosConexao origem = NovoBanco(GetParam());
    {
        TConexao c = Aberta(origem);
        // The script covers what a restore could lose: keys, an accented name, nulls, a text BLOB,
        // a generator left at 42 and a procedure. The value 922337203685477.5807 at four decimal
        // places is 9223372036854775807 as an integer, the int64_t maximum.
        const TResultadoScript r = TExecutorScript().Executar(c, QStringLiteral(R"(
create table VENDA (ID integer not null primary key, CLIENTE varchar(40), TOTAL numeric(18,2), DADOS blob sub_type text);
create table ITEM (ID_VENDA integer not null references VENDA(ID), N integer not null, VALOR numeric(18,4),
                   primary key (ID_VENDA, N));
create generator GEN_VENDA;
set term ^ ;
create procedure DOBRO (X integer) returns (R integer) as begin R = X * 2; suspend; end^
set term ; ^
insert into VENDA values (1, 'José Araújo', 10.50, '{"versao":2,"origem":"PDV"}');
insert into VENDA values (2, null, 0.01, null);
insert into ITEM values (1, 1, 922337203685477.5807);
insert into ITEM values (1, 2, 0.0001);
select gen_id(GEN_VENDA, 42) from rdb$database;
)"));
        // The message is evaluated only when the assertion fails, so DetalhesFalhas[0] is not
        // touched after a successful run.
        ASSERT_TRUE(r.Sucesso()) << r.DetalhesFalhas[0].Mensagem.toStdString();
    }
    const QString pasta = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-backup"));
    const QString arquivo = QDir(pasta).filePath("BACKUP_BD.fbk");
    QStringList linhasBackup;
    FazerBackup(origem, arquivo, {}, [&](const QString& linha) { linhasBackup << linha; });
    EXPECT_TRUE(QFile::exists(arquivo));
    EXPECT_FALSE(linhasBackup.isEmpty());
    EXPECT_TRUE(linhasBackup.join('\n').contains("VENDA")) << linhasBackup.join('\n').toStdString();

    TParametrosConexao destino = origem;
    const QString caminhoDestino = QDir(pasta).filePath("restaurado.fdb");
    // Only the database name is replaced; the rest of the address and the parameters stay those of
    // origem, so both modes restore the way they connect.
    destino.Banco = TEnderecoBanco::Decompor(origem.Banco).ComNome(caminhoDestino);
    QStringList linhasRestauracao;
    RestaurarBackup(arquivo, destino, {}, [&](const QString& linha) { linhasRestauracao << linha; });
    EXPECT_FALSE(linhasRestauracao.isEmpty());
    EXPECT_EQ(Conteudo(destino), Conteudo(origem));

    // Restoring over an existing database needs Substituir; a missing database cannot be backed up.
    EXPECT_THROW(RestaurarBackup(arquivo, destino, {}), EBancoDados);
    // The same call that has just been refused must succeed with Substituir set, and this time
    // without progress lines.
    TOpcoesRestauracao substituir;
    substituir.Substituir = true;
    substituir.Verboso = false;
    RestaurarBackup(arquivo, destino, substituir);
    EXPECT_EQ(Conteudo(destino), Conteudo(origem));
    TParametrosConexao inexistente = origem;
    inexistente.Banco = TEnderecoBanco::Decompor(origem.Banco).ComNome(QDir(pasta).filePath("nao_existe.fdb"));
    // Uses try and catch instead of EXPECT_THROW because the exception is inspected: a non-empty
    // TextoMotor shows that the engine's own message reaches the caller.
    try {
        FazerBackup(inexistente, QDir(pasta).filePath("x.fbk"));
        FAIL();
    } catch (const EBancoDados& e) {
        EXPECT_FALSE(e.TextoMotor().isEmpty());
    }
}

// Runs the whole round trip once embedded and once through a server, with the mode in the test's
// name.
INSTANTIATE_TEST_SUITE_P(Conexoes, BackupTest, ::testing::Values(TModoConexao::Embarcado, TModoConexao::Servidor),
                         ::testing::PrintToStringParamName());

} // namespace
