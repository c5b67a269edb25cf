#pragma once
// Items (TB_CUPOM_ITEM) and grid entries (TB_CUPOM_ITEM_GRADE) of the legacy
// coupon. ID_ITEM is the item's position in the sale from 1; item rows are
// upserted (only those whose values changed) and never deleted; grid rows are
// inserted once and afterwards must match the sale's history.
#include <QDateTime>

#include "sale/store/CabecalhoCupom.h"

namespace Kestro::PDV::Vendas {

class TProjecaoItensCupom final : public IProjecaoVendaTransacional {
public:
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;

private:
    TProjecaoCabecalhoCupom FCabecalho;
};

// Inserts the grid entries not yet projected and checks the stored ones
// (EVenda "Grade projetada diverge do historico comercial", "Grade nao
// pertence ao produto do item", "Grade exige a transacao da venda").
void ProjetarGrades(TUnidadeTrabalho& unidade, const TDadosVenda& dados, const QDateTime& emissao);

} // namespace Kestro::PDV::Vendas
