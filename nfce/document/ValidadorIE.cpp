/*
 * Turns a state registration into a vector of digits and tests its length, prefix and check digits
 * by the rule of the state given. ValidarIEMensagem cleans both texts, settles the empty and
 * ISENTO cases, then picks a rule by the two-letter state code; ValidarIE only asks whether its
 * message is empty. The state rules share the weighted sums and remainder helpers, which read
 * digits without a bounds check, so a rule must test the length before it sums. No state is kept
 * between calls.
 */
#include "nfce/document/ValidadorIE.h"

#include <initializer_list>
#include <vector>

#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

using TDigitos = std::vector<int>;

// Pairs each weight with the digit at the same distance from inicio, so the caller must hold at
// least inicio plus the number of weights digits.
int Soma(const TDigitos& d, std::initializer_list<int> pesos, std::size_t inicio = 0) {
    int s = 0;
    std::size_t i = inicio;
    for (int p : pesos)
        s += d[i++] * p;
    return s;
}

// Weights n, n-1, ..., 2 over the first n-1 digits.
int SomaDecrescente(const TDigitos& d, int pesoInicial, std::size_t inicio = 0) {
    // The starting weight also fixes how many digits are read: 9 takes eight of them, with weights
    // 9 to 2.
    int s = 0;
    for (int p = pesoInicial, i = int(inicio); p >= 2; --p, ++i)
        s += d[std::size_t(i)] * p;
    return s;
}

