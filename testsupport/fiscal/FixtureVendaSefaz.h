#pragma once
// A sale fixture beside the suite's SEFAZ simulator: one simulator per test
// suite, its programming cleared and a new store and service before each
// test. Tests using it link the simulator's and the sale store's test
// libraries. A crash-point world over it (MundoVendaSefaz.h) makes the
// terminal fiscal as the README does before the fixture's components, and
// those components come from the terminal's row then.
#include <QString>

#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
} // namespace Kestro::PDV::Fiscal

namespace Kestro::Teste {

class FixtureVendaSefaz : public PDV::Vendas::Teste::FixtureVenda {
protected:
    static void SetUpTestSuite() { FSefaz = new TSimuladorSefaz(); }
    static void TearDownTestSuite() {
        delete FSefaz;
        FSefaz = nullptr;
    }
    void SetUp() override {
        FixtureVenda::SetUp();
        // Another process's world keeps what its simulator was told.
        if (!MundoTomado()) FSefaz->Comando(QStringLiteral("limpar-programacao"));
        PrepararTerminal();
        FLoja = NovaLoja();
    }
    // Before the fixture configures its components and sells.
    virtual void PrepararTerminal() {}
    // `nfe` configured from the terminal's row when a world made it fiscal;
    // false otherwise (the caller configures it at the simulator, Base()).
    virtual bool ComponenteDoTerminal(PDV::Fiscal::TKacNFe&) { return false; }

    // The simulator's address without its service path, as the NF-e
    // component's configuration takes it.
    static QString Base() { return FSefaz->Url().left(FSefaz->Url().lastIndexOf(u'/') + 1); }

    static inline TSimuladorSefaz* FSefaz = nullptr;
};

} // namespace Kestro::Teste
