// The operator's SiTef screens behind the interaction port, offscreen:
// wait and blocking messages, menus (list and yes/no), field requests with
// their typing rules, the supervisor's field, the keypad, the main-thread
// guard, a whole CliSiTef dialogue of the simulator answered on the
// screens, and the pictures of the field and menu screens.
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QToolButton>
#include <gtest/gtest.h>
#include <thread>

#include "foundation/forms/FrameEntradaTouch.h"
#include "foundation/messages/Tipos.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/telas/FrameTecladoSiTef.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "payments/telas/TelasSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::PDV::Pagamentos;
using namespace Kestro::PDV::TEF;
using Kestro::Currency;
using Kestro::EInvalidOpException;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::JanelaVisivel;
using Kestro::Mensagens::Teste::PastaCapturas;
using Kestro::Mensagens::Teste::SalvarCaptura;
using Kestro::Mensagens::Teste::TesteComJanelas;
using Kestro::Teste::CampoCliSiTef;
using Kestro::Teste::TrocaCliSiTef;
namespace Apresentacao = Kestro::PDV::Apresentacao;

namespace {

// Takes whole cents, so no floating point enters the tests: 7719 with scale 2 is 77,19, which the
// screens show as "R$ 77,19".
Currency Reais(int64_t centavos) { return Currency::FromScaled(centavos, 2); }

// Builds a field request with a fixed title and leaves the remaining members at their defaults. A
// test that needs a minimum length or hidden typing sets it on the returned copy.
TKacTEFAPIDefinicaoCampo Campo(TKacTEFAPITiposEntrada tipo, const QString& mascara = {}, const QString& inicial = {},
                               int tipoCampo = 0) {
    TKacTEFAPIDefinicaoCampo d;
    d.TituloPergunta = QStringLiteral("VALOR DO SAQUE");
    d.TipoDeEntrada = tipo;
    d.MascaraDeCaptura = mascara;
    d.ValorInicial = inicial;
    d.TipoCampo = tipoCampo;
    return d;
}

// Field type 504 together with this mask is what the tests use to get the money screen. The
// initial value is written with a decimal point: "12.5" opens as 12,50, while "12,5" is not
// accepted as a number and opens as 0,00.
TKacTEFAPIDefinicaoCampo CampoMonetario(const QString& inicial = QStringLiteral("12.5")) {
    return Campo(TKacTEFAPITiposEntrada::tedNumerico, QStringLiteral("@@@@@@@@@,@@"), inicial, 504);
}

// Finds a key by its caption among those the operator could press. isHidden() sees only a key
// hidden by itself, so the parent's visibility is checked too, which rules out keys on a page that
// is not showing. A missing key marks the test as failed and gives null, so callers check the
// result before using it.
QToolButton* Tecla(TFraSiTefTeclado* teclado, const QString& texto) {
    for (QToolButton* b : teclado->findChildren<QToolButton*>())
        if (b->text() == texto && !b->isHidden() && b->parentWidget()->isVisible()) return b;
    ADD_FAILURE() << "tecla ausente: " << texto.toStdString();
    return nullptr;
}

// Typed characters, accented ones included (QTest::keyClicks takes ASCII only).
void Digitar(QWidget* alvo, const QString& texto) {
    for (const QChar c : texto) {
        // For ASCII letters and digits the Qt key code equals the upper-case character code, so
        // 'o' is sent as 0x4F, which is Qt::Key_O. Accents and punctuation go as Key_unknown, and
        // the editor can tell them only from the event's text.
        const int tecla = c.unicode() < 128 && c.isLetterOrNumber() ? int(c.toUpper().unicode())
                          : c == u' '                               ? int(Qt::Key_Space)
                                                                    : int(Qt::Key_unknown);
        // Both events live on the stack because sendEvent delivers them before returning and does
        // not take ownership.
        QKeyEvent pressionar(QEvent::KeyPress, tecla, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(alvo, &pressionar);
        QKeyEvent soltar(QEvent::KeyRelease, tecla, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(alvo, &soltar);
    }
}

// Looks a key up by object name, for keys whose caption changes with the mode, such as "123 Á"
// turning into "ABC". Unlike Tecla, it also finds keys that are hidden.
QToolButton* Botao(TFraSiTefTeclado* teclado, const char* nome) {
    return teclado->findChild<QToolButton*>(QString::fromLatin1(nome));
}

// Looks up each key just before clicking it, so captions are matched against the keypad as the
// previous click left it. A key that is not found is reported by Tecla and skipped, and the rest
// are still clicked.
void Clicar(TFraSiTefTeclado* teclado, const QStringList& teclas) {
    for (const QString& t : teclas)
        if (QToolButton* b = Tecla(teclado, t)) b->click();
}

// Fails the test (and closes the screen) when any SiTef screen shows while it exists.
class TNenhumaTela {
public:
    TNenhumaTela() {
        // The timer also fires inside the event loop of a screen that is blocking its caller.
        // Closing the screen with a cancel lets that call return, so an unexpected screen fails
        // the test instead of hanging it. The timer is a member, so its ticks end with this object
        // and the captured pointer does not outlive it.
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            if (TFrmSiTefBase* t = JanelaVisivel<TFrmSiTefBase>()) {
                ++Mostradas;
                t->done(Kestro::Mensagens::mrCancel);
            }
        });
        FTimer.start(2);
    }
    // Counts the ticks that found a screen, so it is meaningful as zero or not zero. It advances
    // only while events are processed, which is why the tests call processEvents before reading
    // it.
    int Mostradas = 0;

private:
    QTimer FTimer;
};

// A window standing in for the checkout: header, body and status bar.
class TJanelaReferencia : public QWidget {
public:
    // The three bands fill the window exactly: 56 of header, 602 of body and 32 of status bar make
    // 690. Capturas relies on this, expecting the field screen at y 56 with a size of 1008 x 602,
    // and it samples a pixel of the body that no label covers. Moving a band or a label means
    // updating those checks.
    TJanelaReferencia() {
        resize(1008, 690);
        setStyleSheet(QStringLiteral("background: #FAF8F6;"));
        auto* cabecalho = new QLabel(QStringLiteral("  KESTRO FRENTE DE CAIXA"), this);
        cabecalho->setGeometry(0, 0, 1008, 56);
        cabecalho->setStyleSheet(QStringLiteral("background: #123D48; color: white; font: bold 18px;"));
        auto* geral = new QWidget(this);
        geral->setObjectName(QStringLiteral("pnlGeral"));
        geral->setGeometry(0, 56, 1008, 602);
        auto* cupom = new QLabel(QStringLiteral("  1  ARROZ TIPO 1 5KG        2 x 24,90      49,80\n"
                                                "  2  FEIJAO CARIOCA 1KG       1 x  8,49       8,49\n"
                                                "  3  CAFE TORRADO 500G        1 x 18,90      18,90"),
                                 geral);
        cupom->setGeometry(24, 24, 620, 120);
        cupom->setStyleSheet(QStringLiteral("background: white; color: #193D4C; font: 16px monospace;"));
        auto* total = new QLabel(QStringLiteral("TOTAL  R$ 77,19"), geral);
        total->setGeometry(680, 24, 300, 80);
        total->setStyleSheet(QStringLiteral("background: #E6F1F5; color: #193D4C; font: bold 28px;"));
        auto* status = new QLabel(QStringLiteral("  Rede  ·  Servidor  ·  NFC-e  ·  Impressora  ·  TEF"), this);
        status->setObjectName(QStringLiteral("pnlBarraStatus"));
        status->setGeometry(0, 658, 1008, 32);
        status->setStyleSheet(QStringLiteral("background: #E1E9E7; color: #193D4C;"));
    }
};

// Does nothing unless the environment variable is exactly 1, so ordinary runs leave the source
// tree alone. It must be called after SalvarCaptura has written the picture.
void CopiarParaDocs(const QString& nome) {
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") != 1) return;
    const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/") + nome;
    // QFile::copy refuses to overwrite an existing file, so the old picture has to go first.
    QFile::remove(docs);
    QFile::copy(PastaCapturas() + QLatin1Char('/') + nome, docs);
}

class TelasSiTef : public TesteComJanelas {
protected:
    // The keyboard availability callback is set through a free function and outlives a single
    // test. Clearing it here keeps a test that turns the keypad on from changing the next one;
    // CampoMonetarioEmCentavos, for instance, expects no touch keyboard.
    void TearDown() override {
        Apresentacao::ConfigurarTecladoTouchDisponivel(nullptr);
        TesteComJanelas::TearDown();
    }
};

} // namespace

