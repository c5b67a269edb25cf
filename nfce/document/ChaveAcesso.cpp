/*
 * Builds, checks and takes apart the 44-character access key. Generation joins zero-filled fields
 * into 43 characters, draws a random numeric code when none is given, and appends the check digit
 * computed over them. Validation recomputes that digit and then tests state, month and taxpayer
 * number through the same extraction functions that callers use. The functions that read a key
 * first cut it at its first pair of digits, so positions count from there and a letter prefix does
 * no harm. Nothing is kept between calls.
 */
#include "nfce/document/ChaveAcesso.h"

#include <QRandomGenerator>
#include <array>

#include "foundation/core/Excecao.h"
#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/document/TextoXml.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Codes are compared as integers, so a forbidden text with a leading zero is listed without it:
// 123456 here stands for 0123456, and 1234567 in the eight-digit table for 01234567.
constexpr std::array<int, 20> kProibidos7{0,       1111111, 2222222, 3333333, 4444444, 5555555, 6666666,
                                          7777777, 8888888, 9999999, 1234567, 2345678, 3456789, 4567890,
                                          5678901, 6789012, 7890123, 8901234, 9012345, 123456};
constexpr std::array<int, 20> kProibidos8{0,        11111111, 22222222, 33333333, 44444444, 55555555, 66666666,
                                          77777777, 88888888, 99999999, 12345678, 23456789, 34567890, 45678901,
                                          56789012, 67890123, 78901234, 89012345, 90123456, 1234567};

// Holds the 27 state codes of CodigosUF.cpp plus 90 and 91. Those two pass ValidarCodigoUF
// although CUFtoUF has no abbreviation for them.
constexpr std::array<int, 29> kCodigosUF{12, 27, 16, 13, 29, 23, 53, 32, 52, 21, 51, 50, 31, 15, 25,
                                         41, 26, 22, 33, 24, 43, 11, 14, 42, 35, 28, 17, 90, 91};

// The zero-fill rule of the key: trimmed decimal text, left-padded with "0",
// a longer text keeping its leftmost characters.
QString Zeros(const QString& s, int tamanho) { return PreencherEsquerda(s.trimmed(), tamanho, u'0', true); }
QString Zeros(int n, int tamanho) { return Zeros(QString::number(n), tamanho); }

// Decimal value of a stretch of the key, 0 when it is not a number.
int Inteiro(const QString& s) {
    // toInt also fails on empty text, so a field beyond the end of a short key reads as 0 instead
    // of raising.
    bool ok = false;
    const int v = s.toInt(&ok);
    return ok ? v : 0;
}

// 1-based positions de..ate of the key.
QString Trecho(const QString& chave, int de, int ate) { return chave.mid(de - 1, ate - de + 1); }

} // namespace

bool ValidarCodigoDFe(int codigo, int numeroDocumento, int digitos) {
    if (codigo == numeroDocumento)
        return false;
    // Widths other than 7 and 8 have no table; for them only the comparison with the document
    // number applies.
    const std::array<int, 20>* proibidos = digitos == 7 ? &kProibidos7 : digitos == 8 ? &kProibidos8 : nullptr;
    if (proibidos)
        for (int p : *proibidos)
            if (codigo == p)
                return false;
    return true;
}

int GerarCodigoDFe(int numeroDocumento, int digitos) {
    // Nine digits is the most that fits: the loop below then reaches 999999999, and a tenth 9
    // would overflow int.
    if (digitos < 1 || digitos > 9)
        throw Kestro::EArgumentException(QStringLiteral("Número de dígitos do código numérico inválido: %1").arg(digitos));
    int limite = 0;
    for (int i = 0; i < digitos; ++i)
        limite = limite * 10 + 9;
    // The system generator is cryptographically secure and thread-safe;
    // rejection sampling keeps every code in 0..limite-1 equally likely.
    QRandomGenerator* gerador = QRandomGenerator::system();
    const quint64 faixa = quint64(limite);
    // The largest multiple of faixa that fits in 2^32. Draws from there up are thrown away,
    // because the remainder would otherwise favour small codes. With one digit faixa is 9 and
    // corte is 4294967292, so the top four draws are rejected. The arithmetic is 64-bit since 2^32
    // does not fit in 32 bits.
    const quint64 corte = (quint64(1) << 32) / faixa * faixa;
    int codigo;
    // The outer loop draws again when the code equals the document number or is forbidden; the
    // inner one only keeps the draw uniform.
    do {
        quint64 sorteio;
        do {
            sorteio = gerador->generate();
        } while (sorteio >= corte);
        codigo = int(sorteio % faixa);
    } while (!ValidarCodigoDFe(codigo, numeroDocumento, digitos));
    return codigo;
}

