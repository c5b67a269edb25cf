#pragma once
// Product stock (TB_PRODUTO.QT_ESTOQUE) taken by a sale, the outermost
// projection: it takes what the coupon already deducted (from the store's
// knowledge of the coupon, else summed from its items), runs the inner
// projection and then applies only the differences, in ascending product
// order, each checked against the product's balance in blocking mode. A stock row locked by another transaction is retried briefly
// (40 attempts, 50 ms apart) since the store's transactions do not wait.
#include <memory>

#include "sale/store/ProjecaoVenda.h"

namespace Kestro::PDV::Vendas {

class TProjecaoEstoqueVenda final : public IProjecaoVendaTransacional {
public:
    // A null inner projection raises EArgumentNilException "Comercial".
    explicit TProjecaoEstoqueVenda(std::shared_ptr<IProjecaoVendaTransacional> comercial);
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;

    static constexpr int TentativasBloqueio = 40;
    static constexpr int IntervaloBloqueioMs = 50;

private:
    std::shared_ptr<IProjecaoVendaTransacional> FComercial;
};

} // namespace Kestro::PDV::Vendas
