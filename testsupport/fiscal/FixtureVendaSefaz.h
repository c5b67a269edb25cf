#pragma once
// A sale fixture beside the suite's SEFAZ simulator: one simulator per test
// suite, its programming cleared and a new store and service before each
// test. Tests using it link the simulator's and the sale store's test
// libraries.
#include <QString>

#include "testsupport/sale/store/BancoVendaTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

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
        FSefaz->Comando(QStringLiteral("limpar-programacao"));
        FLoja = NovaLoja();
    }

    // The simulator's address without its service path, as the NF-e
    // component's configuration takes it.
    static QString Base() { return FSefaz->Url().left(FSefaz->Url().lastIndexOf(u'/') + 1); }

    static inline TSimuladorSefaz* FSefaz = nullptr;
};

} // namespace Kestro::Teste