QString RemoverPrefixoChave(const QString& s) {
    // Looks for two digits in a row, so a lone digit inside a prefix is passed over: "A1B23" gives
    // "23". The bound i + 1 keeps the look-ahead inside the text and makes empty or one-character
    // input return empty.
    for (qsizetype i = 0; i + 1 < s.size(); ++i)
        if (s[i] >= u'0' && s[i] <= u'9' && s[i + 1] >= u'0' && s[i + 1] <= u'9')
            return s.mid(i);
    return {};
}

bool CalcularDigitoChave(const QString& chave43, int& digito) {
    const QString s = RemoverPrefixoChave(chave43).toUpper();
    // Set before the length test so that the caller's variable has a defined value on failure too.
    digito = 0;
    if (s.size() != 43)
        return false;
    digito = DigitoModulo11(s);
    return true;
}

QString GerarChaveAcesso(int cUF, const QString& cnpjCpf, int serie, const QDateTime& dataEmissao, int numero,
                         int tpEmis, int codigo, int modelo, int digitoSite) {
    // The order of these three tests matters. -1 turns into 0 and then draws a code, while -2 is
    // reset only after the draw and so stays 0. Moving the last test up would make it draw as
    // well.
    if (codigo == -1)
        codigo = 0;
    if (codigo == 0)
        codigo = GerarCodigoDFe(numero, 8);
    if (codigo < -1)
        codigo = 0;
    // The widths add up to 35, and the eight characters added next make the 43 that the check
    // digit needs. An 11-character CPF gains three leading zeros here, which is why
    // ExtrairCNPJCPFChaveAcesso reads a CPF from position 10 and not 7.
    QString chave = Zeros(cUF, 2) + dataEmissao.date().toString(QStringLiteral("yyMM")) +
                    Zeros(ApenasLetrasENumeros(cnpjCpf), 14) + Zeros(modelo, 2) + Zeros(serie, 3) + Zeros(numero, 9) +
                    Zeros(tpEmis, 1);
    // A site digit takes the first of the eight places and leaves seven for the code, so the total
    // length is the same either way.
    chave += digitoSite == -1 ? Zeros(codigo, 8) : Zeros(digitoSite, 1) + Zeros(codigo, 7);
    int dv = 0;
    CalcularDigitoChave(chave, dv);
    return chave + QString::number(dv);
}

bool ValidarCodigoUF(int cUF) {
    for (int c : kCodigosUF)
        if (c == cUF)
            return true;
    return false;
}

bool ValidarAAMM(const QString& aamm) {
    if (aamm.size() != 4 || !EhSomenteDigitos(aamm))
        return false;
    // The year may be any two digits; only the month is limited, so "2613" and "2600" both fail.
    const int mes = aamm.mid(2, 2).toInt();
    return mes >= 1 && mes <= 12;
}

bool ValidarChave(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    // Must come first: the index 43 and the field positions used below rely on all 44 characters
    // being there.
    if (s.size() != 44)
        return false;
    int dv = 0;
    if (!CalcularDigitoChave(s.left(43), dv))
        return false;
    const QChar ultimo = s[43];
    if (ultimo < u'0' || ultimo > u'9' || dv != ultimo.unicode() - u'0')
        return false;
    if (!ValidarCodigoUF(Inteiro(Trecho(s, 1, 2))))
        return false;
    if (!ValidarAAMM(Trecho(s, 3, 6)))
        return false;
    const QString doc = ExtrairCNPJCPFChaveAcesso(s);
    // With 44 characters present the extracted document has either 11 or 14, so its length tells
    // which check applies.
    return doc.size() == 11 ? ValidarCPF(doc) : ValidarCNPJ(doc);
}

