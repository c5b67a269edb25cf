// Item entry at the checkout on real widgets over the real sale store and
// catalogue: typed and scanned lines, scale labels, the price check, the
// scale, the reading's discount, and the retained command of an inclusion
// whose answer was lost.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "checkout/entrada/TelaAjusteLeitura.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "checkout/entrada/tests/CatalogoTeste.h"
#include "checkout/entrada/tests/JanelaEntradaTeste.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "sale/KacInStore.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;
using Kestro::PDV::Teste::AoAbrir;
using Kestro::PDV::Teste::TRespostasMensagens;
using Vendas::Teste::M;

namespace {

// The 12 digits followed by their check digit (or, with errado, by another one).
QString Etiqueta(const QString& doze, bool errado = false) {
    for (int d = 0; d <= 9; ++d)
        if (DigitoEAN13Valido(doze + QString::number(d))) return doze + QString::number(errado ? (d + 1) % 10 : d);
    return {};
}

class EntradaItemTest : public PDV::Teste::FixtureEntrada {
protected:
    void SetUp() override {
        FixtureEntrada::SetUp();
        FServico->Abrir("V1", "AB-V1", Vendas::Teste::Terminal, Vendas::Teste::Operador, 1);
        FJanela = std::make_unique<PDV::Teste::TJanelaEntradaTeste>(FServico, FLoja.Conexao, FBanco.Parametros());
        FJanela->Selecionada = "V1";
        FJanela->show();
    }
    TDadosVenda Venda() { return FServico->Recuperar("V1"); }
    QList<TItemVenda> Vivos() {
        QList<TItemVenda> r;
        for (const auto& i : Venda().Itens)
            if (!i.Cancelado) r << i;
        return r;
    }
    int ComandosItem() { return Contar("TB_PDV_COMANDO", "CHAVE starting with 'ITEM-'"); }

    std::unique_ptr<PDV::Teste::TJanelaEntradaTeste> FJanela;
};

TEST_F(EntradaItemTest, QuantidadeVezesCodigoVendeEAtualizaGradeETotais) {
    TRespostasMensagens respostas;
    FJanela->Cliente->SetNome("  MARIA DA SILVA ");
    FJanela->Ler("3*" + PDV::Teste::EANArroz);
    EXPECT_TRUE(respostas.Textos().isEmpty()) << respostas.Ultimo().toStdString();
    ASSERT_EQ(Venda().Itens.size(), 1);
    const TItemVenda item = Venda().Itens[0];
    EXPECT_EQ(item.IDProduto, 789);
    EXPECT_EQ(item.Codigo, PDV::Teste::EANArroz);
    EXPECT_EQ(item.Quantidade, M("3"));
    EXPECT_EQ(item.Unitario, M("5.49"));
    EXPECT_EQ(item.ID, "ITEM-1");  // the command key
    EXPECT_EQ(item.Arredondamento, "A");
    EXPECT_EQ(item.AliquotaTipo, "T");
    EXPECT_EQ(item.AliquotaValor, M("18"));
    EXPECT_EQ(ComandosItem(), 1);
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 1);
    // The grid was reloaded and the new row highlighted; the totals repainted.
    ASSERT_EQ(FJanela->Grade->model()->rowCount(), 1);
    EXPECT_EQ(FJanela->Grade->model()->index(0, 2).data().toString(), "3");
    EXPECT_EQ(FJanela->Grade->currentIndex().row(), 0);
    EXPECT_EQ(FJanela->Realces, 1);
    EXPECT_EQ(FJanela->Total->text(), "R$ 16,47");
    EXPECT_EQ(FJanela->Subtotal->text(), "R$ 16,47");
    EXPECT_EQ(FJanela->Quantidade->text(), "3 UN");
    EXPECT_EQ(FJanela->Unitario->text(), "R$ 5,49");
    EXPECT_EQ(FJanela->Informacao->text(), "MARIA DA SILVA");
    EXPECT_EQ(FJanela->Entrada->UltimoItem(), "789");
    EXPECT_TRUE(FJanela->Digitacao->text().isEmpty());
    EXPECT_TRUE(FJanela->Digitacao->isEnabled());
    EXPECT_TRUE(FJanela->isEnabled());
    EXPECT_FALSE(FJanela->Entrada->Inclusao()->Pendente());

