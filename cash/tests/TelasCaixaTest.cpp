// The cash register's screens offscreen over a test database, wired as the
// program wires them: the supervisor and operator dialogs with the
// connection module's own password check, and the shift and day closing
// dialogs with their authorisation, which asks the supervisor screen for
// every difference even when the terminal does not confirm supervisors.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "cash/telas/GradeConferencia.h"
#include "cash/telas/TelaFechamentoDia.h"
#include "cash/telas/TelaFechamentoTurno.h"
#include "cash/telas/TelaResumoTurno.h"
#include "cash/telas/TelaValidarUsuario.h"
#include "cash/tests/TelasCaixaTeste.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Mensagens::mrNo;
using Mensagens::mrOk;
using Mensagens::mrYes;

// A missing button fails the test under its object name, so a renamed widget shows up here.
QPushButton* Botao(QWidget* tela, const char* nome) {
    auto* b = tela->findChild<QPushButton*>(QString::fromLatin1(nome));
    EXPECT_NE(b, nullptr) << nome;
    return b;
}

// Gives the whole style sheet, so callers look for a colour inside it instead of comparing the
// full text.
QString Cor(const QLabel* l) { return l->styleSheet(); }

// Adds to the fixture the context of the shift closing dialog and a short way to ask which shift
// is open.
class TelasCaixa : public FixtureTelasCaixa {
protected:
    // The fiscal line is a fixed text, so the test can compare it exactly. The print callback
    // builds its summary context when it runs, over the same Caixa and Turno the closing works on,
    // so the report reads the shift as it stands after the closing.
    TContextoFechamentoTurno ContextoTurno() {
        return CriarContextoFechamentoTurno(
            Caixa, *Turno, Autorizacao, [] { return QStringLiteral("NFC-e pendentes: 0"); },
            [this](int turno) { TFrmTurnoPreview::ImprimirTurno(CriarContextoResumoTurno(Caixa, *Turno), turno); });
    }
    // Gives 0 once the shift is closed; tests that need the number later must read it before
    // confirming.
    int TurnoAberto() { return Turno->TurnoAberto(); }
};

