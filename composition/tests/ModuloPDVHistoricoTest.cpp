// The historic cancellation of a legacy NFC-e coupon through the central
// module of an NFC-e terminal: the order found or requested for the coupon of
// this terminal, one run on the interactive component against the SEFAZ
// simulator, under the emission flag and with the component left clean.
#include <gtest/gtest.h>

#include <QUuid>

#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ModuloTeste.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/CupomHistoricoTeste.h"

namespace {

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloTeste;

TEST(ModuloPDVHistorico, PedidoEProcessamentoDoCupomLegado) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    t.Empresa(Kestro::Teste::CNPJFiscalTeste);
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    sessao.CodigoOperador = [] { return 5; };
    t.PDV->ConfigurarSessaoComercial(sessao);
    QString url = sefaz.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    Kestro::Teste::TOpcoesCupomHistorico opcoes;
    opcoes.Terminal = terminal;
    opcoes.Numero = 41;
    const Kestro::Teste::TCupomHistorico c = Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");

    // Only an NFC-e terminal cancels, and only its own coupons.
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa), EInvalidOpException,
                  "Selecione uma NFC-e deste terminal");
    EXPECT_RECUSA((void)t.PDV->ProcessarCancelamentoHistorico(QStringLiteral("X")), EInvalidOpException,
                  "Cancelamento historico exige modo NFC-e");
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'SP' where ID_CONFIGURACAO = 7"));
    t.PDV->InicializarPDV();
    ASSERT_TRUE(t.PDV->IsNFCE());
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal + 1, c.Emissao, justificativa), EInvalidOpException,
                  "Selecione uma NFC-e deste terminal");

    // Without a justification the document is only preserved.
    const Cancelamento::TPedidoCancelamentoHistorico preservado =
        t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString());
    EXPECT_TRUE(preservado.Solicitacao.ID.isEmpty());
    EXPECT_EQ(preservado.Origem.Chave, c.Chave);
    EXPECT_EQ(preservado.Origem.Operador, 5);
    const Cancelamento::TPedidoCancelamentoHistorico pedido =
        t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa);
    EXPECT_EQ(pedido.Origem.ID, preservado.Origem.ID);
    EXPECT_EQ(pedido.Solicitacao.Operador, 5);
    EXPECT_EQ(t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString()).Solicitacao.ID, pedido.Solicitacao.ID);
    EXPECT_EQ(t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa).Hash, pedido.Hash);
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao,
                                                           QStringLiteral("Outra justificativa do cancelamento")),
                  EInvalidOpException, "Justificativa do pedido existente nao pode ser alterada");

    // A document left by an earlier use: the run starts and ends on a clean component.
    t.PDV->KacNFe().NotasFiscais().Add();
    const Cancelamento::TResultadoCancelamentoHistorico r =
        t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID);
    EXPECT_EQ(r.Estado, Cancelamento::fhFiscalConfirmado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Prova.Retorno.CStat, 135);
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    EXPECT_EQ(t.PDV->KacNFe().NotasFiscais().Count(), 0);
    EXPECT_EQ(t.PDV->KacNFe().EventoNFe().Evento.Count(), 0);
    EXPECT_FALSE(t.PDV->EmitindoComercial());

    // While another fiscal operation holds the component, nothing runs.
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario em andamento");
    t.PDV->SetEnviandoOffLine(false);
    EXPECT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID).Estado, Cancelamento::fhFiscalConfirmado);
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
}

