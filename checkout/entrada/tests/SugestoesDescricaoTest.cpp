// Description suggestions on real widgets over the real catalogue: which
// lines search, the pause that later keys do not postpone, stale results
// dropped and searched again, failures only logged, and the chosen row.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <mutex>
#include <semaphore>

#include "checkout/entrada/SugestoesDescricao.h"
#include "checkout/entrada/tests/CatalogoTeste.h"
#include "checkout/entrada/tests/JanelasTeste.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Apresentacao;

namespace {

// Sets up a field inside a panel, the suggestions object over them, and a search closure that
// records its terms and can be held at a gate. The search runs apart from the test's thread, which
// is why a test can go on typing while a search is blocked.
class SugestoesDescricaoTest : public PDV::Teste::FixtureEntrada {
protected:
    void SetUp() override {
        FixtureEntrada::SetUp();
        FJanela.resize(800, 600);
        auto* l = new QVBoxLayout(&FJanela);
        l->addStretch(1);
        FPainel = new QWidget(&FJanela);
        auto* lp = new QVBoxLayout(FPainel);
        FEdicao = new QLineEdit(FPainel);
        lp->addWidget(FEdicao);
        l->addWidget(FPainel);
        TDependenciasSugestoes d;
        d.Edicao = FEdicao;
        d.PainelDigitacao = FPainel;
        d.PainelGeral = &FJanela;
        // Answers with the current value of FParametros, so a test can point later searches at
        // another database without building the suggestions again.
        d.Parametros = [this] { return FParametros; };
        d.Formato = [] { return QLocale(QLocale::Portuguese, QLocale::Brazil); };
        // The real search, recorded and held at a gate when the test closes it.
        d.Buscar = [this](const BancoDados::TParametrosConexao& p, const QString& termo) {
            {
                // The term is recorded before the gate, so a test can see that a search has begun
                // while it is still held. The lock ends before the wait; otherwise Buscas() would
                // block for as long as the gate stays closed.
                std::lock_guard l(FMutex);
                FBuscas << termo;
            }
            if (FPortaoFechado) FPortao.acquire();
            return Vendas::BuscarSugestoesDescricao(p, termo);
        };
        FParametros = FBanco.Parametros();
        FSugestoes = std::make_unique<TSugestoesDescricao>(d);
        // Connected after FSugestoes exists, because the lambda calls it without a null test.
        QObject::connect(FEdicao, &QLineEdit::textChanged, [this] { FSugestoes->Alterado(); });
        FJanela.show();
    }
    // Permits are released first so that a search still held at the gate can finish. The
    // suggestions object then goes while the widgets, the mutex and the semaphore it works with
    // are still alive.
    void TearDown() override {
        FPortao.release(8);
        FSugestoes.reset();
        FixtureVenda::TearDown();
    }
    QStringList Buscas() {
        std::lock_guard l(FMutex);
        return FBuscas;
    }
    // Polls about every 5 ms, and qWait runs the event loop in between, so timers and search
    // results can arrive. The condition is tested once more at the end, so success right at the
    // time limit still counts.
    static bool Ate(const std::function<bool()>& cond, int ms = 3000) {
        QElapsedTimer t;
        t.start();
        while (!cond() && t.elapsed() < ms) QTest::qWait(5);
        return cond();
    }
    QStringList Linhas() const {
        QStringList r;
        for (int i = 0; i < FSugestoes->lstSugestoesProduto->count(); ++i)
            r << FSugestoes->lstSugestoesProduto->item(i)->text();
        return r;
    }

