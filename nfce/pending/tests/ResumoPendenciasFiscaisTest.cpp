// The terminal's pending summary over a real database: a rejection repeated
// across sales within 30 minutes, never the improper-use code, the sales
// still without an authorised NFC-e, and the terminal's own rows only.
#include "testsupport/fiscal/FixtureFiscal.h"

#include "nfce/pending/ResumoPendenciasFiscais.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::Teste {
namespace {

// Adds to the fiscal fixture what is needed to produce rejected sales and to alter what was stored
// about them. The rows come from the real processing, so the summary reads what a send leaves
// behind.
class ResumoPendenciasFiscais : public FixtureFiscal {
protected:
    // A concluded sale whose send the authority rejects with `cstat`.
    TVendaFiscalTeste Rejeitada(int cstat, int terminal = Kestro::Teste::TerminalFiscalTeste) {
        Kestro::Teste::TOpcoesVendaFiscal o;
        o.Terminal = terminal;
        const TVendaFiscalTeste v = FDados->VendaConcluida(o);
        // The scripted gateway is a local object. The shared pointer made from it has a deleter
        // that does nothing, since deleting an object on the stack would be an error.
        TGatewayRoteiro gateway;
        gateway.Respostas.push_back(Status(rfRejeitado, cstat));
        auto g = std::shared_ptr<IGatewayNFCe>(&gateway, [](IGatewayNFCe*) {});
        // A rejection leaves the sale waiting for intervention, and the check after it proves that
        // a single send was made, with no retry or query behind it.
        EXPECT_EQ(TProcessarNFCe(FArmazenamento, g, NovoIdentificadorFiscal).Executar(Pedido(v)).Situacao, pnIntervencao);
        EXPECT_EQ(gateway.Chamadas, QStringList{QStringLiteral("ENVIAR")});
        return v;
    }
    // The code is kept on both the attempt and the document, so both are changed together;
    // altering one alone would leave a state in which they disagree.
    void TrocarCodigo(const TVendaFiscalTeste& v, int cstat) {
        const BancoDados::TListaParametros p = {{"P", v.Pendencia}, {"C", cstat}};
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CSTAT = :C where ID_DOCUMENTO in (select ID from "
                                   "TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P)"),
                    p);
        FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_DOCUMENTO set CSTAT = :C where ID_PENDENCIA = :P"), p);
    }
    // Fixed to the test's terminal, so a sale rejected at another one must not show in the result.
    TResumoPendenciaFiscal Resumo() {
        return ResumirPendenciasFiscaisTerminal(FConexao.get(), Kestro::Teste::TerminalFiscalTeste);
    }
};

