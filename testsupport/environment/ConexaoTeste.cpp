/*
 * Supplies a connection module with closures that count and store its requests, then builds and
 * starts it over the test database. Ambiente makes the closures and Iniciar uses them.
 */
#include "testsupport/environment/ConexaoTeste.h"

namespace Kestro::Teste {

using namespace Kestro::PDV::Infraestrutura;

// Banco is declared before Config, so its parameters are ready when Config reads them.
TConexaoTeste::TConexaoTeste(const TModeloBanco& modelo)
    : Banco(TBancoTeste::Novo(modelo)), Config(Banco.Parametros()) {}

TConexaoTeste::TConexaoTeste(const TBancoTeste& banco) : Banco(banco), Config(Banco.Parametros()) {}

TConexaoTeste::TConexaoTeste(const TBancoTeste& banco, const QString& pastaConfig)
    : Banco(banco), Config(Banco.Parametros(), 7, pastaConfig) {}

// The closures capture this, so the fixture must stay at its address while the module lives.
TAmbienteConexaoPDV TConexaoTeste::Ambiente() {
    TAmbienteConexaoPDV a;
    a.ConfigurarConexaoLocal = [this](Kestro::PDV::Configuracao::TConfigFile& c, const QString& motivo) {
        ++TelasConexao;
        Motivos << motivo;
        return TelaConexao ? TelaConexao(c) : false;
    };
    a.MostrarErro = [this](const QString& m) { Erros << m; };
    a.MostrarAviso = [this](const QString& titulo, const QString& m) { Avisos << titulo + QStringLiteral("|") + m; };
    a.SolicitarEncerramento = [this] { ++Encerramentos; };
    a.AtualizarEsquema = [this] {
        if (AtualizarEsquema) AtualizarEsquema();
    };
    // Read when called: a test may change Argumentos or Hoje after Iniciar.
    a.Argumentos = [this] { return Argumentos; };
    a.Hoje = [this] { return Hoje; };
    a.CriarPastas = [] {};
    return a;
}

TDtmConexao& TConexaoTeste::Iniciar(const TInicializacaoConexaoPDV& op) {
    // A second call replaces the module, ending references returned earlier.
    Modulo = std::make_unique<TDtmConexao>(*Config, Ambiente());
    Modulo->Inicializar(op);
    return *Modulo;
}

void TConexaoTeste::Sql(const QString& sql) {
    BancoDados::TConexao c = Banco.Conectar();
    Executar(c, sql);
}

} // namespace Kestro::Teste
