/*
 * Exercises ExecutarRetornoItens, which takes a sale in payment back to item editing through three
 * callbacks: load the sale, reverse one payment, perform the return. The fixture wires them to a
 * real TServicoVendas over an in-memory store and starts with V1 in payment for 30.00. Estornados
 * and Retornos record what the procedure asked for, so a test can tell a refusal made before any
 * action from one made after a reversal. The last fixture test uses fixed sales as callbacks
 * instead, to present states without driving the service there.
 */
#include <gtest/gtest.h>

#include "sale/RetornoItens.h"
#include "sale/ServicoVendas.h"
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using E = TEstadoPagamento;
using Meio = TMeioPagamentoVenda;

namespace {

class RetornoItensTest : public ::testing::Test {
protected:
    std::shared_ptr<TArmazenamentoVendaMemoria> Loja = std::make_shared<TArmazenamentoVendaMemoria>();
    TServicoVendas Servico{Loja, [] { return Momento(); }};
    QStringList Estornados;
    int Retornos = 0;

    void SetUp() override {
        Servico.Abrir("V1", "AB", 3, 7, 1);
        const TDadosVenda d = Servico.AdicionarItem("V1", "C1", Item("I1", "1", "30"));
        TPedidoPreparacaoPagamentos p;
        p.ID = "V1";
        p.Chave = "PREP";
        // Preparation is checked against the revision the caller last saw, so it must come from
        // the sale returned by AdicionarItem.
        p.RevisaoEsperada = d.Revisao;
        Servico.PrepararPagamentos(p);
    }

    // Walks a payment through created, processing and approved. The command keys are built from
    // the id, so an id can be used once per test; a second use with other data would clash with
    // the stored commands.
    void Aprovar(const QString& id, Meio meio, const char* valor) {
        Servico.CriarPagamento("V1", "CRIAR-" + id, Pagamento(id, meio, valor));
        Servico.IniciarProcessamentoPagamento("V1", "PROC-" + id, id);
        Servico.AtualizarPagamento("V1", "APROVA-" + id, id, E::epAprovado, "NSU-" + id, "aprovacao");
    }

    void PedirCancelamento(const QString& id) {
        const TDadosVenda d = Servico.Recuperar("V1");
        for (const auto& p : d.Pagamentos)
            if (p.ID == id) Servico.SolicitarCancelamentoPagamento("V1", "SOL-" + id, p, "estorno solicitado");
    }

    // The SiTef reversal as the payment flow runs it: asked, then confirmed.
    void EstornarSiTef(const QString& id, bool confirmar) {
        // Recorded before any check, so the list shows what the procedure requested even when the
        // payment needs no new cancellation request.
        Estornados.append(id);
        if (!Servico.Recuperar("V1").Pagamentos.isEmpty()) {
            // A payment whose cancellation is already pending skips the request and goes straight
            // to the confirmation below.
            for (const auto& p : Servico.Recuperar("V1").Pagamentos)
                if (p.ID == id && p.Estado == E::epAprovado) PedirCancelamento(id);
        }
        if (!confirmar) return;
        // The sale is loaded again because the request changed the payment, and the service
        // refuses to reconcile from an outdated copy of it.
        for (const auto& p : Servico.Recuperar("V1").Pagamentos)
            if (p.ID == id) Servico.ConciliarPagamento("V1", "CONF-" + id, p, E::epCancelado, p.IdentificacaoExterna, "estornado");
    }

    TOperacoesRetornoItens Operacoes(bool confirmarEstorno = true) {
        return {[this] { return Servico.Recuperar("V1"); },
                [this, confirmarEstorno](const QString& id) { EstornarSiTef(id, confirmarEstorno); },
                [this] {
                    // Counted before the service call, so an attempted return shows up even if the
                    // service refuses it.
                    ++Retornos;
                    return Servico.RetornarEdicao("V1", ChaveRetornoItens("K1"));
                }};
    }
};

} // namespace

