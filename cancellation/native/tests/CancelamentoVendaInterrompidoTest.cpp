// The sale cancellation killed (SIGKILL) between the link of the confirmed
// fiscal cancellation and the cancellation of the sale, and between the
// request of a cash refund and its confirmation: a fresh run resumes and
// ends with one cancellation event registered, the request confirmed and
// each command journaled once. The database is reached through the loopback
// server, shared by the helper process and the test.
#include <gtest/gtest.h>

#include "cancellation/native/tests/FixtureCancelamentoVenda.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/database/ServidorFirebird.h"

namespace Kestro::PDV::Cancelamento::Teste {
namespace {

class CancelamentoVendaInterrompido : public CancelamentoVendaFiscal {
protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return Kestro::Teste::ServidorFirebirdTeste().Parametros(FBanco.Caminho());
    }

    // Runs the helper until the armed point kills it.
    void Matar(const QString& pedido, const char* modo, const char* ponto) {
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_cancelamento_venda_interrompido"),
            {p.Banco, Base(), pedido, QString::fromLatin1(modo)}, QString::fromLatin1(ponto),
            {QStringLiteral("KESTRO_TESTE_SENHA_BANCO=") + p.Senha});
        ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    }
    void ExigirUmaVez(const QStringList& prefixos) {
        for (const QString& prefixo : prefixos)
            EXPECT_EQ(
                Contar(QStringLiteral("TB_PDV_COMANDO"), QStringLiteral("CHAVE starting with :P"), {{"P", prefixo}}), 1)
                << prefixo.toStdString();
    }
};

TEST_F(CancelamentoVendaInterrompido, EntreVinculoECancelamento) {
    const QString venda = QStringLiteral("VENDA-VINCULO");
    const QString pedido = Autorizada(venda, {Pagamento("D1", mpDinheiro, "50.00")});
    const int eventos = Eventos();
    ASSERT_NO_FATAL_FAILURE(Matar(pedido, "cancelamento", "cancelamento_venda.vinculada"));
    EXPECT_EQ(FLoja.Servico->Recuperar(venda).IDCancelamentoFiscal, pedido);
    EXPECT_EQ(FLoja.Servico->Recuperar(venda).Estado, TEstadoVenda::evConcluida);

    // Resumed: the link replays, the cash is refunded, the sale cancelled.
    EXPECT_EQ(Processar(pedido).Situacao, cvPagamentosPendentes);
    TRegistroEstornoManual estornos = Estornos();
    (void)estornos.Solicitar(venda, QStringLiteral("D1"), 8);
    (void)estornos.Confirmar(venda, QStringLiteral("D1"), 8, QStringLiteral("Recibo 12"));
    const TResultadoCancelamentoVenda r = Processar(pedido);
    EXPECT_EQ(r.Situacao, cvConcluido);
    EXPECT_EQ(r.Venda.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(Eventos(), eventos + 1);
    ExigirUmaVez({QStringLiteral("CANC_FISC_VINC:"), QStringLiteral("CANC_FISC_CONCL:"),
                  QStringLiteral("ESTORNO_MANUAL_SOL:"), QStringLiteral("ESTORNO_MANUAL_FIM:")});
}

TEST_F(CancelamentoVendaInterrompido, EntrePedidoEConfirmacaoDoEstorno) {
    const QString venda = QStringLiteral("VENDA-ESTORNO");
    const QString pedido = Autorizada(venda, {Pagamento("D1", mpDinheiro, "50.00")});
    const int eventos = Eventos();
    ASSERT_NO_FATAL_FAILURE(Matar(pedido, "estorno", "estorno_manual.solicitado"));
    EXPECT_EQ(FLoja.Servico->Recuperar(venda).Pagamentos[0].Estado, TEstadoPagamento::epCancelamentoPendente);

    // Resumed: the same request is found, then confirmed, then the sale cancelled.
    EXPECT_EQ(Processar(pedido).Situacao, cvPagamentosPendentes);
    TRegistroEstornoManual estornos = Estornos();
    EXPECT_EQ(estornos.Solicitar(venda, QStringLiteral("D1"), 8).ValorDevolver, Vendas::Teste::M("40"));
    (void)estornos.Confirmar(venda, QStringLiteral("D1"), 8, QStringLiteral("Recibo 12"));
    const TResultadoCancelamentoVenda r = Processar(pedido);
    EXPECT_EQ(r.Situacao, cvConcluido);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_EQ(Eventos(), eventos + 1);
    ExigirUmaVez({QStringLiteral("CANC_FISC_VINC:"), QStringLiteral("CANC_FISC_CONCL:"),
                  QStringLiteral("ESTORNO_MANUAL_SOL:"), QStringLiteral("ESTORNO_MANUAL_FIM:")});
}

} // namespace
} // namespace Kestro::PDV::Cancelamento::Teste