TEST_F(TelasSiTef, SomenteNaThreadDaInterface) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    // Written only by the second thread and read only after join(), so it needs no lock.
    QStringList recusas;
    std::thread outra([&] {
        // Records one entry per attempt: the exception's message, or "aceito" when the call went
        // through. Comparing the whole list then shows by position which of the five calls was not
        // refused.
        auto recusa = [&](auto&& acao) {
            try {
                acao();
                recusas << QStringLiteral("aceito");
            } catch (const EInvalidOpException& e) {
                recusas << e.Mensagem();
            }
        };
        // The constructor is guarded as well, so an instance cannot even be created away from the
        // interface thread.
        recusa([] { (void)TInteracaoOperadorSiTefVCL(Reais(1), {}); });
        recusa([&] { tela.Mensagem(QStringLiteral("X"), TKacTEFAPITela::telaTodas, -1); });
        recusa([&] { (void)tela.Menu(QStringLiteral("T"), {QStringLiteral("1:A")}); });
        recusa([&] { (void)tela.Campo(CampoMonetario()); });
        recusa([&] {
            bool cancelar = false;
            tela.Esperar(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar);
        });
    });
    outra.join();
    EXPECT_EQ(recusas, QStringList(5, QStringLiteral("Interacao SiTef deve executar na thread da interface")));
    // The refused Mensagem must not have left a wait window behind. This is read on the main
    // thread, where the object was created.
    EXPECT_FALSE(tela.Espera());
}

