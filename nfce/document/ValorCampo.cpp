/*
 * Converts the one value held by a TKacValor to text, integer, decimal, date-time or Boolean on
 * request. Each conversion looks at the type stored in the variant and leaves it unchanged. Those
 * that return an optional use an empty one for a value they can't convert, which DataHora keeps
 * apart from the zero date.
 */
#include "nfce/document/ValorCampo.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {
// Joins several lambdas into one object for std::visit, which picks by argument type. Keep one
// lambda per type held: bool converts to int64_t implicitly, so a missing one could be served by
// another.
template <class... Ts>
struct TVisitante : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
TVisitante(Ts...) -> TVisitante<Ts...>;

// The whole trimmed text must match a format, so one with a trailing offset such as -03:00 gives
// nothing, and so does the empty text. Forms with a time are tried first; a date alone becomes
// midnight.
std::optional<QDateTime> DataDeTexto(const QString& t) {
    const QString s = t.trimmed();
    for (const char* formato : {"yyyy-MM-ddThh:mm:ss", "yyyy-MM-dd hh:mm:ss", "dd/MM/yyyy hh:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QString::fromLatin1(formato));
        if (dt.isValid())
            return dt;
    }
    for (const char* formato : {"yyyy-MM-dd", "dd/MM/yyyy"}) {
        const QDate d = QDate::fromString(s, QString::fromLatin1(formato));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    return std::nullopt;
}
} // namespace

bool EhDataZero(const QDate& d) { return !d.isValid() || d == QDate(1899, 12, 30); }

// An invalid date, time or date-time gives the empty text, as Qt formats it so. Fractions of a
// second are dropped.
QString TKacValor::Texto() const {
    return std::visit(TVisitante{
                          [](std::monostate) { return QString(); },
                          [](const QString& s) { return s; },
                          [](int64_t i) { return QString::number(i); },
                          [](const TDecimal& d) { return d.TextoInvariante(); },
                          [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); },
                          [](const QDate& d) { return d.toString(QStringLiteral("dd/MM/yyyy")); },
                          [](const QTime& t) { return t.toString(QStringLiteral("hh:mm:ss")); },
                          [](const QDateTime& dt) { return dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")); },
                      },
                      FValor);
}

std::optional<int64_t> TKacValor::Inteiro() const {
    if (const auto* i = std::get_if<int64_t>(&FValor))
        return *i;
    if (const auto* d = std::get_if<TDecimal>(&FValor)) {
        // 12.5 gives nothing rather than 12.
        if (!d->EhInteiro())
            return std::nullopt;
        // A whole decimal can still be too large for 64 bits; the overflow is caught here so that
        // the caller sees nothing instead of an exception.
        try {
            return d->ParteInteira();
        } catch (const EEstouroDecimal&) {
            return std::nullopt;
        }
    }
    if (const auto* s = std::get_if<QString>(&FValor)) {
        bool ok = false;
        // Blanks around the number are accepted, but "12.0" is not, although the decimal 12.0 is.
        const qlonglong v = s->trimmed().toLongLong(&ok);
        if (ok)
            return v;
    }
    return std::nullopt;
}

std::optional<TDecimal> TKacValor::Decimal() const {
    if (const auto* d = std::get_if<TDecimal>(&FValor))
        return *d;
    if (const auto* i = std::get_if<int64_t>(&FValor))
        return TDecimal::FromInt(*i);
    if (const auto* s = std::get_if<QString>(&FValor))
        return TDecimal::FromString(s->trimmed());
    return std::nullopt;
}

std::optional<QDateTime> TKacValor::DataHora() const {
    // Two results look alike: an empty optional means the value is no date, while an optional
    // holding an invalid QDateTime means the zero date. Callers must test both.
    return std::visit(TVisitante{
                          [](std::monostate) -> std::optional<QDateTime> { return QDateTime(); },
                          [](const QString& s) { return DataDeTexto(s); },
                          [](int64_t) -> std::optional<QDateTime> { return std::nullopt; },
                          [](const TDecimal&) -> std::optional<QDateTime> { return std::nullopt; },
                          [](bool) -> std::optional<QDateTime> { return std::nullopt; },
                          [](const QDate& d) -> std::optional<QDateTime> {
                              // An invalid date counts as the zero date, not as a failed
                              // conversion.
                              return d.isValid() ? QDateTime(d, QTime(0, 0)) : QDateTime();
                          },
                          [](const QTime& t) -> std::optional<QDateTime> { return QDateTime(QDate(1899, 12, 30), t); },
                          [](const QDateTime& dt) -> std::optional<QDateTime> { return dt; },
                      },
                      FValor);
}

std::optional<bool> TKacValor::Booleano() const {
    if (const auto* b = std::get_if<bool>(&FValor))
        return *b;
    if (const auto* i = std::get_if<int64_t>(&FValor))
        return *i != 0;
    // Only the two words count: the text "1" gives nothing, while the integer 1 gives true.
    if (const auto* s = std::get_if<QString>(&FValor)) {
        const QString t = s->trimmed();
        if (t.compare(u"true", Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

} // namespace Kestro::PDV::Fiscal::NFe
