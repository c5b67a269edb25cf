#pragma once
// Settling a cancellation (event 110751) whose send left the outcome
// unknown, from the authority's record, by the registration's own road: a
// journaled query and, when it proves the reserved cancellation registered,
// its recovery. Never a second send.
//
// Thread: main (the panel's).
#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/journal/RecuperarEConf.h"

namespace Kestro::PDV::Fiscal {

struct TConsultaCancelamentoEConfTipos {
    using Fluxo = IFluxoRecuperacaoCancelamentoEConf;
    using Gateway = IGatewayConsultaCancelamentoEConf;
    using Validador = IValidadorXMLCancelamentoEConf;
    using Leitor = ILeitorConsultaCancelamentoEConf;
    using Consulta = TConsultaCancelamentoEConf;
    using Resultado = TResultadoRecuperacaoCancelamentoEConf;
    static constexpr const char* PontoRespondida = "econf.cancelamento_consulta_respondida";
};

using TRecuperarCancelamentoEConf = TRecuperarConsultaEConf<TConsultaCancelamentoEConfTipos>;

} // namespace Kestro::PDV::Fiscal
