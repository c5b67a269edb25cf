// The local REST service through the real program: with the service on and
// its token, another system of the shop (a curl script) reads the status and
// uploads a product, and the product sells at the checkout by its EAN.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTcpServer>
#include <QTest>

#include "checkout/TelaFechamentoVenda.h"
#include "checkout/TelaPrincipal.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/TelaPrincipalComposicao.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ProgramaRESTTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::Teste;

namespace {

const QString Token = QStringLiteral("token-da-loja-para-o-teste");

} // namespace

TEST(IntegracaoRESTComposicao, ProdutoEnviadoPeloServicoLocalVendeNoCaixaPeloEAN) {
    TProgramaTeste t;
    // A window nobody answers would hold the test: name it and close it.
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal()) {
                QStringList textos;
                for (QLabel* l : w->findChildren<QLabel*>())
                    textos << l->text();
                ADD_FAILURE() << "janela sem resposta: " << w->metaObject()->className() << " "
                              << textos.join(u'|').toStdString();
                w->hide();
            }
    });
    vigia.start(5000);
    const int porta = PortaLivreLoopback();
    ASSERT_GT(porta, 0);
    auto& config = *t.Config.Config;
    config.Integracao().SetUtilizaIntegracaoWS(true);
    config.Integracao().SetPortaWs(porta);
    config.Integracao().SetTokenIntegracaoWS(Token);
    // The program's own services (the REST mode leaves the offline contingency at the window's first refresh).
    TOpcoesProgramaPDV opcoes = t.Opcoes();
    opcoes.ServicosPDV = ServicosExternosNFCe(&config);
    TProgramaPDV programa(std::move(opcoes));
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Webservice, nullptr);
    ASSERT_TRUE(m.Webservice->Ativo());
    EXPECT_EQ(m.Webservice->Porta(), porta);
    AbrirDiaDemonstracao(t, QStringLiteral("DIA-INTEGRACAO"));
    // The shop's IBPT table knows the product's NCM (the table's own update, not the service, writes it);
    // the demonstration shop ships the IBS/CBS rule of the model's default classification.
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(QStringLiteral("insert into TB_IBPT (TABELA, CODIGO, EX) values (0, '20.09.89.9.0', '')"));
        tx.Confirmar();
    }
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();
    const std::shared_ptr<const Fiscal::TControleInEx> controle = m.PDV->ControleInEx();
    ASSERT_NE(controle, nullptr);
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        EXPECT_TRUE(controle->VerificarTabela(c, QStringLiteral("TB_PRODUTO")));
    }

    // The other system's calls, as a script.
    QProcess script;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("PORTA"), QString::number(porta));
    ambiente.insert(QStringLiteral("TOKEN"), Token);
    script.setProcessEnvironment(ambiente);
    script.start(QStringLiteral("bash"), {PastaFontes() + QStringLiteral("/composition/tests/integracao_rest.sh")});
    ASSERT_TRUE(script.waitForFinished(60000));
    EXPECT_EQ(script.exitCode(), 0) << script.readAllStandardError().constData();
    EXPECT_EQ(script.readAllStandardOutput().trimmed(), QByteArray("OK"));

    // The upload kept the register file's control in step and marked the terminal.
    {
        BancoDados::TConexao c = t.Banco.Conectar();
        EXPECT_TRUE(controle->VerificarTabela(c, QStringLiteral("TB_PRODUTO")));
    }
    EXPECT_TRUE(config.Integracao().BloqueioComandos());

    // The terminal's status goes through the main thread.
    const QJsonObject status =
        QJsonDocument::fromJson(CurlComEventos({QStringLiteral("-sS"), QStringLiteral("-H"),
                                                QStringLiteral("Authorization: Bearer ") + Token,
                                                QStringLiteral("http://127.0.0.1:%1/api/pdv/status").arg(porta)}))
            .object();
    EXPECT_EQ(status.value(QStringLiteral("terminal")).toInt(), 1);
    EXPECT_EQ(status.value(QStringLiteral("operador")).toInt(), 1);
    EXPECT_TRUE(status.value(QStringLiteral("dia")).toObject().value(QStringLiteral("aberto")).toBool());
    EXPECT_TRUE(status.value(QStringLiteral("venda")).isNull());

    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(MostrarTelaPrincipal(tela));
    // While the integration drives the terminal its sale commands are off; the
    // technician's saving of the settings centre turns the flag off again.
    tela.AtualizarTela();
    EXPECT_FALSE(tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());
    config.Integracao().SetBloqueioComandos(false);
    tela.AtualizarTela();
    ASSERT_TRUE(tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());

    ASSERT_TRUE(AbrirVendaPorF12(tela));
    const QString venda = m.Selecao.ID();
    ASSERT_FALSE(venda.isEmpty());

    // The code the upload wrote, typed at the entry field.
    QTest::keyClicks(tela.Digitacao(), QStringLiteral("7891000990017"));
    QTest::keyClick(tela.Digitacao(), Qt::Key_Return);
    const Vendas::TDadosVenda dados = m.PDV->VendasComerciais().Recuperar(venda);
    ASSERT_EQ(dados.Itens.size(), 1);
    EXPECT_EQ(dados.Itens[0].IDProduto, 990);
    EXPECT_EQ(dados.Itens[0].Descricao, QStringLiteral("SUCO INTEGRADO 1L"));
    EXPECT_EQ(dados.Itens[0].Unitario, Currency::Parse(QStringLiteral("7.45")));
    tela.hide();
}
