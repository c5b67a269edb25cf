/*
 * Holds a decimal as a 128-bit mantissa over a power of ten, and parses, rounds, formats, adds and
 * compares it in integer arithmetic. A double enters by way of its shortest decimal text and
 * FromString, so its binary error never reaches the mantissa. Two operands of different scale are
 * first brought to the larger scale with kPot10; the multiplication is checked, and an overflow
 * throws in a sum but decides the result in a comparison. Rounding of an existing value goes
 * through DividirArredondando, and text is built from digits produced in reverse order.
 */
#include "nfce/document/Decimal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace Kestro::PDV::Fiscal::NFe {

namespace {

using i128 = __int128;

// Entries run from 10^0 to 10^38, the largest power of ten that a signed 128-bit integer holds
// (about 1.7 * 10^38), so the table cannot grow by one more entry.
constexpr std::array<i128, 39> GerarPotencias() {
    std::array<i128, 39> p{};
    p[0] = 1;
    for (std::size_t i = 1; i < p.size(); ++i)
        p[i] = p[i - 1] * 10;
    return p;
}
constexpr auto kPot10 = GerarPotencias();

[[noreturn]] void Estouro() {
    throw EEstouroDecimal(QStringLiteral("Valor decimal fora do limite representável."));
}

// Guards the kPot10 indexes computed from a caller's number of places: within 0..18 the
// differences between two scales stay inside the table.
void ConferirCasas(int casas) {
    if (casas < 0 || casas > TDecimal::EscalaMaxima)
        throw Kestro::Exception(QStringLiteral("Número de casas decimais inválido: %1").arg(casas));
}

i128 Multiplicar(i128 a, i128 b) {
    i128 r;
    if (__builtin_mul_overflow(a, b, &r))
        Estouro();
    return r;
}

i128 Somar(i128 a, i128 b) {
    i128 r;
    if (__builtin_add_overflow(a, b, &r))
        Estouro();
    return r;
}

// a / d rounded by the mode, d a power of ten above 1.
template <class T>
T DividirArredondandoPor(T a, T d, TArredondamento modo) {
    // Integer division truncates toward zero, so the remainder alone decides the rounding. With a
    // = -125 and d = 10, q is -12 and the remainder's size 5 is exactly half: MeioLongeDoZero
    // gives -13, MeioParaPar keeps the even -12.
    T q = a / d;
    const T r = a % d; // same sign as a
    const T resto = r < 0 ? -r : r;
    const T metade = d / 2; // d is even
    bool subir = false;
    if (resto > metade)
        subir = true;
    else if (resto == metade)
        subir = (modo == TArredondamento::MeioLongeDoZero) || (q % 2 != 0);
    // The direction comes from a, not q, because q loses the sign when it is zero: -5 / 10 has q =
    // 0 and must step to -1.
    if (subir)
        q += (a < 0) ? -1 : 1;
    return q;
}

// a / 10^k rounded by the mode.
i128 DividirArredondando(i128 a, int k, TArredondamento modo) {
    if (k <= 0)
        return a;
    // Zero is the exact rounded result here: half of 10^39 is 5 * 10^38, more than any 128-bit
    // mantissa. It also keeps k within the table.
    if (k > 38)
        return 0;
    // The usual values fit 64 bits, where division is one instruction
    // instead of a library call.
    if (k <= 18 && a >= std::numeric_limits<int64_t>::min() && a <= std::numeric_limits<int64_t>::max())
        return DividirArredondandoPor<int64_t>(int64_t(a), int64_t(kPot10[std::size_t(k)]), modo);
    return DividirArredondandoPor<i128>(a, kPot10[std::size_t(k)], modo);
}

// Decimal digits of v >= 0, least significant first; returns how many.
int DigitosInvertidos(i128 v, char (&dig)[40]) {
    int n = 0;
    if (v <= std::numeric_limits<uint64_t>::max()) {
        auto u = uint64_t(v);
        // The loop body runs before the test so that zero still yields one digit, "0".
        do {
            dig[n++] = char('0' + u % 10);
            u /= 10;
        } while (u > 0);
        return n;
    }
    do {
        dig[n++] = char('0' + int(v % 10));
        v /= 10;
    } while (v > 0);
    return n;
}

} // namespace

TDecimal TDecimal::FromInt(int64_t inteiro) {
    TDecimal d;
    d.FMantissa = inteiro;
    return d;
}

TDecimal TDecimal::FromScaled(int64_t mantissa, int casas) {
    ConferirCasas(casas);
    TDecimal d;
    d.FMantissa = mantissa;
    d.FEscala = casas;
    return d;
}

