#pragma once
// A crash-point world (testsupport/EstradaPontosFalha.h) over a test fixture
// beside the SEFAZ simulator (its static FSefaz, FBanco, SetUp and
// ParametrosBanco): a simulator of its own, so that the authority's counts
// are this world's alone, and the fixture's database reached through the
// loopback server, shared with the helper process the road runs in.
#include <QStringList>

#include "testsupport/EstradaPontosFalha.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

namespace Kestro::Teste {

template <class TFixture>
class TMundoVendaSefaz : public IMundoEstrada, public TFixture {
public:
    TMundoVendaSefaz() {
        TFixture::FSefaz = new TSimuladorSefaz();
        TFixture::SetUp();
    }
    ~TMundoVendaSefaz() override {
        TFixture::TearDown();
        delete TFixture::FSefaz;
        TFixture::FSefaz = nullptr;
    }
    void TestBody() override {}

protected:
    BancoDados::TParametrosConexao ParametrosBanco() const override {
        return ServidorFirebirdTeste().Parametros(TFixture::FBanco.Caminho());
    }
    // Runs the road's helper with the database first in its arguments and its password in the environment.
    TExecucaoArmada ExecutarAjudante(const QString& programa, const QStringList& argumentos, const QString& ponto) {
        const BancoDados::TParametrosConexao p = ParametrosBanco();
        return ExecutarComPontoFalha(programa, QStringList{p.Banco} + argumentos, ponto, {SenhaParaAjudante(p)});
    }
};

} // namespace Kestro::Teste
