// The F3 product search on the real widgets over the real catalogue: the
// pause before searching, keys, confirmation, exact-code mode, and pictures
// read in the background from a back-office database.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThread>
#include <QTimer>

#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/tests/CatalogoTeste.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "checkout/entrada/tests/RetaguardaTeste.h"
#include "foundation/messages/Tipos.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

namespace {

// The real reader, counting what the dialog asks of it.
class TLeitorContado final : public IImagemProdutoAsync {
public:
    explicit TLeitorContado(std::shared_ptr<IImagemProdutoAsync> real) : FReal(std::move(real)) {}
    // Records the product before passing the request on, so Pedidos keeps the order in which the
    // dialog asked.
    quint64 Solicitar(int32_t p) override {
        Pedidos << p;
        return FReal->Solicitar(p);
    }
    void Cancelar() override { FReal->Cancelar(); }
    bool Obter(int32_t p, QByteArray& d, QString& e, quint64 v) override { return FReal->Obter(p, d, e, v); }
    void Encerrar() override {
        ++Encerramentos;
        FReal->Encerrar();
    }
    QList<int32_t> Pedidos;
    int Encerramentos = 0;

private:
    std::shared_ptr<IImagemProdutoAsync> FReal;
};

// Adds to the catalogue a product query, a back-office database with pictures and counters for
// what the dialog asks through its context.
class BuscaProdutoTest : public PDV::Teste::FixtureEntrada {
protected:
    void SetUp() override {
        // The base goes first because it fills the register that the query reads.
        FixtureEntrada::SetUp();
        FConsulta = std::make_shared<TConsultaProdutoFireDAC>(FLoja.Conexao);
        // Product 50 gets a picture that decodes and 60 gets bytes that do not. Product 789 gets
        // none, so the three rows found by "arroz" cover the three outcomes.
        FRetaguarda.Imagem(50, PDV::Teste::ImagemPNG(20, 10, Qt::green));
        FRetaguarda.Imagem(60, "isto nao e um png");
    }
    // Builds the dialog's context with callbacks into this fixture, so a dialog made from it must
    // not outlive the test. The flag is captured by value, as it is a parameter that ends with
    // this call.
    TContextoBuscaProduto Contexto(bool imagens) {
        TContextoBuscaProduto c;
        c.Consulta = FConsulta;
        c.AtualizarCadastros = [this] { ++FAtualizacoes; };
        c.PermiteImagem = [imagens] { return imagens; };
        // The reader is made when the dialog calls this, not when the context is built. FLeitor
        // therefore stays null in a test where no reader was wanted.
        c.CriarLeitorImagem = [this] {
            FLeitor = std::make_shared<TLeitorContado>(CriarImagemProdutoAsync(FRetaguarda.Parametros()));
            return FLeitor;
        };
        return c;
    }
    // The ids in grid order, so comparisons cover sorting too.
    static QList<int32_t> Ids(const TFrmProdutoBusca& t) {
        QList<int32_t> r;
        for (const auto& l : t.Linhas()) r << l.IDProduto;
        return r;
    }
    // Waits until cond holds, processing events (at most 3 s).
    static bool Ate(const std::function<bool()>& cond) {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < 3000) QTest::qWait(5);
        // Evaluates the condition once more, so one that became true during the last wait still
        // counts.
        return cond();
    }

    std::shared_ptr<TConsultaProdutoFireDAC> FConsulta;
    Kestro::Teste::TRetaguardaTeste FRetaguarda;
    // Shared with the dialog, so the counts can still be read after the dialog has released its
    // reader.
    std::shared_ptr<TLeitorContado> FLeitor;
    int FAtualizacoes = 0;
};

