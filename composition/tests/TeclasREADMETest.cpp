// The README's key notation as the keyboard tests read it, and the README's
// own roads: each reads, and each is walked by a test that names it.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>

#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/TeclasREADME.h"

using namespace Kestro::Mensagens::Teste;

namespace {

// The three helpers each fill one kind of entry and leave the rest empty: a key with its
// modifiers, a text to type, or the name of a value the test supplies. Key 0 marks the entries
// that are not a key.
TTeclaREADME T(int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) { return {tecla, mods, {}, {}}; }
TTeclaREADME Texto(const char* texto) { return {0, {}, QString::fromUtf8(texto), {}}; }
TTeclaREADME Valor(const char* nome) { return {0, {}, {}, QString::fromUtf8(nome)}; }

// A file that cannot be opened reads as empty text, so callers have to notice the emptiness
// themselves.
QString LerArquivo(const QString& caminho) {
    QFile f(caminho);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(TeclasREADME, LeCadaParteDaNotacao) {
    // A repeat is expanded: Tab×3 ↓ gives four entries, three Tabs and one Down. Quoted text stays
    // a single entry, so the * in "2*7899999000015" is typed and not taken as a repeat, and a name
    // in angle brackets may hold spaces.
    const struct {
        const char* Sequencia;
        QList<TTeclaREADME> Teclas;
    } casos[] = {
        {"Tab Espaço Tab Tab Enter",
         {T(Qt::Key_Tab), T(Qt::Key_Space), T(Qt::Key_Tab), T(Qt::Key_Tab), T(Qt::Key_Return)}},
        {"Tab×3 ↓", {T(Qt::Key_Tab), T(Qt::Key_Tab), T(Qt::Key_Tab), T(Qt::Key_Down)}},
        {"Ctrl+Shift+R Alt+F7 Shift+Tab Ctrl+End",
         {T(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier), T(Qt::Key_F7, Qt::AltModifier),
          T(Qt::Key_Tab, Qt::ShiftModifier), T(Qt::Key_End, Qt::ControlModifier)}},
        {"← → ↑ Esc Home F1 F12 S 1",
         {T(Qt::Key_Left), T(Qt::Key_Right), T(Qt::Key_Up), T(Qt::Key_Escape), T(Qt::Key_Home), T(Qt::Key_F1),
          T(Qt::Key_F12), T(Qt::Key_S), T(Qt::Key_1)}},
        {"\"CLIENTE DESISTIU\" Tab \"2*7899999000015\" Enter",
         {Texto("CLIENTE DESISTIU"), T(Qt::Key_Tab), Texto("2*7899999000015"), T(Qt::Key_Return)}},
        {"Ctrl+A <Token CSC> Tab", {T(Qt::Key_A, Qt::ControlModifier), Valor("Token CSC"), T(Qt::Key_Tab)}},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Sequencia);
        // Starts non-empty so that the check below proves a good reading clears the error.
        QString erro = QStringLiteral("?");
        EXPECT_EQ(LerTeclasREADME(QString::fromUtf8(caso.Sequencia), &erro), caso.Teclas);
        EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    }
}

// A slip in the README never becomes a key the test presses in silence.
TEST(TeclasREADME, RecusaOQueNaoEDaNotacao) {
    // Names are case-sensitive (tab and s fail), a modifier may not repeat, function keys stop at
    // F12, and a repeat of 1 is refused. Quoted text must be closed, not empty, and followed by a
    // space. A blank sequence is an error too, not an empty list of keys.
    for (const char* sequencia : {"Tabb", "tab", "Ctrl+", "Ctrl+Ctrl+A", "Win+Tab", "F13", "F0", "Tab×1", "Tab×",
                                  "\"aberto", "\"\"", "\"a\"Tab", "<Token CSC", "s", "", "  "}) {
        SCOPED_TRACE(sequencia);
        QString erro;
        EXPECT_TRUE(LerTeclasREADME(QString::fromUtf8(sequencia), &erro).isEmpty());
        EXPECT_FALSE(erro.isEmpty());
    }
}

TEST(TeclasREADME, UmaEstradaSeguidaNaOrdemDasSuasLinhas) {
    const QString md = QStringLiteral("# x\n\n**By keys: a road**\n\n| window | keys | what |\n|---|---|---|\n"
                                      "| checkout | `F12` | opens |\n| \"Abrir cupom\" | `F12 Enter` | |\n"
                                      "| checkout | `\"7899999000015\" Enter` | |\n\nAfter.\n\n"
                                      "**By keys: broken**\n\n| window | keys |\n|---|---|\n| a | F12 |\n"
                                      "**By keys: a typo**\n\n| window | keys |\n|---|---|\n| a | `Entre` |\n");
    // Roads are listed in the order of the text, including those whose rows do not read.
    EXPECT_EQ(EstradasREADME(md), (QStringList{"a road", "broken", "a typo"}));

    TEstradaREADME e(md, QStringLiteral("a road"));
    ASSERT_TRUE(e.Erro().isEmpty()) << e.Erro().toStdString();
    ASSERT_EQ(e.Passos().size(), 3);
    EXPECT_EQ(e.Passos()[1].Linha, 8);
    // The position counts from 1 among the rows of that window only, so 2 is the third row of the
    // table. Da does not move the road on: the next call still gets the first row.
    EXPECT_EQ(e.Da(QStringLiteral("checkout"), 2), (QList{Texto("7899999000015"), T(Qt::Key_Return)}));
    EXPECT_EQ(e.Proxima(QStringLiteral("checkout")), QList{T(Qt::Key_F12)});
    // A row of another window than the test's is a failure, and the row stays.
    EXPECT_NONFATAL_FAILURE((void)e.Proxima(QStringLiteral("checkout")), "linha 8: a janela e Abrir cupom");
    EXPECT_EQ(e.Proxima(QStringLiteral("Abrir cupom")), (QList{T(Qt::Key_F12), T(Qt::Key_Return)}));
    EXPECT_EQ(e.Restantes(), QStringList{QStringLiteral("linha 9: checkout `\"7899999000015\" Enter`")});
    (void)e.Proxima(QStringLiteral("checkout"));
    EXPECT_TRUE(e.Restantes().isEmpty());
    EXPECT_NONFATAL_FAILURE((void)e.Proxima(QStringLiteral("checkout")), "acabou antes de checkout");

    // One case each for keys written without backticks, an unknown key and a road that is not
    // there.
    for (const auto& [nome, erro] : {std::pair{"broken", "linha 17: teclas fora de um unico"},
                                     std::pair{"a typo", "linha 22: tecla desconhecida \"Entre\""},
                                     std::pair{"missing", "README sem \"**By keys: missing**\""}}) {
        TEstradaREADME ruim(md, QString::fromLatin1(nome));
        EXPECT_TRUE(ruim.Erro().contains(QString::fromUtf8(erro))) << ruim.Erro().toStdString();
        // A road with an error keeps no steps, and asking it for keys repeats the error as a test
        // failure.
        EXPECT_TRUE(ruim.Passos().isEmpty());
        EXPECT_NONFATAL_FAILURE((void)ruim.Proxima(QStringLiteral("a")), erro);
    }
}

// Every road the README gives by keys reads, and a keyboard test walks it:
// its name is in one of the tests that press the README's keys.
TEST(TeclasREADME, CadaEstradaDoREADMELidaPorUmTeste) {
    const QString readme = LerArquivo(QDir(Kestro::Teste::PastaFontes()).filePath(QStringLiteral("README.md")));
    const QStringList estradas = EstradasREADME(readme);
    // An unreadable README would give no roads and the loop below would check nothing; this
    // minimum makes that fail.
    EXPECT_GE(estradas.size(), 4);
    QString testes;
    for (QDirIterator it(Kestro::Teste::PastaFontes() + QStringLiteral("/composition/tests"),
                         {QStringLiteral("*.cpp"), QStringLiteral("*.h"), QStringLiteral("*.py")}, QDir::Files);
         it.hasNext();) {
        const QString arquivo = it.next();
        // This file is left out because the names it quotes do not walk a road.
        if (!arquivo.endsWith(QStringLiteral("TeclasREADMETest.cpp"))) testes += LerArquivo(arquivo);
    }
    for (const QString& nome : estradas) {
        SCOPED_TRACE(nome.toStdString());
        const TEstradaREADME e(readme, nome);
        EXPECT_TRUE(e.Erro().isEmpty()) << e.Erro().toStdString();
        // Roads are looked up by name, so two with the same name could not be told apart.
        EXPECT_EQ(estradas.count(nome), 1);
        // The name is searched with its quotes, so one that is only part of a longer name does not
        // count. This is a search of the source text: it shows that a test names the road, not
        // that it presses every row.
        EXPECT_TRUE(testes.contains(u'"' + nome + u'"')) << "nenhum teste percorre \"" << nome.toStdString() << "\"";
    }
}
