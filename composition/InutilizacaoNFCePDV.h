#pragma once
// The manual voiding screen as the NFC-e maintenance opens it: its context
// built from the data module and the connection module on every opening.
// Main thread.
#include <QWidget>

#include "composition/ModuloPDV.h"
#include "fiscal_maintenance/telas/TelaInutilizarNFCe.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Composicao {

Fiscal::TContextoTelaInutilizacao ContextoInutilizacaoNFCe(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao);

// Shows the screen modally; its answer is not needed by the caller.
void AbrirInutilizacaoNFCe(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, QWidget* dono = nullptr);

} // namespace Kestro::PDV::Composicao
