/*
 * Runs ExecutarBackupBanco against real temporary folders, with the real zip and copy functions
 * and a fake database backup. TCenario supplies the context and collects log lines, errors and the
 * number of generations. The tests then look at the disk itself, since leftover partial files
 * matter as much as the returned value.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <zip.h>

#include "foundation/backup/BackupBanco.h"
#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Configuracao;

namespace {

// Returns the text "sem zip" when the archive cannot be opened and an empty array when the entry
// is missing, so a failed comparison shows which of the two happened.
QByteArray LerZip(const QString& arquivoZip, const QString& nome) {
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivoZip).constData(), ZIP_RDONLY, &erro);
    if (!z) return "sem zip";
    QByteArray dados;
    zip_stat_t st;
    if (zip_stat(z, nome.toUtf8().constData(), 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, nome.toUtf8().constData(), 0);
        dados.resize(qsizetype(st.size));
        zip_fread(f, dados.data(), st.size);
        zip_fclose(f);
    }
    zip_close(z);
    return dados;
}

// Must return void because ASSERT_TRUE leaves the function with a plain return. The file is
// closed, and so fully written, when f goes out of scope.
void Gravar(const QString& arquivo, const QByteArray& dados) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(dados);
}

QByteArray Ler(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A context over the real file system; the database backup is a fixed text.
struct TCenario {
    // BACKUP is a subfolder that does not exist yet; the constructor creates it. Local and Copia
    // come from separate calls, so the archive and its copy do not share a folder.
    QString Local = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/BACKUP");
    QString Copia = Kestro::Teste::NovaPastaTemporaria();
    QStringList Detalhes, Erros;
    int Geracoes = 0;
    // Tests replace this to simulate a failing database. The default counts its calls, which shows
    // whether a second run generated anything.
    std::function<void(const QString&)> Gerar = [this](const QString& arquivo) {
        ++Geracoes;
        Gravar(arquivo, "conteudo do backup");
    };

    TCenario() { QDir().mkpath(Local); }

    // The closures refer to this scenario, so it must outlive the context. GerarArquivo looks up
    // Gerar at the time of the call and therefore sees a replacement made by the test.
    TContextoBackupBanco Contexto() {
        TContextoBackupBanco c;
        c.CNPJ = QStringLiteral("12345678000199");
        c.Terminal = QStringLiteral("007");
        // A fixed clock gives the archive a known name, the one Zip() and ZipCopia() spell out.
        c.Agora = [] { return QDateTime(QDate(2026, 12, 5), QTime(9, 30)); };
        c.PastaLocal = [this] { return Local; };
        c.PastaCopia = [this] { return Copia; };
        c.ArquivoExiste = [](const QString& a) { return QFileInfo(a).isFile(); };
        c.DiretorioExiste = [](const QString& d) { return QFileInfo(d).isDir(); };
        c.ExcluirArquivo = [](const QString& a) { QFile::remove(a); };
        c.GerarArquivo = [this](const QString& a) { Gerar(a); };
        c.Compactar = CompactarArquivoZip;
        c.CopiarSemSobrescrever = CopiarArquivoSemSobrescrever;
        c.Registrar = [this](const QString& t) { Detalhes << t; };
        c.RegistrarErro = [this](const QString& t) { Erros << t; };
        return c;
    }
    QString Zip() const { return Local + QStringLiteral("/DB_12345678000199_007_20261205.zip"); }
    QString ZipCopia() const { return Copia + QStringLiteral("/DB_12345678000199_007_20261205.zip"); }
};

} // namespace

TEST(BackupBanco, NomesDoArquivoEDoLog) {
    EXPECT_EQ(NomeArquivoZipBackup(QStringLiteral("12345678000199"), QStringLiteral("007"), QDate(2026, 2, 3)),
              QStringLiteral("DB_12345678000199_007_20260203.zip"));
    EXPECT_EQ(NomeLogBackup(QDate(2026, 2, 3), QStringLiteral("/pdv/LOG")), QStringLiteral("/pdv/LOG/backup_20260203.log"));
}

TEST(BackupBanco, PrimeiraExecucaoCompactaCopiaEDepoisNaoRepete) {
    TCenario t;
    ASSERT_TRUE(ExecutarBackupBanco(t.Contexto()));
    EXPECT_EQ(LerZip(t.Zip(), QStringLiteral("BACKUP_BD.fbk")), QByteArray("conteudo do backup"));
    EXPECT_EQ(QDir(t.Local).entryList(QDir::Files), QStringList{QFileInfo(t.Zip()).fileName()});  // no .fbk, no partial
    EXPECT_EQ(Ler(t.ZipCopia()), Ler(t.Zip()));
    EXPECT_EQ(t.Detalhes, QStringList{QStringLiteral("Arquivo copiado para \"%1\"").arg(t.ZipCopia())});
    EXPECT_TRUE(t.Erros.isEmpty());

    // Same day again: nothing is made or copied.
    QFile::remove(t.ZipCopia());
    ASSERT_TRUE(ExecutarBackupBanco(t.Contexto()));
    EXPECT_EQ(t.Geracoes, 1);
    EXPECT_FALSE(QFileInfo::exists(t.ZipCopia()));
}

TEST(BackupBanco, CopiaNuncaSobrescreveEPastaAusenteFicaRegistrada) {
    {
        TCenario t;
        // The target name is taken before the run, so the copy must fail while the local archive
        // is still made.
        Gravar(t.ZipCopia(), "arquivo de ontem");
        ASSERT_TRUE(ExecutarBackupBanco(t.Contexto()));
        EXPECT_TRUE(QFileInfo::exists(t.Zip()));
        EXPECT_EQ(Ler(t.ZipCopia()), QByteArray("arquivo de ontem"));
        EXPECT_EQ(t.Erros, QStringList{QString::fromLocal8Bit(std::strerror(EEXIST))});
        // Hidden files are included because the copy's temporary name starts with a dot; only the
        // earlier file may remain.
        EXPECT_EQ(QDir(t.Copia).entryList(QDir::Files | QDir::Hidden), QStringList{QFileInfo(t.ZipCopia()).fileName()});
    }
    {
        TCenario t;
        // A folder that does not exist is reported but does not fail the backup.
        t.Copia = QStringLiteral("/nao/existe/backup_bd");
        ASSERT_TRUE(ExecutarBackupBanco(t.Contexto()));
        EXPECT_TRUE(QFileInfo::exists(t.Zip()));
        EXPECT_EQ(t.Erros, QStringList{QStringLiteral("Diretório configurado não existe!")});
    }
}

TEST(BackupBanco, FalhaDoBancoOuDaCompactacaoNaoDeixaArquivoQueParecaPronto) {
    {
        TCenario t;
        // Writes part of the file before throwing, so the cleanup has something to remove.
        t.Gerar = [](const QString& a) {
            Gravar(a, "metade");
            throw Kestro::Exception(QStringLiteral("servidor indisponivel"));
        };
        EXPECT_FALSE(ExecutarBackupBanco(t.Contexto()));
        EXPECT_EQ(t.Erros, QStringList{QStringLiteral("Erro durante processo de backup: servidor indisponivel")});
        // Neither the half-written database file nor any archive may remain.
        EXPECT_TRUE(QDir(t.Local).entryList(QDir::Files | QDir::Hidden).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(t.ZipCopia()));
    }
    {
        TCenario t;
        t.Gerar = [](const QString&) {};  // nothing to pack: the archive cannot be written
        EXPECT_FALSE(ExecutarBackupBanco(t.Contexto()));
        // Only the fixed prefix is compared below, because the rest of the message comes from the
        // zip step.
        ASSERT_EQ(t.Erros.size(), 1);
        EXPECT_TRUE(t.Erros[0].startsWith(QStringLiteral("Erro durante processo de backup: ")));
        // The hidden filter and the absence of a name mask mean that a leftover ".parcial" file
        // would be found too.
        EXPECT_TRUE(QDir(t.Local).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // The next run is not fooled into thinking the day is done.
        t.Gerar = [](const QString& a) { Gravar(a, "ok"); };
        // Succeeds only because the failed run left no zip; with one in place the run would return
        // true at once and the content check below would fail.
        EXPECT_TRUE(ExecutarBackupBanco(t.Contexto()));
        EXPECT_EQ(LerZip(t.Zip(), QStringLiteral("BACKUP_BD.fbk")), QByteArray("ok"));
    }
}
