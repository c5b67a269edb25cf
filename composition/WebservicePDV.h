#pragma once
// The local REST service as the program runs it: the host over the terminal's
// settings, its database (CONEXAO_SERVIDOR_DMC with the session key), the
// row-count control of the central module, the "www" folder beside the
// executable, and the routes that reach the checkout (the terminal status,
// run on the main thread through the host's hand-off). Main thread.
#include <memory>

#include "foundation/config/ConfigFile.h"
#include "webservice/ServidorIntegracao.h"

namespace Kestro::PDV::Composicao {

struct TModulosPDV;

// The host's dependencies; the modules (central module, connection module,
// the checkout's selected sale) are read when a route runs.
IntegracaoWS::TDependenciasWebservice DependenciasWebservicePDV(Configuracao::TConfigFile& config,
                                                                TModulosPDV& modulos);

// At start-up, before the host listens (so no request of this run is under
// way): with `instanciaUnica` (the single-instance guard proved every earlier
// copy dead) the leases those copies left on the terminal's fiscal queue run
// out now; then every REST sale concluded before its fiscal document is ended
// before sending. Failures are logged; the start goes on. True when leases
// ran out (the queue's first cycle is then asked for at once).
bool RecuperarPedidosRESTNaPartida(TModulosPDV& modulos, bool instanciaUnica);

// Creates the host and configures it with UtilizaIntegracaoWS and a reader of PortaWS.
std::unique_ptr<IntegracaoWS::TWebserviceIntegracao> CriarWebservicePDV(Configuracao::TConfigFile& config,
                                                                        TModulosPDV& modulos);

} // namespace Kestro::PDV::Composicao
