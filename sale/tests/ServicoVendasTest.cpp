/*
 * Runs TServicoVendas through the life of a sale: opening, items, payments, conclusion,
 * cancellation, import and reopening, over an in-memory store that counts its writes. Two
 * protections recur in these tests. A command key makes a repeated command return the stored
 * result and refuses the same key with other content, while an expected revision or a payment
 * snapshot refuses a caller working from outdated data. Payment snapshots therefore have to be
 * taken from the latest returned sale, except where a test keeps an old one on purpose.
 */
#include <gtest/gtest.h>

#include "sale/ServicoVendas.h"
#include "sale/Venda.h"
#include "sale/VendaJSON.h"
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;
using E = TEstadoPagamento;
using Meio = TMeioPagamentoVenda;

namespace {

class ServicoVendasTest : public ::testing::Test {
protected:
    std::shared_ptr<TArmazenamentoVendaMemoria> Loja = std::make_shared<TArmazenamentoVendaMemoria>();
    // The service reads this through the lambda at the time of the call, so a test can move the
    // clock by assigning to it.
    QDateTime Agora = Momento();
    TServicoVendas Servico{Loja, [this] { return Agora; }};

    // The opening key is derived from the id, so calling this twice with one id repeats the
    // opening instead of creating a second sale.
    TDadosVenda Abrir(const QString& id = QStringLiteral("V1")) {
        return Servico.Abrir(id, QStringLiteral("AB-") + id, 3, 7, 1);
    }

    // A sale in payment for 30.00 with one item.
    TDadosVenda EmPagamento() {
        Abrir();
        TDadosVenda d = Servico.AdicionarItem("V1", "C1", Item("I1", "1", "30"));
        TPedidoPreparacaoPagamentos p;
        p.ID = "V1";
        p.Chave = "PREP";
        p.RevisaoEsperada = d.Revisao;
        return Servico.PrepararPagamentos(p);
    }

    // Gives the payment three distinct command keys. The "NSU-" identification and the "{}"
    // recovery data set here reappear in the evidence checked by
    // DesfazimentoManualGuardaEvidencia.
    TDadosVenda PagarAprovado(const TPagamentoVenda& p) {
        Servico.CriarPagamento("V1", "CRIAR-" + p.ID, p);
        Servico.IniciarProcessamentoPagamento("V1", "PROC-" + p.ID, p.ID);
        return Servico.AtualizarPagamento("V1", "APROVA-" + p.ID, p.ID, E::epAprovado, "NSU-" + p.ID, "{}");
    }
};

} // namespace

