/*
 * Converts a stored database value to the type a caller asks for, or raises EBancoDados with kind
 * UsoIndevido when it does not fit. Most readers settle null first, then the value's own type,
 * then text, and end in Inconvertivel. Integers, booleans, Currency and TDecimal meet in
 * DecimalExato, which gives them one exact form, so the numeric readers share a single set of
 * rules. Real values stay apart because they need their own rounding and range checks. Nothing
 * here changes the stored value.
 */
#include "foundation/database/Valor.h"

#include <cmath>
#include <limits>

#include "foundation/database/ErroBanco.h"

namespace Kestro::BancoDados {

namespace {

// Being noreturn lets the value-returning readers end in a call to it, or to Inconvertivel,
// without a final return.
[[noreturn]] void Falha(const QString& texto) { throw EBancoDados(TTipoErroBanco::UsoIndevido, texto); }

// 10^18 is the largest power of ten an int64_t holds, so casas must stay within 0..18; zero gives
// 1.
int64_t Potencia10(int casas) {
    int64_t p = 1;
    for (int i = 0; i < casas; ++i) p *= 10;
    return p;
}

// Tipo() casts the variant's index to this enum, so TTipoValor and TDado must list their kinds in
// the same order or these names go wrong.
QString NomeTipo(TTipoValor t) {
    switch (t) {
    case TTipoValor::Nulo: return QStringLiteral("nulo");
    case TTipoValor::Logico: return QStringLiteral("logico");
    case TTipoValor::Inteiro32:
    case TTipoValor::Inteiro64: return QStringLiteral("inteiro");
    case TTipoValor::Moeda:
    case TTipoValor::Decimal: return QStringLiteral("decimal");
    case TTipoValor::Real: return QStringLiteral("real");
    case TTipoValor::Texto: return QStringLiteral("texto");
    case TTipoValor::Binario: return QStringLiteral("binario");
    case TTipoValor::Data: return QStringLiteral("data");
    case TTipoValor::Hora: return QStringLiteral("hora");
    case TTipoValor::DataHora: return QStringLiteral("data e hora");
    }
    return {};
}

[[noreturn]] void Inconvertivel(TTipoValor de, const QString& para) {
    Falha(QStringLiteral("Valor %1 nao pode ser lido como %2").arg(NomeTipo(de), para));
}

// Exact value as mantissa/casas from any numeric kind (not Real).
std::optional<TDecimal> DecimalExato(const TValor::TDado& d) {
    if (auto* v = std::get_if<int32_t>(&d)) return TDecimal{*v, 0};
    if (auto* v = std::get_if<int64_t>(&d)) return TDecimal{*v, 0};
    // Raw() counts ten-thousandths: 12.5 arrives as 125000 with Casas 4.
    if (auto* v = std::get_if<Currency>(&d)) return TDecimal{v->Raw(), 4};
    if (auto* v = std::get_if<TDecimal>(&d)) return *v;
    if (auto* v = std::get_if<bool>(&d)) return TDecimal{*v ? 1 : 0, 0};
    return std::nullopt;
}

// Parses "-123.45" exactly (up to 18 decimals).
std::optional<TDecimal> DecimalDeTexto(QStringView t) {
    t = t.trimmed();
    if (t.isEmpty()) return std::nullopt;
    bool negativo = false;
    qsizetype i = 0;
    if (t[0] == u'-' || t[0] == u'+') {
        negativo = t[0] == u'-';
        ++i;
    }
    int64_t m = 0;
    // -1 means no separator seen yet; from 0 up it counts the decimals read. "-123.45" ends with m
    // = 12345 and casas = 2.
    int casas = -1;
    bool digito = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // Point and comma both mark the decimals and neither groups thousands, so a second one
        // refuses the text: "1.234,56" gives nothing.
        if (c == u'.' || c == u',') {
            if (casas >= 0) return std::nullopt;
            casas = 0;
            continue;
        }
        if (c < u'0' || c > u'9') return std::nullopt;
        digito = true;
        // Stopping at 18 decimals keeps Casas within what Potencia10 can compute.
        if (casas >= 0 && ++casas > 18) return std::nullopt;
        // The magnitude is built as a positive number and checked at each digit, so negating it at
        // the end cannot overflow.
        if (__builtin_mul_overflow(m, int64_t{10}, &m) || __builtin_add_overflow(m, int64_t(c.unicode() - u'0'), &m))
            return std::nullopt;
    }
    // Refuses a lone sign or separator, such as "-" or ",".
    if (!digito) return std::nullopt;
    return TDecimal{negativo ? -m : m, casas < 0 ? 0 : casas};
}

// The integer value of an exact decimal, refusing fractions.
int64_t InteiroExato(const TDecimal& d) {
    // With four decimals p is 10000: mantissa 120000 gives 12, while 125000 leaves 5000 and is
    // refused.
    const int64_t p = Potencia10(d.Casas);
    if (d.Mantissa % p != 0) Falha(QStringLiteral("Valor %1 nao e inteiro").arg(d.Texto()));
    return d.Mantissa / p;
}

} // namespace

