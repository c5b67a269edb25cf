// The cancellation step killed (SIGKILL) after its attempt was journaled,
// while its request was at the authority and after the answer arrived: a
// fresh run leaves the open attempt alone while it is reserved, recovers it
// once the 120 s ran out (aged in the database) and queries. Only the
// query's proof that nothing arrived lets the same event out once more.
#include <gtest/gtest.h>

#include <QUuid>

#include "foundation/core/Identificador.h"

#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "testsupport/fiscal/VendaCancelavel.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

// A sale authorised at the simulator and its cancellation requested; the
// database let go for the helper.
QString PedidoDeVendaAutorizada(TBancoFiscalTeste& dados, TSimuladorSefaz& sefaz) {
    QString pedido;
    {
        auto conexao = dados.NovaConexao();
        TArmazenamentoFiscalFireDAC fiscal(conexao);
        const TVendaCancelavel v = AutorizarVendaCancelavel(dados, fiscal, sefaz);
        TRegistroCancelamentoNFCeFireDAC registro(dados.NovaConexao(),
                                                  std::make_shared<TValidadorPedidoCancelamentoNFCe>());
        pedido =
            registro
                .SolicitarPorVenda(v.Venda.Venda, TSolicitacaoCancelamentoNFCe::ParaVenda(
                                                      QUuid::createUuid(), TerminalFiscalTeste, OperadorFiscalTeste,
                                                      QStringLiteral("Cliente desistiu da compra no caixa")))
                .ID;
    }
    dados.Fechar();
    return pedido;
}

TEST(CancelamentoInterrompido, RecuperadoDepoisDaReservaEConsultado) {
    const struct {
        const char* Ponto;      // empty: killed once the authority received the request
        int EnviosAntes;        // events the simulator received before the kill
        const char* Apos;       // the request after the recovering run
        const char* Tentativas; // attempts / recovered / queries at the end
    } casos[] = {
        {"cancelamento_nfce.tentativa_gravada", 0, "DESCONHECIDO", "3/1/1"},
        {"", 1, "CONFIRMADO", "2/1/1"},
        {"cancelamento_nfce.retorno_recebido", 1, "CONFIRMADO", "2/1/1"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Ponto);
        const bool enviada = !*caso.Ponto;
        TSimuladorSefaz sefaz;
        QString url = sefaz.Url(QStringLiteral("X"));
        url.chop(QStringLiteral("X.asmx").size());
        const auto eventos = [&] { return sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(); };
        TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
        TBancoFiscalTeste dados(banco.Parametros());
        dados.SemearNumeracao(0);
        const QString pedido = PedidoDeVendaAutorizada(dados, sefaz);
        // Registered by the authority, the answer held back until after the kill.
        if (enviada)
            sefaz.Programar(QStringLiteral("evento"), {QStringLiteral("atraso-8000")});
        const QStringList argumentos{banco.Parametros().Banco, url, pedido};
        if (enviada) {
            // No step of the helper runs while the request is at the authority.
            bool morto = false;
            const QByteArray saida = MatarQuando(QStringLiteral("kestro_nfce_cancelamento_interrompido"), argumentos,
                                                 [&](const QByteArray&) { return eventos() >= 1; }, &morto);
            ASSERT_TRUE(morto) << saida.toStdString();
        } else {
            const TExecucaoArmada r = ExecutarComPontoFalha(QStringLiteral("kestro_nfce_cancelamento_interrompido"),
                                                            argumentos, QString::fromLatin1(caso.Ponto));
            ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
        }
        EXPECT_EQ(eventos(), caso.EnviosAntes);

        TKacNFe nfe;
        ConfigurarComponenteRegularizacao(nfe, url, 5000);
        auto registro = std::make_shared<TRegistroCancelamentoNFCeFireDAC>(
            dados.NovaConexao(), std::make_shared<TValidadorPedidoCancelamentoNFCe>());
        auto gateway = std::make_shared<TGatewayCancelamentoNFCeKac>(&nfe);
        TProcessadorCancelamentoNFCe processador(registro, gateway,
                                                 std::make_shared<TLeitorRetornoCancelamentoNFCeKac>());
        EXPECT_EQ(processador.Processar(pedido, NovoIdentificador()).Estado, QStringLiteral("TRANSMITINDO"));
        dados.Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-1 second to "
                                 "current_timestamp)"));
        EXPECT_EQ(processador.Processar(pedido, NovoIdentificador()).Estado, QString::fromLatin1(caso.Apos));
        EXPECT_EQ(eventos(), caso.EnviosAntes);
        // A send that never left is proven absent by that query and goes out once.
        EXPECT_EQ(processador.Processar(pedido, NovoIdentificador()).Estado, QStringLiteral("CONFIRMADO"));
        EXPECT_EQ(eventos(), 1);
        EXPECT_EQ(dados
                      .Valor(QStringLiteral("select count(*) || '/' || count(RECUPERADA_EM) || '/' || "
                                            "sum(case when ACAO = 'CONSULTA' then 1 else 0 end) from "
                                            "TB_PDV_CANCEL_NFCE_TENT"))
                      .ComoTexto(),
                  QString::fromLatin1(caso.Tentativas));
        dados.Fechar();
    }
}

