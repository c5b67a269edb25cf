// The checkout's local payment routines over the real sale store: the
// provider by means, the reconciliation right after an open outcome, and the
// resumption of what an interruption left behind when a sale is reloaded.
#include <gtest/gtest.h>

#include "foundation/core/Identificador.h"
#include "payments/FalhaPagamento.h"
#include "payments/PagamentoManual.h"
#include "payments/PagamentoPOS.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "payments/tests/PagamentosTeste.h"
#include "payments/tests/ProvedoresTeste.h"

namespace Kestro::PDV::Pagamentos::Teste {
namespace {

using E = TEstadoPagamento;
using S = TSituacaoPagamento;
using M_ = TMeioPagamentoVenda;

// A debit receipt on Visa (code 01), NSU 778899.
TDadosPagamentoPOS DebitoVisa(const char* valor) {
    TDadosPagamentoPOS d = ComprovantePOS(valor);
    d.Tipo = QStringLiteral("D");
    d.NSU = QStringLiteral("778899");
    d.Bandeira = QStringLiteral("Visa");
    d.BandeiraFiscal = QStringLiteral("01");
    return d;
}

class ProcessarPagamentoLocalTest : public FixturePagamento {
protected:
    TPedidoPagamento Manual(const QString& id, M_ meio, const char* valor) {
        return CriarPedidoPagamentoManual(Venda, id, QStringLiteral("CK-") + id, {}, M(valor), meio, 1);
    }
    // A payment left in a given state as earlier runs would leave it.
    void Deixar(const QString& venda, TPagamentoVenda p, E estado) {
        p.Estado = E::epCriado;
        Servico()->CriarPagamento(venda, QStringLiteral("C-") + p.ID, p);
        if (estado == E::epCriado) return;
        const TDadosVenda d = Servico()->IniciarProcessamentoPagamento(venda, QStringLiteral("I-") + p.ID, p.ID);
        if (estado == E::epEmProcessamento) return;
        Servico()->ConciliarPagamento(venda, QStringLiteral("R-") + p.ID,
                                      TResultadoProcessamentoPagamento::DeVenda(d, p.ID).Pagamento, estado, QString(),
                                      p.DadosRecuperacao);
    }
    int Consultas() { return Contar("TB_PDV_COMANDO", "CHAVE starting with 'PAG_CONSULTA:'"); }
};

TEST_F(ProcessarPagamentoLocalTest, ProvedorEscolhidoPeloMeio) {
    const TGatewayPagamentoLocal pos = CriarGatewayPagamentoLocal(M_::mpPOS);
    EXPECT_NE(dynamic_cast<TGatewayPagamentoPOS*>(pos.Gateway.get()), nullptr);
    EXPECT_EQ(dynamic_cast<void*>(pos.Gateway.get()), dynamic_cast<void*>(pos.Consulta.get()));
    for (const M_ meio : {M_::mpDinheiro, M_::mpPixManual, M_::mpCrediario, M_::mpOutros}) {
        const TGatewayPagamentoLocal g = CriarGatewayPagamentoLocal(meio);
        EXPECT_NE(dynamic_cast<TGatewayPagamentoManual*>(g.Consulta.get()), nullptr);
        EXPECT_EQ(dynamic_cast<void*>(g.Gateway.get()), dynamic_cast<void*>(g.Consulta.get()));
    }

    // A POS receipt and a manual PIX, each approved by its own provider.
    const TPedidoPagamento pos1 =
        DebitoVisa("30").CriarPedidoCheckout(Venda, 2, {}, [] { return NovoIdentificador(); });
    const TResultadoProcessamentoPagamento r1 = ProcessarPagamentoVenda(Servico(), Venda, pos1);
    EXPECT_EQ(r1.Situacao, S::ppAprovado);
    EXPECT_EQ(r1.Pagamento.IdentificacaoExterna, "778899");
    EXPECT_EQ(DadosCartaoPOSNFCe(r1.Pagamento).Bandeira, "01");
    const TResultadoProcessamentoPagamento r2 =
        ProcessarPagamentoVenda(Servico(), Venda, Manual(QStringLiteral("PIX"), M_::mpPixManual, "70"));
    EXPECT_EQ(r2.Situacao, S::ppAprovado);
    EXPECT_EQ(r2.Dados.Pagamentos.size(), 2);
    EXPECT_EQ(Consultas(), 0);
    // Paid in full: the sale concludes.
    EXPECT_EQ(Servico()->Concluir(Venda, QStringLiteral("FIM"), false).Estado, Vendas::TEstadoVenda::evConcluida);
}

TEST_F(ProcessarPagamentoLocalTest, ResultadoEmAbertoEhConciliadoLogoEmSeguida) {
    // A typed receipt whose value is not the payment's: the provider refuses
    // it on the step and again on the reconciliation right after.
    TPedidoPagamento pedido = DebitoVisa("30").CriarPedido(Venda, QStringLiteral("P1"), QStringLiteral("K1"), 2);
    pedido.Pagamento.Valor = M("31");
    const TResultadoProcessamentoPagamento r = ProcessarPagamentoVenda(Servico(), Venda, pedido);
    EXPECT_EQ(r.Situacao, S::ppConciliacao);
    EXPECT_EQ(r.Pagamento.Estado, E::epResultadoDesconhecido);
    EXPECT_EQ(Consultas(), 1);
    EXPECT_TRUE(EhFalhaPagamento(r.Pagamento.DadosRecuperacao));
    EXPECT_TRUE(r.Pagamento.DadosRecuperacao.contains("EVenda: Comprovante POS difere do pagamento persistido"));
    // The receipt is still readable inside the failure record.
    EXPECT_EQ(ExtrairPedidoOriginal(r.Pagamento.DadosRecuperacao), pedido.Pagamento.DadosRecuperacao);
}

TEST_F(ProcessarPagamentoLocalTest, RetomadaAoRecarregarAVenda) {
    const TPedidoPagamento aprovado = Manual(QStringLiteral("P1"), M_::mpDinheiro, "5");
    Deixar(Venda, aprovado.Pagamento, E::epAprovado);
    Deixar(Venda, Manual(QStringLiteral("P2"), M_::mpCheque, "5").Pagamento, E::epRecusado);
    TPagamentoVenda sitef = Manual(QStringLiteral("P3"), M_::mpDinheiro, "5").Pagamento;
    sitef.Meio = M_::mpSiTef;
    sitef.DadosRecuperacao = QStringLiteral("{\"origem\":\"SITEF_PEDIDO\"}");
    Deixar(Venda, sitef, E::epCriado);
    TPagamentoVenda outros = sitef;
    outros.ID = QStringLiteral("P4");
    outros.ChaveComando = QStringLiteral("CK-P4");
    outros.Meio = M_::mpOutros;
    Deixar(Venda, outros, E::epCriado);
    Deixar(Venda, Manual(QStringLiteral("P5"), M_::mpDinheiro, "5").Pagamento, E::epResultadoDesconhecido);
    Deixar(Venda, DebitoVisa("5").CriarPedido(Venda, "P6", "K6", 2).Pagamento, E::epCriado);
    // Store credit whose record is a cash one: its provider refuses it.
    TPagamentoVenda crediario = Manual(QStringLiteral("P7"), M_::mpDinheiro, "5").Pagamento;
    crediario.Meio = M_::mpCrediario;
    Deixar(Venda, crediario, E::epCriado);

    const int comandos = Contar("TB_PDV_COMANDO");
    RetomarPagamentosPendentes(Servico(), Venda, Servico()->Recuperar(Venda).Pagamentos);
    const TDadosVenda d = Servico()->Recuperar(Venda);
    QStringList estados;
    for (const TPagamentoVenda& p : d.Pagamentos) estados << p.ID + u'=' + EstadoGravado(p.ID);
    // P5 reconciled, P6 processed, P7 processed and left unknown.
    EXPECT_EQ(estados.join(' '),
              "P1=APROVADO P2=RECUSADO P3=CRIADO P4=CRIADO P5=APROVADO P6=APROVADO P7=DESCONHECIDO");
    EXPECT_EQ(Contar("TB_PDV_COMANDO") - comandos, 1 + 2 + 2);
    EXPECT_TRUE(RecuperacaoGravada("P7").contains("EVenda: Confirmacao manual diverge do pagamento"));

    // A list older than the sale stops at the payment it no longer finds.
    TPagamentoVenda fantasma = aprovado.Pagamento;
    fantasma.ID = QStringLiteral("P9");
    TPagamentoVenda p7 = d.Pagamentos.last();
    EXPECT_THROW(RetomarPagamentosPendentes(Servico(), Venda, {fantasma, p7}), Vendas::EVenda);
    EXPECT_EQ(EstadoGravado("P7"), "DESCONHECIDO");
    EXPECT_EQ(Contar("TB_PDV_COMANDO", "CHAVE starting with 'PAG_CONSULTA:'"), 1);
}

TEST_F(ProcessarPagamentoLocalTest, SiTefEmProcessamentoFicaParaOSeuFluxo) {
    TPagamentoVenda sitef = Manual(QStringLiteral("S1"), M_::mpDinheiro, "5").Pagamento;
    sitef.Meio = M_::mpSiTef;
    Deixar(Venda, sitef, E::epEmProcessamento);
    const int comandos = Contar("TB_PDV_COMANDO");
    RetomarPagamentosPendentes(Servico(), Venda, Servico()->Recuperar(Venda).Pagamentos);
    EXPECT_EQ(EstadoGravado("S1"), "PROCESSANDO");
    EXPECT_EQ(Contar("TB_PDV_COMANDO"), comandos);
}

} // namespace
} // namespace Kestro::PDV::Pagamentos::Teste
