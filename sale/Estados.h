#pragma once
// States of a sale and of its payments, and the payment transition table.
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

// Ordinals are part of the stored forms and the command signatures.
enum class TEstadoVenda { evEmEdicao = 0, evEmPagamento = 1, evConcluida = 2, evCancelada = 3 };

enum class TEstadoPagamento {
    epCriado = 0,
    epEmProcessamento = 1,
    epResultadoDesconhecido = 2,
    epAprovado = 3,
    epRecusado = 4,
    epCancelamentoPendente = 5,
    epCancelado = 6,
};

// What else is open at a terminal when a reopening is asked.
enum class TOrigemVendaAberta { vaNenhuma = 0, vaVendaComercial = 1, vaCupomLegado = 2 };

// A payment state change outside the transition table.
KESTRO_DECLARAR_EXCECAO(ETransicaoInvalida, Exception);

// Processing, unknown outcome or reversal pending: must be reconciled.
[[nodiscard]] bool PagamentoPendenteConciliacao(TEstadoPagamento estado);

// True for the same state (texts may be rewritten) and the table's moves.
[[nodiscard]] bool TransicaoPagamentoValida(TEstadoPagamento de, TEstadoPagamento para);
// Raises ETransicaoInvalida "Transicao de pagamento invalida: <de> -> <para>".
void ValidarTransicaoPagamento(TEstadoPagamento de, TEstadoPagamento para);

} // namespace Kestro::PDV::Vendas
