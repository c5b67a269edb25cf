// Item entry at the real checkout window over a test database: a typed line
// becomes one item in the stored sale, the grid and the totals of the window
// show it; refusals reach the operator with the field cleared.
#include <QHeaderView>
#include <QLineEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>

#include "checkout/GradeItensCupom.h"
#include "checkout/entrada/EntradaItemCheckout.h"
#include "checkout/tests/TelaTeste.h"
#include "foundation/messages/Dialogo.h"
#include "sale/InclusaoItemCheckout.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::Apresentacao;
using namespace Kestro::PDV::Apresentacao::Teste;
using Kestro::Mensagens::TfrmMensagemVCL;

namespace {

class EntradaTelaPrincipal : public FixtureTela {
protected:
    void Preparar() {
        FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
        FAmbiente->Sql(QStringLiteral("update TB_PRODUTO set ALIQUOTA_TIPO = 'T ', ALIQUOTA_VALOR = 18, TIPO_PRODUCAO = 'T'"));
        FAmbiente->Sql(QStringLiteral("insert into TB_PRODUTO_EAN (ID_PRODUTO, EAN) values (10, '7891000100103')"));
    }
    // Types the line in the window's entry field and presses Enter.
    void Ler(TFrmKestroVevUVU& tela, const QString& linha) {
        QTest::keyClicks(tela.Digitacao(), linha);
        QTest::keyClick(tela.Digitacao(), Qt::Key_Return);
    }
};

TEST_F(EntradaTelaPrincipal, LinhaDigitadaViraItemNaGradeENosTotais) {
    Preparar();
    const QString venda = FAmbiente->AbrirVenda();
    TFrmKestroVevUVU& tela = Mostrar();
    ASSERT_NE(tela.EntradaItem(), nullptr);
    Ler(tela, QStringLiteral("3*7891000100103"));
    const Vendas::TDadosVenda dados = FAmbiente->Servico->Recuperar(venda);
    ASSERT_EQ(dados.Itens.size(), 1);
    EXPECT_EQ(dados.Itens[0].IDProduto, 10);
    EXPECT_EQ(dados.Itens[0].Codigo, QStringLiteral("7891000100103"));
    auto* grade = Filho<QTableView>("gridItens");
    ASSERT_EQ(grade->model()->rowCount(), 1);
    EXPECT_EQ(grade->model()->index(0, 0).data().toString(), QStringLiteral("3"));
    EXPECT_EQ(grade->currentIndex().row(), 0);
    EXPECT_EQ(Texto("lblSubtotal"), QStringLiteral("R$ 30,00"));
    EXPECT_TRUE(tela.Digitacao()->text().isEmpty());
    EXPECT_TRUE(tela.Digitacao()->isEnabled());

    // A refusal: the operator's message, nothing sold, the field cleared.
    QString texto;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
        texto = TextoMensagem(m);
        Responder(m, true);
    });
    Ler(tela, QStringLiteral("1,5*10"));
    EXPECT_TRUE(texto.contains(QStringLiteral("O produto não permite a venda fracionada."))) << texto.toStdString();
    EXPECT_EQ(FAmbiente->Servico->Recuperar(venda).Itens.size(), 1);
    EXPECT_TRUE(tela.Digitacao()->text().isEmpty());
}

