#pragma once
// The modules of the back-office exchange (master-data import and the
// integration module that runs the sending rounds and the loads), built over
// the program's settings, and the local integration web service's host
// (webservice/ServidorIntegracao.h). Main thread.
#include <QLabel>
#include <functional>
#include <memory>

#include "backoffice/ModuloIntegracao.h"
#include "backoffice/import/ModuloImportacao.h"
#include "foundation/config/ConfigFile.h"
#include "webservice/ServidorIntegracao.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::Composicao {

using IntegracaoRetaguarda::TDtmAutomacaoImportar;
using IntegracaoRetaguarda::TDtmIntegracao;

// The row-count control of the fiscal tables with this installation's salt.
[[nodiscard]] std::shared_ptr<const Fiscal::TControleInEx> CriarControleInExPDV(Configuracao::TConfigFile& config);
// The local (remoto false) or back-office parameters from the settings, read
// at each call.
[[nodiscard]] IntegracaoRetaguarda::TCapturarParametros CapturaConexoesPDV(Configuracao::TConfigFile& config);
// The shared import: the program's log, settings and secrets (session key,
// back-office password key); connections read from the settings at each load.
[[nodiscard]] std::unique_ptr<TDtmAutomacaoImportar>
CriarImportacaoPDV(Configuracao::TConfigFile& config, std::shared_ptr<const Fiscal::TControleInEx> controle);
// The integration module's readers and logs over the program's settings.
[[nodiscard]] IntegracaoRetaguarda::TDisponibilidadeIntegracao
DisponibilidadeIntegracaoPDV(Configuracao::TConfigFile& config);
// Hands the integration module its five closures: the sending round, the
// import on the calling thread, the parameter reload, the capture of the
// connections and the detached import for the background load.
void ConfigurarOperacoesRetaguarda(TDtmIntegracao& integracao, TDtmAutomacaoImportar& importacao,
                                   std::function<void()> recarregarParametros, Configuracao::TConfigFile& config);
// The product's picture from the back office into `imagem`, when the
// settings allow pictures and name a back office; false otherwise.
bool CarregarImagemProdutoPDV(TDtmAutomacaoImportar& importacao, Configuracao::TConfigFile& config, int produto,
                              QLabel* imagem);

// The host of the local REST service.
using IntegracaoWS::TWebserviceIntegracao;

} // namespace Kestro::PDV::Composicao