TEST_F(TelasCaixa, SupervisorValidadoPelaConferenciaDoModulo) {
    // Precondition of the next check: the terminal must not confirm supervisors, or
    // AutorizarSupervisor would open a screen that no step handles yet.
    FModulo->RecarregarParametrosPDV();
    ASSERT_NE(FModulo->ParametrosPDV().ConfirmaSupervisor, QStringLiteral("S"));
    // Starts at -1 to tell "not touched" from the 0 that a confirmation without a screen writes.
    int supervisor = -1;
    // The terminal's optional confirmation passes without asking, as before...
    EXPECT_TRUE(Autorizacao.AutorizarSupervisor(supervisor));
    EXPECT_EQ(supervisor, 0);

    // ...but a closing's consent always shows the screen.
    TRoteiroJanelas roteiro;
    // Steps are queued before the call that opens the window, because that call blocks until the
    // dialog closes; the actions run inside the dialog's own event loop.
    roteiro.Quando<TFrmValidarSupervisor>([](TFrmValidarSupervisor* t) {
        EXPECT_EQ(t->windowTitle(), QStringLiteral("Validar supervisor"));
        // Of the three users in the fixture only ANA counts here: BETO is inactive and JOAO is an
        // operator.
        EXPECT_EQ(t->edtUsuario->count(), 1) << "only active supervisors";
        Escolher(t->edtUsuario, QStringLiteral("ANA SUPERVISORA"));
        auto* confirmar = t->findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
        // A password of blanks only counts as empty and keeps Confirmar disabled.
        t->edtSenha->setText(QStringLiteral("   "));
        EXPECT_FALSE(confirmar->isEnabled());
        t->edtSenha->setText(QStringLiteral("errada"));
        // The wrong password raises a message while this dialog stays open, so the next two steps
        // are the message and then the same supervisor window again.
        confirmar->click();
    });
    roteiro.Mensagem();
    roteiro.Quando<TFrmValidarSupervisor>([](TFrmValidarSupervisor* t) {
        EXPECT_TRUE(t->edtSenha->text().isEmpty()) << "a wrong password is cleared";
        // Enter in the password confirms (the default button); Tab from it reaches Confirmar.
        // Focus moves only inside the active window: wait for it, a loaded machine is slow to activate.
        t->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(t));
        t->edtSenha->setFocus();
        // Letter case is the reverse of the stored password's, and the sign-in is still expected
        // to pass: the check does not depend on case.
        QTest::keyClicks(t->edtSenha, QStringLiteral("aBC123"));
        QTest::keyClick(t->edtSenha, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), t->findChild<QPushButton*>(QStringLiteral("btnConfirmar")));
        // Tab moved the focus to the button, so it goes back to the field; otherwise Return would
        // press Confirmar directly and prove nothing about the default button.
        t->edtSenha->setFocus();
        QTest::keyClick(t->edtSenha, Qt::Key_Return);
    });
    // All three steps above run during this one call, which returns after the second attempt is
    // accepted.
    EXPECT_TRUE(Autorizacao.ExigirSupervisor(supervisor));
    EXPECT_EQ(supervisor, 2);
    // Besides giving back the code, the validation leaves the supervisor in the module, where the
    // cash facade reads it.
    EXPECT_EQ(FModulo->Supervisor()->Nome(), QStringLiteral("ANA SUPERVISORA"));
    // Fatal on purpose: the next check indexes the list.
    ASSERT_EQ(roteiro.Mensagens.size(), 1);
    EXPECT_TRUE(roteiro.Mensagens[0].endsWith(QStringLiteral("|Senha digitada incorreta.")))
        << roteiro.Mensagens[0].toStdString();

    roteiro.RecusarSupervisor();
    supervisor = -1;
    // A refusal leaves the output argument alone, so the -1 set before the call survives.
    EXPECT_FALSE(Autorizacao.ExigirSupervisor(supervisor));
    EXPECT_EQ(supervisor, -1);

    // The operator's sign-in: operators and supervisors, the same check.
    roteiro.Quando<TFrmValidarOperador>([](TFrmValidarOperador* t) {
        // ANA and JOAO; the inactive BETO is left out here too.
        EXPECT_EQ(t->edtUsuario->count(), 2);
        Escolher(t->edtUsuario, QStringLiteral("JOAO OPERADOR"));
        t->edtSenha->setText(QStringLiteral("1234"));
        t->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    });
    // Shared by both operator dialogs below, so the executed one and the directly driven one go
    // through the same password check.
    const auto conferir = [this](int id, const QString& senha) { return FModulo->ConferirSenhaOperador(id, senha); };
    EXPECT_TRUE(TFrmValidarOperador::Executar(
        nullptr, [this] { return FModulo->AbrirOperadores(); }, conferir));
    // This dialog is never executed, so it needs no step in the script: the button's handler runs
    // straight from click() and the chosen operator is read from the object afterwards.
    TFrmValidarOperador operador(
        nullptr, [this] { return FModulo->AbrirOperadores(); }, conferir);
    Escolher(operador.edtUsuario, QStringLiteral("ANA SUPERVISORA"));
    operador.edtSenha->setText(QStringLiteral("Abc123"));
    Botao(&operador, "btnConfirmar")->click();
    EXPECT_EQ(operador.Operador().Codigo(), 2);
    EXPECT_TRUE(roteiro.Concluido());
}

