/*
 * Checks the static message API under calls from worker threads and from the main thread: a worker
 * blocks until the operator answers on the main thread, errors travel back to it, and shutdown
 * releases it. Dialogs hold their caller until answered, so a test first registers a handler with
 * AoAbrir that inspects and answers the window, and then makes the call that opens it. Hooks,
 * preferences, history and the ending flag are static state on TMensagemControl, so the order of
 * set-up and call matters, and the history counts assume an empty history when the test starts.
 */
#include <QCheckBox>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <atomic>
#include <thread>

#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/EntradaDialogo.h"
#include "foundation/messages/Excecoes.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;

namespace {

using ControleMensagens = TesteComJanelas;

// Waits (serving the event loop) until the worker ended, then joins it.
void Concluir(std::thread& t, const std::atomic<bool>& fim) {
    // The main thread has to keep serving events here, because the worker's dialog opens on it;
    // joining at once would leave both threads waiting on each other. A timeout of 8 seconds is
    // reported with EXPECT, not ASSERT, so that the join still runs: destroying a joinable
    // std::thread terminates the process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return fim.load(); }, 8000));
    t.join();
}

// Gives null when the window has no such child. Callers use the result directly, so a renamed
// button crashes the test instead of failing an expectation.
TBotaoRodape* Botao(QWidget* janela, const char* nome) {
    return janela->findChild<TBotaoRodape*>(QString::fromLatin1(nome));
}

} // namespace

TEST_F(ControleMensagens, TrabalhadorBloqueiaERecebeOBotaoDoOperador) {
    // Starts at a value other than the expected mrYes, so an answer that was not stored shows up
    // as a failure.
    std::atomic<int> resposta{-1};
    std::atomic<bool> fim{false};
    // Needs no atomic: the handler writes it while the main thread serves events in Concluir, and
    // the same thread reads it afterwards.
    QThread* threadDaJanela = nullptr;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        threadDaJanela = j->thread();
        EXPECT_EQ(j->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text(), QStringLiteral("Fechar o caixa?"));
        // "Não" is the default for 0x100; S still answers yes.
        EXPECT_EQ(j->focusWidget(), Botao(j, "btnSecundario"));
        Tecla(j, Qt::Key_S);
    });
    std::thread t([&] {
        // BotaoPadraoSegundo puts the focus on the second button, yet the S key still has to give
        // mrYes.
        resposta = TMensagemControl::ShowConfirmacao(QStringLiteral("Fechar o caixa?"), BotaoPadraoSegundo);
        // Set after the answer is stored, so once Concluir sees the flag the answer is already
        // there.
        fim = true;
    });
    Concluir(t, fim);
    EXPECT_EQ(resposta.load(), mrYes);
    EXPECT_EQ(threadDaJanela, qApp->thread());
}

TEST_F(ControleMensagens, ExcecaoNaThreadPrincipalVoltaAoTrabalhador) {
    std::atomic<bool> fim{false};
    QString erro;
    std::thread t([&] {
        try {
            // A notification of kind tmConfirmar would need an answer, so the call refuses it. The
            // exception has to surface in this thread and be caught here, because one that escapes
            // a thread function ends the process.
            TMensagemControl::Notificar(tmConfirmar, QStringLiteral("T"), QStringLiteral("M"), 0);
        } catch (const EArgumentException& e) {
            // A plain QString is enough: the worker writes it before it ends, and the main thread
            // reads it after the join.
            erro = e.Mensagem();
        }
        fim = true;
    });
    Concluir(t, fim);
    EXPECT_EQ(erro, QStringLiteral("Notificacao nao admite espera ou confirmacao."));
}

TEST_F(ControleMensagens, TerminandoOTrabalhadorRecebeZeroSemJanela) {
    // Has to be set before the worker starts; this case covers a request made when the program is
    // already ending.
    TMensagemControl::DefinirTerminando(true);
    std::atomic<int> resposta{-1};
    std::atomic<bool> fim{false};
    std::thread t([&] {
        resposta = TMensagemControl::ShowConfirmacao(QStringLiteral("Sair?"));
        fim = true;
    });
    t.join();  // returns without the main thread serving anything
    EXPECT_EQ(resposta.load(), mrNone);
    EXPECT_EQ(JanelaVisivel<TfrmMensagemVCL>(), nullptr);
}

