#pragma once
// The builders of the records the program hands to the central PDV module
// right after creating it: each fills every member of its record with a
// closure that reads its source at call time (the settings through the
// configuration object, so a saved setting takes effect at the next call).
// Building touches neither the database nor the screens. Main thread.
#include <vector>

#include "composition/Ligacoes.h"
#include "composition/ModuloPDV.h"
#include "foundation/config/ConfigFile.h"

namespace Kestro::PDV::Composicao {

void CriarRelogioModuloPDV(TRelogioModuloPDV& registro);
// The idle counters watch the keyboard and mouse of the whole application
// (an event filter on the QApplication); without one the last input is unknown.
void CriarContadoresOciosidadePDV(TContadoresOciosidadePDV& registro);
void CriarEstadoInterfacePDV(TEstadoInterfacePDV& registro);
// Builds the identity and the two integration closures and hands them to the module.
void ConfigurarIdentidadeEIntegracaoPDV(TDtmPDV& pdv, Configuracao::TConfigFile& config);
void CriarConfiguracaoCatalogoPDV(Configuracao::TConfigFile& config, TConfiguracaoCatalogoPDV& registro);
void CriarConfiguracaoImpressaoPDV(Configuracao::TConfigFile& config, TConfiguracaoImpressaoPDV& registro);
void CriarConfiguracaoSiTefPDV(Configuracao::TConfigFile& config, TConfiguracaoSiTefPDV& registro);
void CriarConfiguracaoFiscalPDV(Configuracao::TConfigFile& config, TConfiguracaoFiscalPDV& registro);

// The members of the module's records it cannot do without, by name (all of
// them once the database start-up has handed over its records).
std::vector<TLigacao> LigacoesModuloPDV(const TDtmPDV& pdv);

} // namespace Kestro::PDV::Composicao
