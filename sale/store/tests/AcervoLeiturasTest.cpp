// What the store's own lookups read beside a past of stored sales: the
// records of the answer, never the terminal's history nor the other
// terminals' and years'.
#include <gtest/gtest.h>

#include "foundation/database/Transacao.h"
#include "sale/store/ConsultaVendas.h"
#include "testsupport/database/LeiturasTabela.h"
#include "testsupport/sale/store/AcervoVendas.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Vendas::Teste {
namespace {

using namespace BancoDados;
using Kestro::Teste::LeiturasTabela;

class AcervoLeiturasTest : public FixtureVenda {
protected:
    void SetUp() override {
        FixtureVenda::SetUp();
        Kestro::Teste::TAcervoVendas a;
        a.Terminal = Terminal;
        a.Quantidade = 3000;
        a.Ate = FAgora.addSecs(-600);
        FAcervo = Kestro::Teste::SemearAcervoVendas(*FLeitura, a);
    }

    // Records of the sale and coupon tables `conexao` read during `f`.
    template <typename F>
    int64_t Lidas(TConexao& conexao, F&& f) {
        const auto ler = [&] {
            return LeiturasTabela(conexao, QStringLiteral("TB_PDV_VENDA")) +
                   LeiturasTabela(conexao, QStringLiteral("TB_CUPOM"));
        };
        const int64_t antes = ler();
        f();
        return ler() - antes;
    }

    Kestro::Teste::TAcervoSemeado FAcervo;
};

TEST_F(AcervoLeiturasTest, VendaAbertaProcuradaSemLerOHistorico) {
    // Nothing open: the answer is found reading (almost) nothing.
    EXPECT_LE(Lidas(*FLeitura,
                    [&] {
                        EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLeitura, Terminal, QString()),
                                  TOrigemVendaAberta::vaNenhuma);
                    }),
              4);
    EXPECT_LE(Lidas(*FLoja.Conexao, [&] { EXPECT_TRUE(FLoja.Armazenamento->EmAndamento(Terminal).isEmpty()); }), 4);
    EXPECT_LE(Lidas(*FLoja.Conexao,
                    [&] {
                        EXPECT_TRUE(
                            FLoja.Armazenamento->CancelarVendaDaVirada(Terminal, FAgora.addDays(1), FAgora).isEmpty());
                    }),
              4);

    // One open sale, then a legacy coupon left open: each found, still
    // without the history.
    FLoja.Servico->Abrir("ABERTA", "AB-ABERTA", Terminal, Operador, 1);
    EXPECT_LE(Lidas(*FLeitura,
                    [&] {
                        EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLeitura, Terminal, QString()),
                                  TOrigemVendaAberta::vaVendaComercial);
                        EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLeitura, Terminal, "ABERTA"),
                                  TOrigemVendaAberta::vaNenhuma);
                    }),
              8);
    EXPECT_LE(Lidas(*FLoja.Conexao, [&] { EXPECT_EQ(FLoja.Armazenamento->EmAndamento(Terminal).size(), 1); }), 6);
    Sql("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO) values (:E, :D, 'A')",
        {{"E", Terminal}, {"D", FAgora.addSecs(-60)}});
    EXPECT_LE(Lidas(*FLeitura,
                    [&] {
                        EXPECT_EQ(ExisteVendaAbertaNoTerminal(*FLeitura, Terminal, "ABERTA"),
                                  TOrigemVendaAberta::vaCupomLegado);
                    }),
              8);
}

// The COO of a non-fiscal coupon follows the terminal's highest, found
// without reading its coupons.
TEST_F(AcervoLeiturasTest, COONaoFiscalSemLerOsCuponsDoTerminal) {
    ASSERT_GT(FAcervo.MaiorCOOProprio, 100);
    TServicoVendas& s = *FLoja.Servico;
    s.Abrir("NF", "AB-NF", Terminal, Operador, 1);
    s.AdicionarItem("NF", "IT-NF", ItemFiscal("I1", "1", "5"));
    s.IniciarPagamentos("NF", "INI-NF");
    PagarDinheiro(s, "NF", "PG-NF", "5");
    const int64_t lidas = Lidas(*FLoja.Conexao, [&] { (void)s.ConcluirNaoFiscal("NF", "FIM-NF"); });
    EXPECT_EQ(Valor("select C.COO from TB_CUPOM C join TB_PDV_VENDA V on V.LEGADO_ECF = C.ECF and "
                    "V.LEGADO_EMISSAO = C.DT_EMISSAO where V.ID = 'NF'")
                  .ComoInteiro(),
              FAcervo.MaiorCOOProprio + 1);
    EXPECT_LE(lidas, 12);
}

} // namespace
} // namespace Kestro::PDV::Vendas::Teste
