/*
 * Checks the input windows of the message API: money, whole numbers, dates, quantities,
 * percentages, option lists, justifications and critical confirmations. A handler fills the field
 * and confirms while the Solicitar call is blocked. A rejected text leaves the window open with
 * its reason in lblErro, and an accepted one closes it, so one handler can try several texts in
 * turn. Results come back through reference parameters, which are expected to stay untouched when
 * the operator cancels.
 */
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>

#include "foundation/messages/Control.h"
#include "foundation/messages/EntradaDialogo.h"
#include "foundation/messages/Excecoes.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;

namespace {

using EntradasMensagem = TesteComJanelas;

// The helpers assume that the window has these children; findChild gives null otherwise and the
// use would crash.
TBotaoRodape* Confirmar(QWidget* j) { return j->findChild<TBotaoRodape*>(QStringLiteral("btnPrimario")); }
QLineEdit* Campo(QWidget* j) { return j->findChild<QLineEdit*>(QStringLiteral("edtValor")); }
QString Erro(QWidget* j) { return j->findChild<QLabel*>(QStringLiteral("lblErro"))->text(); }

// Types each text in turn, confirming after each; records the errors shown.
void Digitar(QStringList textos, QStringList* erros) {
    // The list is captured by value because Digitar returns before the window opens. The pointer
    // is merely stored, so the caller's list must live until the input call has returned.
    AoAbrir<TfrmEntradaMensagemVCL>([textos, erros](TfrmEntradaMensagemVCL* j) {
        for (const QString& t : textos) {
            // An accepted text closes the window, and the remaining ones are then not typed.
            if (!j->isVisible()) break;
            Campo(j)->setText(t);
            Tecla(j, Qt::Key_Return);
            // Errors are recorded while the window is still open, so an accepted text adds none:
            // two texts with the second accepted give one error.
            if (j->isVisible() && erros) erros->append(Erro(j));
        }
    });
}

} // namespace

TEST_F(EntradasMensagem, ValorEmDinheiroNaoPassaPorPontoFlutuante) {
    QStringList erros;
    QString inicial;
    AoAbrir<TfrmEntradaMensagemVCL>([&](TfrmEntradaMensagemVCL* j) {
        inicial = Campo(j)->text();
        // One text per rule: "12,345" has three decimals, "0,01" is below the minimum, and "12,35"
        // is accepted and closes the window.
        for (const QString& t : {QStringLiteral("12,345"), QStringLiteral("0,01"), QStringLiteral("12,35")}) {
            Campo(j)->setText(t);
            Tecla(j, Qt::Key_Return);
            if (j->isVisible()) erros.append(Erro(j));
        }
    });
    // FromScaled takes the digits and the number of decimals: 55 with 1 is 5.5, and the minimum
    // below, 10 with 2, is 0.10.
    Kestro::Currency valor = Kestro::Currency::FromScaled(55, 1);
    ASSERT_TRUE(TMensagemControl::SolicitarValor(QStringLiteral("Sangria"), QStringLiteral("Valor da retirada"), valor,
                                                 Kestro::Currency::FromScaled(10, 2), Kestro::Currency::FromInt(1000)));
    // The start value is shown with a decimal comma and without a trailing zero; the minimum of
    // 0.10 likewise appears as "0,1" in the error.
    EXPECT_EQ(inicial, QStringLiteral("5,5"));
    // Compared exactly, not within a tolerance, since the amount must not go through binary
    // floating point.
    EXPECT_EQ(valor, Kestro::Currency::FromScaled(1235, 2));
    EXPECT_EQ(erros, QStringList({QStringLiteral("Use ate 2 casas decimais."),
                                  QStringLiteral("Informe um valor entre 0,1 e 1000.")}));
}

TEST_F(EntradasMensagem, CancelarDeixaOValorComoEstava) {
    AoAbrir<TfrmEntradaMensagemVCL>([](TfrmEntradaMensagemVCL* j) {
        EXPECT_EQ(j->findChild<TBotaoRodape*>(QStringLiteral("btnSecundario"))->text(), QStringLiteral("Cancelar"));
        EXPECT_EQ(Confirmar(j)->text(), QStringLiteral("Confirmar"));
        // Outside the range 1 to 10, but cancelling does not validate, so Esc still closes the
        // window.
        Campo(j)->setText(QStringLiteral("99"));
        Tecla(j, Qt::Key_S);  // typed into the field, not an answer
        EXPECT_TRUE(j->isVisible());
        Tecla(j, Qt::Key_Escape);
    });
    int quantidade = 3;
    EXPECT_FALSE(TMensagemControl::SolicitarInteiro(QStringLiteral("Quantidade"), QStringLiteral("Quantas?"), quantidade,
                                                    1, 10));
    // The typed 99 must not reach the caller's variable.
    EXPECT_EQ(quantidade, 3);
}

