#include <QLabel>
#include <QScreen>
#include <atomic>
#include <thread>

#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/Fundo.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;

namespace {

using EsperasMensagem = TesteComJanelas;

TfrmMensagemVCL* JanelaEspera() {
    return JanelaVisivel<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { return j->Tipo() == tmAguardar; });
}

QString TextoEspera() {
    auto* j = JanelaEspera();
    return j ? j->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text() : QString();
}

QString LinhaEstado() {
    auto* j = JanelaEspera();
    return j ? j->findChild<QLabel*>(QStringLiteral("lblAguarde"))->text() : QString();
}

} // namespace

TEST_F(EsperasMensagem, EsperasEmPilhaMostramATopo) {
    const TIdEspera a = TMensagemControl::IniciarEspera(QStringLiteral("Carregando produtos"));
    const TIdEspera b = TMensagemControl::IniciarEspera(QStringLiteral("Gravando venda"));
    EXPECT_NE(a, 0u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Gravando venda"));
    EXPECT_EQ(JanelaEspera()->windowTitle(), QStringLiteral("Aguarde um momento"));
    TMensagemControl::AtualizarEspera(a, QStringLiteral("Carregando clientes"), 0, 0);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Gravando venda"));  // not the top: stored only
    TMensagemControl::ConcluirEspera(b);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Carregando clientes"));
    TMensagemControl::ConcluirEspera(a);
    EXPECT_EQ(JanelaEspera(), nullptr);
    EXPECT_EQ(JanelaVisivel<TfrmMensagemFundoVCL>(), nullptr);
    EXPECT_NO_THROW(TMensagemControl::ConcluirEspera(a));
    EXPECT_NO_THROW(TMensagemControl::AtualizarEspera(a, QStringLiteral("x"), 0, 0));
    EXPECT_EQ(JanelaEspera(), nullptr);
}

TEST_F(EsperasMensagem, EsperaLegadaEEsperaPorOperacaoNaoSeMisturam) {
    const TIdEspera id = TMensagemControl::IniciarEspera(QStringLiteral("Operacao"));
    TMensagemControl::ShowAguardar(QStringLiteral("Legada"));
    EXPECT_EQ(TextoEspera(), QStringLiteral("Operacao"));
    TMensagemControl::FecharAguardar();  // nothing while an operation wait is open
    EXPECT_EQ(TextoEspera(), QStringLiteral("Operacao"));
    TMensagemControl::ConcluirEspera(id);

    TMensagemControl::ShowAguardar(QStringLiteral("Legada"));
    EXPECT_EQ(TextoEspera(), QStringLiteral("Legada"));
    EXPECT_EQ(LinhaEstado(), QStringLiteral("Aguarde a conclusão da operação."));
    try {
        TMensagemControl::IniciarEspera(QStringLiteral("Operacao"));
        ADD_FAILURE() << "aceitou espera por operacao sobre a legada";
    } catch (const EInvalidOpException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Finalize a espera legada antes de iniciar uma espera por operação."));
    }
    TMensagemControl::FecharAguardar();
    EXPECT_EQ(JanelaEspera(), nullptr);
}

TEST_F(EsperasMensagem, ProgressoEtapaEEstimativa) {
    EXPECT_THROW(TMensagemControl::AtualizarProgressoEtapa(999999, QStringLiteral("e"), QStringLiteral("m"), 1, 0, 1, 1),
                 EArgumentException);
    const TIdEspera id = TMensagemControl::IniciarEspera(QStringLiteral("Importando"), 1, 4);
    auto* j = JanelaEspera();
    ASSERT_NE(j, nullptr);
    EXPECT_EQ(j->findChild<QLabel*>(QStringLiteral("lblPercentual"))->text(), QStringLiteral("25%"));
    EXPECT_EQ(LinhaEstado(), QStringLiteral("Decorrido 0s - restante estimado 0s"));
    TMensagemControl::AtualizarProgressoEtapa(id, QStringLiteral("Clientes"), QStringLiteral("Importando clientes"), 2, 5,
                                              3, 8);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Importando clientes"));
    EXPECT_EQ(j->findChild<QLabel*>(QStringLiteral("lblEtapa"))->text(), QStringLiteral("Etapa: 2 de 5"));
    EXPECT_EQ(j->findChild<QLabel*>(QStringLiteral("lblPercentual"))->text(), QStringLiteral("38%"));  // 37.5 -> 38
    EXPECT_TRUE(LinhaEstado().startsWith(QStringLiteral("Clientes\nDecorrido 0s")));
    EXPECT_EQ(j->findChild<QWidget*>(QStringLiteral("pnlProgresso"))->height(), 100);
    TMensagemControl::ConcluirEspera(id);
}

TEST_F(EsperasMensagem, CancelamentoCooperativo) {
    const TIdEspera id = TMensagemControl::IniciarEsperaCancelavel(QStringLiteral("Consultando SEFAZ"));
    auto* cancelar = JanelaEspera()->findChild<TBotaoRodape*>(QStringLiteral("btnCancelarEspera"));
    ASSERT_FALSE(cancelar->isHidden());
    EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
    EXPECT_EQ(JanelaEspera()->findChild<QLabel*>(QStringLiteral("lblAguarde"))->x(), 170);
    EXPECT_FALSE(TMensagemControl::CancelamentoSolicitado(id));
    cancelar->click();
    QCoreApplication::processEvents();
    cancelar = JanelaEspera()->findChild<TBotaoRodape*>(QStringLiteral("btnCancelarEspera"));
    EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelando..."));
    EXPECT_FALSE(cancelar->isEnabled());
    EXPECT_TRUE(TMensagemControl::CancelamentoSolicitado(id));
    EXPECT_TRUE(JanelaEspera()->isVisible());  // the operation stops by itself
    TMensagemControl::ConcluirEspera(id);
    EXPECT_FALSE(TMensagemControl::CancelamentoSolicitado(id));

    const TIdEspera simples = TMensagemControl::IniciarEspera(QStringLiteral("Gravando"));
    TMensagemControl::SolicitarCancelamento(simples);
    EXPECT_FALSE(TMensagemControl::CancelamentoSolicitado(simples));
    EXPECT_TRUE(JanelaEspera()->findChild<TBotaoRodape*>(QStringLiteral("btnCancelarEspera"))->isHidden());
    TMensagemControl::ConcluirEspera(simples);
}

TEST_F(EsperasMensagem, EsperaIgnoraEscEF12EOOperadorNaoAFecha) {
    const TIdEspera id = TMensagemControl::IniciarEspera(QStringLiteral("Transmitindo"));
    TfrmMensagemVCL* j = JanelaEspera();
    Tecla(j, Qt::Key_Escape);
    Tecla(j, Qt::Key_F12);
    j->close();
    EXPECT_TRUE(j->isVisible());
    TMensagemControl::ConcluirEspera(id);
}

TEST_F(EsperasMensagem, DialogoTiraAEsperaEADevolveDepois) {
    const TIdEspera id = TMensagemControl::IniciarEspera(QStringLiteral("Emitindo NFC-e"));
    bool esperaDuranteOErro = true;
    AoAbrir<TfrmMensagemVCL>(
        [&](TfrmMensagemVCL* j) {
            esperaDuranteOErro = JanelaEspera() != nullptr;
            // A worker's update while the dialog is open is kept for later.
            TMensagemControl::AtualizarEspera(id, QStringLiteral("Imprimindo DANFE"), 0, 0);
            esperaDuranteOErro = esperaDuranteOErro || JanelaEspera() != nullptr;
            Tecla(j, Qt::Key_Return);
        },
        [](TfrmMensagemVCL* j) { return j->Tipo() == tmErro; });
    TMensagemControl::ShowErro(QStringLiteral("Impressora sem papel"));
    EXPECT_FALSE(esperaDuranteOErro);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Imprimindo DANFE"));
    TMensagemControl::ConcluirEspera(id);
}

TEST_F(EsperasMensagem, BloqueanteDesabilitaAsOutrasJanelasENaoBloqueanteFicaEmbaixo) {
    QWidget tela;
    tela.setGeometry(10, 10, 700, 500);
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));

    const TIdEspera livre = TMensagemControl::IniciarEspera(QStringLiteral("Enviando"), 0, 0, false);
    EXPECT_TRUE(tela.isEnabled());
    EXPECT_EQ(JanelaVisivel<TfrmMensagemFundoVCL>(), nullptr);
    const QRect area(tela.mapToGlobal(QPoint(0, 0)), tela.size());
    EXPECT_EQ(JanelaEspera()->geometry().bottom(), area.bottom() - 64);

    const TIdEspera bloqueante = TMensagemControl::IniciarEspera(QStringLiteral("Gravando"), 0, 0, true);
    EXPECT_FALSE(tela.isEnabled());
    ASSERT_NE(JanelaVisivel<TfrmMensagemFundoVCL>(), nullptr);
    EXPECT_EQ(JanelaVisivel<TfrmMensagemFundoVCL>()->geometry(), area);
    EXPECT_EQ(JanelaEspera()->DonoPopup(), &tela);
    TMensagemControl::ConcluirEspera(bloqueante);
    EXPECT_TRUE(tela.isEnabled());  // back to the non-blocking wait
    EXPECT_EQ(TextoEspera(), QStringLiteral("Enviando"));
    EXPECT_EQ(JanelaVisivel<TfrmMensagemFundoVCL>(), nullptr);
    TMensagemControl::ConcluirEspera(livre);
}

