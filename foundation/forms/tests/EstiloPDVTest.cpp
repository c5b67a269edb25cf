// The program's look as the base forms give it: the key badges, the rules
// kept off windows of their own, a wrapped text given its height, and the
// layout check the window gallery relies on finding what is wrong.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "testsupport/janelas/ConferenciaLayout.h"

using namespace Kestro::PDV::Apresentacao;

namespace {

class TFrmTexto : public TFrmBasicoDialogo {
public:
    explicit TFrmTexto(const QString& texto, QWidget* dono = nullptr) : TFrmBasicoDialogo(dono, QStringLiteral("Texto")) {
        auto* l = new QVBoxLayout(Conteudo());
        rotulo = new QLabel(texto, Conteudo());
        rotulo->setWordWrap(true);
        l->addWidget(rotulo);
    }
    QLabel* rotulo;
    QPushButton* Confirmar() const { return btnConfirmar; }
    QPushButton* Cancelar() const { return btnCancelar; }
};

QString Longo() {
    QString t;
    for (int i = 0; i < 12; ++i)
        t += QStringLiteral("Uma frase longa o bastante para quebrar em várias linhas na janela. <b>%1</b><br>").arg(i);
    return t;
}

TEST(EstiloPDV, EmblemaSoQuandoALegendaNaoNomeiaATecla) {
    struct {
        const char* legenda;
        const char* tecla;
        const char* emblema;
    } const casos[] = {
        {"Confirmar", "F12", "F12"},
        {"Receber · F12", "F12", ""},
        {"Imprimir [F11]", "F11", ""},
        {"F1 - DINHEIRO", "F1", ""},
        {"F10 Fechar", "F1", "F1"}, // F1 is not the F10 in the caption
        {"Sair", "Ctrl+Shift+E", "Ctrl+Shift+E"},
    };
    for (const auto& c : casos) {
        QPushButton b(QString::fromUtf8(c.legenda));
        MarcarAtalho(&b, QString::fromLatin1(c.tecla));
        MarcarAtalho(&b, QString::fromLatin1(c.tecla)); // marked again: still one badge
        EXPECT_EQ(AtalhoMarcado(&b), QString::fromLatin1(c.emblema)) << c.legenda;
        EXPECT_LE(b.findChildren<QLabel*>().size(), 1) << c.legenda;
    }
}

TEST(EstiloPDV, DialogoMostraF12EEscEDeixaJanelasProprias) {
    TFrmTexto tela(QStringLiteral("Confira."));
    auto* outra = new QWidget(&tela, Qt::Window); // a message or form shown over it
    tela.show();
    EXPECT_EQ(AtalhoMarcado(tela.Confirmar()), QStringLiteral("F12"));
    EXPECT_EQ(AtalhoMarcado(tela.Cancelar()), QStringLiteral("Esc"));
    EXPECT_TRUE(tela.Conteudo()->property("estiloPDV").toBool());
    EXPECT_FALSE(outra->property("estiloPDV").toBool());
    // The badge keeps clear of the caption: the button is wide enough for both.
    EXPECT_GE(tela.Confirmar()->width(),
              tela.Confirmar()->fontMetrics().horizontalAdvance(tela.Confirmar()->text()) +
                  tela.Confirmar()->findChild<QLabel*>()->width());
}

// Owned by another window, as every form is: widened for its title before
// the first show, it was left at its minimum height, the text cut.
TEST(EstiloPDV, TextoQuebradoGanhaAAlturaQuePede) {
    QWidget dono;
    TFrmTexto tela(Longo(), &dono);
    tela.show();
    QApplication::processEvents();
    EXPECT_GE(tela.rotulo->height(), tela.rotulo->heightForWidth(tela.rotulo->width()));
    EXPECT_TRUE(Kestro::Mensagens::Teste::ProblemasDeLayout(&tela).isEmpty())
        << Kestro::Mensagens::Teste::ProblemasDeLayout(&tela).join(u'\n').toStdString();
}

// The gallery passes only if the check sees faults: a label, button and
// column cut, and a grid that scrolls sideways.
TEST(EstiloPDV, ConferenciaAchaCorteERolagem) {
    QWidget janela;
    janela.resize(300, 200);
    auto* rotulo = new QLabel(QStringLiteral("Um rótulo longo demais para a largura dada"), &janela);
    rotulo->setGeometry(0, 0, 60, 20);
    auto* botao = new QPushButton(QStringLiteral("Gravar e enviar"), &janela);
    botao->setGeometry(0, 30, 40, 30);
    auto* grade = new QTableWidget(1, 4, &janela);
    grade->setHorizontalHeaderLabels({QStringLiteral("Valor a devolver"), QStringLiteral("B"), QStringLiteral("C"),
                                      QStringLiteral("D")});
    grade->horizontalHeader()->resizeSection(0, 20);
    for (int i = 1; i < 4; ++i) grade->horizontalHeader()->resizeSection(i, 200);
    grade->setGeometry(0, 70, 280, 120);
    janela.show();
    QApplication::processEvents();
    const QString problemas = Kestro::Mensagens::Teste::ProblemasDeLayout(&janela).join(u'\n');
    for (const char* esperado : {"texto cortado", "legenda cortada", "titulo de coluna cortado (\"Valor a devolver\"",
                                 "barra de rolagem horizontal"})
        EXPECT_TRUE(problemas.contains(QLatin1String(esperado))) << esperado << "\n" << problemas.toStdString();
}

// A long list's columns from a sample are as wide as every row asks: the
// same as measuring each one, a rare long text in the middle included; the
// elastic column takes the rest.
TEST(EstiloPDV, ColunasPelaAmostraComoMedindoCadaLinha) {
    QTreeWidget lista;
    lista.setColumnCount(3);
    lista.setHeaderLabels({QStringLiteral("Chave"), QStringLiteral("Estado"), QStringLiteral("Situação")});
    PrepararEstiloPDV(&lista);
    QList<QTreeWidgetItem*> itens;
    for (int i = 0; i < 5000; ++i)
        itens << new QTreeWidgetItem(
            QStringList{QStringLiteral("3526%1").arg(i, 40, 10, QChar(u'0')),
                        i == 2711 ? QStringLiteral("CANCELAMENTO_DESCONHECIDO") : QStringLiteral("OK"),
                        QStringLiteral("Conferido")});
    lista.addTopLevelItems(itens);
    lista.resize(1200, 400);
    AjustarColunasPelaAmostra(&lista, 2);
    lista.header()->setResizeContentsPrecision(-1); // the measure of every row
    const QAbstractItemView& vista = lista;
    for (int c = 0; c < 2; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(lista.header()->sectionResizeMode(c), QHeaderView::Interactive);
        EXPECT_EQ(lista.header()->sectionSize(c),
                  std::max(vista.sizeHintForColumn(c), lista.header()->sectionSizeHint(c)));
    }
    EXPECT_EQ(lista.header()->sectionResizeMode(2), QHeaderView::Stretch);
}

} // namespace
