#pragma once
// Rows of TB_PDV_ORIGEM_PENDENCIA that tell the background origins processing
// which back-office DAVs and pre-sales a concluded sale finalises ('F') and
// which pre-sale a cancelled sale gives back ('C'). Run inside the store's
// unit of work; never commit.
#include "sale/DadosVenda.h"
#include "sale/store/UnidadeTrabalho.h"

namespace Kestro::PDV::Vendas {

// The cancelled sale's pre-sale goes back ('C', "PENDENTE", due now), also
// when its row was already confirmed as finalised. DAVs are not given back.
// EVenda "Origem exige a transacao do cancelamento" without a transaction or
// for a sale not cancelled.
void LiberarOrigensCancelamento(TUnidadeTrabalho& unidade, const TDadosVenda& venda);

// One 'F' row per DAV (main, then additional) and pre-sale of the concluded
// sale, unless the row exists already (a sale concluded again after a
// reopening does not queue its origins twice). EVenda "Origem exige a
// transacao da venda", "Fechamento de origem exige venda concluida".
void RegistrarOrigensConclusao(TUnidadeTrabalho& unidade, const TDadosVenda& venda);

} // namespace Kestro::PDV::Vendas
