// The manual voiding screen offscreen, over a migrated database, the real
// register, the real NF-e component and the SEFAZ simulator: where it opens,
// the listing of closed requests, the send that ends homologated and closes
// with OK, the request kept while its outcome is open, archiving, and the
// establishment checks of the opening.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUuid>

#include "fiscal_maintenance/telas/TelaInutilizarNFCe.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/EntradaDialogo.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;
using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;
using Mensagens::Teste::TextoMensagem;
namespace EM = EstadoInutilizacaoManual;

// Answers the next message windows in order with their first button,
// keeping their texts.
void Responder(QStringList* textos, int quantas) {
    // Ends the recursion: Responder(&textos, 2) handles one window, registers itself with 1,
    // handles the next and stops at 0.
    if (quantas == 0) return;
    AoAbrir<TfrmMensagemVCL>([=](TfrmMensagemVCL* m) {
        *textos << TextoMensagem(m);
        // The next handler is registered before the click, because the click may open the
        // following window at once. The list is held by pointer and must outlive the windows.
        Responder(textos, quantas - 1);
        Mensagens::Teste::Clicar(m, "btnPrimario");
    });
}

// Everything here is wired to one database, one NF-e component and one simulator. The screen sees
// them through FContexto, whose functions a test may replace before it opens the window.
class TelaInutilizarNFCe : public Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        // Asks for the address of a made-up service and cuts the six characters of "X.asmx" off
        // its end, which leaves the base address shared by the simulator's services.
        QString url = FSefaz.Url(QStringLiteral("X"));
        url.chop(QStringLiteral("X.asmx").size());
        ConfigurarComponenteRegularizacao(FNFe, url);
        FNFe.Configuracoes().WebServices().SetUF(QStringLiteral("SC"));
        FBanco = TBancoTeste::Novo(ModeloEsquema());
        FDados = std::make_unique<TBancoFiscalTeste>(FBanco.Parametros());
        // The CNPJ has punctuation and the state is in lower case, while the configuration says
        // "SC". The opening must accept them as the same establishment.
        FDados->Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (1, '11.222.333/0001-81', "
                                   "'sc')"));
        // A legacy coupon of the series beyond the configured number, one of another series.
        FDados->Sql(
            QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO) "
                           "values (1, '2026-01-02 10:00', 'F', 65, 1, 60)"));
        FDados->Sql(
            QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, DFE_MODELO, DFE_SERIE, DFE_NUMERO) "
                           "values (2, '2026-01-02 10:00', 'F', 65, 2, 900)"));
        FContexto.ConfigurarConexaoLocal = [this](BancoDados::TParametrosConexao& p) { p = FBanco.Parametros(); };
        FContexto.TerminalAtual = [] { return 1; };
        FContexto.OperadorAtual = [] { return 7; };
        FContexto.AmbienteFiscal = [] { return 2; };
        // Lower than the legacy coupon 60 of series 1, so the two sources of the last number
        // disagree and the test can see which one wins.
        FContexto.NumeroNFCe = [] { return 50; };
        FContexto.UFFiscal = [] { return QStringLiteral("SC"); };
        // Builds a new coordinator for each request over the register that the screen hands in.
        // One gateway and one validator each fill two of its roles, and both work on the shared
        // component.
        FContexto.Processar = [this](const QString& id, std::shared_ptr<IRegistroInutilizacaoManual> registro,
                                     const TContextoInutilizacaoManual& contexto, std::function<QString()> gerar,
                                     std::function<void(const TPedidoInutilizacaoManual&)> garantir) {
            if (FTela) {
                FTela->reject(); // refused while processing
                // Keeps a true value once set, so a window that closed during any of several runs
                // is still noticed at the end.
                FFechouProcessando = FFechouProcessando || !FTela->isVisible();
            }
            auto gateway = std::make_shared<TGatewayInutilizacaoManualKac>(FNFe);
            auto validador = std::make_shared<TValidadorInutilizacaoManualKac>(FNFe);
            return TCoordenadorInutilizacaoManual(std::move(registro), gateway, gateway, validador, validador, contexto,
                                                  std::move(gerar), std::move(garantir))
                .Retomar(id);
        };
    }
    // The window goes first, while the context, the component and the database it refers to still
    // exist.
    void TearDown() override {
        FTela.reset();
        TesteComJanelas::TearDown();
    }
    // The reference is valid until the next Abrir or a reset of FTela. If the constructor throws,
    // FTela keeps its former value and the exception reaches the test.
    TFrmNfeInutilizar& Abrir() {
        FTela = std::make_unique<TFrmNfeInutilizar>(nullptr, FContexto);
        FTela->show();
        return *FTela;
    }
    // A request of terminal 1 stored as the screen stores it.
    TInutilizacaoManual Solicitado(int inicio, int fim) {
        // Terminal 1, operator 7, environment 2 and SC repeat what FContexto reports, so the
        // screen lists the request as its own. The ID is new at each call, and the register gets a
        // separate connection.
        TPedidoInutilizacaoManual p;
        p.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
        p.CNPJ = CNPJFiscalTeste;
        p.UF = QStringLiteral("SC");
        p.Ambiente = 2;
        p.Terminal = 1;
        p.Operador = 7;
        p.Faixa = {QDate::currentDate().year(), 1, inicio, fim,
                   QStringLiteral("Numeracao pulada por queda de energia")};
        return TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao()).Solicitar(p);
    }
    static void Digitar(TFrmNfeInutilizar& t, int inicio, int fim) {
        t.edtNumeroInicial->setText(QString::number(inicio));
        t.edtNumeroFinal->setText(QString::number(fim));
        t.edtJustificativa->setText(QStringLiteral("Numeracao pulada por queda de energia"));
    }
    static void Enviar(TFrmNfeInutilizar& t) {
        // Brings page 0 to the front whichever page the previous step left open, then confirms
        // from there.
        t.Paginas()->setCurrentIndex(0);
        t.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    }

    TSimuladorSefaz FSefaz;
    TKacNFe FNFe;
    TBancoTeste FBanco;
    std::unique_ptr<TBancoFiscalTeste> FDados;
    TContextoTelaInutilizacao FContexto;
    std::unique_ptr<TFrmNfeInutilizar> FTela;
    bool FFechouProcessando = false;
};

