/*
 * Takes TVenda through its life: items and adjustments while editing, then payments, conclusion,
 * and from there reopening or cancellation. Each step depends on the state left by the one before,
 * so the tests call the methods in that order and check that a call out of turn is refused with a
 * given message. Money rules run through all of it: global adjustments are split among the active
 * items, and only cash may exceed the balance and give change. Copies of a sale serve to try two
 * continuations from one point. The last test checks that refused changes leave the sale's
 * snapshot as it was.
 */
#include <gtest/gtest.h>

#include <functional>

#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using E = TEstadoPagamento;
using Meio = TMeioPagamentoVenda;

namespace {

// Lower case on purpose: the sale stores these identifiers in upper case, which the assertions
// check with toUpper.
const QString Guid1 = QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e");

// The sale stays in editing, with no global adjustment, so the caller can still change items.
TVenda VendaComItens(const QList<TItemVenda>& itens) {
    TVenda v(VendaVazia());
    for (const auto& i : itens) v.AdicionarItem(i);
    return v;
}

// Pays 50 in cash for a total of 30, so the concluded sale also carries 20 of change.
TVenda VendaConcluidaEmDinheiro() {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    Aprovar(v, Pagamento(QStringLiteral("P1"), Meio::mpDinheiro, "50"));
    v.Concluir(false);
    return v;
}

} // namespace

TEST(Venda, ItemRecusadoPelasRegrasDaVenda) {
    TVenda v(VendaVazia());
    TItemVenda servico = Item(QStringLiteral("S"), "1", "5");
    // Spaces and lower case do not hide a service item: the type is compared after trimming and
    // without regard to case.
    servico.AliquotaTipo = QStringLiteral(" sf ");
    EXPECT_RECUSA(v.AdicionarItem(servico), EVenda, "NFC-e nao admite item de servico");

    // Starts from a valid item of 1 x 5.00 and applies one alteration, so each refusal has a
    // single cause.
    const auto com = [](auto alterar) { TItemVenda i = Item(QStringLiteral("X"), "1", "5"); alterar(i); return i; };
    struct Caso { TItemVenda item; const char* mensagem; };
    // The shares of global adjustments must arrive empty because the sale computes them itself.
    // The item's own discount may reach its gross value of 5.00, but not 5.01.
    const Caso casos[] = {
        {com([](auto& i) { i.ID = QStringLiteral("  "); }), "Dados do item invalidos"},
        {com([](auto& i) { i.IDProduto = 0; }), "Dados do item invalidos"},
        {com([](auto& i) { i.Unidade.clear(); }), "Dados do item invalidos"},
        {com([](auto& i) { i.Cancelado = true; }), "Dados do item invalidos"},
        {com([](auto& i) { i.DescontoRateado = M("0.01"); }), "Rateio e calculado pela venda"},
        {com([](auto& i) { i.AliquotaTipo = QStringLiteral("TTT"); }), "Atributos comerciais do item invalidos"},
        {com([](auto& i) { i.Observacao = QString(301, u'o'); }), "Atributos comerciais do item invalidos"},
        {com([](auto& i) { i.Desconto = M("5.01"); }), "Desconto excede o valor do item"},
    };
    for (const Caso& c : casos) EXPECT_RECUSA(v.AdicionarItem(c.item), EVenda, c.mensagem);
    // These two come from the value functions, so the type is EValorVenda and not EVenda.
    EXPECT_RECUSA(v.AdicionarItem(com([](auto& i) { i.Desconto = M("0.005"); })), EValorVenda,
                  "Valor deve ser positivo ou zero com duas casas decimais");
    EXPECT_RECUSA(v.AdicionarItem(com([](auto& i) { i.Quantidade = M("0"); })), EValorVenda,
                  "Quantidade ou preco invalido");

    v.AdicionarItem(Item(QStringLiteral("X"), "1", "5"));
    // A cancelled item stays in the list and keeps its id taken. The final size of 1 also proves
    // that none of the refused items was added.
    v.CancelarItem(QStringLiteral("X"));
    EXPECT_RECUSA(v.AdicionarItem(Item(QStringLiteral("X"), "2", "1")), EVenda, "Item ja registrado");
    EXPECT_EQ(v.Dados().Itens.size(), 1);
}

