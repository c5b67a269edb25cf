/*
 * Drives the two search dialogs without showing them modally: the tests build a dialog over real
 * test databases, set its selection or dates and call its methods directly. Questions and warnings
 * opened on the way are answered by handlers registered with AoAbrir, which must be in place
 * before the call that opens the window, since that call returns only after the answer. The
 * contexts are copied into the dialogs, so tests steer them later through variables captured by
 * reference.
 */
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include "backoffice/OrigensRetaguarda.h"
#include "checkout/origens/TelasBuscaOrigem.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "foundation/database/Transacao.h"
#include "sale/origens/OrigensComerciais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::PDV::Apresentacao;
using Kestro::Mensagens::Teste::AoAbrir;

namespace {

// DAV rows as the checkout lists them, read from a real database.
class BuscaDAV : public Kestro::Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        FBanco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloEsquema());
        FConexao = std::make_unique<Kestro::BancoDados::TConexao>(FBanco.Conectar());
        Kestro::Teste::Executar(*FConexao, "insert into TB_CLIENTE (ID_CLIENTE, NOME) values (5, 'MARIA')");
        Kestro::Teste::Executar(*FConexao, "insert into TB_CLIENTE (ID_CLIENTE, NOME) values (6, 'JOSE')");
        const QDate hoje = QDate::currentDate();
        int i = 0;
        // Customer 5 owns DAVs 41 and 44, customer 6 owns 42, and the 0 of DAV 43 is stored as
        // null, meaning no customer. The tests count on grid rows 0 to 3 being DAVs 41 to 44.
        for (const auto& [dav, cliente] : {std::pair{41, 5}, {42, 6}, {43, 0}, {44, 5}}) {
            Kestro::BancoDados::TTransacao tx = FConexao->IniciarTransacao();
            // The registration times run from 08:00 to 08:03 of today, within the period that the
            // dialog filters by default.
            tx.Executar("insert into TB_DAV (ID_DAV, SITUACAO, DT_CADASTRO, ID_CLIENTE, VL_TOTAL) values (:D, 'L', :T, :C, 10)",
                        {{"D", dav}, {"T", QDateTime(hoje, QTime(8, i++))},
                         {"C", cliente ? Kestro::BancoDados::TValor(cliente) : Kestro::BancoDados::TValor()}});
            tx.Executar("insert into TB_DAV_ITEM (ID_DAV, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO) values (:D, 1, 1, 1, 10)",
                        {{"D", dav}});
            tx.Confirmar();
        }
        FContexto.AbrirDAVsLiberados = [this](const QDate& a, const QDate& b) {
            return Kestro::PDV::Vendas::DAV_Abrir(*FConexao, a, b, Kestro::PDV::Vendas::TDAVSituacao::davLiberado);
        };
    }
    // Selects through the model, adding one row at a time. The Rows flag matters because
    // selectedRows, which the dialog reads, reports only rows selected in all their columns. The
    // current row is not moved by this.
    void Selecionar(TFrmDAVBusca& t, std::initializer_list<int> linhas) {
        t.grdDAV->clearSelection();
        for (int l : linhas) t.grdDAV->selectionModel()->select(t.grdDAV->model()->index(l, 0),
                                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    Kestro::Teste::TBancoTeste FBanco;
    std::unique_ptr<Kestro::BancoDados::TConexao> FConexao;
    TContextoBuscaDAV FContexto;
};

} // namespace