// The money and the conclusion of a historic order through the central
// module: the cash handed back (given up once, then proven), the coupon
// cancelled commercially, and every step refused once the terminal changed
// environment.
TEST(ModuloPDVHistorico, DevolucaoEConclusaoDoCupomLegado) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    t.Empresa(Kestro::Teste::CNPJFiscalTeste);
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'SP', CONTROLAR_TURNO = 'N' where "
                         "ID_CONFIGURACAO = 7"));
    t.Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, QT_ESTOQUE) values (1001, 'ARROZ', "
                         "4) matching (ID_PRODUTO)"));
    t.PDV->InicializarPDV();
    ASSERT_TRUE(t.PDV->IsNFCE());
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    sessao.CodigoOperador = [] { return 5; };
    t.PDV->ConfigurarSessaoComercial(sessao);
    QString url = sefaz.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
    const auto cupom = [&](int numero) {
        Kestro::Teste::TOpcoesCupomHistorico opcoes;
        opcoes.Terminal = terminal;
        opcoes.Numero = numero;
        return Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
    };
    const Kestro::Teste::TCupomHistorico c = cupom(51);
    const Kestro::Teste::TCupomHistorico outro = cupom(52);

    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    (void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString());
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    const QString pedido = t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa).Solicitacao.ID;
    const QString pedidoOutro =
        t.PDV->PedidoCancelamentoHistorico(terminal, outro.Emissao, justificativa).Solicitacao.ID;
    EXPECT_TRUE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, true));
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal + 1, c.Emissao, false));

    ASSERT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido).Estado, Cancelamento::fhFiscalConfirmado);
    EXPECT_TRUE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, true));
    const Cancelamento::TSelecaoDevolucaoHistorica selecao = t.PDV->SelecaoDevolucaoHistorica(pedido);
    ASSERT_EQ(selecao.Opcoes.size(), 1);
    EXPECT_EQ(selecao.Opcoes[0].Disponivel, Currency::Parse(u"10"));

    const QString desistida = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(t.PDV->SolicitarDevolucaoHistorica(desistida, pedido, 1, Cancelamento::dhDinheiro).OperadorPedido, 5);
    EXPECT_RECUSA((void)t.PDV->ConcluirDevolucaoHistorica(pedidoOutro, desistida, QStringLiteral("Recibo 1"), true),
                  EInvalidOpException, "Devolucao pertence a outro pedido");
    const Cancelamento::TDevolucaoHistorica motivo =
        t.PDV->ConcluirDevolucaoHistorica(pedido, desistida, QStringLiteral("Cliente voltou ao caixa"), false);
    EXPECT_EQ(motivo.Fase, QStringLiteral("DESISTIDA"));
    EXPECT_EQ(motivo.Comprovante, QStringLiteral("Cliente voltou ao caixa"));
    const QString devolvida = QUuid::createUuid().toString(QUuid::WithoutBraces);
    (void)t.PDV->SolicitarDevolucaoHistorica(devolvida, pedido, 1, Cancelamento::dhDinheiro);
    EXPECT_EQ(t.PDV->ConcluirDevolucaoHistorica(pedido, devolvida, QStringLiteral("Recibo 77"), true).Fase,
              QStringLiteral("CONFIRMADA"));

    // While another fiscal operation holds the component, nothing moves.
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->ConcluirCancelamentoHistorico(pedido), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario em andamento");
    t.PDV->SetEnviandoOffLine(false);
    EXPECT_TRUE(t.PDV->SituacaoConclusaoHistorica(pedido).PodeConcluir);
    const Cancelamento::TConclusaoHistorica conclusao = t.PDV->ConcluirCancelamentoHistorico(pedido);
    EXPECT_EQ(conclusao.Operador, 5);
    EXPECT_EQ(conclusao.Turno, 0);
    EXPECT_EQ(
        dados.Valor(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"), {{"K", c.Chave}})
            .ComoTexto(),
        QStringLiteral("CS"));
    EXPECT_EQ(dados.Valor(QStringLiteral("select cast(QT_ESTOQUE as integer) from TB_PRODUTO where ID_PRODUTO = 1001"))
                  .ComoTexto(),
              QStringLiteral("5"));

    // Orders made in homologation belong to it.
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'P' where ID_CONFIGURACAO = 7"));
    t.PDV->InicializarPDV();
    const char* outroContexto = "Conciliacao pertence a outro contexto";
    EXPECT_RECUSA((void)t.PDV->SituacaoConclusaoHistorica(pedido), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->ConcluirCancelamentoHistorico(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SelecaoDevolucaoHistorica(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SolicitarDevolucaoHistorica(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                           pedidoOutro, 1, Cancelamento::dhDinheiro),
                  EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->ConcluirDevolucaoHistorica(pedido, devolvida, QStringLiteral("Recibo 77"), true),
                  EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SelecaoConciliacaoHistorica(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->ConciliarTEFHistorico(pedidoOutro, QStringLiteral("1"), QStringLiteral("2"), 1),
                  EInvalidOpException, outroContexto);
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    EXPECT_RECUSA((void)t.PDV->SelecaoDevolucaoHistorica(pedido), EInvalidOpException, "Conciliacao exige modo NFC-e");
}

} // namespace
