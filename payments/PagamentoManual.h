#pragma once
// Manual payments: cash, manual PIX, cheque, food voucher, store credit with
// its instalments and cards registered by hand. The operator's confirmation
// at the checkout is the whole authorisation; the request carries it as the
// versioned record
//   {"origem":"PAGAMENTO_MANUAL","versao":1,"meio":0,"valor":"10","confirmado":true}
// with "parcelas":[{"valor":"33.33","vencimento":<day number>},...] for
// store credit. Everything here raises EVenda (EValorVenda for an amount
// that is no valid sale amount) and changes nothing.
#include <QList>

#include "payments/PedidoPagamento.h"
#include "sale/store/FinalizadorasCupom.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::TParcelaCrediario;

// cash, manual PIX, cheque, food voucher, store credit, manual credit and debit card.
[[nodiscard]] bool MeioPagamentoManual(TMeioPagamentoVenda Meio);

// The request of a manual payment (no intermediary, no external identity).
// Instalments are written only for store credit and read back before the
// request is returned, so missing or diverging ones never leave here.
[[nodiscard]] TPedidoPagamento CriarPedidoPagamentoManual(const QString& Venda, const QString& Pagamento,
                                                          const QString& Chave,
                                                          const QList<TParcelaCrediario>& Parcelas, Currency Valor,
                                                          TMeioPagamentoVenda Meio, int32_t Finalizadora);
// The checkout's request: GerarChave gives the payment identity, then the command key.
[[nodiscard]] TPedidoPagamento CriarPedidoPagamentoManualCheckout(const QString& Venda, int32_t Finalizadora,
                                                                  TMeioPagamentoVenda Meio,
                                                                  const QList<TParcelaCrediario>& Parcelas,
                                                                  const TGerarIdentidade& GerarChave, Currency Valor);

// The checked instalments of a store-credit payment (through a failure
// record too). Fits the sale store's TParcelasCrediario closure.
[[nodiscard]] QList<TParcelaCrediario> ParcelasCrediario(const TPagamentoVenda& Pagamento);

// The provider of every manual means: approves a payment whose record
// matches it, on the first call and on every query. No state.
class TGatewayPagamentoManual final : public IGatewayPagamento, public IConsultaPagamento {
public:
    TResultadoGatewayPagamento Executar(const TPedidoPagamento& Pedido) override;
    TResultadoGatewayPagamento Consultar(const TPedidoPagamento& Persistido) override;
};

} // namespace Kestro::PDV::Pagamentos
