/*
 * Pins the money arithmetic a sale rests on: two-decimal validation, conversion to and from whole
 * centavos, quantity times price, a wide multiply-then-divide and the proportional split of a
 * total among bases. Inputs and expected amounts are mostly decimal strings, so no floating-point
 * literal enters a comparison. Refusals checked with EXPECT_RECUSA match both exception type and
 * message, so rewording a message breaks a test. The tests share no state and need no order.
 */
#include <gtest/gtest.h>

#include <limits>

#include "sale/Valores.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using Kestro::PDV::Vendas::Teste::M;

TEST(Valores, ValidarValorMonetarioAceitaSoDuasCasasNaoNegativas) {
    // The last value is the largest whole number of centavos in a signed 64-bit count of
    // ten-thousandths, which ends at 922337203685477.5807.
    for (const char* ok : {"0", "0.01", "10.5", "922337203685477.58"}) EXPECT_NO_THROW(ValidarValorMonetario(M(ok))) << ok;
    for (const char* ruim : {"0.001", "-0.01", "1.2345"})
        EXPECT_RECUSA(ValidarValorMonetario(M(ruim)), EValorVenda,
                      "Valor deve ser positivo ou zero com duas casas decimais");
}

TEST(Valores, CentavosArredondamMetadeParaPar) {
    struct Caso { const char* valor; int64_t centavos; };
    // An exact half goes to the even centavo: 0.0150 is 1.5 and gives 2, and 0.0250 is 2.5 and
    // also gives 2. 0.0051 is past the half, so it rounds up to 1.
    for (const Caso& c : {Caso{"0.0050", 0}, Caso{"0.0150", 2}, Caso{"0.0051", 1}, Caso{"0.0250", 2}, Caso{"12.34", 1234}})
        EXPECT_EQ(ValorEmCentavos(M(c.valor)), c.centavos) << c.valor;
    EXPECT_RECUSA((void)ValorEmCentavos(M("-0.01")), EValorVenda, "Valor negativo nao permitido neste calculo");
    // One centavo is 100 raw units, so the largest accepted count must still multiply by 100
    // without overflow.
    EXPECT_EQ(CentavosParaValor(MaximoCentavos).Raw(), MaximoCentavos * 100);
    EXPECT_RECUSA((void)CentavosParaValor(MaximoCentavos + 1), EValorVenda, "Valor monetario fora do limite");
    EXPECT_RECUSA((void)CentavosParaValor(-1), EValorVenda, "Valor monetario fora do limite");
    EXPECT_RECUSA((void)DividirArredondando(5, 0), EValorVenda, "Divisor invalido neste calculo");
}

TEST(Valores, QuantidadeVezesPreco) {
    struct Caso { const char* quantidade; const char* preco; const char* bruto; };
    const Caso casos[] = {
        {"3", "0.345", "1.04"},   // 1.035 -> half to even
        {"1.5", "0.99", "1.48"},  // 1.485
        {"2", "0.125", "0.25"},
        {"3", "0.335", "1.00"},   // 1.005
        {"1", "0", "0"},
        {"0.0001", "0.0001", "0"},
        {"1.234", "9.99", "12.33"},  // 12.32766
    };
    for (const Caso& c : casos)
        EXPECT_EQ(ValorQuantidadePreco(M(c.quantidade), M(c.preco)), M(c.bruto)) << c.quantidade << " x " << c.preco;
    // A zero price is accepted in the table above, but a zero quantity is not.
    EXPECT_RECUSA((void)ValorQuantidadePreco(M("0"), M("1")), EValorVenda, "Quantidade ou preco invalido");
    EXPECT_RECUSA((void)ValorQuantidadePreco(M("1"), M("-1")), EValorVenda, "Quantidade ou preco invalido");
    // The result, 10^12, would fit a Currency, but each operand is 10^10 raw units and their
    // product, 10^20, passes 64 bits.
    EXPECT_RECUSA((void)ValorQuantidadePreco(M("1000000"), M("1000000")), EValorVenda,
                  "Quantidade e preco excedem o limite de calculo");
}

TEST(Valores, MultiplicarDividirExatoAlemDe64Bits) {
    const int64_t max = std::numeric_limits<int64_t>::max();
    // (2^63-1)^2 / (2^63-1) = 2^63-1, remainder 0: the product needs 126 bits.
    auto r = MultiplicarDividir(max, max, max);
    EXPECT_EQ(r.Quociente, max);
    EXPECT_EQ(r.Resto, 0);
    r = MultiplicarDividir(max, 3, 7);  // 27670116110564327421 / 7
    EXPECT_EQ(r.Quociente, 3952873730080618203);
    EXPECT_EQ(r.Resto, 0);
    r = MultiplicarDividir(100, 10, 300);
    EXPECT_EQ(r.Quociente, 3);
    EXPECT_EQ(r.Resto, 100);
    // The quotient would be 2^64-2, which must throw rather than wrap around.
    EXPECT_THROW((void)MultiplicarDividir(max, 2, 1), EValorVenda);
}

