#pragma once
// The payment-failure record: a provider failure kept together with the
// request's recovery text as it was before the first failure, so that a
// retried or reconciled payment still finds its provider's data.
// {"versao_falha_pagamento":1,"pedido_original":"...","resposta_original":"...","erro":"..."}
#include <QString>
#include <exception>

namespace Kestro::PDV::Pagamentos {

// True for a JSON object whose "versao_falha_pagamento" is the number 1 and
// whose "pedido_original", "resposta_original" and "erro" are strings.
[[nodiscard]] bool EhFalhaPagamento(const QString& Texto);

// The "pedido_original" of a failure record; any other text unchanged.
// Providers read their own recovery text through it.
[[nodiscard]] QString ExtrairPedidoOriginal(const QString& Texto);

// The record of a failure. A request text that is already a failure record
// is unwrapped (and its answer kept when Resposta is empty), so records never
// nest; the error is cut to its first 2000 characters.
[[nodiscard]] QString RegistrarFalhaPagamento(const QString& Pedido, const QString& Resposta, const QString& Erro);

// "<exception class>: <message>", the error text of a failed provider call.
[[nodiscard]] QString TextoFalhaExcecao(const std::exception& e);

} // namespace Kestro::PDV::Pagamentos