TEST_F(ControleMensagens, TrabalhadorDesisteQuandoOProgramaTerminaDuranteAEspera) {
    std::atomic<int> resposta{-1};
    // No end flag is used, since the main thread deliberately does not serve the event loop for
    // this worker.
    std::thread t([&] { resposta = TMensagemControl::ShowConfirmacao(QStringLiteral("Sair?")); });
    // The main thread is not serving events; the program starts ending.
    QThread::msleep(150);
    // The pause before this gives the worker time to enter its wait. From then on the flag is what
    // can release it, so the join returning shows that the wait itself notices the shutdown.
    TMensagemControl::DefinirTerminando(true);
    t.join();
    EXPECT_EQ(resposta.load(), mrNone);
    // Cleared before events are served, so the check that follows tests that the request was
    // abandoned, not that the ending flag keeps windows away.
    TMensagemControl::DefinirTerminando(false);
    QCoreApplication::processEvents();  // the abandoned hand-off shows nothing
    EXPECT_EQ(JanelaVisivel<TfrmMensagemVCL>(), nullptr);
}

TEST_F(ControleMensagens, ApiDentroDeCallbackERecusadaEOErroApareceNoCampo) {
    TEntradaMensagem e = TEntradaMensagem::Criar(teTexto, QStringLiteral("Motivo"), QStringLiteral("Informe o motivo"));
    // The validator calls the message API while a message window is open. That call throws, and
    // the text of the exception is expected in the error label of the input window.
    e.ValidarTexto = [](const QString&) {
        TMensagemControl::ShowAviso(QStringLiteral("x"), QStringLiteral("y"));
        return QString();
    };
    QString textoErro;
    AoAbrir<TfrmEntradaMensagemVCL>([&](TfrmEntradaMensagemVCL* j) {
        j->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("abc"));
        // The click validates before it returns, so the next lines can already read the outcome.
        Botao(j, "btnPrimario")->click();
        EXPECT_TRUE(j->isVisible());  // stays open
        textoErro = j->findChild<QLabel*>(QStringLiteral("lblErro"))->text();
        // Ends the modal call. Without it SolicitarEntrada would not return, as the validator
        // rejects the text.
        Tecla(j, Qt::Key_Escape);
    });
    QString valor;
    int indice = -1;
    EXPECT_FALSE(TMensagemControl::SolicitarEntrada(e, valor, indice));
    EXPECT_EQ(textoErro, QStringLiteral("Callbacks de mensagens nao podem chamar a API de mensagens."));
    EXPECT_TRUE(valor.isEmpty());
}

TEST_F(ControleMensagens, HookQueChamaAApiFalhaSemDerrubarAJanela) {
    // A failing context hook gives an empty context; the dialog still shows.
    TMensagemControl::DefinirContextoMensagem([] {
        // Throws, so the return below is not reached and "nunca" must not appear as the context.
        TMensagemControl::ShowAviso(QStringLiteral("x"), QStringLiteral("y"));
        return QStringLiteral("nunca");
    });
    // Differs from the empty context expected below, which proves that the handler ran and read
    // the label.
    QString contexto = QStringLiteral("?");
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        contexto = j->findChild<QLabel*>(QStringLiteral("lblContexto"))->toolTip();
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowInformacao(QStringLiteral("Info"), QStringLiteral("Texto"));
    EXPECT_EQ(contexto, QString());

    // With a working hook and an operator set, the two parts are joined: "Caixa 007", the
    // separator, then "Operador " and the name.
    TMensagemControl::DefinirContextoMensagem([] { return QStringLiteral("Caixa 007"); });
    TMensagemControl::DefinirOperadorMensagem(QStringLiteral("ANA"));
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        contexto = j->findChild<QLabel*>(QStringLiteral("lblContexto"))->toolTip();
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowInformacao(QStringLiteral("Info"), QStringLiteral("Texto"));
    EXPECT_EQ(contexto, QStringLiteral("Caixa 007  ·  Operador ANA"));
}