    QWidget FJanela;
    QWidget* FPainel = nullptr;
    QLineEdit* FEdicao = nullptr;
    BancoDados::TParametrosConexao FParametros;
    std::unique_ptr<TSugestoesDescricao> FSugestoes;
    std::mutex FMutex;
    QStringList FBuscas;
    // Atomic because the test writes it while a search on another thread may be reading it.
    std::atomic<bool> FPortaoFechado{false};
    // Starts with no permits, so a search that meets the closed gate waits until the test releases
    // one.
    std::counting_semaphore<8> FPortao{0};
};

// Seven digits do not start the pause and neither do two letters; the third letter does.
TEST_F(SugestoesDescricaoTest, SoLetrasComTresCaracteresBuscam) {
    QTest::keyClicks(FEdicao, "7891000");
    EXPECT_FALSE(FSugestoes->tmrBuscaDescricao->isActive());
    FEdicao->setText("ar");
    EXPECT_FALSE(FSugestoes->tmrBuscaDescricao->isActive());
    // Leaves time for a search started by mistake to show up in the record, so the empty list says
    // more than an idle timer would.
    QTest::qWait(350);
    EXPECT_TRUE(Buscas().isEmpty());
    QTest::keyClick(FEdicao, Qt::Key_R);
    EXPECT_TRUE(FSugestoes->tmrBuscaDescricao->isActive());
    ASSERT_TRUE(Ate([&] { return FSugestoes->lstSugestoesProduto->isVisible(); }));
    EXPECT_EQ(Buscas(), QStringList{"arr"});
    EXPECT_EQ(Linhas(), (QStringList{"50 - ARROZ INTEGRAL  -  R$ 7,90", "60 - ARROZ PARBOILIZADO  -  R$ 6,50",
                                     "789 - ARROZ TIPO 1  -  R$ 5,49"}));
    // Above the entry field, as wide as it.
    const QRect lista = FSugestoes->lstSugestoesProduto->geometry();
    // The field sits inside FPainel, so its position is mapped to the window before it is compared
    // with the list's geometry.
    const QPoint campo = FEdicao->mapTo(&FJanela, QPoint(0, 0));
    // QRect::bottom() is the last row of pixels inside the rectangle, so one more is the first row
    // below the list, where the field must begin.
    EXPECT_EQ(lista.bottom() + 1, campo.y());
    EXPECT_EQ(lista.left(), campo.x());
    EXPECT_EQ(lista.width(), FEdicao->width());
    // Three results at 30 pixels each plus 4 give 94.
    EXPECT_EQ(lista.height(), 4 + 3 * 30);
    // Clearing the field hides the list.
    FEdicao->clear();
    EXPECT_FALSE(FSugestoes->lstSugestoesProduto->isVisible());
}

TEST_F(SugestoesDescricaoTest, TeclasSeguintesNaoAdiamABusca) {
    QTest::keyClicks(FEdicao, "arr");
    QTest::qWait(150);
    QTest::keyClick(FEdicao, Qt::Key_O);
    // The pause armed by "arr" keeps running.
    EXPECT_TRUE(FSugestoes->tmrBuscaDescricao->isActive());
    // At least 150 ms have passed since the pause began. Had the letter O restarted it, the
    // remaining time would be back near the full interval.
    EXPECT_LT(FSugestoes->tmrBuscaDescricao->remainingTime(), 200);
    ASSERT_TRUE(Ate([&] { return !Buscas().isEmpty(); }));
    // The term is taken when the pause ends, not when it starts, so there is one search and it
    // already includes the O.
    EXPECT_EQ(Buscas(), QStringList{"arro"});
}

TEST_F(SugestoesDescricaoTest, ResultadoDeLinhaAlteradaNaoApareceENovaBuscaSegue) {
    FPortaoFechado = true;
    QTest::keyClicks(FEdicao, "arr");
    // From here the first search is known to be waiting at the gate, so the keys typed next surely
    // change the line before its answer comes.
    ASSERT_TRUE(Ate([&] { return Buscas().size() == 1; }));
    EXPECT_TRUE(FSugestoes->BuscaEmAndamento());
    // While it runs the operator goes on typing: no second search starts meanwhile.
    QTest::keyClicks(FEdicao, "oz p");
    QTest::qWait(350);
    EXPECT_EQ(Buscas().size(), 1);
    // The flag is cleared before the permit is given. The single permit belongs to the search
    // being held, and the one that follows must find the gate open or it would wait with nobody to
    // release it.
    FPortaoFechado = false;
    FPortao.release();
    // The stale answer ("arr") is never shown; the search for the line follows.
    ASSERT_TRUE(Ate([&] { return Buscas().size() == 2; }));
    EXPECT_EQ(Buscas(), (QStringList{"arr", "arroz p"}));
    ASSERT_TRUE(Ate([&] { return FSugestoes->lstSugestoesProduto->isVisible(); }));
    EXPECT_EQ(Linhas(), QStringList{"60 - ARROZ PARBOILIZADO  -  R$ 6,50"});
}

TEST_F(SugestoesDescricaoTest, FalhaSoNoLogECampoDesabilitadoNaoMostra) {
    PDV::Teste::TLogTeste log;
    // Changing the database name makes the real search fail on connecting, so the error comes from
    // the database layer and not from a fake.
    FParametros.Banco += QStringLiteral(".ausente");
    QTest::keyClicks(FEdicao, "arr");
    ASSERT_TRUE(Ate([&] { return log.Novo().contains("Busca de produto por descricao: "); }));
    EXPECT_FALSE(FSugestoes->lstSugestoesProduto->isVisible());

    FParametros = FBanco.Parametros();
    FPortaoFechado = true;
    FEdicao->setText("feijao");
    // The failed search is the first of the two, since its term was recorded before the connection
    // was tried.
    ASSERT_TRUE(Ate([&] { return Buscas().size() == 2; }));
    FEdicao->setEnabled(false);  // a reading in progress
    FPortaoFechado = false;
    FPortao.release();
    ASSERT_TRUE(Ate([&] { return !FSugestoes->BuscaEmAndamento(); }));
    // Runs the event loop a little longer, so a list that appeared late would still be noticed.
    QTest::qWait(100);
    EXPECT_FALSE(FSugestoes->lstSugestoesProduto->isVisible());
}

TEST_F(SugestoesDescricaoTest, LinhaEscolhidaVendeOProdutoComAQuantidade) {
    QTest::keyClicks(FEdicao, "3*arr");
    ASSERT_TRUE(Ate([&] { return FSugestoes->lstSugestoesProduto->isVisible(); }));
    // The quantity and the asterisk are left out of the search, yet they come back in the line
    // built for Enter.
    EXPECT_EQ(Buscas(), QStringList{"arr"});
    EXPECT_FALSE(FSugestoes->SugestaoSelecionada());
    EXPECT_TRUE(FSugestoes->MoverSelecao(false));  // from no row, Up goes to the last
    EXPECT_EQ(FSugestoes->lstSugestoesProduto->currentRow(), 2);
    // Moving down from the last row reports the key as handled but stays on row 2; the selection
    // does not wrap round.
    EXPECT_TRUE(FSugestoes->MoverSelecao(true));
    EXPECT_EQ(FSugestoes->lstSugestoesProduto->currentRow(), 2);
    EXPECT_TRUE(FSugestoes->MoverSelecao(false));
    EXPECT_TRUE(FSugestoes->SugestaoSelecionada());
    // Moving up from row 2 leads to row 1, product 60 in the list for "arr". Its code replaces the
    // typed text and the quantity stays, giving "3*60".
    EXPECT_EQ(FSugestoes->LinhaParaEnter(FEdicao->text()), "3*60");
    EXPECT_FALSE(FSugestoes->lstSugestoesProduto->isVisible());
    EXPECT_FALSE(FSugestoes->MoverSelecao(true));  // no list: the key is the window's
    // Without a chosen row the line goes as typed.
    EXPECT_EQ(FSugestoes->LinhaParaEnter("3*arr"), "3*arr");
}

} // namespace
