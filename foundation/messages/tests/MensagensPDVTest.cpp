#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QComboBox>
#include <QPushButton>
#include <QScreen>

#include "foundation/messages/Control.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/Excecoes.h"
#include "foundation/messages/MensagensPDV.h"
#include "foundation/messages/Notificacao.h"
#include "foundation/messages/TelaMensagemEntrada.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro::Mensagens;
using namespace Kestro::Mensagens::Teste;
using namespace Kestro::PDV::Apresentacao;

namespace {

class MensagensPDV : public TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        IniciarMensagensPDV();
    }
    void TearDown() override {
        FinalizarMensagensPDV();
        TesteComJanelas::TearDown();
    }
};

TfrmMensagemVCL* JanelaEspera() {
    return JanelaVisivel<TfrmMensagemVCL>([](TfrmMensagemVCL* j) { return j->Tipo() == tmAguardar; });
}

// Types each text and confirms; records the errors shown; "Voltar" when asked.
void ResponderEntradaPDV(QStringList textos, QStringList* erros, bool voltar = false) {
    AoAbrir<TFrmMensagemEntradaPDV>([=](TFrmMensagemEntradaPDV* j) {
        auto* campo = j->findChild<QLineEdit*>(QStringLiteral("edtValor"));
        for (const QString& t : textos) {
            campo->setText(t);
            j->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
            if (j->isVisible() && erros) erros->append(j->findChild<QLabel*>(QStringLiteral("lblErro"))->text());
        }
        if (voltar && j->isVisible()) j->findChild<QPushButton*>(QStringLiteral("btnVoltar"))->click();
    });
}

// A checkout-like screen: header and status bar around the sale area.
struct TelaCheckout : QWidget {
    QWidget* cabecalho = new QWidget(this);
    QWidget* status = new QWidget(this);
    TelaCheckout() {
        cabecalho->setObjectName(QStringLiteral("FCabecalho"));
        status->setObjectName(QStringLiteral("pnlBarraStatus"));
        setGeometry(10, 10, 760, 700);
        cabecalho->setGeometry(0, 0, 760, 80);
        status->setGeometry(0, 640, 760, 60);
    }
};

} // namespace

TEST_F(MensagensPDV, EsperaPDVNumaVariavel) {
    TIdEspera id = 0;
    AtualizarEsperaPDV(id, QStringLiteral("Abrindo venda"), false);
    const TIdEspera primeiro = id;
    ASSERT_NE(id, 0u);
    AtualizarEsperaPDV(id, QStringLiteral("Gravando itens"), false);
    AtualizarEsperaPDV(id, QStringLiteral("Emitindo NFC-e"), false);
    EXPECT_EQ(id, primeiro);
    EXPECT_EQ(JanelaEspera()->findChild<QLabel*>(QStringLiteral("lblDescricao"))->text(), QStringLiteral("Emitindo NFC-e"));
    AtualizarEsperaPDV(id, QString(), true);
    EXPECT_EQ(id, 0u);
    EXPECT_EQ(JanelaEspera(), nullptr);
    EXPECT_NO_THROW(AtualizarEsperaPDV(id, QString(), true));
}

TEST_F(MensagensPDV, FalhaNaEsperaPDVZeraOId) {
    TMensagemControl::ShowAguardar(QStringLiteral("Legada"));
    TIdEspera id = 0;
    EXPECT_THROW(AtualizarEsperaPDV(id, QStringLiteral("Nova"), false), EInvalidOpException);
    EXPECT_EQ(id, 0u);
    TMensagemControl::FecharAguardar();

    TEntradaMensagem e = TEntradaMensagem::Criar(teTexto, QStringLiteral("T"), QStringLiteral("I"));
    TIdEspera dentro = 42;
    bool falhou = false;
    e.ValidarTexto = [&](const QString&) {
        try {
            AtualizarEsperaPDV(dentro, QStringLiteral("x"), false);
        } catch (const EInvalidOpException&) {
            falhou = true;
        }
        return QString();
    };
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        j->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("a"));
        Tecla(j, Qt::Key_Return);
    });
    QString v;
    int i = -1;
    EXPECT_TRUE(TMensagemControl::SolicitarEntrada(e, v, i));
    EXPECT_TRUE(falhou);
    EXPECT_EQ(dentro, 0u);
}

