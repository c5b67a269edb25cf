// A card payment of a sale through the central module's SiTef checkout run,
// on the CliSiTef simulator, the operator's real screens (offscreen; a menu
// answered on them), the module's receipt printer on a loopback printer and
// the SEFAZ simulator:
// the sale's NFC-e is authorised with the transaction's card group, valid
// against the schema; another such sale, rejected 392 with other card data
// in its XML, is examined and corrected from the confirmed transaction and
// then authorised.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QUuid>
#include <thread>

#include "composition/fiscal/EmissaoFiscalPDV.h"
#include "composition/tests/CheckoutSiTefTeste.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/emission/EmissaoVendaFireDAC.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/tef/RespostasTEF.h"
#include "payments/tef/SessaoSiTef.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "payments/telas/TelasSiTef.h"
#include "printing/PosPrinter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloTeste;
using Kestro::PDV::Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe;

namespace {

using namespace Kestro::PDV::Composicao::Teste;

// A fiscal sale of 2 x 5.00 in payment, its card payment of 10.00 run through the module's SiTef checkout.
Pagamentos::TResultadoProcessamentoPagamento VenderNoCartao(TCheckoutSiTefPDV& t, const QString& venda) {
    t.AbrirVenda(venda);

    const TAmbienteSiTef ambiente = TAmbienteSiTef::ambHomologacao;
    const TConfiguracaoSessaoSiTef config = t.T->PDV->ConfiguracaoSiTefComercial(ambiente, t.CliSiTef.PastaBiblioteca);
    TEF::TSiTefComercial& sessao =
        t.T->PDV->PrepararSessaoSiTefComercial(ambiente, t.CliSiTef.PastaBiblioteca).Sessao();
    TEF::TDadosPedidoSiTef novo = TEF::TDadosPedidoSiTef::IniciarNoCheckout(
        venda, 7, FinalizadoraCartao, TEF::OperacaoSiTefCredito, Vendas::Teste::M("10.00"),
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    novo.Documento = TEF::ProximoDocumentoSiTef(&t.T->PDV->ConexaoComercial());
    novo.CodigoLoja = config.Loja;
    novo.TerminalSiTef = config.Terminal;
    novo.IndiceFinalizadora = QString::number(FinalizadoraCartao);
    // Bound to the route as the payment screen's preparation leaves it: the library started first.
    TEF::TDadosPedidoSiTef pedido;
    {
        const TEF::TInteracaoSiTefKac ponte(
            &sessao, std::make_shared<Pagamentos::TInteracaoOperadorSiTefVCL>(Vendas::Teste::M("10.00"), nullptr));
        TEF::InicializarSessaoSiTef(sessao, config);
        pedido = TEF::PrepararPedidoSiTefReservado(sessao, novo, config);
    }
    return t.T->PDV->ExecutarCheckoutSiTefComercial(pedido.CriarPedido(), Operador, ambiente,
                                                    t.CliSiTef.PastaBiblioteca);
}

QString Cartao(const QString& cnpj, const QString& autorizacao) {
    return QStringLiteral("<detPag><tPag>03</tPag><vPag>10.00</vPag><card><tpIntegra>1</tpIntegra><CNPJ>%1</CNPJ>"
                          "<tBand>01</tBand><cAut>%2</cAut></card></detPag>")
        .arg(cnpj, autorizacao);
}

class CheckoutSiTefPDV : public Mensagens::Teste::TesteComJanelas {};

} // namespace

TEST_F(CheckoutSiTefPDV, CartaoAteANFCeAutorizadaEACorrecao392) {
    TCheckoutSiTefPDV t;
    // The first card asks the operator for the kind of credit, answered on the module's SiTef screen.
    QJsonObject comMenu = TEF::Teste::RoteiroPagamentoAprovado(3, "000123");
    QJsonArray trocas = comMenu.value(QStringLiteral("trocas")).toArray();
    QJsonObject menu = Kestro::Teste::TrocaCliSiTef(21, 0, QStringLiteral("1:A vista;2:Parcelado pela loja"));
    menu.insert(QStringLiteral("espera"), QStringLiteral("2"));
    trocas.insert(2, Kestro::Teste::TrocaCliSiTef(4, 0, QStringLiteral("TIPO DE CREDITO")));
    trocas.insert(3, menu);
    comMenu.insert(QStringLiteral("trocas"), trocas);
    t.CliSiTef.Cenario(
        QJsonObject{{"funcoes", QJsonArray{comMenu, TEF::Teste::RoteiroPagamentoAprovado(3, "000124")}}});

    // The card payment: approved, both copies on the printer, the library confirmed once.
    QStringList opcoes;
    Mensagens::Teste::AoAbrir<Pagamentos::TFrmSitefMenu>([&](Pagamentos::TFrmSitefMenu* m) {
        // One SiTef run at a time in the module, for the whole dialogue.
        EXPECT_TRUE(t.T->PDV->SiTefComercialEmAndamento());
        EXPECT_RECUSA((void)t.T->PDV->ExecutarCheckoutSiTefComercial({}, Operador, TAmbienteSiTef::ambHomologacao,
                                                                     t.CliSiTef.PastaBiblioteca),
                      EConciliacaoSiTef, "Pagamento SiTef em andamento");
        opcoes << m->lblMensagem->text();
        for (int i = 0; i < m->Menu->count(); ++i)
            opcoes << m->Menu->item(i)->text();
        m->Menu->setCurrentRow(1);
        m->btnConfirmar->click();
    });
    const Pagamentos::TResultadoProcessamentoPagamento pago = VenderNoCartao(t, QStringLiteral("VENDA-CARTAO"));
    ASSERT_EQ(pago.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado)
        << pago.Pagamento.DadosRecuperacao.toStdString();
    EXPECT_EQ(opcoes, (QStringList{"TIPO DE CREDITO", "1:A vista", "2:Parcelado pela loja"}));
    for (const QJsonObject& l : t.CliSiTef.Registro())
        EXPECT_NE(l.value(QStringLiteral("evento")).toString(), QStringLiteral("resposta_divergente"));
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
    std::thread([&] {
        EXPECT_RECUSA((void)t.T->PDV->ExecutarCheckoutSiTefComercial({}, Operador, TAmbienteSiTef::ambHomologacao,
                                                                     t.CliSiTef.PastaBiblioteca),
                      EConciliacaoSiTef, "Pagamento SiTef exige thread da interface");
    }).join();
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    const QByteArray vias = t.Impressora.Recebido();
    EXPECT_LT(vias.indexOf("VIA CLIENTE"), vias.indexOf("VIA LOJA"));
    EXPECT_GE(vias.indexOf("VIA CLIENTE"), 0);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
    EXPECT_EQ(t.CliSiTef.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size(), 1);
    // Its response file is marked as confirmed: a later start finds nothing to settle.
    TEF::TKacTEFAPIRespostas pasta([] { return std::make_unique<TEF::TKacTEFRespCliSiTef>(); },
                                   t.CliSiTef.PastaTrabalho, false, false);
    pasta.CarregarRespostasDoDiretorioTrabalho();
    ASSERT_EQ(pasta.Count(), 1);
    EXPECT_TRUE(pasta.Items(0).CNFEnviado());

    // Its NFC-e: authorised with the transaction's card group, valid against the schema.
    const Fiscal::TResultadoProcessamentoNFCe emitida = t.Emitir(QStringLiteral("VENDA-CARTAO"));
    ASSERT_EQ(emitida.Situacao, Fiscal::pnAutorizada) << emitida.Mensagem.toStdString();
    const QString xml = t.Documento(QStringLiteral("VENDA-CARTAO"), "XML_PREPARADO");
    EXPECT_TRUE(xml.contains(Cartao(Acquirente, QStringLiteral("AUT999")))) << xml.toStdString();
    const std::map<QString, QString> erros =
        Fiscal::NFe::Teste::ValidarComXmllint({{QStringLiteral("cartao"), xml.toUtf8()}}, "nfe_v4.00.xsd");
    ASSERT_EQ(erros.size(), 1u);
    EXPECT_TRUE(erros.begin()->second.isEmpty()) << erros.begin()->second.toStdString();

    // Another card sale whose NFC-e is rejected 392, its XML carrying other acquirer data.
    const QString venda = QStringLiteral("VENDA-392");
    ASSERT_EQ(VenderNoCartao(t, venda).Situacao, Pagamentos::TSituacaoPagamento::ppAprovado);
    t.Sefaz.Programar(QStringLiteral("autorizacao"), {QStringLiteral("392")});
    (void)t.Emitir(venda);
    ASSERT_EQ(t.Documento(venda, "CSTAT"), QStringLiteral("392"));
    ASSERT_EQ(t.Documento(venda, "ESTADO"), QStringLiteral("REJEITADO"));
    {
        Fiscal::TNotasFiscais& notas = t.T->PDV->KacNFe().NotasFiscais();
        notas.Clear();
        ASSERT_TRUE(notas.LoadFromString(t.Documento(venda, "XML_PREPARADO")));
        notas.Items(0).NFe().pag.Items(0).CNPJ = QStringLiteral("11444777000161");
        notas.Items(0).NFe().pag.Items(0).cAut = QStringLiteral("AUTXML");
        notas.Items(0).Assinar();
        t.Dados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set XML_PREPARADO = :X where ID = :D"),
                     {{"X", notas.Items(0).XMLOriginal()}, {"D", t.Documento(venda, "ID")}});
        notas.Clear();
    }

