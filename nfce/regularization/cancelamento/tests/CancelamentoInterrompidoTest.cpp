// The cancellation step killed (SIGKILL) after its attempt was journaled and
// after the answer arrived: a fresh run leaves the open attempt alone while
// it is reserved, recovers it once the 120 s ran out (aged in the database),
// then queries instead of sending again.
#include <gtest/gtest.h>

#include <QUuid>

#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/ProcessarCancelamentoNFCe.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "testsupport/fiscal/VendaCancelavel.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Kestro::Teste;

TEST(CancelamentoInterrompido, RecuperadoDepoisDaReservaSemReenviar) {
    const struct {
        const char* Marco;
        int Envios;
        const char* Estado; // after the fresh run that recovers
    } casos[] = {
        {"registrada", 0, "DESCONHECIDO"},
        {"respondida", 1, "CONFIRMADO"},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Marco);
        TSimuladorSefaz sefaz;
        QString url = sefaz.Url(QStringLiteral("X"));
        url.chop(QStringLiteral("X.asmx").size());
        const auto eventos = [&] { return sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(); };
        TBancoTeste banco = TBancoTeste::Novo(ModeloEsquema());
        TBancoFiscalTeste dados(banco.Parametros());
        dados.SemearNumeracao(0);
        QString pedido;
        {
            auto conexao = dados.NovaConexao();
            TArmazenamentoFiscalFireDAC fiscal(conexao);
            const TVendaCancelavel v = AutorizarVendaCancelavel(dados, fiscal, sefaz);
            TRegistroCancelamentoNFCeFireDAC registro(dados.NovaConexao(),
                                                      std::make_shared<TValidadorPedidoCancelamentoNFCe>());
            TSolicitacaoCancelamentoNFCe s;
            s.ID = QUuid::createUuid().toString(QUuid::WithoutBraces);
            s.Terminal = TerminalFiscalTeste;
            s.Operador = OperadorFiscalTeste;
            s.Justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
            pedido = registro.SolicitarPorVenda(v.Venda.Venda, s).ID;
        }
        dados.Fechar();
        bool morto = false;
        const QByteArray saida = MatarQuando(QStringLiteral("kestro_nfce_cancelamento_interrompido"),
                                             {banco.Parametros().Banco, url, pedido, QString::fromLatin1(caso.Marco)},
                                             [](const QByteArray& s) { return s.contains("MARCO"); }, &morto);
        ASSERT_TRUE(morto) << saida.toStdString();
        EXPECT_EQ(eventos(), caso.Envios);

        TKacNFe nfe;
        ConfigurarComponenteRegularizacao(nfe, url, 5000);
        auto registro = std::make_shared<TRegistroCancelamentoNFCeFireDAC>(
            dados.NovaConexao(), std::make_shared<TValidadorPedidoCancelamentoNFCe>());
        auto gateway = std::make_shared<TGatewayCancelamentoNFCeKac>(&nfe);
        TProcessadorCancelamentoNFCe processador(registro, gateway, gateway,
                                                 std::make_shared<TLeitorRetornoCancelamentoNFCeKac>());
        EXPECT_EQ(processador.Processar(pedido).Estado, QStringLiteral("TRANSMITINDO"));
        dados.Sql(QStringLiteral("update TB_PDV_CANCEL_NFCE_TENT set RESERVADA_ATE = dateadd(-1 second to "
                                 "current_timestamp)"));
        EXPECT_EQ(processador.Processar(pedido).Estado, QString::fromLatin1(caso.Estado));
        EXPECT_EQ(eventos(), caso.Envios);
        EXPECT_EQ(dados.Valor(QStringLiteral("select count(*) || '/' || count(RECUPERADA_EM) || '/' || "
                                             "sum(case when ACAO = 'CONSULTA' then 1 else 0 end) from "
                                             "TB_PDV_CANCEL_NFCE_TENT"))
                      .ComoTexto(),
                  QStringLiteral("2/1/1"));
        dados.Fechar();
    }
}

} // namespace
} // namespace Kestro::PDV::Fiscal
