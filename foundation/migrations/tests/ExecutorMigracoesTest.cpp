/*
 * Checks how ExecutarScriptVersao moves a database from one version to the next, using a real
 * connection and small scripts written to temporary files. The fixture starts TB_CONTROLE with a
 * single row at 2209, and the tests then look at the returned flag or the failure message, the
 * version row and the tables left behind. Success, rollback, refusal before running and a row
 * locked by a second connection are covered.
 */
#include <gtest/gtest.h>

#include "foundation/database/ErroBanco.h"
#include "foundation/migrations/ExecutorMigracoes.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using Kestro::PDV::Infraestrutura::ExecutarScriptVersao;

namespace {

class ExecutorMigracoes : public FixtureBanco {
protected:
    void SetUp() override {
        FixtureBanco::SetUp();
        FConexao = std::make_unique<TConexao>(Conectar());
        Executar(*FConexao, QStringLiteral("create table TB_CONTROLE (VERSAO_BANCO integer)"));
        Executar(*FConexao, QStringLiteral("insert into TB_CONTROLE values (2209)"));
    }
    // The file name is fixed, so a fresh folder per call keeps scripts apart when one test writes
    // several.
    QString Script(const QString& texto) {
        const QString arquivo = NovaPastaTemporaria() + QStringLiteral("/UP2210.SQL");
        GravarTexto(arquivo, texto);
        return arquivo;
    }
    // Runs the step and returns the message it failed with (empty when it did not fail).
    QString Falha(const QString& arquivo, int anterior = 2209, int nova = 2210) {
        // Kestro exceptions become text here; another exception type escapes and fails the test.
        try {
            (void)ExecutarScriptVersao(FConexao.get(), arquivo, anterior, nova, {});
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return {};
    }
    std::unique_ptr<TConexao> FConexao;
};

} // namespace

TEST_F(ExecutorMigracoes, PassoConfirmaOScriptQueAvancaAVersao) {
    QStringList saida;
    // The script has to advance VERSAO_BANCO itself, since the step is confirmed by reading the
    // version it leaves.
    const QString arquivo = Script(QStringLiteral("create table T_NOVA (ID integer);\n"
                                                  "update TB_CONTROLE set VERSAO_BANCO = 2210;\n"));
    EXPECT_TRUE(ExecutarScriptVersao(FConexao.get(), arquivo, 2209, 2210,
                                     [&](TTipoSaidaScript, const QString& t) { saida << t; }));
    EXPECT_EQ(VersaoBanco(*FConexao), 2210);
    EXPECT_TRUE(TabelaExiste(*FConexao, QStringLiteral("T_NOVA")));
    // The false result separates "already at 2210" from a failure, which would throw; T_OUTRA
    // staying absent shows the script was skipped.
    EXPECT_FALSE(saida.isEmpty());
    // Run again: another process already did it, nothing runs.
    EXPECT_FALSE(ExecutarScriptVersao(FConexao.get(), Script(QStringLiteral("create table T_OUTRA (ID integer);")), 2209,
                                      2210, {}));
    EXPECT_FALSE(TabelaExiste(*FConexao, QStringLiteral("T_OUTRA")));
}

// The three scripts create the same T_PARCIAL on purpose: if one attempt left it behind, the next
// create would fail and the second expected message would change.
TEST_F(ExecutorMigracoes, FalhasDesfazemOPassoInteiro) {
    const QString arquivoErro = Script(QStringLiteral("create table T_PARCIAL (ID integer);\n"
                                                      "insert into TABELA_QUE_NAO_EXISTE values (1);\n"
                                                      "update TB_CONTROLE set VERSAO_BANCO = 2210;\n"));
    EXPECT_EQ(Falha(arquivoErro), QStringLiteral("Falha ao executar atualizacao PDV: ") + arquivoErro);
    // This script runs without an SQL error but leaves the version at 2209, so the step is still
    // refused and its table undone.
    EXPECT_EQ(Falha(Script(QStringLiteral("create table T_PARCIAL (ID integer);"))),
              QStringLiteral("Script nao confirmou a versao esperada"));
    // The script may not commit on its own: the step is one transaction.
    EXPECT_EQ(Falha(Script(QStringLiteral("create table T_PARCIAL (ID integer);\ncommit;\n"
                                          "update TB_CONTROLE set VERSAO_BANCO = 2210;"))).left(34),
              QStringLiteral("Falha ao executar atualizacao PDV:"));
    EXPECT_EQ(VersaoBanco(*FConexao), 2209);
    EXPECT_FALSE(TabelaExiste(*FConexao, QStringLiteral("T_PARCIAL")));
    // A transaction left open would make the next step on this connection be refused.
    EXPECT_FALSE(FConexao->EmTransacao());
}

TEST_F(ExecutorMigracoes, RecusasAntesDeRodar) {
    const QString ok = Script(QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = 2210;"));
    // The database is at 2209, so a step from 2210 to 2211 does not apply to it.
    EXPECT_EQ(Falha(ok, 2210, 2211), QStringLiteral("Atualizacao PDV exige banco 2210"));
    // Going from 2208 to 2210 skips a version; the pair itself is rejected, even though 2208 does
    // not match the database either.
    EXPECT_EQ(Falha(ok, 2208, 2210), QStringLiteral("Versoes de atualizacao invalidas"));
    try {
        (void)ExecutarScriptVersao(nullptr, ok, 2209, 2210, {});
        FAIL();
    } catch (const Kestro::EArgumentNilException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Conexao"));
    }
    {
        // The inner block limits the transaction's lifetime, so the checks after it do not meet
        // this same refusal.
        TTransacao aberta = FConexao->IniciarTransacao();
        EXPECT_EQ(Falha(ok), QStringLiteral("Atualizacao exige transacao propria"));
    }
    // Order matters: the second row makes the control table ambiguous, then the delete removes
    // both rows and leaves no version at all.
    Executar(*FConexao, QStringLiteral("insert into TB_CONTROLE values (2209)"));
    EXPECT_EQ(Falha(ok), QStringLiteral("Controle de versao ambiguo"));
    Executar(*FConexao, QStringLiteral("delete from TB_CONTROLE"));
    EXPECT_EQ(Falha(ok), QStringLiteral("Controle de versao ausente"));
}

TEST_F(ExecutorMigracoes, OutraConexaoComALinhaTravadaFalhaNaHora) {
    TConexao outra = Conectar();
    TTransacao trava = outra.IniciarTransacao();
    // Assigning the column to itself locks the row without changing the version, so 2209 can still
    // be expected at the end.
    trava.Executar(QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = VERSAO_BANCO"));
    try {
        (void)ExecutarScriptVersao(FConexao.get(), Script(QStringLiteral("update TB_CONTROLE set VERSAO_BANCO = 2210;")),
                                   2209, 2210, {});
        FAIL() << "nao esperou pela trava e nao falhou";
    } catch (const EBancoDados& e) {
        EXPECT_TRUE(e.ConflitoBloqueio());
    }
    // The lock is released before the version is read again through the first connection.
    trava.Desfazer();
    EXPECT_EQ(VersaoBanco(*FConexao), 2209);
}