TEST_F(RetornoItensTest, EstornaCadaSiTefAtivoEmOrdemEDepoisRetorna) {
    // 10 + 5 + 15 covers the 30.00 of the sale, with the cash payment placed between the two that
    // must be reversed.
    Aprovar("T1", Meio::mpSiTef, "10");
    Aprovar("CASH", Meio::mpDinheiro, "5");
    Aprovar("T2", Meio::mpSiTef, "15");
    const TDadosVenda d = ExecutarRetornoItens(Operacoes());
    EXPECT_EQ(Estornados, (QStringList{"T1", "T2"}));
    EXPECT_EQ(d.Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(d.Pagamentos[1].Estado, E::epAprovado);  // cash stays and keeps counting
    EXPECT_EQ(Retornos, 1);
    // Repeating the return finds the sale already in editing.
    EXPECT_EQ(ExecutarRetornoItens(Operacoes()), d);
    EXPECT_EQ(Retornos, 1);
}

TEST_F(RetornoItensTest, SiTefComEstornoPendenteTambemEEstornado) {
    Aprovar("T1", Meio::mpSiTef, "10");
    // T1 is already awaiting cancellation when the procedure starts; it must still be handed to
    // the reversal callback, which then just confirms it.
    PedirCancelamento("T1");
    EXPECT_EQ(ExecutarRetornoItens(Operacoes()).Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(Estornados, QStringList{"T1"});
}

TEST_F(RetornoItensTest, EstornoNaoConfirmadoMantemAVendaEmPagamento) {
    Aprovar("T1", Meio::mpSiTef, "10");
    EXPECT_RECUSA((void)ExecutarRetornoItens(Operacoes(false)), EVenda,
                  "Estorno SiTef pendente: concilie antes de editar os itens");
    EXPECT_EQ(Servico.Recuperar("V1").Estado, TEstadoVenda::evEmPagamento);
    EXPECT_EQ(Retornos, 0);
}

TEST_F(RetornoItensTest, PagamentoIncertoBloqueiaSemTocarEmNada) {
    // Cash has no SiTef reversal to settle it, so its pending cancellation has to stop the
    // procedure before the first callback that changes anything.
    Aprovar("CASH", Meio::mpDinheiro, "10");
    PedirCancelamento("CASH");
    EXPECT_RECUSA((void)ExecutarRetornoItens(Operacoes()), EVenda,
                  "Concilie os pagamentos incertos antes de retornar aos itens");
    EXPECT_TRUE(Estornados.isEmpty());
    EXPECT_EQ(Retornos, 0);
}

TEST_F(RetornoItensTest, RecusasDoProcedimento) {
    EXPECT_RECUSA((void)ExecutarRetornoItens({}), Kestro::EArgumentException, "Dependencias do retorno aos itens");

    TDadosVenda d = Servico.Recuperar("V1");
    // Captures a copy of the sale, so later changes to the local variable do not reach the
    // callback.
    const auto fixo = [](const TDadosVenda& dados) { return [dados] { return dados; }; };
    const auto nada = [](const QString&) {};

    TDadosVenda concluida = d;
    concluida.Estado = TEstadoVenda::evConcluida;
    EXPECT_RECUSA((void)ExecutarRetornoItens({fixo(concluida), nada, fixo(d)}), EVenda,
                  "Retorno aos itens exige venda aberta");

    TDadosVenda edicaoComSiTef = d;
    edicaoComSiTef.Estado = TEstadoVenda::evEmEdicao;
    TPagamentoVenda tef = Pagamento("T", Meio::mpSiTef, "1");
    tef.Estado = E::epAprovado;
    edicaoComSiTef.Pagamentos = {tef};
    EXPECT_RECUSA((void)ExecutarRetornoItens({fixo(edicaoComSiTef), nada, fixo(d)}), EVenda,
                  "Edicao com SiTef ativo exige conciliacao; itens nao confirmados para retorno");

    TDadosVenda comSiTef = d;
    comSiTef.Pagamentos = {tef};
    TDadosVenda outra = comSiTef;
    outra.ID = "V2";
    int carregamentos = 0;
    // The first load returns V1 and later ones V2, which stands for a sale swapped while the
    // reversal ran.
    EXPECT_RECUSA((void)ExecutarRetornoItens(
                      {[&] { return ++carregamentos == 1 ? comSiTef : outra; }, nada, fixo(d)}),
                  EVenda, "A venda mudou durante o estorno");

    // The return must really land in editing.
    EXPECT_RECUSA((void)ExecutarRetornoItens({fixo(d), nada, fixo(d)}), EVenda, "Retorno aos itens nao confirmado");
}

TEST(RetornoItens, ChaveDerivadaDoComando) {
    // The derived key must stay the same for the same command, or a repeated return would count as
    // a new one. It has 64 characters, and the service refuses a command key of 65.
    EXPECT_EQ(ChaveRetornoItens("K1"), QStringLiteral("32b127ef6beee658f2d5028bbcbaf39892208d53d69cedb72011e0f830972a4a"));
}
