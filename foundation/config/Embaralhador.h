#pragma once
// Reversible keyed scrambling of short texts into hexadecimal: the form in
// which the back office keeps the operators' passwords. It hides a text from
// a casual reader and is no cryptographic protection. The key is always the
// caller's (a setting, never a constant in code).
#include <QString>

namespace Kestro::PDV::Infraestrutura {

// modo 0 scrambles `texto` into hexadecimal, modo 1 turns such hexadecimal back.
// Any other mode, an empty text or key, or any malformed input gives an empty
// text; never throws. Round trip is exact for characters 1..255.
QString EmbaralharTextoHex(int modo, const QString& texto, const QString& chave);

} // namespace Kestro::PDV::Infraestrutura
