/*
 * Reduces date-times to millisecond counts and decimals to verdicts within a tolerance, so that
 * the rules can compare plain numbers. Date and time fields are relabelled as UTC, which makes day
 * arithmetic independent of any zone. The ordering tests build on the one difference test, so two
 * values within the tolerance are neither greater nor less than each other. Percentages are
 * multiplied as integer mantissas and turned back into a decimal through text.
 */
#include "nfce/document/rules/ComparacaoRegras.h"

namespace Kestro::PDV::Fiscal::NFe::Regras {

namespace {

const QDate kDataZero(1899, 12, 30);

qint64 MilissegundosDe(const QDate& data, const QTime& hora) {
    // An invalid time counts as midnight, so a bare date still gives a usable moment.
    return QDateTime(data, hora.isValid() ? hora : QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
}

// Mantissa and number of decimals of the exact text of a decimal.
void Decompor(const TDecimal& v, __int128& mantissa, int& casas) {
    // The text "-1.25" gives mantissa -125 and two decimals.
    const QString texto = v.TextoInvariante();
    const qsizetype ponto = texto.indexOf(u'.');
    casas = ponto < 0 ? 0 : int(texto.size() - ponto - 1);
    mantissa = 0;
    bool negativo = false;
    for (const QChar c : texto) {
        if (c == u'-')
            negativo = true;
        else if (c.isDigit())
            mantissa = mantissa * 10 + (c.unicode() - u'0');
    }
    if (negativo)
        mantissa = -mantissa;
}

QString TextoDe(__int128 mantissa, int casas) {
    const bool negativo = mantissa < 0;
    unsigned __int128 m =
        negativo ? static_cast<unsigned __int128>(-mantissa) : static_cast<unsigned __int128>(mantissa);
    QString digitos;
    do {
        digitos.prepend(QChar(u'0' + int(m % 10)));
        m /= 10;
    } while (m != 0);
    // Keeps at least one digit before the point: mantissa 5 with four decimals becomes "00005" and
    // then "0.0005".
    while (digitos.size() <= casas)
        digitos.prepend(u'0');
    if (casas > 0)
        digitos.insert(digitos.size() - casas, u'.');
    return negativo ? QStringLiteral("-") + digitos : digitos;
}

} // namespace

qint64 Momento(const QDateTime& dataHora) {
    if (!dataHora.date().isValid())
        return MomentoZero();
    return MilissegundosDe(dataHora.date(), dataHora.time());
}

qint64 MomentoZero() {
    static const qint64 zero = MilissegundosDe(kDataZero, QTime(0, 0));
    return zero;
}

qint64 DataDe(qint64 momento) {
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(momento, Qt::UTC);
    return MilissegundosDe(dt.date(), QTime(0, 0));
}

const TDecimal& ToleranciaPadrao() {
    static const TDecimal t = TDecimal::FromScaled(1, 3);
    return t;
}

bool Difere(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia) {
    TDecimal d = a - b;
    if (d.IsNegative())
        d = -d;
    // The comparison is strict, so 10.001 against 10.000 does not differ at the default tolerance,
    // while 10.002 does.
    return d.Arredondar(9) > tolerancia;
}

bool Maior(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia) {
    return Difere(a, b, tolerancia) && a > b;
}

bool Menor(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia) {
    return Difere(a, b, tolerancia) && a < b;
}

bool MaiorQueZero(const TDecimal& v) {
    return Maior(v, TDecimal());
}

bool Zero(const TDecimal& v) {
    return !Difere(v, TDecimal());
}

bool PercentualExato(const TDecimal& a, const TDecimal& b, TDecimal& resultado) {
    __int128 ma = 0, mb = 0, produto = 0;
    int ca = 0, cb = 0;
    Decompor(a, ma, ca);
    Decompor(b, mb, cb);
    // On overflow, resultado stays untouched and only the return value tells the caller.
    if (__builtin_mul_overflow(ma, mb, &produto))
        return false;
    // Dividing by 100 moves the point two places.
    const auto valor = TDecimal::FromString(TextoDe(produto, ca + cb + 2));
    if (!valor)
        return false;
    resultado = *valor;
    return true;
}

bool Iguais(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool Vazio(const QString& s) {
    return s.isEmpty();
}

bool VazioAparado(const QString& s) {
    return s.trimmed().isEmpty();
}

QString LetrasEDigitos(const QString& s) {
    QString r;
    for (const QChar c : s)
        if (c.isLetterOrNumber())
            r += c.toUpper();
    return r;
}

int DoisPrimeirosDigitos(int codigo) {
    bool ok = false;
    // Code 3550308 gives 35.
    const int n = QString::number(codigo).left(2).toInt(&ok);
    return ok ? n : 0;
}

} // namespace Kestro::PDV::Fiscal::NFe::Regras
