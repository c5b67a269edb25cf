/*
 * Converts variants to text, doubles and ints, giving empty text or zero where no value can be
 * had. The text form is checked against a whole-string pattern before it is parsed, so "12abc"
 * gives 0 and not 12.
 */
#include "fiscal_files/ConversaoVariant.h"

#include <QRegularExpression>
#include <cmath>
#include <limits>

namespace Kestro::PDV::Fiscal {

namespace {

bool Vazio(const QVariant& v) { return !v.isValid() || v.isNull(); }

bool Real(const QVariant& v) { return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float; }

} // namespace

QVariant CondicionalVariant(bool condicao, const QVariant& seVerdadeiro, const QVariant& seFalso) {
    return condicao ? seVerdadeiro : seFalso;
}

QString VariantParaTexto(const QVariant& valor) {
    if (Vazio(valor)) return {};
    // The shortest text that reads back as the same number, in any locale.
    if (Real(valor)) return QString::number(valor.toDouble(), 'g', 17);
    return valor.toString();
}

double VariantParaReal(const QVariant& valor) {
    if (Vazio(valor)) return 0;
    if (Real(valor)) {
        const double d = valor.toDouble();
        return std::isfinite(d) ? d : 0;
    }
    QString texto = VariantParaTexto(valor).trimmed();
    // Unifying the separators exposes grouping: "1.234,50" becomes "1,234,50", whose two commas
    // fail the pattern. "1.234" has one and is read as 1.234.
    texto.replace(u'.', u',');
    // One decimal comma at most, an optional exponent; nothing else.
    static const QRegularExpression numero(QStringLiteral(R"(^[+-]?(\d+(,\d*)?|,\d+)([eE][+-]?\d+)?$)"));
    if (!numero.match(texto).hasMatch()) return 0;
    bool ok = false;
    const double d = texto.replace(u',', u'.').toDouble(&ok);
    return ok && std::isfinite(d) ? d : 0;
}

int VariantParaInteiro(const QVariant& valor) {
    if (Vazio(valor)) return 0;
    static const QRegularExpression inteiro(QStringLiteral(R"(^[+-]?\d+$)"));
    // A double holding 12.0 becomes the text "12" and gives 12, while 12.5 fails the pattern and
    // gives 0.
    const QString texto = VariantParaTexto(valor).trimmed();
    if (!inteiro.match(texto).hasMatch()) return 0;
    bool ok = false;
    const qlonglong n = texto.toLongLong(&ok);
    // 3000000000 fits 64 bits but not an int, so it gives 0 instead of wrapping.
    if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) return 0;
    return int(n);
}

} // namespace Kestro::PDV::Fiscal
