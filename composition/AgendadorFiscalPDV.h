#pragma once
// The fiscal scheduler as the central PDV module holds it: the queue's
// scheduler thread (TCicloAgendadorFiscal) behind the module's scheduler
// port, started only for an NFC-e terminal (a non-fiscal terminal whose
// fiscal configuration is available still transmits what it left pending),
// with the module's own permission rule read from its state on the main
// thread, over the queue executor of the module's fiscal-queue component.
#include <functional>
#include <memory>

#include "composition/ServicosExternosPDV.h"
#include "nfce/queue/AgendadorFiscal.h"

namespace Kestro::PDV::Composicao {

// The scheduler's options of the program: the Santa Catarina stock
// reconciliation of every cycle on the scheduler's own connection.
[[nodiscard]] Fiscal::TOpcoesAgendadorFiscal OpcoesAgendadorFiscalPDV();

// What the permission reads of the module (main thread).
[[nodiscard]] Fiscal::TEstadoCheckoutFilaFiscal EstadoCheckoutFilaFiscal(TDtmPDV& pdv);

// The application type the start condition compares with "NFCE".
[[nodiscard]] QString TipoAplicativoFilaFiscal(TDtmPDV& pdv);

using TCriarExecutorFilaFiscalPDV = std::function<std::shared_ptr<Fiscal::IExecutorFilaFiscal>(TDtmPDV& pdv)>;

// The scheduler's queue executor, with automatic correction, over the
// module's fiscal-queue NF-e component (which only the scheduler's thread
// uses). Each run builds its sale service, gateway and emission of the sale on
// the run's connection (the scheduler's own), and over them the automatic 704
// date regularisation, totals correction and key-conflict check (without an
// operator, on the module's terminal); the emission context is the
// module's, read here once (main thread; a new configuration restarts the
// scheduler). A run touches neither the main thread's connection nor its
// widgets. The module must outlive the executor.
[[nodiscard]] std::shared_ptr<Fiscal::IExecutorFilaFiscal> CriarExecutorFilaFiscalPDV(TDtmPDV& pdv);

// A factory for TServicosExternosPDV::CriarAgendadorFiscal (the program's is
// over CriarExecutorFilaFiscalPDV): nothing (null)
// when the terminal is not an NFC-e one; otherwise the scheduler over the
// connection parameters, terminal and state of the module's fiscal queue
// dependencies, every `intervalo` ms.
[[nodiscard]] TCriarAgendadorPDV CriarAgendadorFiscalPDV(TCriarExecutorFilaFiscalPDV criarExecutor,
                                                         uint32_t intervalo = 30000);

} // namespace Kestro::PDV::Composicao