TEST_F(TelaInutilizarNFCe, GravarEEnviarHomologaEFechaComOK) {
    TFrmNfeInutilizar& t = Abrir();
    EXPECT_EQ(t.Paginas()->currentWidget(), t.Dados());
    EXPECT_EQ(t.edtSerie->value(), 1);
    Digitar(t, 10, 12);
    QStringList textos;
    // Two windows are expected, the confirmation and the result. The handlers must be in place
    // before Enviar, which returns only after both are answered.
    Responder(&textos, 2);
    Enviar(t);
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[0].contains(u"Confirma a inutilizacao da faixa informada?"));
    EXPECT_TRUE(textos[1].contains(u"Faixa inutilizada. Protocolo: 1")) << textos[1].toStdString();
    EXPECT_EQ(t.ModalResultado(), Mensagens::mrOk);
    // The attempt to close made inside Processar must have been refused; the window closes only
    // through the result.
    EXPECT_FALSE(FFechouProcessando);
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ESTADO from TB_PDV_INUT_MANUAL")).ComoTexto(),
              QStringLiteral("HOMOLOGADO"));
    // Seeded with the larger of the configured number and the series' legacy coupons.
    EXPECT_EQ(FDados->Valor(QStringLiteral("select ULTIMO_NUMERO from TB_PDV_FISCAL_NUMERACAO where SERIE = 1"))
                  .ComoInteiro(),
              60);
    // Only the series in use gets a row. Coupon 900 of series 2 neither creates one nor raises the
    // 60 of series 1, which is the larger of 50 and 60.
    EXPECT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_NUMERACAO")), 1);
}

TEST_F(TelaInutilizarNFCe, PedidoEmAndamentoRetomadoAteAHomologacao) {
    TFrmNfeInutilizar& t = Abrir();
    Digitar(t, 20, 21);
    // With this programmed answer the send ends without a known fiscal result, which is the state
    // the rest of the test starts from.
    FSefaz.Programar(QStringLiteral("inutilizacao"), {QStringLiteral("fechar")});
    QStringList textos;
    Responder(&textos, 2);
    Enviar(t);
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[1].contains(u"Resultado fiscal ainda desconhecido. O pedido esta salvo."))
        << textos[1].toStdString();
    EXPECT_TRUE(t.isVisible());
    EXPECT_FALSE(FFechouProcessando);
    // Another last number without "Nova faixa".
    t.edtNumeroFinal->setText(QStringLiteral("22"));
    // Responder appends to the list, so it is emptied before each round. Otherwise the sizes would
    // include earlier windows.
    textos.clear();
    // Just one window this time: the refusal comes in place of the confirmation, and nothing is
    // sent for 20 to 22.
    Responder(&textos, 1);
    Enviar(t);
    ASSERT_EQ(textos.size(), 1);
    EXPECT_TRUE(textos[0].contains(u"Existe um pedido em andamento. Retome-o na aba Pedidos ou escolha Nova faixa."));
    EXPECT_EQ(t.Paginas()->currentWidget(), t.tbsPedidos);
    ASSERT_EQ(t.lstPedidos->topLevelItemCount(), 1);
    EXPECT_EQ(t.lstPedidos->topLevelItem(0)->text(1), QStringLiteral("Resultado incerto"));
    // The list shows the range that was stored, not the 22 now in the field.
    EXPECT_EQ(t.lstPedidos->topLevelItem(0)->text(4), QStringLiteral("20 a 21"));
    // While the outcome is open the range may already be voided, so the request can be resumed but
    // not archived.
    EXPECT_FALSE(t.btnArquivar->isEnabled());
    Mensagens::Teste::SalvarCaptura(t, QStringLiteral("inutilizacao_pedidos_nfce.png"));
    // Resumed: the authority answers 563 with the voiding it holds.
    textos.clear();
    Responder(&textos, 2);
    // Works on the stored request selected in the list, so the changed field plays no part in what
    // is resumed.
    t.btnRetomar->click();
    ASSERT_EQ(textos.size(), 2);
    EXPECT_TRUE(textos[0].contains(u"Confirma a retomada ou conferencia do pedido selecionado?"));
    EXPECT_TRUE(textos[1].contains(u"Faixa inutilizada. Protocolo: 1"));
    EXPECT_EQ(t.ModalResultado(), Mensagens::mrOk);
}