// The program started again over the killed one, its single-instance guard
// proving that copy gone: the attempt it left open is closed unknown at
// once (another terminal's start leaves it), so the very next processing
// queries and the one after sends, with no 120 s to wait.
TEST(CancelamentoInterrompido, PartidaDaInstanciaUnicaRecuperaNaHora) {
    TSimuladorSefaz sefaz;
    QString url = sefaz.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
    TBancoFiscalTeste dados(banco.Parametros());
    dados.SemearNumeracao(0);
    const QString pedido = PedidoDeVendaAutorizada(dados, sefaz);
    const TExecucaoArmada r = ExecutarComPontoFalha(QStringLiteral("kestro_nfce_cancelamento_interrompido"),
                                                    {banco.Parametros().Banco, url, pedido},
                                                    QStringLiteral("cancelamento_nfce.tentativa_gravada"));
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString();

    auto registro = std::make_shared<TRegistroCancelamentoNFCeFireDAC>(
        dados.NovaConexao(), std::make_shared<TValidadorPedidoCancelamentoNFCe>());
    EXPECT_EQ(registro->RecuperarTentativasInstanciaAnterior(TerminalFiscalTeste + 1), 0);
    EXPECT_EQ(registro->Carregar(pedido).Estado, QStringLiteral("TRANSMITINDO"));
    EXPECT_EQ(registro->RecuperarTentativasInstanciaAnterior(TerminalFiscalTeste), 1);
    EXPECT_EQ(registro->Carregar(pedido).Estado, QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(dados
                  .Valor(QStringLiteral("select RESULTADO || '/' || count(RECUPERADA_EM) from "
                                        "TB_PDV_CANCEL_NFCE_TENT group by RESULTADO"))
                  .ComoTexto(),
              QStringLiteral("DESCONHECIDO/1"));

    TKacNFe nfe;
    ConfigurarComponenteRegularizacao(nfe, url, 5000);
    TProcessadorCancelamentoNFCe processador(registro, std::make_shared<TGatewayCancelamentoNFCeKac>(&nfe),
                                             std::make_shared<TLeitorRetornoCancelamentoNFCeKac>());
    EXPECT_EQ(processador.Processar(pedido, NovoIdentificador()).Estado, QStringLiteral("DESCONHECIDO"));
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")), QStringLiteral("OK 0"));
    EXPECT_EQ(processador.Processar(pedido, NovoIdentificador()).Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")), QStringLiteral("OK 1"));
    dados.Fechar();
}

} // namespace
} // namespace Kestro::PDV::Fiscal