TEST_F(TelasSiTef, EsperaEhUmaJanelaSoComCancelamento) {
    TInteracaoOperadorSiTefVCL tela(Reais(7719), {});
    tela.Mensagem(QString(), TKacTEFAPITela::telaTodas, -1); // nothing to remove
    EXPECT_FALSE(tela.Espera());

    // With -1 the call returns at once and leaves the window open, reachable through Espera(). The
    // blocking forms, 0 and a time in milliseconds, are covered in MensagemBloqueante.
    tela.Mensagem(QStringLiteral("INSIRA OU PASSE O CARTAO"), TKacTEFAPITela::telaOperador, -1);
    TFrmSitefMensagem* espera = tela.Espera();
    ASSERT_TRUE(espera && espera->isVisible());
    EXPECT_TRUE(espera->btnConfirmar->isHidden());
    EXPECT_FALSE(espera->btnCancelar->isHidden());
    EXPECT_EQ(espera->lblValorTransacao->text(), QStringLiteral("R$ 77,19"));
    // Kept to show that a second message changes the text of the same window without moving it or
    // creating another.
    const QRect lugar = espera->geometry();
    tela.Mensagem(QStringLiteral("DIGITE A SENHA"), TKacTEFAPITela::telaCliente, -1);
    EXPECT_EQ(tela.Espera(), espera);
    EXPECT_EQ(espera->geometry(), lugar);
    EXPECT_EQ(espera->memMensagem->toPlainText(), QStringLiteral("DIGITE A SENHA"));

    bool cancelar = false;
    // With no cancel pending, the wait leaves the flag as it was.
    tela.Esperar(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar);
    EXPECT_FALSE(cancelar);
    // Escape queued for the window reaches it only in the wait, which reports the cancel once.
    QCoreApplication::postEvent(espera, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    tela.Esperar(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar);
    EXPECT_TRUE(cancelar);
    EXPECT_FALSE(espera->isVisible());
    // The flag is passed by reference, so it is reset here. If it were left true, the next check
    // could not tell an old cancel from one reported twice.
    cancelar = false;
    tela.Esperar(TKacTEFAPIOperacaoAPI::opapiPinPad, cancelar);
    EXPECT_FALSE(cancelar);

    tela.Mensagem(QString(), TKacTEFAPITela::telaTodas, -1);
    EXPECT_FALSE(tela.Espera());
}

TEST_F(TelasSiTef, CancelamentoNaEsperaRespondeProximoMenuECampo) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), [] { return QStringLiteral("SUPERVISOR"); });
    const QStringList opcoes{QStringLiteral("1:Credito"), QStringLiteral("2:Debito")};
    {
        // The guard lives only in this block. It has to be gone before the menu at the end of the
        // test, which is expected to show and would otherwise be closed by it.
        TNenhumaTela vigia;
        tela.Mensagem(QStringLiteral("AGUARDE"), TKacTEFAPITela::telaOperador, -1);
        // The click comes with no Esperar call after it, so the cancel stays pending and is used
        // up by the next question: -1 from the menu, acsCancelar from a field. Each round
        // therefore starts with a new message and a new click.
        tela.Espera()->btnCancelar->click();
        EXPECT_EQ(tela.Menu(QStringLiteral("FORMA"), opcoes), -1);
        EXPECT_FALSE(tela.Espera()); // the menu freed the wait window
        tela.Mensagem(QStringLiteral("AGUARDE"), TKacTEFAPITela::telaOperador, -1);
        tela.Espera()->btnCancelar->click();
        EXPECT_EQ(tela.Campo(CampoMonetario()).Acao, TAcaoCampoSiTef::acsCancelar);
        tela.Mensagem(QStringLiteral("AGUARDE"), TKacTEFAPITela::telaOperador, -1);
        tela.Espera()->btnCancelar->click();
        // Even the supervisor's field, whose callback is not asked.
        const TColetaCampoSiTef supervisor =
            tela.Campo(Campo(TKacTEFAPITiposEntrada::tedTodos, {}, {}, CampoSupervisorSiTef));
        EXPECT_EQ(supervisor.Acao, TAcaoCampoSiTef::acsCancelar);
        // Gives a due tick of the guard the chance to run, since nothing above is expected to have
        // kept an event loop going.
        QCoreApplication::processEvents();
        EXPECT_EQ(vigia.Mostradas, 0);
    }
    // The cancel was answered once: the next menu shows again.
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) { m->btnConfirmar->click(); });
    // 0 is the position of the first option, which is already selected when the menu opens, so
    // confirming at once is enough.
    EXPECT_EQ(tela.Menu(QStringLiteral("FORMA"), opcoes), 0);
}

TEST_F(TelasSiTef, MensagemBloqueante) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    tela.Mensagem(QStringLiteral("AGUARDE"), TKacTEFAPITela::telaOperador, -1);
    ASSERT_TRUE(tela.Espera());

    // 0: waits for "Confirmar"; Escape does nothing.
    bool conferida = false;
    // The callback has to be registered before the call, because a blocking message does not
    // return until its window closes. It runs while Mensagem is still waiting, and the flag set
    // inside proves that the checks really took place.
    AoAbrir<TFrmSitefMensagem>([&](TFrmSitefMensagem* m) {
        EXPECT_FALSE(m->btnConfirmar->isHidden());
        EXPECT_TRUE(m->btnCancelar->isHidden());
        EXPECT_TRUE(m->btnvoltar->isHidden());
        EXPECT_EQ(m->memMensagem->toPlainText(), QStringLiteral("PRESSIONE <ENTER>"));
        QTest::keyClick(m, Qt::Key_Escape);
        EXPECT_TRUE(m->isVisible());
        conferida = true;
        QTest::keyClick(m, Qt::Key_Return);
    });
    tela.Mensagem(QStringLiteral("PRESSIONE <ENTER>"), TKacTEFAPITela::telaOperador, 0);
    EXPECT_TRUE(conferida);
    EXPECT_FALSE(tela.Espera()); // a blocking message frees the wait window

    // 2000: no button, closes by itself and not earlier.
    conferida = false;
    QElapsedTimer relogio;
    // Started before the call, so the time measured covers the whole life of the window.
    relogio.start();
    AoAbrir<TFrmSitefMensagem>([&](TFrmSitefMensagem* m) {
        EXPECT_TRUE(m->btnConfirmar->isHidden());
        EXPECT_TRUE(m->btnCancelar->isHidden());
        QTest::keyClick(m, Qt::Key_Escape);
        QTest::keyClick(m, Qt::Key_Return);
        // Even a direct close() is refused while the time runs, just as Escape and Enter are.
        m->close();
        EXPECT_TRUE(m->isVisible());
        conferida = true;
    });
    tela.Mensagem(QStringLiteral("TRANSACAO APROVADA"), TKacTEFAPITela::telaOperador, 2000);
    EXPECT_TRUE(conferida);
    // The lower limit allows 100 ms below the 2000 requested for timer precision, and the upper
    // one leaves room for a slow machine.
    EXPECT_GE(relogio.elapsed(), 1900);
    EXPECT_LT(relogio.elapsed(), 4500);
}

