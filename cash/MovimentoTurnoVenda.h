#pragma once
// The legacy shift movement of a concluded sale (TB_CAIXA_TURNO_MOVIMENTO,
// type 'V' with what each payment form received and 'T' with the change it
// gave), on the terminal's open shift, in the sale command that concludes
// the sale. The shift count expects the drawer from these rows (sales,
// supplies and receipts less change, cancellations and withdrawals) and the
// shift report lists them; the cancellation takes them back with its 'C'
// rows (the form's received less change).
//
// A decorator of the sale store's legacy projection chain, added by the
// composition. Runs inside the sale command's unit of work; the open shift's
// row is locked without waiting, so a shift closing running at the same time
// makes the conclusion fail at once (the operator repeats it).
#include <memory>

#include "sale/store/ProjecaoVenda.h"

namespace Kestro::PDV::Caixa {

class TProjecaoMovimentoTurnoVenda final : public Vendas::IProjecaoVendaTransacional {
public:
    // EArgumentNilException "Projecao" without the inner chain.
    explicit TProjecaoMovimentoTurnoVenda(std::shared_ptr<Vendas::IProjecaoVendaTransacional> Interna);

    // The inner projection, then, for a concluded sale of a terminal that
    // controls shifts and has one open since before the coupon, its rows once
    // (a coupon that already has its 'V' rows is left alone). Without shift
    // control or such a shift nothing is written here.
    void Salvar(Vendas::TUnidadeTrabalho& Unidade, const Vendas::TDadosVenda& Dados) override;

private:
    std::shared_ptr<Vendas::IProjecaoVendaTransacional> FInterna;
};

} // namespace Kestro::PDV::Caixa
