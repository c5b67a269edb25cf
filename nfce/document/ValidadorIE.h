#pragma once
// State registration (inscrição estadual) check digits of the 27 states,
// from the public rules each state publishes. "ISENTO" is accepted for any
// state. Dots, hyphens, slashes and blanks are ignored. Pure; never raises.
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

// Empty when the registration is valid for the state; otherwise the reason.
QString ValidarIEMensagem(const QString& ie, const QString& uf);
bool ValidarIE(const QString& ie, const QString& uf);

} // namespace Kestro::PDV::Fiscal::NFe
