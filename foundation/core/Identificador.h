#pragma once
#include <QString>

namespace Kestro {

// A new GUID as 36 characters without braces, upper case (the stored form).
QString NovoIdentificador();
// True for 36 characters of the 8-4-4-4-12 hexadecimal GUID form.
bool IdentificadorValido(const QString& texto);

} // namespace Kestro
