#pragma once
// An NF-e component set up as the terminal sets it for NFC-e (SP,
// homologation, CSC, the test company's certificate, the test CA trusted)
// with its authorisation, query, voiding and event services at a simulator's
// address.
#include <QString>

#include "nfce/document/FusoHorarioUF.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::Teste {

// urlBase: "https://localhost:<port>/ws/" of a simulator, or an address
// nobody answers. Files are not saved; the schemas are PL_009's unless a
// folder is given. Times on the state's clock, as the terminal's set-up puts
// them, unless another mode is given.
void ConfigurarComponenteNFCeTeste(PDV::Fiscal::TKacNFe& nfe, const QString& urlBase, int tempoLimiteMs,
                                   PDV::Fiscal::NFe::TTimeZoneModoDeteccao fuso = PDV::Fiscal::NFe::tzPCN,
                                   const QString& pastaSchemas = {});

} // namespace Kestro::Teste
