#pragma once
// The non-fiscal cancellation steps of the sale store: the request with the
// photo of the concluded sale, the photo check, the payment proofs and the
// cash movement of the conclusion. All raise EConflitoVenda.
#include <QString>

#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas::Interno {

void RegistrarPedidoNaoFiscal(TUnidadeTrabalho& unidade, const TDadosVenda& antes, const TDadosVenda& novo);
// The preserved photo of the sale's open (or concluded) request, checked.
TDadosVenda ConferirFotografiaNaoFiscal(TUnidadeTrabalho& unidade, const TDadosVenda& venda);
// Only proved refunds may change a payment while the request is open.
void ConferirPagamentosCancelamento(const TDadosVenda& antes, const TDadosVenda& depois, const TDadosVenda& fotografia);
void RegistrarMovimentoNaoFiscal(TUnidadeTrabalho& unidade, const TDadosVenda& fotografia, const QString& pedido);

} // namespace Kestro::PDV::Vendas::Interno
