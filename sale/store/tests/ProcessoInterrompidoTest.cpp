#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

// The embedded engine holds a database file for one process at a time, so the
// test closes its connections while the helper process works and opens the
// database again only after the helper was killed.
class ProcessoInterrompidoTest : public FixtureVenda {
protected:
    void SetUp() override {
        FixtureVenda::SetUp();
        FLoja.Servico->Abrir("V1", "AB-V1", Terminal, Operador, 1);
        FLoja.Servico->AdicionarItem("V1", "C1", Item("I1", "1", "10", 10));
        FLoja = {};
        FLeitura.reset();
    }

    // Runs the helper with `ponto` armed; it must die there.
    void MatarEm(const char* ponto) {
        const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_sale_store_interrompido"), {FBanco.Caminho()}, QString::fromLatin1(ponto));
        ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
        FLeitura = std::make_unique<BancoDados::TConexao>(FBanco.Conectar());
    }
};

TEST_F(ProcessoInterrompidoTest, MortoDentroDoComandoNaoDeixaNadaDele) {
    MatarEm("venda.comando_aplicado");
    EXPECT_EQ(Valor("select REVISAO from TB_PDV_VENDA").ComoInteiro(), 1);
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), 2);
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 1);
    EXPECT_EQ(Valor("select VL_TOTAL from TB_CUPOM").ComoMoeda(), M("10"));
    EXPECT_EQ(Estoque(20), M("100"));
    // The command can be sent again and is applied once.
    FLoja = NovaLoja();
    EXPECT_EQ(FLoja.Servico->AdicionarItem("V1", "C2", Item("I2", "2", "10", 20)).Revisao, 2);
    EXPECT_EQ(Estoque(20), M("98"));
}

TEST_F(ProcessoInterrompidoTest, MortoDepoisDoCommitMantemOComandoInteiro) {
    MatarEm("venda.comando_confirmado");
    EXPECT_EQ(Valor("select REVISAO from TB_PDV_VENDA").ComoInteiro(), 2);
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE = 'C2' and REVISAO = 2"), 1);
    EXPECT_EQ(Contar("TB_CUPOM_ITEM"), 2);
    EXPECT_EQ(Valor("select VL_TOTAL from TB_CUPOM").ComoMoeda(), M("30"));
    EXPECT_EQ(Estoque(20), M("98"));
    FLoja = NovaLoja();
    EXPECT_EQ(FLoja.Servico->AdicionarItem("V1", "C2", Item("I2", "2", "10", 20)).Revisao, 2);
    EXPECT_EQ(Estoque(20), M("98"));
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
