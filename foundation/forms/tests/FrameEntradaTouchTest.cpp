/*
 * Drives the on-screen keyboard through a real window with bound fields and checks which field it
 * edits, which keys it offers and what it does to the field's text. SetUp builds the window and
 * binds four fields in a fixed order, so the indexes the tests expect are 0 name, 1 document, 2
 * amount and 3 date. A test gives a field the focus, calls Alternar to open the keyboard there,
 * clicks keys found by caption or object name, and closes with Fechar or "Concluir". Keyboard
 * availability is set program-wide, so TearDown puts it back. The last test covers the separate
 * key-code keypad.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/FrameTeclado.h"
#include "foundation/forms/TelaBase.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

// A screen with a name, a CPF/CNPJ, an amount and a date field, a footer and the keyboard.
class TelaComTeclado : public ::testing::Test {
protected:
    void SetUp() override {
        // The keyboard opens only where it is reported as available, so the answer is forced here;
        // the offscreen platform alone would give no.
        ConfigurarTecladoTouchDisponivel([] { return true; });
        tela.resize(800, 600);
        auto* l = new QVBoxLayout(&tela);
        // livre gets a place in the window but is not bound below, so tests can give the focus to
        // a field the keyboard does not know.
        for (QLineEdit** e : {&nome, &documento, &valor, &data, &livre}) {
            *e = new QLineEdit(&tela);
            l->addWidget(*e);
        }
        documento->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(MascaraCPFCNPJ)), documento));
        // Eighteen characters hold a formatted CNPJ: 14 digits plus two points, a slash and a
        // hyphen.
        documento->setMaxLength(18);
        rodape = new QWidget(&tela);
        rodape->setFixedHeight(50);
        l->addWidget(rodape);
        teclado = new TFraEntradaTouchPDV(&tela);
        // The order of these calls sets the index and where "Próximo" leads; data is bound last,
        // so its key reads "Concluir".
        teclado->Vincular(nome, QStringLiteral("Nome do cliente"), mtTexto);
        teclado->Vincular(documento, QStringLiteral("CPF/CNPJ"), mtDocumento);
        teclado->Vincular(valor, QStringLiteral("Valor"), mtValor);
        teclado->Vincular(data, QStringLiteral("Vencimento"), mtData);
        teclado->SetRodape(rodape);
        tela.show();
        tela.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    }
    // The setting outlives the fixture, so without this reset the forced answer would reach later
    // tests.
    void TearDown() override { ConfigurarTecladoTouchDisponivel(nullptr); }

    // Takes the visible key only, because captions such as "Próximo" exist in both the letter and
    // the number layout. Returns null when no key showing has the caption, so a caller that clicks
    // the result directly must have the right layout open.
    QToolButton* Tecla(const QString& legenda) const {
        for (QToolButton* b : teclado->findChildren<QToolButton*>())
            if (b->text() == legenda && b->isVisible()) return b;
        return nullptr;
    }
    // Finds a key by object name even while it is hidden, which suits keys whose caption changes
    // or whose hidden state is the thing checked.
    QToolButton* PorNome(const char* nome) const {
        return teclado->findChild<QToolButton*>(QString::fromLatin1(nome));
    }
    QString Rotulo() const { return teclado->findChild<QLabel*>(QStringLiteral("lblCampo"))->text(); }

    QWidget tela;
    QLineEdit *nome = nullptr, *documento = nullptr, *valor = nullptr, *data = nullptr, *livre = nullptr;
    QWidget* rodape = nullptr;
    TFraEntradaTouchPDV* teclado = nullptr;
};

} // namespace

TEST_F(TelaComTeclado, AbreNoCampoComFocoOuNoPrimeiroValido) {
    QSignalSpy layout(teclado, &TFraEntradaTouchPDV::OnLayout);
    // With the focus on an unbound field the keyboard falls back to the first usable bound one and
    // moves the focus there too.
    livre->setFocus();  // not bound
    teclado->Alternar();
    ASSERT_TRUE(teclado->Aberto());
    EXPECT_EQ(teclado->IndiceAtual(), 0);
    EXPECT_EQ(Rotulo(), QStringLiteral("Nome do cliente"));
    EXPECT_TRUE(teclado->ModoTexto());
    EXPECT_EQ(tela.focusWidget(), nome);
    // QRect::bottom() is top + height - 1, so the two are equal: with the footer at 500 and a
    // height of 200, the top is 301 and the bottom 500, one pixel row over the footer.
    EXPECT_EQ(teclado->geometry().bottom(), rodape->geometry().top());  // top = footer top - height + 1
    EXPECT_EQ(layout.count(), 1);
    teclado->Alternar();
    EXPECT_FALSE(teclado->Aberto());
    // Opening and closing emit OnLayout once each, which lets the screen make room and take it
    // back.
    EXPECT_EQ(layout.count(), 2);

    valor->setFocus();
    teclado->Alternar();
    EXPECT_EQ(teclado->IndiceAtual(), 2);
    teclado->Fechar();
}

TEST_F(TelaComTeclado, SemCampoValidoNaoAbre) {
    // Read-only and disabled both rule a field out. livre is still editable but does not count, as
    // it was never bound.
    for (QLineEdit* e : {nome, documento, valor}) e->setReadOnly(true);
    data->setEnabled(false);
    teclado->Alternar();
    EXPECT_FALSE(teclado->Aberto());
    EXPECT_FALSE(teclado->isVisible());
}

TEST_F(TelaComTeclado, SemToqueNemConfiguracaoNaoHaTeclado) {
    ConfigurarTecladoTouchDisponivel([] { return false; });
    EXPECT_FALSE(TecladoTouchDisponivel());  // the offscreen platform has no touch screen
    teclado->Alternar();
    EXPECT_FALSE(teclado->Aberto());
    TFrmBasico form;
    QToolButton botao(&form);
    // Linking the keyboard to a form hides its button when no keyboard is available, so the
    // operator is not offered a key that does nothing.
    form.VincularTecladoTouch(teclado, &botao, rodape);
    EXPECT_TRUE(botao.isHidden());
}

TEST_F(TelaComTeclado, TeclasSeguemOTipoDoCampo) {
    struct Caso {
        QLineEdit* campo;
        bool virgula;
        bool separador;
        const char* legendaSeparador;
        const char* proximo;
    };
    // The amount takes a comma and a point, the date only a slash, the document neither. The
    // document's separator key is hidden but still has the caption ".".
    const Caso casos[] = {
        {documento, false, false, ".", "Próximo"},
        {valor, true, true, ".", "Próximo"},
        {data, false, true, "/", "Concluir"},
    };
    for (const auto& c : casos) {
        c.campo->setFocus();
        teclado->Alternar();
        ASSERT_TRUE(teclado->Aberto());
        EXPECT_FALSE(teclado->ModoTexto());
        // isHidden() reads the key's own hidden flag, so the answer does not depend on whether the
        // panels around it are showing.
        EXPECT_EQ(!PorNome("btnVirgula")->isHidden(), c.virgula);
        EXPECT_EQ(!PorNome("btnSeparador")->isHidden(), c.separador);
        EXPECT_EQ(PorNome("btnSeparador")->text().toStdString(), c.legendaSeparador);
        EXPECT_EQ(PorNome("btnProximoNumero")->text().toStdString(), c.proximo);
        // Alternar toggles, so the keyboard must be closed here or the next case would close it
        // instead of opening it.
        teclado->Fechar();
    }
}

TEST_F(TelaComTeclado, DigitaApagaLimpaEAvanca) {
    valor->setFocus();
    teclado->Alternar();
    for (const char* t : {"1", "2", ",", "5"}) Tecla(QString::fromLatin1(t))->click();
    EXPECT_EQ(valor->text(), QStringLiteral("12,5"));
    Tecla(QStringLiteral("Apagar"))->click();
    EXPECT_EQ(valor->text(), QStringLiteral("12,"));
    // textEdited is emitted for user edits and not for setText, so the count below proves that
    // "Limpar" goes through the field's editing path and that code listening for typing hears of
    // it.
    QSignalSpy editado(valor, &QLineEdit::textEdited);
    Tecla(QStringLiteral("Limpar"))->click();
    EXPECT_EQ(valor->text(), QString());
    EXPECT_GE(editado.count(), 1);  // the field sees a typed backspace

    // From the amount, index 2, the next bound field is the date, index 3; on that last one the
    // same key becomes "Concluir" and closes the keyboard.
    Tecla(QStringLiteral("Próximo"))->click();
    EXPECT_EQ(teclado->IndiceAtual(), 3);
    EXPECT_EQ(Rotulo(), QStringLiteral("Vencimento"));
    for (const char* t : {"3", "1", "/", "0", "1"}) Tecla(QString::fromLatin1(t))->click();
    EXPECT_EQ(data->text(), QStringLiteral("31/01"));
    Tecla(QStringLiteral("Concluir"))->click();
    EXPECT_FALSE(teclado->Aberto());
}

TEST_F(TelaComTeclado, CamadaDeSimbolosEMaiusculas) {
    nome->setFocus();
    teclado->Alternar();
    PorNome("btnLetra01")->click();
    EXPECT_EQ(nome->text(), QStringLiteral("q"));
    PorNome("btnSimbolos")->click();
    // Symbols and capitals combine: in the symbol layer capitals turn letter 11 into "Á", while
    // letter 01 shows the digit 1.
    PorNome("btnMaiusculas")->click();
    EXPECT_EQ(PorNome("btnSimbolos")->text(), QStringLiteral("ABC"));
    EXPECT_EQ(PorNome("btnLetra01")->text(), QStringLiteral("1"));
    EXPECT_EQ(PorNome("btnLetra11")->text(), QStringLiteral("Á"));
    EXPECT_EQ(PorNome("btnLetra28")->text(), QString());
    PorNome("btnLetra11")->click();
    PorNome("btnLetra28")->click();  // blank and inert
    Tecla(QStringLiteral("Espaço"))->click();
    // One character per working click: "q" from the letter layer, "Á" from the symbols, then the
    // space. The blank key 28 added nothing.
    EXPECT_EQ(nome->text(), QStringLiteral("qÁ "));
    teclado->Fechar();
}

TEST_F(TelaComTeclado, DocumentoEditadoSoComDigitos) {
    documento->setText(QStringLiteral("123.456.789-09"));
    // Position 8 follows "123.456.", which has six digits, so once the punctuation is gone the
    // cursor must stand at 6 to stay at the same digit.
    documento->setCursorPosition(8);  // after the second point
    documento->setFocus();
    teclado->Alternar();
    EXPECT_EQ(documento->text(), QStringLiteral("12345678909"));
    EXPECT_EQ(documento->cursorPosition(), 6);
    // While the keyboard edits bare digits the field's validator is taken off and the limit drops
    // to 14, the digits of a CNPJ. Closing restores both, provided the number is complete.
    EXPECT_EQ(documento->validator(), nullptr);
    EXPECT_EQ(documento->maxLength(), 14);
    teclado->Fechar();
    EXPECT_EQ(documento->text(), QStringLiteral("123.456.789-09"));
    EXPECT_NE(documento->validator(), nullptr);
    EXPECT_EQ(documento->maxLength(), 18);

    // Fourteen digits become a CNPJ; ten stay raw until completed.
    documento->setFocus();
    teclado->Alternar();
    documento->setText(QStringLiteral("12345678000195"));
    teclado->Fechar();
    EXPECT_EQ(documento->text(), QStringLiteral("12.345.678/0001-95"));

    documento->setFocus();
    teclado->Alternar();
    // Ten digits are neither a CPF (11) nor a CNPJ (14), so closing leaves the text raw and the
    // validator off. The original validator must still be remembered, since adding the 9 completes
    // a CPF and brings it back.
    documento->setText(QStringLiteral("1234567890"));
    teclado->Fechar();
    EXPECT_EQ(documento->text(), QStringLiteral("1234567890"));
    EXPECT_EQ(documento->validator(), nullptr);
    documento->setFocus();
    teclado->Alternar();
    Tecla(QStringLiteral("9"))->click();
    teclado->Fechar();
    EXPECT_EQ(documento->text(), QStringLiteral("123.456.789-09"));
    EXPECT_NE(documento->validator(), nullptr);
}

TEST_F(TelaComTeclado, FocoEmOutroCampoMudaOTeclado) {
    QSignalSpy layout(teclado, &TFraEntradaTouchPDV::OnLayout);
    nome->setFocus();
    teclado->Alternar();
    EXPECT_EQ(layout.count(), 1);
    // The text is set before the focus arrives, so it is the focus change that strips the
    // punctuation.
    documento->setText(QStringLiteral("123.456.789-09"));
    documento->setFocus();  // text to non-text: the screen re-arranges
    EXPECT_EQ(teclado->IndiceAtual(), 1);
    EXPECT_EQ(documento->text(), QStringLiteral("12345678909"));
    EXPECT_EQ(layout.count(), 2);
    // Leaving the document by a focus change must format it just as closing does, or the field
    // would be left with bare digits.
    valor->setFocus();  // non-text to non-text: nothing to re-arrange; the document gets its mask back
    EXPECT_EQ(teclado->IndiceAtual(), 2);
    EXPECT_EQ(documento->text(), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(layout.count(), 2);
    livre->setFocus();  // unbound: the keyboard stays on the amount
    EXPECT_EQ(teclado->IndiceAtual(), 2);
    teclado->Fechar();
}

// A fixed list after the date: its letters choose the first item they begin
// with, a letter that continues none starts again from itself, "Apagar" takes
// the last letter back, "Limpar" the blank item; a new field starts afresh.
TEST_F(TelaComTeclado, ListaEscolhidaPelasLetrasDigitadas) {
    auto* uf = new QComboBox(&tela);
    // The blank first item is what "Limpar" selects. The order matters as well: "r" must meet RJ
    // before RS, and "s" SC before SP.
    uf->addItems({QString(), QStringLiteral("PR"), QStringLiteral("RJ"), QStringLiteral("RS"), QStringLiteral("SC"),
                  QStringLiteral("SP")});
    tela.layout()->addWidget(uf);
    // The window is already on screen, so the new combo is not yet visible without this call and
    // could not take the focus.
    uf->show();
    teclado->Vincular(uf, QStringLiteral("UF"), mtTexto);
    data->setFocus();
    teclado->Alternar();
    Tecla(QStringLiteral("Próximo"))->click();
    ASSERT_EQ(tela.focusWidget(), uf);
    EXPECT_EQ(Rotulo(), QStringLiteral("UF"));
    EXPECT_TRUE(teclado->ModoTexto());
    EXPECT_EQ(PorNome("btnProximoTexto")->text(), QStringLiteral("Concluir"));
    // The letters add up between steps: "s" finds SC, "sp" SP, "Apagar" goes back to "s" and SC.
    // "x" fits neither after "sc" nor alone, so the choice stays; "r" then starts again at RJ and
    // "rs" gives RS.
    const struct {
        const char* Tecla;
        const char* Item;
    } passos[] = {{"s", "SC"}, {"p", "SP"}, {"Apagar", "SC"}, {"c", "SC"}, {"x", "SC"},
                  {"r", "RJ"}, {"s", "RS"}, {"Limpar", ""},   {"p", "PR"}, {"Espaço", "PR"}};
    for (const auto& p : passos) {
        QToolButton* b = Tecla(QString::fromUtf8(p.Tecla));
        ASSERT_NE(b, nullptr) << p.Tecla;
        b->click();
        EXPECT_EQ(uf->currentText().toStdString(), p.Item) << "after " << p.Tecla;
    }
    // Leaving and coming back must drop the "p" typed earlier; if it were kept, "r" would make
    // "pr" and choose PR instead of RJ.
    data->setFocus();
    uf->setFocus();
    Tecla(QStringLiteral("r"))->click();
    EXPECT_EQ(uf->currentText(), QStringLiteral("RJ")) << "the letters typed before are forgotten";
    Tecla(QStringLiteral("Concluir"))->click();
    EXPECT_FALSE(teclado->Aberto());
}

TEST_F(TelaComTeclado, TecladoNumericoAlinhadoADireita) {
    valor->setFocus();
    teclado->Alternar();
    teclado->resize(764, 196);
    auto* painel = teclado->findChild<QWidget*>(QStringLiteral("pnlNumerico"));
    const QToolButton* sete = Tecla(QStringLiteral("7"));
    ASSERT_NE(sete, nullptr);
    // The 764-pixel keyboard leaves 752 for the panel, 12 less. The keys sit at its right end: "7"
    // starts at 752 - 228 + 4 = 528.
    EXPECT_EQ(painel->width(), 752);
    EXPECT_EQ(sete->x(), 752 - 228 + 4);
    // QRect::right() is the last pixel inside, hence the extra 1: a gap of 4 pixels puts it at
    // 747.
    EXPECT_EQ(Tecla(QStringLiteral("Próximo"))->geometry().right(), 752 - 4 - 1);
    teclado->Fechar();
}

TEST(TecladoPDV, TeclasEntregamSeusCodigos) {
    TFraTecladoPDV teclado;
    QList<int> codigos;
    // The signal carries the button, and TagTecla reads the code from it. 13, 27, 42 and 48 are
    // the ASCII codes of carriage return, escape, "*" and "0".
    QObject::connect(&teclado, &TFraTecladoPDV::OnTecla,
                     [&](QAbstractButton* b) { codigos.append(TFraTecladoPDV::TagTecla(b)); });
    for (const char* nome : {"btnTeclaOK", "btnTeclaLimpar", "btnTeclaFechar", "btnTeclaAsterisco", "btnTecla0"})
        teclado.findChild<QToolButton*>(QString::fromLatin1(nome))->click();
    EXPECT_EQ(codigos, QList<int>({13, 12, 27, 42, 48}));
    EXPECT_EQ(teclado.findChildren<QToolButton*>().size(), 16);
}