TEST_F(EsperasMensagem, DonoDestruidoDeixaAEsperaAberta) {
    auto* dono = new QWidget;
    dono->setGeometry(0, 0, 600, 400);
    dono->show();
    dono->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dono));
    const TIdEspera id = TMensagemControl::IniciarEspera(QStringLiteral("Fechando o dia"));
    EXPECT_EQ(JanelaEspera()->DonoPopup(), dono);
    delete dono;
    TMensagemControl::AtualizarEspera(id, QStringLiteral("Fechando o turno"), 1, 2);
    EXPECT_EQ(TextoEspera(), QStringLiteral("Fechando o turno"));
    TMensagemControl::ConcluirEspera(id);
    EXPECT_EQ(JanelaEspera(), nullptr);
}

TEST_F(EsperasMensagem, TrabalhadorAbreAtualizaEConclui) {
    std::atomic<int> passo{0};
    std::atomic<int> liberado{0};
    std::atomic<bool> pedido{false};
    std::thread t([&] {
        const TIdEspera id = TMensagemControl::IniciarEsperaCancelavel(QStringLiteral("Carga de produtos"), 0, 10);
        passo = 1;
        while (liberado < 1) std::this_thread::yield();
        TMensagemControl::AtualizarEspera(id, QStringLiteral("Carga de produtos"), 5, 10);
        passo = 2;
        while (liberado < 2) std::this_thread::yield();
        pedido = TMensagemControl::CancelamentoSolicitado(id);
        TMensagemControl::ConcluirEspera(id);
        passo = 3;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return passo == 1; }, 5000));
    EXPECT_EQ(JanelaEspera()->findChild<QLabel*>(QStringLiteral("lblPercentual"))->text(), QStringLiteral("0%"));
    liberado = 1;
    ASSERT_TRUE(QTest::qWaitFor([&] { return passo == 2; }, 5000));
    EXPECT_EQ(JanelaEspera()->findChild<QLabel*>(QStringLiteral("lblPercentual"))->text(), QStringLiteral("50%"));
    JanelaEspera()->findChild<TBotaoRodape*>(QStringLiteral("btnCancelarEspera"))->click();
    liberado = 2;
    ASSERT_TRUE(QTest::qWaitFor([&] { return passo == 3; }, 5000));
    t.join();
    EXPECT_TRUE(pedido.load());
    EXPECT_EQ(JanelaEspera(), nullptr);
}
