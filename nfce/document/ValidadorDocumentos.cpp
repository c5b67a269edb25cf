/*
 * Verifies CPF, CNPJ and GTIN numbers by their form and check digits, and GTIN prefixes against a
 * table. CPF and CNPJ pass through LimparFormatacao, a length and character test and the
 * repeated-digit test before a sum is made, because the digit functions read characters without
 * checking them. The GTIN functions return a message that is empty on success, and the bool forms
 * only test for that. Check digit and prefix are separate questions: neither GTIN check calls the
 * other.
 */
#include "nfce/document/ValidadorDocumentos.h"

#include <array>

#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Only the formatting characters people type are dropped; anything else
// makes the number invalid.
bool LimparFormatacao(const QString& s, QString& r) {
    // r is both the output and the basis of the result, so a text of formatting characters only
    // leaves it empty and returns false.
    r.clear();
    for (QChar c : Aparar(s)) {
        if (c == u'.' || c == u'/' || c == u'-' || c == u' ')
            continue;
        r += c;
    }
    return !r.isEmpty();
}

// An empty text skips the loop and gives true, so s[0] is read only when it exists.
bool TodosIguais(const QString& s) {
    for (QChar c : s)
        if (c != s[0])
            return false;
    return true;
}

bool EhDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Weights fall from pesoInicial to 2, so pesoInicial - 1 digits are read: nine for the first check
// digit, ten for the second. The text must be at least that long.
int DigitoCPF(const QString& s, int pesoInicial) {
    int soma = 0;
    for (int i = 0, peso = pesoInicial; peso >= 2; ++i, --peso)
        soma += (s[i].unicode() - u'0') * peso;
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// ValidacoesCampo.cpp has a type of the same name; the unnamed namespaces keep the two apart.
struct TFaixa {
    int De, Ate;
};
// GS1 prefixes allocated to member organisations, ISSN (977) and ISBN (978-979).
constexpr TFaixa kPrefixosGS1[] = {
    {0, 19},    {30, 39},   {60, 139},  {300, 380}, {383, 383}, {385, 385}, {387, 387}, {389, 390},
    {400, 440}, {450, 471}, {474, 499}, {500, 509}, {520, 521}, {528, 531}, {535, 535}, {539, 549},
    {560, 560}, {569, 579}, {590, 590}, {594, 594}, {599, 601}, {603, 609}, {611, 611}, {613, 613},
    {615, 631}, {640, 649}, {690, 709}, {729, 746}, {750, 750}, {754, 755}, {759, 771}, {773, 773},
    {775, 775}, {777, 780}, {784, 784}, {786, 786}, {789, 790}, {800, 850}, {858, 860}, {865, 865},
    {867, 881}, {883, 885}, {888, 888}, {890, 890}, {893, 894}, {896, 896}, {899, 919}, {930, 951},
    {955, 955}, {958, 958}, {960, 969}, {977, 979},
};

bool PrefixoAlocado(int p) {
    for (const auto& f : kPrefixosGS1) {
        if (p >= f.De && p <= f.Ate)
            return true;
    }
    return false;
}

} // namespace

// Weights rise from pesoMinimo at the right end and start over after pesoMaximo. With weights 2 to
// 9, "12" gives 2*2 + 1*3 = 7 and the digit 4. Letters count as their code minus that of "0", so
// "A" is 17.
int DigitoModulo11(const QString& texto, int pesoMaximo, int pesoMinimo) {
    int soma = 0;
    int peso = pesoMinimo;
    for (auto i = texto.size() - 1; i >= 0; --i) {
        soma += (texto[i].unicode() - u'0') * peso;
        peso = peso >= pesoMaximo ? pesoMinimo : peso + 1;
    }
    const int r = soma % 11;
    // Remainders 0 and 1 would give 11 and 10, which do not fit one digit, so both become 0.
    return r < 2 ? 0 : 11 - r;
}

