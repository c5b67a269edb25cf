// A checkout killed in the middle of a payment: after the creation the
// payment is resumed; after the start the provider is never called again and
// the payment waits for its reconciliation.
#include <gtest/gtest.h>

#include "payments/ProcessarPagamento.h"
#include "payments/tests/PagamentoInterrompido.h"
#include "payments/tests/ProvedoresTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Pagamentos::Teste {
namespace {

using S = TSituacaoPagamento;

// The embedded engine holds the file for one process at a time: the test
// lets go of the database while the helper runs and takes it back after the kill.
class PagamentoInterrompidoTest : public FixturePagamento {
protected:
    // Killed once the n-th sale command of the payment is committed.
    void MatarApos(const char* ponto) {
        FLoja = {};
        FLeitura.reset();
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_payments_interrompido"), {FBanco.Caminho()}, QString::fromLatin1(ponto));
        ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
        FLeitura = std::make_unique<BancoDados::TConexao>(FBanco.Conectar());
        FLoja = NovaLoja();
    }
    std::shared_ptr<TProvedorTeste> Manual() { return TProvedorTeste::Sobre(std::make_shared<TGatewayPagamentoManual>()); }
};

TEST_F(PagamentoInterrompidoTest, MortoDepoisDeCriarRetomaOPagamentoCriado) {
    MatarApos("venda.comando_confirmado:1"); // PAG_CRIAR
    EXPECT_EQ(EstadoGravado("P1"), "CRIADO");
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE starting with 'PAG_'"), 1);

    auto provedor = Manual();
    TProcessarPagamento processar(Servico(), provedor);
    const TResultadoProcessamentoPagamento r = processar.RetomarCriado(Venda, "P1");
    EXPECT_EQ(r.Situacao, S::ppAprovado);
    EXPECT_EQ(provedor->Execucoes, 1);
    EXPECT_EQ(EstadoGravado("P1"), "APROVADO");
    // The screen sending the same request again meets the stored result.
    EXPECT_EQ(processar.Executar(PedidoInterrompido()).Situacao, S::ppAprovado);
    EXPECT_EQ(provedor->Execucoes, 1);
    EXPECT_EQ(Servico()->Recuperar(Venda).Pagamentos.size(), 1);
}

TEST_F(PagamentoInterrompidoTest, MortoDepoisDeIniciarNaoChamaOProvedorDeNovo) {
    MatarApos("venda.comando_confirmado:2"); // PAG_INICIAR
    EXPECT_EQ(EstadoGravado("P1"), "PROCESSANDO");
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE starting with 'PAG_RESPOSTA_V2:'"), 0);

    auto provedor = Manual();
    TProcessarPagamento processar(Servico(), provedor);
    EXPECT_EQ(processar.RetomarCriado(Venda, "P1").Situacao, S::ppConciliacao);
    EXPECT_EQ(processar.Executar(PedidoInterrompido()).Situacao, S::ppConciliacao);
    EXPECT_EQ(provedor->Execucoes, 0);
    EXPECT_EQ(EstadoGravado("P1"), "PROCESSANDO");

    // Only the reconciliation settles it, by asking the provider.
    const TResultadoProcessamentoPagamento r = TConciliarPagamento(Servico(), provedor).Executar(Venda, "P1");
    EXPECT_EQ(r.Situacao, S::ppAprovado);
    EXPECT_EQ(provedor->Consultas, 1);
    EXPECT_EQ(provedor->Execucoes, 0);
    EXPECT_EQ(EstadoGravado("P1"), "APROVADO");
}

} // namespace
} // namespace Kestro::PDV::Pagamentos::Teste
