// The historic cancellation of a legacy NFC-e coupon through the central
// module of an NFC-e terminal: the order found or requested for the coupon of
// this terminal, one run on the interactive component against the SEFAZ
// simulator, under the emission flag and with the component left clean.
#include <gtest/gtest.h>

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

} // namespace