TEST_F(EntradasMensagem, TiposConvertemNasDuasDirecoes) {
    // The text is read as day, month, year. No error list is passed, as the text is accepted at
    // the first try.
    Digitar({QStringLiteral("31/01/2027")}, nullptr);
    QDate data(2026, 12, 16);
    ASSERT_TRUE(TMensagemControl::SolicitarData(QStringLiteral("Data"), QStringLiteral("Informe"), data));
    EXPECT_EQ(data, QDate(2027, 1, 31));

    Digitar({QStringLiteral("2,5")}, nullptr);
    double quantidade = 1;
    ASSERT_TRUE(TMensagemControl::SolicitarQuantidade(QStringLiteral("Q"), QStringLiteral("I"), quantidade, 0, 10));
    EXPECT_DOUBLE_EQ(quantidade, 2.5);

    QStringList erros;
    // The caller gives no range for a percentage; the limits 0 to 100 come from the call itself,
    // so 150 is refused and 12.5 passes.
    Digitar({QStringLiteral("150"), QStringLiteral("12,5")}, &erros);
    double percentual = 0;
    ASSERT_TRUE(TMensagemControl::SolicitarPercentual(QStringLiteral("Desconto"), QStringLiteral("%"), percentual));
    EXPECT_DOUBLE_EQ(percentual, 12.5);
    EXPECT_EQ(erros, QStringList{QStringLiteral("Informe um valor entre 0 e 100.")});
}

TEST_F(EntradasMensagem, SelecaoEJustificativa) {
    AoAbrir<TfrmEntradaMensagemVCL>([](TfrmEntradaMensagemVCL* j) {
        auto* lista = j->findChild<QComboBox*>(QStringLiteral("cbOpcoes"));
        EXPECT_FALSE(lista->isHidden());
        EXPECT_TRUE(Campo(j)->isHidden());
        // The caller's index decides which option is selected at the start, and the same variable
        // returns the choice.
        EXPECT_EQ(lista->currentIndex(), 1);
        lista->setCurrentIndex(2);
        Confirmar(j)->click();
    });
    int indice = 1;
    ASSERT_TRUE(TMensagemControl::SelecionarOpcao(QStringLiteral("Forma"), QStringLiteral("Escolha"),
                                                  {QStringLiteral("Dinheiro"), QStringLiteral("PIX"), QStringLiteral("POS")},
                                                  indice));
    EXPECT_EQ(indice, 2);

    QString erro;
    AoAbrir<TfrmEntradaMensagemVCL>([&](TfrmEntradaMensagemVCL* j) {
        auto* memo = j->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"));
        EXPECT_FALSE(memo->isHidden());
        EXPECT_EQ(memo->height(), 112);
        // Five characters, below the minimum of 10 passed by the caller. The window stays open,
        // which is what lets the second text be tried.
        memo->setPlainText(QStringLiteral("curto"));
        Confirmar(j)->click();
        // Read before the second confirmation, because that one closes the window.
        erro = Erro(j);
        memo->setPlainText(QStringLiteral("Cliente desistiu\nda compra"));
        Confirmar(j)->click();
    });
    QString justificativa;
    ASSERT_TRUE(TMensagemControl::SolicitarJustificativa(QStringLiteral("Cancelamento"), QStringLiteral("Motivo"),
                                                         justificativa, 10));
    EXPECT_EQ(erro, QStringLiteral("Informe entre 10 e 4096 caracteres."));
    // The line break inside the text is kept.
    EXPECT_EQ(justificativa, QStringLiteral("Cliente desistiu\nda compra"));
}

