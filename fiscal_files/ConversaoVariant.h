#pragma once
// Variant values (optional dataset columns, parameters) turned into plain
// values with safe defaults. The number texts never depend on the process
// locale: "." and "," are both taken as the decimal separator, and a text
// with a thousands separator is not a number.
//
// Thread: any.
#include <QString>
#include <QVariant>

namespace Kestro::PDV::Fiscal {

// A copy of seVerdadeiro when condicao holds, else of seFalso.
[[nodiscard]] QVariant CondicionalVariant(bool condicao, const QVariant& seVerdadeiro, const QVariant& seFalso);
// The value as text; empty for a null or invalid value ("7" for the number 7).
[[nodiscard]] QString VariantParaTexto(const QVariant& valor);
// The value as a real number; 0 when null, empty or not a number
// ("1.5" and "1,5" give 1.5, "1.234,50" gives 0).
[[nodiscard]] double VariantParaReal(const QVariant& valor);
// The value as a 32-bit integer; 0 when null, empty or not a decimal
// integer ("12.0" gives 0).
[[nodiscard]] int VariantParaInteiro(const QVariant& valor);

} // namespace Kestro::PDV::Fiscal