QString TDecimal::Texto() const {
    const bool negativo = Mantissa < 0;
    // Negating in unsigned arithmetic also works for the lowest int64_t, whose positive
    // counterpart does not fit in a signed one.
    const uint64_t m = negativo ? uint64_t(0) - uint64_t(Mantissa) : uint64_t(Mantissa);
    const uint64_t p = uint64_t(Potencia10(Casas));
    // The sign is written apart from the whole part, or -0.5 would lose it, since its whole part
    // is 0.
    QString r = (negativo ? QStringLiteral("-") : QString()) + QString::number(m / p);
    // Left zeros restore the fraction's width: mantissa -12005 with three decimals leaves 5,
    // padded to "005", giving "-12.005".
    if (Casas > 0) r += u'.' + QString::number(m % p).rightJustified(Casas, u'0');
    return r;
}

Currency TDecimal::ParaMoeda() const { return Currency::FromScaled(Mantissa, Casas); }

// Defined here so that the constructor template in Valor.h can raise without the header knowing
// EBancoDados.
void TValor::ErroInteiroForaDoLimite() { Falha(QStringLiteral("Inteiro fora do limite de 64 bits")); }

// Text must be one of the listed words, so "2" is refused although the integer 2 reads as true.
// Blank text is false, and a real value is refused because DecimalExato does not cover it.
bool TValor::ComoLogico() const {
    if (Nulo()) return false;
    if (auto* v = std::get_if<bool>(&FDado)) return *v;
    if (auto* t = std::get_if<QString>(&FDado)) {
        const QString u = t->trimmed().toUpper();
        if (u == u"S" || u == u"T" || u == u"TRUE" || u == u"1") return true;
        if (u == u"N" || u == u"F" || u == u"FALSE" || u == u"0" || u.isEmpty()) return false;
        Inconvertivel(Tipo(), QStringLiteral("logico"));
    }
    if (auto d = DecimalExato(FDado)) return d->Mantissa != 0;
    Inconvertivel(Tipo(), QStringLiteral("logico"));
}

int64_t TValor::ComoInteiro64() const {
    if (Nulo()) return 0;
    if (auto d = DecimalExato(FDado)) return InteiroExato(*d);
    if (auto* r = std::get_if<double>(&FDado)) {
        // NaN fails the floor comparison and infinity fails the limit. 9.2e18 lies just under
        // 2^63, so the cast below stays in range.
        if (*r != std::floor(*r) || std::fabs(*r) > 9.2e18) Falha(QStringLiteral("Valor %1 nao e inteiro").arg(*r));
        return int64_t(*r);
    }
    if (auto* t = std::get_if<QString>(&FDado)) {
        if (auto d = DecimalDeTexto(*t)) return InteiroExato(*d);
        Falha(QStringLiteral("Texto \"%1\" nao e um numero inteiro").arg(*t));
    }
    Inconvertivel(Tipo(), QStringLiteral("inteiro"));
}

int32_t TValor::ComoInteiro() const {
    // Takes every conversion rule from the 64-bit reader, then checks the range before narrowing,
    // which would otherwise change the number silently.
    const int64_t v = ComoInteiro64();
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
        Falha(QStringLiteral("Valor %1 excede o inteiro de 32 bits").arg(v));
    return int32_t(v);
}

TDecimal TValor::ComoDecimal() const {
    if (Nulo()) return {};
    if (auto d = DecimalExato(FDado)) return *d;
    if (auto* t = std::get_if<QString>(&FDado)) {
        if (auto d = DecimalDeTexto(*t)) return *d;
        Falha(QStringLiteral("Texto \"%1\" nao e um numero").arg(*t));
    }
    // ComoMoeda handles doubles before it calls ComoDecimal, so the two methods calling each other
    // cannot loop. A real therefore comes out with four decimals.
    if (std::holds_alternative<double>(FDado)) return TDecimal{ComoMoeda().Raw(), 4};
    Inconvertivel(Tipo(), QStringLiteral("decimal"));
}

