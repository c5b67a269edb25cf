#pragma once
// The fiscal tables at the checkout window: the IBPT table's update (the
// action "Atualizar tabela IBPT" with its dialog, the obtain and store
// closures) and the CEST import of the window's first show. Main thread.
#include <QString>

#include "checkout/TelaPrincipal.h"
#include "composition/ModuloPDV.h"
#include "fiscal_maintenance/DadosIBPT.h"
#include "fiscal_maintenance/OrigemTabelaIBPT.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/migrations/AtualizacaoBanco.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Composicao {

// The update service as the terminal reaches it: the base address of the
// configuration file's [IBPT] EnderecoServico, the proxy and the further
// trusted authorities of the interactive NF-e component's HTTPS settings.
Fiscal::TServicoTabelaIBPT ServicoTabelaIBPTPDV(TDtmPDV& pdv, Configuracao::TConfigFile& config);

// GravarIBPT of the window: the whole table on a new local connection.
Fiscal::TGravarTabelaIBPT GravarTabelaIBPTPDV(Infraestrutura::TDtmConexao& conexao);

// ImportarTabelaCEST of the window: RECEBER/TAB_CEST.txt of the application
// folder through the update module's script runner, its output in the
// update log.
std::function<void()> ImportarTabelaCESTPDV(TDtmBancoDadosAtualizacao& atualizacao,
                                            Infraestrutura::TDtmConexao& conexao);

// The window's action: the update dialog, modally, over the company's state,
// the service's version, the IBPT folder and the window's GravarIBPT.
// Failures go to the window's exception handler.
void DefinirAcaoTabelaIBPT(Apresentacao::TFrmKestroVevUVU& janela, TDtmPDV& pdv, Configuracao::TConfigFile& config);

} // namespace Kestro::PDV::Composicao
