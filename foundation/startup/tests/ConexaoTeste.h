/*
 * Joins a fresh test database, a configuration pointing to it and the module under test, and
 * replaces the module's dialogs, clock and arguments with recorded or settable values. Rows needed
 * at start-up are inserted before Iniciar, which builds the module and runs its initialisation;
 * afterwards the tests read the counters and lists.
 */
#pragma once
// A connection module over a test database, with every screen and service it
// talks to recorded instead of shown.
#include <QStringList>
#include <memory>

#include "foundation/migrations/tests/AmbienteTeste.h"
#include "foundation/startup/DtmConexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

inline TModeloBanco ModeloEsquema() { return ModeloDeScripts(QStringLiteral("esquema"), PastaScriptsEsquema()); }

// Declaration order matters: Config is built from Banco's parameters, so Banco comes first. Modulo
// comes last and is therefore destroyed first, while the state its closures use still exists.
struct TConexaoTeste {
    TBancoTeste Banco;
    TConfiguracaoTeste Config;
    QDate Hoje = QDate(2026, 12, 5);
    QStringList Argumentos;
    QStringList Erros, Avisos;
    int Encerramentos = 0;
    int TelasConexao = 0;
    QStringList Motivos;  // what each settings screen was given to show
    std::function<bool(Kestro::PDV::Configuracao::TConfigFile&)> TelaConexao;  // default: cancel
    std::function<void()> AtualizarEsquema;
    std::unique_ptr<Kestro::PDV::Infraestrutura::TDtmConexao> Modulo;

    explicit TConexaoTeste(const TModeloBanco& modelo = ModeloEsquema())
        : Banco(TBancoTeste::Novo(modelo)), Config(Banco.Parametros()) {}

    // The closures capture this fixture and read its fields when called, so a test may still
    // change Hoje, Argumentos or TelaConexao after the module is built. The fixture must stay at
    // the same address while a module uses them.
    Kestro::PDV::Infraestrutura::TAmbienteConexaoPDV Ambiente() {
        Kestro::PDV::Infraestrutura::TAmbienteConexaoPDV a;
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
        a.Argumentos = [this] { return Argumentos; };
        a.Hoje = [this] { return Hoje; };
        a.CriarPastas = [] {};
        return a;
    }

    // Creates the module and runs the start-up with the given closures.
    Kestro::PDV::Infraestrutura::TDtmConexao& Iniciar(const Kestro::PDV::Infraestrutura::TInicializacaoConexaoPDV& op = {}) {
        // On a repeated start the new module is constructed before the assignment destroys the old
        // one. A test that needs the old connections closed first must reset Modulo itself.
        Modulo = std::make_unique<Kestro::PDV::Infraestrutura::TDtmConexao>(*Config, Ambiente());
        Modulo->Inicializar(op);
        return *Modulo;
    }

    // Uses a connection of its own, so the change reaches the module from outside, as another
    // client's would.
    void Sql(const QString& sql) {
        BancoDados::TConexao c = Banco.Conectar();
        Executar(c, sql);
    }
};

} // namespace Kestro::Teste
