#pragma once
// Number texts of the configuration: integers as the INI files and the
// catalogue accept them, and decimals in the invariant format (decimal point).
#include <QString>
#include <QStringView>
#include <optional>

namespace Kestro::PDV::Configuracao {

// Optional sign, then decimal digits or hexadecimal after "$" or "0x"; 32-bit
// range; no blanks. Anything else: nullopt.
std::optional<int> InteiroDeTexto(QStringView texto);
// Invariant decimal: optional sign, digits with an optional '.', optional
// exponent; no thousands separator, no comma, finite only.
std::optional<double> DecimalInvarianteDeTexto(QStringView texto);
// Like DecimalInvarianteDeTexto but also with ',' as the decimal separator
// (hand-written and older files); never both.
std::optional<double> DecimalDeTextoLivre(QStringView texto);
// Shortest invariant text of the value (15 significant digits): 3000, 3000.5.
QString TextoDecimalInvariante(double valor);

} // namespace Kestro::PDV::Configuracao
