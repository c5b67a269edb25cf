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
// Only proved refunds may change a payment while the request is open, and
// a SiTef reversal that ended with no refund, which gives the payment its
// original approval back.
void ConferirPagamentosCancelamento(const TDadosVenda& antes, const TDadosVenda& depois, const TDadosVenda& fotografia);
// Every payment of `venda` as the photo holds it (state, identification, recovery data).
[[nodiscard]] bool PagamentosComoNaFotografia(const TDadosVenda& venda, const TDadosVenda& fotografia);
// The change ends the last reversal with no refund and leaves every payment
// as the photo holds it: the request has had no effect and closes so.
[[nodiscard]] bool EncerraPedidoSemEfeito(const TDadosVenda& atual, const TDadosVenda& novo,
                                          const TDadosVenda& fotografia);
void RegistrarMovimentoNaoFiscal(TUnidadeTrabalho& unidade, const TDadosVenda& fotografia, const QString& pedido);

} // namespace Kestro::PDV::Vendas::Interno