TEST_F(TelasCaixa, TurnoComDiferencaSoFechaComOSupervisorDaTela) {
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("100"), QStringLiteral("SUP-1"), 0, false);
    (void)Impresso();
    // Taken before the closing, to prove after a refusal that this very shift is still the open
    // one.
    const int turno = TurnoAberto();
    TFrmTurnoFechamento tela(nullptr, ContextoTurno());
    tela.show();
    TGradeConferencia* grade = tela.grdConferencia;
    // The only movement is a cash supply of 100, so the grid has one row: column 0 is the payment
    // form, 1 the expected value, 2 the counted value and 3 the difference.
    ASSERT_EQ(grade->rowCount(), 1);
    EXPECT_EQ(grade->item(0, 0)->text(), QStringLiteral("DINHEIRO"));
    EXPECT_EQ(grade->item(0, 1)->text(), QStringLiteral("100,00"));
    EXPECT_EQ(grade->item(0, 3)->text(), QStringLiteral("A informar"));
    EXPECT_EQ(tela.lblDiferenca->text(), QStringLiteral("Diferença total: informe os valores conferidos"));
    // One colour marks values still to be typed; a shortage, checked further down, uses another.
    EXPECT_TRUE(Cor(tela.lblDiferenca).contains(QStringLiteral("#864f2e")));
    EXPECT_EQ(tela.lblResumoFiscal->text(), QStringLiteral("NFC-e pendentes: 0"));

    // Setting the cell text recalculates the row and the total at once: 95,50 counted - 100,00
    // expected = -4,50, a shortage.
    grade->item(0, 2)->setText(QStringLiteral("95,5"));
    EXPECT_EQ(grade->item(0, 3)->text(), QStringLiteral("-4,50"));
    EXPECT_EQ(tela.lblDiferenca->text(), QStringLiteral("Diferença total: R$ -4,50"));
    EXPECT_TRUE(Cor(tela.lblDiferenca).contains(QStringLiteral("#800000")));

    TRoteiroJanelas roteiro;
    // Each of the three clicks below gets past one more check: first the reason is missing, then
    // the tick that the money was counted, then the supervisor refuses.
    roteiro.Mensagem();
    Botao(&tela, "btnConfirmar")->click();
    tela.memMotivo->setPlainText(QStringLiteral("troco dado a maior"));
    roteiro.Mensagem();
    Botao(&tela, "btnConfirmar")->click();
    tela.chkConferido->setChecked(true);
    // Confirmed, but the supervisor screen refused: nothing closes.
    roteiro.Mensagem(mrYes).RecusarSupervisor();
    Botao(&tela, "btnConfirmar")->click();
    // Exactly one message for each click: the refusal by the supervisor adds none of its own.
    ASSERT_EQ(roteiro.Mensagens.size(), 3);
    EXPECT_TRUE(roteiro.Mensagens[0].endsWith(
        QStringLiteral("|Informe o motivo da diferenca do caixa (minimo de 5 caracteres)")));
    EXPECT_TRUE(roteiro.Mensagens[1].endsWith(
        QStringLiteral("|Confirme que os valores foram contados antes de fechar o turno")));
    EXPECT_TRUE(roteiro.Mensagens[2].contains(QStringLiteral("Deseja realmente fechar o Turno ?")));
    EXPECT_EQ(TurnoAberto(), turno);
    // The button must be usable again after a refusal, since the second attempt is made on the
    // same dialog.
    EXPECT_TRUE(Botao(&tela, "btnConfirmar")->isEnabled());

    // Reason, tick and counted value are still in place from the refused attempt, so only the
    // question and the supervisor remain.
    roteiro.Mensagem(mrYes).Supervisor(QStringLiteral("ANA SUPERVISORA"), QStringLiteral("Abc123"));
    Botao(&tela, "btnConfirmar")->click();
    EXPECT_EQ(tela.ModalResultado(), mrOk);
    EXPECT_EQ(TurnoAberto(), 0);
    // Supervisor 2, the difference stored with four decimals and the reason as typed, joined by
    // slashes so that one query checks all three.
    EXPECT_EQ(Valor(QStringLiteral("select ID_SUPERVISOR || '/' || DIFERENCA || '/' || MOTIVO from "
                                   "TB_PDV_TURNO_CONFERENCIA"))
                  .ComoTexto(),
              QStringLiteral("2/-4.5000/troco dado a maior"));
    // The print result is stored with the closing; with the printer off the same column holds
    // FALHOU.
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_TURNO_FECHAMENTO")).ComoTexto(),
              QStringLiteral("IMPRESSA"));
    // The supply's receipt was drained before the dialog opened, so these bytes come from the
    // closing alone.
    const QByteArray relatorio = Impresso();
    EXPECT_TRUE(relatorio.contains("SITUACAO...........: TURNO FECHADO\n")) << relatorio.toStdString();
    EXPECT_TRUE(relatorio.contains("SUPERVISOR FECHAMENTO: ANA SUPERVISORA\n"));
    // Expected, counted and difference, in the same order as the grid's columns.
    EXPECT_TRUE(relatorio.contains("DINHEIRO     100,00      95,50       -4,50\n"));
    EXPECT_TRUE(relatorio.contains("SUPERVISOR: 2\n"));
}

