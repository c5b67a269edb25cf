/*
 * Holds the table of allowed payment state changes in one switch, which the throwing check
 * consults, and tells which states still await reconciliation.
 */
#include "sale/Estados.h"

#include <QString>

namespace Kestro::PDV::Vendas {

bool PagamentoPendenteConciliacao(TEstadoPagamento estado) {
    return estado == TEstadoPagamento::epEmProcessamento || estado == TEstadoPagamento::epResultadoDesconhecido ||
           estado == TEstadoPagamento::epCancelamentoPendente;
}

bool TransicaoPagamentoValida(TEstadoPagamento de, TEstadoPagamento para) {
    using E = TEstadoPagamento;
    if (de == para) return true;
    switch (de) {
    case E::epCriado:
        return para == E::epEmProcessamento || para == E::epCancelado;
    case E::epEmProcessamento:
        return para == E::epResultadoDesconhecido || para == E::epAprovado || para == E::epRecusado;
    case E::epResultadoDesconhecido:
        return para == E::epAprovado || para == E::epRecusado || para == E::epCancelamentoPendente ||
               para == E::epCancelado;
    // An approved payment reaches epCancelado only by way of epCancelamentoPendente, and from
    // there it can't go back to epAprovado.
    case E::epAprovado:
        return para == E::epCancelamentoPendente;
    case E::epCancelamentoPendente:
        return para == E::epCancelado;
    // Final states: only the same-state test above accepts them, so a refused payment can't return
    // to processing.
    case E::epRecusado:
    case E::epCancelado:
        return false;
    }
    return false;
}

// The message carries the ordinals: epCriado to epAprovado ends in "0 -> 3".
void ValidarTransicaoPagamento(TEstadoPagamento de, TEstadoPagamento para) {
    if (!TransicaoPagamentoValida(de, para))
        throw ETransicaoInvalida(QStringLiteral("Transicao de pagamento invalida: %1 -> %2")
                                     .arg(static_cast<int>(de))
                                     .arg(static_cast<int>(para)));
}

} // namespace Kestro::PDV::Vendas
