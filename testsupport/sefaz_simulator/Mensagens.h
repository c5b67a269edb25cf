#pragma once
// The status codes the simulator answers and their published texts
// (xMotivo, as in the code tables of the layout 4.00 manual and its
// technical notes). Texts with a bracketed detail take it as "%1", "%2"…
#include <QString>

namespace Kestro::Teste::Simulador {

// The published text of the code; for a code outside the table a generic
// "Rejeição: código N" (so an answer with any programmed code stays valid).
QString Motivo(int cStat);
// Codes answered for the whole batch or request, never per document or
// event (a programmed 108 pauses the service; 656 is the excess-use block).
bool CodigoDoLote(int cStat);
// Denials: the number is used, the document is kept with its protocol.
bool CodigoDenegacao(int cStat);

} // namespace Kestro::Teste::Simulador