TEST_F(TelasSiTef, MenuSimNao) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    // The second option is recognised despite the spaces around it and the lower-case "n", because
    // only ASCII letters are compared without case. The "Ã" has to be upper case: "1:NãO" further
    // down falls back to a list.
    const QStringList simNao{QStringLiteral("0:SIM"), QStringLiteral(" 1:nÃo ")};
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) {
        EXPECT_TRUE(m->SimNao());
        EXPECT_TRUE(m->Menu->isHidden());
        EXPECT_TRUE(m->btnvoltar->isHidden());
        EXPECT_FALSE(m->btnNao->isHidden());
        EXPECT_EQ(m->btnConfirmar->text(), QStringLiteral("Sim"));
        EXPECT_EQ(m->btnNao->text(), QStringLiteral("Não"));
        EXPECT_EQ(m->lblAjuda->text(), QStringLiteral("Confirme a resposta solicitada pela operadora."));
        EXPECT_EQ(m->lblMensagem->text(), QStringLiteral("CONFIRMA O VALOR?"));
        m->btnNao->click();
    });
    // The spaces around the title are removed before display, as the label check in the callback
    // shows. "Não" answers 1, the position of the second option.
    EXPECT_EQ(tela.Menu(QStringLiteral("  CONFIRMA O VALOR?  "), simNao), 1);
    // Enter stands for "Sim", so it answers 0.
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) { QTest::keyClick(m, Qt::Key_Return); });
    EXPECT_EQ(tela.Menu(QStringLiteral("CONFIRMA O VALOR?"), simNao), 0);

    // Another order, or another case of the "Ã", is a list.
    for (const QStringList& lista : {QStringList{QStringLiteral("1:NÃO"), QStringLiteral("0:SIM")},
                                     QStringList{QStringLiteral("0:SIM"), QStringLiteral("1:NãO")}}) {
        AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) {
            // The yes/no layout needs both the expected texts and the order SIM, NÃO. Anything
            // else keeps the list, with its "Confirmar" and back buttons.
            EXPECT_FALSE(m->SimNao());
            EXPECT_FALSE(m->Menu->isHidden());
            EXPECT_TRUE(m->btnNao->isHidden());
            EXPECT_EQ(m->btnConfirmar->text(), QStringLiteral("Confirmar"));
            EXPECT_FALSE(m->btnvoltar->isHidden());
            m->Menu->setCurrentRow(1);
            m->btnConfirmar->click();
        });
        // The answer is the row, not the code written before the colon: in the first list row 1 is
        // "0:SIM", and the result is still 1.
        EXPECT_EQ(tela.Menu(QString(), lista), 1);
    }
}

TEST_F(TelasSiTef, MenuEmLista) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    const QStringList opcoes{QStringLiteral("1:Crédito"), QStringLiteral("2:Débito")};
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) {
        EXPECT_EQ(m->lblMensagem->text(), QStringLiteral("Selecione uma opção"));
        // The first row is selected and the list has the focus from the start, so the keyboard
        // works without a click. A digit only moves the selection; Enter is still needed to
        // confirm.
        EXPECT_EQ(m->Menu->currentRow(), 0);
        EXPECT_EQ(m->focusWidget(), m->Menu);
        QTest::keyClick(m->Menu, Qt::Key_3); // no third option
        EXPECT_EQ(m->Menu->currentRow(), 0);
        QTest::keyClick(m->Menu, Qt::Key_2);
        EXPECT_EQ(m->Menu->currentRow(), 1);
        QTest::keyClick(m->Menu, Qt::Key_Return);
    });
    // A title made only of spaces counts as empty and is replaced by the default text checked
    // above.
    EXPECT_EQ(tela.Menu(QStringLiteral("   "), opcoes), 1);
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) { QTest::keyClick(m->Menu, Qt::Key_Escape); });
    // Negative results are not rows: -1 is a cancel and -2 a request to go back, which both
    // Backspace and the back button give.
    EXPECT_EQ(tela.Menu(QStringLiteral("FORMA"), opcoes), -1);
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) { QTest::keyClick(m->Menu, Qt::Key_Backspace); });
    EXPECT_EQ(tela.Menu(QStringLiteral("FORMA"), opcoes), -2);
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) { m->btnvoltar->click(); });
    EXPECT_EQ(tela.Menu(QStringLiteral("FORMA"), opcoes), -2);
    AoAbrir<TFrmSitefMenu>([](TFrmSitefMenu* m) {
        // With no options there is nothing to confirm, so the button is disabled and neither Enter
        // nor a click closes the window. Escape remains as the way out.
        EXPECT_FALSE(m->btnConfirmar->isEnabled());
        QTest::keyClick(m, Qt::Key_Return);
        m->btnConfirmar->click();
        EXPECT_TRUE(m->isVisible());
        QTest::keyClick(m, Qt::Key_Escape);
    });
    EXPECT_EQ(tela.Menu(QStringLiteral("VAZIO"), {}), -1);
}

TEST_F(TelasSiTef, CampoDoSupervisor) {
    // The supervisor's field is answered by the callback alone, so the guard stays active for the
    // whole test.
    TNenhumaTela vigia;
    const TKacTEFAPIDefinicaoCampo supervisor = Campo(TKacTEFAPITiposEntrada::tedTodos, {}, {}, CampoSupervisorSiTef);
    int pedidos = 0;
    // Only a name with something other than spaces confirms. A blank name, a null one and a
    // missing callback all end as a cancel.
    const struct {
        QString nome;
        bool comCallback;
        TAcaoCampoSiTef acao;
    } casos[] = {{QStringLiteral("MARIA SUPERVISORA"), true, TAcaoCampoSiTef::acsConfirmar},
                 {QStringLiteral("   "), true, TAcaoCampoSiTef::acsCancelar},
                 {QString(), true, TAcaoCampoSiTef::acsCancelar},
                 {QStringLiteral("X"), false, TAcaoCampoSiTef::acsCancelar}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome.toStdString());
        // The callback is given at construction, so each case needs its own object. The last case
        // passes none.
        TInteracaoOperadorSiTefVCL tela(Reais(1000), c.comCallback
                                                         ? TInteracaoOperadorSiTefVCL::TAutorizarSupervisor([&] {
                                                               ++pedidos;
                                                               return c.nome;
                                                           })
                                                         : nullptr);
        const TColetaCampoSiTef coleta = tela.Campo(supervisor);
        EXPECT_EQ(coleta.Acao, c.acao);
        const bool aceito = c.acao == TAcaoCampoSiTef::acsConfirmar;
        // A refused authorisation returns no text, not even the spaces typed. An accepted one
        // returns the name unchanged and is marked as already validated locally, unlike the money
        // field below.
        EXPECT_EQ(coleta.Texto, aceito ? c.nome : QString());
        EXPECT_EQ(coleta.ValidadoLocalmente, aceito);
    }
    // Three of the four cases have a callback, and each is asked exactly once.
    EXPECT_EQ(pedidos, 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(vigia.Mostradas, 0);
}

