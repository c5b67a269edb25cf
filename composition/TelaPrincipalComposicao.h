#pragma once
// The composition of the checkout window: one builder per record the window
// receives, each filling every member with a closure over the modules it was
// given (not owned: the modules outlive the window). Closures keep no state
// of their own: each call reads the configuration, the modules or the
// database at that moment, so a setting saved later is seen by the next
// call. Building touches neither the database nor the screens. The window's
// operations whose subsystem is not in this build refuse with
// "<operação> indisponivel nesta versao"; what the window calls by itself on
// them does nothing and logs once. Main thread.
#include <memory>
#include <vector>

#include "checkout/TelaPrincipal.h"
#include "composition/Ligacoes.h"
#include "composition/ProgramaPDV.h"

namespace Kestro::PDV::Composicao {

namespace Tela = Apresentacao;

void CriarEstadoVCLTelaPrincipal(QWidget* tela, Tela::TEstadoVCLTelaPrincipal& registro);
void CriarRelogioTelaPrincipal(Tela::TRelogioTelaPrincipal& registro);
void CriarConfiguracaoIntegracaoTela(Configuracao::TConfigFile& config, Tela::TConfiguracaoIntegracaoTela& registro);
void CriarConfiguracaoTerminalTela(Configuracao::TConfigFile& config, Infraestrutura::TDtmConexao& conexao,
                                   Tela::TConfiguracaoTerminalTela& registro);
void CriarRetaguardaTela(Infraestrutura::TDtmConexao& conexao, TDtmAutomacaoImportar& importacao,
                         Configuracao::TConfigFile& config, Tela::TDependenciasRetaguardaTela& registro);
void CriarOperacoesCaixaTela(Infraestrutura::TDtmConexao& conexao, TDtmPDV& pdv, Tela::TOperacoesCaixaTela& registro);
void CriarOperacoesTerminalTela(Infraestrutura::TDtmConexao& conexao, TDtmBancoDadosAtualizacao& atualizacao,
                                TDtmPDV& pdv, Tela::TOperacoesTerminalTela& registro);
void CriarOperacoesFinanceiroTela(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, TDtmAutomacaoImportar& importacao,
                                  Tela::TOperacoesFinanceiroTela& registro);
void CriarOperacoesDocumentosTela(Infraestrutura::TDtmConexao& conexao, TDtmPDV& pdv,
                                  Tela::TOperacoesDocumentosTela& registro);
void CriarOperacoesEdicaoVendaTela(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao,
                                   Vendas::TSelecaoVendaCheckout& selecao, Tela::TOperacoesEdicaoVendaTela& registro);
void CriarOperacoesCatalogoTela(TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao,
                                Tela::TOperacoesCatalogoTela& registro);
void CriarOperacoesDadosTela(Infraestrutura::TDtmConexao& conexao, Configuracao::TConfigFile& config,
                             Tela::TOperacoesDadosTela& registro);
void CriarOperacoesBalancaTela(TDtmPDV& pdv, Tela::TOperacoesBalancaTela& registro);

// The local database as the status screen shows it: server, port and path
// of the shared connection's database text ("host/port:path", else the whole
// text as path) and the schema version; all empty when not connected, an
// empty version when TB_CONTROLE cannot be read.
Tela::TDadosBancoLocalTela DadosBancoLocal(BancoDados::TConexao* conexao);
// The "host/port:path" split of a database text.
void SepararTextoBanco(const QString& banco, QString& servidor, QString& porta, QString& caminho);

// Every record of the window over the program's modules (all of them created).
Tela::TRegistrosTelaPrincipal RegistrosTelaPrincipal(TModulosPDV& modulos, Configuracao::TConfigFile& config,
                                                     QWidget* tela);
// The members the window cannot do without, by name.
std::vector<TLigacao> LigacoesTelaPrincipal(const Tela::TRegistrosTelaPrincipal& registros);

// Creates the window, checks and hands it every record, binds it to the
// central module's fiscal interface and to the selected sale's projection.
// EComposicaoIncompleta when a required member is empty.
std::unique_ptr<QWidget> CriarTelaPrincipalPDV(TModulosPDV& modulos, Configuracao::TConfigFile& config);

} // namespace Kestro::PDV::Composicao