// A DAV without a customer may join those of customer 5, but 41 and 42 belong to two different
// customers and are refused together.
TEST_F(BuscaDAV, SelecaoDeClientesDiferentesRecusada) {
    TFrmDAVBusca tela(nullptr, FContexto);
    ASSERT_EQ(tela.grdDAV->rowCount(), 4);
    // The grid pads the number to 10 digits and the customer code to 5, while ColetarSelecionados
    // returns the plain "41".
    EXPECT_EQ(tela.grdDAV->item(0, 0)->text(), QStringLiteral("0000000041"));
    EXPECT_EQ(tela.grdDAV->item(0, 2)->text(), QStringLiteral("00005"));
    Selecionar(tela, {0, 2, 3});  // 41 and 44 of customer 5, 43 without customer
    EXPECT_EQ(tela.ColetarSelecionados(), (QStringList{QStringLiteral("41"), QStringLiteral("43"), QStringLiteral("44")}));
    Selecionar(tela, {0, 1});
    EXPECT_RECUSA((void)tela.ColetarSelecionados(), Kestro::Exception, "Os DAV´s selecionados não são do mesmo cliente.");
    tela.grdDAV->clearSelection();
    EXPECT_RECUSA((void)tela.ColetarSelecionados(), Kestro::Exception, "Selecione pelo menos 01 DAV da lista!");
}

// An edited date must lock both buttons at once, and a filter that fails validation must not
// unlock them.
TEST_F(BuscaDAV, DataAlteradaExigeFiltrarDeNovo) {
    TFrmDAVBusca tela(nullptr, FContexto);
    auto* selecionar = tela.findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
    ASSERT_NE(selecionar, nullptr);
    tela.grdDAV->setCurrentCell(0, 0);
    EXPECT_TRUE(selecionar->isEnabled());
    tela.edtDataInicial->setText(QStringLiteral("31/12/2099"));
    // setText does not raise textEdited, so the signal is emitted by hand to stand for typing.
    emit tela.edtDataInicial->textEdited(tela.edtDataInicial->text());
    EXPECT_FALSE(selecionar->isEnabled());
    EXPECT_FALSE(tela.btnImprimir->isEnabled());
    QString aviso;
    // Gathers every label of the warning and closes it. The second function picks the window to
    // handle and skips the search dialog itself, which is also a QDialog.
    AoAbrir<QDialog>([&](QDialog* d) {
        for (auto* l : d->findChildren<QLabel*>()) aviso += l->text() + u'|';
        d->reject();
    }, [](QDialog* d) { return d->metaObject()->className() != QByteArray("Kestro::PDV::Apresentacao::TFrmDAVBusca"); });
    tela.Filtrar();
    EXPECT_TRUE(aviso.contains(QStringLiteral("A data inicial não pode ser posterior à data final."))) << aviso.toStdString();
    // The current row is still valid here, so only the pending filter can be keeping the button
    // disabled.
    EXPECT_FALSE(selecionar->isEnabled());
}

// Cancels against a separate back office database, once with the authorization refused and once
// granted, and checks both the list and the stored record.
TEST_F(BuscaDAV, PreVendaCanceladaNaBuscaSaiDaLista) {
    const auto ret = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloRetaguarda());
    {
        auto c = ret.Conectar();
        Kestro::Teste::InserirPreVenda(c, 801, 0);
        Kestro::Teste::InserirItemPreVenda(c, 801, 1, 1, QStringLiteral("2"), QStringLiteral("5"));
        Kestro::Teste::InserirPreVenda(c, 802, 0);
    }
    TContextoBuscaPreVenda contexto;
    // Captured by reference, so changing it after the dialog was built changes what Autorizar
    // answers.
    bool autorizar = false;
    contexto.AbrirPendentes = [&] {
        auto c = ret.Conectar();
        return Kestro::PDV::Vendas::PreVenda_Abrir(c, Kestro::PDV::Vendas::TPreVendaSituacao::prvAberto);
    };
    contexto.Autorizar = [&] { return autorizar; };
    contexto.Cancelar = [&](int preVenda) {
        (void)Kestro::PDV::Retaguarda::CancelarPreVendaAberta(FBanco.Parametros(), ret.Parametros(), preVenda, 7, 3);
    };
    TFrmPreVendaBusca tela(nullptr, contexto);
    ASSERT_EQ(tela.grdPreVenda->rowCount(), 2);
    // Two units at 5 make 10; the decimal comma comes from the default locale used by the dialog.
    EXPECT_EQ(tela.grdPreVenda->item(0, 1)->text(), QStringLiteral("10,00"));
    // Answers yes to one confirmation, so it is called again before each cancellation.
    const auto sim = [] {
        AoAbrir<QDialog>([](QDialog* d) { d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"))->click(); },
                         [](QDialog* d) {
                    auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"));
                    return b && b->isVisible();  // not a wait window
                });
    };
    sim();
    tela.CancelarPreVendaSelecionada();  // the supervisor refused: nothing
    // The operator said yes but the authorization said no; the list was read again and still holds
    // both pre-sales.
    EXPECT_EQ(tela.grdPreVenda->rowCount(), 2);
    autorizar = true;
    sim();
    tela.CancelarPreVendaSelecionada();
    ASSERT_EQ(tela.grdPreVenda->rowCount(), 1);
    EXPECT_EQ(tela.grdPreVenda->item(0, 0)->text(), QStringLiteral("0000000802"));
    auto c = ret.Conectar();
    // Read from the database, so the row is known to have left the list because the pre-sale was
    // cancelled.
    EXPECT_EQ(Kestro::Teste::SituacaoPreVenda(c, 801), QStringLiteral("C"));
}