TEST_F(TelasSiTef, CampoMonetarioEmCentavos) {
    TInteracaoOperadorSiTefVCL tela(Reais(7719), {});
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        QLineEdit* e = c->edtValorTexto;
        EXPECT_TRUE(c->Monetario());
        EXPECT_EQ(e->text(), QStringLiteral("12,50"));
        // The initial value opens fully selected, so the first digit typed replaces it instead of
        // being added to 12,50.
        EXPECT_EQ(e->selectedText(), e->text());
        EXPECT_TRUE(e->alignment() & Qt::AlignRight);
        EXPECT_EQ(c->lblCampo->text(), QStringLiteral("Valor solicitado · R$"));
        EXPECT_EQ(c->lblAjuda->text(), QStringLiteral("Centavos automáticos: digite 2499 para R$ 24,99."));
        EXPECT_EQ(c->lblMensagem->text(), QStringLiteral("VALOR DO SAQUE"));
        EXPECT_TRUE(c->btnTeclado->isHidden()); // no touch keyboard here
        EXPECT_FALSE(c->Teclado->Aberto());
        // Digits enter from the right, as cents: 0,02, then 0,24, then 2,49, then 24,99. The comma
        // is never typed.
        QTest::keyClicks(e, QStringLiteral("2499"));
        EXPECT_EQ(e->text(), QStringLiteral("24,99"));
        QTest::keyClicks(e, QStringLiteral("x-,"));
        EXPECT_EQ(e->text(), QStringLiteral("24,99")); // only digits and backspace type
        // 2499 followed by seven nines is 24999999999, eleven digits and the most the field takes.
        QTest::keyClicks(e, QStringLiteral("9999999"));
        EXPECT_EQ(e->text(), QStringLiteral("249.999.999,99"));
        QTest::keyClick(e, Qt::Key_9); // the twelfth digit
        EXPECT_EQ(e->text(), QStringLiteral("249.999.999,99"));
        // Drops the last cent digit and shifts the rest right: 24999999999 becomes 2499999999,
        // shown as 24.999.999,99.
        QTest::keyClick(e, Qt::Key_Backspace);
        EXPECT_EQ(e->text(), QStringLiteral("24.999.999,99"));
        // insert() and setText() go around the key filter, as pasted text would, so the content is
        // also checked when it changes. The error takes the place of the help text until the
        // content is valid again.
        e->insert(QStringLiteral("a"));
        EXPECT_FALSE(c->lblErro->isHidden());
        EXPECT_TRUE(c->lblAjuda->isHidden());
        EXPECT_EQ(c->lblErro->text(), QStringLiteral("Informe somente os dígitos do valor."));
        e->setText(QStringLiteral("1.234.567.890,12")); // pasted: twelve digits
        EXPECT_EQ(c->lblErro->text(), QStringLiteral("Valor excede o tamanho permitido."));
        // Separators are ignored wherever they stand: the digits 2499 remain and the text is
        // formatted again as 24,99.
        e->setText(QStringLiteral("2.4,99"));
        EXPECT_TRUE(c->lblErro->isHidden());
        EXPECT_EQ(e->text(), QStringLiteral("24,99"));
        QTest::keyClick(e, Qt::Key_Return);
    });
    const TColetaCampoSiTef coleta = tela.Campo(CampoMonetario());
    EXPECT_EQ(coleta.Acao, TAcaoCampoSiTef::acsConfirmar);
    // The screen shows a comma, but the answer uses a decimal point and no thousands separator.
    EXPECT_EQ(coleta.Texto, QStringLiteral("24.99"));
    EXPECT_FALSE(coleta.ValidadoLocalmente);

    // 24,50 answers 24.5; an initial value that is no number shows 0,00; "Retornar" goes back.
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        EXPECT_EQ(c->edtValorTexto->text(), QStringLiteral("0,00"));
        QTest::keyClicks(c->edtValorTexto, QStringLiteral("2450"));
        c->btnConfirmar->click();
    });
    EXPECT_EQ(tela.Campo(CampoMonetario(QStringLiteral("12,5"))).Texto, QStringLiteral("24.5"));
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) { c->btnvoltar->click(); });
    EXPECT_EQ(tela.Campo(CampoMonetario()).Acao, TAcaoCampoSiTef::acsVoltar);
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) { QTest::keyClick(c->edtValorTexto, Qt::Key_Escape); });
    EXPECT_EQ(tela.Campo(CampoMonetario()).Acao, TAcaoCampoSiTef::acsCancelar);
}