Currency TValor::ComoMoeda() const {
    if (Nulo()) return {};
    if (auto* r = std::get_if<double>(&FDado)) {
        // Floating columns only: rounded to the fourth decimal.
        const double bruto = std::round(*r * double(Currency::Escala));
        // Written as a negated "less than" so that NaN, which fails any comparison, is refused
        // too.
        if (!(std::fabs(bruto) < 9.2e18)) Falha(QStringLiteral("Valor %1 excede o limite monetario").arg(*r));
        return Currency::FromRaw(int64_t(bruto));
    }
    const TDecimal d = ComoDecimal();
    // The overflow handler stands first to keep its own message; the other Kestro exceptions are
    // reported as too many decimals.
    try {
        return d.ParaMoeda();
    } catch (const EEstouroMonetario&) {
        Falha(QStringLiteral("Valor %1 excede o limite monetario").arg(d.Texto()));
    } catch (const Kestro::Exception&) {
        Falha(QStringLiteral("Valor %1 tem mais de quatro casas decimais").arg(d.Texto()));
    }
}

double TValor::ComoReal() const {
    if (Nulo()) return 0;
    if (auto* r = std::get_if<double>(&FDado)) return *r;
    if (auto d = DecimalExato(FDado)) return double(d->Mantissa) / double(Potencia10(d->Casas));
    if (auto* t = std::get_if<QString>(&FDado)) {
        bool ok = false;
        const double v = t->trimmed().toDouble(&ok);
        if (ok) return v;
        Falha(QStringLiteral("Texto \"%1\" nao e um numero").arg(*t));
    }
    Inconvertivel(Tipo(), QStringLiteral("real"));
}

// Visits the stored type, so no kind is refused and null gives an empty text. Doubles use 17
// significant digits, enough to read the same double back. Bytes become one character each, as
// Latin-1.
QString TValor::ComoTexto() const {
    return std::visit(
        [](const auto& v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) return {};
            else if constexpr (std::is_same_v<T, bool>) return v ? QStringLiteral("true") : QStringLiteral("false");
            else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int64_t>) return QString::number(v);
            else if constexpr (std::is_same_v<T, Currency>) return v.TextoInvariante();
            else if constexpr (std::is_same_v<T, TDecimal>) return v.Texto();
            else if constexpr (std::is_same_v<T, double>) return QString::number(v, 'g', 17);
            else if constexpr (std::is_same_v<T, QString>) return v;
            else if constexpr (std::is_same_v<T, QByteArray>) return QString::fromLatin1(v);
            else if constexpr (std::is_same_v<T, QDate>) return v.toString(Qt::ISODate);
            else if constexpr (std::is_same_v<T, QTime>) return v.toString(Qt::ISODateWithMs);
            else return v.toString(Qt::ISODateWithMs);
        },
        FDado);
}

QByteArray TValor::ComoBinario() const {
    if (Nulo()) return {};
    if (auto* b = std::get_if<QByteArray>(&FDado)) return *b;
    // Text goes out as UTF-8, so bytes above 0x7F that passed through ComoTexto do not come back
    // the same.
    if (auto* t = std::get_if<QString>(&FDado)) return t->toUtf8();
    Inconvertivel(Tipo(), QStringLiteral("binario"));
}

QDate TValor::ComoData() const {
    if (Nulo()) return {};
    if (auto* d = std::get_if<QDate>(&FDado)) return *d;
    if (auto* dh = std::get_if<QDateTime>(&FDado)) return dh->date();
    if (auto* t = std::get_if<QString>(&FDado)) {
        const QDate d = QDate::fromString(t->trimmed(), Qt::ISODate);
        // Unreadable text, blank included, falls through to the error; only null yields an invalid
        // date.
        if (d.isValid()) return d;
    }
    Inconvertivel(Tipo(), QStringLiteral("data"));
}

QTime TValor::ComoHora() const {
    if (Nulo()) return {};
    if (auto* h = std::get_if<QTime>(&FDado)) return *h;
    // Keeps the time of day and drops the date.
    if (auto* dh = std::get_if<QDateTime>(&FDado)) return dh->time();
    if (auto* t = std::get_if<QString>(&FDado)) {
        const QTime h = QTime::fromString(t->trimmed(), Qt::ISODateWithMs);
        if (h.isValid()) return h;
    }
    Inconvertivel(Tipo(), QStringLiteral("hora"));
}

QDateTime TValor::ComoDataHora() const {
    if (Nulo()) return {};
    if (auto* dh = std::get_if<QDateTime>(&FDado)) return *dh;
    // A plain date becomes midnight of that day in local time; a plain time has no date to use and
    // is refused.
    if (auto* d = std::get_if<QDate>(&FDado)) return QDateTime(*d, QTime(0, 0));
    if (auto* t = std::get_if<QString>(&FDado)) {
        const QDateTime dh = QDateTime::fromString(t->trimmed(), Qt::ISODateWithMs);
        if (dh.isValid()) return dh;
    }
    Inconvertivel(Tipo(), QStringLiteral("data e hora"));
}

} // namespace Kestro::BancoDados
