#pragma once
// Header of the legacy coupon (TB_CUPOM) of a sale: created at the sale's
// first projection under the key (terminal, emission time unique per
// terminal) kept in TB_PDV_VENDA.LEGADO_ECF / LEGADO_EMISSAO, and rewritten
// on every write that changes one of its columns. Runs inside the store's
// unit of work; raises EVenda (or the texts below) and the store rolls
// everything back.
#include <QDateTime>
#include <QString>

#include "sale/store/ProjecaoVenda.h"

namespace Kestro::PDV::Vendas {

class TProjecaoCabecalhoCupom final : public IProjecaoVendaTransacional {
public:
    void Salvar(TUnidadeTrabalho& unidade, const TDadosVenda& dados) override;
    [[nodiscard]] QStringList ComandosItem() const override;
};

// Locks the TB_PDV_PEDIDO_TRAVA row of an external order until the sale's
// transaction ends and refuses an order already carried by another coupon
// (EConflitoVenda "Pedido externo ja registrado no terminal %d em %s").
// EInvalidOpException "Pedido integrado exige transacao da venda" without a
// transaction; EArgumentException "Contexto do pedido integrado invalido".
void TravarPedidoIntegrado(TUnidadeTrabalho& unidade, const QString& pedido, int terminal, const QDateTime& emissao);

// After an integrated sale was cancelled: frees its coupon's external order
// (CEGID_TICKET) so the same order can be sold again.
void LiberarTicketPedidoIntegrado(TUnidadeTrabalho& unidade, int terminal, const QString& ticket,
                                  const QDateTime& emissao);

} // namespace Kestro::PDV::Vendas
