#pragma once
// Pieces the regularisation routines over the component share.
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

// The component's environment counted from 1 (1 production, 2 homologation).
inline int AmbienteNumerico(NFe::TKacTipoAmbiente ambiente) { return ambiente == NFe::taProducao ? 1 : 2; }
inline int AmbienteDoComponente(TKacNFe& nfe) { return AmbienteNumerico(nfe.Configuracoes().WebServices().Ambiente); }

} // namespace Kestro::PDV::Fiscal
