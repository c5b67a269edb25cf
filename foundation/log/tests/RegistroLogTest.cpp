/*
 * Checks the rotating log at three levels: the line formatter alone, the process-wide logger
 * between IniciarLoggerPDV and EncerrarLogPDV, and TLogRotativo with small limits. File number 00
 * is the newest, so LinhasDe joins the files from the highest number down to restore the order of
 * writing. LinhaBemFormada then takes a line apart, and its one capture is the text the tests
 * compare. Tests that start the shared logger end it before they read the files.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "foundation/core/Excecao.h"
#include "foundation/log/AoSair.h"
#include "foundation/log/RegistroLog.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Infraestrutura;

namespace {

// Sorting by name equals sorting by number because the number has two digits, which holds for 00
// to 99.
QStringList ArquivosLog(const QString& pasta) {
    return QDir(pasta).entryList({QStringLiteral("*.log")}, QDir::Files, QDir::Name);
}

QStringList LinhasDe(const QString& pasta) {
    QStringList linhas;
    // Oldest first: highest number first.
    QStringList arquivos = ArquivosLog(pasta);
    std::reverse(arquivos.begin(), arquivos.end());
    for (const QString& nome : arquivos) {
        QFile f(QDir(pasta).filePath(nome));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        const QString texto = QString::fromUtf8(f.readAll());
        // A missing line feed at the end means a line was cut between two files, which the split
        // below would not reveal.
        EXPECT_TRUE(texto.endsWith(QLatin1Char('\n'))) << nome.toStdString();
        linhas += texto.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return linhas;
}

// "2026-01-31 10:00:00:123 [TID 42      ][INFO    ] texto [tag]"
const QRegularExpression LinhaBemFormada(
    QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3} \[TID \d+ *\]\[INFO    \] (.*) \[kestro_pdv\]$)"));

} // namespace

TEST(RegistroLog, FormatoDaLinha) {
    struct Caso { QString texto, categoria, versao, esperado; };
    // The category is trimmed, padded to 15 columns and cut there, so CATEGORIA_LONGA_DEMAIS loses
    // "_DEMAIS"; a blank one becomes GERAL. A version adds a space on each side of itself, and a
    // blank version adds nothing.
    const Caso casos[] = {
        {"abc", "", "", "[GERAL          ] abc"},
        {"abc", "   ", "2026.12.16.123", "[GERAL           2026.12.16.123 ] abc"},
        {"abc", "NFCe", "2026.12.16.123", "[NFCe            2026.12.16.123 ] abc"},
        {"abc", "CATEGORIA_LONGA_DEMAIS", "", "[CATEGORIA_LONGA] abc"},
        {"abc", " DTX ", "  ", "[DTX            ] abc"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(FormatarLinhaLog(c.texto, c.categoria, c.versao), c.esperado) << c.categoria.toStdString();
}

TEST(RegistroLog, CategoriasEVersaoNoArquivoCompartilhado) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    IniciarLoggerPDV({pasta, QStringLiteral("Kestro_VevUvu")});
    // Logged before the version is set, so this line must stay without one: the version is taken
    // when a line is logged and not filled in later.
    RegistrarLogPDV(QStringLiteral("antes da versao"));
    DefinirVersaoLog(QStringLiteral("2026.12.16.123"));
    RegistrarLogNFCe(QStringLiteral("nota"));
    RegistrarLogDTX(QStringLiteral("envio"));
    RegistrarLogDRX(QStringLiteral("carga ç"));
    // Ends the logger before the files are read. It also clears the version, as the last check of
    // this test shows.
    EncerrarLogPDV();

    // The category goes into the line, not into the file name, so the four calls share one file.
    EXPECT_EQ(ArquivosLog(pasta), QStringList{QStringLiteral("Kestro_VevUvu.00.kestro_pdv.log")});
    const QStringList linhas = LinhasDe(pasta);
    ASSERT_EQ(linhas.size(), 4);
    const QStringList esperados = {
        "[GERAL          ] antes da versao",
        "[NFCe            2026.12.16.123 ] nota",
        "[DTX             2026.12.16.123 ] envio",
        "[DRX             2026.12.16.123 ] carga ç",
    };
    for (int i = 0; i < 4; ++i) {
        const auto m = LinhaBemFormada.match(linhas[i]);
        ASSERT_TRUE(m.hasMatch()) << linhas[i].toStdString();
        EXPECT_EQ(m.captured(1), esperados[i]);
    }
    EXPECT_TRUE(VersaoLog().isEmpty());
}

// A scope's closing step that fails is logged and goes no further (it runs
// in destructors); one that passes leaves no line.
TEST(RegistroLog, PassoAoSairQueFalhaFicaNoLog) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    IniciarLoggerPDV({pasta, QStringLiteral("Kestro_VevUvu")});
    int passos = 0;
    ExecutarAoSair("teste", [&] { ++passos; });
    ExecutarAoSair("espera da manutencao", [] {
        throw Kestro::EInvalidOpException(QStringLiteral("Callbacks de mensagens nao podem chamar"));
    });
    // An int carries no class name or message, so this step reaches the "excecao desconhecida"
    // wording checked below.
    ExecutarAoSair("outro", [] { throw 42; });
    EncerrarLogPDV();
    // Getting this far already shows that neither exception left ExecutarAoSair.
    EXPECT_EQ(passos, 1);
    const QStringList linhas = LinhasDe(pasta);
    ASSERT_EQ(linhas.size(), 2);
    EXPECT_EQ(LinhaBemFormada.match(linhas[0]).captured(1),
              QStringLiteral("[GERAL          ] Falha ao encerrar espera da manutencao: EInvalidOpException - "
                             "Callbacks de mensagens nao podem chamar"));
    EXPECT_EQ(LinhaBemFormada.match(linhas[1]).captured(1),
              QStringLiteral("[GERAL          ] Falha ao encerrar outro: excecao desconhecida"));
}

TEST(RegistroLog, RotacaoMantemOsArquivosMaisNovos) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    // The last two values are the limits checked below: 400 bytes in a file and 3 files. A line
    // here takes at least 65 bytes, so a file holds at most 6 and the three keep at most 18 of the
    // 40 lines.
    TLogRotativo log({pasta, QStringLiteral("mod"), QStringLiteral("kestro_pdv"), 400, 3});
    for (int i = 0; i < 40; ++i) log.Registrar(QStringLiteral("linha %1").arg(i, 3, 10, QLatin1Char('0')));

    EXPECT_EQ(ArquivosLog(pasta), (QStringList{QStringLiteral("mod.00.kestro_pdv.log"), QStringLiteral("mod.01.kestro_pdv.log"),
                                                QStringLiteral("mod.02.kestro_pdv.log")}));
    for (const QString& nome : ArquivosLog(pasta)) EXPECT_LE(QFileInfo(QDir(pasta).filePath(nome)).size(), 400);
    const QStringList linhas = LinhasDe(pasta);
    ASSERT_FALSE(linhas.isEmpty());
    // What is left is the tail of the sequence, in order, ending with the last line.
    int esperado = 40 - int(linhas.size());
    // If 15 lines are left, for example, the first must be number 25. Zero would mean that nothing
    // was dropped and the rotation was not tested.
    EXPECT_GT(esperado, 0);
    for (const QString& l : linhas) {
        const auto m = LinhaBemFormada.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        EXPECT_EQ(m.captured(1), QStringLiteral("linha %1").arg(esperado++, 3, 10, QLatin1Char('0')));
    }
}

TEST(RegistroLog, LinhaMaiorQueOLimiteVaiSozinha) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    TLogRotativo log({pasta, QStringLiteral("mod"), QStringLiteral("kestro_pdv"), 100, 5});
    log.Registrar(QStringLiteral("curta"));
    // This line exceeds the limit of 100 even in an empty file. It is neither cut nor dropped but
    // gets a file to itself, and the next line then has to open another, which makes three files.
    log.Registrar(QString(300, QLatin1Char('x')));
    log.Registrar(QStringLiteral("depois"));
    ASSERT_EQ(ArquivosLog(pasta).size(), 3);
    EXPECT_EQ(LinhasDe(pasta).size(), 3);
}

TEST(RegistroLog, ThreadsEProcessosNaoMisturamLinhas) {
    const QString pasta = Kestro::Teste::NovaPastaTemporaria();
    // With lines of about 110 bytes, some 22 fit in 2500 bytes, so the 1500 lines need around 70
    // files. That stays below the limit of 100: files rotate often while both processes write, yet
    // no line may be dropped.
    const TConfiguracaoLogRotativo cfg{pasta, QStringLiteral("mod"), QStringLiteral("kestro_pdv"), 2500, 100};
    constexpr int PorEscritor = 300;

    // A second process shares the files (another instance starting up).
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    // The fork comes before this test starts its threads, and the child builds its own
    // TLogRotativo, so the two processes meet only in the files. _exit keeps the child out of the
    // remaining tests.
    if (filho == 0) {
        TLogRotativo log(cfg);
        for (int i = 0; i < PorEscritor; ++i) log.Registrar(QStringLiteral("P-%1-%2").arg(i).arg(QString(40, QLatin1Char('p'))));
        ::_exit(0);
    }
    {
        // The four threads share this one object by reference, so they must be joined before the
        // block ends and destroys it. Each takes t by value because the loop goes on changing it.
        TLogRotativo log(cfg);
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < PorEscritor; ++i)
                    log.Registrar(QStringLiteral("T%1-%2-%3").arg(t).arg(i).arg(QString(40, QLatin1Char('t'))));
            });
        for (auto& th : threads) th.join();
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    // WEXITSTATUS means something only after a normal exit, so WIFEXITED is tested first.
    ASSERT_TRUE(WIFEXITED(estado) && WEXITSTATUS(estado) == 0);

    const QStringList linhas = LinhasDe(pasta);
    EXPECT_EQ(linhas.size(), 5 * PorEscritor);
    QSet<QString> vistos;
    for (const QString& l : linhas) {
        const auto m = LinhaBemFormada.match(l);
        ASSERT_TRUE(m.hasMatch()) << l.toStdString();
        const QString texto = m.captured(1);
        // The 40 letters must be unbroken and all of one kind; a line mixed from two writers would
        // fail here.
        ASSERT_TRUE(QRegularExpression(QStringLiteral("^(P|T\\d)-\\d+-(p{40}|t{40})$")).match(texto).hasMatch()) << texto.toStdString();
        // Keeps the writer and the number, such as "T1-17" or "P-17". The set then has 1500
        // entries only if no line was lost or repeated, which the plain line count could not tell.
        vistos.insert(texto.section(QLatin1Char('-'), 0, 1));
    }
    EXPECT_EQ(vistos.size(), 5 * PorEscritor);
    for (const QString& nome : ArquivosLog(pasta)) EXPECT_LE(QFileInfo(QDir(pasta).filePath(nome)).size(), 2500);
}
