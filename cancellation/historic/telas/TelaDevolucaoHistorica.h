#pragma once
// The port the manual-return window works through, for one historic order:
// built by whoever opens the window (the historic cancellation screen's
// composition) over the returns of that order.
#include "cancellation/historic/DevolucaoHistorica.h"

namespace Kestro::PDV::Cancelamento {

class ITelaDevolucaoHistorica {
public:
    virtual ~ITelaDevolucaoHistorica() = default;
    // Whether the operator may go on (a supervisor, when the terminal asks for one).
    virtual bool Autorizar() = 0;
    virtual TSelecaoDevolucaoHistorica Selecao() = 0;
    virtual TDevolucaoHistorica Solicitar(const QString& id, int finalizadora, TMeioDevolucaoHistorica meio) = 0;
    // Confirmed when `confirmar`, given up (with the text as the reason) otherwise.
    virtual TDevolucaoHistorica Concluir(const QString& id, const QString& comprovante, bool confirmar) = 0;
};

} // namespace Kestro::PDV::Cancelamento