// DAV 41 may already have been printed, so it needs the copy question, the supervisor and then the
// usual print question, and must reach Imprimir marked as a copy.
TEST_F(BuscaDAV, ImpressaoDeDAVIncertaSoComoCopiaAutorizada) {
    QStringList impressos;
    bool supervisor = true;
    FContexto.EstadoImpressao = [](int dav) { return dav == 41 ? QStringLiteral("INCERTA") : QString(); };
    FContexto.ValidarSupervisor = [&] { return supervisor; };
    FContexto.Imprimir = [&](int dav, bool copia) { impressos << QStringLiteral("%1 %2").arg(dav).arg(copia); };
    TFrmDAVBusca tela(nullptr, FContexto);
    tela.grdDAV->setCurrentCell(0, 0);  // DAV 41, print state uncertain
    // The button looks only at IMPRESSO; the uncertain state is consulted later, inside
    // ImprimirSelecionado.
    ASSERT_TRUE(tela.btnImprimir->isEnabled());
    QStringList perguntas;
    const auto responder = [&perguntas](int vezes) {
        for (int i = 0; i < vezes; ++i)
            AoAbrir<QDialog>(
                [&perguntas](QDialog* d) {
                    QString t;
                    for (auto* l : d->findChildren<QLabel*>()) t += l->text() + u'|';
                    perguntas << t;
                    d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"))->click();
                },
                [](QDialog* d) {
                    auto* b = d->findChild<QAbstractButton*>(QStringLiteral("btnPrimario"));
                    return b && b->isVisible();  // not a wait window
                });
    };
    supervisor = false;
    // One answer is enough, because the supervisor's refusal ends the call before the second
    // question.
    responder(1);
    tela.ImprimirSelecionado();
    EXPECT_TRUE(impressos.isEmpty());
    supervisor = true;
    responder(1);  // the copy confirmation
    // The timer can fire only while ImprimirSelecionado is processing events for its own windows,
    // so this answer is registered after the first question has been opened.
    QTimer::singleShot(200, [&] { responder(1); });  // then "Deseja imprimir o DAV escolhido?"
    tela.ImprimirSelecionado();
    // The text is the DAV number followed by the copy flag, where 1 stands for true.
    EXPECT_EQ(impressos, QStringList{QStringLiteral("41 1")});
    EXPECT_TRUE(perguntas.join(u'\n').contains(QStringLiteral("O DAV pode ja ter sido impresso. Confirma emitir uma copia?")));
    EXPECT_TRUE(perguntas.join(u'\n').contains(QStringLiteral("Deseja imprimir o DAV escolhido?")));
}