// Follows one dialog from the empty grid to the confirmed product. The steps depend on each other:
// the row left current by one group of keys is the start of the next.
TEST_F(BuscaProdutoTest, PausaTeclasEConfirmacao) {
    TFrmProdutoBusca tela(nullptr, Contexto(false));
    EXPECT_EQ(FAtualizacoes, 1);
    EXPECT_EQ(tela.windowTitle(), "Buscar produto");
    EXPECT_EQ(tela.lblGridVazio->text(), "Digite a descrição para buscar produtos.");
    tela.show();
    // Confirming is disabled while there is no product to take.
    EXPECT_FALSE(tela.findChild<QPushButton*>("btnConfirmar")->isEnabled());

    // "ar", then "arr" before the pause ends: one search, for the last text.
    QTest::keyClicks(tela.edtDescricaoProduto, "ar");
    EXPECT_TRUE(tela.tmrPesquisar->isActive());
    EXPECT_EQ(tela.lblGridVazio->text(), "Aguardando digitacao...");
    QTest::qWait(150);
    QTest::keyClicks(tela.edtDescricaoProduto, "r");
    EXPECT_GT(tela.tmrPesquisar->remainingTime(), 200);  // restarted by the last key
    // By now 350 ms have passed since the first letters, yet there is still no row, which shows
    // that the pause counts from the last key and that "ar" was not searched by itself.
    QTest::qWait(200);
    EXPECT_TRUE(tela.Linhas().isEmpty());
    // The order expected below is ARROZ INTEGRAL (50), ARROZ PARBOILIZADO (60), ARROZ TIPO 1
    // (789). ARROZ ANTIGO (126) also matches the text but is inactive.
    ASSERT_TRUE(Ate([&] { return !tela.Linhas().isEmpty(); }));
    // Active products only, by description.
    EXPECT_EQ(Ids(tela), (QList<int32_t>{50, 60, 789}));
    // The first row is selected without any key, and the panel shows its name and price.
    EXPECT_EQ(tela.lblNomeProdutoSelecionado->text(), "ARROZ INTEGRAL");
    EXPECT_EQ(tela.lblPrecoProdutoSelecionado->text(), "R$ 7,90");
    EXPECT_EQ(tela.gridProduto->model()->index(0, 4).data().toString(), "R$ 7,90");

    // Down and Up move the row (not past the ends); a key while a search waits runs it at once.
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
    // From row 0, two Downs reach the last row, 2, and the third leaves it there.
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
    EXPECT_EQ(tela.gridProduto->currentIndex().row(), 2);
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Backspace);  // "ar"
    // Editing the text empties the grid at once, so rows of the previous text cannot be confirmed
    // during the pause.
    EXPECT_TRUE(tela.Linhas().isEmpty());
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Up);
    // The waiting search ran inside the Up key, so its timer is stopped and the rows can be
    // checked without waiting.
    EXPECT_FALSE(tela.tmrPesquisar->isActive());
    EXPECT_EQ(Ids(tela), (QList<int32_t>{50, 60, 789}));
    EXPECT_EQ(tela.gridProduto->currentIndex().row(), 0);

    // Moves from row 0 to row 1, which is product 60.
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
    tela.findChild<QPushButton*>("btnConfirmar")->click();
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);
    EXPECT_EQ(tela.Produto()->Codigo(), "60");
    EXPECT_EQ(tela.Produto()->Descricao(), "ARROZ PARBOILIZADO");
    EXPECT_EQ(tela.Produto()->Unidade(), "UN");
    EXPECT_EQ(tela.Produto()->ValorUnitario(), Currency::Parse(u"6.5"));
}

// The empty grid's notice is read whole, centred on the grid, not a piece
// of it in a corner; typing a word that finds nothing says so the same way.
TEST_F(BuscaProdutoTest, AvisoDaGradeVaziaInteiro) {
    TFrmProdutoBusca tela(nullptr, Contexto(false));
    tela.show();
    QApplication::processEvents();
    // True when the notice is visible, covers exactly the grid's viewport and its text fits the
    // width in one line. Layout has to be settled first, hence the processEvents calls before it
    // is used.
    const auto inteiro = [&] {
        const QLabel* l = tela.lblGridVazio;
        const QRect area = tela.gridProduto->viewport()->rect();
        return l->isVisible() && l->geometry() == area &&
               l->fontMetrics().horizontalAdvance(l->text()) <= l->contentsRect().width();
    };
    EXPECT_TRUE(inteiro()) << tela.lblGridVazio->geometry().width();
    QTest::keyClicks(tela.edtDescricaoProduto, "xyzw");
    ASSERT_TRUE(Ate([&] { return tela.lblGridVazio->text() == QStringLiteral("Nenhum produto encontrado."); }));
    // Changes the grid's size while the notice is showing, to check that its geometry follows the
    // viewport.
    tela.resize(1000, 600);
    QApplication::processEvents();
    EXPECT_TRUE(inteiro()) << tela.lblGridVazio->geometry().width();
}

