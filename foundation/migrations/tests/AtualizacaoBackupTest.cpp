/*
 * Tests the backup side of the update module against a real test database, with the clock fixed at
 * 23:10 on 5 December 2026 so that archive and log names are known. A test adjusts the
 * configuration held by TBackupTeste, calls Rodar, and then looks at the archive, the log and the
 * day, week and month markers left in the configuration. The first test also restores the archive
 * and writes to the result.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <zip.h>

#include "foundation/database/Backup.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::BancoDados;
using namespace Kestro::Teste;
using namespace Kestro::PDV::Composicao;

namespace {

struct TBackupTeste {
    TBancoTeste Banco;
    TConfiguracaoTeste Config;
    QString Local = NovaPastaTemporaria(QStringLiteral("kestro_bkp")) + QStringLiteral("/BACKUP");
    QString Copia = NovaPastaTemporaria(QStringLiteral("kestro_copia"));
    QString Log = NovaPastaTemporaria(QStringLiteral("kestro_log"));
    // Declared last and so destroyed first, while the configuration in which the backup leaves its
    // markers still exists.
    std::unique_ptr<TDtmBancoDadosAtualizacao> Modulo;

    TBackupTeste() : Banco(TBancoTeste::Novo(ModeloEsquema())), Config(Banco.Parametros()) {
        Config.Config->Backup().SetDiretorioBackup(Copia);
        TPortasAtualizacaoBanco p;
        p.PastaLog = Log;
        p.PastaBackup = Local;
        p.Agora = [] { return QDateTime(QDate(2026, 12, 5), QTime(23, 10)); };
        Modulo = std::make_unique<TDtmBancoDadosAtualizacao>(p);
        Modulo->Configurar(Config.Config->ConexaoLocal(), Config.Config->Backup());
    }
    // The name joins the identifier and terminal given in Rodar with the fixed date; terminal 7 is
    // padded to 007.
    QString Zip() const { return Local + QStringLiteral("/DB_12345678000199_007_20261205.zip"); }
    QString LogBackup() const { return LerTexto(Log + QStringLiteral("/backup_20261205.log")); }
    // The backup runs on a thread of its own, so files and markers may be inspected only after the
    // wait.
    void Rodar() {
        Modulo->IniciarThreadBackup(QStringLiteral("12345678000199"), 7);
        Modulo->AguardarBackup();
    }
};

// Takes BACKUP_BD.fbk out of the archive.
bool Extrair(const QString& arquivoZip, const QString& destino) {
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro);
    if (!z) return false;
    zip_stat_t st;
    bool ok = zip_stat(z, "BACKUP_BD.fbk", 0, &st) == 0;
    if (ok) {
        // The buffer has the size the archive reports for the entry, and the single read must fill
        // it: fewer bytes count as a failure.
        QByteArray dados(qsizetype(st.size), '\0');
        zip_file_t* f = zip_fopen(z, "BACKUP_BD.fbk", 0);
        ok = f && zip_fread(f, dados.data(), st.size) == zip_int64_t(st.size);
        if (f) zip_fclose(f);
        QFile saida(destino);
        // The checks short-circuit, so a failed read does not even create the destination file.
        ok = ok && saida.open(QIODevice::WriteOnly) && saida.write(dados) == dados.size();
    }
    zip_close(z);
    return ok;
}

} // namespace

TEST(AtualizacaoBackup, PrimeiraPartidaFazUmArquivoQueRestauraUmBancoQueFunciona) {
    TBackupTeste t;
    t.Rodar();
    ASSERT_TRUE(QFileInfo::exists(t.Zip()));
    // Hidden files are listed as well, so a working file left behind would appear as a second
    // entry and fail the comparison.
    EXPECT_EQ(QDir(t.Local).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(t.Zip()).fileName()});
    EXPECT_TRUE(QFileInfo::exists(t.Copia + QStringLiteral("/DB_12345678000199_007_20261205.zip")));
    // Daily and weekly were due; the weekly found today's archive and only stored its marker.
    auto& backup = t.Config.Config->Backup();
    // The markers hold the day of the month and the week of the year: 5 December 2026 falls in ISO
    // week 49. The month marker stays at -1, the unset value.
    EXPECT_EQ(backup.DiaAtual(), 5);
    EXPECT_EQ(backup.SemanaAtual(), 49);
    EXPECT_EQ(backup.MesAtual(), -1);
    EXPECT_EQ(t.LogBackup(), QString());  // detailed logging off and nothing failed

    const QString pasta = NovaPastaTemporaria(QStringLiteral("kestro_rest"));
    ASSERT_TRUE(Extrair(t.Zip(), pasta + QStringLiteral("/BACKUP_BD.fbk")));
    TParametrosConexao destino = t.Banco.Parametros();
    destino.Banco = pasta + QStringLiteral("/RESTAURADO.FDB");
    RestaurarBackup(pasta + QStringLiteral("/BACKUP_BD.fbk"), destino);
    TConexao restaurado(destino);
    restaurado.Abrir();
    EXPECT_EQ(VersaoBanco(restaurado), 2210);
    // A write shows that the restored database is usable, beyond merely opening and answering a
    // query.
    Executar(restaurado, QStringLiteral("insert into TB_ECF (ECF_ID, TIPO) values (7, 'NFCE')"));

    // Second start the same day: no new archive.
    const QDateTime feito = QFileInfo(t.Zip()).lastModified();
    // Resetting the marker makes the daily backup due again. The archive of that date already
    // exists, so the run must restore the marker to 5 and leave the file's time unchanged.
    backup.SetDiaAtual(-1);
    t.Rodar();
    EXPECT_EQ(QFileInfo(t.Zip()).lastModified(), feito);
    EXPECT_EQ(backup.DiaAtual(), 5);
}

TEST(AtualizacaoBackup, LogDetalhadoContaOQueFoiFeito) {
    TBackupTeste t;
    // Set after the module was configured, so the run has to take the setting from the shared
    // configuration object and not from an earlier copy.
    t.Config.Config->Backup().SetLogDetalhado(true);
    t.Rodar();
    ASSERT_TRUE(QFileInfo::exists(t.Zip()));
    const QString log = t.LogBackup();
    EXPECT_TRUE(log.contains(QStringLiteral("23:10:00 -  INICIANDO BACKUP...\r\n"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("23:10:00 -  FINALIZADO.\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Arquivo copiado para \"%1/").arg(t.Copia)));
    EXPECT_FALSE(log.contains(QStringLiteral("Erro")));
}

TEST(AtualizacaoBackup, FalhaSempreVaiParaOLogENaoMarcaODia) {
    TBackupTeste t;
    // The folder exists but the database does not, so the failure comes from the backup itself.
    // Detailed logging is not turned on here, yet the error must still reach the log.
    t.Config.Config->ConexaoLocal().SetCaminho(NovaPastaTemporaria() + QStringLiteral("/NAO_EXISTE.FDB"));
    t.Rodar();
    EXPECT_FALSE(QFileInfo::exists(t.Zip()));
    EXPECT_TRUE(QDir(t.Local).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_TRUE(t.LogBackup().contains(QStringLiteral("23:10:00 -  Erro durante processo de backup: "))) << t.LogBackup().toStdString();
    // An unset marker keeps the backup due, so a failed day is not taken for a finished one.
    EXPECT_EQ(t.Config.Config->Backup().DiaAtual(), -1);
    EXPECT_EQ(t.Config.Config->Backup().SemanaAtual(), -1);
}