    // "2,5" typed with a point; a second "*" is ignored; the weighed cheese takes a fraction.
    FJanela->Ler("2.5**456");
    ASSERT_EQ(Venda().Itens.size(), 2);
    EXPECT_EQ(Venda().Itens[1].Quantidade, M("2.5"));
    EXPECT_EQ(FJanela->Quantidade->text(), "2,500 KG");
    EXPECT_EQ(FJanela->Subtotal->text(), "R$ 78,19");  // 16,47 + 61,72 (2,5 x 24,69 = 61,725, to the even cent)
    // A package EAN counts its multiplier.
    FJanela->Ler("2*" + PDV::Teste::EANCaixaLeite);
    EXPECT_EQ(Venda().Itens[2].Quantidade, M("6"));
}

TEST_F(EntradaItemTest, RecusasDaLeituraEmOrdem) {
    TRespostasMensagens respostas;
    FJanela->PedirObservacao = false;
    const struct {
        QString Linha;
        const char* Mensagem;
    } Casos[] = {
        {"1,5*123", "O produto não permite a venda fracionada."},
        {"9999", "Código de produto \"9999\" digitado não cadastrado."},
        {"7891000100109", "Código de produto \"7891000100109\" digitado não cadastrado."},  // no check digit test
        {"123456789012345", "Código do produto digitado \"123456789012345\" inválido."},
        {"126", "Produto 126 ARROZ ANTIGO está INATIVO. Selecione outro produto ou peça ao responsável para "
                "conferir o cadastro na retaguarda e atualizar a carga."},
        {"0*123", "A quantidade vendida dever ser maior que 0(zero)."},
        {Etiqueta("204560004560", true), "Digito verificador do código EAN13 inválido!"},
    };
    for (const auto& c : Casos) {
        respostas.Limpar();
        FJanela->Ler(c.Linha);
        EXPECT_EQ(respostas.Textos(), QStringList{QString::fromUtf8(c.Mensagem)}) << c.Linha.toStdString();
        EXPECT_TRUE(FJanela->Digitacao->text().isEmpty());
    }
    EXPECT_TRUE(Venda().Itens.isEmpty());
    EXPECT_FALSE(FJanela->Entrada->Inclusao());  // nothing was ever prepared

    // Stock enforced, and the terminal's state refused before anything else.
    FJanela->BloquearEstoque = true;
    respostas.Limpar();
    FJanela->Ler("101*123");
    EXPECT_EQ(respostas.Ultimo(), "Estoque insuficiente para 123 - SABONETE. Quantidade solicitada 101, disponível "
                                  "100. Reduza a quantidade ou confira o estoque na retaguarda.");
    FJanela->RecusaEstado = "Abra o dia antes de vender";
    FJanela->Ler("123");
    EXPECT_EQ(respostas.Ultimo(), "Abra o dia antes de vender");
    FJanela->RecusaEstado.clear();
    // The reading's discount may not reach the item's total.
    FJanela->Desconto->SetTipo(Comercial::TTipoValorComercial::tvValor);
    FJanela->Desconto->SetValor(M("2.35"));
    FJanela->Ler("123");
    EXPECT_EQ(respostas.Ultimo(),
              "Valor do desconto \"2,35\" deve ser menor que o valor total da mercadoria \"2,35\".");
    EXPECT_TRUE(Venda().Itens.isEmpty());
}

