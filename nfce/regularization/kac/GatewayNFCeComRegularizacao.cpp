/*
 * Hands the same component to the regularisation base and the NFC-e gateway member, so both share
 * its state.
 */
#include "nfce/regularization/kac/GatewayNFCeComRegularizacao.h"

#include "nfce/queue/emission/EmissaoVendaFireDAC.h"

namespace Kestro::PDV::Fiscal {

TGatewayNFCeComRegularizacao::TGatewayNFCeComRegularizacao(TKacNFe& componente)
    : TRegularizacaoKacNFe(componente), FNFCe(&componente, DadosEmissaoDoDocumento) {}

} // namespace Kestro::PDV::Fiscal
