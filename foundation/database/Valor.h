#pragma once
// Typed values that go into statement parameters and come out of rows.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <concepts>
#include <cstdint>
#include <optional>
#include <variant>

#include "foundation/core/Currency.h"

namespace Kestro::BancoDados {

// An exact NUMERIC/DECIMAL value: Mantissa / 10^Casas (Casas 0..18). Used for
// scales above four, which Currency cannot hold without losing digits.
struct TDecimal {
    int64_t Mantissa = 0;
    int Casas = 0;

    // "-123.456000" style, with exactly Casas decimals.
    QString Texto() const;
    // Refuses (Kestro::Exception) digits beyond the fourth decimal.
    Currency ParaMoeda() const;
    static TDecimal DeMoeda(Currency valor) { return {valor.Raw(), 4}; }
    bool operator==(const TDecimal&) const = default;
};

enum class TTipoValor { Nulo, Logico, Inteiro32, Inteiro64, Moeda, Decimal, Real, Texto, Binario, Data, Hora, DataHora };

// A parameter or column value. Texts are QString (converted to the database's
// character set at the edge); Binario is raw bytes (OCTETS columns, binary BLOBs).
// Date-times are local wall-clock times (TIMESTAMP has no zone): a QDateTime
// in another time spec is converted to local time when written.
class TValor {
public:
    TValor() = default;  // null
    TValor(std::nullptr_t) {}
    TValor(bool v) : FDado(v) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    TValor(T v) {
        if constexpr (sizeof(T) <= 4 && (std::is_signed_v<T> || sizeof(T) < 4))
            FDado = int32_t(v);
        else
            FDado = ConverterInteiro64(v);
    }
    TValor(Currency v) : FDado(v) {}
    TValor(TDecimal v) : FDado(v) {}
    TValor(double v) : FDado(v) {}
    TValor(const QString& v) : FDado(v) {}
    TValor(const char* utf8) : FDado(QString::fromUtf8(utf8)) {}
    TValor(const QByteArray& v) : FDado(v) {}
    TValor(QDate v) : FDado(v) {}
    TValor(QTime v) : FDado(v) {}
    TValor(const QDateTime& v) : FDado(v) {}
    // A null when v is empty.
    template <typename T>
    TValor(const std::optional<T>& v) {
        if (v) *this = TValor(*v);
    }

    TTipoValor Tipo() const { return TTipoValor(FDado.index()); }
    bool Nulo() const { return FDado.index() == 0; }

    // Readers with the conversions of a row getter (null gives the empty value
    // of the type: 0, "", an invalid date, false). Each raises EBancoDados
    // (UsoIndevido) when the value cannot be converted without loss.
    bool ComoLogico() const;
    int32_t ComoInteiro() const;
    int64_t ComoInteiro64() const;
    Currency ComoMoeda() const;
    TDecimal ComoDecimal() const;
    double ComoReal() const;
    QString ComoTexto() const;
    QByteArray ComoBinario() const;
    QDate ComoData() const;
    QTime ComoHora() const;
    QDateTime ComoDataHora() const;

    bool operator==(const TValor&) const = default;

    using TDado = std::variant<std::monostate, bool, int32_t, int64_t, Currency, TDecimal, double, QString, QByteArray,
                               QDate, QTime, QDateTime>;
    const TDado& Dado() const { return FDado; }

private:
    template <typename T>
    static int64_t ConverterInteiro64(T v) {
        if constexpr (std::is_unsigned_v<T> && sizeof(T) >= 8)
            if (v > uint64_t(INT64_MAX)) ErroInteiroForaDoLimite();
        return int64_t(v);
    }
    [[noreturn]] static void ErroInteiroForaDoLimite();

    TDado FDado;
};

} // namespace Kestro::BancoDados