TEST_F(TelasSiTef, CampoComRegrasEDigitacao) {
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    // A rule broken on confirm keeps the window open with the message until corrected.
    TKacTEFAPIDefinicaoCampo numerico = Campo(TKacTEFAPITiposEntrada::tedNumerico);
    // Four characters are required, so the three that survive the filter below are refused and the
    // fourth completes the answer.
    numerico.TamanhoMinimo = 4;
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        EXPECT_EQ(c->lblAjuda->text(), QStringLiteral("Somente números. Zeros à esquerda são preservados."));
        // The letter and the space are dropped as they are typed, leaving "012". The text is never
        // turned into a number, which is how the leading zero reaches the answer "0123".
        QTest::keyClicks(c->edtValorTexto, QStringLiteral("0a1 2"));
        EXPECT_EQ(c->edtValorTexto->text(), QStringLiteral("012"));
        QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
        EXPECT_TRUE(c->isVisible());
        EXPECT_EQ(c->lblErro->text(), QStringLiteral("Confira o tamanho da resposta solicitada pelo TEF."));
        EXPECT_FALSE(c->lblErro->isHidden());
        QTest::keyClick(c->edtValorTexto, Qt::Key_3);
        EXPECT_TRUE(c->lblErro->isHidden());
        QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
    });
    EXPECT_EQ(tela.Campo(numerico).Texto, QStringLiteral("0123"));

    // Each row gives the text typed, what is left after the filter of that input type, and the
    // hint shown. The "2" drops out of the alphabetic field and the hyphen out of the alphanumeric
    // one, while accented letters stay in both.
    const struct {
        TKacTEFAPITiposEntrada tipo;
        const char* digitado;
        const char* fica;
        const char* dica;
    } tipos[] = {
        {TKacTEFAPITiposEntrada::tedAlfabetico, "Jo2ão S", "João S", "Somente letras e espaços."},
        {TKacTEFAPITiposEntrada::tedAlfaNum, "Ab-1 ç", "Ab1 ç", "Letras, números e espaços."},
        {TKacTEFAPITiposEntrada::tedTodos, "a-1/#", "a-1/#", "Digite a informação exatamente como solicitado."},
    };
    for (const auto& t : tipos) {
        SCOPED_TRACE(t.dica);
        AoAbrir<TFrmSitefObtemCampo>([&](TFrmSitefObtemCampo* c) {
            EXPECT_EQ(c->lblAjuda->text(), QString::fromUtf8(t.dica));
            EXPECT_EQ(c->lblCampo->text(), QStringLiteral("Informação solicitada pelo SiTef"));
            // These samples contain accents, so they go through Digitar instead of
            // QTest::keyClicks.
            Digitar(c->edtValorTexto, QString::fromUtf8(t.digitado));
            QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
        });
        EXPECT_EQ(tela.Campo(Campo(t.tipo)).Texto, QString::fromUtf8(t.fica));
    }

    // Read-only: every key swallowed, the initial value answered.
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        EXPECT_TRUE(c->edtValorTexto->isReadOnly());
        EXPECT_EQ(c->lblAjuda->text(), QStringLiteral("Somente leitura. Confira a informação recebida."));
        QTest::keyClicks(c->edtValorTexto, QStringLiteral("99"));
        QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
    });
    EXPECT_EQ(tela.Campo(Campo(TKacTEFAPITiposEntrada::tedApenasLeitura, {}, QStringLiteral("NSU 123"))).Texto,
              QStringLiteral("NSU 123"));

    // Masked: hidden characters and the pin-pad hint, checked character by character.
    TKacTEFAPIDefinicaoCampo senha = Campo(TKacTEFAPITiposEntrada::tedNumerico, QStringLiteral("R$ @@,@@"));
    senha.OcultarDadosDigitados = true;
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        // A mask with "R$" and a comma does not by itself make the field a money one, so the
        // digits are not treated as cents. The point typed is dropped as a non-digit and none of
        // the mask's own characters reach the answer, which is "1234".
        EXPECT_FALSE(c->Monetario());
        EXPECT_EQ(c->edtValorTexto->echoMode(), QLineEdit::Password);
        EXPECT_EQ(c->lblAjuda->text(), QStringLiteral("Conteúdo protegido. A senha do cartão permanece no pinpad."));
        QTest::keyClicks(c->edtValorTexto, QStringLiteral("12.34"));
        QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
    });
    EXPECT_EQ(tela.Campo(senha).Texto, QStringLiteral("1234"));
}

TEST_F(TelasSiTef, TecladoNumericoDoCampoMonetario) {
    // Must be set before the field opens, because the keypad decides at that moment whether to
    // show itself.
    Apresentacao::ConfigurarTecladoTouchDisponivel([] { return true; });
    TInteracaoOperadorSiTefVCL tela(Reais(7719), {});
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        TFraSiTefTeclado* k = c->Teclado;
        ASSERT_TRUE(k->Aberto()); // opens at once
        EXPECT_FALSE(k->ModoTexto());
        EXPECT_TRUE(c->btnTeclado->isHidden()); // shown only while the keypad is closed
        EXPECT_EQ(k->width(), 263);
        // QRect::right() is the last pixel inside the rectangle, so width minus 21 leaves a margin
        // of 20 pixels.
        EXPECT_EQ(k->geometry().right(), c->pnlCorpo->width() - 21); // docked right
        EXPECT_EQ(k->findChild<QLabel*>("lblCampo")->text(), QStringLiteral("Valor solicitado · R$"));
        // In a money field these two keys lose their separator role and carry groups of zeros,
        // placed on either side of the 0 key.
        EXPECT_EQ(Botao(k, "btnSeparador")->text(), QStringLiteral("000"));
        EXPECT_EQ(Botao(k, "btnVirgula")->text(), QStringLiteral("00"));
        EXPECT_EQ(Botao(k, "btnProximoNumero")->text(), QStringLiteral("OK"));
        QToolButton* zero = Tecla(k, QStringLiteral("0"));
        ASSERT_TRUE(zero);
        EXPECT_LT(Botao(k, "btnSeparador")->x(), zero->x());
        EXPECT_GT(Botao(k, "btnVirgula")->x(), zero->x());
        EXPECT_EQ(Botao(k, "btnSeparador")->y(), zero->y());
        QLineEdit* e = c->edtValorTexto;
        // The 1 replaces the selected 12,50 and three zeros make 1000 cents, or 10,00. Two more
        // zeros give 100000 cents, or 1.000,00, and "Apagar" removes one digit, leaving 100,00.
        Clicar(k, {"1", "000"});
        EXPECT_EQ(e->text(), QStringLiteral("10,00"));
        Clicar(k, {"00"});
        EXPECT_EQ(e->text(), QStringLiteral("1.000,00"));
        Clicar(k, {"Apagar"});
        EXPECT_EQ(e->text(), QStringLiteral("100,00"));
        // Clearing a money field returns it to 0,00, not to an empty text.
        Clicar(k, {"Limpar"});
        EXPECT_EQ(e->text(), QStringLiteral("0,00"));
        Clicar(k, {"2", "4", "9", "9"});
        EXPECT_EQ(e->text(), QStringLiteral("24,99"));
        Clicar(k, {"Fechar"});
        EXPECT_FALSE(k->Aberto());
        EXPECT_FALSE(c->btnTeclado->isHidden());
        c->btnTeclado->click();
        ASSERT_TRUE(k->Aberto());
        Clicar(k, {"OK"}); // the last field: runs the window's confirm
    });
    EXPECT_EQ(tela.Campo(CampoMonetario()).Texto, QStringLiteral("24.99"));
}

