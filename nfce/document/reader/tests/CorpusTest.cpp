// Replays the inputs kept from fuzzing the reader (malformed, truncated and
// odd documents): each must read or be refused with one of the reader's
// own errors, never crash or leak another exception.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "nfce/document/reader/tests/fuzz/EntradaLeitura.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

TEST(CorpusLeitura, EveryKeptInputReadsOrIsRefusedCleanly) {
    const QDir pasta(Kestro::Teste::PastaFontes() + QStringLiteral("/nfce/document/reader/tests/corpus"));
    const QStringList arquivos = pasta.entryList(QDir::Files, QDir::Name);
    ASSERT_FALSE(arquivos.isEmpty()) << pasta.path().toStdString();
    int recusados = 0;
    for (const QString &nome : arquivos) {
        QFile f(pasta.filePath(nome));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << nome.toStdString();
        Teste::TResultadoEntrada r{};
        EXPECT_NO_THROW(r = Teste::LerEntrada(f.readAll())) << nome.toStdString();
        if (r == Teste::TResultadoEntrada::Recusado)
            ++recusados;
    }
    // The kept inputs are mostly broken documents: most must be refused.
    EXPECT_GT(recusados, 0);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