// A list of long options (the settings centre's certificates) is shown whole:
// the window widens to its longest line, within the screen; chosen by keys.
TEST_F(EntradasMensagem, SelecaoMostraAOpcaoLongaInteira) {
    const QStringList certificados{
        QStringLiteral("4A8DF4A52A783A856266FBF9FC6A4495DE407D24 | LOJA DEMONSTRACAO | CNPJ 11.222.333/0001-81 | "
                       "valido ate 27/12/2031 | A1"),
        QStringLiteral("0F | OUTRA LOJA | CNPJ 11.444.777/0001-61 | valido ate 01/01/2030 | A3")};
    // Filled in by the handler, as the window and its list are gone once the call returns.
    int largura = 0, necessaria = 0, tela = 0;
    AoAbrir<TfrmEntradaMensagemVCL>([&](TfrmEntradaMensagemVCL* j) {
        auto* lista = j->findChild<QComboBox*>(QStringLiteral("cbOpcoes"));
        largura = lista->width();
        // The text and the list's arrow.
        necessaria = lista->fontMetrics().horizontalAdvance(certificados[0]) + 20;
        tela = j->screen()->availableGeometry().width();
        EXPECT_LE(j->frameGeometry().width(), tela);
        // Goes to the list itself, to move from option 0 to 1; the Return that follows goes to the
        // window and confirms.
        Tecla(lista, Qt::Key_Down);
        Tecla(j, Qt::Key_Return);
    });
    int indice = 0;
    ASSERT_TRUE(TMensagemControl::SelecionarOpcao(QStringLiteral("Certificado digital"),
                                                  QStringLiteral("Selecione o certificado do emitente"), certificados,
                                                  indice));
    EXPECT_EQ(indice, 1);
    // As wide as the line, or as the screen lets (the window's margins and frame aside).
    EXPECT_GE(largura, std::min(necessaria, tela - 100)) << largura << " de " << necessaria;
}

TEST_F(EntradasMensagem, ConfiguracaoRuimERecusadaNoChamador) {
    // A selection without any options cannot be answered, so the call throws before a window
    // opens.
    TEntradaMensagem e = TEntradaMensagem::Criar(teSelecao, QStringLiteral("T"), QStringLiteral("I"));
    QString v;
    int i = -1;
    EXPECT_THROW(TMensagemControl::SolicitarEntrada(e, v, i), EArgumentException);
    EXPECT_EQ(JanelaVisivel<TfrmEntradaMensagemVCL>(), nullptr);
}

TEST_F(EntradasMensagem, ConfirmacaoCriticaExigePalavraEJustificativa) {
    TConfirmacaoCritica c =
        TConfirmacaoCritica::Criar(QStringLiteral("Cancelar NFC-e"), QStringLiteral("A nota 123 sera cancelada."),
                                   QStringLiteral("Cancelar nota"));
    c.PalavraConfirmacao = QStringLiteral("CANCELAR");
    c.ExigirJustificativa = true;
    QStringList errosPalavra;
    // The filter on this handler excludes input windows, since the word request could otherwise be
    // taken for the confirmation window.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        auto* acao = j->findChild<TBotaoRodape*>(QStringLiteral("btnPrimario"));
        EXPECT_EQ(acao->text(), QStringLiteral("Cancelar nota"));
        EXPECT_TRUE(acao->Destrutivo);
        // "Voltar" is the default: Enter would go back.
        EXPECT_TRUE(j->findChild<TBotaoRodape*>(QStringLiteral("btnSecundario"))->isDefault());
        // Registers the answer to the word request, which opens after the click below. The
        // comparison is case sensitive: "cancelar" is rejected and "CANCELAR" is accepted.
        Digitar({QStringLiteral("cancelar"), QStringLiteral("CANCELAR")}, &errosPalavra);
        acao->click();
    }, [](TfrmMensagemVCL* j) { return !qobject_cast<TfrmEntradaMensagemVCL*>(j); });
    // The justification request follows the word.
    AoAbrir<TfrmEntradaMensagemVCL>(
        [](TfrmEntradaMensagemVCL* j) {
            // The filter waits for a window with a visible memo, so this handler skips the word
            // request, which is typed into the one-line field.
            j->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"))->setPlainText(QStringLiteral("Erro no valor da venda"));
            Confirmar(j)->click();
        },
        [](TfrmEntradaMensagemVCL* j) { return !j->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"))->isHidden(); });
    // A start value that the accepted justification must replace, and that must survive when the
    // operator goes back.
    QString justificativa = QStringLiteral("inicial");
    EXPECT_TRUE(TMensagemControl::ShowConfirmacaoCritica(c, justificativa));
    EXPECT_EQ(errosPalavra, QStringList{QStringLiteral("O texto nao corresponde a confirmacao solicitada.")});
    EXPECT_EQ(justificativa, QStringLiteral("Erro no valor da venda"));

    // Going back gives false and leaves the justification alone.
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { Tecla(j, Qt::Key_Escape); });
    // Set again because the call above changed it.
    justificativa = QStringLiteral("inicial");
    EXPECT_FALSE(TMensagemControl::ShowConfirmacaoCritica(c, justificativa));
    EXPECT_EQ(justificativa, QStringLiteral("inicial"));
    // A caption made of spaces counts as missing, and the call throws.
    c.Acao = QStringLiteral("  ");
    EXPECT_THROW(TMensagemControl::ShowConfirmacaoCritica(c, justificativa), EArgumentException);
}