TEST_F(TelasSiTef, TecladoDeTexto) {
    Apresentacao::ConfigurarTecladoTouchDisponivel([] { return true; });
    TInteracaoOperadorSiTefVCL tela(Reais(1000), {});
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        TFraSiTefTeclado* k = c->Teclado;
        ASSERT_TRUE(k->Aberto());
        // The input type picks the layout: tedTodos brings the letters, while the money field
        // brings the narrower number pad docked on the right.
        EXPECT_TRUE(k->ModoTexto());
        EXPECT_EQ(k->height(), 168); // docked at the bottom
        EXPECT_EQ(k->width(), c->pnlEntrada->width());
        EXPECT_EQ(Botao(k, "btnProximoTexto")->text(), QStringLiteral("OK"));
        EXPECT_EQ(Botao(k, "btnSimbolos")->text(), QStringLiteral("123 Á"));
        Clicar(k, {"j", "o"});
        Botao(k, "btnMaiusculas")->click();
        // Captions follow the caps state, so "Ç" can be found only because caps were switched on
        // just before.
        Clicar(k, {"Ç"});
        Botao(k, "btnSimbolos")->click();
        EXPECT_EQ(Botao(k, "btnSimbolos")->text(), QStringLiteral("ABC"));
        Clicar(k, {"Ã"}); // symbols in upper case while caps are on
        Botao(k, "btnMaiusculas")->click();
        Clicar(k, {"é", "@"});
        Botao(k, "btnSimbolos")->click();
        Clicar(k, {"Espaço", "x", "Apagar"});
        // The text built so far: "jo", "Ç" with caps, "Ã" from the symbols page with caps, "é@"
        // without caps, then a space and an "x" that "Apagar" takes back.
        EXPECT_EQ(c->edtValorTexto->text(), QStringLiteral("joÇÃé@ "));
        // Reopened: caps and symbols off.
        Botao(k, "btnMaiusculas")->click();
        Botao(k, "btnSimbolos")->click();
        Clicar(k, {"Fechar"});
        c->btnTeclado->click();
        EXPECT_EQ(Botao(k, "btnSimbolos")->text(), QStringLiteral("123 Á"));
        // Finding a visible lower-case "q" shows that both the letters page and lower case are
        // back.
        EXPECT_TRUE(Tecla(k, QStringLiteral("q")));
        Clicar(k, {"Limpar", "o", "k"});
        Clicar(k, {"OK"});
    });
    EXPECT_EQ(tela.Campo(Campo(TKacTEFAPITiposEntrada::tedTodos)).Texto, QStringLiteral("ok"));

    // A read-only field never gets the keypad.
    AoAbrir<TFrmSitefObtemCampo>([](TFrmSitefObtemCampo* c) {
        EXPECT_FALSE(c->Teclado->Aberto());
        EXPECT_TRUE(c->btnTeclado->isHidden());
        // Asking for the keypad directly has no effect either, even though a touch keyboard is
        // available.
        c->Teclado->Alternar();
        EXPECT_FALSE(c->Teclado->Aberto());
        c->btnConfirmar->click();
    });
    EXPECT_EQ(tela.Campo(Campo(TKacTEFAPITiposEntrada::tedApenasLeitura, {}, QStringLiteral("A"))).Texto,
              QStringLiteral("A"));
}

TEST_F(TelasSiTef, TecladoSemCampoPermanenteFechaComOK) {
    // With no completion event the last field's "OK" closes the keypad.
    Apresentacao::ConfigurarTecladoTouchDisponivel([] { return true; });
    QWidget janela;
    janela.resize(600, 400);
    auto* editor = new QLineEdit(&janela);
    // The keypad is used here on its own, outside the field screen, which is what gives "OK" a
    // confirm to run in the other tests.
    auto* teclado = new TFraSiTefTeclado(&janela);
    teclado->setGeometry(0, 200, 600, 168);
    teclado->Vincular(editor, QStringLiteral("Nome"), Apresentacao::mtTexto);
    int layouts = 0;
    // Counts the notifications: one is expected when the keypad opens and another when it closes.
    QObject::connect(teclado, &TFraSiTefTeclado::OnLayout, [&] { ++layouts; });
    janela.show();
    editor->setFocus();
    teclado->Alternar();
    ASSERT_TRUE(teclado->Aberto());
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(Botao(teclado, "btnProximoTexto")->text(), QStringLiteral("OK"));
    Botao(teclado, "btnProximoTexto")->click();
    EXPECT_FALSE(teclado->Aberto());
    EXPECT_EQ(layouts, 2);

    // Availability is consulted again at each opening, so switching it off takes effect on a
    // keypad that already exists.
    Apresentacao::ConfigurarTecladoTouchDisponivel([] { return false; });
    teclado->Alternar();
    EXPECT_FALSE(teclado->Aberto());
}