TEST(Venda, AjusteGlobalRateadoEMovidoAoCancelarItem) {
    TVenda v = VendaComItens({Item(QStringLiteral("A"), "1", "10"), Item(QStringLiteral("B"), "1", "10")});
    // 1.00 over two bases of 10 gives 0.50 each, and the total is 20.00 - 1.00.
    v.DefinirAjusteGlobal(M("1.00"), M("0"));
    EXPECT_EQ(v.Dados().Itens[0].DescontoRateado, M("0.50"));
    EXPECT_EQ(v.Dados().Itens[1].DescontoRateado, M("0.50"));
    EXPECT_EQ(v.Total(), M("19.00"));

    // Cancelling removes A from the bases and splits the discount again, so B takes the full 1.00.
    // A's share must go to zero, since a cancelled item with an active share is refused when a
    // sale is loaded.
    v.CancelarItem(QStringLiteral("A"));
    EXPECT_EQ(v.Dados().Itens[0].DescontoRateado, M("0"));
    EXPECT_EQ(v.Dados().Itens[1].DescontoRateado, M("1.00"));

    // The last item cannot go while the discount stays: it keeps everything.
    EXPECT_RECUSA(v.CancelarItem(QStringLiteral("B")), EVenda, "Desconto global excede os produtos");
    EXPECT_FALSE(v.Dados().Itens[1].Cancelado);
    EXPECT_EQ(v.Dados().Itens[1].DescontoRateado, M("1.00"));
}

TEST(Venda, AcrescimoGlobalSobreBaseLiquidaEAcrescimoProprio) {
    TVenda v = VendaComItens({Item(QStringLiteral("A"), "1", "10"), Item(QStringLiteral("B"), "2", "5")});
    v.DefinirAjusteItem(QStringLiteral("B"), M("0"), M("10.00"));  // B's surcharge base: 10 + 10
    // The bases are 10 and 20, so 0.30 splits into 0.10 and 0.20. The total is 10 + 10 + 10 of B's
    // own surcharge + 0.30.
    v.DefinirAjusteGlobal(M("0"), M("0.30"));
    EXPECT_EQ(v.Dados().Itens[0].AcrescimoRateado, M("0.10"));
    EXPECT_EQ(v.Dados().Itens[1].AcrescimoRateado, M("0.20"));
    EXPECT_EQ(v.Total(), M("30.30"));

    TVenda s = VendaComItens({Item(QStringLiteral("A"), "1", "10")});
    s.DefinirAjusteGlobal(M("0"), M("1.00"));
    // With no active item there is no base for the surcharge. The refusal comes from the split, so
    // its type and message differ from those of the global discount in the previous test.
    EXPECT_RECUSA(s.CancelarItem(QStringLiteral("A")), EValorVenda, "Rateio sem base positiva");
    EXPECT_RECUSA(s.DefinirAjusteItem(QStringLiteral("A"), M("10.01"), M("0")), EVenda,
                  "Desconto excede o valor do item");
}

TEST(Venda, DinheiroDaTrocoEOutrosMeiosNao) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    // A copy is an independent sale; the POS payment added below does not reach it.
    const TVenda antes = v;
    // Registering 50 against a balance of 30 is accepted. The limit is applied when processing
    // starts.
    v.CriarPagamento(Pagamento(QStringLiteral("POS"), Meio::mpPOS, "50"));
    EXPECT_RECUSA(v.IniciarProcessamentoPagamento(QStringLiteral("POS")), EVenda,
                  "Pagamento sem troco excede o saldo da venda");

    TVenda c = antes;
    Aprovar(c, Pagamento(QStringLiteral("CASH"), Meio::mpDinheiro, "50"));
    // The amount paid stays at the 50 handed over; the 20.00 of change is kept apart and not
    // deducted from it.
    EXPECT_EQ(c.Pago(), M("50"));
    EXPECT_EQ(c.Troco(), M("20.00"));
    c.Concluir(false);
    EXPECT_EQ(c.Dados().Estado, TEstadoVenda::evConcluida);
    EXPECT_EQ(c.Troco(), M("20.00"));
}

