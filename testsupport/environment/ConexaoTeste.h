#pragma once
// A connection module over a test database, with every screen and service it
// talks to recorded instead of shown.
#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/startup/DtmConexao.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/environment/AmbienteTeste.h"

namespace Kestro::Teste {

struct TConexaoTeste {
    TBancoTeste Banco;
    TConfiguracaoTeste Config;
    QDate Hoje = QDate(2026, 12, 5);
    QStringList Argumentos;
    QStringList Erros, Avisos;
    int Encerramentos = 0;
    int TelasConexao = 0;
    QStringList Motivos; // what each settings screen was given to show
    std::function<bool(Kestro::PDV::Configuracao::TConfigFile&)> TelaConexao; // default: cancel
    std::function<void()> AtualizarEsquema;
    std::unique_ptr<Kestro::PDV::Infraestrutura::TDtmConexao> Modulo;

    explicit TConexaoTeste(const TModeloBanco& modelo = ModeloEsquema());
    explicit TConexaoTeste(const TBancoTeste& banco);
    // Over a database and the configuration folder (of terminal 7) another
    // process of the test made: the key its secrets were saved with.
    TConexaoTeste(const TBancoTeste& banco, const QString& pastaConfig);

    // The closures of the module, recording into the members above.
    Kestro::PDV::Infraestrutura::TAmbienteConexaoPDV Ambiente();
    // Creates the module and runs the start-up with the given closures.
    Kestro::PDV::Infraestrutura::TDtmConexao&
    Iniciar(const Kestro::PDV::Infraestrutura::TInicializacaoConexaoPDV& op = {});
    void Sql(const QString& sql);
};

} // namespace Kestro::Teste
