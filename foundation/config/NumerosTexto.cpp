/*
 * Converts between configuration text and numbers without regard to the machine's locale. The
 * parsers are strict: they consume the whole text or return nullopt, leaving the choice of a
 * default to the caller. The free decimal form only swaps the comma and then relies on the
 * invariant parser.
 */
#include "foundation/config/NumerosTexto.h"

#include <QLocale>
#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace Kestro::PDV::Configuracao {

std::optional<int> InteiroDeTexto(QStringView texto) {
    if (texto.isEmpty()) return std::nullopt;
    qsizetype i = 0;
    bool negativo = false;
    if (texto[0] == QLatin1Char('+') || texto[0] == QLatin1Char('-')) {
        negativo = texto[0] == QLatin1Char('-');
        ++i;
    }
    int base = 10;
    if (texto.mid(i).startsWith(QLatin1Char('$'))) {
        base = 16;
        i += 1;
    } else if (texto.mid(i).startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, such as "-" or "$", is refused.
    if (i >= texto.size()) return std::nullopt;
    long long valor = 0;
    for (; i < texto.size(); ++i) {
        const char16_t c = texto[i].unicode();
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else return std::nullopt;
        valor = valor * base + d;
        // Checked at every digit so that long text cannot overflow `valor`. The limit is one above
        // the int maximum to let the digits of -2147483648 through; a positive 2147483648 is
        // refused by the range test after the sign is applied.
        if (valor > 1LL + std::numeric_limits<int>::max()) return std::nullopt;
    }
    if (negativo) valor = -valor;
    if (valor < std::numeric_limits<int>::min() || valor > std::numeric_limits<int>::max()) return std::nullopt;
    return int(valor);
}

std::optional<double> DecimalInvarianteDeTexto(QStringView texto) {
    static const QRegularExpression formato(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    if (!formato.match(texto.toString()).hasMatch()) return std::nullopt;
    bool ok = false;
    const double v = QLocale::c().toDouble(texto, &ok);
    // Refuses well-formed text whose value is too large for a double, such as "1e999".
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<double> DecimalDeTextoLivre(QStringView texto) {
    // "1.234,56" is refused because two separators would need a guess. "1,234" is read as 1.234,
    // not as a thousand.
    if (texto.contains(QLatin1Char(',')) && texto.contains(QLatin1Char('.'))) return std::nullopt;
    QString t = texto.toString();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    return DecimalInvarianteDeTexto(t);
}

QString TextoDecimalInvariante(double valor) {
    // Fifteen digits hide binary rounding: 0.1 + 0.2 is written as 0.3.
    QString t = QString::number(valor, 'g', 15);
    if (t.contains(QLatin1Char('.')) && !t.contains(QLatin1Char('e'))) {
        while (t.endsWith(QLatin1Char('0'))) t.chop(1);
        if (t.endsWith(QLatin1Char('.'))) t.chop(1);
    }
    // Affects the exponent mark: 1e+20 becomes "1E+20", which the invariant parser accepts.
    return t.toUpper();
}

} // namespace Kestro::PDV::Configuracao