TEST(Venda, UmaTentativaDePagamentoPorVez) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    // Several payments may wait in the created state at once; the restriction concerns the one
    // being processed.
    v.CriarPagamento(Pagamento(QStringLiteral("P1"), Meio::mpSiTef, "10"));
    v.CriarPagamento(Pagamento(QStringLiteral("P2"), Meio::mpPixManual, "10"));
    EXPECT_RECUSA(v.CriarPagamento(Pagamento(QStringLiteral("P1"), Meio::mpPOS, "1")), EVenda,
                  "Pagamento ja registrado");
    // From here P1 has an unknown outcome, and everything that depends on it is held: starting it
    // again, starting P2, concluding, or going back to editing.
    v.IniciarProcessamentoPagamento(QStringLiteral("P1"));
    EXPECT_RECUSA(v.IniciarProcessamentoPagamento(QStringLiteral("P1")), EProcessamentoPagamento,
                  "Tentativa ja iniciada; concilie o resultado");
    EXPECT_RECUSA(v.IniciarProcessamentoPagamento(QStringLiteral("P2")), EProcessamentoPagamento,
                  "Concilie o pagamento anterior antes de iniciar outro");
    // A payment in processing cannot jump straight to cancelled. The numbers in the message are
    // the enum values, 1 for processing and 6 for cancelled.
    EXPECT_RECUSA(v.AtualizarPagamento(QStringLiteral("P1"), E::epCancelado, {}, {}), ETransicaoInvalida,
                  "Transicao de pagamento invalida: 1 -> 6");
    EXPECT_RECUSA(v.Concluir(false), EVenda, "Existem pagamentos pendentes de conciliacao");
    EXPECT_RECUSA(v.RetornarEdicao(), EVenda, "Concilie o pagamento pendente antes de alterar os itens");
    // The result frees the sale for the next attempt, but an approved SiTef payment still blocks
    // the return to editing until it is reversed.
    v.AtualizarPagamento(QStringLiteral("P1"), E::epAprovado, QStringLiteral("NSU1"), QStringLiteral("{}"));
    EXPECT_RECUSA(v.RetornarEdicao(), EVenda, "Estorne o pagamento SiTef antes de alterar os itens");
    v.IniciarProcessamentoPagamento(QStringLiteral("P2"));
    v.AtualizarPagamento(QStringLiteral("P2"), E::epAprovado, {}, {});
    // 10 + 10 + 15 makes 35 for a total of 30. The excess is allowed because the last payment is
    // cash.
    Aprovar(v, Pagamento(QStringLiteral("P3"), Meio::mpDinheiro, "15"));
    // Both statements are a single macro argument, so the expected refusal may come from either of
    // them.
    EXPECT_RECUSA(v.CriarPagamento(Pagamento(QStringLiteral("P4"), Meio::mpPOS, "1"));
                  v.IniciarProcessamentoPagamento(QStringLiteral("P4")), EVenda,
                  "Venda ja possui cobertura de pagamento");
}

TEST(Venda, RetornoAEdicaoCancelaPagamentosCriados) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    Aprovar(v, Pagamento(QStringLiteral("CASH"), Meio::mpDinheiro, "10"));
    v.CriarPagamento(Pagamento(QStringLiteral("NOVO"), Meio::mpPOS, "5"));
    // Approved cash is kept and still counts as paid, while a payment that was only created is
    // cancelled.
    v.RetornarEdicao();
    EXPECT_EQ(v.Dados().Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(v.Dados().Pagamentos[0].Estado, E::epAprovado);
    EXPECT_EQ(v.Dados().Pagamentos[1].Estado, E::epCancelado);
    EXPECT_EQ(v.Pago(), M("10"));
    // A reversal of an approved payment is allowed while editing, nothing else.
    EXPECT_RECUSA(v.AtualizarPagamento(QStringLiteral("CASH"), E::epAprovado, {}, {}), EVenda,
                  "Atualizacao exige pagamento aberto ou estorno de venda concluida");
    // The last argument becomes the payment's recovery data.
    v.AtualizarPagamento(QStringLiteral("CASH"), E::epCancelamentoPendente, {}, QStringLiteral("dev"));
    EXPECT_EQ(v.Dados().Pagamentos[0].DadosRecuperacao, QStringLiteral("dev"));
}

