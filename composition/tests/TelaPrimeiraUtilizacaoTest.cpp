// The first-run screen on real widgets: what it refuses and what it hands back.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "composition/TelaPrimeiraUtilizacao.h"

using namespace Kestro::PDV::Composicao;

TEST(TelaPrimeiraUtilizacao, ConfereAsSenhasAntesDeEntregarAsDuas) {
    TFrmPrimeiraUtilizacao tela;
    auto* confirmar = tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
    ASSERT_NE(confirmar, nullptr);
    const struct {
        const char *op, *opConf, *sup, *supConf, *erro;
    } casos[] = {
        {"12", "12", "4321", "4321", "A senha do operador deve ter de 4 a 20 caracteres, sem espacos nas pontas."},
        {"1234", "1243", "4321", "4321", "A confirmação não confere com a senha do operador."},
        {"1234", "1234", " 4321", " 4321",
         "A senha do supervisor deve ter de 4 a 20 caracteres, sem espacos nas pontas."},
        {"1234", "1234", "4321", "4312", "A confirmação não confere com a senha do supervisor."},
    };
    tela.show();
    for (const auto& c : casos) {
        tela.edtSenhaOperador->setText(QString::fromUtf8(c.op));
        tela.edtConfirmacaoOperador->setText(QString::fromUtf8(c.opConf));
        tela.edtSenhaSupervisor->setText(QString::fromUtf8(c.sup));
        tela.edtConfirmacaoSupervisor->setText(QString::fromUtf8(c.supConf));
        confirmar->click();
        EXPECT_EQ(tela.lblErro->text(), QString::fromUtf8(c.erro));
        EXPECT_TRUE(tela.isVisible()) << c.erro;
    }
    tela.edtConfirmacaoSupervisor->setText(QStringLiteral("4321"));
    confirmar->click();
    EXPECT_FALSE(tela.isVisible());
    EXPECT_EQ(tela.Senhas().Operador, QStringLiteral("1234"));
    EXPECT_EQ(tela.Senhas().Supervisor, QStringLiteral("4321"));
    // The screen's own title, and what happens without the shop.
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblDescricaoTela"))->text(),
              QStringLiteral("Primeira utilização do PDV"));
    EXPECT_TRUE(tela.findChild<QLabel*>(QStringLiteral("lblExplicacao"))->text().contains(QStringLiteral("/CONFIG")));
    // The fields hide what is typed.
    EXPECT_EQ(tela.edtSenhaOperador->echoMode(), QLineEdit::Password);
}

// Shown as the program shows it (its name after every title), the window is
// wide enough for the window manager to show the whole title beside its
// icon and buttons.
TEST(TelaPrimeiraUtilizacao, LarguraMostraOTituloInteiro) {
    const QString nome = QGuiApplication::applicationDisplayName();
    QGuiApplication::setApplicationDisplayName(QStringLiteral("KESTRO FRENTE DE CAIXA"));
    {
        TFrmPrimeiraUtilizacao tela;
        tela.show();
        QFont negrito = tela.font();
        negrito.setBold(true);
        const QString titulo = tela.windowTitle() + QStringLiteral(" — KESTRO FRENTE DE CAIXA");
        // The icon and the three buttons of the bar take at least 100 pixels.
        EXPECT_GE(tela.width(), QFontMetrics(negrito).horizontalAdvance(titulo) + 100) << tela.width();
        EXPECT_EQ(tela.windowTitle(), QStringLiteral("Primeira utilização do PDV"));
    }
    QGuiApplication::setApplicationDisplayName(nome);
}
