/*
 * Exercises TListaArquivos on real temporary folders, where file ages are set by hand so that the
 * order does not depend on how fast the files were created. PastaComArquivos builds the folder,
 * and Zips reads the disk separately from the list under test, so the checks do not rely on the
 * list's own view.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/backup/ListaArquivos.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Configuracao;

namespace {

// n archives DB_00.zip .. whose modification times grow with the number, plus a non-matching file.
QString PastaComArquivos(int n) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QDateTime base(QDate(2026, 1, 1), QTime(8, 0));
    for (int i = 0; i < n; ++i) {
        QFile f(pasta + QStringLiteral("/DB_%1.zip").arg(i, 2, 10, QLatin1Char('0')));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        // The buffered byte is written out before the time is set; a later write would replace the
        // modification time.
        f.flush();
        // One minute apart: DB_00 gets 08:00 and DB_03 gets 08:03, so name order is also age
        // order.
        EXPECT_TRUE(f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
    QFile outro(pasta + QStringLiteral("/leia-me.txt"));
    EXPECT_TRUE(outro.open(QIODevice::WriteOnly));
    return pasta;
}

QStringList Zips(const QString& pasta) {
    QStringList nomes = QDir(pasta).entryList({QStringLiteral("*.zip")}, QDir::Files);
    nomes.sort();
    return nomes;
}

} // namespace

TEST(ListaArquivos, ApagarAntigosMantemOsMaisNovos) {
    struct TCaso {
        int manter, restantes;
    };
    // Keeping fewer than exist, keeping none, and asking for more than the 20 present, which
    // deletes nothing.
    for (const TCaso c : {TCaso{15, 15}, TCaso{0, 0}, TCaso{30, 20}}) {
        const QString pasta = PastaComArquivos(20);
        TListaArquivos lista;
        lista.Popular(pasta, QStringLiteral("db_*.ZIP"));  // masks ignore letter case
        ASSERT_EQ(lista.Quantidade(), 20);
        lista.ApagarAntigos(c.manter);
        EXPECT_EQ(lista.Quantidade(), c.restantes) << c.manter;
        const QStringList ficaram = Zips(pasta);
        ASSERT_EQ(ficaram.size(), c.restantes) << c.manter;
        if (c.restantes > 0) {
            // The lowest surviving number shows that the oldest went: with 15 kept, 20 - 15 = 5
            // and the first name is DB_05.zip.
            EXPECT_EQ(ficaram.first(), QStringLiteral("DB_%1.zip").arg(20 - c.restantes, 2, 10, QLatin1Char('0')));
        }
        EXPECT_TRUE(QFile::exists(pasta + QStringLiteral("/leia-me.txt")));
    }
}

TEST(ListaArquivos, OrdenacaoEErros) {
    const QString pasta = PastaComArquivos(3);
    TListaArquivos lista;
    lista.Popular(pasta, QStringLiteral("*.zip"));
    lista.OrdenarDesc();
    EXPECT_EQ(lista.Itens().front().Nome(), QStringLiteral("DB_02.zip"));
    lista.OrdenarAsc();
    EXPECT_EQ(lista.Itens().front().Nome(), QStringLiteral("DB_00.zip"));
    EXPECT_EQ(lista.Itens().front().PathArquivo(), pasta + QStringLiteral("/DB_00.zip"));

    try {
        // The check comes before any deletion, so all three files are still there for the next
        // step.
        lista.ApagarAntigos(-1);
        FAIL();
    } catch (const EListaArquivos& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Quantidade de arquivos a manter dever ser maior ou igual a 0 (zero)!"));
    }
    // A file gone meanwhile cannot be deleted: the error names it.
    QFile::remove(pasta + QStringLiteral("/DB_00.zip"));
    try {
        // The list still holds DB_00.zip from Popular. Newest first is 02, 01, 00: 02 is kept, 01
        // is deleted, and 00 raises the error.
        lista.ApagarAntigos(1);
        FAIL();
    } catch (const EFilerError& e) {
        EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Erro ao apagar o arquivo \"%1/DB_00.zip\": ").arg(pasta)))
            << e.Mensagem().toStdString();
    }
    // DB_01.zip stays deleted even though the call ended in an exception.
    EXPECT_EQ(Zips(pasta), QStringList{QStringLiteral("DB_02.zip")});
}