// 11 - remainder, 0 when the remainder is 0 or 1.
int Dv11(int soma) {
    // Sum 58 leaves 3 and gives 8; sum 56 leaves 1 and gives 0, since 10 is not a single digit.
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 - remainder, 0 when that is 10 or 11.
int Dv11Zero(int soma) {
    const int dv = 11 - soma % 11;
    return dv >= 10 ? 0 : dv;
}

// Both ends are included and leading zeros vanish: digits 0 to 7 of 03012345 give 3012345, the
// form the range tests in Amapa compare with.
long long Numero(const TDigitos& d, std::size_t de, std::size_t ate) {
    long long n = 0;
    for (std::size_t i = de; i <= ate; ++i)
        n = n * 10 + d[i];
    return n;
}

bool AcreDF(const TDigitos& d) { // AC and DF: two digits
    // The length test must stay first, as the sums read up to d[11]. The second sum has one weight
    // more because it also covers the first check digit.
    return d.size() == 13 && Dv11Zero(Soma(d, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d[11] &&
           Dv11Zero(Soma(d, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d[12];
}

bool Alagoas(const TDigitos& d) {
    if (d.size() != 9 || d[0] != 2 || d[1] != 4)
        return false;
    const int tipo = d[2];
    if (tipo != 0 && tipo != 3 && tipo != 5 && tipo != 7 && tipo != 8)
        return false;
    // Ten times the sum modulo 11 gives 11 minus the remainder directly. For 24000004 the sum is
    // 58, and 580 modulo 11 is 8.
    int dv = (SomaDecrescente(d, 9) * 10) % 11;
    if (dv == 10)
        dv = 0;
    return dv == d[8];
}

bool Amapa(const TDigitos& d) {
    if (d.size() != 9 || d[0] != 0 || d[1] != 3)
        return false;
    const long long x = Numero(d, 0, 7);
    // The range of the number sets p, added to the sum, and dd, the digit used when the result is
    // 11. Above both ranges the two stay 0. For 03012345 the sum is 74, plus 5 is 79, remainder 2,
    // digit 9.
    int p = 0, dd = 0;
    if (x >= 3000001 && x <= 3017000) {
        p = 5;
        dd = 0;
    } else if (x >= 3017001 && x <= 3019022) {
        p = 9;
        dd = 1;
    }
    int dv = 11 - (p + SomaDecrescente(d, 9)) % 11;
    if (dv == 10)
        dv = 0;
    else if (dv == 11)
        dv = dd;
    return dv == d[8];
}

bool Amazonas(const TDigitos& d) {
    if (d.size() != 9)
        return false;
    const int s = SomaDecrescente(d, 9);
    // The first branch matters for sum 0: it gives 11, which equals no digit, so nine zeros are
    // refused, while Dv11 would give 0 and accept them.
    const int dv = s < 11 ? 11 - s : Dv11(s);
    return dv == d[8];
}

bool Bahia(const TDigitos& d) {
    if (d.size() != 8 && d.size() != 9)
        return false;
    const bool nove = d.size() == 9;
    // The digit that chooses between modulo 10 and modulo 11 is the second of nine or the first of
    // eight; 6, 7 and 9 take modulo 11.
    const int chave = nove ? d[1] : d[0];
    const bool mod10 = chave <= 5 || chave == 8;
    auto dv = [&](int soma) {
        if (mod10) {
            const int r = soma % 10;
            return r == 0 ? 0 : 10 - r;
        }
        return Dv11(soma);
    };
    const std::size_t base = nove ? 7 : 6; // digits before the two check digits
    // The last digit is worked out first because the other one depends on it. For 123456 the sum
    // is 77, so dv2 is 3; the second pass gives 98 + 3 * 2 = 104, so the digit before it is 6 and
    // the number is 12345663.
    const int dv2 = dv(SomaDecrescente(d, int(base) + 1));
    if (dv2 != d[base + 1])
        return false;
    // The first check digit weighs the base and the second check digit.
    int s = 0;
    int peso = int(base) + 2;
    for (std::size_t i = 0; i < base; ++i)
        s += d[i] * peso--;
    s += dv2 * 2;
    return dv(s) == d[base];
}

bool Goias(const TDigitos& d) {
    if (d.size() != 9)
        return false;
    const int prefixo = d[0] * 10 + d[1];
    if (prefixo != 10 && prefixo != 11 && prefixo != 15 && (prefixo < 20 || prefixo > 29))
        return false;
    const long long x = Numero(d, 0, 7);
    // This one number is accepted with either check digit, so it must be caught before the general
    // rule.
    if (x == 11094402)
        return d[8] == 0 || d[8] == 1;
    const int r = SomaDecrescente(d, 9) % 11;
    int dv;
    // Remainder 1 would give 10, so it becomes 1 inside the range below and 0 outside it.
    if (r == 0)
        dv = 0;
    else if (r == 1)
        dv = (x >= 10103105 && x <= 10119997) ? 1 : 0;
    else
        dv = 11 - r;
    return dv == d[8];
}

bool MatoGrosso(TDigitos d) {
    if (d.size() > 11 || d.size() < 2)
        return false;
    // Pads on the left to 11 digits, in the function's own copy, so shorter numbers meet the same
    // weights. The length test above keeps the unsigned subtraction from wrapping.
    d.insert(d.begin(), 11 - d.size(), 0);
    return Dv11(Soma(d, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d[10];
}

bool MatoGrossoSul(const TDigitos& d) {
    if (d.size() != 9 || !((d[0] == 2 && d[1] == 8) || (d[0] == 5 && d[1] == 0)))
        return false;
    const int r = SomaDecrescente(d, 9) % 11;
    int dv = r == 0 ? 0 : 11 - r;
    if (dv > 9)
        dv = 0;
    return dv == d[8];
}

bool MinasGerais(const TDigitos& d) {
    if (d.size() != 13)
        return false;
    // First digit: a zero after the municipality code, weights 1 and 2
    // alternating from the left, and the digits of the products added.
    TDigitos e(d.begin(), d.begin() + 3);
    e.push_back(0);
    e.insert(e.end(), d.begin() + 3, d.begin() + 11);
    int s = 0;
    for (std::size_t i = 0; i < e.size(); ++i) {
        // A two-digit product adds its digits: 6 * 2 = 12 counts as 3. For 06230790400 the sum is
        // 32 and the first check digit 8.
        const int p = e[i] * (i % 2 == 0 ? 1 : 2);
        s += p / 10 + p % 10;
    }
    const int dv1 = (10 - s % 10) % 10;
    if (dv1 != d[11])
        return false;
    return Dv11(Soma(d, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == d[12];
}

bool Parana(const TDigitos& d) {
    return d.size() == 10 && Dv11(Soma(d, {3, 2, 7, 6, 5, 4, 3, 2})) == d[8] &&
           Dv11(Soma(d, {4, 3, 2, 7, 6, 5, 4, 3, 2})) == d[9];
}

bool Pernambuco(const TDigitos& d) {
    if (d.size() == 9)
        return Dv11(SomaDecrescente(d, 8)) == d[7] && Dv11(SomaDecrescente(d, 9)) == d[8];
    if (d.size() == 14) { // former CACEPE numbering
        // The result runs from 1 to 11; taking 10 off turns 10 into 0 and 11 into 1, unlike Dv11,
        // which gives 0 for both.
        int dv = 11 - Soma(d, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
        if (dv > 9)
            dv -= 10;
        return dv == d[13];
    }
    return false;
}

bool RioGrandeNorte(const TDigitos& d) {
    if ((d.size() != 9 && d.size() != 10) || d[0] != 2 || d[1] != 0)
        return false;
    // The starting weight equals the length, so nine digits use 9 to 2 and ten digits use 10 to 2,
    // leaving the last digit out.
    int dv = (SomaDecrescente(d, int(d.size())) * 10) % 11;
    if (dv == 10)
        dv = 0;
    return dv == d.back();
}

bool Rondonia(const TDigitos& d) {
    // In the nine-digit form the first three digits carry no weight: for 101625213 the sum over
    // 62521 is 74, remainder 8, digit 3.
    int dv;
    if (d.size() == 14)
        dv = 11 - Soma(d, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}) % 11;
    else if (d.size() == 9) // former numbering: municipality code, then five digits
        dv = 11 - Soma(d, {6, 5, 4, 3, 2}, 3) % 11;
    else
        return false;
    if (dv >= 10)
        dv -= 10;
    return dv == d.back();
}

bool Roraima(const TDigitos& d) {
    // Weights rise from the left and the remainder of 9 is itself the digit: 24006628 sums to 154,
    // which gives 1.
    return d.size() == 9 && d[0] == 2 && d[1] == 4 && Soma(d, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == d[8];
}

bool SaoPaulo(const QString& texto, const TDigitos& d) {
    // The caller has already left the P out of d, so both forms keep the first check digit at
    // d[8]. Remainder 10 becomes 0 through the second modulo: 11004249 sums to 164, remainder 10,
    // digit 0.
    if (texto.startsWith(u'P')) { // rural producer: P, 8 digits, check digit, 3 digits
        return d.size() == 12 && Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 == d[8];
    }
    return d.size() == 12 && Soma(d, {1, 3, 4, 5, 6, 7, 8, 10}) % 11 % 10 == d[8] &&
           Soma(d, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2}) % 11 % 10 == d[11];
}

bool Tocantins(TDigitos d) {
    if (d.size() == 11) {
        // The third and fourth digits must be 01, 02, 03 or 99; they are then removed, as they
        // take no part in the sum.
        const int cat = d[2] * 10 + d[3];
        if (cat != 1 && cat != 2 && cat != 3 && cat != 99)
            return false;
        d.erase(d.begin() + 2, d.begin() + 4);
    }
    return d.size() == 9 && Dv11(SomaDecrescente(d, 9)) == d[8];
}

// The nine-digit states whose single digit is 11 - remainder over weights 9..2.
bool NoveDigitos(const TDigitos& d, bool zeroPara10e11) {
    if (d.size() != 9)
        return false;
    const int s = SomaDecrescente(d, 9);
    return (zeroPara10e11 ? Dv11Zero(s) : Dv11(s)) == d[8];
}

bool Prefixo(const TDigitos& d, int a, int b) { return d.size() >= 2 && d[0] == a && d[1] == b; }

} // namespace

QString ValidarIEMensagem(const QString& ie, const QString& uf) {
    const QString sigla = Aparar(uf).toUpper();
    QString texto;
    for (QChar c : Aparar(ie).toUpper())
        if (c != u'.' && c != u'-' && c != u'/' && c != u' ')
            texto += c;
    if (texto.isEmpty())
        return QStringLiteral("Inscrição estadual não informada");
    // Returns before the state is looked at, so ISENTO passes even with an unknown state code.
    if (texto == u"ISENTO")
        return {};
    // Only São Paulo may start with P; for other states the letter fails the digit test below.
    const bool produtorSP = sigla == u"SP" && texto.startsWith(u'P');
    TDigitos d;
    for (qsizetype i = produtorSP ? 1 : 0; i < texto.size(); ++i) {
        if (texto[i] < u'0' || texto[i] > u'9')
            return QStringLiteral("Inscrição estadual deve conter somente números");
        d.push_back(texto[i].unicode() - u'0');
    }

    // The rules with a fixed prefix test it here, apart from the shared check-digit functions. An
    // unknown state is reported only once the number has proved to be all digits.
    bool ok = false;
    if (sigla == u"AC")
        ok = Prefixo(d, 0, 1) && AcreDF(d);
    else if (sigla == u"AL")
        ok = Alagoas(d);
    else if (sigla == u"AP")
        ok = Amapa(d);
    else if (sigla == u"AM")
        ok = Amazonas(d);
    else if (sigla == u"BA")
        ok = Bahia(d);
    else if (sigla == u"CE" || sigla == u"PB" || sigla == u"PI" || sigla == u"SE")
        ok = NoveDigitos(d, true);
    else if (sigla == u"DF")
        ok = Prefixo(d, 0, 7) && AcreDF(d);
    else if (sigla == u"ES" || sigla == u"SC")
        ok = NoveDigitos(d, false);
    else if (sigla == u"GO")
        ok = Goias(d);
    else if (sigla == u"MA")
        ok = Prefixo(d, 1, 2) && NoveDigitos(d, false);
    else if (sigla == u"MT")
        ok = MatoGrosso(d);
    else if (sigla == u"MS")
        ok = MatoGrossoSul(d);
    else if (sigla == u"MG")
        ok = MinasGerais(d);
    else if (sigla == u"PA")
        ok = (Prefixo(d, 1, 5) || (d.size() >= 2 && d[0] == 7 && d[1] >= 5)) && NoveDigitos(d, false);
    else if (sigla == u"PR")
        ok = Parana(d);
    else if (sigla == u"PE")
        ok = Pernambuco(d);
    else if (sigla == u"RJ")
        ok = d.size() == 8 && Dv11(Soma(d, {2, 7, 6, 5, 4, 3, 2})) == d[7];
    else if (sigla == u"RN")
        ok = RioGrandeNorte(d);
    else if (sigla == u"RS")
        ok = d.size() == 10 && Dv11Zero(Soma(d, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == d[9];
    else if (sigla == u"RO")
        ok = Rondonia(d);
    else if (sigla == u"RR")
        ok = Roraima(d);
    else if (sigla == u"SP")
        ok = SaoPaulo(texto, d);
    else if (sigla == u"TO")
        ok = Tocantins(d);
    else
        return QStringLiteral("UF inválida para a inscrição estadual: %1").arg(uf);
    if (!ok)
        return QStringLiteral("Inscrição estadual inválida para %1").arg(sigla);
    return {};
}

bool ValidarIE(const QString& ie, const QString& uf) { return ValidarIEMensagem(ie, uf).isEmpty(); }

} // namespace Kestro::PDV::Fiscal::NFe
