/*
 * Checks toast notifications mostly through the static TMensagemControl, and in the last case
 * through a toast the test creates itself. The helpers read state from the real widgets: Visiveis
 * scans the application's windows and Titulo looks inside a toast. The cases cover reuse by key,
 * stacking and rotation of the screen slots, the message types that are refused, and the countdown
 * that stops under the pointer. Positions and the slot count depend on the primary screen's
 * available area.
 */
#include <QLabel>
#include <QScreen>

#include "foundation/messages/Control.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Notificacao.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;

namespace {

using NotificacoesMensagem = TesteComJanelas;

// Hidden toasts are skipped, so one that was closed but not yet destroyed does not count. The
// order is whatever Qt returns, not the order of creation.
QList<TfrmNotificacaoVCL*> Visiveis() {
    QList<TfrmNotificacaoVCL*> r;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* n = qobject_cast<TfrmNotificacaoVCL*>(w); n && n->isVisible()) r.append(n);
    return r;
}

// Reads the label's tooltip rather than its text. The toast must contain a QLabel named lblTitulo.
QString Titulo(TfrmNotificacaoVCL* n) { return n->findChild<QLabel*>(QStringLiteral("lblTitulo"))->toolTip(); }

// A toast whose pointer position the test decides.
class TNotificacaoSobMouse : public TfrmNotificacaoVCL {
public:
    // Public so that a test can move the "pointer" on and off while the countdown runs.
    bool Sobre = false;

protected:
    bool MouseSobreNotificacao() const override { return Sobre; }
};

} // namespace

TEST_F(NotificacoesMensagem, MesmaChaveReusaEContaRepeticoes) {
    TMensagemControl::Notificar(tmSucesso, QStringLiteral("NFC-e autorizada"), QStringLiteral("Nº 12"), 0,
                                QStringLiteral("PDV-NFCE"));
    TMensagemControl::Notificar(tmSucesso, QStringLiteral("NFC-e autorizada"), QStringLiteral("Nº 13"), 0,
                                QStringLiteral("PDV-NFCE"));
    auto visiveis = Visiveis();
    // Asserted, not just expected, because first() below needs a non-empty list.
    ASSERT_EQ(visiveis.size(), 1);
    EXPECT_EQ(Titulo(visiveis.first()), QStringLiteral("NFC-e autorizada (2x)"));
    EXPECT_EQ(visiveis.first()->findChild<QLabel*>(QStringLiteral("lblTexto"))->text(), QStringLiteral("Nº 13"));
    // Toasts are recorded with result and duration 0.
    const auto h = TMensagemControl::Historico();
    // Reuse merges the windows but not the history: one toast on screen, two records. The recorded
    // text keeps the plain title, without the "(2x)" suffix.
    ASSERT_EQ(h.size(), 2);
    EXPECT_EQ(h[1].Texto, QStringLiteral("NFC-e autorizada\r\nNº 13"));
    EXPECT_EQ(h[1].Resposta, mrNone);
    TMensagemControl::FecharNotificacoes();
    EXPECT_TRUE(Visiveis().isEmpty());
    // Closed: the same key starts counting again.
    TMensagemControl::Notificar(tmAviso, QStringLiteral("NFC-e autorizada"), QString(), 0, QStringLiteral("PDV-NFCE"));
    EXPECT_EQ(Titulo(Visiveis().first()), QStringLiteral("NFC-e autorizada"));
}

TEST_F(NotificacoesMensagem, QuantidadeDeSlotsPelaAlturaDaArea) {
    EXPECT_EQ(SlotsNotificacao(500), 3);
    // The result never drops to zero here, and height is not the only limit: at 1080, six steps of
    // 172 would fit, yet four are expected.
    EXPECT_EQ(SlotsNotificacao(100), 1);
    EXPECT_EQ(SlotsNotificacao(1080), 4);
}

TEST_F(NotificacoesMensagem, EmpilhamDeBaixoParaCimaERodamQuandoCheios) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const int quantidade = SlotsNotificacao(area.height());
    ASSERT_EQ(quantidade, 4) << "the offscreen screen is expected to hold four toasts";
    QList<TfrmNotificacaoVCL*> ordem;
    for (int i = 0; i < quantidade; ++i) {
        TMensagemControl::NotificarAviso(QStringLiteral("Aviso %1").arg(i), QString(), 0);
        // Only the toast that was not seen before is appended on each pass, so ordem[i] is the one
        // shown by call i, whatever order Visiveis returns.
        for (auto* n : Visiveis())
            if (!ordem.contains(n)) ordem.append(n);
    }
    ASSERT_EQ(ordem.size(), quantidade);
    for (int i = 0; i < quantidade; ++i) {
        // Each slot is 172 higher than the one before, a 160 toast plus a 12 gap: slot 0 ends 12
        // above the area's bottom, slot 1 at 184, slot 3 at 528.
        EXPECT_EQ(ordem[i]->geometry().bottom(), area.bottom() - 12 - i * (12 + 160)) << i;
        EXPECT_EQ(ordem[i]->geometry().right(), area.right() - 12);
    }
    // All busy: the rotating index (after slot 3) points at slot 0.
    TMensagemControl::NotificarAviso(QStringLiteral("Quinto"), QString(), 0);
    EXPECT_EQ(Titulo(ordem[0]), QStringLiteral("Quinto"));
    EXPECT_EQ(Visiveis().size(), quantidade);
}

TEST_F(NotificacoesMensagem, ConfirmacaoEEsperaNaoViramNotificacao) {
    for (TTipoMensagem tipo : {tmConfirmar, tmAguardar})
        EXPECT_THROW(TMensagemControl::Notificar(tipo, QStringLiteral("T"), QStringLiteral("M"), 0), EArgumentException);
    EXPECT_TRUE(Visiveis().isEmpty());
}

TEST_F(NotificacoesMensagem, TempoParaComOMouseEmCima) {
    TNotificacaoSobMouse n;
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    n.Sobre = true;
    n.Apresentar(tmInformacao, QString(), QStringLiteral("Backup"), QStringLiteral("Concluido"), 400, area, 0, false);
    QTest::qWait(300);
    EXPECT_TRUE(n.Ativa());
    // 1000 is the full scale: after 300 of the 400 ms, no time has been used up while the pointer
    // is over the toast.
    EXPECT_EQ(n.Percentual(), 1000);
    n.Sobre = false;
    QTest::qWait(60);
    EXPECT_TRUE(n.Ativa());  // the time left is still running
    EXPECT_LT(n.Percentual(), 1000);
    // Polls for up to 2 s, far beyond the roughly 340 ms left, so a slow machine does not fail the
    // test.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !n.Ativa(); }, 2000));
    EXPECT_FALSE(n.isVisible());
}