// The counted cash typed in the "Conferido" cell and F12 at once, the cell
// still being edited: the closing reads what was typed.
TEST_F(TelasCaixa, TurnoConferidoPorTeclasFechaComF12NaCelula) {
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("100"), QStringLiteral("SUP-1"), 0, false);
    (void)Impresso();
    TFrmTurnoFechamento tela(nullptr, ContextoTurno());
    tela.show();
    // Keys are sent to the focused widget, and focus exists only in the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    tela.chkConferido->setChecked(true);
    // Column 2 of the only row is the cell for the counted value.
    tela.grdConferencia->setCurrentCell(0, 2);
    tela.grdConferencia->setFocus();
    // The first key goes to the grid, which opens the cell's editor and moves the focus to it; the
    // focused widget is therefore asked for again before each further key.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1"));
    ASSERT_NE(QApplication::focusWidget(), tela.grdConferencia); // the cell's editor holds the typing
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("00"));
    TRoteiroJanelas roteiro;
    // One step only: 100 counted against 100 expected gives no difference, so neither a reason nor
    // a supervisor is asked for.
    roteiro.Mensagem(mrYes);
    // The key reaches the editor, not the dialog, while the cell still holds uncommitted text. The
    // closing has to commit it first; otherwise the 100 would not count and the shift would not
    // close with a zero difference.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F12);
    ASSERT_EQ(roteiro.Mensagens.size(), 1);
    EXPECT_TRUE(roteiro.Mensagens[0].contains(QStringLiteral("Deseja realmente fechar o Turno ?")))
        << roteiro.Mensagens[0].toStdString();
    EXPECT_EQ(tela.ModalResultado(), mrOk);
    EXPECT_EQ(TurnoAberto(), 0);
    EXPECT_EQ(Valor(QStringLiteral("select DIFERENCA from TB_PDV_TURNO_CONFERENCIA")).ComoTexto(),
              QStringLiteral("0.0000"));
}

TEST_F(TelasCaixa, TurnoFechadoComRelatorioPendente) {
    // Set before anything prints: the printer factory in the fixture looks at this member on each
    // call.
    Impressora = ImpressoraDesligada();
    TFrmTurnoFechamento tela(nullptr, ContextoTurno());
    tela.show();
    EXPECT_EQ(tela.lblDiferenca->text(), QStringLiteral("Diferença total: R$ 0,00")) << "no form, nothing to type";
    tela.chkConferido->setChecked(true);
    const int turno = TurnoAberto();
    TRoteiroJanelas roteiro;
    // First the question, answered yes, then the notice that the report is pending.
    roteiro.Mensagem(mrYes).Mensagem();
    Botao(&tela, "btnConfirmar")->click();
    // A printer failure does not undo the closing: the dialog still ends with mrOk.
    EXPECT_EQ(tela.ModalResultado(), mrOk);
    ASSERT_EQ(roteiro.Mensagens.size(), 2);
    EXPECT_TRUE(roteiro.Mensagens[1].startsWith(
        QStringLiteral("Relatorio pendente|O turno %1 foi fechado e conferido.").arg(turno)))
        << roteiro.Mensagens[1].toStdString();
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_TURNO_FECHAMENTO")).ComoTexto(),
              QStringLiteral("FALHOU"));
    // Without a difference no supervisor is asked, and the record keeps 0.
    EXPECT_EQ(Valor(QStringLiteral("select ID_SUPERVISOR from TB_PDV_TURNO_CONFERENCIA")).ComoInteiro(), 0);
}