// The grid keeps the rows that did not change and shows what a window
// opened afresh on the same sale shows, after every kind of command the
// window issues (item, quantity, item cancelled, item and sale discount or
// surcharge, consumer), a catalogue change, and two writes seen at once.
// After one write of the store only the rows it wrote are read again.
TEST_F(EntradaTelaPrincipal, GradeAtualizadaIgualAUmaCargaDoZero) {
    Preparar();
    const QString venda = FAmbiente->AbrirVenda();
    const auto celulas = [](QAbstractItemModel* m) {
        QStringList r;
        for (int l = 0; l < m->rowCount(); ++l)
            for (int c = 0; c < m->columnCount(); ++c) {
                const QModelIndex i = m->index(l, c);
                r << i.data().toString() + u'|' + i.data(TModeloItensCupom::PapelCancelado).toString() + u'|' +
                         i.data(TModeloItensCupom::PapelItem).toString();
            }
        return r;
    };
    const auto valores = [](const Infraestrutura::TConsulta& itens) {
        QStringList r;
        for (const auto& linha : itens.Registros())
            for (int c = 0; c < linha.Colunas(); ++c)
                r << linha.NomeColuna(c) + u'=' + (linha.Nulo(c) ? QStringLiteral("<null>") : linha.Texto(c));
        return r;
    };
    TFrmKestroVevUVU& tela = Mostrar();
    // A second window opened on the same sale reads everything afresh.
    const auto conferir = [&](const char* passo) {
        SCOPED_TRACE(passo);
        std::unique_ptr<TFrmKestroVevUVU> fresca = FAmbiente->CriarTela();
        ASSERT_TRUE(fresca->CarregarProjecaoVenda(venda));
        EXPECT_EQ(celulas(Filho<QTableView>("gridItens")->model()),
                  celulas(fresca->findChild<QTableView*>(QStringLiteral("gridItens"))->model()));
        EXPECT_EQ(valores(tela.ItensCupom()), valores(fresca->ItensCupom()));
        fresca.reset();
        FAmbiente->Tela = &tela;
    };
    QAbstractItemModel* modelo = Filho<QTableView>("gridItens")->model();
    int reinicios = 0, inseridas = 0, alteradas = 0;
    QObject::connect(modelo, &QAbstractItemModel::modelReset, [&] { ++reinicios; });
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted,
                     [&](const QModelIndex&, int a, int b) { inseridas += b - a + 1; });
    QObject::connect(modelo, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& a, const QModelIndex& b) { alteradas += b.row() - a.row() + 1; });
    const auto relidas = [&] { return tela.ItensRelidos().Aberta() ? tela.ItensRelidos().Quantidade() : -1; };

    Ler(tela, QStringLiteral("7891000100103"));
    conferir("primeiro item");
    Ler(tela, QStringLiteral("2*20"));
    EXPECT_EQ(relidas(), 1) << "only the new row is read again";
    conferir("quantidade");
    Ler(tela, QStringLiteral("3*7891000100103"));
    EXPECT_EQ(relidas(), 1);
    EXPECT_EQ(reinicios, 1) << "only the first item starts the grid";
    EXPECT_EQ(inseridas, 2);
    EXPECT_EQ(alteradas, 0);
    EXPECT_EQ(Filho<QTableView>("gridItens")->currentIndex().row(), 2);
    conferir("terceiro item");
    const QStringList depoisDosItens = celulas(modelo);
    ASSERT_EQ(depoisDosItens.size(), 18);

    (void)FAmbiente->Servico->CancelarItemSelecionado(venda, 2, 20);
    FAmbiente->Selecao.Atualizar();
    EXPECT_EQ(relidas(), 1);
    EXPECT_EQ(reinicios, 1);
    EXPECT_EQ(alteradas, 1) << "only the cancelled row";
    EXPECT_NE(celulas(modelo), depoisDosItens);
    conferir("item cancelado");

    Vendas::TDadosVenda dados = FAmbiente->Servico->Recuperar(venda);
    (void)FAmbiente->Servico->DefinirAjusteItem(venda, QStringLiteral("AJUSTE-1"), dados.Itens[2].ID, dados.Revisao,
                                                Kestro::Currency::FromInt(2), Kestro::Currency());
    FAmbiente->Selecao.Atualizar();
    EXPECT_EQ(relidas(), 1);
    conferir("desconto no item");

    // A catalogue load between two commands: rows the next write does not touch show it too.
    FAmbiente->Sql(QStringLiteral("update TB_PRODUTO set DESCRICAO = 'NOVA DESCRICAO' where ID_PRODUTO = 10"));
    Ler(tela, QStringLiteral("20"));
    conferir("catalogo alterado");
    EXPECT_TRUE(celulas(modelo).join(u' ').contains(QStringLiteral("NOVA DESCRICAO")));

    (void)FAmbiente->Servico->DefinirAjusteGlobal(venda, QStringLiteral("AJUSTE-2"), Kestro::Currency(),
                                                  Kestro::Currency::FromInt(3));
    FAmbiente->Selecao.Atualizar();
    conferir("acrescimo na venda");

    Vendas::TConsumidorVenda consumidor;
    consumidor.Nome = QStringLiteral("Maria");
    consumidor.Documento = QStringLiteral("12345678909");
    (void)FAmbiente->Servico->IdentificarConsumidor(venda, QStringLiteral("CONSUMIDOR-1"), consumidor, -1);
    FAmbiente->Selecao.Atualizar();
    conferir("consumidor");

    Ler(tela, QStringLiteral("7891000100103"));
    conferir("item depois do acrescimo");

    // Two writes before one refresh: the rows are read in full.
    (void)FAmbiente->Servico->CancelarItemSelecionado(venda, 1, 10);
    dados = FAmbiente->Servico->Recuperar(venda);
    (void)FAmbiente->Servico->DefinirAjusteItem(venda, QStringLiteral("AJUSTE-3"), dados.Itens[3].ID, dados.Revisao,
                                                Kestro::Currency(), Kestro::Currency::FromInt(1));
    FAmbiente->Selecao.Atualizar();
    conferir("duas escritas");
    EXPECT_EQ(reinicios, 1);
}

