/*
 * Chooses a provider for a payment that needs no TEF dialogue and drives it to a result. The
 * provider pair is built anew for each payment, its gateway half going to TProcessarPagamento and
 * its query half to TConciliarPagamento. A new payment takes both steps in one call, while a
 * reloaded one enters at the step its stored state calls for.
 */
#include "payments/ProcessarPagamentoLocal.h"

#include "payments/PagamentoManual.h"
#include "payments/PagamentoPOS.h"
#include "payments/ProcessarPagamento.h"

namespace Kestro::PDV::Pagamentos {

using E = TEstadoPagamento;
using M = TMeioPagamentoVenda;

namespace {

// Both halves point to one object, so whatever it keeps while processing is there when it is
// queried; two make_shared calls would split them.
template <typename T>
TGatewayPagamentoLocal Ambos() {
    auto objeto = std::make_shared<T>();
    return {objeto, objeto};
}

// Must filter before CriarGatewayPagamentoLocal, which gives the manual provider to whatever is
// not mpPOS, other means included.
bool MeioLocal(M meio) { return meio == M::mpPOS || MeioPagamentoManual(meio); }

} // namespace

TGatewayPagamentoLocal CriarGatewayPagamentoLocal(TMeioPagamentoVenda Meio) {
    if (Meio == M::mpPOS) return Ambos<TGatewayPagamentoPOS>();
    return Ambos<TGatewayPagamentoManual>();
}

TResultadoProcessamentoPagamento ConciliarPagamentoLocal(const std::shared_ptr<Vendas::TServicoVendas>& Servico,
                                                         const QString& Venda, const QString& Pagamento,
                                                         const std::shared_ptr<IConsultaPagamento>& Consulta) {
    TConciliarPagamento conciliar(Servico, Consulta);
    return conciliar.Executar(Venda, Pagamento);
}

TResultadoProcessamentoPagamento ProcessarPagamentoVenda(const std::shared_ptr<Vendas::TServicoVendas>& Servico,
                                                         const QString& Venda, const TPedidoPagamento& Pedido) {
    const TGatewayPagamentoLocal gateway = CriarGatewayPagamentoLocal(Pedido.Pagamento.Meio);
    TProcessarPagamento processar(Servico, gateway.Gateway);
    TResultadoProcessamentoPagamento r = processar.Executar(Pedido);
    if (r.Situacao == TSituacaoPagamento::ppConciliacao)
        r = ConciliarPagamentoLocal(Servico, Venda, Pedido.Pagamento.ID, gateway.Consulta);
    return r;
}

void RetomarPagamentosPendentes(const std::shared_ptr<Vendas::TServicoVendas>& Servico, const QString& Venda,
                                const QList<TPagamentoVenda>& Pagamentos) {
    for (const TPagamentoVenda& p : Pagamentos) {
        if (!MeioLocal(p.Meio)) continue;
        const TGatewayPagamentoLocal gateway = CriarGatewayPagamentoLocal(p.Meio);
        // The state comes from the caller's list and is not read again: if RetomarCriado leaves
        // the outcome open, no reconciliation follows in this pass.
        if (p.Estado == E::epCriado) {
            TProcessarPagamento processar(Servico, gateway.Gateway);
            (void)processar.RetomarCriado(Venda, p.ID);
        } else if (p.Estado == E::epEmProcessamento || p.Estado == E::epResultadoDesconhecido) {
            (void)ConciliarPagamentoLocal(Servico, Venda, p.ID, gateway.Consulta);
        }
    }
}

} // namespace Kestro::PDV::Pagamentos