TEST_F(BuscaProdutoTest, SemProdutoNaoFechaEModoCodigoExato) {
    PDV::Teste::TRespostasMensagens respostas;
    TFrmProdutoBusca tela(nullptr, Contexto(false));
    // Text and mode are both set before the window is shown; Return then searches at once, without
    // the pause.
    tela.SetTextoInicial(PDV::Teste::ReferenciaDupla);
    tela.SetModoCodigoExato(true);
    tela.show();
    EXPECT_EQ(tela.edtDescricaoProduto->text(), PDV::Teste::ReferenciaDupla);
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Return);
    // Product 50 carries the reference in its own row and 60 in the table of further references,
    // so both places must have been searched.
    EXPECT_EQ(Ids(tela), (QList<int32_t>{50, 60}));  // the two products of that reference, nothing by description
    tela.findChild<QPushButton*>("btnConfirmar")->click();
    EXPECT_EQ(tela.ModalResultado(), Mensagens::mrOk);

    TFrmProdutoBusca outra(nullptr, Contexto(false));
    outra.show();
    QTest::keyClicks(outra.edtDescricaoProduto, "nada disso");
    QTest::keyClick(outra.edtDescricaoProduto, Qt::Key_Return);
    EXPECT_EQ(outra.lblGridVazio->text(), "Nenhum produto encontrado.");
    // A click on a disabled button does nothing in Qt. Enabling it by force lets the click reach
    // the dialog's own check for a missing product.
    outra.findChild<QPushButton*>("btnConfirmar")->setEnabled(true);
    outra.findChild<QPushButton*>("btnConfirmar")->click();
    // The recorder covers both dialogs, so this also shows that the first one confirmed without a
    // message.
    EXPECT_EQ(respostas.Textos(), QStringList{"Nenhum produto foi informado, escolha um produto antes de continuar."});
    EXPECT_EQ(outra.ModalResultado(), 0);
    EXPECT_TRUE(outra.isVisible());
}

// Walks the three rows of "arroz" in turn: a good picture, one that cannot be decoded and none at
// all, and then closes the dialog.
TEST_F(BuscaProdutoTest, ImagemSoDaLinhaEmQueASelecaoPara) {
    PDV::Teste::TLogTeste log;
    // A baseline, so the final check does not depend on the count starting at zero.
    const int leitores = LeitoresImagemAtivos();
    {
        TFrmProdutoBusca tela(nullptr, Contexto(true));
        tela.show();
        QTest::keyClicks(tela.edtDescricaoProduto, "arroz");
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Return);
        ASSERT_EQ(Ids(tela), (QList<int32_t>{50, 60, 789}));
        // Quickly over the rows and back: nothing is asked until the selection rests.
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Up);
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Up);
        ASSERT_TRUE(Ate([&] { return tela.pnlProdutoImagem->isVisible(); }));
        ASSERT_TRUE(FLeitor);
        // Four moves passed over rows 60 and 789 and came back to 50, yet one request was made.
        EXPECT_EQ(FLeitor->Pedidos, (QList<int32_t>{50}));
        EXPECT_FALSE(tela.imgProdutoImagem->pixmap().isNull());

        // A picture that does not decode: logged, no picture, no dialog.
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
        // The panel is hidden as soon as the row changes, before the answer for the new row
        // arrives, so the picture of product 50 is not shown beside 60.
        EXPECT_FALSE(tela.pnlProdutoImagem->isVisible());
        ASSERT_TRUE(Ate([&] { return log.Novo().contains("F3: imagem invalida: "); }));
        EXPECT_FALSE(tela.pnlProdutoImagem->isVisible());
        EXPECT_TRUE(tela.imgProdutoImagem->pixmap().isNull());

        // No picture row: nothing shown, nothing logged.
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Down);
        // Waits for the third request and for the receiving timer to stop; checking earlier would
        // prove nothing about a picture still on its way.
        ASSERT_TRUE(Ate([&] { return FLeitor->Pedidos.size() == 3 && !tela.tmrReceberImagem->isActive(); }));
        EXPECT_FALSE(tela.pnlProdutoImagem->isVisible());
        // The one entry is that of product 60, so product 789 added nothing to the log.
        EXPECT_EQ(log.Novo().count("F3:"), 1);
        EXPECT_EQ(FLeitor->Pedidos, (QList<int32_t>{50, 60, 789}));

        // Closing while a picture is asked ends the reader.
        QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Up);
        // Leaves time for the selection to rest on product 60 so that its picture is asked for
        // before the dialog is cancelled.
        QTest::qWait(260);
        tela.findChild<QPushButton*>("btnCancelar")->click();
        EXPECT_EQ(FLeitor->Encerramentos, 1);
    }
    // Readers end in the background, so the count is awaited. FLeitor still holds the reader here,
    // which means the count falls through Encerrar and not through its destruction.
    ASSERT_TRUE(Ate([&] { return LeitoresImagemAtivos() == leitores; }));
}

TEST_F(BuscaProdutoTest, SemImagensNaoCriaLeitor) {
    TFrmProdutoBusca tela(nullptr, Contexto(false));
    tela.show();
    QTest::keyClicks(tela.edtDescricaoProduto, "arroz");
    QTest::keyClick(tela.edtDescricaoProduto, Qt::Key_Return);
    // Gives a request time to happen, so that the absence of a reader means something.
    QTest::qWait(300);
    EXPECT_FALSE(FLeitor);
    EXPECT_FALSE(tela.pnlProdutoImagem->isVisible());
    // A context without its query is refused in the constructor, before there is a window.
    EXPECT_THROW(TFrmProdutoBusca(nullptr, {}), EArgumentNilException);
}

} // namespace
