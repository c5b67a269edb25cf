/*
 * Drives the message dialogs through keys, clicks, closing and timeouts, and checks the answer,
 * layout, colours, backdrop, text report and image scaling. A handler registered with AoAbrir runs
 * when the window appears, while the TMensagemControl call that follows is still blocked; it
 * checks the window and has to end it, unless a time limit does. Buttons are found by object name,
 * and their names follow the order in which they were added to the message, not their role as
 * default or cancel button. Hooks for the area and for diagnostics are set on TMensagemControl
 * before the call they affect.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPainter>
#include <QScreen>

#include "foundation/messages/Aparencia.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"
#include "foundation/messages/Relatorio.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;

namespace {

using JanelasMensagem = TesteComJanelas;

// Gives null for an unknown name, which the callers dereference without a check.
TBotaoRodape* Botao(QWidget* j, const char* nome) { return j->findChild<TBotaoRodape*>(QString::fromLatin1(nome)); }
QLabel* Rotulo(QWidget* j, const char* nome) { return j->findChild<QLabel*>(QString::fromLatin1(nome)); }

// Three buttons in the order primary, secondary, tertiary. The two flags of Criar mark the default
// button ("Retomar") and the cancel button ("Voltar"), so Esc is expected to give mrCancel.
TMensagem TresBotoes() {
    TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("Venda pendente"), QStringLiteral("O que fazer?"));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Retomar"), mrYes, true));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Cancelar venda"), mrNo));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Voltar"), mrCancel, false, true));
    return m;
}

} // namespace

TEST_F(JanelasMensagem, TeclasDaConfirmacao) {
    struct Caso {
        const char* nome;
        // With 0, Enter answers yes; with BotaoPadraoSegundo, Enter answers no.
        int botaoDefault;
        std::function<void(TfrmMensagemVCL*)> agir;
        TModalResult esperado;
    };
    // Every row ends with an action that closes the window, because the blocked call would not
    // return otherwise.
    const Caso casos[] = {
        {"Enter com Nao padrao", BotaoPadraoSegundo, [](auto* j) { Tecla(j, Qt::Key_Return); }, mrNo},
        {"S", BotaoPadraoSegundo, [](auto* j) { Tecla(j, Qt::Key_S); }, mrYes},
        {"S maiusculo", 0, [](auto* j) { Tecla(j, Qt::Key_S, Qt::ShiftModifier); }, mrYes},
        {"Esc", 0, [](auto* j) { Tecla(j, Qt::Key_Escape); }, mrNo},
        {"N", 0, [](auto* j) { Tecla(j, Qt::Key_N); }, mrNo},
        {"Enter com Sim padrao", 0, [](auto* j) { Tecla(j, Qt::Key_Return); }, mrYes},
        {"fechar pela janela", 0, [](auto* j) { j->close(); }, mrNo},
        {"Ctrl+S nao responde",
         0,
         [](auto* j) {
             // With Ctrl held, S is not an answer, and F12 does not confirm this dialog either.
             // The plain N at the end closes it.
             Tecla(j, Qt::Key_S, Qt::ControlModifier);
             Tecla(j, Qt::Key_F12);
             EXPECT_TRUE(j->isVisible());
             Tecla(j, Qt::Key_N);
         },
         mrNo},
    };
    for (const auto& c : casos) {
        // Registered anew in each round, just before the call that opens the window for that row.
        // The row's name is printed on failure, as the expectation is the same line for all of
        // them.
        AoAbrir<TfrmMensagemVCL>(c.agir);
        EXPECT_EQ(TMensagemControl::ShowConfirmacao(QStringLiteral("Confirma?"), c.botaoDefault), c.esperado) << c.nome;
    }
}

TEST_F(JanelasMensagem, OkCancelarNaoRespondeASeN) {
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(Botao(j, "btnPrimario")->text(), QStringLiteral("OK"));
        EXPECT_EQ(Botao(j, "btnSecundario")->text(), QStringLiteral("Cancelar"));
        EXPECT_EQ(j->windowTitle(), QStringLiteral("Confirmação"));
        // S and N answer a yes/no confirmation; here the buttons are OK and Cancelar, so both keys
        // must leave the window open.
        Tecla(j, Qt::Key_S);
        Tecla(j, Qt::Key_N);
        EXPECT_TRUE(j->isVisible());
        Tecla(j, Qt::Key_Escape);
    });
    // The empty title is replaced by "Confirmação", as the handler checks.
    EXPECT_EQ(TMensagemControl::ShowOkCancelar(QString(), QStringLiteral("Imprimir?")), mrCancel);
}

TEST_F(JanelasMensagem, TextoSimplesViraDescricaoOrientacaoEDetalhes) {
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(Rotulo(j, "lblDescricao")->text(), QStringLiteral("Primeira"));
        EXPECT_FALSE(j->findChild<QWidget*>(QStringLiteral("pnlOrientacao"))->isHidden());
        EXPECT_EQ(Rotulo(j, "lblOrientacaoTitulo")->text(), QStringLiteral("Segunda"));
        EXPECT_EQ(Rotulo(j, "lblOrientacaoTexto")->text(), QStringLiteral("Terceira"));
        auto* detalhes = j->findChild<QPushButton*>(QStringLiteral("btnDetalhes"));
        auto* memo = j->findChild<QPlainTextEdit*>(QStringLiteral("memoDetalhes"));
        EXPECT_EQ(detalhes->text(), QStringLiteral(">  Ver detalhes"));
        EXPECT_TRUE(memo->isHidden());
        // Measured while the details are still closed, because the growth is checked against it
        // below.
        const int alturaFechado = j->height();
        Tecla(j, Qt::Key_D, Qt::AltModifier);
        EXPECT_FALSE(memo->isHidden());
        EXPECT_TRUE(memo->toPlainText().startsWith(QStringLiteral("Detalhes:")));
        EXPECT_EQ(detalhes->text(), QStringLiteral("v  Ocultar detalhes"));
        // Opening the details makes the window taller by 148 pixels.
        EXPECT_EQ(j->height(), alturaFechado + 148);
        Tecla(j, Qt::Key_T, Qt::AltModifier);  // the title instead of the details
        // The same memo now holds the title, here the default one for errors, since the caller
        // passed just a text.
        EXPECT_EQ(memo->toPlainText(), QStringLiteral("Não foi possível concluir"));
        Tecla(j, Qt::Key_Return);
    });
    // The single text is split into parts: up to the empty line it is the description
    // ("Primeira"), the next line is the guidance title ("Segunda"), the one after it the guidance
    // text ("Terceira"), and from "Detalhes:" on it belongs to the details. The <br> counts as a
    // line break.
    TMensagemControl::ShowErro(QStringLiteral("Primeira\r\n\r\nSegunda\r\nTerceira<br>Detalhes: disco cheio"));
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_TRUE(j->findChild<QPushButton*>(QStringLiteral("btnDetalhes"))->isHidden());
        EXPECT_TRUE(j->findChild<QWidget*>(QStringLiteral("pnlOrientacao"))->isHidden());
        Tecla(j, Qt::Key_Return);
    });
    // A text without an empty line or a details mark leaves both the guidance panel and the
    // details button hidden.
    TMensagemControl::ShowAviso(QStringLiteral("Falha ao gravar"), QStringLiteral("Sem guia nem detalhes"));
}

TEST_F(JanelasMensagem, TresBotoesEmAreaEstreitaVaoParaDuasLinhas) {
    // The hook writes the area through its reference parameter. It has to be set before the call,
    // as the window takes its size and position from it.
    TMensagemControl::DefinirAreaMensagem([](QWidget*, QRect& a) { a = QRect(100, 50, 420, 500); });
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        // The window stays 24 pixels narrower than the area of 420.
        EXPECT_EQ(j->width(), 396);
        auto* rodape = j->findChild<QWidget*>(QStringLiteral("pnlRodape"));
        // The second row starts at 13 + 44 + 13 = 70 and ends at 114, which leaves 14 pixels below
        // it. With one row the footer is 70 high, as checked further down.
        EXPECT_EQ(rodape->height(), 128);
        auto *p = Botao(j, "btnPrimario"), *s = Botao(j, "btnSecundario"), *t = Botao(j, "btnTerciario");
        // Two per row over W = 352: 171 each; the first rightmost, the third alone below.
        EXPECT_EQ(p->geometry(), QRect(396 - 22 - 171, 13, 171, 44));
        EXPECT_EQ(s->geometry(), QRect(22, 13, 171, 44));
        EXPECT_EQ(t->geometry(), QRect(22, 70, 352, 44));
        EXPECT_EQ(p->toolTip(), QStringLiteral("Retomar"));
        // Centred in the area.
        EXPECT_EQ(j->x(), 100 + (420 - 396) / 2);
        Tecla(j, Qt::Key_Escape);
    });
    EXPECT_EQ(TMensagemControl::ShowMensagem(TresBotoes()), mrCancel);

    // With 700 pixels to use, the same three buttons fit into one row, so the third has the same
    // top as a first-row button.
    TMensagemControl::DefinirAreaMensagem([](QWidget*, QRect& a) { a = QRect(0, 0, 700, 500); });
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(j->width(), 548);
        EXPECT_EQ(j->findChild<QWidget*>(QStringLiteral("pnlRodape"))->height(), 70);
        EXPECT_EQ(Botao(j, "btnTerciario")->y(), 13);
        Botao(j, "btnSecundario")->click();
    });
    EXPECT_EQ(TMensagemControl::ShowMensagem(TresBotoes()), mrNo);
}

TEST_F(JanelasMensagem, AreaPequenaDemaisUsaAAreaDeTrabalho) {
    // An area of 300 by 200 is too small for the dialog, so the hook's answer is dropped and the
    // available area of the screen is used.
    TMensagemControl::DefinirAreaMensagem([](QWidget*, QRect& a) { a = QRect(0, 0, 300, 200); });
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(j->Area(), QGuiApplication::primaryScreen()->availableGeometry());
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowInformacao(QStringLiteral("T"), QStringLiteral("D"));
}

TEST_F(JanelasMensagem, SemBotaoCancelarNaoFechaComEscNemPelaJanela) {
    TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("Alteracoes"), QStringLiteral("Salvar as alteracoes?"));
    // Neither button of this message is marked as the cancel one, so Esc and closing the window
    // have no answer to give and must be ignored.
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Salvar"), mrOk, true));
    TBotaoMensagem descartar = TBotaoMensagem::Criar(QStringLiteral("Descartar"), mrNo);
    descartar.Destrutivo = true;
    descartar.Atalho = Qt::Key_F8;
    m.AdicionarBotao(descartar);
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        Tecla(j, Qt::Key_Escape);
        j->close();
        EXPECT_TRUE(j->isVisible());
        // The destructive button is drawn in its own colours, white on red, although it is not the
        // default button.
        const TCoresBotao cores = j->CoresBotao(Botao(j, "btnSecundario"));
        EXPECT_EQ(cores.Fundo, QColor(184, 50, 58));
        EXPECT_EQ(cores.Texto, QColor(Qt::white));
        Tecla(j, Qt::Key_F8, Qt::ShiftModifier);  // a modifier: shortcuts do not match
        EXPECT_TRUE(j->isVisible());
        // Without a modifier the shortcut presses its button, which ends the call with mrNo.
        Tecla(j, Qt::Key_F8);
    });
    EXPECT_EQ(TMensagemControl::ShowMensagem(m), mrNo);
}

TEST_F(JanelasMensagem, FecharSemBotoesDaOk) {
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        // A message without buttons still gets one.
        EXPECT_EQ(Botao(j, "btnPrimario")->width(), 180);  // one button is at most 180 wide
        // With that lone button, closing the window counts as mrOk; compare the case above, where
        // two buttons without a cancel one keep it open.
        j->close();
    });
    EXPECT_EQ(TMensagemControl::ShowMensagem(TMensagem::Criar(tmSucesso, QStringLiteral("Ok"), QStringLiteral("Pronto"))),
              mrOk);
}

TEST_F(JanelasMensagem, PrazoRespondeSozinho) {
    TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("Impressora"), QStringLiteral("Tentar de novo?"));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Tentar"), mrRetry, true));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Desistir"), mrCancel, false, true));
    // After one second the dialog answers by itself with ResultadoLimite.
    m.SegundosLimite = 1;
    m.ResultadoLimite = mrRetry;
    QString contagem;
    // The handler just reads the countdown and leaves the window open on purpose, so the call can
    // return through the time limit alone. It reads at opening, when the label still shows the
    // full second.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) { contagem = Rotulo(j, "lblContagem")->text(); });
    EXPECT_EQ(TMensagemControl::ShowMensagem(m), mrRetry);
    EXPECT_EQ(contagem, QStringLiteral("Resposta automatica em 1s."));
}

TEST_F(JanelasMensagem, BotaoDeAcaoExecutaSemFecharEMostraFalhas) {
    TMensagem m = TMensagem::Criar(tmInformacao, QStringLiteral("Comprovante"), QStringLiteral("Reimprimir?"));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Fechar"), mrOk, false, true));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Reimprimir"), mrRetry, true));
    int vezes = 0;
    // Runs once per click on the button whose result is mrRetry. The first run succeeds, the
    // second aborts silently, and the third fails with an error that must be shown.
    auto acao = [&] {
        ++vezes;
        if (vezes == 2) Kestro::Mensagens::AbortarOperacao();  // ignored
        if (vezes == 3) throw Kestro::Exception(QStringLiteral("Impressora sem papel"));
    };
    QString erroMostrado;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        // The action button was added second, so it has this name even though it is the default.
        auto* reimprimir = Botao(j, "btnSecundario");
        reimprimir->click();
        reimprimir->click();
        EXPECT_TRUE(j->isVisible());
        // The button must be usable again after the action, also after one that aborted.
        EXPECT_TRUE(reimprimir->isEnabled());
        // Has to be registered before the third click, because that click does not return until
        // the error dialog is closed. The filter skips j, which is still visible and of the same
        // type.
        AoAbrir<TfrmMensagemVCL>(
            [&](TfrmMensagemVCL* erro) {
                erroMostrado = Rotulo(erro, "lblDescricao")->text();
                Tecla(erro, Qt::Key_Return);
            },
            [j](TfrmMensagemVCL* outra) { return outra != j; });
        reimprimir->click();  // the error dialog runs its own loop here
        EXPECT_TRUE(j->isVisible());
        Tecla(j, Qt::Key_Escape);
    });
    // The action's button does not end the dialog, so the result comes from Esc, which takes the
    // cancel button "Fechar" and its mrOk.
    EXPECT_EQ(TMensagemControl::ShowMensagemComAcao(m, mrRetry, acao), mrOk);
    EXPECT_EQ(vezes, 3);
    EXPECT_EQ(erroMostrado, QStringLiteral("Impressora sem papel"));
}

TEST_F(JanelasMensagem, AcaoPrecisaDeBotaoHabilitadoQueNaoCancela) {
    TMensagem m = TMensagem::Criar(tmInformacao, QStringLiteral("T"), QStringLiteral("D"));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Fechar"), mrOk, false, true));
    // mrOk belongs to the cancel button, which cannot carry an action; in the next call no button
    // has the result mrRetry.
    EXPECT_THROW(TMensagemControl::ShowMensagemComAcao(m, mrOk, [] {}), EArgumentException);
    EXPECT_THROW(TMensagemControl::ShowMensagemComAcao(m, mrRetry, [] {}), EArgumentException);
    // The missing action is reported ahead of the unsuitable button: the same mrOk gave
    // EArgumentException above.
    EXPECT_THROW(TMensagemControl::ShowMensagemComAcao(m, mrOk, nullptr), EArgumentNilException);
}

TEST_F(JanelasMensagem, TemaEAltoContraste) {
    TMensagem m = TresBotoes();
    m.Tema = TTemaMensagem::Escuro();
    for (const bool contraste : {false, true}) {
        // This switch outlives the window, which is why it is set for both rounds and turned off
        // again after the loop.
        DefinirAltoContraste(contraste);
        TCoresBotao comum, destrutivo;
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
            comum = j->CoresBotao(Botao(j, "btnPrimario"));
            Tecla(j, Qt::Key_Escape);
        });
        TMensagemControl::ShowMensagem(m);
        if (contraste) {
            // High contrast wins over the theme of the message: the button takes its colour from
            // the application palette.
            EXPECT_EQ(comum.Fundo, QApplication::palette().color(QPalette::Button));
        } else {
            EXPECT_EQ(comum.Fundo, QColor(13, 79, 147));
            EXPECT_EQ(comum.Foco, QColor(128, 208, 255));
        }
    }
    DefinirAltoContraste(false);
}

TEST_F(JanelasMensagem, FundoEscureceODonoEODialogoCentraliza) {
    QWidget dono;
    dono.setGeometry(40, 60, 700, 500);
    dono.show();
    dono.activateWindow();
    // The API call below gets no owner; the dialog is expected to find this window because it is
    // active. Everything after depends on it, hence ASSERT.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dono));
    QRect fundo, dialogo;
    QWidget* donoPopup = nullptr;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        // The backdrop has to be looked up while the dialog is open, because it goes away with it.
        // If it is missing, the empty rectangle fails the comparison below.
        if (auto* f = JanelaVisivel<TfrmMensagemFundoVCL>()) fundo = f->geometry();
        dialogo = j->geometry();
        donoPopup = j->DonoPopup();
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowAviso(QStringLiteral("Aviso"), QStringLiteral("Texto"));
    EXPECT_EQ(donoPopup, &dono);
    // The backdrop covers the owner's client area in screen coordinates, without the title bar and
    // frame.
    EXPECT_EQ(fundo, QRect(dono.mapToGlobal(QPoint(0, 0)), dono.size()));
    EXPECT_EQ(dialogo.center().x(), fundo.center().x());
    EXPECT_EQ(JanelaVisivel<TfrmMensagemFundoVCL>(), nullptr);  // gone with the dialog
}

TEST_F(JanelasMensagem, RelatorioDeTexto) {
    TMensagemControl::DefinirCabecalhoDiagnostico([] { return QStringLiteral("PDV"); });
    const QString texto = QStringLiteral("LINHA 1\nLINHA 2 COM TEXTO BEM LONGO QUE NAO QUEBRA");
    AoAbrir<TfrmRelatorioMensagemVCL>([&](TfrmRelatorioMensagemVCL* j) {
        EXPECT_EQ(j->TextoRelatorio(), texto);
        EXPECT_EQ(j->size(), QSize(693, 437));
        EXPECT_EQ(Botao(j, "btnSecundario")->text(), QStringLiteral("Imprimir"));
        // Copying leaves the report open and confirms itself by changing the caption.
        Botao(j, "btnTerciario")->click();
        EXPECT_EQ(Botao(j, "btnTerciario")->text(), QStringLiteral("Copiado"));
        EXPECT_TRUE(j->isVisible());
        Tecla(j, Qt::Key_Escape);
    });
    TMensagemControl::ShowRelatorioTexto(QStringLiteral("Resumo do caixa"), texto);
    // The clipboard starts with the diagnostic header and an empty line, then the title, and ends
    // with the report text unchanged.
    EXPECT_TRUE(QGuiApplication::clipboard()->text().startsWith(QStringLiteral("PDV\r\n\r\nResumo do caixa")));
    EXPECT_TRUE(QGuiApplication::clipboard()->text().endsWith(texto));
}

TEST_F(JanelasMensagem, ImagemSuavizadaUsaCopiaSoEmOutroTamanho) {
    QImage pequena(16, 16, QImage::Format_ARGB32);
    pequena.fill(Qt::red);
    TPngSuavizado png(pequena);
    QImage alvo(64, 64, QImage::Format_ARGB32);
    QPainter p(&alvo);
    // Drawing 16 by 16 into 40 by 40 needs a scaled copy, which takes the target size. Drawing at
    // the image's own size uses the image directly.
    png.Draw(p, QRect(0, 0, 40, 40));
    EXPECT_TRUE(png.UsouCopia());
    EXPECT_EQ(png.TamanhoCopia(), QSize(40, 40));
    png.Draw(p, QRect(0, 0, 16, 16));
    EXPECT_FALSE(png.UsouCopia());
    // A new image must drop the scaled copy of the previous one, even when both have the same
    // size; otherwise the old picture could be drawn.
    png.SetImagem(pequena);
    EXPECT_TRUE(png.TamanhoCopia().isEmpty());
}