TEST_F(ServicoVendasTest, AberturaRepetidaDevolveAMesmaVenda) {
    const TDadosVenda a = Abrir();
    EXPECT_EQ(a.Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(a.CriadaEm, Agora);
    EXPECT_EQ(Abrir(), a);
    // Two openings, one write: the repeat is answered from what was stored.
    EXPECT_EQ(Loja->Gravacoes(), 1);
    // The key belongs to V1 with operator 7; here the id and the operator both differ.
    EXPECT_RECUSA(Servico.Abrir("V2", "AB-V1", 3, 8, 1), EConflitoVenda,
                  "Chave de abertura reutilizada com outros dados");
    TPedidoAberturaVenda outroContexto;
    outroContexto.ID = "V2";
    outroContexto.Chave = "AB-V1";
    outroContexto.Terminal = 3;
    outroContexto.Operador = 7;
    outroContexto.RegimeTributario = 1;
    // Terminal, operator and tax regime match the first opening, so the consumer is what the
    // second kind of refusal reports, even though the id differs too.
    outroContexto.Consumidor.Nome = "Maria";
    EXPECT_RECUSA(Servico.Abrir(outroContexto), EConflitoVenda,
                  "Chave de abertura reutilizada com outro contexto comercial");
}

TEST_F(ServicoVendasTest, ComandoRepetidoNaoEAplicadoDuasVezes) {
    Abrir();
    const TDadosVenda primeira = Servico.AdicionarItem("V1", "C1", Item("I1", "2", "5"));
    EXPECT_EQ(primeira.Itens.size(), 1);
    // Opening leaves the revision at 0 and the first accepted command takes it to 1. The repeat
    // below must not raise it.
    EXPECT_EQ(primeira.Revisao, 1);
    const TDadosVenda repetida = Servico.AdicionarItem("V1", "C1", Item("I1", "2", "5"));
    EXPECT_EQ(repetida, primeira);
    EXPECT_RECUSA(Servico.AdicionarItem("V1", "C1", Item("I1", "3", "5")), EConflitoVenda,
                  "Chave de comando reutilizada com outro conteudo");
    // Command keys are not scoped to one sale: C1 was used on V1, so the same item under C1 on V2
    // is a conflict.
    Abrir("V2");
    EXPECT_RECUSA(Servico.AdicionarItem("V2", "C1", Item("I1", "2", "5")), EConflitoVenda,
                  "Chave de comando reutilizada com outro conteudo");
    // A refused command leaves nothing behind: the same key may be retried.
    EXPECT_RECUSA(Servico.DefinirAjusteGlobal("V1", "G1", M("10.01"), M("0")), EVenda,
                  "Desconto global excede os produtos");
    // The products total 2 x 5 = 10.00, so 10.01 was refused and 1.00 passes under the same key
    // G1.
    EXPECT_EQ(Servico.DefinirAjusteGlobal("V1", "G1", M("1"), M("0")).DescontoGlobal, M("1"));
    EXPECT_RECUSA(Servico.IniciarPagamentos("V1", QString(65, u'k')), Kestro::EArgumentException,
                  "Identificacao do comando invalida");
}

TEST_F(ServicoVendasTest, CancelamentoDaLinhaSelecionadaRepeteSemEfeito) {
    Abrir();
    Servico.AdicionarItem("V1", "C1", Item("A", "1", "5", 10));
    Servico.AdicionarItem("V1", "C2", Item("B", "1", "5", 20));
    const TDadosVenda cancelada = Servico.CancelarItemSelecionado("V1", 2, 20);
    EXPECT_TRUE(cancelada.Itens[1].Cancelado);
    // This call carries no command key, so the repeat is recognised from the line being cancelled
    // already.
    EXPECT_EQ(Servico.CancelarItemSelecionado("V1", 2, 20), cancelada);
    // Two additions and one cancellation make 3; the repeated cancellation added nothing.
    EXPECT_EQ(cancelada.Revisao, 3);
    EXPECT_RECUSA(Servico.CancelarItemSelecionado("V1", 1, 20), EVenda,
                  "Selecao diverge do produto persistido; atualize a tela");
}

TEST_F(ServicoVendasTest, RevisaoEsperadaProtegeDaTelaDesatualizada) {
    Abrir();
    const TDadosVenda d = Servico.AdicionarItem("V1", "C1", Item("I1", "1", "10"));
    // Adjusting an item always needs a real revision: -1 is an invalid argument here, unlike in
    // IdentificarConsumidor below.
    EXPECT_RECUSA(Servico.DefinirAjusteItem("V1", "AJ", "I1", -1, M("1"), M("0")), Kestro::EArgumentException,
                  "Revisao esperada invalida");
    EXPECT_RECUSA(Servico.DefinirAjusteItem("V1", "AJ", "I1", d.Revisao - 1, M("1"), M("0")), EConflitoVenda,
                  "Venda alterada; atualize a selecao antes de ajustar o item");
    // The key AJ is still free, because the two refusals above stored nothing under it.
    EXPECT_EQ(Servico.DefinirAjusteItem("V1", "AJ", "I1", d.Revisao, M("1"), M("0")).Itens[0].Desconto, M("1"));

    TConsumidorVenda c;
    c.Nome = "Ana";
    // For the consumer, -1 means that no revision is checked, and values below it are invalid.
    // With 0 the check applies and fails, since adding the item moved the sale to revision 1.
    EXPECT_RECUSA(Servico.IdentificarConsumidor("V1", "ID1", c, -2), EConflitoVenda, "Revisao esperada invalida");
    EXPECT_RECUSA(Servico.IdentificarConsumidor("V1", "ID1", c, 0), EConflitoVenda,
                  "Venda alterada; atualize o consumidor");
    EXPECT_EQ(Servico.IdentificarConsumidor("V1", "ID1", c, -1).Consumidor.Nome, QStringLiteral("Ana"));
}

TEST_F(ServicoVendasTest, PrepararPagamentosDeNovoSoTrocaOConsumidor) {
    const TDadosVenda pag = EmPagamento();
    EXPECT_EQ(pag.Estado, TEstadoVenda::evEmPagamento);
    TPedidoPreparacaoPagamentos p;
    p.ID = "V1";
    p.Chave = "PREP2";
    p.RevisaoEsperada = pag.Revisao;
    p.Consumidor.Nome = "Maria";
    // The sale is already in payment, so this second preparation leaves its state alone and
    // replaces the consumer.
    EXPECT_EQ(Servico.PrepararPagamentos(p).Consumidor.Nome, QStringLiteral("Maria"));
    p.Chave = "PREP3";
    // The change of consumer raised the revision by one. The correct value is needed here so that
    // the refusal comes from the discount and not from an outdated revision.
    p.RevisaoEsperada = pag.Revisao + 1;
    p.Desconto = M("1");
    EXPECT_RECUSA(Servico.PrepararPagamentos(p), EVenda, "Volte aos itens antes de alterar o ajuste da venda");
    // The discount of 1 is still in the request, yet the revision error is the one reported, so
    // the revision is checked before the adjustment.
    p.RevisaoEsperada = 0;
    EXPECT_RECUSA(Servico.PrepararPagamentos(p), EConflitoVenda, "Venda alterada; atualize os pagamentos");
    p.RevisaoEsperada = -1;
    EXPECT_RECUSA(Servico.PrepararPagamentos(p), Kestro::EArgumentException, "Revisao esperada invalida");
}

TEST_F(ServicoVendasTest, VendaCompletaEmDinheiroComTroco) {
    EmPagamento();
    // Cash may exceed the amount due: 50 paid on 30 leaves 20 as change.
    PagarAprovado(Pagamento("P1", Meio::mpDinheiro, "50"));
    const TDadosVenda concluida = Servico.Concluir("V1", "FIM", false);
    EXPECT_EQ(concluida.Estado, TEstadoVenda::evConcluida);
    EXPECT_EQ(TVenda(concluida).Troco(), M("20"));
    EXPECT_EQ(Servico.Recuperar("V1"), concluida);
    // Same key and same content, so the concluded sale comes back unchanged instead of being
    // refused as already concluded.
    EXPECT_EQ(Servico.Concluir("V1", "FIM", false), concluida);
    // A new key with another purpose is not a repeat, and a concluded sale cannot switch purpose.
    EXPECT_RECUSA(Servico.ConcluirNaoFiscal("V1", "FIM2"), EVenda, "Venda ja concluida com outra finalidade");
}

TEST_F(ServicoVendasTest, ConciliacaoDePagamento) {
    EmPagamento();
    TPagamentoVenda p = Pagamento("TEF", Meio::mpSiTef, "30");
    Servico.CriarPagamento("V1", "CRIAR", p);
    TDadosVenda d = Servico.IniciarProcessamentoPagamento("V1", "PROC", "TEF");
    // Snapshot of the payment while it is processing. Reconciliation compares it with the stored
    // payment to detect a change made during the query.
    const TPagamentoVenda emCurso = d.Pagamentos[0];
    // A pending cancellation is not a final result, so it cannot be given as the outcome of a
    // reconciliation. The refusal leaves the key CON free for the next call.
    EXPECT_RECUSA(Servico.ConciliarPagamento("V1", "CON", emCurso, E::epCancelamentoPendente, "", ""),
                  Kestro::EArgumentException, "Estado de conciliacao invalido");
    // Processing settled as cancelled passes through the unknown state.
    d = Servico.ConciliarPagamento("V1", "CON", emCurso, E::epCancelado, "NSU", "consulta");
    EXPECT_EQ(d.Pagamentos[0].Estado, E::epCancelado);
    // The stored payment is now cancelled while emCurso still says processing, so a late approval
    // cannot overwrite the settled result.
    EXPECT_RECUSA(Servico.ConciliarPagamento("V1", "CON2", emCurso, E::epAprovado, "", ""), EConflitoVenda,
                  "Resultado do pagamento mudou durante a consulta");

    // With TEF cancelled, a new payment can take the full 30 again. The cancelled one stays in the
    // list, which is why TEF2 is at index 1.
    TPagamentoVenda q = Pagamento("TEF2", Meio::mpSiTef, "30");
    PagarAprovado(q);
    const TPagamentoVenda aprovado = Servico.Recuperar("V1").Pagamentos[1];
    // The payment is approved, but the empty last argument is enough for the refusal: a
    // cancellation needs its reason recorded.
    EXPECT_RECUSA(Servico.SolicitarCancelamentoPagamento("V1", "SOL", aprovado, ""), EVenda,
                  "Cancelamento exige recebimento aprovado");
    d = Servico.SolicitarCancelamentoPagamento("V1", "SOL", aprovado, "estorno pedido");
    const TPagamentoVenda pendente = d.Pagamentos[1];
    EXPECT_EQ(pendente.Estado, E::epCancelamentoPendente);
    // The identification from the approval survives the request, so the pending reversal can still
    // be matched to the original transaction.
    EXPECT_EQ(pendente.IdentificacaoExterna, QStringLiteral("NSU-TEF2"));
    // A reversal in progress can only end cancelled.
    d = Servico.ConciliarPagamento("V1", "CON3", pendente, E::epAprovado, "x", "y");
    // The call is accepted without error, but the approved result is not applied and the payment
    // keeps waiting for its reversal.
    EXPECT_EQ(d.Pagamentos[1].Estado, E::epCancelamentoPendente);
    // A reversal that ended with no refund: approved again, once.
    d = Servico.EncerrarCancelamentoPagamento("V1", "ENC", d.Pagamentos[1], "aprovado de novo");
    EXPECT_EQ(d.Pagamentos[1].Estado, E::epAprovado);
    EXPECT_EQ(d.Pagamentos[1].DadosRecuperacao, QStringLiteral("aprovado de novo"));
    // The snapshot is current but the payment is approved again, so the state is what gets
    // refused. The next call uses an outdated snapshot and fails as a conflict instead.
    EXPECT_RECUSA(Servico.EncerrarCancelamentoPagamento("V1", "ENC2", d.Pagamentos[1], "x"), EVenda,
                  "Encerramento exige cancelamento pendente do recebimento");
    EXPECT_RECUSA(Servico.EncerrarCancelamentoPagamento("V1", "ENC3", pendente, "x"), EConflitoVenda,
                  "Recebimento mudou antes do encerramento do cancelamento");
    // A second reversal needs a new key: SOL already belongs to the first request and would not
    // start another one.
    d = Servico.SolicitarCancelamentoPagamento("V1", "SOL2", d.Pagamentos[1], "estorno pedido de novo");
    d = Servico.ConciliarPagamento("V1", "CON4", d.Pagamentos[1], E::epCancelado, "x", "z");
    EXPECT_EQ(d.Pagamentos[1].Estado, E::epCancelado);
}

TEST_F(ServicoVendasTest, RevalidacaoDePagamentoCriado) {
    EmPagamento();
    TPagamentoVenda p = Pagamento("PIX", Meio::mpPixManual, "30");
    p.DadosRecuperacao = "r1";
    const TPagamentoVenda criado = Servico.CriarPagamento("V1", "CRIAR", p).Pagamentos[0];
    // New recovery data is mandatory; an empty text is refused even though the payment is still
    // unprocessed.
    EXPECT_RECUSA(Servico.RevalidarPagamentoCriado("V1", "REV", criado, ""), EVenda,
                  "Revalidacao exige pagamento sem processamento iniciado");
    EXPECT_EQ(Servico.RevalidarPagamentoCriado("V1", "REV", criado, "r2").Pagamentos[0].DadosRecuperacao,
              QStringLiteral("r2"));
    // criado still holds "r1" while the stored payment holds "r2", so a copy with outdated
    // recovery data counts as a changed payment.
    EXPECT_RECUSA(Servico.RevalidarPagamentoCriado("V1", "REV2", criado, "r3"), EConflitoVenda,
                  "Pagamento mudou antes da revalidacao");
}

TEST_F(ServicoVendasTest, DesfazimentoManualGuardaEvidencia) {
    EmPagamento();
    PagarAprovado(Pagamento("CASH", Meio::mpDinheiro, "50"));
    const TPagamentoVenda aprovado = Servico.Recuperar("V1").Pagamentos[0];
    // Same id and state as the stored payment, with another payment method. Declaring 0.50 of
    // change handed over does not fit a manual PIX, and the request is refused.
    TPagamentoVenda pix = aprovado;
    pix.Meio = Meio::mpPixManual;
    EXPECT_RECUSA(Servico.DesfazerManualAntesEnvio("V1", "D", pix, 7, M("0.50"), "recibo"), EVenda,
                  "Confira pagamento manual, troco entregue e comprovacao da devolucao");
    // Three decimals cannot be an amount of money, so the declared change is refused before
    // anything is stored.
    EXPECT_RECUSA(Servico.DesfazerManualAntesEnvio("V1", "D", aprovado, 7, M("0.001"), "recibo"), EValorVenda,
                  "Valor deve ser positivo ou zero com duas casas decimais");
    const int antes = Loja->Gravacoes();
    // The customer paid 50 and got 20 in change, so the evidence records 30 as returned. The
    // receipt text is trimmed before it is stored.
    const TDadosVenda d = Servico.DesfazerManualAntesEnvio("V1", "D", aprovado, 7, M("20"), " recibo 1 ");
    // Cancelling the payment and recording its evidence must land in a single write, so that
    // neither can exist without the other.
    EXPECT_EQ(Loja->Gravacoes(), antes + 1);
    EXPECT_EQ(d.Pagamentos[0].Estado, E::epCancelado);
    // Compared as text, so the order of the fields and the way amounts are written are part of
    // what is kept: "50", not "50.00".
    EXPECT_EQ(Utf8(d.Pagamentos[0].DadosRecuperacao),
              R"({"origem":"DESFAZIMENTO_MANUAL_ANTES_ENVIO","versao":1,"venda":"V1","pagamento":"CASH",)"
              R"("operador":7,"valor_original":"50","troco_entregue_declarado":"20","valor_devolvido":"30",)"
              R"("comprovante":"recibo 1","aprovacao_original":"{}","externo_original":"NSU-CASH",)"
              R"("registrado_em_ms":3983163330123})");
    // The key is new, so this is not taken as a repeat; the snapshot still says approved while the
    // payment is cancelled.
    EXPECT_RECUSA(Servico.DesfazerManualAntesEnvio("V1", "D2", aprovado, 7, M("20"), "recibo 1"), EConflitoVenda,
                  "Pagamento mudou antes de registrar devolucao");
}

TEST_F(ServicoVendasTest, CancelamentoUsaOMomentoDoPedido) {
    EmPagamento();
    const TDadosVenda c = Servico.Cancelar("V1", "CANC", 7, "desistiu");
    EXPECT_EQ(c.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(c.CanceladaEm, Momento());
    // The clock moves before the repeat. The stored cancellation time must come back, otherwise
    // the repeated command would appear to cancel the sale at a later moment.
    Agora = Momento(22);
    EXPECT_EQ(Servico.Cancelar("V1", "CANC", 7, "desistiu").CanceladaEm, Momento());
}

TEST_F(ServicoVendasTest, ImportacaoDeOrigem) {
    Abrir();
    TVinculosVenda v;
    v.DAV = 10;
    TItemVenda cancelado = Item("I2", "1", "3");
    cancelado.Cancelado = true;
    const QList<TItemVenda> itens{Item("I1", "1", "5"), cancelado};
    // The links are empty, so the import has no origin and is refused even though the revision and
    // the items are valid.
    EXPECT_RECUSA(Servico.ImportarOrigem("V1", "IMP", 0, TVinculosVenda{}, {}, itens), Kestro::EArgumentException,
                  "Importacao exige revisao, origem e itens");
    // The sale is at revision 0, so 5 cannot be the revision the import was prepared from.
    EXPECT_RECUSA(Servico.ImportarOrigem("V1", "IMP", 5, v, {}, itens), EConflitoVenda,
                  "Venda alterada durante preparo da importacao");
    const TDadosVenda d = Servico.ImportarOrigem("V1", "IMP", 0, v, {}, itens);
    EXPECT_EQ(d.Vinculos.DAV, 10);
    ASSERT_EQ(d.Itens.size(), 2);
    EXPECT_TRUE(d.Itens[1].Cancelado);  // kept in the history
    // The cancelled item of 3 is kept in the list but does not count, which leaves 5.
    EXPECT_EQ(TVenda(d).Total(), M("5"));

    TVinculosVenda outro;
    outro.DAV = 11;
    // outro carries DAV 11 and would replace the linked DAV 10; an import may not drop a link the
    // sale already has.
    EXPECT_RECUSA(Servico.ImportarOrigem("V1", "IMP2", d.Revisao, outro, {}, {Item("I3", "1", "1")}), EVenda,
                  "Importacao nao pode retirar DAV ja vinculado");
    // An integrated import needs the external order in Vinculos.Integracao; a DAV link does not
    // stand in for it.
    EXPECT_RECUSA(Servico.ImportarVendaIntegrada("V1", "IMP3", d.Revisao, outro, {}, {Item("I3", "1", "1")}, {}, {}),
                  EVenda, "Importacao integrada exige pedido externo");
}

TEST_F(ServicoVendasTest, VendaIntegradaREST) {
    TPedidoAberturaVenda p = TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), 3, 7, 1);
    // The order number is not set yet, so the item alone is not enough to open an integrated sale.
    EXPECT_RECUSA(Servico.AbrirIntegrada(p, {Item("I1", "1", "10")}, {}, {}), EVenda,
                  "Abertura integrada exige pedido externo e itens");
    p.Vinculos.Integracao = "PED-9";
    TItemVenda servico = Item("S", "1", "1");
    servico.AliquotaTipo = "S";
    EXPECT_RECUSA(Servico.AbrirIntegrada(p, {servico}, {}, {}), EVenda, "Importacao NFC-e nao admite item de servico");
    const TDadosVenda aberta = Servico.AbrirIntegrada(p, {Item("I1", "1", "10"), Item("I2", "1", "10")}, M("2"), {});
    // 10 + 10 with a discount of 2 gives 18, the amount paid further down.
    EXPECT_EQ(TVenda(aberta).Total(), M("18"));
    EXPECT_EQ(Servico.AbrirIntegrada(p, {Item("I1", "1", "10"), Item("I2", "1", "10")}, M("2"), {}), aberta);

    TPedidoPreparacaoPagamentos prep;
    prep.ID = p.ID;
    prep.Chave = "REST-PAG";
    // The items came in with the opening itself and not as later commands, so the sale is still at
    // revision 0.
    prep.RevisaoEsperada = 0;
    // One call takes the sale from editing to payment and approves the payment, with none of the
    // separate create, process and approve commands.
    const TDadosVenda paga =
        Servico.RegistrarPagamentosREST(prep, {Pagamento("P1", Meio::mpPixManual, "18")});
    EXPECT_EQ(paga.Estado, TEstadoVenda::evEmPagamento);
    EXPECT_EQ(paga.Pagamentos[0].Estado, E::epAprovado);

    TPedidoReaberturaVenda encerrar;
    encerrar.IDVenda = p.ID;
    encerrar.Chave = "ENC";
    encerrar.Motivo = "Pedido cancelado na loja virtual";
    encerrar.Operador = 7;
    // The request type is shared with reopening; this flag marks it as the closing of an
    // integrated sale.
    encerrar.EncerrarREST = true;
    const TDadosVenda encerrada = Servico.EncerrarREST(encerrar);
    EXPECT_EQ(encerrada.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(encerrada.Pagamentos[0].Estado, E::epCancelado);
    const int gravacoes = Loja->Gravacoes();
    // With a new key the result cannot come from a repeated command: it is the cancelled state
    // that makes the call return the sale without writing.
    encerrar.Chave = "ENC-2";
    EXPECT_EQ(Servico.EncerrarREST(encerrar), encerrada);  // already cancelled: nothing written
    EXPECT_EQ(Loja->Gravacoes(), gravacoes);
}

TEST_F(ServicoVendasTest, ReaberturaDeVendaConcluidaSoPeloPedido) {
    EmPagamento();
    PagarAprovado(Pagamento("P1", Meio::mpDinheiro, "30"));
    Servico.Concluir("V1", "FIM", false);
    // A plain command cannot take a concluded sale back.
    EXPECT_RECUSA(Servico.AtualizarPagamento("V1", "X", "P1", E::epCancelamentoPendente, "", ""), EVenda,
                  "Atualizacao exige pagamento aberto ou estorno de venda concluida");
    // Reopening has its own request, which carries the reason and the operator, and leads back to
    // item editing instead of payment.
    const TDadosVenda reaberta = Servico.ReabrirAntesEnvio(
        TPedidoReaberturaVenda::PorFalhaAntesDoEnvio("V1", "REAB", "Rejeicao 539", 7));
    EXPECT_EQ(reaberta.Estado, TEstadoVenda::evEmEdicao);
    // Sending the same request again returns the reopened sale, even though it is no longer
    // concluded.
    EXPECT_EQ(Servico.ReabrirAntesEnvio(TPedidoReaberturaVenda::PorFalhaAntesDoEnvio("V1", "REAB", "Rejeicao 539", 7)),
              reaberta);
}

TEST_F(ServicoVendasTest, RetomadaDoTerminal) {
    TDadosVenda d;
    // No sale in progress is a normal answer, reported as false and not as an error.
    EXPECT_FALSE(Servico.RetomarTerminal(3, d));
    Abrir("V1");
    EXPECT_TRUE(Servico.RetomarTerminal(3, d));
    EXPECT_EQ(d.ID, QStringLiteral("V1"));
    Abrir("V2");
    // With two open sales on terminal 3 the service does not pick one, since resuming the wrong
    // sale would mix two customers.
    EXPECT_RECUSA((void)Servico.RetomarTerminal(3, d), EConflitoVenda,
                  "Mais de uma venda em andamento no terminal; selecionar a venda para retomar");
    EXPECT_RECUSA((void)Servico.EmAndamento(0), EVenda, "Terminal invalido");
    EXPECT_THROW(TServicoVendas(nullptr), Kestro::EArgumentNilException);
}
