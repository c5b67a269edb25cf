#pragma once
// The checkout's origins (DAV and pre-sale) over the program's modules: the
// released DAVs, their management print, the open pre-sales of the back
// office, the reading of one origin and the cancellation of a pre-sale. What
// needs the back office answers the existing unavailable text while the
// terminal has none configured. Main thread.
#include "checkout/acoes/AcoesTelaPrincipal.h"
#include "composition/ProgramaPDV.h"

namespace Kestro::PDV::Composicao {

void CriarOrigensTela(TModulosPDV& modulos, Configuracao::TConfigFile& config,
                      Apresentacao::TRegistrosTelaPrincipal& registros);
[[nodiscard]] Apresentacao::TDependenciasAcoesTela DependenciasAcoesTela(TModulosPDV& modulos,
                                                                         Configuracao::TConfigFile& config);

} // namespace Kestro::PDV::Composicao
