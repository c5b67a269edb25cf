// Manual payments: the request and its record, the store-credit
// instalments, the provider's checks; and a store-credit sale concluded
// with its instalments projected into the legacy coupon.
#include <gtest/gtest.h>

#include "payments/FalhaPagamento.h"
#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "payments/tests/PagamentosTeste.h"
#include "payments/tests/ProvedoresTeste.h"
#include "sale/Valores.h"
#include "sale/store/VendasComerciais.h"

namespace Kestro::PDV::Pagamentos::Teste {
namespace {

using E = TEstadoPagamento;
using M_ = TMeioPagamentoVenda;

// Takes the amount first, although the struct is initialised with the due date first. The day is
// always in April 2026, so day 10 is 2026-04-10.
TParcelaCrediario Parcela(const char* valor, int dia) { return {QDate(2026, 4, dia), M(valor)}; }

// Fixes the sale, payment, command key and tender id, so a test varies just the means, amount and
// instalments. The instalments go before the amount in the creation call, the reverse of this
// helper's order.
TPedidoPagamento Pedido(M_ meio, const char* valor, const QList<TParcelaCrediario>& parcelas = {}) {
    return CriarPedidoPagamentoManual(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("K1"), parcelas,
                                      M(valor), meio, 1);
}

// The record is compared as exact text, so key order, the lack of spaces and the number format are
// all part of what must stay stable. Amounts lose trailing zeros: "10.00" is written as "10" and
// "24.90" as "24.9". The means is written as a number, 0 for cash here.
TEST(PagamentoManual, DinheiroGeraRegistroCompactoSemParcelas) {
    const TPedidoPagamento p = Pedido(M_::mpDinheiro, "10.00");
    EXPECT_EQ(p.Venda, "V1");
    EXPECT_EQ(p.Pagamento.ID, "P1");
    EXPECT_EQ(p.Pagamento.ChaveComando, "K1");
    EXPECT_EQ(p.Pagamento.IDFinalizadora, 1);
    EXPECT_EQ(p.Pagamento.Estado, E::epCriado);
    EXPECT_TRUE(p.Pagamento.IdentificacaoExterna.isEmpty());
    EXPECT_FALSE(p.Pagamento.Intermediador.PossuiDados());
    EXPECT_EQ(p.Pagamento.DadosRecuperacao,
              R"({"origem":"PAGAMENTO_MANUAL","versao":1,"meio":0,"valor":"10","confirmado":true})");
    EXPECT_EQ(Pedido(M_::mpDebitoManual, "24.90").Pagamento.DadosRecuperacao,
              R"({"origem":"PAGAMENTO_MANUAL","versao":1,"meio":9,"valor":"24.9","confirmado":true})");
    // Instalments given to another means are not written.
    EXPECT_EQ(Pedido(M_::mpPixManual, "5", {Parcela("5", 10)}).Pagamento.DadosRecuperacao,
              R"({"origem":"PAGAMENTO_MANUAL","versao":1,"meio":1,"valor":"5","confirmado":true})");
}

// Covers both directions: instalments that add up are written into the record and read back from
// it, and lists that don't fit the payment are refused at creation.
TEST(PagamentoManual, CrediarioConfereAsParcelas) {
    const TPedidoPagamento p =
        Pedido(M_::mpCrediario, "100", {Parcela("33.33", 10), Parcela("33.33", 20), Parcela("33.34", 30)});
    // 33.33 + 33.33 + 33.34 is exactly 100, so the cent left over by the division has to sit in
    // one instalment. Due dates are stored as day numbers: 46122 is 2026-04-10, and ten days later
    // is 46132.
    EXPECT_EQ(p.Pagamento.DadosRecuperacao,
              R"({"origem":"PAGAMENTO_MANUAL","versao":1,"meio":7,"valor":"100","confirmado":true,"parcelas":[)"
              R"({"valor":"33.33","vencimento":46122},{"valor":"33.33","vencimento":46132},)"
              R"({"valor":"33.34","vencimento":46142}]})");
    const QList<TParcelaCrediario> lidas = ParcelasCrediario(p.Pagamento);
    ASSERT_EQ(lidas.size(), 3);
    EXPECT_EQ(lidas.at(2).Vencimento, QDate(2026, 4, 30));
    EXPECT_EQ(lidas.at(2).Valor, M("33.34"));

    struct TCaso {
        QList<TParcelaCrediario> Parcelas;
        const char* Mensagem;
    };
    // The first list adds up to 99.99 and fails on the sum. The lists with a zero amount, with
    // three decimals (0.001 + 99.999) and with a null date all total 100, so a check of the sum
    // alone would let them through; each instalment has to be checked by itself.
    const TCaso casos[] = {
        {{Parcela("33.33", 10), Parcela("33.33", 20), Parcela("33.33", 30)}, "Parcelas divergem do valor do crediario"},
        {{}, "Informe as parcelas do crediario"},
        {{Parcela("100", 10), Parcela("0", 20)}, "Parcela de crediario invalida"},
        {{Parcela("0.001", 10), Parcela("99.999", 20)}, "Parcela de crediario invalida"},
        {{{QDate(), M("100")}}, "Parcela de crediario invalida"},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(Recusa([&] { (void)Pedido(M_::mpCrediario, "100", c.Parcelas); }), c.Mensagem) << c.Mensagem;
}

// Reads instalments from hand-written records, without going through the creation of a request, to
// show how the reader tells the kinds of bad data apart.
TEST(PagamentoManual, LeituraDasParcelasDeUmRegistroGravado) {
    TPagamentoVenda p;
    p.Meio = M_::mpCrediario;
    p.Valor = M("50");
    // Replaces just the recovery data of the shared payment; means and amount stay at store credit
    // and 50, so every refusal comes from the JSON passed in.
    const auto com = [&](const char* json) {
        p.DadosRecuperacao = QString::fromUtf8(json);
        return Recusa([&] { (void)ParcelasCrediario(p); });
    };
    EXPECT_EQ(com("nao json"), "Parcelamento de crediario ausente");
    // A null list counts as present but empty and gets the message for no instalments, whereas a
    // missing "parcelas" key is reported as an invalid field.
    EXPECT_EQ(com(R"({"parcelas":null})"), "Informe as parcelas do crediario");
    EXPECT_EQ(com(R"({"parcelas":[{"valor":"50"}]})"), "Registro de pagamento sem campo valido: vencimento");
    EXPECT_EQ(com(R"({})"), "Registro de pagamento sem campo valido: parcelas");
    // Amounts in records use a decimal point. "50,00" is not read as 50; it is refused as an
    // invalid field.
    EXPECT_EQ(com(R"({"parcelas":[{"valor":"50,00","vencimento":46122}]})"),
              "Registro de pagamento sem campo valido: valor");
    // The negative due date is a readable number, so it passes the field reading and is refused by
    // the instalment check instead.
    EXPECT_EQ(com(R"({"parcelas":[{"valor":"50","vencimento":-3}]})"), "Parcela de crediario invalida");
    // The origin is not examined, and a failure record is unwrapped.
    p.DadosRecuperacao = RegistrarFalhaPagamento(QStringLiteral(R"({"parcelas":[{"valor":"50","vencimento":46122}]})"),
                                                 {}, QStringLiteral("E: x"));
    EXPECT_EQ(ParcelasCrediario(p).at(0).Vencimento, QDate(2026, 4, 10));
}

// Two stages are visible in the messages: the amount's sign and decimals are checked with their
// own text, and everything else falls under the general refusal. Zero passes the first stage,
// whose message allows it, but a payment of zero is still refused by the second.
TEST(PagamentoManual, PedidoInvalido) {
    EXPECT_EQ(Recusa([] { (void)Pedido(M_::mpDinheiro, "10.005"); }),
              "Valor deve ser positivo ou zero com duas casas decimais");
    EXPECT_EQ(Recusa([] { (void)Pedido(M_::mpDinheiro, "-1"); }),
              "Valor deve ser positivo ou zero com duas casas decimais");
    // These means are not confirmed by hand, so no manual request can be built for them even when
    // all other data is valid.
    for (const M_ meio : {M_::mpPOS, M_::mpSiTef, M_::mpOutros})
        EXPECT_EQ(Recusa([&] { (void)Pedido(meio, "10"); }), "Pedido manual de pagamento invalido");
    EXPECT_EQ(Recusa([] { (void)Pedido(M_::mpDinheiro, "0"); }), "Pedido manual de pagamento invalido");
    // Builds an otherwise valid cash request of 1, so that each call below spoils exactly one of
    // the four identifiers.
    const auto sem = [](const char* venda, const char* pagamento, const char* chave, int finalizadora) {
        return Recusa([&] {
            (void)CriarPedidoPagamentoManual(QString::fromLatin1(venda), QString::fromLatin1(pagamento),
                                             QString::fromLatin1(chave), {}, M("1"), M_::mpDinheiro, finalizadora);
        });
    };
    for (const QString& m : {sem("", "P", "K", 1), sem("V", "", "K", 1), sem("V", "P", "", 1), sem("V", "P", "K", 0)})
        EXPECT_EQ(m, "Pedido manual de pagamento invalido");
}

// The generator must be called for the payment id first and for the command key second. C++ leaves
// the evaluation order of arguments in one call unspecified, so two generator calls placed there
// could swap the values.
TEST(PagamentoManual, CheckoutGeraIdentidadeEChaveNessaOrdem) {
    int n = 0;
    const TPedidoPagamento p = CriarPedidoPagamentoManualCheckout(
        QStringLiteral("V1"), 3, M_::mpCheque, {}, [&] { return QStringLiteral("G%1").arg(++n); }, M("7"));
    EXPECT_EQ(p.Pagamento.ID, "G1");
    EXPECT_EQ(p.Pagamento.ChaveComando, "G2");
    EXPECT_EQ(p.Pagamento.IDFinalizadora, 3);
    EXPECT_EQ(p.Pagamento.Meio, M_::mpCheque);
}

// The provider contacts nobody for these payments: it approves when the stored record confirms the
// payment it is given, and hands the same record back. Executing and consulting give the same
// answer.
TEST(PagamentoManual, ProvedorConfereORegistroComOPagamento) {
    TGatewayPagamentoManual g;
    const TPedidoPagamento cash = Pedido(M_::mpDinheiro, "10");
    const TResultadoGatewayPagamento r = g.Executar(cash);
    EXPECT_EQ(r.Estado, E::epAprovado);
    EXPECT_EQ(r.Recuperacao, cash.Pagamento.DadosRecuperacao);
    EXPECT_TRUE(r.Externo.isEmpty());
    EXPECT_EQ(g.Consultar(cash).Estado, E::epAprovado);

    // Each case changes a fresh copy of the valid cash request, so the changes do not add up.
    const auto com = [&](const std::function<void(TPedidoPagamento&)>& mudar) {
        TPedidoPagamento p = cash;
        mudar(p);
        return Recusa([&] { (void)g.Executar(p); });
    };
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.Meio = M_::mpPOS; }), "Meio de pagamento manual invalido");
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.Meio = M_::mpOutros; }), "Meio de pagamento manual invalido");
    // Pix is accepted as a manual means, so this gets past the means check and fails later: the
    // record still says 0 for cash while the payment now says Pix.
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.Meio = M_::mpPixManual; }),
              "Confirmacao manual diverge do pagamento");
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.Valor = M("10.01"); }),
              "Confirmacao manual diverge do pagamento");
    // QString::replace changes the text in place, leaving a well-formed record that differs in a
    // single value.
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.DadosRecuperacao.replace("true", "false"); }),
              "Confirmacao manual diverge do pagamento");
    EXPECT_EQ(com([](TPedidoPagamento& p) {
                  p.Pagamento.DadosRecuperacao.replace("PAGAMENTO_MANUAL", "POS_MANUAL");
              }),
              "Confirmacao manual diverge do pagamento");
    // "[1]" is valid JSON but not an object, so it is treated as no confirmation at all; an object
    // lacking a key, as in the next case, is reported by the name of the key.
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.DadosRecuperacao = QStringLiteral("[1]"); }),
              "Confirmacao manual ausente");
    EXPECT_EQ(com([](TPedidoPagamento& p) { p.Pagamento.DadosRecuperacao = QStringLiteral(R"({"versao":1})"); }),
              "Registro de pagamento sem campo valido: origem");

    // Through a failure record the original record is approved and restored.
    TPedidoPagamento falhou = cash;
    // The failure record wraps the original one. The provider must look inside it and return the
    // inner text, not the wrapper.
    falhou.Pagamento.DadosRecuperacao =
        RegistrarFalhaPagamento(cash.Pagamento.DadosRecuperacao, {}, QStringLiteral("E: queda"));
    EXPECT_EQ(g.Executar(falhou).Recuperacao, cash.Pagamento.DadosRecuperacao);

    // Store credit: the instalments are checked again.
    TPedidoPagamento crediario = Pedido(M_::mpCrediario, "20", {Parcela("10", 10), Parcela("10", 20)});
    EXPECT_EQ(g.Executar(crediario).Estado, E::epAprovado);
    // Including the day number in the searched text limits the change to the second instalment.
    // The instalments now total 10 + 9 = 19, while the payment and the record's own amount still
    // say 20.
    crediario.Pagamento.DadosRecuperacao.replace(R"("valor":"10","vencimento":46132)",
                                                 R"("valor":"9","vencimento":46132)");
    EXPECT_EQ(Recusa([&] { (void)g.Executar(crediario); }), "Parcelas divergem do valor do crediario");
}