TEST_F(ControleMensagens, PreferenciaNaoMostrarNovamente) {
    TMensagem m = TMensagem::Criar(tmInformacao, QStringLiteral("Dica"), QStringLiteral("Use F12 para pagar."));
    // The choice not to show the message again is kept under this key, and the check box is
    // expected to be visible for a message that has one.
    m.ChavePreferencia = QStringLiteral("dica-f12");
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        auto* caixa = j->findChild<QCheckBox*>(QStringLiteral("ckNaoMostrar"));
        EXPECT_FALSE(caixa->isHidden());
        caixa->setChecked(true);
        Tecla(j, Qt::Key_Return);
    });
    // The first showing is answered with the box checked, which is what makes the next call skip
    // the window.
    EXPECT_EQ(TMensagemControl::ShowMensagem(m), mrOk);
    // Not shown again: mrOk at once, nothing recorded.
    const int registros = TMensagemControl::Historico().size();
    // No handler is registered for this call: a window opening here would have nobody to answer
    // it.
    EXPECT_EQ(TMensagemControl::ShowMensagem(m), mrOk);
    EXPECT_EQ(TMensagemControl::Historico().size(), registros);

    // Forgetting the stored choices makes the same message, with the same key, open again.
    TMensagemControl::LimparPreferencias();
    bool mostrou = false;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        mostrou = true;
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowMensagem(m);
    EXPECT_TRUE(mostrou);
}

TEST_F(ControleMensagens, HistoricoRegistraTextoSanitizadoERespostas) {
    // The text arrives as a const reference, so the hook edits a copy and returns that.
    TMensagemControl::DefinirSanitizarDiagnostico([](const QString& t) {
        return QString(t).replace(QStringLiteral("123.456.789-09"), QStringLiteral("[doc]"));
    });
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { Tecla(j, Qt::Key_Return); });
    TMensagemControl::ShowAviso(QStringLiteral("Cliente"), QStringLiteral("CPF 123.456.789-09 bloqueado"));
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { Tecla(j, Qt::Key_N); });
    TMensagemControl::ShowConfirmacao(QStringLiteral("Continuar?"));

    const auto h = TMensagemControl::Historico();
    // ASSERT, because the indexed reads below would run out of range on a shorter list.
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[0].Tipo, tmAviso);
    // An entry holds the title, a line break and the text, after the sanitizer ran: "CPF
    // 123.456.789-09 bloqueado" is stored as "CPF [doc] bloqueado".
    EXPECT_EQ(h[0].Texto, QStringLiteral("Cliente\r\nCPF [doc] bloqueado"));
    EXPECT_EQ(h[0].Resposta, mrOk);
    // The caller gave no title, so the entry shows the default one of a confirmation.
    EXPECT_EQ(h[1].Texto, QStringLiteral("Confirmação\r\nContinuar?"));
    EXPECT_EQ(h[1].Resposta, mrNo);
    EXPECT_TRUE(h[1].DataHora.isValid());

    // The history report itself is not recorded.
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_TRUE(j->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text().contains(
            QStringLiteral("Resposta 7 - duracao")));
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowHistorico();
    EXPECT_EQ(TMensagemControl::Historico().size(), 2);

    // The limit takes effect at once: 0 also drops the two entries already held. A limit of 10001
    // is refused with an exception.
    TMensagemControl::ConfigurarHistorico(0);
    EXPECT_TRUE(TMensagemControl::Historico().isEmpty());
    EXPECT_THROW(TMensagemControl::ConfigurarHistorico(10001), EArgumentOutOfRangeException);
}

