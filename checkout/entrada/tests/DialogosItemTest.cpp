// The item dialogs on real widgets over the real sale store: the grid, the
// reading discount and surcharge, the sold-item discount and the item
// cancellation as keyed commands (a lost answer is repeated under the same
// key and applied once), and the item note.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "checkout/entrada/TelaAjusteLeitura.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "checkout/entrada/internal/ListaItensCupom.h"
#include "checkout/entrada/tests/CatalogoTeste.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "foundation/commercial/ComercialModelos.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Apresentacao;
using namespace Kestro::PDV::Vendas;
using Kestro::PDV::Teste::AoAbrir;
using Kestro::PDV::Teste::TRespostasMensagens;
using Vendas::Teste::M;

namespace {

// Finds the button by its object name, which must exist in that window, since the result is used
// unchecked. A disabled button ignores the click.
void Clicar(QWidget* tela, const char* botao) { tela->findChild<QPushButton*>(QString::fromLatin1(botao))->click(); }

// Opens two sales: V1 with four items, the last one cancelled, and V2 without items, which serves
// as the other sale when a test switches the selection.
class DialogosItemTest : public PDV::Teste::FixtureEntrada {
protected:
    void SetUp() override {
        FixtureEntrada::SetUp();
        for (const char* v : {"V1", "V2"}) {
            const QString id = QString::fromLatin1(v);
            FServico->Abrir(id, QStringLiteral("AB-") + id, Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
        }
        // Item 1 is two units at 10,00, a total of 20,00, and the others are one unit at 10,00.
        // The commands C1 to C5 have different keys, because a repeated key stands for the same
        // command.
        FServico->AdicionarItem("V1", "C1", Vendas::Teste::ItemFiscal("I1", "2", "10", 10));
        FServico->AdicionarItem("V1", "C2", Vendas::Teste::ItemFiscal("I2", "1", "10", 20));
        FServico->AdicionarItem("V1", "C3", Vendas::Teste::ItemFiscal("I3", "1", "10", 30));
        FServico->AdicionarItem("V1", "C4", Vendas::Teste::ItemFiscal("I4", "1", "10", 10));
        // Leaves a cancelled row in the grid for the refusals tested below.
        FServico->CancelarItem("V1", "C5", "I4");
    }
    // Reads the selected sale again on each call, so a dialog that reloads through it sees what is
    // stored.
    QList<TLinhaItemCupom> Itens() { return LinhasItensCupom(FServico->Recuperar(FSelecionada)); }
    // Reads V1 whatever sale is selected. The index starts at zero while item numbers start at
    // one: item 1 is ItemGravado(0).
    TItemVenda ItemGravado(int i) { return FServico->Recuperar("V1").Itens.at(i); }
    // Counts the stored commands with that key; 1 after a repeat shows that the command was not
    // recorded twice.
    int Comandos(const QString& chave) { return Contar("TB_PDV_COMANDO", "CHAVE = :C", {{"C", chave}}); }

    // The dialogs read this through their callbacks, so changing it stands for the operator
    // switching sales while a window is open.
    QString FSelecionada = QStringLiteral("V1");
    int FAtualizacoes = 0;
};

// Takes the variation dialog through its refusals first, then a valid selection, on the same
// window, so it also shows that a refused confirmation can be corrected and repeated.
TEST_F(DialogosItemTest, GradeDevolveAsVariacoesComQuantidadeNaOrdem) {
    // Adds a third variation, 403, to the two that the fixture has for product 40.
    Sql("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) values (403, 40, 'AZUL', 'GG', "
        "7)");
    TConsultaProdutoFireDAC consulta(FLoja.Conexao);
    TRespostasMensagens respostas;
    TFrmProdutoGrade tela(nullptr, consulta, 40, "Produto 40");
    EXPECT_EQ(tela.windowTitle(), "Selecionar grade");
    tela.show();
    QAbstractItemModel* m = tela.gridGrade->model();
    ASSERT_EQ(m->rowCount(), 3);
    // Column 2 holds the stock; column 3, used below, takes the quantity.
    EXPECT_EQ(m->index(2, 2).data().toString(), "7");
    EXPECT_EQ(tela.EstoqueGrade(403), M("7"));
    EXPECT_RECUSA((void)tela.EstoqueGrade(999), EVenda,
                  "A variação 999 do produto 40 - Produto 40 não está disponível. Abra a grade novamente e selecione "
                  "uma variação disponível. Se ela continuar ausente, confira o cadastro na retaguarda.");

    Clicar(&tela, "btnConfirmar");  // all zeros
    EXPECT_EQ(respostas.Ultimo(), "Favor informar a Quantidade.");
    EXPECT_EQ(tela.ModalResultado(), 0);
    // A refused confirmation keeps the cells as typed, so the negative quantity has to be
    // overwritten below before the next attempt.
    m->setData(m->index(1, 3), "-1");
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Quantidade negativa na grade");

    m->setData(m->index(0, 3), "2");
    m->setData(m->index(1, 3), "0");
    // The last cell is still being edited when the operator confirms: it is posted first.
    tela.gridGrade->setCurrentIndex(m->index(2, 3));
    tela.gridGrade->edit(m->index(2, 3));
    // The open editor is a child of the grid's viewport. Its text is changed directly and not
    // committed, so the model does not have the quantity yet when the button is clicked.
    auto* editor = tela.gridGrade->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText("1,5");
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    EXPECT_TRUE(tela.GradeSetada());
    // 2 of variation 401 plus 1,5 of 403 make 3,5. Variation 402, with zero, is left out of the
    // selection below.
    EXPECT_EQ(tela.Quantidade(), M("3.5"));
    EXPECT_EQ(tela.SelecaoGrade(), (QList<TGradeItemVenda>{{401, M("2")}, {403, M("1.5")}}));
    // The two refusals above are the only messages; the accepted confirmation shows none.
    EXPECT_EQ(respostas.Textos().size(), 2);

    int modal = 0;
    // Registered beforehand because ExibirSelecao returns once the dialog is closed. It hands back
    // the dialog even after a cancel, so the caller has to look at the modal result or GradeSetada
    // before using the quantities.
    AoAbrir<TFrmProdutoGrade>([](TFrmProdutoGrade* t) { Clicar(t, "btnCancelar"); });
    auto cancelada = TFrmProdutoGrade::ExibirSelecao(nullptr, consulta, 40, "Produto 40", modal);
    EXPECT_EQ(modal, Mensagens::mrCancel);
    EXPECT_FALSE(cancelada->GradeSetada());
}

// By keys: the quantity typed in a cell and F12 at once, the cell still being
// edited, selects what was typed.
TEST_F(DialogosItemTest, GradeDigitadaEF12SemSairDaCelula) {
    TConsultaProdutoFireDAC consulta(FLoja.Conexao);
    TRespostasMensagens respostas;
    TFrmProdutoGrade tela(nullptr, consulta, 40, "Produto 40");
    tela.show();
    // Keys are sent to the focus widget, and without an active window there may be none.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    QAbstractItemModel* m = tela.gridGrade->model();
    tela.gridGrade->setCurrentIndex(m->index(1, 3));
    tela.gridGrade->setFocus();
    // Typing on the current cell opens its editor, which takes the focus from the grid; the next
    // line makes sure of that, or F12 would not be tested from inside a cell.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4"));
    ASSERT_NE(QApplication::focusWidget(), tela.gridGrade); // the cell's editor holds the typing
    // As a keyboard does: the release goes to whatever holds the focus after the press.
    QTest::keyPress(QApplication::focusWidget(), Qt::Key_F12);
    // Asks for the focus widget again, because the press may have closed the editor that received
    // it.
    QTest::keyRelease(QApplication::focusWidget(), Qt::Key_F12);
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk) << respostas.Textos().join(u'\n').toStdString();
    EXPECT_EQ(tela.SelecaoGrade(), (QList<TGradeItemVenda>{{402, M("4")}}));
}

// The discount and surcharge dialogs edit an object given by the caller. This checks that a
// refused value does not reach the object and that an accepted one carries its kind and its fixed
// mark.
TEST_F(DialogosItemTest, DescontoEAcrescimoDaLeitura) {
    TRespostasMensagens respostas;
    auto desconto = Comercial::CriarDescontoComercial();
    {
        TFrmProdutoDesconto tela(nullptr, desconto);
        EXPECT_EQ(tela.windowTitle(), "Desconto na leitura");
        EXPECT_EQ(tela.cbxTipo->currentText(), "Valor");  // the object's kind
        // Index 0 is a percentage and index 1 a value.
        tela.cbxTipo->setCurrentIndex(0);
        tela.edtValor->setText("100");
        Clicar(&tela, "btnConfirmar");
        EXPECT_EQ(respostas.Ultimo(), "Desconto digitado inválido");
        EXPECT_EQ(tela.ModalResultado(), 0);
        // The object keeps its old value after a refusal; it changes when the dialog accepts.
        EXPECT_TRUE(desconto->Valor().IsZero());
        tela.edtValor->setText("-1");
        Clicar(&tela, "btnConfirmar");
        EXPECT_EQ(respostas.Ultimo(), "Valor digitado inválido, digite um valor maior ou igual a 0(zero)");
        // The highest percentage with two decimals that is still below the refused 100.
        tela.edtValor->setText("99,99");
        tela.ckbFixar->setChecked(true);
        Clicar(&tela, "btnConfirmar");
        EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    }
    EXPECT_EQ(desconto->Valor(), M("99.99"));
    EXPECT_EQ(desconto->Tipo(), Comercial::TTipoValorComercial::tvPercentual);
    EXPECT_TRUE(desconto->Fixar());
    {
        TFrmProdutoDesconto tela(nullptr, desconto);  // shows what the object holds
        EXPECT_EQ(tela.edtValor->text(), "99,99");
        EXPECT_TRUE(tela.ckbFixar->isChecked());
        // The fixed box is left checked here, yet the object ends up not fixed: a zero discount
        // removes the mark as well.
        tela.edtValor->setText("0");
        Clicar(&tela, "btnConfirmar");
    }
    EXPECT_TRUE(desconto->Valor().IsZero());
    EXPECT_FALSE(desconto->Fixar());

    auto acrescimo = Comercial::CriarAcrescimoComercial();
    acrescimo->SetTipo(Comercial::TTipoValorComercial::tvPercentual);
    TFrmProdutoAcrescimo tela(nullptr, acrescimo);
    EXPECT_EQ(tela.windowTitle(), "Acréscimo na leitura");
    EXPECT_EQ(tela.cbxTipo->currentText(), "Percentual");
    EXPECT_EQ(tela.ckbFixar->text(), "Fixar acréscimo para todos os itens");
    tela.edtValor->setText("100");
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Acréscimo digitado inválido");
    // The same 100 that was refused as a percentage is accepted once the kind is a value.
    tela.cbxTipo->setCurrentIndex(1);  // a value of 100 is not a percentage
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    EXPECT_EQ(acrescimo->Valor(), M("100"));
    EXPECT_EQ(acrescimo->Tipo(), Comercial::TTipoValorComercial::tvValor);
}

// Applies discounts to items already sold. The main case is an answer that is lost after the
// command was stored: the dialog must keep the command and repeat it under the same key, on the
// same item and sale.
TEST_F(DialogosItemTest, DescontoEmItemVendidoComandoRetidoAposRespostaPerdida) {
    TRespostasMensagens respostas;
    auto desconto = Comercial::CriarDescontoComercial();
    auto acrescimo = Comercial::CriarAcrescimoComercial();
    TContextoDescontoItemVendido c;
    c.ItensCupom = [this] { return Itens(); };
    c.VendaSelecionada = [this] { return FSelecionada; };
    c.RecuperarVenda = [this](const QString& v) { return FServico->Recuperar(v); };
    c.DefinirAjuste = [this](const QString& v, const QString& k, const QString& i, int32_t r, Currency d, Currency a) {
        FServico->DefinirAjusteItem(v, k, i, r, d, a);
    };
    // The dialog works on these shared objects, so the test can see whether a typed discount is
    // left behind in them.
    c.Desconto = desconto;
    c.Acrescimo = acrescimo;
    c.AtualizarVenda = [this] { ++FAtualizacoes; };
    TFrmDescontoItemVendido tela(nullptr, c);
    tela.show();
    EXPECT_EQ(tela.windowTitle(), "Desconto em item vendido");
    // Prepares the answer for the next discount dialog and has to be called before the click that
    // opens it. The inner function copies its captures because it runs after this one has
    // returned.
    const auto digitar = [](const char* valor, bool comoValor) {
        AoAbrir<TFrmProdutoDesconto>([=](TFrmProdutoDesconto* d) {
            d->cbxTipo->setCurrentIndex(comoValor ? 1 : 0);
            d->edtValor->setText(QString::fromLatin1(valor));
            Clicar(d, "btnConfirmar");
        });
    };

    // 10 % of item 1 (2 x 10,00).
    ASSERT_TRUE(tela.Lista->SelecionarItem(1));
    EXPECT_EQ(tela.Lista->lblTotalItem->text(), "R$ 20,00");
    digitar("10", false);
    Clicar(&tela, "btnConfirmar");
    // 10 % of 20,00 is 2,00.
    EXPECT_EQ(ItemGravado(0).Desconto, M("2"));
    EXPECT_EQ(FAtualizacoes, 1);
    EXPECT_TRUE(desconto->Valor().IsZero());  // the typed discount does not stay for the next reading
    EXPECT_TRUE(respostas.Textos().isEmpty());
    // Refused before the discount dialog opens.
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Item ja possui desconto");
    // Item 4 was cancelled in SetUp.
    ASSERT_TRUE(tela.Lista->SelecionarItem(4));
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Item cancelado nao permite desconto");

    // Item 2 (10,00): a discount of its whole value is refused, one cent less is not.
    ASSERT_TRUE(tela.Lista->SelecionarItem(2));
    // Typed as a value, 10 equals the item's total of 10,00, and the limit is strict.
    digitar("10", true);
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Desconto deve ser menor que o valor do item");
    // A refusal of the typed value leaves no pending command, so the next confirmation starts
    // afresh and opens the dialog again.
    EXPECT_TRUE(tela.AjustePendente().Comando.isEmpty());
    // The answer of the command is lost: the adjustment stays with its key ...
    FPerdida->PerderRespostas(1);
    digitar("9,99", true);
    Clicar(&tela, "btnConfirmar");
    const QString chave = tela.AjustePendente().Comando;
    // The key joins the item's id and the sale's revision before the command. The command was
    // stored although its answer was lost, so the revision has already gone up by one, hence the
    // minus 1.
    EXPECT_EQ(chave, ChaveAjusteItem("I2", FServico->Recuperar("V1").Revisao - 1));
    EXPECT_TRUE(respostas.Ultimo().contains("connection lost")) << respostas.Ultimo().toStdString();
    // ... a repeat is refused elsewhere ...
    ASSERT_TRUE(tela.Lista->SelecionarItem(3));
    // Item 3 is valid for a discount by itself; it is refused because the pending command belongs
    // to item 2. No discount dialog is prepared, as none may open.
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Selecione o item do desconto pendente antes de repetir");
    // With the other sale selected, the check on the sale answers before the one on the item,
    // though row 3 is still current.
    FSelecionada = "V2";
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Retome a venda do desconto pendente");
    FSelecionada = "V1";
    // ... and on its item it sends the same command, with no new dialog: applied once.
    ASSERT_TRUE(tela.Lista->SelecionarItem(2));
    // The repeat takes the retained values. The store already has the command, so it is not
    // applied a second time, and the pending adjustment is cleared.
    Clicar(&tela, "btnConfirmar");
    EXPECT_TRUE(tela.AjustePendente().Comando.isEmpty());
    EXPECT_EQ(ItemGravado(1).Desconto, M("9.99"));
    EXPECT_EQ(Comandos(chave), 1);
    // The two are the 10 % on item 1 and the 9,99 on item 2; the refused attempts stored nothing.
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE starting with 'AJUSTAR_ITEM:'"), 2);
    EXPECT_EQ(tela.Lista->LinhaAtual()->Desconto, M("9.99"));  // the grid shows the stored sale

    // Leaving the discount dialog clears both pending values.
    desconto->SetValor(M("5"));
    // Both values are set by hand as if left over from a reading, so that the checks after the
    // cancel have something to see cleared.
    acrescimo->SetValor(M("1"));
    ASSERT_TRUE(tela.Lista->SelecionarItem(3));
    AoAbrir<TFrmProdutoDesconto>([](TFrmProdutoDesconto* d) { Clicar(d, "btnCancelar"); });
    Clicar(&tela, "btnConfirmar");
    EXPECT_TRUE(desconto->Valor().IsZero());
    EXPECT_TRUE(acrescimo->Valor().IsZero());
    // Index 2 is item 3, whose dialog was cancelled: nothing was sent to the store.
    EXPECT_TRUE(ItemGravado(2).Desconto.IsZero());

    FSelecionada.clear();
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Retome uma venda comercial para aplicar desconto ao item.");
    EXPECT_TRUE(tela.isVisible());  // open for further items until "Voltar"
}

// Checks the order of the cancellation: authorisation, question, command, and then the repeat
// after a lost answer and a sale that changes in the middle.
TEST_F(DialogosItemTest, CancelamentoPedeAutorizacaoDepoisConfirmacao) {
    TRespostasMensagens respostas;
    bool autorizar = false;
    QStringList ordem;
    TContextoTelaCancelarItem c;
    c.ItensCupom = [this] { return Itens(); };
    c.EstiloCancelado = {QStringLiteral("#FF0000"), true};
    c.VendaSelecionada = [this] { return FSelecionada; };
    c.Autorizar = [&] {
        // Notes how many messages had been shown when the authorisation was requested. A count of
        // 0 in both entries means that the question came later.
        ordem << QStringLiteral("autorizar:%1").arg(respostas.Textos().size());
        return autorizar;
    };
    c.Cancelar = [this](const QString& v, int n, int32_t p) { FServico->CancelarItemSelecionado(v, n, p); };
    c.AtualizarVenda = [this] { ++FAtualizacoes; };
    TFrmCupomItemCancelar tela(nullptr, c);
    tela.show();
    EXPECT_EQ(tela.windowTitle(), "Cancelar item");
    EXPECT_TRUE(tela.Lista->gridItens->isColumnHidden(4));  // "ST"

    ASSERT_TRUE(tela.Lista->SelecionarItem(2));
    Clicar(&tela, "btnConfirmar");  // not authorised: nothing asked, nothing done
    EXPECT_TRUE(respostas.Textos().isEmpty());
    autorizar = true;
    // The answer is queued before the click, because the question is asked and answered within it.
    respostas.Responder(Mensagens::mrNo);
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "Confirma o cancelamento do item \"002\"");
    EXPECT_FALSE(ItemGravado(1).Cancelado);
    EXPECT_EQ(ordem, (QStringList{"autorizar:0", "autorizar:0"}));  // authorisation before the question
    respostas.Responder(Mensagens::mrYes);
    Clicar(&tela, "btnConfirmar");
    EXPECT_TRUE(ItemGravado(1).Cancelado);
    EXPECT_TRUE(tela.OcorreuCancelamento());
    // The grid was loaded again after the cancellation and the same item is still the current row.
    EXPECT_TRUE(tela.Lista->LinhaAtual()->Cancelado);
    // The cancelled row takes the window's cancelled ink and strike-out; the others do not.
    const QAbstractItemModel* modelo = tela.Lista->gridItens->model();
    // Model rows start at zero, so row 1 is item 2, the one just cancelled.
    EXPECT_EQ(modelo->index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
    EXPECT_TRUE(modelo->index(1, 3).data(Qt::FontRole).value<QFont>().strikeOut());
    // Row 0 is not cancelled: the model gives no font at all and the view uses its own.
    EXPECT_FALSE(modelo->index(0, 3).data(Qt::FontRole).isValid());
    // No answer is queued, since an item already cancelled is refused without the question.
    Clicar(&tela, "btnConfirmar");
    EXPECT_EQ(respostas.Ultimo(), "O item selecionado já se encontra cancelado.");

    // A lost answer: the error is shown, the repeat cancels under the same key, once.
    ASSERT_TRUE(tela.Lista->SelecionarItem(3));
    // Loses the answer of the next command, after the store has carried it out.
    FPerdida->PerderRespostas(1);
    respostas.Responder(Mensagens::mrYes);
    Clicar(&tela, "btnConfirmar");
    // The message window shows the "<br>" of the text as a line break.
    EXPECT_TRUE(respostas.Ultimo().startsWith("Ocorreu o seguinte erro ao cancelar o item: \n"));
    // The error skips the reload, so the grid still offers the item and the operator can repeat
    // the cancellation.
    EXPECT_FALSE(tela.Lista->LinhaAtual()->Cancelado);  // the grid did not see the outcome
    respostas.Responder(Mensagens::mrYes);
    Clicar(&tela, "btnConfirmar");
    EXPECT_TRUE(ItemGravado(2).Cancelado);
    // The key depends on the item and not on the attempt, so both attempts share one stored
    // command.
    EXPECT_EQ(Comandos("CANCELAR_ITEM:I3"), 1);

    // The selection changes while the operator confirms.
    ASSERT_TRUE(tela.Lista->SelecionarItem(1));
    c.Autorizar = nullptr;
    respostas.Responder(Mensagens::mrYes);
    // Builds the second dialog's context in place: a copy of c whose authorisation switches the
    // selected sale to V2. The switch thus happens after the row of V1 was chosen and before the
    // command is sent.
    TFrmCupomItemCancelar outra(nullptr, [&] {
        TContextoTelaCancelarItem x = c;
        x.Autorizar = [this] {
            FSelecionada = "V2";
            return true;
        };
        return x;
    }());
    ASSERT_TRUE(outra.Lista->SelecionarItem(1));
    Clicar(&outra, "btnConfirmar");
    // The dialog compares the sale again before cancelling, so the item of V1 stays as it was and
    // nothing is cancelled in V2.
    EXPECT_EQ(respostas.Ultimo(), "Ocorreu o seguinte erro ao cancelar o item: \nVenda selecionada mudou");
    EXPECT_FALSE(ItemGravado(0).Cancelado);

    // Without a sale the count is refused with an error; with one, the result is what the given
    // function returns.
    EXPECT_RECUSA((void)QuantidadeItensParaCancelar(QString(), [] { return 3; }), EVenda,
                  "Selecione uma venda persistida para cancelar itens");
    EXPECT_EQ(QuantidadeItensParaCancelar("V1", [] { return 3; }), 3);
}

// Covers the two ways out of the note dialog: confirming returns the text, cancelling returns no
// value.
TEST_F(DialogosItemTest, ObservacaoDoItem) {
    AoAbrir<TFrmObservacaoItem>([](TFrmObservacaoItem* t) {
        EXPECT_EQ(t->windowTitle(), "Observação do item");
        // Ten characters more than the limit: the note comes back cut to 300 and is not refused.
        t->memObservacao->setPlainText(QString(310, u'x'));
        Clicar(t, "btnConfirmar");
    });
    const auto nota = TFrmObservacaoItem::Exibir(nullptr);
    ASSERT_TRUE(nota);
    EXPECT_EQ(nota->size(), 300);
    AoAbrir<TFrmObservacaoItem>([](TFrmObservacaoItem* t) {
        // Typed before the cancel, so the missing result shows that the text was discarded, not
        // that there was none.
        t->memObservacao->setPlainText("sem cebola");
        Clicar(t, "btnCancelar");
    });
    EXPECT_FALSE(TFrmObservacaoItem::Exibir(nullptr));
}

} // namespace
