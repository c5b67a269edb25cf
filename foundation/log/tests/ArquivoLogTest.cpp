/*
 * Exercises the shared log append on real files: encoding of old content, lock naming, the refusal
 * when a file is locked, and two processes writing at once. Each test asks for a temporary folder
 * and compares the result as raw bytes, so the mark and the line ends count too. The helpers read
 * and write whole files without going through the code under test.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/log/ArquivoLog.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Infraestrutura;

namespace {

// EXPECT is used because the fatal ASSERT macros need a void function. A file that does not open
// gives an empty array, so the caller's comparison fails as well.
QByteArray Ler(const QString& arquivo) {
    QFile f(arquivo);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// WriteOnly truncates, so the file holds exactly these bytes, and f closes it on return, before
// the caller appends. A failed ASSERT leaves only this helper; the test goes on.
void Gravar(const QString& arquivo, const QByteArray& bytes) {
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

TEST(ArquivoLog, AcrescentaEmUtf8ComMarcaCriandoAPasta) {
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/LOG/sub/ATUBD_20261226.LOG");
    GravarArquivoLog(arquivo, QStringLiteral("10:00:00 - atualização\r\n"));
    GravarArquivoLog(arquivo, QStringLiteral("10:00:01 - fim\r\n"));
    EXPECT_EQ(Ler(arquivo), QByteArray("\xEF\xBB\xBF") + QStringLiteral("10:00:00 - atualização\r\n10:00:01 - fim\r\n").toUtf8());
    // No temporary is left beside the file.
    EXPECT_EQ(QDir(QFileInfo(arquivo).absolutePath()).entryList(QDir::Files), QStringList{QStringLiteral("ATUBD_20261226.LOG")});
}

TEST(ArquivoLog, TextoAnteriorSemMarcaEhPreservado) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    struct TCaso {
        const char* nome;
        QByteArray anterior;
        QString esperado;
    };
    // The expected column tells how the old bytes must be read. E7 followed by E3 is not valid
    // UTF-8, which sets the first case apart from the second. The UTF-16 text passes its length 4,
    // since its zero bytes would end a C string.
    const TCaso casos[] = {
        {"win1252", QByteArray("Op\xE7\xE3o \x80 1\r\n"), QStringLiteral("Opção € 1\r\n")},
        {"utf8", QStringLiteral("ação\r\n").toUtf8(), QStringLiteral("ação\r\n")},
        {"utf16", QByteArray("\xFF\xFE") + QByteArray("o\0k\0", 4), QStringLiteral("ok")},
    };
    for (const TCaso& c : casos) {
        const QString arquivo = pasta + QLatin1Char('/') + QLatin1String(c.nome) + QStringLiteral(".log");
        Gravar(arquivo, c.anterior);
        GravarArquivoLog(arquivo, QStringLiteral("novo"));
        EXPECT_EQ(Ler(arquivo), QByteArray("\xEF\xBB\xBF") + (c.esperado + QStringLiteral("novo")).toUtf8()) << c.nome;
    }
}

TEST(ArquivoLog, UmaTravaPorArquivoQualquerQueSejaAFormaDoCaminho) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    const QString arquivo = pasta + QStringLiteral("/a.log");
    // The folder x is not created here, so the ".." has to be resolved from the text of the path;
    // letter case must not matter either.
    EXPECT_EQ(NomeTravaArquivoLog(arquivo), NomeTravaArquivoLog(pasta + QStringLiteral("/x/../A.LOG")));
    EXPECT_NE(NomeTravaArquivoLog(arquivo), NomeTravaArquivoLog(pasta + QStringLiteral("/b.log")));
    EXPECT_TRUE(NomeTravaArquivoLog(arquivo).startsWith(QStringLiteral("Kestro.PDV.ArquivoLog.")));
    EXPECT_THROW(NomeTravaArquivoLog(QStringLiteral("  ")), Kestro::EArgumentException);
}

TEST(ArquivoLog, ArquivoTravadoRecusaAposAEsperaSemAlterarNada) {
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/ocupado.log");
    GravarArquivoLog(arquivo, QStringLiteral("antes"));
    {
        // The lock is held by the same thread that then appends, so the append must be refused
        // even to its own holder.
        TTravaArquivoLog trava(arquivo);
        try {
            GravarArquivoLog(arquivo, QStringLiteral("durante"), 50);
            FAIL() << "gravou com o arquivo travado";
        } catch (const Kestro::EArquivo& e) {
            EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo de log ocupado por outra gravacao."));
        }
    }
    GravarArquivoLog(arquivo, QStringLiteral(" depois"), 50);
    // The literal is split because "a" is a hex digit and would be read as part of the \xBF
    // escape.
    EXPECT_EQ(Ler(arquivo), QByteArray("\xEF\xBB\xBF" "antes depois"));
}

TEST(ArquivoLog, DoisProcessosGravandoAoMesmoTempoNaoPerdemLinhas) {
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/concorrente.log");
    constexpr int Linhas = 40;
    const auto escrever = [&](char marca) {
        for (int i = 0; i < Linhas; ++i)
            GravarArquivoLog(arquivo, QStringLiteral("%1%2\r\n").arg(QLatin1Char(marca)).arg(i));
    };
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The child must leave through _exit on both paths, or it would run the remaining tests a
    // second time. Code 2 tells the parent that an append threw.
    if (filho == 0) {
        try {
            escrever('B');
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    escrever('A');
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 0);

    // Drops the three bytes of the UTF-8 mark, which would otherwise stick to the first line.
    const QStringList linhas = QString::fromUtf8(Ler(arquivo).mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(linhas.size(), 2 * Linhas);
    // contains compares whole items, so "A1" is not satisfied by "A10". With 80 lines in total and
    // 80 distinct ones found, none is lost, doubled or torn.
    for (const char marca : {'A', 'B'})
        for (int i = 0; i < Linhas; ++i)
            EXPECT_TRUE(linhas.contains(QStringLiteral("%1%2").arg(QLatin1Char(marca)).arg(i))) << marca << i;
}
