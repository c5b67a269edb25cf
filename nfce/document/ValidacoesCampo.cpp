/*
 * Judges single field values by length, year window, range table or check digit. Number checks
 * first narrow the input to a known count of digits, because the later steps index and convert
 * characters without testing them again. DigitoModulo11 supplies the weighted sums for drawback
 * and RECOPI numbers, while country and municipality codes have their own sums and lists of
 * exceptions. AjustarNro and CalcularHashCSRT produce field values instead of judging them. The
 * tables are constant, and the year checks take today's date as an argument.
 */
#include "nfce/document/ValidacoesCampo.h"

#include <array>

#include "foundation/core/Hash.h"
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Both ends belong to the range; a single number has De equal to Ate.
struct TFaixa {
    int De, Ate;
};

constexpr TFaixa kItensServico[] = {
    {101, 108},   {201, 201},   {302, 305},   {401, 423},   {501, 509},   {601, 605},   {701, 713},
    {716, 722},   {801, 802},   {901, 903},   {1001, 1010}, {1101, 1104}, {1201, 1217}, {1302, 1305},
    {1401, 1413}, {1501, 1518}, {1601, 1601}, {1701, 1706}, {1708, 1724}, {1801, 1801}, {1901, 1901},
    {2001, 2003}, {2101, 2101}, {2201, 2201}, {2301, 2301}, {2401, 2401}, {2501, 2504}, {2601, 2601},
    {2701, 2701}, {2801, 2801}, {2901, 2901}, {3001, 3001}, {3101, 3101}, {3201, 3201}, {3301, 3301},
    {3401, 3401}, {3501, 3501}, {3601, 3601}, {3701, 3701}, {3801, 3801}, {3901, 3901}, {4001, 4001},
};

// Municipalities accepted without the check-digit rule.
constexpr std::array<int, 9> kMunicipiosEspeciais{2201919, 2202251, 2201988, 2611533, 3117836,
                                                  3152131, 4305871, 5203939, 5203962};

// Countries accepted without the check-digit rule.
constexpr int kPaises[] = {
    9946, 132, 7560, 175, 230, 370, 400, 418, 434, 477, 531, 590, 639, 647, 655, 698, 728, 736, 779, 809,
    9950, 817, 833, 850, 876, 884, 2291, 906, 973, 990, 981, 1015, 1058, 1082, 1112, 310, 1155, 1198,
    1279, 1457, 1414, 1490, 1511, 1546, 1376, 1538, 7889, 1589, 1600, 1635, 5118, 7412, 1651, 1694, 1732,
    1775, 8885, 1830, 1872, 1902, 1937, 1961, 1988, 1953, 1996, 2003, 2321, 7838, 2356, 2402, 6874, 2445,
    2399, 2437, 2470, 2461, 2453, 2496, 2518, 7544, 2534, 2550, 2593, 8702, 2674, 2712, 1619, 2755, 2810,
    2852, 2895, 2917, 2933, 2976, 3018, 3050, 3093, 3131, 3174, 1504, 3379, 3255, 3298, 3344, 3310, 3417,
    3450, 3514, 3557, 3573, 3611, 3654, 3727, 3697, 3751, 3794, 3832, 3867, 3913, 3999, 1508, 3964, 4030,
    4111, 4200, 4235, 4260, 4278, 4316, 4340, 4383, 4405, 4421, 4456, 4472, 4499, 4502, 4525, 4553, 4588,
    4618, 4642, 4677, 3595, 4723, 4740, 4766, 4774, 4855, 4880, 4885, 4936, 930, 4995, 4901, 5053, 4944,
    4952, 4979, 4985, 5010, 5070, 5088, 5177, 5215, 5258, 5282, 5312, 5355, 5380, 5428, 5487, 5568, 9970,
    5665, 5738, 5754, 5780, 5800, 5452, 5762, 5860, 5894, 5932, 5991, 6033, 6114, 6076, 9903, 6238, 6254,
    6289, 6408, 6475, 6602, 6700, 6750, 6769, 6858, 6781, 6777, 6904, 6912, 6971, 7102, 7153, 6955, 6980,
    6998, 699, 7005, 7200, 7056, 7285, 7358, 7370, 7315, 7447, 7480, 7501, 7595, 7600, 7641, 7676, 7706,
    7722, 7765, 7803, 7919, 7820, 7951, 8001, 8109, 8052, 8150, 8206, 8230, 8249, 8273, 8281, 8311, 8338,
    8451, 8478, 5517, 8486, 8508, 8583, 8630, 8664, 8737, 8907, 6653, 8958
};

// Two-digit year as the numbers carry it: 2025 gives 25.
int Ano2(const QDate& hoje) { return hoje.year() % 100; }

} // namespace

bool ValidarNRE(const QString& nre, const QDate& hoje) {
    // Must come before the year test, which would reject the all-zero number in nearly every year.
    if (nre.isEmpty() || nre == u"000000000000")
        return true;
    if (nre.size() != 12 || !EhSomenteDigitos(nre))
        return false;
    // With today in 2025, "240000000001" passes: year 24 lies in 24-26 and the last three digits
    // give 1.
    const int ano = nre.left(2).toInt();
    const int sequencia = nre.right(3).toInt();
    const int atual = Ano2(hoje);
    return ano >= atual - 1 && ano <= atual + 1 && sequencia >= 1 && sequencia <= 999;
}