TEST_F(ControleMensagens, DiagnosticoComCabecalhoESanitizador) {
    TMensagemControl::DefinirCabecalhoDiagnostico([] { return QStringLiteral("PDV 2026.12.16.123; Caixa 007"); });
    TMensagemControl::DefinirSanitizarDiagnostico([](const QString& t) { return t.toUpper(); });
    // The sanitizer runs over the header as well as the text, which is why "Caixa" comes out in
    // capitals. An empty line separates the two.
    EXPECT_EQ(TMensagemControl::PrepararDiagnostico(QStringLiteral("falha")),
              QStringLiteral("PDV 2026.12.16.123; CAIXA 007\r\n\r\nFALHA"));
    // Copying goes through the same preparation, so the clipboard has the header too.
    TMensagemControl::CopiarDiagnostico(QStringLiteral("x"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("PDV 2026.12.16.123; CAIXA 007\r\n\r\nX"));
}

TEST_F(ControleMensagens, ShowErroComAbortarLevantaAbortoSilencioso) {
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(j->windowTitle(), QStringLiteral("Não foi possível concluir"));
        EXPECT_EQ(j->Tipo(), tmErro);
        Tecla(j, Qt::Key_F12);
    });
    // The second argument makes the call leave with EAbort once the dialog is answered; the window
    // must still be shown first.
    EXPECT_THROW(TMensagemControl::ShowErro(QStringLiteral("Sem estoque"), true), Kestro::EAbort);
    // The message is recorded even though the call ended in an exception.
    EXPECT_EQ(TMensagemControl::Historico().size(), 1);
}

TEST_F(ControleMensagens, ShowResultadoValidaAsContagensEEscolheOTipo) {
    // The counts must add up to the total: 3 + 1 + 0 is 4, not 5.
    EXPECT_THROW(TMensagemControl::ShowResultado(QStringLiteral("Carga"), 5, 3, 1, 0, QString()), EArgumentException);
    // Here the sum does fit, -1 + 1 + 1 = 1, so the negative count alone is the reason for the
    // refusal.
    EXPECT_THROW(TMensagemControl::ShowResultado(QStringLiteral("Carga"), 1, -1, 1, 1, QString()), EArgumentException);
    struct Caso {
        int avisos, erros;
        TTipoMensagem tipo;
    };
    // Errors outrank warnings, and warnings outrank success: one warning with one error gives
    // tmErro, two warnings without errors give tmAviso.
    for (const Caso c : {Caso{1, 1, tmErro}, Caso{0, 0, tmSucesso}, Caso{2, 0, tmAviso}}) {
        // Starts at a kind that none of the cases expects, so a handler that did not run is
        // noticed.
        TTipoMensagem visto = tmConfirmar;
        QString descricao;
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
            visto = j->Tipo();
            descricao = j->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text();
            Tecla(j, Qt::Key_Return);
        });
        // The total is derived to pass the count check; the last case gives 3 + 2 + 0 = 5.
        TMensagemControl::ShowResultado(QStringLiteral("Carga"), 3 + c.avisos + c.erros, 3, c.avisos, c.erros,
                                        QStringLiteral("linha 1"));
        EXPECT_EQ(visto, c.tipo);
        EXPECT_EQ(descricao, QStringLiteral("Total: %1\r\nSucessos: 3\r\nAvisos: %2\r\nErros: %3")
                                 .arg(3 + c.avisos + c.erros)
                                 .arg(c.avisos)
                                 .arg(c.erros));
    }
}

TEST_F(ControleMensagens, MensagemInvalidaERecusadaAntesDeQualquerJanela) {
    TMensagem m = TMensagem::Criar(tmAviso, QStringLiteral("T"), QStringLiteral("D"));
    // Adding a fourth button is accepted; the refusal comes when the message is shown. The results
    // 1 to 4 differ, so duplicates are not the cause.
    for (int i = 1; i <= 4; ++i) m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("B"), i));
    EXPECT_THROW(TMensagemControl::ShowMensagem(m), EArgumentException);
    // A refused message must leave no trace in the history either.
    EXPECT_TRUE(TMensagemControl::Historico().isEmpty());
}