TEST_F(MensagensPDV, SucessoComCodigoVaiParaAMesmaNotificacao) {
    NotificarSucessoPDV(QStringLiteral("Sangria"), QStringLiteral("Registrada"), QStringLiteral("SANGRIA"));
    NotificarSucessoPDV(QStringLiteral("Sangria"), QStringLiteral("Registrada"), QStringLiteral("SANGRIA"));
    auto* n = JanelaVisivel<TfrmNotificacaoVCL>();
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->Chave(), QStringLiteral("PDV-SANGRIA"));
    EXPECT_EQ(n->Repeticoes(), 2);
}

TEST_F(MensagensPDV, ErroEstruturadoSanitizadoNoHistoricoEAbortoSilencioso) {
    AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* j) {
        EXPECT_EQ(j->Tipo(), tmErro);
        EXPECT_FALSE(j->findChild<QPushButton*>(QStringLiteral("btnCopiar"))->isHidden());
        Tecla(j, Qt::Key_Return);
    });
    EXPECT_THROW(MostrarErroPDV(QStringLiteral("Rejeicao da NFC-e"), QStringLiteral("A SEFAZ recusou a nota."),
                                QStringLiteral("Corrija o cadastro."),
                                QStringLiteral("cStat: 539 <NFe><dest><CPF>12345678909</CPF></dest></NFe>"),
                                QStringLiteral("NFCE-539"), true),
                 Kestro::EAbort);
    const auto h = TMensagemControl::Historico();
    ASSERT_EQ(h.size(), 1);
    EXPECT_TRUE(h[0].Texto.contains(QStringLiteral("Referencia: NFCE-539")));
    EXPECT_TRUE(h[0].Texto.contains(QStringLiteral("[XML fiscal omitido]")));
    EXPECT_TRUE(h[0].Texto.endsWith(QStringLiteral("\r\nCodigo fiscal: 539")));
    EXPECT_FALSE(h[0].Texto.contains(QStringLiteral("12345678909")));
}

TEST_F(MensagensPDV, TextoPDVRespeitaOsTamanhos) {
    ResponderEntradaPDV({QString()}, nullptr);
    QString valor = QStringLiteral("antes");
    EXPECT_TRUE(SolicitarTextoPDV(QStringLiteral("Observacao"), QStringLiteral("Opcional"), valor, 0, 10));
    EXPECT_EQ(valor, QString());

    QStringList erros;
    ResponderEntradaPDV({QStringLiteral("ab"), QStringLiteral("abc")}, &erros);
    EXPECT_TRUE(SolicitarTextoPDV(QStringLiteral("Nome"), QStringLiteral("Nome do vendedor"), valor, 3, 10));
    EXPECT_EQ(valor, QStringLiteral("abc"));
    EXPECT_EQ(erros, QStringList{QStringLiteral("Informe entre 3 e 10 caracteres.")});

    ResponderEntradaPDV({}, nullptr, true);
    EXPECT_FALSE(SolicitarTextoPDV(QStringLiteral("Nome"), QStringLiteral("Nome"), valor, 3, 10));
    EXPECT_EQ(valor, QStringLiteral("abc"));
}