TEST(Venda, ConclusaoFinalidadeERepeticao) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    // The sale is in payment, but nothing has been paid against the 30.
    EXPECT_RECUSA(v.Concluir(false), EVenda, "Valores de pagamento ou troco inconsistentes");
    Aprovar(v, Pagamento(QStringLiteral("P1"), Meio::mpPixManual, "30"));
    // Copied after payment and before conclusion, so both purposes are tried from the same point.
    TVenda naoFiscal = v;
    // The argument sets EmissaoRetaguarda. Concluding again is harmless and does not overwrite it,
    // which lets a caller repeat the step; asking for the other purpose is an error.
    v.Concluir(true);
    EXPECT_TRUE(v.Dados().EmissaoRetaguarda);
    v.Concluir(false);  // a repeat keeps the first purpose and emission
    EXPECT_TRUE(v.Dados().EmissaoRetaguarda);
    EXPECT_RECUSA(v.ConcluirNaoFiscal(), EVenda, "Venda ja concluida com outra finalidade");

    naoFiscal.ConcluirNaoFiscal();
    EXPECT_EQ(naoFiscal.Dados().Finalidade, TFinalidadeVenda::fvNaoFiscal);
    naoFiscal.ConcluirNaoFiscal();
    EXPECT_RECUSA(naoFiscal.Concluir(false), EVenda, "Venda ja concluida com outra finalidade");

    // A sale without items fails in both directions: it cannot be concluded from editing, and it
    // has no value with which to enter payment.
    TVenda edicao(VendaVazia());
    EXPECT_RECUSA(edicao.Concluir(false), EVenda, "Venda nao esta em pagamento");
    EXPECT_RECUSA(edicao.IniciarPagamentos(), EVenda, "Venda sem valor para pagamento");
}

TEST(Venda, CancelamentoExigePagamentosDesfeitos) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    v.CriarPagamento(Pagamento(QStringLiteral("P1"), Meio::mpPOS, "10"));
    // Keeps P1 in the created state for the second half, where it is approved instead.
    TVenda aprovado = v;
    // A payment that was only created does not hold up the cancellation and is cancelled with the
    // sale. The reason is stored trimmed.
    v.Cancelar(7, QStringLiteral("  desistiu  "), Momento());
    EXPECT_EQ(v.Dados().Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(v.Dados().Pagamentos[0].Estado, E::epCancelado);
    EXPECT_EQ(v.Dados().MotivoCancelamento, QStringLiteral("desistiu"));
    EXPECT_EQ(v.Dados().CanceladaEm, Momento());
    // Unlike a repeated conclusion, a repeated cancellation is refused.
    EXPECT_RECUSA(v.Cancelar(7, QStringLiteral("outra"), Momento()), EVenda, "Venda ja cancelada");
    EXPECT_RECUSA(v.IdentificarConsumidor({}), EVenda, "Nao e permitido alterar o consumidor");

    aprovado.IniciarProcessamentoPagamento(QStringLiteral("P1"));
    aprovado.AtualizarPagamento(QStringLiteral("P1"), E::epAprovado, {}, {});
    EXPECT_RECUSA(aprovado.Cancelar(7, QStringLiteral("desistiu"), Momento()), EVenda,
                  "Reconciliar e desfazer pagamentos antes de cancelar a venda");
    // Trimmed, the reason has only two characters and is too short. The approved payment would
    // also prevent the cancellation, so this message shows that the identification is checked
    // first.
    EXPECT_RECUSA(aprovado.Cancelar(7, QStringLiteral(" ab "), Momento()), EVenda,
                  "Identificacao do cancelamento incompleta");
    EXPECT_RECUSA(aprovado.Cancelar(7, QStringLiteral("desistiu"), QDateTime()), EVenda,
                  "Identificacao do cancelamento incompleta");

    TVenda concluida = VendaConcluidaEmDinheiro();
    // Even so, a concluded sale can be cancelled after a linked request, as the next test does.
    EXPECT_RECUSA(concluida.Cancelar(7, QStringLiteral("desistiu"), Momento()), EVenda,
                  "Cancelamento de venda concluida exige coordenacao");
}

