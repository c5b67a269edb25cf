#pragma once
// The pieces of a concluded sale that the NFC-e assembly accepts: an item
// with a full fiscal snapshot and an issuer with a valid state registration.
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "sale/ServicoVendas.h"
#include "sale/Venda.h"

namespace Kestro::Teste {

// An item whose fiscal snapshot serves both the NFC-e assembly and the sale
// store's test tax projection (which reads "orig" and "aliq").
PDV::Vendas::TItemVenda ItemVendaNFCe(const QString& id, const char* quantidade, const char* unitario);

// The test company (CNPJ 11.222.333/0001-81) as issuer in São Paulo or in
// Minas Gerais (the synthetic fixture's state).
PDV::Fiscal::TEmitenteNFCe EmitenteNFCeTeste(bool minasGerais = false);

// A fiscal sale of one such item (2 x 5.00) opened, paid in cash and concluded
// through the sale service, whose store writes its queue row; the commands'
// keys derive from the sale's ID.
void ConcluirVendaNFCe(PDV::Vendas::TServicoVendas& servico, const QString& id, int terminal, int operador);

} // namespace Kestro::Teste