TEST_F(EntradaItemTest, EtiquetasDeBalanca) {
    TRespostasMensagens respostas;
    // Weight label: 4,560 kg of cheese at 24,69.
    FJanela->Ler(Etiqueta("204560004560"));
    ASSERT_EQ(Vivos().size(), 1) << respostas.Ultimo().toStdString();
    EXPECT_EQ(Vivos()[0].IDProduto, 456);
    EXPECT_EQ(Vivos()[0].Quantidade, M("4.56"));
    EXPECT_EQ(Vivos()[0].Unitario, M("24.69"));
    EXPECT_EQ(Vivos()[0].Total(), M("112.59"));
    // A registered EAN with the scale's prefix is no label.
    Sql("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (123, :E)", {{"E", Etiqueta("201230000000")}});
    FJanela->Ler(Etiqueta("201230000000"));
    EXPECT_EQ(Vivos().last().IDProduto, 123);
    EXPECT_EQ(Vivos().last().Quantidade, M("1"));
    // A bread sold by unit whose label weight field counts pieces.
    FJanela->Ler(Etiqueta("204570000005"));
    EXPECT_EQ(Vivos().last().IDProduto, 457);
    EXPECT_EQ(Vivos().last().Quantidade, M("5"));
    EXPECT_EQ(Vivos().last().Unitario, M("0.5"));

    // Total labels: 123,45 pays 5 kg; a label for a product sold by unit keeps the decoded quantity.
    FJanela->MascaraEtiqueta = "2CCCCTTTTTTTD";
    FJanela->Ler(Etiqueta("204560012345"));
    EXPECT_EQ(Vivos().last().IDProduto, 456);
    EXPECT_EQ(Vivos().last().Quantidade, M("5"));
    FJanela->Ler(Etiqueta("204570000250"));  // 2,50 of bread at 0,50: 5 units
    EXPECT_EQ(Vivos().last().IDProduto, 457);
    EXPECT_EQ(Vivos().last().Quantidade, M("5"));
    // No price: the price refusal comes before the label's total is divided by it.
    respostas.Limpar();
    const int antes = int(Venda().Itens.size());
    FJanela->Ler(Etiqueta("204580004560"));
    EXPECT_EQ(respostas.Textos(), QStringList{"O produto 458 QUEIJO SEM PRECO está sem valor de venda válido (R$ "
                                              "0,00). Confira o preço de venda no cadastro da retaguarda e atualize a "
                                              "carga do PDV."});
    EXPECT_EQ(Venda().Itens.size(), antes);
}

TEST_F(EntradaItemTest, RespostaPerdidaRepetidaVendeUmaVez) {
    TRespostasMensagens respostas;
    FPerdida->PerderRespostas(1);
    FJanela->Ler("2*" + PDV::Teste::EANArroz);
    EXPECT_TRUE(respostas.Ultimo().contains("connection lost")) << respostas.Ultimo().toStdString();
    ASSERT_TRUE(FJanela->Entrada->Inclusao()->Pendente());
    EXPECT_EQ(ComandosItem(), 1);  // committed, though the window never heard of it
    EXPECT_EQ(FJanela->Grade->model()->rowCount(), 0);
    // The same line again confirms the pending inclusion: nothing new is sold.
    respostas.Limpar();
    FJanela->Ler("2*" + PDV::Teste::EANArroz);
    EXPECT_TRUE(respostas.Textos().isEmpty());
    EXPECT_EQ(Venda().Itens.size(), 1);
    EXPECT_EQ(ComandosItem(), 1);
    EXPECT_EQ(FPerdida->Alteracoes(), 2);
    EXPECT_EQ(FJanela->Grade->model()->rowCount(), 1);
    EXPECT_FALSE(FJanela->Entrada->Inclusao()->Pendente());

    // Lost again; another line first confirms the pending one, then sells itself.
    FPerdida->PerderRespostas(1);
    FJanela->Ler("123");
    EXPECT_TRUE(FJanela->Entrada->Inclusao()->Pendente());
    FJanela->Ler("456");
    ASSERT_EQ(Venda().Itens.size(), 3);
    EXPECT_EQ(Venda().Itens[1].IDProduto, 123);
    EXPECT_EQ(Venda().Itens[2].IDProduto, 456);
    EXPECT_EQ(ComandosItem(), 3);
}