TEST(Venda, CancelamentosVinculadosAVendaConcluida) {
    // The order matters throughout: link the fiscal cancellation, reverse the payments, and only
    // then cancel the sale.
    TVenda v = VendaConcluidaEmDinheiro();
    // Before a fiscal link a concluded sale's cash cannot be touched.
    EXPECT_RECUSA(v.AtualizarPagamento(QStringLiteral("P1"), E::epCancelamentoPendente, {}, {}), EVenda,
                  "Atualizacao exige pagamento aberto ou estorno de venda concluida");
    EXPECT_RECUSA(v.VincularCancelamentoFiscal(QStringLiteral("nao-e-guid")), EVenda,
                  "Identificacao do cancelamento fiscal invalida");
    // The identifier is trimmed and put in upper case before it is stored, so the lower-case
    // repeat below counts as the same link.
    v.VincularCancelamentoFiscal(QStringLiteral(" ") + Guid1 + QStringLiteral(" "));
    EXPECT_EQ(v.Dados().IDCancelamentoFiscal, Guid1.toUpper());
    v.VincularCancelamentoFiscal(Guid1);  // same link: no change
    EXPECT_RECUSA(v.VincularCancelamentoFiscal(QStringLiteral("1f8fad5b-d9cb-469f-a165-70867728950e")), EVenda,
                  "Venda ja vinculada a outro cancelamento fiscal");
    // Once linked, the sale can only go on towards cancellation; reopening it would leave the link
    // pointing at a sale in use.
    EXPECT_RECUSA(v.ReabrirAntesEnvio(false), EVenda, "Venda em cancelamento fiscal nao pode ser reaberta");
    // With the link in place cash may be reversed, in two steps: pending first, then cancelled.
    v.AtualizarPagamento(QStringLiteral("P1"), E::epCancelamentoPendente, {}, {});
    v.AtualizarPagamento(QStringLiteral("P1"), E::epCancelado, {}, {});
    v.Cancelar(9, QStringLiteral("NFC-e cancelada"), Momento(21));
    EXPECT_EQ(v.Dados().Estado, TEstadoVenda::evCancelada);

    // The non-fiscal route mirrors the fiscal one, with a request that holds an identifier, an
    // operator and a reason.
    TVenda n = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    Aprovar(n, Pagamento(QStringLiteral("P1"), Meio::mpDinheiro, "30"));
    n.ConcluirNaoFiscal();
    EXPECT_RECUSA(n.VincularCancelamentoFiscal(Guid1), EVenda, "Venda nao fiscal nao possui cancelamento de NFC-e");
    EXPECT_RECUSA(n.SolicitarCancelamentoNaoFiscal(QStringLiteral("x"), 9, QStringLiteral("motivo")), EVenda,
                  "Identificacao do cancelamento nao fiscal invalida");
    n.SolicitarCancelamentoNaoFiscal(Guid1, 9, QStringLiteral("cliente desistiu"));
    // The same request with other letter case and surrounding spaces is accepted as a repeat. A
    // different operator makes it another request, which is refused.
    n.SolicitarCancelamentoNaoFiscal(Guid1.toUpper(), 9, QStringLiteral("  cliente desistiu "));
    EXPECT_RECUSA(n.SolicitarCancelamentoNaoFiscal(Guid1, 8, QStringLiteral("cliente desistiu")), EVenda,
                  "Venda ja possui pedido de cancelamento nao fiscal");
    EXPECT_EQ(n.Dados().IDCancelamentoNaoFiscal, Guid1.toUpper());
    n.AtualizarPagamento(QStringLiteral("P1"), E::epCancelamentoPendente, {}, {});
    n.AtualizarPagamento(QStringLiteral("P1"), E::epCancelado, {}, {});
    n.Cancelar(9, QStringLiteral("cliente desistiu"), Momento());
    EXPECT_EQ(n.Dados().Estado, TEstadoVenda::evCancelada);
}

TEST(Venda, ReaberturaAntesDoEnvio) {
    TVenda v = VendaConcluidaEmDinheiro();
    // With true the sale goes back to editing; with false, further down, it goes back to payment.
    // Approved cash prevents neither.
    v.ReabrirAntesEnvio(true);
    EXPECT_EQ(v.Dados().Estado, TEstadoVenda::evEmEdicao);

    TVenda s = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    Aprovar(s, Pagamento(QStringLiteral("TEF"), Meio::mpSiTef, "30"));
    s.Concluir(false);
    // SiTef money blocks editing; the sale goes back to concluded.
    EXPECT_RECUSA(s.ReabrirAntesEnvio(true), EVenda, "Estorne o pagamento SiTef antes de alterar os itens");
    EXPECT_EQ(s.Dados().Estado, TEstadoVenda::evConcluida);
    // A concluded sale's SiTef payment may be reversed.
    s.AtualizarPagamento(QStringLiteral("TEF"), E::epCancelamentoPendente, QStringLiteral("NSU"), {});
    // Returning to payment does not touch the items, so the reversal still pending does not
    // prevent it.
    s.ReabrirAntesEnvio(false);
    EXPECT_EQ(s.Dados().Estado, TEstadoVenda::evEmPagamento);
    EXPECT_RECUSA(s.ReabrirAntesEnvio(false), EVenda, "Reabertura exige venda concluida");
}

