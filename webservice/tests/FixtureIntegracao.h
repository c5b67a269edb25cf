/*
 * Gives the HTTP tests a scratch database, a configuration tied to it and a service started on
 * demand. SetUp writes the switch and the token and registers the named connection, so it has to
 * run before Iniciar, which passes the result of Dependencias() to the service. Requests leave
 * through Enviar for the port the service reports, and their effects are read back from the
 * database, the configuration flag or the log. TearDown stops the service before it removes the
 * connection.
 */
#pragma once
// The local web service over a test database and a terminal's configuration
// file: the host listens on a free loopback port with the integration token
// set, its uploads reach the database through CONEXAO_SERVIDOR_DMC.
#include <gtest/gtest.h>

#include <QDir>
#include <QJsonDocument>
#include <QStringList>
#include <memory>
#include <mutex>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/startup/ConexaoLocal.h"
#include "testsupport/database/BancoTeste.h"
#include "testsupport/database/EsquemaTeste.h"
#include "testsupport/environment/AmbienteTeste.h"
#include "webservice/ServidorIntegracao.h"
#include "webservice/tests/ClienteHTTPTeste.h"

namespace Kestro::Teste {

inline const QByteArray TokenTeste = "token-de-teste-0123456789";

class FixtureIntegracao : public ::testing::Test {
protected:
    // Stays above Config, whose initialiser reads Banco.Parametros().
    TBancoTeste Banco = TBancoTeste::Novo(ModeloEsquema());
    TConfiguracaoTeste Config{Banco.Parametros(), 7};
    PDV::Configuracao::TConfigFile& Cfg() { return *Config.Config; }
    std::unique_ptr<PDV::IntegracaoWS::TWebserviceIntegracao> Servico;
    std::mutex MutexLog;
    QStringList Log;

    void SetUp() override {
        Cfg().Integracao().SetUtilizaIntegracaoWS(true);
        Cfg().Integracao().SetTokenIntegracaoWS(QString::fromLatin1(TokenTeste));
        BancoDados::DefinirConexaoNomeada(QLatin1String(PDV::Infraestrutura::NomeConexaoServidorDMC),
                                          Banco.Parametros());
    }
    void TearDown() override {
        // Left to the destructor, the service would outlive Log and MutexLog, which are declared
        // after it and which its logging callback uses.
        Servico.reset();
        BancoDados::RemoverConexaoNomeada(QLatin1String(PDV::Infraestrutura::NomeConexaoServidorDMC));
    }

    virtual PDV::IntegracaoWS::TDependenciasWebservice Dependencias() {
        PDV::IntegracaoWS::TDependenciasWebservice d;
        d.Config = Config.Config.get();
        d.PastaAplicacao = Config.Pasta;
        // A new connection is opened by name on each call, so the definition made in SetUp must
        // still be registered when an upload runs.
        d.Gravacao.CriarConexao = [] {
            BancoDados::TConexao c =
                BancoDados::TConexao::PorDefinicao(QLatin1String(PDV::Infraestrutura::NomeConexaoServidorDMC));
            c.Abrir();
            return c;
        };
        d.Registrar = [this](const QString& linha) {
            std::lock_guard<std::mutex> trava(MutexLog);
            Log << linha;
        };
        return d;
    }

    // Starts the host on a free port.
    void Iniciar() {
        Servico = std::make_unique<PDV::IntegracaoWS::TWebserviceIntegracao>(Dependencias());
        // Port 0 lets the system choose; Porta() then returns the real one.
        Servico->Configurar(true, [] { return 0; });
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(Servico->Ativo());
    }
    int Porta() const { return Servico ? Servico->Porta() : 0; }

    // An empty type or token leaves its header out instead of sending it blank, which is how tests
    // make an anonymous request.
    TRespostaCurl Enviar(QByteArray metodo, const QString& caminho, const QByteArray& corpo = {},
                         const QByteArray& tipo = "application/json", const QByteArray& token = TokenTeste) {
        TPedidoCurl p;
        p.Metodo = std::move(metodo);
        p.Url = UrlLocal(Porta(), caminho);
        p.Corpo = corpo;
        if (!tipo.isEmpty()) p.Cabecalhos << qMakePair(QByteArray("Content-Type"), tipo);
        if (!token.isEmpty()) p.Cabecalhos << qMakePair(QByteArray("Authorization"), "Bearer " + token);
        return Requisitar(p);
    }
    TRespostaCurl Post(const QString& caminho, const QByteArray& corpo) { return Enviar("POST", caminho, corpo); }
    TRespostaCurl Get(const QString& caminho) { return Enviar("GET", caminho, {}, {}); }

    bool Bloqueado() { return Cfg().Integracao().BloqueioComandos(); }
    QStringList Consultar(const QString& sql) { return Isql(Banco.Caminho(), sql); }
    void Sql(const QString& sql) {
        BancoDados::TConexao c = Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(sql);
        tx.Confirmar();
    }
};

// A malformed body or a list gives an empty object, so later lookups yield defaults.
inline QJsonObject ObjetoDe(const QByteArray& corpo) { return QJsonDocument::fromJson(corpo).object(); }

} // namespace Kestro::Teste