TDecimal TDecimal::FromCurrency(Kestro::Currency valor) { return FromScaled(valor.Raw(), 4); }

std::optional<TDecimal> TDecimal::FromString(QStringView texto) {
    qsizetype i = 0;
    const qsizetype n = texto.size();
    bool negativo = false;
    if (i < n && (texto[i] == u'-' || texto[i] == u'+')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    // The mantissa gathers the digits of both sides of the separator and escala counts those after
    // it, so "1.50" becomes 150 with scale 2. The sign is applied at the end, which makes the
    // rounding work on the magnitude.
    i128 mantissa = 0;
    int escala = 0;
    int digitos = 0;
    bool separador = false;
    int casasDescartadas = 0;
    QChar primeiroDescartado;
    bool restoDescartado = false;
    for (; i < n; ++i) {
        const QChar c = texto[i];
        if (c == u'.' || c == u',') {
            if (separador)
                return std::nullopt;
            separador = true;
            continue;
        }
        if (c < u'0' || c > u'9')
            return std::nullopt;
        ++digitos;
        if (separador && escala == EscalaMaxima) {
            // Beyond the last place kept: remembered for the rounding.
            if (casasDescartadas == 0)
                primeiroDescartado = c;
            else if (c != u'0')
                restoDescartado = true;
            ++casasDescartadas;
            continue;
        }
        i128 m;
        // Too many digits for 128 bits gives nothing, as malformed text does, so Parse reports it
        // as an invalid number and not as EEstouroDecimal.
        if (__builtin_mul_overflow(mantissa, i128(10), &m) || __builtin_add_overflow(m, i128(c.unicode() - u'0'), &m))
            return std::nullopt;
        mantissa = m;
        if (separador)
            ++escala;
    }
    // Counting digits apart from the scale rejects "", "-" and ".", while "5." and ".5" are
    // accepted.
    if (digitos == 0)
        return std::nullopt;
    if (casasDescartadas > 0) {
        const int p = primeiroDescartado.unicode() - u'0';
        // A first dropped digit of 5 is a tie only if zeros alone follow it. With 19 decimals
        // ending in 25 the kept mantissa ends in 2 and stays; ending in 35 it goes from 3 to 4.
        const bool subir = p > 5 || (p == 5 && (restoDescartado || mantissa % 2 != 0));
        if (subir)
            mantissa += 1;
    }
    TDecimal d;
    d.FMantissa = negativo ? -mantissa : mantissa;
    d.FEscala = escala;
    return d;
}

TDecimal TDecimal::Parse(QStringView texto) {
    if (auto d = FromString(texto))
        return *d;
    throw Kestro::Exception(QStringLiteral("Número decimal inválido: %1").arg(texto));
}

TDecimal TDecimal::FromDouble(double valor) {
    if (!std::isfinite(valor))
        throw Kestro::Exception(QStringLiteral("Número decimal inválido: %1").arg(valor));
    char buf[64];
    // Fixed notation is needed because FromString takes no exponent. A double whose plain digits
    // exceed the buffer, such as 1e300, fails here and raises.
    const auto r = std::to_chars(buf, buf + sizeof buf, valor, std::chars_format::fixed);
    if (r.ec != std::errc())
        Estouro();
    if (auto d = FromString(QString::fromLatin1(buf, int(r.ptr - buf))))
        return *d;
    // Reached when the text fits the buffer but not 128 bits, as with 1e39.
    Estouro();
}

Kestro::Currency TDecimal::ToCurrency() const {
    i128 m = FMantissa;
    // The currency's raw unit is 1/10000, so a scale above 4 is divided down: 0.00015 is 15 at
    // scale 5, a tie on the odd quotient 1, and becomes 2, or 0.0002.
    if (FEscala > 4)
        m = DividirArredondando(m, FEscala - 4, TArredondamento::MeioParaPar);
    else if (FEscala < 4)
        m = Multiplicar(m, kPot10[std::size_t(4 - FEscala)]);
    if (m > std::numeric_limits<int64_t>::max() || m < std::numeric_limits<int64_t>::min())
        throw Kestro::EEstouroMonetario(QStringLiteral("Valor %1 excede o limite monetário.").arg(TextoInvariante()));
    return Kestro::Currency::FromRaw(int64_t(m));
}

TDecimal TDecimal::Arredondar(int casas, TArredondamento modo) const {
    ConferirCasas(casas);
    // The value is returned with its own smaller scale, not padded to casas; TextoAscii makes up
    // the difference itself.
    if (casas >= FEscala)
        return *this;
    TDecimal d;
    d.FMantissa = DividirArredondando(FMantissa, FEscala - casas, modo);
    d.FEscala = casas;
    return d;
}

int TDecimal::TextoAscii(int casas, char separador, char (&saida)[TamanhoTextoMaximo]) const {
    TDecimal d = Arredondar(casas);
    const i128 m = Multiplicar(d.FMantissa, kPot10[std::size_t(casas - d.FEscala)]);
    // The sign is read after rounding, so -0.001 at 2 places is written "0.00" without a minus.
    const bool negativo = m < 0;
    char dig[40];
    int n = DigitosInvertidos(negativo ? -m : m, dig);
    // Guarantees a digit before the separator: 0.05 at 2 places has the single digit 5, is filled
    // to three and comes out as "0.05".
    if (casas > 0)
        while (n <= casas)
            dig[n++] = '0';
    char* o = saida;
    if (negativo)
        *o++ = '-';
    for (int i = n - 1; i >= 0; --i) {
        *o++ = dig[i];
        if (i == casas && casas > 0)
            *o++ = separador;
    }
    return int(o - saida);
}

QString TDecimal::Texto(int casas, QChar separador) const {
    char texto[TamanhoTextoMaximo];
    // The text is made with "." and replaced afterwards because a QChar separator may not fit in
    // the char that TextoAscii takes.
    const int n = TextoAscii(casas, '.', texto);
    QString r = QString::fromLatin1(texto, n);
    if (casas > 0 && separador != u'.')
        r.replace(u'.', separador);
    return r;
}

QString TDecimal::TextoInvariante() const {
    i128 m = FMantissa;
    int e = FEscala;
    // Zero loses its whole scale here, so 0.00 becomes "0".
    while (e > 0 && m % 10 == 0) {
        m /= 10;
        --e;
    }
    TDecimal d;
    d.FMantissa = m;
    d.FEscala = e;
    return d.Texto(e);
}

bool TDecimal::EhInteiro() const { return FEscala == 0 || FMantissa % kPot10[std::size_t(FEscala)] == 0; }

bool TDecimal::CabeEmCasas(int casas) const {
    ConferirCasas(casas);
    return casas >= FEscala || FMantissa % kPot10[std::size_t(FEscala - casas)] == 0;
}

int64_t TDecimal::ParteInteira() const {
    const i128 q = FMantissa / kPot10[std::size_t(FEscala)];
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        Estouro();
    return int64_t(q);
}

TDecimal TDecimal::operator+(const TDecimal& o) const {
    // The result keeps the larger scale: 1.5 + 0.25 adds 150 and 25 at scale 2 and gives 175.
    // Scaling or adding beyond 128 bits raises.
    const int e = std::max(FEscala, o.FEscala);
    TDecimal d;
    d.FEscala = e;
    d.FMantissa = Somar(Multiplicar(FMantissa, kPot10[std::size_t(e - FEscala)]),
                        Multiplicar(o.FMantissa, kPot10[std::size_t(e - o.FEscala)]));
    return d;
}

TDecimal TDecimal::operator-() const {
    // The lowest 128-bit value has no positive counterpart. Subtraction negates its right operand
    // here, so it raises for it too.
    if (FMantissa == std::numeric_limits<i128>::min())
        Estouro();
    TDecimal d = *this;
    d.FMantissa = -FMantissa;
    return d;
}

TDecimal TDecimal::operator-(const TDecimal& o) const { return *this + (-o); }

std::strong_ordering TDecimal::operator<=>(const TDecimal& o) const {
    if (FEscala == o.FEscala)
        return FMantissa <=> o.FMantissa;
    // Compare signs first so the scaling below cannot overflow on a sign flip.
    const int sa = (FMantissa > 0) - (FMantissa < 0);
    const int sb = (o.FMantissa > 0) - (o.FMantissa < 0);
    if (sa != sb)
        return sa <=> sb;
    const int e = std::max(FEscala, o.FEscala);
    i128 a, b;
    // One of the two scales equals e and is multiplied by 1, so at most one product can overflow.
    // With equal signs, that operand has the larger magnitude, which means greater for positives
    // and less for negatives, and the comparison never throws.
    const bool estA = __builtin_mul_overflow(FMantissa, kPot10[std::size_t(e - FEscala)], &a);
    const bool estB = __builtin_mul_overflow(o.FMantissa, kPot10[std::size_t(e - o.FEscala)], &b);
    if (estA) // |this| is beyond anything the other can hold at that scale
        return sa > 0 ? std::strong_ordering::greater : std::strong_ordering::less;
    if (estB)
        return sa > 0 ? std::strong_ordering::less : std::strong_ordering::greater;
    return a <=> b;
}

} // namespace Kestro::PDV::Fiscal::NFe
