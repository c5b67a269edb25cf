#pragma once
// Payment means (TB_CUPOM_FINALIZADORA) and store-credit instalments
// (TB_CUPOM_PARCELA) of the legacy coupon, after the items.
#include <QDate>
#include <QList>
#include <functional>

#include "sale/store/ItensCupom.h"

namespace Kestro::PDV::Vendas {

struct TParcelaCrediario {
    QDate Vencimento;
    Currency Valor;
};

// The instalments of an approved store-credit payment, read from its
// manual-payment record by the payments subsystem; raises EVenda when they
// are missing, not positive, without due date or not summing to the payment.
using TParcelasCrediario = std::function<QList<TParcelaCrediario>(const TPagamentoVenda& pagamento)>;

// "%3.3d.%6.6d/%3.3d" of terminal, COO and the instalment's sequence.
[[nodiscard]] QString NumeroParcelaCupom(int terminal, int coo, int sequencia);

class TProjecaoFinalizadorasCupom final : public IProjecaoVendaTransacional {
public:
    // Without `parcelas`, a sale with an approved store-credit payment is
    // refused (EVenda "Parcelas do crediario indisponiveis").
    explicit TProjecaoFinalizadorasCupom(TParcelasCrediario parcelas = {}) : FParcelas(std::move(parcelas)) {}
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;

private:
    TProjecaoItensCupom FItens;
    TParcelasCrediario FParcelas;
};

} // namespace Kestro::PDV::Vendas