TEST_F(EntradaItemTest, ConsultaDePrecoSemVendaSelecionada) {
    TRespostasMensagens respostas;
    FJanela->Selecionada.clear();
    FJanela->Ler("1,5*" + PDV::Teste::EANArroz);
    EXPECT_TRUE(Venda().Itens.isEmpty());
    EXPECT_TRUE(FJanela->ConsultandoPreco);  // no sale shown: the mode stays
    EXPECT_EQ(FJanela->ProdutoConsulta->text(), "ARROZ TIPO 1");
    EXPECT_EQ(FJanela->Instrucao->text(), "Bipe outro produto ou pressione Esc para sair.");
    EXPECT_EQ(FJanela->Quantidade->text(), "1 UN");  // a product sold by unit shows one unit
    EXPECT_EQ(FJanela->Unitario->text(), "R$ 5,49");
    EXPECT_EQ(FJanela->Total->text(), "R$ 5,49");
    EXPECT_TRUE(FJanela->PainelValores->isVisible());
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Escape);
    EXPECT_FALSE(FJanela->ConsultandoPreco);

    // With a sale shown, one price check and back to selling.
    FJanela->Selecionada = "V1";
    FJanela->ConsultandoPreco = true;
    FJanela->Ler("456");
    EXPECT_EQ(FJanela->Instrucao->text(), "Próxima leitura registra na venda. Ctrl+C para consultar novamente.");
    EXPECT_EQ(FJanela->Unitario->text(), "R$ 24,69");
    EXPECT_FALSE(FJanela->ConsultandoPreco);
    EXPECT_TRUE(Venda().Itens.isEmpty());
    FJanela->Ler("456");
    EXPECT_EQ(Venda().Itens.size(), 1);
    EXPECT_FALSE(FJanela->PainelValores->isVisible());  // selling hides the card's values
}

TEST_F(EntradaItemTest, TeclasDeComandoEBalanca) {
    TRespostasMensagens respostas;
    // "+" inside a description is a character; on a code line it opens the reading's surcharge.
    QTest::keyClicks(FJanela->Digitacao, "ARROZ+");
    EXPECT_EQ(FJanela->Digitacao->text(), "ARROZ+");
    FJanela->Digitacao->clear();
    FJanela->SupervisorAutoriza = false;
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Plus);
    EXPECT_TRUE(FJanela->Digitacao->text().isEmpty());
    FJanela->SupervisorAutoriza = true;
    AoAbrir<Apresentacao::TFrmProdutoDesconto>([](Apresentacao::TFrmProdutoDesconto* t) {
        t->cbxTipo->setCurrentIndex(1);
        t->edtValor->setText("0,35");
        t->ckbFixar->setChecked(true);
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Minus);
    EXPECT_EQ(FJanela->Desconto->Valor(), M("0.35"));
    AoAbrir<Apresentacao::TFrmProdutoAcrescimo>([](Apresentacao::TFrmProdutoAcrescimo* t) {
        t->cbxTipo->setCurrentIndex(1);
        t->edtValor->setText("0,10");
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Plus);
    EXPECT_EQ(FJanela->Acrescimo->Valor(), M("0.1"));
    // The fixed discount survives the item; the surcharge does not.
    FJanela->Ler("123");
    ASSERT_EQ(Venda().Itens.size(), 1);
    EXPECT_EQ(Venda().Itens[0].Desconto, M("0.35"));
    EXPECT_EQ(Venda().Itens[0].Acrescimo, M("0.1"));
    EXPECT_EQ(FJanela->Desconto->Valor(), M("0.35"));
    EXPECT_TRUE(FJanela->Acrescimo->Valor().IsZero());
    FJanela->Desconto->Clear();

    // "/" without a scale, then with one: the weight becomes the quantity of the next reading.
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Slash);
    EXPECT_EQ(respostas.Ultimo(), "Não foi configurado nenhum modelo de balança para ser utilizado.");
    FJanela->BalancaConfigurada = true;
    FJanela->Peso = 0;
    FJanela->UltimaLeitura = -1;
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Slash);
    EXPECT_EQ(respostas.Ultimo(),
              "Ocorreu o seguinte erro ao tentar obter o peso na balança:\n\nTimeOut!\nColoque o produto sobre a "
              "Balança!");
    FJanela->Peso = 1.25;
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Slash);
    EXPECT_EQ(FJanela->Digitacao->text(), "1,25*");
    FJanela->Ler("456");
    EXPECT_EQ(Venda().Itens.last().Quantidade, M("1.25"));

    // Insert pastes the digits of the clipboard only.
    QApplication::clipboard()->setText(" 789-100 0103 ");
    QTest::keyClick(FJanela->Digitacao, Qt::Key_Insert);
    EXPECT_EQ(FJanela->Digitacao->text(), "7891000103");
}

