#pragma once
// The request of a payment not yet on the sale, as every provider's builder makes it.
#include "payments/PedidoPagamento.h"

namespace Kestro::PDV::Pagamentos::Interno {

inline TPedidoPagamento PedidoCriado(const QString& venda, const QString& pagamento, const QString& chave,
                                     int32_t finalizadora, TMeioPagamentoVenda meio, Currency valor,
                                     const QString& externo, const QString& recuperacao) {
    TPedidoPagamento pedido;
    pedido.Venda = venda;
    TPagamentoVenda& p = pedido.Pagamento;
    p.ID = pagamento;
    p.ChaveComando = chave;
    p.IDFinalizadora = finalizadora;
    p.Meio = meio;
    p.Valor = valor;
    p.Estado = TEstadoPagamento::epCriado;
    p.IdentificacaoExterna = externo;
    p.DadosRecuperacao = recuperacao;
    return pedido;
}

} // namespace Kestro::PDV::Pagamentos::Interno
