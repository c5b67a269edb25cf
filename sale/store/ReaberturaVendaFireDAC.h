#pragma once
// The fiscal side of reopening a concluded sale before its NFC-e was sent (or
// closing a REST sale locally), run by the store inside its command
// transaction: the terminal's day and movement, no other open sale, the
// emission queue row and the proof that nothing reached the tax authority;
// then the reopening is recorded, the documents are kept as drafts and reset,
// and the queue row is suspended. Every refusal is EConflitoVenda.
#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

void RegistrarReabertura(TUnidadeTrabalho& unidade, const TPedidoReaberturaVenda& pedido, const TDadosVenda& venda);

} // namespace Kestro::PDV::Vendas