bool ValidarCPF(const QString& cpf) {
    QString s;
    if (!LimparFormatacao(cpf, s) || s.size() != 11)
        return false;
    for (QChar c : s)
        if (!EhDigito(c))
            return false;
    // Repeated digits can satisfy the sums: eleven ones give 54 and 65, both with remainder 10 and
    // digit 1. They need their own test.
    if (TodosIguais(s))
        return false;
    return DigitoCPF(s, 10) == s[9].unicode() - u'0' && DigitoCPF(s, 11) == s[10].unicode() - u'0';
}

bool ValidarCNPJ(const QString& cnpj) {
    QString s;
    if (!LimparFormatacao(cnpj, s) || s.size() != 14)
        return false;
    // The first twelve places may hold digits or upper-case letters; lower case is refused. The
    // two check places below take digits only.
    for (int i = 0; i < 12; ++i)
        if (!EhDigito(s[i]) && !(s[i] >= u'A' && s[i] <= u'Z'))
            return false;
    if (!EhDigito(s[12]) || !EhDigito(s[13]))
        return false;
    if (TodosIguais(s))
        return false;
    return DigitoModulo11(s.left(12)) == s[12].unicode() - u'0' &&
           DigitoModulo11(s.left(13)) == s[13].unicode() - u'0';
}

bool ValidarCNPJouCPF(const QString& documento) {
    // Drops all other characters, so punctuation that LimparFormatacao would keep does no harm
    // here. Twelve or more characters go to the CNPJ check, fewer to the CPF check.
    const QString s = ApenasLetrasENumeros(documento);
    return s.size() > 11 ? ValidarCNPJ(s) : ValidarCPF(s);
}

QString ValidarGTINMensagem(const QString& gtin) {
    const QString s = Aparar(gtin);
    for (QChar c : s)
        if (!EhDigito(c))
            return QStringLiteral("GTIN deve conter somente números");
    // An empty text passes the digit loop and stops here, before s.back() would read from it.
    if (s.size() != 8 && s.size() != 12 && s.size() != 13 && s.size() != 14)
        return QStringLiteral("GTIN deve ter 8, 12, 13 ou 14 dígitos");
    int soma = 0;
    // Weights 3 and 1 alternate leftwards from the digit beside the check digit, which makes one
    // loop fit all four lengths.
    for (qsizetype i = s.size() - 2, n = 0; i >= 0; --i, ++n)
        soma += (s[i].unicode() - u'0') * (n % 2 == 0 ? 3 : 1);
    // The outer remainder turns 10 into 0: "12345670" has the sum 60, so its check digit is 0.
    const int dv = (10 - soma % 10) % 10;
    if (dv != s.back().unicode() - u'0')
        return QStringLiteral("Dígito verificador do GTIN inválido");
    return {};
}

QString ValidarPrefixoGTINMensagem(const QString& gtin) {
    const QString s = Aparar(gtin);
    for (QChar c : s)
        if (!EhDigito(c))
            return QStringLiteral("GTIN deve conter somente números");
    QString base;
    switch (s.size()) {
    case 8:
        // GTIN-8 beginning with 0 or 2 are restricted-circulation numbers.
        if (s[0] == u'0' || s[0] == u'2')
            return QStringLiteral("Prefixo do GTIN inválido: número de circulação restrita");
        base = s;
        break;
    // The longer forms are brought to 13 digits so the prefix is always the first three: 12 digits
    // get a leading 0, and 14 lose their first digit.
    case 12: base = u'0' + s; break;
    case 13: base = s; break;
    case 14: base = s.mid(1); break;
    default: return QStringLiteral("GTIN deve ter 8, 12, 13 ou 14 dígitos");
    }
    // Leading zeros vanish in the number, so "078" is looked up as 78 and falls in 60-139. The
    // message shows the three digits as text.
    const int prefixo = base.left(3).toInt();
    if (!PrefixoAlocado(prefixo))
        return QStringLiteral("Prefixo do GTIN inválido: %1").arg(base.left(3));
    return {};
}

bool ValidarGTIN(const QString& gtin) { return ValidarGTINMensagem(gtin).isEmpty(); }
bool ValidarPrefixoGTIN(const QString& gtin) { return ValidarPrefixoGTINMensagem(gtin).isEmpty(); }

} // namespace Kestro::PDV::Fiscal::NFe
