#pragma once
// Comparisons shared by the rejection rules: wall-clock moments, values
// within a tolerance and the text tests the authority's rules are worded in.
// Internal to the rule check.
#include <QDateTime>
#include <QString>
#include <QStringView>
#include <cstdint>

#include "nfce/document/Decimal.h"

namespace Kestro::PDV::Fiscal::NFe::Regras {

// --- Date-times ----------------------------------------------------------------

inline constexpr qint64 kMinuto = 60 * 1000;
inline constexpr qint64 kDia = 24 * 60 * kMinuto;

// Milliseconds of the wall-clock date and time (its zone ignored). A date-time
// that is not set counts as the zero date, 30 December 1899, as the rules'
// day arithmetic expects.
qint64 Momento(const QDateTime& dataHora);
// The zero date in the same scale.
qint64 MomentoZero();
// Midnight of the date.
qint64 DataDe(qint64 momento);

// --- Values ----------------------------------------------------------------------

// The rules' default tolerance, 0.001.
const TDecimal& ToleranciaPadrao();
// Equal when |a - b|, rounded half up to nine decimals, is at most t.
bool Difere(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia = ToleranciaPadrao());
bool Maior(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia = ToleranciaPadrao());
bool Menor(const TDecimal& a, const TDecimal& b, const TDecimal& tolerancia = ToleranciaPadrao());
bool MaiorQueZero(const TDecimal& v);
bool Zero(const TDecimal& v);
// a × b / 100 exactly (to 18 decimals); nothing when the product does not fit.
bool PercentualExato(const TDecimal& a, const TDecimal& b, TDecimal& resultado);

// --- Texts -----------------------------------------------------------------------

bool Iguais(QStringView a, QStringView b); // case-insensitive
bool Vazio(const QString& s);              // no characters
bool VazioAparado(const QString& s);       // nothing but blanks
// Letters and digits only, upper case.
QString LetrasEDigitos(const QString& s);
// The first two characters of the decimal text of a code as a number, 0
// when they are not one.
int DoisPrimeirosDigitos(int codigo);

} // namespace Kestro::PDV::Fiscal::NFe::Regras
