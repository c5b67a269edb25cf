/*
 * Converts money between its raw count of ten-thousandths and whole numbers, scaled mantissas and
 * text, and adds, subtracts and negates it. Digits that do not fit are refused, not rounded.
 * Overflow throws through Estouro, except in FromString, which answers nullopt for it as for bad
 * text; Parse turns that into an Exception.
 */
#include "foundation/core/Currency.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace Kestro {

namespace {

// Callers pass 0 to 14, since they limit casas to 18 and take the distance from 4; 10^18 is the
// last power an int64_t holds.
int64_t Potencia10(int casas) {
    int64_t p = 1;
    for (int i = 0; i < casas; ++i) p *= 10;
    return p;
}

[[noreturn]] void Estouro() {
    throw EEstouroMonetario(QStringLiteral("Valor monetario fora do limite"));
}

// "-123.4500", or without the fraction's trailing zeros (and its point) when
// `curto`. Built in one buffer: money is written for every item of every
// stored sale.
QString Formatar(int64_t bruto, bool curto) {
    // Work on the magnitude as unsigned so the minimum value prints correctly.
    const bool negativo = bruto < 0;
    const uint64_t m = negativo ? uint64_t(0) - uint64_t(bruto) : uint64_t(bruto);
    // The longest text takes 21 characters: sign, 15 whole digits, point and four decimals.
    char texto[32];
    char* p = texto;
    if (negativo) *p++ = '-';
    p = std::to_chars(p, texto + sizeof texto, m / Currency::Escala).ptr;
    const auto fracao = unsigned(m % Currency::Escala);
    // Keeps the leading zeros: raw 10500 leaves fracao 500, digits 0500, giving "1.0500" or, when
    // curto, "1.05".
    const char digitos[4] = {char('0' + fracao / 1000), char('0' + fracao / 100 % 10), char('0' + fracao / 10 % 10),
                             char('0' + fracao % 10)};
    int casas = 4;
    if (curto)
        while (casas > 0 && digitos[casas - 1] == '0') --casas;
    if (casas > 0) {
        *p++ = '.';
        std::memcpy(p, digitos, size_t(casas));
        p += casas;
    }
    return QString::fromLatin1(texto, p - texto);
}

} // namespace

Currency Currency::FromInt(int64_t inteiro) {
    int64_t r;
    if (__builtin_mul_overflow(inteiro, Escala, &r)) Estouro();
    return FromRaw(r);
}

Currency Currency::FromScaled(int64_t mantissa, int casas) {
    if (casas < 0 || casas > 18) throw Exception(QStringLiteral("Escala decimal invalida"));
    if (casas <= 4) {
        int64_t r;
        // Mantissa 12345 with 2 decimals is multiplied by 100: raw 1234500, or 123.45.
        if (__builtin_mul_overflow(mantissa, Potencia10(4 - casas), &r)) Estouro();
        return FromRaw(r);
    }
    const int64_t d = Potencia10(casas - 4);
    // With 6 decimals d is 100: 1234500 becomes raw 12345 (1.2345), while 1234550 leaves 50 and is
    // refused.
    if (mantissa % d != 0) throw Exception(QStringLiteral("Valor com mais de quatro casas decimais"));
    return FromRaw(mantissa / d);
}

int64_t Currency::ToScaled(int casas) const {
    if (casas < 0 || casas > 18) throw Exception(QStringLiteral("Escala decimal invalida"));
    if (casas >= 4) {
        int64_t r;
        if (__builtin_mul_overflow(FBruto, Potencia10(casas - 4), &r)) Estouro();
        return r;
    }
    const int64_t d = Potencia10(4 - casas);
    // For 2 decimals, raw 123400 gives 1234; raw 123450 (12.345) would lose its 5 and is refused.
    if (FBruto % d != 0) throw Exception(QStringLiteral("Valor com mais casas decimais que a coluna admite"));
    return FBruto / d;
}

std::optional<Currency> Currency::FromString(QStringView texto) {
    texto = texto.trimmed();
    if (texto.isEmpty()) return std::nullopt;
    bool negativo = false;
    qsizetype i = 0;
    if (texto[0] == u'-' || texto[0] == u'+') {
        negativo = texto[0] == u'-';
        ++i;
    }
    // Accumulate as a negative number so that the minimum value parses too.
    int64_t acumulado = 0;
    // -1 until a separator is seen, then the number of decimals read; this is also how a second
    // separator is caught.
    int casas = -1;
    bool algumDigito = false;
    for (; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c == u'.' || c == u',') {
            if (casas >= 0) return std::nullopt;
            casas = 0;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        // A fifth decimal is refused even when it is zero, as in "1.00000".
        if (casas >= 4) return std::nullopt;
        if (casas >= 0) ++casas;
        algumDigito = true;
        if (__builtin_mul_overflow(acumulado, int64_t{10}, &acumulado)) return std::nullopt;
        if (__builtin_sub_overflow(acumulado, int64_t(c.unicode() - u'0'), &acumulado)) return std::nullopt;
    }
    // Refuses a lone sign or separator, while "5." and ",5" pass.
    if (!algumDigito) return std::nullopt;
    // Brings the count up to four decimals: "12,5" holds -125 with casas 1, and three more steps
    // make it -125000.
    for (int k = casas < 0 ? 0 : casas; k < 4; ++k)
        if (__builtin_mul_overflow(acumulado, int64_t{10}, &acumulado)) return std::nullopt;
    if (!negativo) {
        // The minimum has no positive counterpart, so "922337203685477.5808" is accepted only with
        // a minus sign.
        if (acumulado == std::numeric_limits<int64_t>::min()) return std::nullopt;
        acumulado = -acumulado;
    }
    return FromRaw(acumulado);
}

Currency Currency::Parse(QStringView texto) {
    auto v = FromString(texto);
    if (!v) throw Exception(QStringLiteral("Valor monetario invalido: %1").arg(texto));
    return *v;
}

QString Currency::TextoCompleto() const { return Formatar(FBruto, false); }

QString Currency::TextoInvariante() const { return Formatar(FBruto, true); }

Currency Currency::operator+(Currency o) const {
    int64_t r;
    if (__builtin_add_overflow(FBruto, o.FBruto, &r)) Estouro();
    return FromRaw(r);
}

Currency Currency::operator-(Currency o) const {
    int64_t r;
    if (__builtin_sub_overflow(FBruto, o.FBruto, &r)) Estouro();
    return FromRaw(r);
}

Currency Currency::operator-() const {
    // Negating the minimum would overflow int64_t.
    if (FBruto == std::numeric_limits<int64_t>::min()) Estouro();
    return FromRaw(-FBruto);
}

} // namespace Kestro
