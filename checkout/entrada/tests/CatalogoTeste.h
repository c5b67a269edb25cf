#pragma once
// The register of the fixture sale database completed for the item entry:
// the four fixture products become sellable (tax and production kinds), and
// a small catalogue with EANs, references, weighed goods, a package EAN, an
// inactive product and a product without price; customers for the search.
#include <QString>

#include "checkout/entrada/tests/JanelasTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Teste {

// EANs and codes of the catalogue: 789 rice, 790 milk (a package EAN of 6),
// 123 soap (by unit), 456 cheese (weighed, 24,69/kg), 457 bread (by unit,
// sold at the scale), 458 cheese without price, 126 inactive; 50 and 60 share
// a reference.
inline const QString EANArroz = QStringLiteral("7891000100103");    // product 789, UN 5.49
inline const QString EANCaixaLeite = QStringLiteral("17891000200204");  // product 790 x 6, UN 4.00
inline const QString ReferenciaDupla = QStringLiteral("REF-DUPLA");  // references of 50 and 60

// Also the sale service over the real store whose answers a test can lose,
// and the Brazilian regional settings.
class FixtureEntrada : public Vendas::Teste::FixtureVenda {
protected:
    void SetUp() override;

    std::shared_ptr<TArmazenamentoRespostaPerdida> FPerdida;
    std::shared_ptr<Vendas::TServicoVendas> FServico;
    // One product row (sellable: tax kind T 18 %, production T).
    void Produto(int id, const char* descricao, const char* unidade, const char* preco, const char* pesado = "N",
                 const char* balanca = "N", const char* ativo = "S");
};

} // namespace Kestro::PDV::Teste