TEST(Venda, EncerramentoLocalDeVendaREST) {
    TDadosVenda d = VendaVazia();
    // The integration id is what makes this a REST sale; without it EncerrarREST refuses, as shown
    // below with an ordinary sale.
    d.Vinculos.Integracao = QStringLiteral("PED-1");
    TVenda v(d);
    v.AdicionarItem(Item(QStringLiteral("I1"), "1", "30"));
    v.IniciarPagamentos();
    Aprovar(v, Pagamento(QStringLiteral("P1"), Meio::mpPixManual, "10"));
    v.CriarPagamento(Pagamento(QStringLiteral("P2"), Meio::mpDinheiro, "5"));
    v.IniciarProcessamentoPagamento(QStringLiteral("P2"));
    // Settles all payments in one call: the approved one becomes cancelled without passing through
    // the pending state, and the one in processing becomes refused. The external identification
    // survives, so the original payment can still be traced.
    v.EncerrarREST(7, QStringLiteral("Pedido abandonado"), Momento());
    EXPECT_EQ(v.Dados().Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(v.Dados().Pagamentos[0].Estado, E::epCancelado);
    EXPECT_EQ(v.Dados().Pagamentos[0].IdentificacaoExterna, QStringLiteral("NSU-P1"));
    EXPECT_EQ(v.Dados().Pagamentos[1].Estado, E::epRecusado);

    TVenda t(d);
    t.AdicionarItem(Item(QStringLiteral("I1"), "1", "30"));
    t.IniciarPagamentos();
    Aprovar(t, Pagamento(QStringLiteral("P1"), Meio::mpPixManual, "10"));
    t.CriarPagamento(Pagamento(QStringLiteral("TEF"), Meio::mpSiTef, "5"));
    // The SiTef payment has only been created, and that is enough to refuse. The snapshot shows
    // that the approved PIX payment was not cancelled along the way.
    const QString antes = VendaParaJSON(t.Dados());
    EXPECT_RECUSA(t.EncerrarREST(7, QStringLiteral("Pedido abandonado"), Momento()), EVenda,
                  "Pagamento legado exige conciliacao");
    EXPECT_EQ(VendaParaJSON(t.Dados()), antes);

    TVenda comum(VendaVazia());
    EXPECT_RECUSA(comum.EncerrarREST(7, QStringLiteral("motivo"), Momento()), EVenda,
                  "Encerramento local exclusivo para venda REST em aberto");
    // The refusal left t in payment, where links can no longer change.
    EXPECT_RECUSA(t.DefinirVinculos({}), EVenda, "Venda nao esta em edicao");
    // This sale is in editing, so the only obstacle is that empty links would drop the integration
    // id.
    TVenda r(d);
    EXPECT_RECUSA(r.DefinirVinculos({}), EVenda,
                  "Nao e permitido retirar ou substituir a identificacao externa da venda");
}

TEST(Venda, DevolucaoManualCobraOTrocoDosPrimeirosEmDinheiro) {
    TVenda v = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    // The payments add up to 40 for a total of 30. B was added first, yet A bears the whole change
    // of 10 and gives back 10.00, so the order does not follow insertion.
    Aprovar(v, Pagamento(QStringLiteral("B"), Meio::mpDinheiro, "20", 1));
    Aprovar(v, Pagamento(QStringLiteral("A"), Meio::mpDinheiro, "20", 1));
    v.Concluir(false);
    EXPECT_EQ(v.Troco(), M("10"));
    EXPECT_EQ(v.ValorDevolverManual(QStringLiteral("A")), M("10.00"));
    EXPECT_EQ(v.ValorDevolverManual(QStringLiteral("B")), M("20.00"));

    TVenda m = VendaEmPagamento({Item(QStringLiteral("I1"), "1", "30")});
    // Paid 35.01 for 30, so the change is 5.01. PIX gives no change and is returned whole; the
    // cash one returns 10 - 5.01 = 4.99.
    Aprovar(m, Pagamento(QStringLiteral("TEF"), Meio::mpSiTef, "0.01", 3));
    Aprovar(m, Pagamento(QStringLiteral("PIX"), Meio::mpPixManual, "25", 1));
    Aprovar(m, Pagamento(QStringLiteral("CASH"), Meio::mpDinheiro, "10", 2));
    m.Concluir(false);
    EXPECT_EQ(m.ValorDevolverManual(QStringLiteral("PIX")), M("25"));
    EXPECT_EQ(m.ValorDevolverManual(QStringLiteral("CASH")), M("4.99"));
    EXPECT_RECUSA((void)m.ValorDevolverManual(QStringLiteral("TEF")), EVenda,
                  "Pagamento original nao permite estorno manual");
    // An unknown id gets the same refusal as a payment of a kind that does not qualify.
    EXPECT_RECUSA((void)m.ValorDevolverManual(QStringLiteral("X")), EVenda,
                  "Pagamento original nao permite estorno manual");
}

TEST(Venda, ConsumidorEVinculos) {
    TVenda v(VendaVazia());
    TConsumidorVenda c;
    c.IDCliente = -1;
    EXPECT_RECUSA(v.IdentificarConsumidor(c), EVenda,
                  "O código do cliente selecionado é inválido. Volte à identificação do consumidor e selecione o "
                  "cliente novamente.");
    c.IDCliente = 5;
    c.Nome = QStringLiteral("Maria");
    v.IdentificarConsumidor(c);
    EXPECT_EQ(v.Dados().Consumidor, c);
    TVinculosVenda vinc;
    vinc.DAV = 4;
    // An additional DAV may not repeat the main one. The refused links are then corrected and used
    // again on the same sale.
    vinc.DAVsAdicionais = {4};
    EXPECT_RECUSA(v.DefinirVinculos(vinc), EVenda, "DAV adicional invalido ou repetido");
    vinc.DAVsAdicionais = {5};
    v.DefinirVinculos(vinc);
    EXPECT_EQ(v.Dados().Vinculos, vinc);
}

TEST(Venda, DadosArmazenadosInconsistentesRecusados) {
    // A consistent starting point: the two shares of 0.50 add up to the global discount of 1.00.
    // It is shown to load before the table alters it, so each refusal comes from the alteration.
    TDadosVenda base = VendaVazia();
    base.Itens = {Item(QStringLiteral("A"), "1", "10"), Item(QStringLiteral("B"), "1", "10")};
    base.DescontoGlobal = M("1.00");
    base.Itens[0].DescontoRateado = M("0.50");
    base.Itens[1].DescontoRateado = M("0.50");
    EXPECT_NO_THROW(TVenda{base});

    const auto com = [&base](auto alterar) { TDadosVenda d = base; alterar(d); return d; };
    struct Caso { TDadosVenda dados; const char* mensagem; };
    // A share of 0.49 leaves the sum at 0.99, short of the 1.00, while a share of 1.01 alone
    // passes it, and the two have different messages. In the last case a discount of 9.60 leaves
    // 0.40 of the item, less than its share of 0.50.
    const Caso casos[] = {
        {com([](auto& d) { d.ID = QStringLiteral(" "); }), "Identificacao da venda incompleta"},
        {com([](auto& d) { d.Operador = 0; }), "Identificacao da venda incompleta"},
        {com([](auto& d) { d.InformacoesAdicionais = QString(5001, u'i'); }),
         "Informacoes adicionais excedem 5000 caracteres"},
        {com([](auto& d) { d.RegimeTributario = 5; }), "Regime tributario invalido"},
        {com([](auto& d) { d.Itens[1].DescontoRateado = M("0.49"); }), "Ajuste global sem rateio integral"},
        {com([](auto& d) { d.Itens[0].DescontoRateado = M("1.01"); }), "Rateio diverge do ajuste global"},
        {com([](auto& d) { d.Itens[1].Cancelado = true; }), "Item cancelado com rateio ativo"},
        {com([](auto& d) { d.Itens[0].Desconto = M("9.60"); }), "Rateio excede o valor do item"},
    };
    for (const Caso& c : casos) EXPECT_RECUSA(TVenda{c.dados}, EVenda, c.mensagem);
}

TEST(Venda, MudancaRecusadaDeixaAVendaComoEstava) {
    // Each refused change, on a sale in the state it needs, must leave the
    // sale's snapshot byte for byte as it was.
    struct Caso {
        // Identifies the failing row in the output; the functions themselves cannot be printed.
        const char* nome;
        std::function<TVenda()> preparar;
        std::function<void(TVenda&)> mudar;
    };
    // The products are worth 20, so the global discount of 20.01 in the table fails by one
    // centavo. Both adjustments are in use, so a split done before the refusal would show in the
    // snapshot.
    const auto edicao = [] {
        TVenda v = VendaComItens({Item(QStringLiteral("A"), "1", "10"), Item(QStringLiteral("B"), "2", "5")});
        v.DefinirAjusteGlobal(M("1.00"), M("0.50"));
        return v;
    };
    // The item's own discount of 9.50 is within its value, but leaves 0.50 for a global discount
    // of 1.00.
    const auto umItem = [] {
        TVenda v = VendaComItens({Item(QStringLiteral("A"), "1", "10")});
        v.DefinirAjusteGlobal(M("1.00"), M("0"));
        return v;
    };
    // After the 10 in cash 20 remain, so the POS payment of 50 can be registered but not started.
    const auto pagamento = [] {
        TVenda v = VendaEmPagamento({Item(QStringLiteral("A"), "1", "30")});
        Aprovar(v, Pagamento(QStringLiteral("CASH"), Meio::mpDinheiro, "10"));
        v.CriarPagamento(Pagamento(QStringLiteral("POS"), Meio::mpPOS, "50"));
        return v;
    };
    // Several rows can fail only after part of the work, such as an item already marked as
    // cancelled or an adjustment already replaced. Those are the ones that would reveal a change
    // applied before its checks.
    const Caso casos[] = {
        {"item de servico", edicao, [](TVenda& v) { auto i = Item("S", "1", "1"); i.AliquotaTipo = "SN"; v.AdicionarItem(i); }},
        {"desconto global alto", edicao, [](TVenda& v) { v.DefinirAjusteGlobal(M("20.01"), M("0")); }},
        {"ajuste de item alto", edicao, [](TVenda& v) { v.DefinirAjusteItem("A", M("10.01"), M("0")); }},
        {"ajuste de item sem base para o desconto", umItem, [](TVenda& v) { v.DefinirAjusteItem("A", M("9.50"), M("0")); }},
        {"cancelar unico com desconto", umItem, [](TVenda& v) { v.CancelarItem("A"); }},
        {"vinculo invalido", edicao, [](TVenda& v) { TVinculosVenda x; x.Vendedor = -1; v.DefinirVinculos(x); }},
        {"pagamento na edicao", edicao, [](TVenda& v) { v.CriarPagamento(Pagamento("P", Meio::mpPOS, "1")); }},
        {"pos acima do saldo", pagamento, [](TVenda& v) { v.IniciarProcessamentoPagamento("POS"); }},
        {"transicao invalida", pagamento, [](TVenda& v) { v.AtualizarPagamento("CASH", E::epCriado, "x", "y"); }},
        {"cancelar com aprovado", pagamento, [](TVenda& v) { v.Cancelar(7, "desistiu", Momento()); }},
        {"concluir sem cobertura", pagamento, [](TVenda& v) { v.Concluir(false); }},
        {"encerrar nao REST", pagamento, [](TVenda& v) { v.EncerrarREST(7, "motivo", Momento()); }},
        {"reabrir em pagamento", pagamento, [](TVenda& v) { v.ReabrirAntesEnvio(true); }},
    };
    for (const Caso& c : casos) {
        // A new sale for each row, so one case cannot prepare or spoil the next.
        TVenda v = c.preparar();
        const QString antes = VendaParaJSON(v.Dados());
        // The base exception type is enough here because the rows fail with different types; the
        // exact messages are checked in the tests above.
        EXPECT_THROW(c.mudar(v), Kestro::Exception) << c.nome;
        EXPECT_EQ(VendaParaJSON(v.Dados()), antes) << c.nome;
    }
}
