#pragma once
// The NFC-e maintenance window as the checkout opens it: a new context of
// closures over the central module, the connection module and the fiscal
// routines for every opening, and a new historic-document reader.
#include <QWidget>

#include "fiscal_maintenance/telas/TelaManutencaoNFCe.h"

namespace Kestro::PDV::Apresentacao {
class TFrmKestroVevUVU;
}
namespace Kestro::PDV::Infraestrutura {
class TDtmConexao;
}

namespace Kestro::PDV::Composicao {

class TDtmPDV;

// `tela` may be null (no checkout: no open coupon, nothing to follow).
[[nodiscard]] Fiscal::Manutencao::TContextoTelaManutencaoNFCe
CriarContextoManutencaoNFCe(Apresentacao::TFrmKestroVevUVU* tela, TDtmPDV& pdv, Infraestrutura::TDtmConexao& banco);

// The closures of "Resolver pendência" (the supervised corrections and restorations).
void PreencherResolucaoManutencaoNFCe(Fiscal::Manutencao::TContextoTelaManutencaoNFCe& contexto, TDtmPDV& pdv,
                                      Infraestrutura::TDtmConexao& banco);

void AbrirManutencaoNFCe(Apresentacao::TFrmKestroVevUVU* tela, TDtmPDV& pdv, Infraestrutura::TDtmConexao& banco,
                         QWidget* dono);

} // namespace Kestro::PDV::Composicao