// A store-credit sale paid through the checkout routine and concluded: the
// legacy coupon's instalments come from the payment's record.
class CrediarioConcluidoTest : public FixturePagamento {};

// Runs the whole path against the database: request, approval, conclusion, and the rows written
// for the legacy coupon.
TEST_F(CrediarioConcluidoTest, ParcelasChegamAoCupomLegado) {
    TOpcoesLoja opcoes;
    // The projection passed in is ignored and replaced by the commercial one, which receives
    // ParcelasCrediario as its way of reading instalments. The options have to be filled before
    // NovaLoja, and the shop is rebuilt so that Servico() works with them.
    opcoes.Envolver = [](std::shared_ptr<Vendas::IProjecaoVendaTransacional>) {
        return Vendas::CriarProjecaoComercial([] { return true; }, PreencherTributosTeste, ParcelasCrediario);
    };
    FLoja = NovaLoja(opcoes);
    const TPedidoPagamento pedido = CriarPedidoPagamentoManual(
        Venda, QStringLiteral("P1"), QStringLiteral("K1"), {Parcela("60", 10), Parcela("40", 25)}, M("100"),
        M_::mpCrediario, 5);
    // An assertion that stops the test, since concluding the sale makes sense only once the
    // payment of the full 100 is approved.
    ASSERT_EQ(ProcessarPagamentoVenda(Servico(), Venda, pedido).Situacao, TSituacaoPagamento::ppAprovado);
    Servico()->Concluir(Venda, QStringLiteral("FIM"), false);
    EXPECT_EQ(Contar("TB_CUPOM_PARCELA"), 2);
    // Matching amount and date in one condition shows that the pair stayed together. If it fails,
    // the stored rows are printed.
    EXPECT_EQ(Contar("TB_CUPOM_PARCELA", "VL_PARCELA = 40 and DT_VENCIMENTO = '2026-04-25'"), 1)
        << Valor("select list(VL_PARCELA || ' ' || DT_VENCIMENTO) from TB_CUPOM_PARCELA").ComoTexto().toStdString();
}

} // namespace
} // namespace Kestro::PDV::Pagamentos::Teste
