// Keys sent as the window system sends them (to the focus window, not to a
// chosen widget): a dialog opened over a window whose field had the focus
// takes the typed text at once, and Tab goes round all of its controls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/forms/FocoJanela.h"
#include "foundation/forms/TelaBaseBranca.h"
#include "foundation/messages/Tipos.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

// The checkout's shape: a window whose reading field keeps the focus.
struct TJanelaPrincipal {
    QWidget janela;
    QLineEdit* leitura = new QLineEdit(&janela);
    TJanelaPrincipal() {
        (new QVBoxLayout(&janela))->addWidget(leitura);
        janela.show();
        janela.activateWindow();
        leitura->setFocus();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&janela));
        EXPECT_TRUE(leitura->hasFocus());
    }
};

// A light dialog as the cancellation screens build it: its footer buttons
// come first in the tab order, the reason and the confirmation after them.
class TFrmMotivo : public TFrmBasicoBranco {
public:
    explicit TFrmMotivo(QWidget* dono) : TFrmBasicoBranco(dono) {
        auto* l = new QVBoxLayout(tbsDados);
        motivo = new QPlainTextEdit(tbsDados);
        conferido = new QCheckBox(QStringLiteral("Conferi"), tbsDados);
        l->addWidget(motivo);
        l->addWidget(conferido);
    }
    QPushButton* Confirmar() const { return btnConfirmar; }
    QPlainTextEdit* motivo;
    QCheckBox* conferido;
};

void TeclasDaJanelaAtiva(const QString& texto) {
    for (const QChar c : texto)
        if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, c.toLatin1());
}

void TeclaDaJanelaAtiva(Qt::Key tecla) {
    if (QWindow* w = QGuiApplication::focusWindow()) QTest::keyClick(w, tecla);
}

// Runs `acao` once `d` is the focus window (a transient window counts as
// active while its parent is, before it is itself), from inside its modal loop.
int ExecutarAtiva(QDialog& d, std::function<void()> acao) {
    QTimer::singleShot(0, &d, [&d, acao] {
        EXPECT_TRUE(QTest::qWaitFor([&d] { return QGuiApplication::focusWindow() == d.windowHandle(); }));
        acao();
        if (d.isVisible()) d.hide(); // never leave a test hanging in exec
    });
    return d.exec();
}

} // namespace

TEST(FocoJanela, DialogoSobreJanelaComFocoRecebeOTextoETabPercorreTodos) {
    TJanelaPrincipal principal;
    TFrmMotivo d(&principal.janela);
    const int r = ExecutarAtiva(d, [&] {
        TeclasDaJanelaAtiva(QStringLiteral("CLIENTE SEM DINHEIRO"));
        EXPECT_EQ(d.motivo->toPlainText(), QStringLiteral("CLIENTE SEM DINHEIRO"));
        // Tab leaves the reason for the confirmation, then the footer's buttons.
        TeclaDaJanelaAtiva(Qt::Key_Tab);
        EXPECT_TRUE(d.conferido->hasFocus());
        TeclaDaJanelaAtiva(Qt::Key_Space);
        EXPECT_TRUE(d.conferido->isChecked());
        for (int i = 0; i < 4 && !d.Confirmar()->hasFocus(); ++i) TeclaDaJanelaAtiva(Qt::Key_Tab);
        ASSERT_TRUE(d.Confirmar()->hasFocus()) << (QApplication::focusWidget()
                                                        ? QApplication::focusWidget()->objectName().toStdString()
                                                        : std::string("sem foco"));
        TeclaDaJanelaAtiva(Qt::Key_Return);
    });
    EXPECT_EQ(r, Kestro::Mensagens::mrOk);
    EXPECT_TRUE(principal.leitura->text().isEmpty());
}

TEST(FocoJanela, QualquerJanelaAtivadaDaOPrimeiroCampoAntesDosBotoes) {
    InstalarFocoAoAtivar();
    TJanelaPrincipal principal;
    // A plain dialog (not one of the program's bases) whose first control is a button.
    QDialog d(&principal.janela);
    auto* l = new QVBoxLayout(&d);
    auto* botao = new QPushButton(QStringLiteral("Voltar"), &d);
    auto* campo = new QLineEdit(&d);
    l->addWidget(botao);
    l->addWidget(campo);
    ExecutarAtiva(d, [&] {
        EXPECT_EQ(ControleInicialDaJanela(&d), campo);
        TeclasDaJanelaAtiva(QStringLiteral("123"));
        EXPECT_EQ(campo->text(), QStringLiteral("123"));
    });
}
