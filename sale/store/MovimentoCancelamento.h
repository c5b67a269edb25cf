#pragma once
// The legacy cash-shift movement of a cancelled sale (TB_CAIXA_TURNO_MOVIMENTO,
// type 'C'): one row per payment means with what it took net of the change it
// gave, on the terminal's open shift when the terminal controls shifts.
#include <QDateTime>
#include <QString>

#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

// `venda` is the sale as it was concluded. Returns the shift ID, 0 without
// shift control. Every refusal is EConflitoVenda ("Troco original sem
// cobertura", "Abra o turno para registrar o cancelamento comercial", ...).
int RegistrarMovimentoCancelamento(TUnidadeTrabalho& unidade, const TDadosVenda& venda, const QString& pedido, int coo,
                                   const QDateTime& emissao);

} // namespace Kestro::PDV::Vendas
