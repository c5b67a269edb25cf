#pragma once
// Numbers and dates as the operator types them: the default QLocale (the
// user's regional settings), without thousands separators in either direction,
// so "12.345" under a decimal comma is refused instead of read as 12345.
#include <QDate>
#include <QLocale>
#include <QString>
#include <optional>

#include "foundation/core/Currency.h"

namespace Kestro::Mensagens {

QLocale LocaleRegional();
// Shortest regional form: 0, 100, 0,5 (never exponent notation).
QString NumeroRegional(double valor);
QString DataRegional(const QDate& data);
std::optional<double> LerNumeroRegional(const QString& texto);
std::optional<qint64> LerInteiroRegional(const QString& texto);
std::optional<QDate> LerDataRegional(const QString& texto);
// Money in the regional form without trailing zeros ("12,5"), and back.
QString ValorRegional(Kestro::Currency valor);
std::optional<Kestro::Currency> LerValorRegional(const QString& texto);

} // namespace Kestro::Mensagens
