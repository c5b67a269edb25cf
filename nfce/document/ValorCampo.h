#pragma once
// The value of one XML field as the writer engine takes it and the field
// readers give it back: nothing, text, integer, exact decimal, date, time,
// date-time or Boolean. Money (Kestro::Currency) becomes a decimal. Binary
// doubles are refused at compile time: convert with TDecimal::FromDouble
// where a double really comes from outside.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>

#include "foundation/core/Currency.h"
#include "nfce/document/Decimal.h"

namespace Kestro::PDV::Fiscal::NFe {

class TKacValor {
public:
    TKacValor() = default;
    TKacValor(const QString& s) : FValor(s) {}
    TKacValor(const char* s) : FValor(QString::fromUtf8(s)) {}
    TKacValor(QStringView s) : FValor(s.toString()) {}
    TKacValor(bool b) : FValor(b) {}
    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char> && !std::same_as<T, char8_t> &&
                 !std::same_as<T, char16_t> && !std::same_as<T, char32_t> && !std::same_as<T, wchar_t>)
    TKacValor(T i) : FValor(static_cast<int64_t>(i)) {}
    TKacValor(const TDecimal& d) : FValor(d) {}
    TKacValor(Kestro::Currency c) : FValor(TDecimal::FromCurrency(c)) {}
    TKacValor(const QDate& d) : FValor(d) {}
    TKacValor(const QTime& t) : FValor(t) {}
    TKacValor(const QDateTime& dt) : FValor(dt) {}
    template <std::floating_point T>
    TKacValor(T) = delete;

    bool IsNull() const { return std::holds_alternative<std::monostate>(FValor); }
    bool EhTexto() const { return std::holds_alternative<QString>(FValor); }
    bool EhInteiro() const { return std::holds_alternative<int64_t>(FValor); }
    bool EhDecimal() const { return std::holds_alternative<TDecimal>(FValor); }
    bool EhBooleano() const { return std::holds_alternative<bool>(FValor); }
    bool EhData() const { return std::holds_alternative<QDate>(FValor); }
    bool EhHora() const { return std::holds_alternative<QTime>(FValor); }
    bool EhDataHora() const { return std::holds_alternative<QDateTime>(FValor); }

    // The value as text: numbers in invariant form ("12.5"), Booleans
    // "True"/"False", dates "dd/MM/yyyy", times "hh:mm:ss", nothing "".
    QString Texto() const;
    // Integer value: integers as they are, whole decimals, texts that are a
    // whole number; nothing otherwise.
    std::optional<int64_t> Inteiro() const;
    // Decimal value: decimals, integers, texts with "." or "," as separator.
    std::optional<TDecimal> Decimal() const;
    // Date and time: date-times, dates (midnight), times (on the zero date),
    // texts "yyyy-MM-dd[Thh:mm:ss]" or "dd/MM/yyyy[ hh:mm:ss]". Nothing
    // gives the zero date (an invalid QDateTime).
    std::optional<QDateTime> DataHora() const;
    // The decimal held, when the value is one (no conversion).
    const TDecimal* DecimalGuardado() const { return std::get_if<TDecimal>(&FValor); }
    // Booleans, integers (non-zero), texts "true"/"false" in any case.
    std::optional<bool> Booleano() const;

    bool operator==(const TKacValor&) const = default;

private:
    std::variant<std::monostate, QString, int64_t, TDecimal, bool, QDate, QTime, QDateTime> FValor;
};

// The zero date of the layout's tables (30 December 1899), which writes as
// empty. An invalid or null date counts the same.
bool EhDataZero(const QDate& d);

} // namespace Kestro::PDV::Fiscal::NFe