TEST_F(EntradaItemTest, GradeCodigoAmbiguoEObservacao) {
    TRespostasMensagens respostas;
    // A reference of two products: the exact-code search chooses.
    AoAbrir<TFrmProdutoBusca>([](TFrmProdutoBusca* t) {
        QTest::keyClick(t->edtDescricaoProduto, Qt::Key_Return);
        QTest::keyClick(t->edtDescricaoProduto, Qt::Key_Down);
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    FJanela->Ler("2*" + PDV::Teste::ReferenciaDupla);
    ASSERT_EQ(Venda().Itens.size(), 1) << respostas.Ultimo().toStdString();
    EXPECT_EQ(Venda().Itens[0].IDProduto, 60);
    EXPECT_EQ(Venda().Itens[0].Quantidade, M("2"));
    // Cancelling the search sells nothing and says nothing.
    AoAbrir<TFrmProdutoBusca>([](TFrmProdutoBusca* t) { t->findChild<QPushButton*>("btnCancelar")->click(); });
    FJanela->Ler(PDV::Teste::ReferenciaDupla);
    EXPECT_EQ(Venda().Itens.size(), 1);
    EXPECT_TRUE(respostas.Textos().isEmpty());

    // A product with grid: its dialog gives the quantity and the variations. The
    // window takes no click while the reading runs; the dialog works.
    int cliques = 0;
    auto* outro = new QPushButton(QStringLiteral("Outro comando"), FJanela.get());
    outro->show();
    QObject::connect(outro, &QPushButton::clicked, [&] { ++cliques; });
    AoAbrir<TFrmProdutoGrade>([&](TFrmProdutoGrade* t) {
        QTest::mouseClick(outro, Qt::LeftButton);
        EXPECT_EQ(cliques, 0);
        t->gridGrade->model()->setData(t->gridGrade->model()->index(0, 3), "2");
        t->gridGrade->model()->setData(t->gridGrade->model()->index(1, 3), "1");
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    FJanela->Ler("40");
    ASSERT_EQ(Venda().Itens.size(), 2);
    EXPECT_EQ(Venda().Itens[1].Quantidade, M("3"));
    EXPECT_EQ(Venda().Itens[1].Grade, (QList<TGradeItemVenda>{{401, M("2")}, {402, M("1")}}));
    QTest::mouseClick(outro, Qt::LeftButton);
    EXPECT_EQ(cliques, 1);
    AoAbrir<TFrmProdutoGrade>([](TFrmProdutoGrade* t) { t->findChild<QPushButton*>("btnCancelar")->click(); });
    FJanela->Ler("40");
    EXPECT_EQ(respostas.Ultimo(),
              "Produto possui grade, para continuar informe a quantidade de cada item que deseja vender na grade.");

    // A kitchen product asks its note when the terminal asks notes.
    Sql("update TB_PRODUTO set IMPRIME_COZINHA = 'S' where ID_PRODUTO = 123");
    FJanela->PedirObservacao = true;
    AoAbrir<Apresentacao::TFrmObservacaoItem>([](Apresentacao::TFrmObservacaoItem* t) {
        t->memObservacao->setPlainText("sem cebola");
        t->findChild<QPushButton*>("btnConfirmar")->click();
    });
    FJanela->Ler("123");
    EXPECT_EQ(Venda().Itens.last().Observacao, "sem cebola");
    FJanela->Ler("789");  // not a kitchen product: no note asked
    EXPECT_EQ(Venda().Itens.last().Observacao, "");
}

} // namespace