TEST_F(TelaInutilizarNFCe, PendentesEncerradosEArquivamento) {
    const TInutilizacaoManual arquivado = Solicitado(30, 31);
    // Archived through the register and not the screen, so the first opening finds a closed
    // request and nothing pending.
    TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao())
        .ArquivarSolicitacao(arquivado.Pedido.ID, 1, 7, QStringLiteral("Faixa digitada por engano"));
    {
        TFrmNfeInutilizar& t = Abrir();
        EXPECT_EQ(t.Paginas()->currentWidget(), t.Dados()); // nothing pending
        // Closed requests are listed only while this box is checked.
        t.chkEncerrados->setChecked(true);
        ASSERT_EQ(t.lstPedidos->topLevelItemCount(), 1);
        EXPECT_EQ(t.lstPedidos->topLevelItem(0)->text(1), QStringLiteral("Arquivado"));
        EXPECT_TRUE(t.memDetalhes->toPlainText().contains(u"pelo operador 7: Faixa digitada por engano"));
        EXPECT_FALSE(t.btnArquivar->isEnabled());
        // Destroys the first window before a new request is stored. The enclosing block ends the
        // reference with it, so the name t can be bound to the second window.
        FTela.reset();
    }
    const TInutilizacaoManual pendente = Solicitado(32, 34);
    TFrmNfeInutilizar& t = Abrir();
    // A pending request changes the opening page: the operator sees the requests before the form
    // for a new range.
    EXPECT_EQ(t.Paginas()->currentWidget(), t.tbsPedidos);
    ASSERT_EQ(t.lstPedidos->topLevelItemCount(), 1);
    t.chkEncerrados->setChecked(true);
    // The archived 30 to 31 and the pending 32 to 34.
    EXPECT_EQ(t.lstPedidos->topLevelItemCount(), 2);
    // The row is chosen by its state and not its position, so the test does not depend on the
    // list's order. Clearing first leaves it as the only selection.
    t.lstPedidos->clearSelection();
    for (int i = 0; i < t.lstPedidos->topLevelItemCount(); ++i)
        if (t.lstPedidos->topLevelItem(i)->text(1) == u"Solicitado") t.lstPedidos->topLevelItem(i)->setSelected(true);
    ASSERT_TRUE(t.btnArquivar->isEnabled());
    // Archiving asks for a reason in an input window, so its handler has to be registered before
    // btnArquivar is clicked.
    AoAbrir<Mensagens::TfrmEntradaMensagemVCL>([](Mensagens::TfrmEntradaMensagemVCL* j) {
        j->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"))
            ->setPlainText(QStringLiteral("Pedido refeito em outra faixa"));
        Mensagens::Teste::Clicar(j, "btnPrimario");
    });
    t.btnArquivar->click();
    // Read back over a new connection, so it checks the stored state and not what the screen
    // holds.
    EXPECT_EQ(TRegistroInutilizacaoManualFireDAC(FDados->NovaConexao()).Carregar(pendente.Pedido.ID).Estado,
              QString(EM::Arquivado));
    // Archiving returns to the form with the range and justification of the archived request, so
    // the operator can correct them without typing everything again.
    EXPECT_EQ(t.Paginas()->currentWidget(), t.Dados());
    EXPECT_EQ(t.edtNumeroInicial->text(), QStringLiteral("32"));
    EXPECT_EQ(t.edtNumeroFinal->text(), QStringLiteral("34"));
    EXPECT_EQ(t.edtJustificativa->text(), QStringLiteral("Numeracao pulada por queda de energia"));
}

TEST_F(TelaInutilizarNFCe, EstabelecimentoConferidoNaAbertura) {
    // Replaced before Abrir, because the establishment is checked while the window is being
    // opened. The company row says SC, so MG cannot match.
    FContexto.UFFiscal = [] { return QStringLiteral("MG"); };
    EXPECT_EQ(MensagemDaFalha([&] { Abrir(); }),
              QStringLiteral("UF do estabelecimento diverge da configuracao fiscal do PDV"));
    // The state still diverges here, yet the message is about the second company. The number of
    // establishments is therefore checked before the state is compared.
    FDados->Sql(QStringLiteral("insert into TB_EMPRESA (ID_EMPRESA, CNPJ, UF) values (2, '11222333000262', 'SC')"));
    EXPECT_EQ(MensagemDaFalha([&] { Abrir(); }), QStringLiteral("Mais de um estabelecimento no banco local"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
