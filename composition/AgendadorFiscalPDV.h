#pragma once
// The fiscal scheduler as the central PDV module holds it: the queue's
// scheduler thread (TCicloAgendadorFiscal) behind the module's scheduler
// port, started only for an NFC-e terminal (a non-fiscal terminal whose
// fiscal configuration is available still transmits what it left pending),
// with the module's own permission rule read from its state on the main
// thread. The executor is the emission subsystem's: until it plugs its
// factory in, the module keeps the scheduler off (logged once).
#include <functional>
#include <memory>

#include "composition/ServicosExternosPDV.h"
#include "nfce/queue/AgendadorFiscal.h"

namespace Kestro::PDV::Composicao {

// What the permission reads of the module (main thread).
[[nodiscard]] Fiscal::TEstadoCheckoutFilaFiscal EstadoCheckoutFilaFiscal(TDtmPDV& pdv);

// The application type the start condition compares with "NFCE".
[[nodiscard]] QString TipoAplicativoFilaFiscal(TDtmPDV& pdv);

using TCriarExecutorFilaFiscalPDV = std::function<std::shared_ptr<Fiscal::IExecutorFilaFiscal>(TDtmPDV& pdv)>;

// A factory for TServicosExternosPDV::CriarAgendadorFiscal: nothing (null)
// when the terminal is not an NFC-e one; otherwise the scheduler over the
// connection parameters, terminal and state of the module's fiscal queue
// dependencies, every `intervalo` ms.
[[nodiscard]] TCriarAgendadorPDV CriarAgendadorFiscalPDV(TCriarExecutorFilaFiscalPDV criarExecutor,
                                                         uint32_t intervalo = 30000);

} // namespace Kestro::PDV::Composicao