bool ValidarDrawback(const QString& ato, const QDate& hoje) {
    QString d = ApenasNumeros(ato);
    // In the long form the first two digits are dropped, so the year is at the front in both
    // forms.
    if (d.size() == 11)
        d = d.mid(2);
    if (d.size() != 9)
        return false;
    const int ano = d.left(2).toInt();
    const int atual = Ano2(hoje);
    if (ano < atual - 2 || ano > atual + 2)
        return false;
    // Eight digits take the weights 2 to 9 from the right. For "24000001" the sum is 1*2 + 4*8 +
    // 2*9 = 52, the remainder 8 and the digit 3, so "240000013" passes in 2025.
    return DigitoModulo11(d.left(8), 9, 2) == d[8].unicode() - u'0';
}

bool ValidarRECOPI(const QString& recopi) {
    const QString d = ApenasNumeros(recopi);
    if (d.size() != 20)
        return false;
    // The weights start at 1 on the right and the maximum equals the length, so they never start
    // over. The second sum also covers the first check digit.
    return DigitoModulo11(d.left(18), 18, 1) == d[18].unicode() - u'0' &&
           DigitoModulo11(d.left(19), 19, 1) == d[19].unicode() - u'0';
}

bool ValidarNVE(const QString& nve) {
    // The text is not trimmed, so a blank around it makes the length wrong and the check fail.
    if (nve.size() != 6)
        return false;
    for (int i = 0; i < 2; ++i) {
        const QChar c = nve[i];
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    }
    return EhSomenteDigitos(nve.mid(2));
}

bool ValidarISUF(const QString& isuf) {
    const QString d = ApenasNumeros(isuf);
    if (d.size() < 9)
        return false;
    int soma = 0;
    for (int i = 0; i < 9; ++i)
        soma += (d[i].unicode() - u'0') * (9 - i);
    int dv = 11 - soma % 11;
    if (dv > 9)
        dv = 0;
    return d[8].unicode() - u'0' == dv;
}

bool ValidarListaServicos(int item) {
    for (const auto& f : kItensServico)
        if (item >= f.De && item <= f.Ate)
            return true;
    return false;
}

int ValidarCodigoPais(int codigo) {
    // Padding gives short codes the four positions read below: 132 becomes "0132".
    const QString s = PreencherEsquerda(QString::number(codigo), 4).right(4);
    const int c = s.toInt();
    for (int p : kPaises)
        if (p == c)
            return 1;
    // Weights 4, 3 and 2 over the first three digits. The unlisted 1236 gives 4 + 6 + 6 = 16,
    // remainder 5 and digit 6, so the result is 0; 1234 gives -1.
    const int soma = (s[0].unicode() - u'0') * 4 + (s[1].unicode() - u'0') * 3 + (s[2].unicode() - u'0') * 2;
    const int r = soma % 11;
    const QChar quarto = s[3];
    // For remainders 0 and 1, 11 - r has two digits and cannot match the fourth digit below; the
    // expected digit is then 0.
    if ((r == 0 || r == 1) && quarto == u'0')
        return 0;
    if (QString::number(11 - r) == QString(quarto))
        return 0;
    return -1;
}

bool ValidarMunicipio(int codigo) {
    // Has to come first: the digit rule would expect 6 at the end of this code, not 9.
    if (codigo == 9999999)
        return true;
    // Codes are matched on their first six digits, so the listed code passes and the other nine
    // endings fail without reaching the digit rule.
    for (int m : kMunicipiosEspeciais)
        if (codigo / 10 == m / 10)
            return codigo == m;
    // Guarantees seven digits and no sign, which the position reads below rely on.
    if (codigo < 1000000 || codigo > 9999999)
        return false;
    const QString s = QString::number(codigo);
    if (!ValidarCodigoUF(s.left(2).toInt()) || s.mid(2, 4) == u"0000")
        return false;
    static constexpr int pesos[] = {1, 2, 1, 2, 1, 2, 0};
    int total = 0;
    for (int i = 0; i < 7; ++i) {
        // Products of two digits count as their digit sum. For 3550308 the terms are 3, 1 (from
        // 10), 5, 0, 3 and 0; the total 12 gives digit 8. The last weight is 0, so the check digit
        // itself does not count.
        const int p = (s[i].unicode() - u'0') * pesos[i];
        total += p >= 10 ? p / 10 + p % 10 : p;
    }
    const int dv = total % 10 == 0 ? 0 : 10 - total % 10;
    return dv == s[6].unicode() - u'0';
}

bool ValidarUF(const QString& uf) {
    static const QString siglas = QStringLiteral(
        ".AC.AL.AP.AM.BA.CE.DF.ES.GO.MA.MT.MS.MG.PA.PB.PR.PE.PI.RJ.RN.RS.RO.RR.SC.SP.SE.TO.EX.");
    // The dots on both sides force a whole abbreviation to match. A dot inside uf is refused
    // first, since "AC.AL" would otherwise be found in the list.
    return !uf.isEmpty() && !uf.contains(u'.') && siglas.contains(u'.' + uf + u'.');
}

bool ValidarModeloRefNF(int modelo, double versao) {
    if (versao < 4.0)
        return modelo == 1;
    return modelo == 1 || modelo == 2;
}

// "7" becomes "007" and "45" becomes "045"; "12A" and longer numbers stay as they are. The blanks
// around the text go even when ajustar is false.
QString AjustarNro(bool ajustar, const QString& numero) {
    const QString s = Aparar(numero);
    if (ajustar && EhSomenteDigitos(s)) {
        if (s.size() == 1)
            return QStringLiteral("00") + s;
        if (s.size() == 2)
            return u'0' + s;
    }
    return s;
}

// The hash depends on the order, CSRT before key, and on the single-byte encoding of the text.
QString CalcularHashCSRT(const QString& csrt, const QString& chave) {
    return QString::fromLatin1(Kestro::Sha1(ParaWindows1252(csrt + chave)).toBase64());
}

} // namespace Kestro::PDV::Fiscal::NFe
