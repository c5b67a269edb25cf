/*
 * Checks the folder paths derived from a base folder, the creation of a folder with its parents,
 * and the version text taken from a file's modification time.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "foundation/log/DiretoriosAplicativo.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Infraestrutura;

TEST(DiretoriosAplicativo, PastasBeiraDoExecutavelComESemBarraFinal) {
    for (const QString& base : {QStringLiteral("/opt/pdv"), QStringLiteral("/opt/pdv/")}) {
        // Both forms of the base must give the same paths. The first three end in a slash; TEF and
        // BACKUP do not.
        const auto d = TDiretoriosAplicativoPDV::APartirDe(base);
        EXPECT_EQ(d.Arquivos, QStringLiteral("/opt/pdv/ARQUIVOS/"));
        EXPECT_EQ(d.Temas, QStringLiteral("/opt/pdv/TEMAS/"));
        EXPECT_EQ(d.Log, QStringLiteral("/opt/pdv/LOG/"));
        EXPECT_EQ(d.TEF, QStringLiteral("/opt/pdv/TEF"));
        EXPECT_EQ(d.Backup, QStringLiteral("/opt/pdv/BACKUP"));
    }
    const QString exe = DiretorioAplicativoPDV();
    EXPECT_TRUE(exe.endsWith(QLatin1Char('/')));
    EXPECT_EQ(QDir(exe), QFileInfo(CaminhoExecutavelPDV()).absoluteDir());
}

TEST(DiretoriosAplicativo, GarantirPastaCriaOsPais) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/a/b/LOG/");
    EXPECT_EQ(GarantirPasta(pasta), pasta);
    EXPECT_TRUE(QFileInfo(pasta).isDir());
    // On Linux /proc accepts no new folders, not even from root, so this fails for whoever runs
    // the tests.
    EXPECT_THROW(GarantirPasta(QStringLiteral("/proc/nao-pode/LOG")), Kestro::EArquivo);
}

TEST(DiretoriosAplicativo, VersaoExecutavelPelaDataDoArquivo) {
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/Kestro_VevUvu");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    const QDateTime momento(QDate(2026, 12, 16), QTime(10, 20, 30, 123));
    // setFileTime needs an open file, so it comes before close.
    ASSERT_TRUE(f.setFileTime(momento, QFileDevice::FileModificationTime));
    f.close();
    // Year, month and day are followed by the milliseconds, here 123; the time 10:20:30 does not
    // appear. A missing file gives an empty text instead of an exception.
    EXPECT_EQ(VersaoExecutavel(arquivo), QStringLiteral("2026.12.16.123"));
    EXPECT_EQ(VersaoExecutavel(arquivo + QStringLiteral(".inexistente")), QString());
}
