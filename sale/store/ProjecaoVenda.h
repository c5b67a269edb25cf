#pragma once
// What the sale store runs inside its command transaction besides its own
// writes: the projection into the legacy coupon tables and the coordinator
// of a fiscal cancellation. Both receive the store's unit of work, never
// commit, and raise to refuse the command (the store rolls everything back).
#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

class IProjecaoVendaTransacional {
public:
    virtual ~IProjecaoVendaTransacional() = default;
    // Brings the legacy tables in step with the sale as it is being written.
    // When the store knows what the coupon holds before this write
    // (unidade.MemoriaDe(dados.ID)->Projetada), only the difference is
    // written; otherwise the projection reads the coupon.
    virtual void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) = 0;
    // The statements an item command of the projection runs, for preparing ahead.
    [[nodiscard]] virtual QStringList ComandosItem() const { return {}; }
};

// Checks every command that carries a fiscal cancellation link (stored sale
// before, changed sale after) and writes what the cancellation needs.
class IValidadorCancelamentoTransacional {
public:
    virtual ~IValidadorCancelamentoTransacional() = default;
    virtual void Validar(TUnidadeTrabalho& unidade, const TDadosVenda& antes, const TDadosVenda& depois) = 0;
};

} // namespace Kestro::PDV::Vendas
