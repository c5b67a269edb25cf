/*
 * Drives the whole update over real test databases: which scripts run from a given version, what a
 * failed step leaves behind, which versions and files are refused, and what reaches the log.
 * TModuloTeste supplies private folders, a clock fixed at 10:00 on 5 December 2026 and callbacks
 * that record. A test usually fills the script folder, calls Atualizar and then opens a separate
 * connection to look at the outcome. The steps built by Passo leave a row in PASSOS, which shows
 * afterwards which of them were committed.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include "foundation/migrations/AtualizacaoBanco.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Composicao;

namespace {

// A module over a test database with its own scripts and log folders and a
// fatal exit that records instead of ending the test.
struct TModuloTeste {
    TBancoTeste Banco;
    TConfiguracaoTeste Config;
    QString Scripts = NovaPastaTemporaria(QStringLiteral("kestro_scripts"));
    QString Log = NovaPastaTemporaria(QStringLiteral("kestro_log"));
    QStringList Status;
    QStringList Fatais;
    std::unique_ptr<TDtmBancoDadosAtualizacao> Modulo;

    explicit TModuloTeste(const TModeloBanco& modelo = ModeloVazio(), QString pastaScripts = {})
        : Banco(TBancoTeste::Novo(modelo)), Config(Banco.Parametros()) {
        TPortasAtualizacaoBanco p;
        p.PastaScripts = pastaScripts.isEmpty() ? Scripts : pastaScripts;
        p.PastaLog = Log;
        p.Agora = [] { return QDateTime(QDate(2026, 12, 5), QTime(10, 0)); };
        // This callback and the next hold the address of the fixture, so the object must stay
        // where it was built for as long as the module may call them.
        p.InformarStatus = [this](const QString& t, int) { Status << t; };
        // Unlike a real program exit this one returns, so the module carries on and a test can see
        // both the recorded message and the exception raised with it.
        p.EncerrarFatal = [this](const QString& m) { Fatais << m; };
        Modulo = std::make_unique<TDtmBancoDadosAtualizacao>(p);
        Modulo->Configurar(Config.Config->ConexaoLocal(), Config.Config->Backup());
    }
    // Writes to the fixture's own folder, which the module reads only when the constructor was
    // given no other one.
    void Script(const QString& nome, const QString& texto) { GravarTexto(Scripts + QLatin1Char('/') + nome, texto); }
    QString LogDoDia() const { return LerTexto(Log + QStringLiteral("/ATUBD_20261205.LOG")); }
    // Runs the update; the message it failed with, empty when it did not.
    QString Atualizar() {
        // Only the project's own exceptions become text; one of another type escapes and fails the
        // test.
        try {
            Modulo->VerificarVersaoEAtualizar();
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return {};
    }
};

// Guarded step `versao`: records itself in PASSOS and sets its version.
QString Passo(int versao) {
    // arg() replaces both occurrences of %1, so Passo(2209) records 2209 and also sets the version
    // to 2209.
    return QStringLiteral("insert into PASSOS values (%1);\nupdate TB_CONTROLE set VERSAO_BANCO = %1;\n").arg(versao);
}

// Sorted by number, so the list tells which steps were committed and how often, not in what
// sequence they ran.
QList<int> Passos(TConexao& c) {
    QList<int> r;
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    TResultado res = tx.Consultar(QStringLiteral("select VERSAO from PASSOS order by VERSAO"));
    while (res.Proximo()) r << res.Inteiro(0);
    return r;
}

// Builds the least a step needs: the version table with exactly one row, and PASSOS. Each
// statement commits by itself because Firebird lets data into a new table only after its creation
// is committed.
void PrepararEm(TBancoTeste& banco, int versao) {
    TConexao c = banco.Conectar();
    Executar(c, QStringLiteral("create table TB_CONTROLE (VERSAO_BANCO integer)"));
    Executar(c, QStringLiteral("create table PASSOS (VERSAO integer)"));
    Executar(c, QStringLiteral("insert into TB_CONTROLE values (%1)").arg(versao));
}

} // namespace

TEST(AtualizacaoBanco, BancoSemControleRodaTodosOsScriptsAte2210) {
    TModuloTeste t(ModeloVazio(), PastaScriptsEsquema());
    ASSERT_EQ(t.Atualizar(), QString());
    EXPECT_TRUE(t.Fatais.isEmpty());
    TConexao c = t.Banco.Conectar();
    EXPECT_EQ(VersaoBanco(c), 2210);
    EXPECT_TRUE(TabelaExiste(c, QStringLiteral("TB_ECF_CONFIGURACAO")));
    // A database without the version table counts as version 0, so the chain begins with the first
    // script instead of failing on the missing table.
    EXPECT_TRUE(t.Status.contains(QStringLiteral("Atualizando o banco de 0 para 2001 (UP2001.SQL)...")));
    EXPECT_TRUE(t.Status.contains(QStringLiteral("Atualizando o banco de 2209 para 2210 (UP2210.SQL)...")));
    EXPECT_EQ(t.Status.last(), QStringLiteral("Confirmando a versão 2210 do banco..."));
    EXPECT_TRUE(t.LogDoDia().contains(QStringLiteral("10:00:00 - UPDATE TB_CONTROLE SET VERSAO_BANCO = 2210")));
    EXPECT_EQ(t.Modulo->GetVersaoAtualBD(), 2210);  // last version read, connection closed
}

// A schema script runs as the database's administrator: one that another
// local user could have planted or changed (the file or its folder) is
// refused with its name and nothing of it runs, on the unguarded steps and
// on the guarded one.
TEST(AtualizacaoBanco, ScriptQueOutroUsuarioPodeAlterarNaoRoda) {
    // Only root may give a file to another user. Without root the first case still differs by its
    // write permission for everyone, which is enough for the refusal.
    const bool root = ::geteuid() == 0;
    const struct {
        const char* Caso;
        const char* Plantado; // the script others may write (or, with a folder mode, the one reported)
        mode_t Pasta;         // 0: the folder as made
        bool OutroDono;       // the file given to another user (root only)
        int Versao;           // where the database stays
    } casos[] = {
        {"primeiro script de outro usuario, todos escrevem", "UP2001.SQL", 0, true, 0},
        {"passo protegido que todos escrevem", "UP2210.SQL", 0, false, 2209},
        {"pasta que todos escrevem", "UP2001.SQL", 0777, false, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        // Each case gets a new database and script folder, so neither versions nor file modes
        // carry over from the case before.
        TModuloTeste t;
        const QDir origem(PastaScriptsEsquema());
        // The real scripts are copied because the test changes their text and modes, and the
        // source tree must stay as it is.
        for (const QString& nome : origem.entryList({QStringLiteral("UP*.SQL")}, QDir::Files))
            t.Script(nome, LerTexto(origem.filePath(nome)));
        const QString plantado = t.Scripts + QLatin1Char('/') + QString::fromLatin1(c.Plantado);
        const QByteArray nome = QFile::encodeName(plantado);
        if (c.Pasta) {
            // Here every file keeps its content and mode; only the folder is opened up. The first
            // script to be read, UP2001.SQL, is therefore the one the error must name.
            ASSERT_EQ(::chmod(QFile::encodeName(t.Scripts).constData(), c.Pasta), 0);
        } else {
            // The extra table is the tell-tale: if it exists afterwards, the planted text was
            // executed. It goes at the end, so the rest of the script is still the genuine one.
            t.Script(QString::fromLatin1(c.Plantado),
                     LerTexto(plantado) + QStringLiteral("\nCREATE TABLE TB_HACK (X INTEGER);\nCOMMIT;\n"));
            ASSERT_EQ(::chmod(nome.constData(), 0666), 0);
            if (root && c.OutroDono) {
                ASSERT_EQ(::chown(nome.constData(), 65534, 65534), 0);
            }
        }
        const QString erro = t.Atualizar();
        EXPECT_TRUE(erro.contains(QStringLiteral("foi recusado")) && erro.contains(plantado)) << erro.toStdString();
        TConexao conexao = t.Banco.Conectar();
        EXPECT_FALSE(TabelaExiste(conexao, QStringLiteral("TB_HACK")));
        // Refusing the guarded script leaves 2209, because the steps before it were already
        // committed; refusing the first script leaves 0.
        EXPECT_EQ(VersaoBanco(conexao), c.Versao);
        ::chmod(QFile::encodeName(t.Scripts).constData(), 0700);
    }
}

TEST(AtualizacaoBanco, BancoEm2208RodaSo2209E2210EIgnora2211) {
    TModuloTeste t;
    PrepararEm(t.Banco, 2208);
    // This script sets no version, but would leave 2001 in PASSOS if it ran on a database already
    // past it.
    t.Script(QStringLiteral("UP2001.SQL"), QStringLiteral("insert into PASSOS values (2001);"));
    // The names are in lower case on purpose of coverage: the module has to find up2209.sql as
    // well as UP2209.SQL. Versions up to 2208 are already passed and 2211 lies beyond the required
    // one, which leaves two to run.
    for (const int v : {2093, 2150, 2208, 2209, 2210, 2211}) t.Script(QStringLiteral("up%1.sql").arg(v), Passo(v));
    ASSERT_EQ(t.Atualizar(), QString());
    TConexao c = t.Banco.Conectar();
    EXPECT_EQ(Passos(c), (QList<int>{2209, 2210}));
    EXPECT_EQ(VersaoBanco(c), 2210);
    EXPECT_TRUE(t.Fatais.isEmpty());
}

TEST(AtualizacaoBanco, PassoQueNaoConfirmaAVersaoParaAAtualizacaoERegistraOErro) {
    TModuloTeste t;
    PrepararEm(t.Banco, 2208);
    t.Script(QStringLiteral("UP2209.SQL"), Passo(2209));
    // The script runs without an SQL error but does not set the version. Its row in PASSOS must
    // vanish with the rollback, which is why only 2209 is expected below.
    t.Script(QStringLiteral("UP2210.SQL"), QStringLiteral("insert into PASSOS values (2210);"));
    EXPECT_EQ(t.Atualizar(), QStringLiteral("Script nao confirmou a versao esperada"));
    TConexao c = t.Banco.Conectar();
    EXPECT_EQ(Passos(c), QList<int>{2209});  // the step before stays committed
    EXPECT_EQ(VersaoBanco(c), 2209);
    // A failed step is reported by exception alone; the fatal exit is for a database whose final
    // version is not the supported one.
    EXPECT_TRUE(t.Fatais.isEmpty());
    EXPECT_TRUE(t.LogDoDia().contains(QStringLiteral("10:00:00 - ERRO: Script nao confirmou a versao esperada")));
}

TEST(AtualizacaoBanco, VersaoFinalDiferenteDe2210EncerraOPrograma) {
    const QString mensagem = QString::fromUtf8(MensagemVersaoNaoSuportada);
    // One version below the required one, with no script to raise it, and one above, which no
    // script brings back: both must end in the same refusal.
    for (const int versao : {2000, 2211}) {
        TModuloTeste t;  // no scripts at all
        PrepararEm(t.Banco, versao);
        EXPECT_EQ(t.Atualizar(), mensagem) << versao;
        EXPECT_EQ(t.Fatais, QStringList{mensagem}) << versao;
    }
    // Spelled out here so that a change to the constant, which the loop compares only with itself,
    // does not go unnoticed.
    EXPECT_EQ(mensagem, QStringLiteral("Versão do Banco de dados atual não suportada pelo aplicativo, informe ao suporte "
                                       "técnico Kestro."));
}

TEST(AtualizacaoBanco, ImportacaoRegistraSaidaOuFalhaSemLevantar) {
    TModuloTeste t(ModeloEsquema());
    t.Modulo->ExecutarImportacao([](TExecutorScript& script, TConexao& conexao) {
        // ExigirSucesso turns a failed statement into an exception, so an insert that did not work
        // would be logged as a failure and leave the count below at 0.
        script.Executar(conexao, QStringLiteral("insert into TB_IBPT (TABELA, CODIGO) values (0, '22.03.00.0.0');"))
            .ExigirSucesso();
    });
    EXPECT_TRUE(t.LogDoDia().contains(QStringLiteral("insert into TB_IBPT")));
    // Nothing here catches exceptions, so one that escaped from ExecutarImportacao would fail the
    // test; its message must end up as the last line of the log.
    t.Modulo->ExecutarImportacao([](TExecutorScript&, TConexao&) {
        throw Kestro::Exception(QStringLiteral("Arquivo TAB_CEST.txt ausente"));
    });
    EXPECT_TRUE(t.LogDoDia().endsWith(QStringLiteral("Arquivo TAB_CEST.txt ausente\r\n")));
    TConexao c = t.Banco.Conectar();
    TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
    // One row shows that the first import was committed and that the failure of the second did not
    // undo it.
    EXPECT_EQ(tx.ConsultarValor(QStringLiteral("select count(*) from TB_IBPT")).ComoInteiro(), 1);
}

TEST(AtualizacaoBanco, NomesDoLogDeAtualizacao) {
    EXPECT_EQ(NomeLogAtualizacao(QDate(2026, 3, 4), QStringLiteral("/pdv/LOG")), QStringLiteral("/pdv/LOG/ATUBD_20260304.LOG"));
    // Without a folder argument only the end of the path is checked, since the part before LOG
    // depends on where the program runs.
    EXPECT_TRUE(NomeLogAtualizacao(QDate(2026, 3, 4)).endsWith(QStringLiteral("/LOG/ATUBD_20260304.LOG")));
}
