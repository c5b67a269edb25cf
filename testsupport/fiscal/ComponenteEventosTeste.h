#pragma once
// The NF-e component of the event and voiding tests (NFC-e, layout 4.00,
// homologation, SP, the shop's test certificate, the published schemas) with
// its query, voiding and event services at a simulator's address for SP and
// SC.
#include <QString>

#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::Teste {

// urlBase: "https://localhost:<port>/ws/".
void ConfigurarComponenteRegularizacao(PDV::Fiscal::TKacNFe& nfe, const QString& urlBase, int tempoLimiteMs = 5000);

} // namespace Kestro::Teste
