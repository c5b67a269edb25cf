#pragma once
// A real Firebird 3 server on loopback for tests that cover TCP/IP: started
// by the CTest fixture "firebird_server" (tests declared with
// kestro_add_test(... FIXTURES firebird_server)) on a free port, with its own
// configuration root, lock and temporary folders and a private security
// database whose SYSDBA has a throw-away password; the machine's own server
// and its SYSDBA are not touched. A test executable run outside CTest starts
// a server of its own instead, stopped when the process ends.
#include <QString>
#include <memory>
#include <optional>

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

struct TServidorFirebird {
    QString Servidor = QStringLiteral("127.0.0.1");
    int Porta = 0;
    QString Usuario = QStringLiteral("SYSDBA");
    QString Senha;
    qint64 Pid = 0;
    QString Pasta;

    // "127.0.0.1/PORT:caminho"
    QString TextoBanco(const QString& caminho) const;
    BancoDados::TParametrosConexao Parametros(const QString& caminho,
                                              const QString& conjunto = QStringLiteral("WIN1252")) const;
};

// The server of this test run (see above). Raises Kestro::Exception when no
// server can be had.
const TServidorFirebird& ServidorFirebirdTeste();

// A fresh database copied from the template, opened through the server:
// the parameters carry the TCP text, user and password.
BancoDados::TParametrosConexao NovoBancoRemoto(const TModeloBanco& modelo = ModeloVazio());

// For the helper processes a test over the server runs: the environment
// entry that hands them the password, and, in the helper, the connection to
// `banco` ("127.0.0.1/PORT:caminho") with it, opened.
QString SenhaParaAjudante(const BancoDados::TParametrosConexao& p);
std::shared_ptr<BancoDados::TConexao> ConexaoDoAjudante(const char* banco);
// The same connection's parameters, for a helper that opens its own connections.
BancoDados::TParametrosConexao ParametrosDoAjudante(const char* banco);

// Used by the fixture program (and by the fallback above).
QString PastaServidorFirebirdPadrao();
TServidorFirebird IniciarServidorFirebird(const QString& pasta);
// Stops the server recorded in the folder (SIGTERM, then SIGKILL); nothing when none runs.
void PararServidorFirebird(const QString& pasta);
// The server recorded in the folder when its process is alive.
std::optional<TServidorFirebird> LerServidorFirebird(const QString& pasta);

} // namespace Kestro::Teste