TEST_F(TelasSiTef, DialogoDoSimuladorRespondidoNasTelas) {
    Kestro::PDV::TEF::Teste::TComponenteTEFTeste s;
    // The component's four interaction callbacks are cleared before the bridge receives it, so
    // that none set earlier can answer in place of the screens.
    s.TEF.QuandoExibirMensagem = nullptr;
    s.TEF.QuandoPerguntarMenu = nullptr;
    s.TEF.QuandoPerguntarCampo = nullptr;
    s.TEF.QuandoEsperarOperacao = nullptr;
    // Shared because the bridge uses the same object that the test inspects at the end.
    auto tela = std::make_shared<TInteracaoOperadorSiTefVCL>(Reais(7719), [] { return QStringLiteral("ANA"); });
    const TInteracaoSiTefKac ponte(&s.TEF, tela);
    // Adds the answer expected for one step to a copy of it. An answer that differs is looked for
    // in the simulator's log after the payment.
    auto espera = [](QJsonObject troca, const QString& valor) {
        troca.insert(QStringLiteral("espera"), valor);
        return troca;
    };
    // The expected values are what must reach CliSiTef, not what the screens return: row 1 of the
    // menu has to arrive as the code "2", and the screen's "24.99" as "24,99". The supervisor's
    // step is answered "ANA" by the callback, so it opens no screen and does not appear in the
    // list of titles seen.
    s.Inicializar(QJsonObject{
        {"funcoes",
         QJsonArray{QJsonObject{
             {"trocas",
              QJsonArray{TrocaCliSiTef(3, 0, QStringLiteral("INSIRA OU PASSE O CARTAO")), TrocaCliSiTef(23, 0),
                         TrocaCliSiTef(4, 0, QStringLiteral("FORMA DE PAGAMENTO")),
                         espera(TrocaCliSiTef(21, 0, QStringLiteral("1:A vista;2:Parcelado")), QStringLiteral("2")),
                         espera(TrocaCliSiTef(34, 504, QStringLiteral("VALOR DA ENTRADA")), QStringLiteral("24,99")),
                         espera(TrocaCliSiTef(30, 500, QStringLiteral("SENHA DO SUPERVISOR")), QStringLiteral("ANA")),
                         espera(TrocaCliSiTef(20, 0, QStringLiteral("CONFIRMA?")), QStringLiteral("0")),
                         TrocaCliSiTef(22, 0, QStringLiteral("RETIRE O CARTAO")), CampoCliSiTef(133, "SITEF1")}},
             {"final", 0}}}}});
    QStringList vistas;
    // Each callback registers the next one after answering its own screen, and the dialogue goes
    // on only when it returns, so the next screen always finds its handler ready. The nesting
    // matters because the payment menu and the yes/no question are the same class: registered
    // together, both could meet the first menu.
    AoAbrir<TFrmSitefMenu>([&](TFrmSitefMenu* m) {
        vistas << m->lblMensagem->text();
        m->Menu->setCurrentRow(1);
        m->btnConfirmar->click();
        AoAbrir<TFrmSitefObtemCampo>([&](TFrmSitefObtemCampo* c) {
            vistas << c->lblMensagem->text();
            QTest::keyClicks(c->edtValorTexto, QStringLiteral("2499"));
            QTest::keyClick(c->edtValorTexto, Qt::Key_Return);
            AoAbrir<TFrmSitefMenu>([&](TFrmSitefMenu* sn) {
                vistas << sn->lblMensagem->text();
                sn->btnConfirmar->click();
                AoAbrir<TFrmSitefMensagem>([&](TFrmSitefMensagem* msg) {
                    vistas << msg->memMensagem->toPlainText();
                    msg->btnConfirmar->click();
                });
            });
        });
    });
    EXPECT_TRUE(s.PagarCredito(QStringLiteral("DOC1"), Reais(7719)));
    // The order of the titles proves that each step reached its own screen, and that the
    // supervisor's step showed none.
    EXPECT_EQ(vistas, (QStringList{"FORMA DE PAGAMENTO", "VALOR DA ENTRADA", "CONFIRMA?", "RETIRE O CARTAO"}));
    for (const QJsonObject& l : s.Ambiente.Registro())
        EXPECT_NE(l.value(QStringLiteral("evento")).toString(), QStringLiteral("resposta_divergente"));
    EXPECT_FALSE(tela->Espera()); // the end of the dialogue removed the wait window
}

TEST_F(TelasSiTef, Capturas) {
    Apresentacao::ConfigurarTecladoTouchDisponivel([] { return true; });
    TJanelaReferencia checkout;
    checkout.show();
    // The field screen must take this window as its parent, which the first check in the callback
    // confirms, so it is made active before anything opens.
    checkout.activateWindow();
    TInteracaoOperadorSiTefVCL tela(Reais(7719), {});
    AoAbrir<TFrmSitefObtemCampo>([&](TFrmSitefObtemCampo* c) {
        EXPECT_EQ(c->parentWidget(), &checkout);
        // The screen covers only the body of the checkout, leaving the header and the status bar
        // visible.
        EXPECT_EQ(c->geometry(), QRect(checkout.mapToGlobal(QPoint(0, 56)), QSize(1008, 602)));
        QTest::keyClicks(c->edtValorTexto, QStringLiteral("2499"));
        // Saved after typing and before confirming, while the window is still open with 24,99 in
        // it.
        SalvarCaptura(*c, QStringLiteral("sitef-campo-valor.png"));
        c->btnConfirmar->click();
    });
    EXPECT_EQ(tela.Campo(CampoMonetario()).Texto, QStringLiteral("24.99"));
    CopiarParaDocs(QStringLiteral("sitef-campo-valor.png"));

    AoAbrir<TFrmSitefMenu>([&](TFrmSitefMenu* m) {
        // The covered picture is tinted toward RGB(23, 52, 75) (white 250,248,246 becomes 210,212,215).
        const QImage fundo = m->imgFundo->pixmap().toImage();
        // The point (1000, 400) is plain background, right of and below the labels. The blend is
        // 41/50 of the picture and 9/50 of the tint: red is 41 x 250 plus 9 x 23, or 10457, and
        // divided by 50 in integers gives 209. Green and blue give 212 and 215 the same way.
        EXPECT_EQ(QColor(fundo.pixel(1000, 400)),
                  QColor((41 * 250 + 207) / 50, (41 * 248 + 468) / 50, (41 * 246 + 675) / 50));
        SalvarCaptura(*m, QStringLiteral("sitef-menu.png"));
        m->btnConfirmar->click();
    });
    EXPECT_EQ(tela.Menu(QStringLiteral("Selecione o tipo de crédito"),
                        {QStringLiteral("1:À vista"), QStringLiteral("2:Parcelado pela loja"),
                         QStringLiteral("3:Parcelado pelo emissor")}),
              0);
    CopiarParaDocs(QStringLiteral("sitef-menu.png"));
}
