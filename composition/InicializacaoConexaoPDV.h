#pragma once
// The database side of the program's start-up as the composition wires it:
// the closures the connection module calls back during its start-up
// (InicializarConexaoPDV), and the records one of them hands to the central
// PDV module before the database opens (terminal context, fiscal register
// queries, local persistence, the sale in progress, the cash and shift
// dependencies). Building a record never touches the database; its closures
// do when called. Main thread.
#include <QDateTime>
#include <QString>
#include <functional>

#include "cash/OperacoesPDV.h"
#include "cash/OperacoesTurno.h"
#include "checkout/SelecaoVendaCheckout.h"
#include "composition/ModuloPDV.h"
#include "foundation/config/ConfigFile.h"
#include "foundation/startup/DtmConexao.h"

namespace Kestro::PDV::Composicao {

void CriarContextoTerminalPDV(Infraestrutura::TDtmConexao& conexao, TContextoTerminalPDV& registro);
void CriarConsultaCadastroFiscalPDV(Infraestrutura::TDtmConexao& conexao, TConsultaCadastroFiscalPDV& registro);
void CriarPersistenciaLocalPDV(Infraestrutura::TDtmConexao& conexao, TPersistenciaLocalPDV& registro);
void CriarSessaoComercialPDV(Infraestrutura::TDtmConexao& conexao, Vendas::TSelecaoVendaCheckout& selecao,
                             TSessaoComercialPDV& registro);
Caixa::TDependenciasOperacoesTurno DependenciasDoTurno(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao,
                                                       std::function<QDateTime()> agora);
// `enviarDados` starts a back-office send now (empty while there is no sending module).
Caixa::TDependenciasOperacoesCaixa DependenciasDoCaixa(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao,
                                                       Configuracao::TConfigFile& config,
                                                       std::function<void()> enviarDados);

// Reloads the cash movement, then the current operator becomes that user
// (an unknown user: the code with an empty name).
void DefinirOperadorCaixa(Infraestrutura::TDtmConexao& conexao, int idUsuario);

// What the connection module's start-up needs besides the modules.
struct TOpcoesConexaoPDV {
    Vendas::TSelecaoVendaCheckout* Selecao = nullptr;
    // Starts a back-office send now; may be empty.
    std::function<void()> EnviarDados;
    // Closes the terminal's fiscal day at the turnover (automatic: no
    // operator); empty: the cash register's FecharDia.
    std::function<void(bool automatico)> FecharDia;
    // Runs right before the fiscal set-up, the database open and migrated
    // (the first-run demonstration shop); may be empty.
    std::function<void()> AntesDoFiscal;
};

// Fills the start-up closures over the two modules and runs the connection
// module's start-up with them; returns when it returns.
void InicializarConexaoPDV(Infraestrutura::TDtmConexao& conexao, TDtmPDV& pdv, Configuracao::TConfigFile& config,
                           const TOpcoesConexaoPDV& opcoes);

} // namespace Kestro::PDV::Composicao
