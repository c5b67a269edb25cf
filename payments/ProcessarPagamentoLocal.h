#pragma once
// How the checkout's payment screen runs the payments that need no TEF
// dialogue (POS receipts typed in and the manual means): the provider chosen
// by means, the generic step, the reconciliation when the step leaves the
// outcome open, and the resumption of what an interruption left unfinished
// when a sale is reloaded. No state and no database access of their own:
// every change is a command of the sale service the caller passes, so a
// repeated call meets the stored state. Main thread; the steps' exceptions
// pass to the caller.
#include <QList>
#include <memory>

#include "payments/PedidoPagamento.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Pagamentos {

// One provider object seen through both ports.
struct TGatewayPagamentoLocal {
    std::shared_ptr<IGatewayPagamento> Gateway;
    std::shared_ptr<IConsultaPagamento> Consulta;
};

// mpPOS: the POS provider; any other means: the manual provider.
[[nodiscard]] TGatewayPagamentoLocal CriarGatewayPagamentoLocal(TMeioPagamentoVenda Meio);

// One reconciliation of the payment through the query port.
TResultadoProcessamentoPagamento ConciliarPagamentoLocal(const std::shared_ptr<Vendas::TServicoVendas>& Servico,
                                                         const QString& Venda, const QString& Pagamento,
                                                         const std::shared_ptr<IConsultaPagamento>& Consulta);

// The generic step with the means' provider, followed at once by one
// reconciliation when it answers ppConciliacao (whose result is returned).
TResultadoProcessamentoPagamento ProcessarPagamentoVenda(const std::shared_ptr<Vendas::TServicoVendas>& Servico,
                                                         const QString& Venda, const TPedidoPagamento& Pedido);

// For each local payment (not SiTef, not mpOutros), in order: an epCriado
// one is processed again, one in processing or of unknown outcome is
// reconciled; the rest is left alone. Stops at the first failure; the
// caller reloads the sale afterwards.
void RetomarPagamentosPendentes(const std::shared_ptr<Vendas::TServicoVendas>& Servico, const QString& Venda,
                                const QList<TPagamentoVenda>& Pagamentos);

} // namespace Kestro::PDV::Pagamentos
