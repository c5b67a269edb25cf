#pragma once
// The composition of the sale's opening dialog and payment screen: a new
// context per screen over the program's modules (not owned: they outlive the
// screens). The closures read the settings and parameters at each call and
// catch nothing. Main thread.
#include "checkout/TelaPrincipal.h"
#include "composition/ProgramaPDV.h"

namespace Kestro::PDV::Composicao {

[[nodiscard]] Apresentacao::TContextoTelaFechamentoVenda ContextoFechamentoVendaPDV(TModulosPDV& modulos,
                                                                                    Configuracao::TConfigFile& config);
[[nodiscard]] Apresentacao::TContextoTelaAberturaVenda ContextoAberturaVendaPDV(TModulosPDV& modulos,
                                                                                Configuracao::TConfigFile& config);

// The payment intermediary chosen by the operator for a means (the shop's
// state decides whether one is needed); EAbort when the choice is cancelled.
[[nodiscard]] Vendas::TIdentidadeIntermediadorPagamento SelecionarIntermediadorPDV(
    TDtmPDV& pdv, Infraestrutura::TDtmConexao& conexao, Vendas::TMeioPagamentoVenda meio,
    const Vendas::TIdentidadeIntermediadorPagamento& existente, const QString& contexto);

// The closing members of the window that do more than forward: the two
// contexts, the sale's fiscal pendencies, its NFC-e number, the release
// check of a sale left pending, and the query and reopening of the fiscal step.
void CriarFechamentoFiscalCheckoutPDV(TModulosPDV& modulos, Configuracao::TConfigFile& config,
                                      Apresentacao::TFiscalCheckoutPDV& fiscal,
                                      Apresentacao::TOperacoesFechamentoCheckout& operacoes);

} // namespace Kestro::PDV::Composicao
