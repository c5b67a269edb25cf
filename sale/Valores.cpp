/*
 * Does the sale's money arithmetic in integers, never in floating point, and raises EValorVenda
 * when an input or a result is out of range. Amounts enter as raw units of 1/10000, are worked on
 * as whole cents or as 128-bit products, and return through CentavosParaValor or FromRaw.
 * RatearValor combines these pieces to split an amount without losing a cent.
 */
#include "sale/Valores.h"

#include <limits>

namespace Kestro::PDV::Vendas {

namespace {

const QString MsgNegativo = QStringLiteral("Valor negativo nao permitido neste calculo");

[[noreturn]] void Recusar(const QString& mensagem) { throw EValorVenda(mensagem); }

} // namespace

void ValidarValorMonetario(Currency valor) {
    // One cent is 100 raw units, so 10.505 (raw 105050) leaves 50 and is refused.
    if (valor.Raw() < 0 || valor.Raw() % 100 != 0)
        Recusar(QStringLiteral("Valor deve ser positivo ou zero com duas casas decimais"));
}

int64_t DividirArredondando(int64_t dividendo, int64_t divisor) {
    if (dividendo < 0) Recusar(MsgNegativo);
    if (divisor <= 0) Recusar(QStringLiteral("Divisor invalido neste calculo"));
    const int64_t q = dividendo / divisor;
    const int64_t r = dividendo % divisor;
    // The divisors passed in this file, 100 and 1000000, are even, so h is an exact half. With
    // divisor 100, 250 stays at 2 and 350 goes up to 4.
    const int64_t h = divisor / 2;
    if (r > h || (r == h && (q % 2) != 0)) return q + 1;
    return q;
}

int64_t ValorEmCentavos(Currency valor) {
    if (valor.Raw() < 0) Recusar(MsgNegativo);
    return DividirArredondando(valor.Raw(), 100);
}

Currency CentavosParaValor(int64_t centavos) {
    if (centavos < 0 || centavos > MaximoCentavos) Recusar(QStringLiteral("Valor monetario fora do limite"));
    return Currency::FromRaw(centavos * 100);
}

TQuocienteResto MultiplicarDividir(int64_t a, int64_t b, int64_t c) {
    if (a < 0 || b < 0) Recusar(MsgNegativo);
    if (c <= 0) Recusar(QStringLiteral("Divisor invalido neste calculo"));
    const unsigned __int128 produto = static_cast<unsigned __int128>(a) * static_cast<unsigned __int128>(b);
    const unsigned __int128 q = produto / static_cast<unsigned __int128>(c);
    const unsigned __int128 r = produto % static_cast<unsigned __int128>(c);
    // Only the quotient needs this check; the remainder is below c and so fits in 64 bits.
    if (q > static_cast<unsigned __int128>(std::numeric_limits<int64_t>::max()))
        Recusar(QStringLiteral("Valor monetario fora do limite"));
    return {static_cast<int64_t>(q), static_cast<int64_t>(r)};
}

Currency ValorQuantidadePreco(Currency quantidade, Currency unitario) {
    const int64_t q = quantidade.Raw();
    const int64_t p = unitario.Raw();
    if (q <= 0 || p < 0) Recusar(QStringLiteral("Quantidade ou preco invalido"));
    // Tests the product by division, before it is computed, because q * p itself could overflow. A
    // zero price skips the test and also avoids dividing by zero.
    if (p > 0 && q > std::numeric_limits<int64_t>::max() / p)
        Recusar(QStringLiteral("Quantidade e preco excedem o limite de calculo"));
    // q * p counts units of 1/10^8; cents are 1/10^2.
    return CentavosParaValor(DividirArredondando(q * p, 1000000));
}

Currency QuocienteArredondado(Currency dividendo, Currency divisor, int casas) {
    if (casas < 0 || casas > 4) Recusar(QStringLiteral("Casas decimais invalidas neste calculo"));
    int64_t escala = 1;
    for (int i = 0; i < casas; ++i) escala *= 10;
    // dividendo / divisor counted in units of 1/10^casas.
    const TQuocienteResto q = MultiplicarDividir(dividendo.Raw(), escala, divisor.Raw());
    int64_t k = q.Quociente;
    // Doubles the remainder instead of halving the divisor, so an odd divisor is compared exactly.
    // For 10 / 3 with 3 decimals, k is 3333 and the remainder 10000; 20000 is below 30000, so the
    // result stays 3.333.
    const unsigned __int128 dobro = static_cast<unsigned __int128>(q.Resto) * 2;
    const auto d = static_cast<unsigned __int128>(divisor.Raw());
    if (dobro > d || (dobro == d && (k % 2) != 0)) ++k;
    int64_t bruto = 0;
    if (__builtin_mul_overflow(k, Currency::Escala / escala, &bruto))
        Recusar(QStringLiteral("Valor monetario fora do limite"));
    return Currency::FromRaw(bruto);
}

QList<Currency> RatearValor(const QList<Currency>& bases, Currency total) {
    ValidarValorMonetario(total);
    const int64_t t = ValorEmCentavos(total);
    const qsizetype n = bases.size();
    QList<int64_t> b(n, 0);
    int64_t s = 0;
    for (qsizetype i = 0; i < n; ++i) {
        ValidarValorMonetario(bases[i]);
        b[i] = ValorEmCentavos(bases[i]);
        // Compared by subtraction so that the running sum cannot overflow.
        if (b[i] > MaximoCentavos - s) Recusar(QStringLiteral("Base de rateio excede o limite monetario"));
        s += b[i];
    }
    QList<Currency> resultado(n, Currency());
    // A zero total returns before the base check, so it is accepted even when there are no bases
    // or all are zero.
    if (t == 0) return resultado;
    if (s == 0) Recusar(QStringLiteral("Rateio sem base positiva"));

    QList<int64_t> parte(n, 0);
    QList<int64_t> resto(n, 0);
    int64_t distribuido = 0;
    for (qsizetype i = 0; i < n; ++i) {
        // Three bases of 1.00 sharing 1.00 get 33 cents each with remainder 100; the missing cent
        // then goes to the first, giving 34, 33 and 33.
        const auto qr = MultiplicarDividir(b[i], t, s);
        parte[i] = qr.Quociente;
        resto[i] = qr.Resto;
        distribuido += qr.Quociente;
    }
    // Leftover cents go to the greatest remainders, lowest index on ties,
    // one cent at most per base.
    while (distribuido < t) {
        qsizetype k = -1;
        for (qsizetype i = 0; i < n; ++i)
            if (b[i] > 0 && (k < 0 || resto[i] > resto[k])) k = i;
        if (k < 0) Recusar(QStringLiteral("Rateio sem base positiva"));
        parte[k] += 1;
        // Real remainders are never negative, so -1 puts this base behind the others. The leftover
        // is smaller than the number of positive bases, so none is picked twice.
        resto[k] = -1;
        distribuido += 1;
    }
    for (qsizetype i = 0; i < n; ++i) resultado[i] = CentavosParaValor(parte[i]);
    return resultado;
}

bool FracaoNaoPermitida(bool somenteInteiros, Currency quantidade) {
    // A negative quantity has no positive remainder and is not reported here; callers must check
    // the sign themselves.
    return somenteInteiros && quantidade.Raw() % Currency::Escala > 0;
}

bool PercentualExcedeLimite(bool percentual, Currency valor) {
    return percentual && valor >= Currency::FromInt(100);
}

QString ValorParaAssinatura(Currency valor) { return valor.TextoInvariante(); }

} // namespace Kestro::PDV::Vendas