TEST_F(MensagensPDV, JanelaPDVDimensionadaNaArea) {
    AoAbrir<TFrmMensagemEntradaPDV>([](TFrmMensagemEntradaPDV* j) {
        EXPECT_EQ(j->width(), 580);
        EXPECT_LE(j->height(), 430);
        EXPECT_EQ(j->findChild<QWidget*>(QStringLiteral("pnlEntrada"))->height(), 150);
        EXPECT_FALSE(j->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"))->isHidden());
        EXPECT_EQ(j->windowTitle(), QStringLiteral("Cancelamento"));
        const QRect tela = QGuiApplication::primaryScreen()->availableGeometry();
        EXPECT_NEAR(j->geometry().center().x(), tela.center().x(), 5);
        j->findChild<QPushButton*>(QStringLiteral("btnVoltar"))->click();
    });
    QString motivo;
    EXPECT_FALSE(SolicitarJustificativaPDV(QStringLiteral("Cancelamento"), QStringLiteral("Motivo"), motivo, 15, 255));
}

TEST_F(MensagensPDV, SelecaoPDV) {
    AoAbrir<TFrmMensagemEntradaPDV>([](TFrmMensagemEntradaPDV* j) {
        EXPECT_EQ(j->IndiceSelecionado(), 0);
        j->findChild<QComboBox*>(QStringLiteral("cbOpcoes"))->setCurrentIndex(1);
        j->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    });
    int indice = 0;
    EXPECT_TRUE(SelecionarOpcaoPDV(QStringLiteral("Via"), QStringLiteral("Qual via?"),
                                   {QStringLiteral("Cliente"), QStringLiteral("Estabelecimento")}, indice));
    EXPECT_EQ(indice, 1);
}

TEST_F(MensagensPDV, AreaEntreCabecalhoEBarraDeStatus) {
    TelaCheckout tela;
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    QRect area;
    AreaMensagensPDV(&tela, area);
    const QPoint origem = tela.mapToGlobal(QPoint(0, 0));
    EXPECT_EQ(area, QRect(origem.x(), origem.y() + 80, 760, 560));
    tela.status->hide();
    AreaMensagensPDV(&tela, area);
    EXPECT_EQ(area.bottom(), origem.y() + 699);
    tela.status->show();

    // Installed as the framework's area: dialogs dim and centre on the sale area.
    QRect areaDialogo;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        areaDialogo = j->Area();
        Tecla(j, Qt::Key_Return);
    });
    TMensagemControl::ShowAviso(QStringLiteral("Aviso"), QStringLiteral("Texto"));
    EXPECT_EQ(areaDialogo, QRect(origem.x(), origem.y() + 80, 760, 560));
}

TEST_F(MensagensPDV, EntradaAbertaDeUmDialogoPertenceAoDonoDele) {
    TelaCheckout tela;
    tela.show();
    tela.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    TMensagem m = TMensagem::Criar(tmInformacao, QStringLiteral("Venda"), QStringLiteral("Observacao?"));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Fechar"), mrOk, false, true));
    m.AdicionarBotao(TBotaoMensagem::Criar(QStringLiteral("Anotar"), mrRetry, true));
    QWidget* donoDaEntrada = nullptr;
    QString anotado;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        AoAbrir<TFrmMensagemEntradaPDV>([&](TFrmMensagemEntradaPDV* e) {
            donoDaEntrada = e->parentWidget();
            e->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("entregar"));
            e->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        j->activateWindow();
        j->findChild<TBotaoRodape*>(QStringLiteral("btnSecundario"))->click();
        Tecla(j, Qt::Key_Escape);
    });
    TMensagemControl::ShowMensagemComAcao(m, mrRetry, [&] {
        SolicitarTextoPDV(QStringLiteral("Observacao"), QStringLiteral("Texto"), anotado, 0, 60);
    });
    EXPECT_EQ(donoDaEntrada, &tela);
    EXPECT_EQ(anotado, QStringLiteral("entregar"));
}

TEST_F(MensagensPDV, FinalizarLimpaHistoricoEGanchos) {
    TMensagemControl::DefinirCabecalhoDiagnostico([] { return QStringLiteral("PDV"); });
    NotificarSucessoPDV(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("X"));
    EXPECT_EQ(TMensagemControl::Historico().size(), 1);
    FinalizarMensagensPDV();
    EXPECT_TRUE(TMensagemControl::Historico().isEmpty());
    EXPECT_EQ(JanelaVisivel<TfrmNotificacaoVCL>(), nullptr);
    EXPECT_EQ(TMensagemControl::PrepararDiagnostico(QStringLiteral("CPF 123.456.789-09")),
              QStringLiteral("CPF 123.456.789-09"));
    IniciarMensagensPDV();
    EXPECT_EQ(TMensagemControl::PrepararDiagnostico(QStringLiteral("Documento 123.456.789-09")),
              QStringLiteral("Documento [Documento omitido]"));
}