TEST_F(TelasCaixa, DiaSemOperadorPedeSupervisorERecusasNaoFecham) {
    (void)Caixa.Dinheiro(TTipoOperacaoCaixa::ocSuprimento, C("80"), QStringLiteral("SUP-1"), 0, false);
    (void)Impresso();
    // Code 0 means nobody is signed in, which makes the day closing ask for a supervisor before
    // its other checks.
    AssinarOperador(0);
    TFrmDiaFechamento tela(nullptr,
                           CriarContextoFechamentoDia(Caixa, Autorizacao, [] { return QStringLiteral("OK"); }));
    tela.show();
    EXPECT_TRUE(tela.memoResumo->toPlainText().startsWith(QStringLiteral("RESUMO DO MOVIMENTO - NAO FISCAL")));
    EXPECT_EQ(tela.lblResumoMovimento->text(), QStringLiteral("MOVIMENTO  20/03/2026"));
    EXPECT_EQ(tela.lblResumoSaldo->text(), QStringLiteral("SALDO ESPERADO\r\nR$ 80,00"));
    EXPECT_EQ(tela.grdConferencia->item(0, 0)->text(), QStringLiteral("DINHEIRO"));
    // Asks whether the field would show inside the dialog, regardless of the state of the dialog
    // itself.
    EXPECT_FALSE(tela.memMotivo->isVisibleTo(&tela));
    // 70 counted - 80 expected = -10,00, and the reason field appears; typing 80 brings the
    // difference back to zero and hides it again.
    tela.grdConferencia->item(0, 2)->setText(QStringLiteral("70"));
    EXPECT_TRUE(tela.memMotivo->isVisibleTo(&tela)) << "the reason shows for a difference";
    EXPECT_EQ(tela.lblDiferenca->text(), QStringLiteral("Diferenca total: R$ -10,00"));
    tela.grdConferencia->item(0, 2)->setText(QStringLiteral("80"));
    EXPECT_FALSE(tela.memMotivo->isVisibleTo(&tela));

    // Nobody signed in: the supervisor is asked first; refusing closes nothing.
    TRoteiroJanelas roteiro;
    roteiro.RecusarSupervisor();
    // The refusal ends the attempt without any message, as the empty list below shows.
    Botao(&tela, "btnConfirmar")->click();
    EXPECT_TRUE(Caixa.EstadoDia().Aberto);
    EXPECT_TRUE(roteiro.Mensagens.isEmpty());

    // Now the supervisor passes, and the closing stops at the next check: the tick that the values
    // were counted was never set.
    roteiro.Supervisor(QStringLiteral("ANA SUPERVISORA"), QStringLiteral("Abc123")).Mensagem();
    Botao(&tela, "btnConfirmar")->click();
    ASSERT_EQ(roteiro.Mensagens.size(), 1);
    EXPECT_TRUE(roteiro.Mensagens[0].contains(QStringLiteral("Nao foi possivel confirmar o fechamento do dia.")));
    EXPECT_TRUE(
        roteiro.Mensagens[0].endsWith(QStringLiteral("Confirme que os valores foram contados antes de fechar o dia")))
        << roteiro.Mensagens[0].toStdString();
    EXPECT_TRUE(Caixa.EstadoDia().Aberto);

    // The summary reprint: a printer failure is shown as a structured error.
    Impressora = ImpressoraDesligada();
    roteiro.Mensagem();
    Botao(&tela, "btnReimprimir")->click();
    // The last entry is read because the list keeps growing across the whole test.
    EXPECT_TRUE(roteiro.Mensagens.last().startsWith(QStringLiteral("Reimpressao do resumo|")))
        << roteiro.Mensagens.last().toStdString();
    EXPECT_TRUE(Botao(&tela, "btnReimprimir")->isEnabled());
    // With no printer set, the factory falls back to the bench's loopback printer, the one
    // Impresso() reads, so the same dialog can print on the second try.
    Impressora.reset();
    roteiro.Mensagem();
    Botao(&tela, "btnReimprimir")->click();
    EXPECT_EQ(roteiro.Mensagens.last(), QStringLiteral("Resumo do dia|Resumo enviado para impressao."));
    EXPECT_TRUE(Impresso().contains("RESUMO DO MOVIMENTO - NAO FISCAL\n"));
    EXPECT_TRUE(roteiro.Concluido());
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
