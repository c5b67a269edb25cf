#include "foundation/messages/Regional.h"

namespace Kestro::Mensagens {

QLocale LocaleRegional() {
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator | QLocale::RejectGroupSeparator);
    return l;
}

QString NumeroRegional(double valor) {
    return LocaleRegional().toString(valor, 'f', QLocale::FloatingPointShortest);
}

QString DataRegional(const QDate& data) { return LocaleRegional().toString(data, QLocale::ShortFormat); }

std::optional<double> LerNumeroRegional(const QString& texto) {
    bool ok = false;
    const double v = LocaleRegional().toDouble(texto, &ok);
    if (!ok || !qIsFinite(v)) return std::nullopt;
    return v;
}

std::optional<qint64> LerInteiroRegional(const QString& texto) {
    bool ok = false;
    const qint64 v = LocaleRegional().toLongLong(texto, &ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<QDate> LerDataRegional(const QString& texto) {
    const QDate d = LocaleRegional().toDate(texto, QLocale::ShortFormat);
    if (!d.isValid()) return std::nullopt;
    return d;
}

QString ValorRegional(Kestro::Currency valor) {
    QString t = valor.TextoInvariante();
    return t.replace(QLatin1Char('.'), LocaleRegional().decimalPoint());
}

std::optional<Kestro::Currency> LerValorRegional(const QString& texto) {
    const QLocale l = LocaleRegional();
    QString t = texto.trimmed();
    // Only the regional decimal separator is accepted; the money type reads '.'.
    if (l.decimalPoint() != QStringLiteral(".") && t.contains(QLatin1Char('.'))) return std::nullopt;
    t.replace(l.decimalPoint(), QStringLiteral("."));
    return Kestro::Currency::FromString(t);
}

} // namespace Kestro::Mensagens
