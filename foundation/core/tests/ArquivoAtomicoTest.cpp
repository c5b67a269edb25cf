/*
 * Checks that a file replaced through a temporary one keeps its old content until Confirmar, and
 * that neither outcome leaves the temporary behind.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/core/ArquivoAtomico.h"
#include "testsupport/TesteUtil.h"

namespace {
QByteArray Ler(const QString& caminho) {
    QFile f(caminho);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}
} // namespace

TEST(ArquivoAtomico, SubstituiSomenteAoConfirmar) {
    const QDir pasta(Kestro::Teste::NovaPastaTemporaria());
    const QString alvo = pasta.filePath(QStringLiteral("config.ini"));
    Kestro::GravarArquivoAtomico(alvo, "antigo");
    {
        Kestro::TGravacaoAtomica g(alvo);
        g.Escrever("novo conteudo");
        EXPECT_EQ(Ler(alvo), "antigo");  // not yet visible
    }  // destroyed without Confirmar: discarded
    EXPECT_EQ(Ler(alvo), "antigo");
    // Hidden files are counted too, so a leftover temporary whose name starts with a dot would
    // show up here.
    EXPECT_EQ(pasta.entryList(QDir::Files | QDir::Hidden).size(), 1);

    // The second argument sets the ending of the temporary's name, so the caller can recognise it.
    Kestro::TGravacaoAtomica g(alvo, QStringLiteral(".migracao-teste.tmp"));
    EXPECT_TRUE(g.CaminhoTemporario().endsWith(QStringLiteral(".migracao-teste.tmp")));
    g.Escrever("novo");
    g.Confirmar();
    EXPECT_EQ(Ler(alvo), "novo");
    EXPECT_EQ(pasta.entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(ArquivoAtomico, PastaInexistenteFalhaComMensagem) {
    // The missing folder is not created; the failure arrives as EArquivo.
    EXPECT_THROW(Kestro::GravarArquivoAtomico(QStringLiteral("/nao/existe/x.ini"), "x"), Kestro::EArquivo);
}
