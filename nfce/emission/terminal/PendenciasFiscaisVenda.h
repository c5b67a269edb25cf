#pragma once
// The missing or invalid fiscal data of a sale's items, checked before the
// sale is concluded: one line per item with problems, in item order.
//
// Thread: any. Errors other than unreadable snapshots propagate.
#include <QString>

#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {

// "%d - %s: <notes>." per item (product id and description), joined by line
// breaks; empty when every active item is sound.
[[nodiscard]] QString ListarPendenciasFiscaisVenda(const Vendas::TDadosVenda& venda, int ano,
                                                   const TConsultarNCMFiscal& consultarNCM);

} // namespace Kestro::PDV::Fiscal