TEST(Valores, RateioPelosMaioresRestos) {
    struct Caso { const char* total; QList<const char*> bases; QList<const char*> partes; };
    // Each share is rounded down to a centavo, then the leftover goes to the largest remainders,
    // earlier bases first on a tie. For 1.00 over 1 and 2 the exact shares are 33.33 and 66.67
    // centavos; 33 and 66 leave one, which the second takes.
    const Caso casos[] = {
        {"0.10", {"1", "1", "1"}, {"0.04", "0.03", "0.03"}},
        {"1.00", {"1", "2"}, {"0.33", "0.67"}},
        {"0.01", {"1", "1"}, {"0.01", "0"}},
        {"0", {"0"}, {"0"}},
        {"0", {}, {}},
        {"0.05", {"0", "2.50", "0", "2.50"}, {"0", "0.03", "0", "0.02"}},
        {"5.00", {"5.00"}, {"5.00"}},
    };
    for (const Caso& c : casos) {
        QList<Currency> bases;
        for (const char* b : c.bases) bases.append(M(b));
        QList<Currency> esperado;
        for (const char* p : c.partes) esperado.append(M(p));
        EXPECT_EQ(RatearValor(bases, M(c.total)), esperado) << c.total;
    }
    // A zero total over a zero base is fine, as in the table; a positive total needs a positive
    // base.
    EXPECT_RECUSA((void)RatearValor({M("0"), M("0")}, M("0.05")), EValorVenda, "Rateio sem base positiva");
    EXPECT_RECUSA((void)RatearValor({M("1.005")}, M("0.05")), EValorVenda,
                  "Valor deve ser positivo ou zero com duas casas decimais");
    EXPECT_RECUSA((void)RatearValor({CentavosParaValor(MaximoCentavos), M("0.01")}, M("0.05")), EValorVenda,
                  "Base de rateio excede o limite monetario");
}

TEST(Valores, RateioSomaExataENuncaPassaDaBase) {
    // Deterministic pseudo-random tables: the shares add up to the total and,
    // when the total fits in the bases, no share exceeds its base.
    uint32_t semente = 12345;
    const auto proximo = [&semente](uint32_t limite) {
        semente = semente * 1103515245u + 12345u;
        // The low eight bits are dropped because they repeat with short periods in a generator of
        // this kind.
        return (semente >> 8) % limite;
    };
    for (int rodada = 0; rodada < 200; ++rodada) {
        QList<Currency> bases;
        int64_t soma = 0;
        const int n = 1 + int(proximo(8));
        for (int i = 0; i < n; ++i) {
            // About one base in four is forced to zero, so that empty bases mix with positive
            // ones.
            const int64_t centavos = proximo(4) == 0 ? 0 : int64_t(proximo(100000));
            bases.append(CentavosParaValor(centavos));
            soma += centavos;
        }
        if (soma == 0) continue;
        // The added 1 makes the full sum a possible total; in that case each share must equal its
        // base.
        const int64_t total = int64_t(proximo(uint32_t(soma) + 1));
        const QList<Currency> partes = RatearValor(bases, CentavosParaValor(total));
        int64_t distribuido = 0;
        for (int i = 0; i < n; ++i) {
            distribuido += ValorEmCentavos(partes[i]);
            EXPECT_LE(partes[i], bases[i]);
        }
        EXPECT_EQ(distribuido, total);
    }
}

TEST(Valores, TextoDeAssinaturaELimitesDeEntrada) {
    EXPECT_EQ(ValorParaAssinatura(M("10")), QStringLiteral("10"));
    EXPECT_EQ(ValorParaAssinatura(M("10.50")), QStringLiteral("10.5"));
    EXPECT_EQ(ValorParaAssinatura(M("0.01")), QStringLiteral("0.01"));
    EXPECT_EQ(ValorParaAssinatura(M("1234.5678")), QStringLiteral("1234.5678"));
    EXPECT_EQ(ValorParaAssinatura(M("0")), QStringLiteral("0"));

    EXPECT_FALSE(PercentualExcedeLimite(true, M("99.99")));
    // The limit itself already counts as exceeded.
    EXPECT_TRUE(PercentualExcedeLimite(true, M("100")));
    EXPECT_FALSE(PercentualExcedeLimite(false, M("150")));
    EXPECT_TRUE(FracaoNaoPermitida(true, M("1.5")));
    EXPECT_FALSE(FracaoNaoPermitida(true, M("2")));
    EXPECT_FALSE(FracaoNaoPermitida(false, M("1.5")));
}
