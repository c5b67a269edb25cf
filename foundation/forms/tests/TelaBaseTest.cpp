/*
 * Checks the behaviour the base forms give to their descendants: caption, refusal to close,
 * keyboard handling, search-window placement, column widths and size limits. Dialog tests run a
 * real modal loop: Executar queues the steps, exec shows the dialog and runs them, and Tecla sends
 * keys to the widget that has the focus. Values seen inside the loop are kept in locals and
 * compared after exec returns. The F2 action and the touch-keyboard availability are program-wide
 * settings, so the tests that set them clear them again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/forms/TelaBase.h"
#include "foundation/forms/TelaBaseBranca.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/messages/Tipos.h"

using namespace Kestro::PDV::Apresentacao;
using Kestro::Mensagens::mrCancel;
using Kestro::Mensagens::mrOk;

namespace {

// A dialog with two fields; confirming needs the second one filled.
class TFrmDoisCampos : public TFrmBasicoDialogo {
public:
    explicit TFrmDoisCampos(QWidget* dono = nullptr) : TFrmBasicoDialogo(dono, QStringLiteral("Identificar cliente")) {
        auto* l = new QVBoxLayout(Conteudo());
        primeiro = new QLineEdit(Conteudo());
        segundo = new QLineEdit(Conteudo());
        l->addWidget(primeiro);
        l->addWidget(segundo);
        // The base creates its footer buttons before this content, so the tab order is set by
        // hand: first field, second field, "Confirmar". The Enter test depends on this chain.
        setTabOrder(primeiro, segundo);
        setTabOrder(segundo, btnConfirmar);
    }
    QLineEdit* primeiro;
    QLineEdit* segundo;
    // Counts refused confirmations, which tells a key that reached btnConfirmarClick from one that
    // was ignored; the dialog stays open in both cases.
    int recusas = 0;
    QPushButton* Confirmar() const { return btnConfirmar; }
    TFraEntradaTouchPDV* teclado = nullptr;

protected:
    // The base method is what closes the dialog with mrOk, so returning before it is how a screen
    // refuses.
    void btnConfirmarClick() override {
        if (segundo->text().isEmpty()) {
            ++recusas;
            return;  // stays open with its data
        }
        TFrmBasicoDialogo::btnConfirmarClick();
    }
};

// Runs acao on the dialog from inside its modal loop, then returns exec's result.
int Executar(QDialog& d, std::function<void()> acao) {
    // A zero timer fires only once exec's event loop is running, so the steps find the dialog
    // already shown. With d as context the call is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, &d, [&d, acao] {
        d.activateWindow();
        acao();
        if (d.isVisible()) d.hide();  // never leave a test hanging in exec
    });
    return d.exec();
}

void Tecla(QWidget* w, int tecla, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Keys go to the window's own focus widget, as typed ones would, and to w itself if nothing
    // has the focus. It is looked up on each call because a key may have moved the focus.
    QWidget* alvo = w->window()->focusWidget() ? w->window()->focusWidget() : w;
    QTest::keyClick(alvo, Qt::Key(tecla), mods);
}

} // namespace

TEST(TelaBase, LegendaComCarimboDeVersao) {
    const QString carimbo = CarimboVersaoPDV();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}\\.\\d{2}\\.\\d{2}\\.\\d+$")).match(carimbo).hasMatch())
        << carimbo.toStdString();
    TFrmBasico basico;
    EXPECT_EQ(basico.windowTitle(), QStringLiteral("KESTRO FRENTE DE CAIXA v") + carimbo);
    // A dialog keeps its designed caption unless it is empty or its own name.
    EXPECT_EQ(TFrmBasicoDialogo(nullptr, QStringLiteral("Sangria")).windowTitle(), QStringLiteral("Sangria"));
    EXPECT_EQ(TFrmBasicoDialogo(nullptr, QString()).windowTitle(), basico.windowTitle());
    // The third argument is the form's name; a caption equal to it counts as not designed and
    // gives way to the title with the stamp.
    EXPECT_EQ(TFrmBasicoDialogo(nullptr, QStringLiteral("FrmSangria"), QStringLiteral("FrmSangria")).windowTitle(),
              basico.windowTitle());
}

TEST(TelaBase, FechaSoPorConfirmarOuCancelar) {
    TFrmDoisCampos d;
    bool visivelAposFechar = false;
    const int r = Executar(d, [&] {
        d.close();  // close button / Alt+F4
        // Read inside the loop, since after exec the dialog is hidden either way.
        visivelAposFechar = d.isVisible();
        Tecla(&d, Qt::Key_Escape);
    });
    EXPECT_TRUE(visivelAposFechar);
    EXPECT_EQ(r, mrCancel);
    // The stored result must agree with what exec returned, so that callers may read either one.
    EXPECT_EQ(d.ModalResultado(), mrCancel);
}

TEST(TelaBase, EnterPassaAoProximoCampoSemConfirmar) {
    TFrmDoisCampos d;
    QWidget *focoAposPrimeiro = nullptr, *focoAposSegundo = nullptr;
    bool aberto = false;
    Executar(d, [&] {
        d.primeiro->setFocus();
        Tecla(&d, Qt::Key_Return);
        focoAposPrimeiro = d.focusWidget();
        // With the second field filled a confirmation would be accepted, so finding the dialog
        // still open proves that Enter only moved the focus. Left empty, the refusal would hide
        // the difference.
        d.segundo->setText(QStringLiteral("x"));
        Tecla(&d, Qt::Key_Enter);
        focoAposSegundo = d.focusWidget();
        aberto = d.isVisible();
        Tecla(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(focoAposPrimeiro, d.segundo);
    EXPECT_EQ(focoAposSegundo, d.Confirmar());
    EXPECT_TRUE(aberto);
}

// Enter on the button the operator reached presses it; Tab leaves a text box.
TEST(TelaBase, EnterNoBotaoPressionaETabSaiDaCaixaDeTexto) {
    TFrmDoisCampos d;
    auto* justificativa = new QPlainTextEdit(d.Conteudo());
    d.Conteudo()->layout()->addWidget(justificativa);
    QWidget* focoAposTab = nullptr;
    QString texto;
    const int resultado = Executar(d, [&] {
        justificativa->setFocus();
        // A QPlainTextEdit by default types a tab character, so the empty text and the moved focus
        // show that the base form changes this.
        Tecla(&d, Qt::Key_Tab);
        focoAposTab = d.focusWidget();
        texto = justificativa->toPlainText();
        // Needed for the last step: btnConfirmarClick refuses while this field is empty, and Enter
        // on the button could not end in mrOk.
        d.segundo->setText(QStringLiteral("x"));
        d.Confirmar()->setFocus();
        Tecla(&d, Qt::Key_Return);
    });
    EXPECT_TRUE(texto.isEmpty()) << "no tab character typed";
    EXPECT_NE(focoAposTab, justificativa);
    EXPECT_EQ(resultado, mrOk);
}

TEST(TelaBase, F12ConfirmaSoComConfirmarHabilitadoEVisivel) {
    TFrmDoisCampos d;
    // Starts at -1 so that a step that never ran cannot be taken for zero refusals.
    int recusas = -1;
    bool abertoDesabilitado = false, abertoOculto = false;
    const int r = Executar(d, [&] {
        d.segundo->setFocus();
        Tecla(&d, Qt::Key_F12);  // refused by the screen's own check
        recusas = d.recusas;
        // From here a confirmation would succeed, so the dialog staying open below can only mean
        // that F12 was ignored.
        d.segundo->setText(QStringLiteral("Maria"));
        d.Confirmar()->setEnabled(false);
        Tecla(&d, Qt::Key_F12);
        abertoDesabilitado = d.isVisible();
        // Enabled again before it is hidden, so that each condition is tested alone.
        d.Confirmar()->setEnabled(true);
        d.Confirmar()->hide();
        Tecla(&d, Qt::Key_F12);
        abertoOculto = d.isVisible();
        d.Confirmar()->show();
        Tecla(&d, Qt::Key_F12, Qt::ShiftModifier);  // modifiers are not looked at
    });
    EXPECT_EQ(recusas, 1);
    EXPECT_TRUE(abertoDesabilitado);
    EXPECT_TRUE(abertoOculto);
    EXPECT_EQ(r, mrOk);
}

TEST(TelaBase, F2ExecutaOMenuFiscal) {
    int chamadas = 0;
    // The action holds a reference to the local counter and is kept program-wide, so it must be
    // cleared before this test returns.
    ConfigurarAcaoMenuFiscal([&] { ++chamadas; });
    TFrmDoisCampos d;
    Executar(d, [&] {
        Tecla(&d, Qt::Key_F2);
        Tecla(&d, Qt::Key_Escape);
    });
    EXPECT_EQ(chamadas, 1);
    ConfigurarAcaoMenuFiscal(nullptr);
    // With no action set, F2 must do nothing harmful; Esc then closes the dialog as usual.
    TFrmDoisCampos outro;
    EXPECT_NO_FATAL_FAILURE(Executar(outro, [&] {
        Tecla(&outro, Qt::Key_F2);
        Tecla(&outro, Qt::Key_Escape);
    }));
}

TEST(TelaBase, EscFechaPrimeiroOTecladoTouch) {
    ConfigurarTecladoTouchDisponivel([] { return true; });
    TFrmDoisCampos d;
    auto* teclado = new TFraEntradaTouchPDV(&d);
    auto* botao = new QPushButton(QStringLiteral("⌨ Teclado"), &d);
    // The null argument means there is no footer to place the keyboard above.
    d.VincularTecladoTouch(teclado, botao, nullptr);
    teclado->Vincular(d.primeiro, QStringLiteral("Nome"), mtTexto);
    bool abriu = false, fechouSoOTeclado = false;
    const int r = Executar(d, [&] {
        EXPECT_FALSE(botao->isHidden());
        d.primeiro->setFocus();
        d.TecladoTouchClick();
        abriu = teclado->Aberto();
        // The same key has two meanings in turn: with the keyboard open Esc closes only that, and
        // the next Esc cancels the dialog.
        Tecla(&d, Qt::Key_Escape);
        fechouSoOTeclado = !teclado->Aberto() && d.isVisible();
        Tecla(&d, Qt::Key_Escape);
    });
    // Cleared before the checks, so the forced answer does not reach later tests.
    ConfigurarTecladoTouchDisponivel(nullptr);
    EXPECT_TRUE(abriu);
    EXPECT_TRUE(fechouSoOTeclado);
    EXPECT_EQ(r, mrCancel);
}

TEST(TelaBase, BrancaCancelaComEscENaoConfirmaComF12) {
    TFrmBasicoBranco b;
    bool abertoAposF12 = false;
    const int r = Executar(b, [&] {
        // Unlike the dialog base, this one gives F12 no confirming role, so the window must still
        // be open afterwards.
        Tecla(&b, Qt::Key_F12);
        abertoAposF12 = b.isVisible();
        b.close();
        Tecla(&b, Qt::Key_Escape);
    });
    EXPECT_TRUE(abertoAposF12);
    EXPECT_EQ(r, mrCancel);
    EXPECT_EQ(b.findChild<QWidget*>(QStringLiteral("tbsDados")), b.Dados());
}

TEST(TelaBase, JanelaNaoModalTambemRecusaFechar) {
    // Shown with show() and not exec, so the refusal cannot depend on a modal loop.
    TFrmBasico principal;
    principal.show();
    principal.close();
    EXPECT_TRUE(principal.isVisible());
}

TEST(TelaBase, JanelaDeBuscaSobreTelaCheiaFicaSemBordaNoMonitorInteiro) {
    QScreen* tela = QGuiApplication::primaryScreen();
    // Frameless and as large as the monitor: this is the kind of owner that makes the search
    // window cover the screen too.
    QWidget principal(nullptr, Qt::FramelessWindowHint);
    principal.setGeometry(tela->geometry());
    principal.show();

    struct TBusca : TFrmBasico {
        // The set-up is done by the descendant in its constructor, with the owner already known;
        // the two cases below differ only in that owner.
        explicit TBusca(QWidget* dono) : TFrmBasico(dono) { ConfigurarJanelaBusca(); }
    };
    TBusca sobreCheia(&principal);
    sobreCheia.show();
    EXPECT_TRUE(sobreCheia.BuscaTelaInteira());
    EXPECT_TRUE(sobreCheia.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(sobreCheia.geometry(), tela->geometry());
    EXPECT_EQ(sobreCheia.PPI(), 96);  // 800 pixels are below the 1280 x 800 reference
    sobreCheia.hide();

    QWidget normal;
    normal.setGeometry(50, 50, 400, 300);
    normal.show();
    // Over an ordinary window the search keeps its border and maximize button and opens maximized
    // instead.
    TBusca sobreNormal(&normal);
    sobreNormal.show();
    EXPECT_FALSE(sobreNormal.BuscaTelaInteira());
    EXPECT_FALSE(sobreNormal.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(sobreNormal.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(sobreNormal.windowState() & Qt::WindowMaximized);
    sobreNormal.hide();
}

TEST(TelaBase, EscalaDaJanelaDeBusca) {
    struct Caso {
        int largura, altura, atual, esperado;
    };
    // The values fit the smaller ratio to 1280 x 800 times 96. For 1920 x 1080 the ratios are 1.5
    // and 1.35, giving 129.6, so 130. 1024 x 768 would shrink and stays at 96; 3840 x 2160 would
    // give 259 and stops at 168; a form already at 144 is not reduced to 130.
    const Caso casos[] = {
        {1920, 1080, 96, 130}, {1280, 800, 96, 96}, {1024, 768, 96, 96},
        {3840, 2160, 96, 168}, {1920, 1080, 144, 144},
    };
    for (const auto& c : casos)
        EXPECT_EQ(PPIAlvoBusca(QSize(c.largura, c.altura), c.atual), c.esperado) << c.largura << "x" << c.altura;
}

TEST(TelaBase, ColunasProporcionais) {
    // The widths must add up to exactly the space given. Rounding the running edges 3.33, 6.67 and
    // 10 gives 3, 7 and 10, hence 3, 4, 3; rounding each width alone would lose a pixel.
    EXPECT_EQ(RepartirColunas({1, 1, 1}, 10), QVector<int>({3, 4, 3}));
    EXPECT_EQ(RepartirColunas({100, 300}, 200), QVector<int>({50, 150}));
    // Widths that add up to zero have no proportions to divide by, and with no space available the
    // widths come back as they were.
    EXPECT_EQ(RepartirColunas({0, 0}, 300), QVector<int>({0, 0}));
    EXPECT_EQ(RepartirColunas({10, 20}, 0), QVector<int>({10, 20}));

    QTreeWidget lista;
    lista.setColumnCount(3);
    lista.resize(500, 200);
    // Otherwise the header would itself stretch the last column to fill the view and upset the 50,
    // 100, 50 proportions.
    lista.header()->setStretchLastSection(false);
    lista.header()->resizeSection(0, 50);
    lista.header()->resizeSection(1, 100);
    lista.header()->resizeSection(2, 50);
    TFrmBasico::AjustarColunasLista(&lista);
    const int barra = lista.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &lista);
    // Room for the vertical scroll bar is set aside even though this list is empty, so its later
    // appearance does not cover the last column.
    const int disponivel = lista.contentsRect().width() - barra;
    EXPECT_EQ(lista.header()->sectionSize(0) + lista.header()->sectionSize(1) + lista.header()->sectionSize(2),
              disponivel);
    // The middle column had 100 of 200, so it gets half: 240 of 480. One pixel is allowed for
    // rounding, while the sum above must be exact.
    EXPECT_NEAR(lista.header()->sectionSize(1), disponivel / 2.0, 1);
}

TEST(TelaBase, LimiteDaAreaDeTrabalho) {
    const QRect trabalho = QGuiApplication::primaryScreen()->availableGeometry();
    QWidget w;
    // A minimum size larger than the screen would win over any resize, so the limit has to clear
    // it first.
    w.setMinimumSize(3000, 3000);
    LimitarJanelaAreaTrabalho(&w, 5000, 200);
    EXPECT_EQ(w.minimumSize(), QSize(0, 0));
    // Only the side that is too large is cut: on a work area 800 wide, 5000 becomes at most 788,
    // while the height of 200 is kept.
    EXPECT_LE(w.width(), trabalho.width() - 12);
    EXPECT_EQ(w.height(), 200);
    DimensionarJanelaEscalada(&w, 300, 250);
    // Sizes come out unchanged because the test screen is at 96 DPI; at 144 DPI a length of 12
    // would become 18.
    EXPECT_EQ(w.size(), QSize(300, 250));
    EXPECT_EQ(EscalarPorDPI(&w, 12), 12);
}