// The grid paints only what changed (new rows, the rows whose selection or
// highlight moved, the strip its scroll uncovers): what is on screen after
// each command is what a repaint of the whole window draws, pixel by pixel.
TEST_F(EntradaTelaPrincipal, GradePintadaIgualAUmaPinturaCompleta) {
    Preparar();
    const QString venda = FAmbiente->AbrirVenda();
    TFrmKestroVevUVU& tela = Mostrar();
    auto* grade = Filho<QTableView>("gridItens");
    const QRect area(grade->mapTo(&tela, QPoint(0, 0)), grade->size());
    const auto conferir = [&](const QString& passo) {
        SCOPED_TRACE(passo.toStdString());
        Processar();
        // What the window's painting left on screen, and the same area drawn afresh.
        const QImage pintada = tela.screen()
                                   ->grabWindow(tela.winId(), area.x(), area.y(), area.width(), area.height())
                                   .toImage()
                                   .convertToFormat(QImage::Format_RGB32);
        const QImage completa = tela.grab(area).toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(pintada.size(), completa.size());
        EXPECT_TRUE(pintada == completa) << "stale pixels in the grid";
        const QModelIndex ultima = grade->model()->index(grade->model()->rowCount() - 1, 0);
        EXPECT_TRUE(grade->viewport()->rect().contains(grade->visualRect(ultima))) << "the last item in sight";
    };
    const int visiveis = grade->viewport()->height() / grade->verticalHeader()->defaultSectionSize();
    ASSERT_GT(visiveis, 2);
    Ler(tela, QStringLiteral("7891000100103"));
    conferir(QStringLiteral("primeiro item"));
    // Two rows in one refresh below the last, the selection on the second: the first is painted too.
    (void)FAmbiente->Servico->AdicionarItem(venda, QStringLiteral("ITEM-A"),
                                            Vendas::Teste::ItemFiscal("IA", "1", "10"));
    (void)FAmbiente->Servico->AdicionarItem(venda, QStringLiteral("ITEM-B"),
                                            Vendas::Teste::ItemFiscal("IB", "1", "10"));
    FAmbiente->Selecao.Atualizar();
    conferir(QStringLiteral("duas linhas de uma vez"));
    // Up to a full grid and past it: the rows scroll up one at a time.
    for (int i = 4; i <= visiveis + 2; ++i) {
        Ler(tela, i % 3 == 0 ? QStringLiteral("2*20") : QStringLiteral("7891000100103"));
        conferir(QStringLiteral("item %1").arg(i));
    }
    ASSERT_GT(grade->verticalScrollBar()->value(), 0);

    (void)FAmbiente->Servico->CancelarItemSelecionado(venda, visiveis, visiveis % 3 == 0 ? 20 : 10);
    FAmbiente->Selecao.Atualizar();
    conferir(QStringLiteral("item cancelado"));
    Vendas::TDadosVenda dados = FAmbiente->Servico->Recuperar(venda);
    (void)FAmbiente->Servico->DefinirAjusteItem(venda, QStringLiteral("AJUSTE-1"), dados.Itens[visiveis + 1].ID,
                                                dados.Revisao, Kestro::Currency::FromInt(2), Kestro::Currency());
    FAmbiente->Selecao.Atualizar();
    conferir(QStringLiteral("desconto no item"));
    FAmbiente->Sql(QStringLiteral("update TB_PRODUTO set DESCRICAO = 'NOVA DESCRICAO' where ID_PRODUTO = 10"));
    Ler(tela, QStringLiteral("20"));
    conferir(QStringLiteral("catalogo alterado"));
}

TEST_F(EntradaTelaPrincipal, SemServicoDeVendasALeituraFicaPendente) {
    Preparar();
    FAmbiente->AjustarRegistros = [](TRegistrosTelaPrincipal& r) { r.Edicao.AdicionarItem = nullptr; };
    (void)FAmbiente->AbrirVenda();
    TFrmKestroVevUVU& tela = Mostrar();
    QString texto;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
        texto = TextoMensagem(m);
        Responder(m, true);
    });
    Ler(tela, QStringLiteral("10"));
    EXPECT_TRUE(texto.contains(QStringLiteral("Servico"))) << texto.toStdString();
    ASSERT_NE(tela.EntradaItem()->Inclusao(), nullptr);
    EXPECT_TRUE(tela.EntradaItem()->Inclusao()->Pendente());
}

} // namespace