QString FormatarChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    QString r;
    // A full key gives eleven groups; a shorter one ends in an incomplete group. The blank after
    // the last group is trimmed off.
    for (qsizetype i = 0; i < s.size(); i += 4)
        r += s.mid(i, 4) + u' ';
    return r.trimmed();
}

int ExtrairUFChaveAcesso(const QString& chave) { return Inteiro(Trecho(RemoverPrefixoChave(chave), 1, 2)); }

QString ExtrairModeloChaveAcesso(const QString& chave) { return Trecho(RemoverPrefixoChave(chave), 21, 22); }

int ExtrairSerieChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    // Model 59 has a nine-digit field at 23-31 where the other models have a three-digit series.
    return Trecho(s, 21, 22) == u"59" ? Inteiro(Trecho(s, 23, 31)) : Inteiro(Trecho(s, 23, 25));
}

int ExtrairTipoEmissaoChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    // Model 59 has no emission type at position 35, so 0 is returned without reading it.
    return Trecho(s, 21, 22) == u"59" ? 0 : Inteiro(Trecho(s, 35, 35));
}

int ExtrairCodigoChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    bool ok = false;
    // Uses toInt directly because Inteiro would turn an unreadable model into 0 and hide it behind
    // the default branch.
    const int modelo = Trecho(s, 21, 22).toInt(&ok);
    if (!ok)
        throw Kestro::EConvertError(
            QStringLiteral("'%1' não é um valor inteiro válido").arg(Trecho(s, 21, 22)));
    // Each range ends at 43, just before the check digit; what varies is the width, six digits for
    // model 59, seven for the next four models and eight for the rest.
    switch (modelo) {
    case 59: return Inteiro(Trecho(s, 38, 43));
    case 62:
    case 66:
    case 77:
    case 99: return Inteiro(Trecho(s, 37, 43));
    default: return Inteiro(Trecho(s, 36, 43));
    }
}

int ExtrairDigitoChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    // Takes the last character whatever the length, so a key passed without its check digit yields
    // the last digit of its code.
    return s.isEmpty() ? 0 : Inteiro(s.right(1));
}

QString ExtrairCNPJCPFChaveAcesso(const QString& chave) {
    const QString s = RemoverPrefixoChave(chave);
    const int modelo = Inteiro(Trecho(s, 21, 22));
    const int serie = ExtrairSerieChaveAcesso(s);
    const int tpEmis = ExtrairTipoEmissaoChaveAcesso(s);
    bool cpf = false;
    // Decides whether the field holds a CPF. For models 55 and 65 with emission type 3, position
    // 30 decides; otherwise series 910 to 969 do. Model 65, series 920, type 1 therefore gives the
    // 11 characters at 10-20, while series 1 gives all 14 from position 7.
    switch (modelo) {
    case 55:
    case 65: cpf = tpEmis == 3 ? Trecho(s, 30, 30) == u"2" : (serie >= 910 && serie <= 969); break;
    case 57: cpf = tpEmis == 3; break;
    case 58: cpf = serie >= 920 && serie <= 969; break;
    default: break;
    }
    return cpf ? Trecho(s, 10, 20) : Trecho(s, 7, 20);
}

bool MesDaChaveConfere(const QString& chave, const QDateTime& emissao) {
    const QString k = RemoverPrefixoChave(chave);
    if (k.size() < 6 || !emissao.isValid())
        return false;
    const QString uf = CUFtoUF(ExtrairUFChaveAcesso(k));
    const QString mes = k.mid(2, 4);
    // Near the turn of a month the two clocks can disagree: at 02:00 UTC on 1 March, a state three
    // hours behind UTC still writes February. Either month is accepted.
    return mes == NoRelogioUF({tzPCN, {}}, uf, emissao).toString(QStringLiteral("yyMM")) ||
           mes == emissao.toString(QStringLiteral("yyMM"));
}

} // namespace Kestro::PDV::Fiscal::NFe