TEST_F(ResumoPendenciasFiscais, RejeicaoRepetidaEm30MinutosNuncaO656) {
    const TVendaFiscalTeste a = Rejeitada(778);
    TResumoPendenciaFiscal r = Resumo();
    // One rejected sale is counted as pending, but its code is not reported as repeated: that
    // takes two different sales.
    EXPECT_EQ(r.Quantidade, 1);
    EXPECT_EQ(r.CodigoRejeicaoRepetida, 0) << "uma venda so nao repete";

    const TVendaFiscalTeste b = Rejeitada(778);
    Rejeitada(778, Kestro::Teste::TerminalFiscalTeste + 1); // another terminal's sale
    r = Resumo();
    // Three sales were rejected with 778, but one belongs to the next terminal, so both the
    // quantity and the repetition stay at 2.
    EXPECT_EQ(r.Quantidade, 2);
    EXPECT_EQ(r.CodigoRejeicaoRepetida, 778);
    EXPECT_EQ(r.VendasComRejeicaoRepetida, 2);
    EXPECT_EQ(r.UltimoErro.isEmpty(), false);

    // Two sales held by the improper-use code are never a repeated rejection.
    TrocarCodigo(a, 656);
    TrocarCodigo(b, 656);
    r = Resumo();
    EXPECT_EQ(r.CodigoRejeicaoRepetida, 0);
    EXPECT_EQ(r.VendasComRejeicaoRepetida, 0);

    // Back to 778, but one of the sends was 31 minutes ago.
    TrocarCodigo(a, 778);
    TrocarCodigo(b, 778);
    // Only sale a is moved out of the 30 minutes. Sale b is then alone inside them, and one sale
    // does not repeat.
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set CONCLUIDA_EM = dateadd(-31 minute to CONCLUIDA_EM) "
                               "where ID_DOCUMENTO in (select ID from TB_PDV_FISCAL_DOCUMENTO where ID_PENDENCIA = :P)"),
                {{"P", a.Pendencia}});
    EXPECT_EQ(Resumo().CodigoRejeicaoRepetida, 0);

    // Both stay unauthorised, with their value.
    const TResumoPendenciaFiscal s = ResumirVendasSemAutorizacao(FConexao.get(), Kestro::Teste::TerminalFiscalTeste);
    // This total does not look at the time or the code of the rejection, so the sale moved back 31
    // minutes still counts.
    EXPECT_EQ(s.QuantidadeSemAutorizacao, 2);
    // The plain sum over the terminal's sales is a fair reference because neither of its two sales
    // is authorised.
    EXPECT_EQ(s.ValorSemAutorizacao,
              FDados->Valor(QStringLiteral("select sum(TOTAL) from TB_PDV_VENDA where TERMINAL = :T"),
                            {{"T", Kestro::Teste::TerminalFiscalTeste}})
                  .ComoMoeda());
    // Guards the comparison above against passing with zero on both sides.
    EXPECT_GT(s.ValorSemAutorizacao, Currency());
    // The sale rejected first is the one returned.
    EXPECT_EQ(PrimeiraVendaComPendenciaFiscal(*FConexao, Kestro::Teste::TerminalFiscalTeste), a.Venda);
}

TEST_F(ResumoPendenciasFiscais, AutorizadaSaiDoResumoEArgumentos) {
    const TVendaFiscalTeste v = FDados->VendaConcluida();
    EXPECT_EQ(Resumo().Quantidade, 1);
    // A concluded sale counts as unauthorised before any send was tried.
    EXPECT_EQ(ResumirVendasSemAutorizacao(FConexao.get(), Kestro::Teste::TerminalFiscalTeste).QuantidadeSemAutorizacao,
              1);
    TGatewayRoteiro gateway;
    gateway.Respostas.push_back(Autorizada());
    auto g = std::shared_ptr<IGatewayNFCe>(&gateway, [](IGatewayNFCe*) {});
    ASSERT_EQ(TProcessarNFCe(FArmazenamento, g, NovoIdentificadorFiscal).Executar(Pedido(v)).Situacao, pnAutorizada);
    TResumoPendenciaFiscal r = Resumo();
    // The date of the last authorisation is filled even though the sale itself remains in the
    // summary.
    EXPECT_TRUE(r.UltimaAutorizacao.isValid());
    EXPECT_EQ(ResumirVendasSemAutorizacao(FConexao.get(), Kestro::Teste::TerminalFiscalTeste).QuantidadeSemAutorizacao,
              0);
    // Authorised, but its DANFE is not confirmed yet: still an obligation.
    EXPECT_EQ(r.Quantidade, 1);
    EXPECT_EQ(PrimeiraVendaComPendenciaFiscal(*FConexao, Kestro::Teste::TerminalFiscalTeste), v.Venda);
    // There is exactly one print row, so the update below can do without a where clause.
    ASSERT_EQ(FDados->Contar(QStringLiteral("TB_PDV_FISCAL_IMPRESSAO")), 1);
    FDados->Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'CONFIRMADA'"));
    r = Resumo();
    EXPECT_EQ(r.Quantidade, 0);
    EXPECT_EQ(PrimeiraVendaComPendenciaFiscal(*FConexao, Kestro::Teste::TerminalFiscalTeste), QString());

    // A null connection and terminal 0 are refused with the same message by the two summaries.
    EXPECT_RECUSA((void)ResumirPendenciasFiscaisTerminal(nullptr, 3), EArgumentException,
                  "Conexao e terminal obrigatorios para consultar pendencias");
    EXPECT_RECUSA((void)ResumirVendasSemAutorizacao(FConexao.get(), 0), EArgumentException,
                  "Conexao e terminal obrigatorios para consultar pendencias");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Teste
