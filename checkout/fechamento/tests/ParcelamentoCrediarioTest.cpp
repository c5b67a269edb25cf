/*
 * Checks the instalment plan of store credit and the rules for choosing and accepting a form of
 * payment. CalcularParcelas splits a value into dated instalments, and ConferirParcelas then
 * refuses a list that is empty or does not add up to the value charged. The remaining test covers
 * the limit of different forms, the change allowed, and how a form is classified and made
 * available. Dates are fixed, so the weekday rules give the same result on any day.
 */
#include <gtest/gtest.h>

#include "checkout/fechamento/ParcelamentoCrediario.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Pagamentos;
using Kestro::PDV::Vendas::EVenda;
using Kestro::PDV::Vendas::Teste::M;

namespace {

// Flattens the list into one string so that date, weekday and value of every instalment are
// compared at once and a failure shows the whole plan. An empty list gives an empty string, which
// is what the plan with 0 instalments expects.
QString Texto(const QList<TParcelaCrediario>& parcelas) {
    QStringList l;
    for (const TParcelaCrediario& p : parcelas)
        l << p.Vencimento.toString(QStringLiteral("dd/MM ddd")) + QLatin1Char('=') + p.Valor.TextoInvariante();
    return l.join(QStringLiteral("; "));
}

TEST(ParcelamentoCrediario, DiferencaEDomingos) {
    const QDate sexta(2026, 3, 20); // a Friday
    QLocale::setDefault(QLocale::c());
    // The plan is filled by position: ID, description, "S" when the first instalment is due today,
    // who takes the rounding difference ("S" the first, "N" the last, "X" nobody), number of
    // instalments and days between them.
    struct Caso {
        TPlanoParcelamento plano;
        const char* valor;
        QString esperado;
    };
    // In the first two rows 100 / 3 rounds to 33.33, which adds up to 99.99; the missing cent goes
    // to the first instalment with "S" and to the last with "N". Each date counts from the one
    // before after its move, so 20/04 plus 30 days is 20/05.
    const QList<Caso> casos = {
        // 30 days from Friday 20/03 is Sunday 19/04: moved to Monday 20/04, and the next dates keep the shift.
        {{1, QStringLiteral("3x"), QStringLiteral("N"), QStringLiteral("S"), 3, 30}, "100",
         QStringLiteral("20/04 Mon=33.34; 20/05 Wed=33.33; 19/06 Fri=33.33")},
        {{1, QStringLiteral("3x"), QStringLiteral("N"), QStringLiteral("N"), 3, 30}, "100",
         QStringLiteral("20/04 Mon=33.33; 20/05 Wed=33.33; 19/06 Fri=33.34")},
        // First today; 2 days later is Sunday 22/03 -> Monday 23/03 -> Wednesday 25/03.
        {{2, QStringLiteral("avista"), QStringLiteral("S"), QStringLiteral("X"), 3, 2}, "100",
         QStringLiteral("20/03 Fri=33.33; 23/03 Mon=33.33; 25/03 Wed=33.33")},
        // 200.02 / 3 leaves a cent over; 0.02 / 3 rounds up to 0.01 and the first instalment gives a cent back.
        {{3, QStringLiteral("3x"), QStringLiteral("N"), QStringLiteral("N"), 3, 7}, "200.02",
         QStringLiteral("27/03 Fri=66.67; 03/04 Fri=66.67; 10/04 Fri=66.68")},
        {{4, QStringLiteral("3x"), QStringLiteral("N"), QStringLiteral("S"), 3, 7}, "0.02",
         QStringLiteral("27/03 Fri=0; 03/04 Fri=0.01; 10/04 Fri=0.01")},
        {{5, QStringLiteral("vazio"), QStringLiteral("N"), QStringLiteral("S"), 0, 7}, "100", QString()},
    };
    // A failure prints the plan ID. The first two rows share ID 1, so the expected text tells them
    // apart.
    for (const Caso& c : casos)
        EXPECT_EQ(Texto(CalcularParcelas(c.plano, M(c.valor), sexta)), c.esperado) << c.plano.ID;
}

TEST(ParcelamentoCrediario, ConferenciaDoPlano) {
    const QDate hoje(2026, 3, 20);
    const auto parcelas = CalcularParcelas({1, {}, QStringLiteral("N"), QStringLiteral("S"), 3, 30}, M("100"), hoje);
    // 33.34 + 33.33 + 33.33 is exactly 100, so the plan passes.
    EXPECT_NO_THROW(ConferirParcelas(parcelas, M("100")));
    // An empty list has its own message instead of the one for a wrong total.
    EXPECT_RECUSA(ConferirParcelas({}, M("100")), EVenda, "Nenhuma parcela foi informada, não é possível continuar.");
    // A plan without a rounding owner leaves a cent out: refused rather than recorded short.
    const auto semDono = CalcularParcelas({1, {}, QStringLiteral("N"), QStringLiteral("X"), 3, 30}, M("100"), hoje);
    // Three times 33.33 is 99.99 against 100: a single cent is enough to refuse.
    EXPECT_RECUSA(ConferirParcelas(semDono, M("100")), EVenda,
                  "Valor total do parcelamento não corresponde ao valor informado na finalizadora!.");
}

TEST(RegrasFormaPagamento, LimiteDeFormasTrocoEClassificacao) {
    const QString limite = QStringLiteral("Informe no máximo 4 formas de pagamento diferentes!");
    // This check answers with a text, empty when the form is accepted, while ValidarTroco throws.
    // Four different forms are in use, so a fifth is refused; repeated forms count once.
    EXPECT_EQ(ValidarNovaFormaPagamento({1, 2, 3, 4}, 5, M("10")), limite);
    EXPECT_EQ(ValidarNovaFormaPagamento({1, 2, 2, 3, 4}, 2, M("10")), QString()); // a form already used
    EXPECT_EQ(ValidarNovaFormaPagamento({1, 2, 1}, 5, M("10")), QString());       // three different ones
    // With no balance left a new form is refused even though only one is in use.
    EXPECT_EQ(ValidarNovaFormaPagamento({1}, 2, M("0")),
              QStringLiteral("Não existe mais saldo a pagar, não é possível adicionar novas formas de pagamento!"));

    // The arguments are whether change is allowed, the value given, the balance and the change
    // limit. 100 against a balance of 50 gives 50 of change, equal to the limit and accepted; one
    // cent more is refused.
    EXPECT_NO_THROW(ValidarTroco(true, M("100"), M("50"), M("50")));  // change exactly the limit
    EXPECT_RECUSA(ValidarTroco(true, M("100.01"), M("50"), M("50")), EVenda, "Troco excede o limite da finalizadora");
    // Without permission for change the limit of 100 does not help: 0.01 over the balance is
    // already refused, while the exact value passes.
    EXPECT_RECUSA(ValidarTroco(false, M("50.01"), M("50"), M("100")), EVenda, "Forma de pagamento nao permite troco");
    EXPECT_NO_THROW(ValidarTroco(false, M("50"), M("50"), M("0")));
    EXPECT_RECUSA(ValidarTroco(true, M("0"), M("50"), M("0")), EVenda, "Informe valor positivo e saldo a pagar");
    EXPECT_RECUSA(ValidarTroco(true, M("1"), M("0"), M("0")), EVenda, "Informe valor positivo e saldo a pagar");

    // The description is matched regardless of case and inside a longer text; one naming neither
    // credit nor debit gives 0.
    EXPECT_EQ(OperacaoSiTefPelaDescricao(QStringLiteral("CRÉDITO")), 3);
    EXPECT_EQ(OperacaoSiTefPelaDescricao(QStringLiteral("Cartão de débito")), 2);
    EXPECT_EQ(OperacaoSiTefPelaDescricao(QStringLiteral("Cartão")), 0);

    using Kestro::PDV::Vendas::TMeioPagamentoVenda;
    auto forma = [](int id, int tipo) {
        TFormaPagamentoCheckout f;
        f.ID = id;
        f.Descricao = QStringLiteral("Forma %1").arg(id);
        f.Tipo = tipo;
        return f;
    };
    // The same form is changed step by step, so the order of these checks matters: each one builds
    // on the fields set before it.
    TFormaPagamentoCheckout cartao = forma(3, 3);
    cartao.CodigoFiscal = QStringLiteral("04");
    EXPECT_EQ(MeioPagamentoFinalizadora(cartao), TMeioPagamentoVenda::mpDebitoManual);
    cartao.CodigoFiscal = QStringLiteral("99");
    EXPECT_RECUSA((void)MeioPagamentoFinalizadora(cartao), EVenda,
                  "Configure o meio fiscal de credito ou debito na finalizadora");
    cartao.SolicitarTEF = QStringLiteral("S");
    // The fiscal code is still the "99" refused just above, so asking for TEF is decided before
    // that code is looked at.
    EXPECT_EQ(MeioPagamentoFinalizadora(cartao), TMeioPagamentoVenda::mpSiTef);
    // The second flag alone does not make a TEF card available. The POS form is the reverse: it
    // follows the second flag and ignores the first, and type 9 stays unavailable with both on.
    EXPECT_FALSE(FormaPagamentoDisponivel(cartao, false, true));
    const TFormaPagamentoCheckout pos = forma(7, 7);
    EXPECT_FALSE(FormaPagamentoDisponivel(pos, true, false));
    EXPECT_TRUE(FormaPagamentoDisponivel(pos, false, true));
    EXPECT_FALSE(FormaPagamentoDisponivel(forma(9, 9), true, true));
}

} // namespace