    QString evidencia;
    const QString exame = t.T->PDV->ExaminarPagamento392(venda, evidencia);
    EXPECT_EQ(exame, QStringLiteral("XML: credenciadora 11444777000161, autorizacao AUTXML. SiTef confirmado: "
                                    "credenciadora 01027058000191, autorizacao AUT999, valor R$ 10,00."));
    EXPECT_EQ(evidencia.size(), 64);
    EXPECT_FALSE(t.T->PDV->EmitindoComercial());
    EXPECT_TRUE(t.Documento(venda, "XML_PREPARADO").contains(QStringLiteral("<cAut>AUTXML</cAut>")));

    TPedidoCorrecaoTotaisNFCe pedido =
        TPedidoCorrecaoTotaisNFCe::CriarComercial(venda, t.Documento(venda, "ID"), Operador);
    pedido.Motivo = QStringLiteral("Dados do cartao conferidos com a transacao SiTef");
    // Evidence other than the one examined is refused before anything is written.
    TPedidoCorrecaoTotaisNFCe outra = pedido;
    outra.EvidenciaPagamento392 = QString(64, u'0');
    EXPECT_RECUSA((void)t.T->PDV->CorrigirTotaisNFCeComercial(outra), Fiscal::EPreparacaoNFCe,
                  "A evidencia mudou. Confira novamente a nota e o pagamento.");
    EXPECT_EQ(t.Dados->Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO")), 0);

    pedido.EvidenciaPagamento392 = evidencia;
    const Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe r = t.T->PDV->CorrigirTotaisNFCeComercial(pedido);
    ASSERT_EQ(r.Situacao, Fiscal::Correcoes::ctCorrigida) << r.Mensagem.toStdString();
    EXPECT_TRUE(t.Documento(venda, "XML_PREPARADO").contains(Cartao(Acquirente, QStringLiteral("AUT999"))));
    EXPECT_EQ(t.Dados->Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO"), QStringLiteral("CSTAT_REJEICAO = 392")), 1);
    const Fiscal::TResultadoProcessamentoNFCe reenviada = t.Emitir(venda, false);
    EXPECT_EQ(reenviada.Situacao, Fiscal::pnAutorizada) << reenviada.Mensagem.toStdString();
    EXPECT_TRUE(t.Documento(venda, "XML_AUTORIZADO").contains(Cartao(Acquirente, QStringLiteral("AUT999"))));
}
