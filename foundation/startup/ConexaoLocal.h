#pragma once
// Connection parameters of the terminal's local database and of the back
// office, built from the connection sections of the configuration file, the
// named definition "CONEXAO_SERVIDOR_DMC", the session key that lets a
// connection write, and the terminal register TB_ECF.
//
// Where the database lives: with a server (key ip) and a path (key caminho)
// the database text is "ip/porta:caminho" over TCP/IP. Without a server the
// path is opened by the embedded engine in this process. Without a path the
// terminal uses its own default database, DADOS/KESTRO_PDV.FDB beside the
// executable (beside the configuration file, which lives there), through the
// embedded engine: a newcomer needs no server, and the start-up creates that
// file on first use.
//
// Threads: every function may be called from any thread; each caller takes
// its own connection. Nothing here logs or shows the password or the session key.
#include <QString>
#include <functional>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {
class TControleInEx;
}

namespace Kestro::PDV::Infraestrutura {

inline constexpr char NomeConexaoServidorDMC[] = "CONEXAO_SERVIDOR_DMC";
// Session variable (USER_SESSION) that the database expects on a writing connection.
inline constexpr char VariavelChaveSessao[] = "kestro_key";

struct TEnderecoBancoLocal {
    QString Servidor;    // empty: embedded
    int Porta = 3050;
    QString Caminho;     // trimmed; the default database when none is configured
    bool Padrao = false; // the terminal's default database beside the executable

    bool Embarcado() const { return Servidor.isEmpty(); }
    // "%s/%d:%s", or the path alone when embedded.
    QString TextoBanco() const;
};

// <pastaAplicacao>/DADOS/KESTRO_PDV.FDB (pastaAplicacao empty: the executable's folder).
QString CaminhoBancoLocalPadrao(const QString& pastaAplicacao = {});
// The folder of the configuration file: the executable's folder in the program.
QString PastaAplicacaoDe(const Configuracao::TConfigFile& config);

// Where the section points (see the header comment). Reads only the configuration.
TEnderecoBancoLocal EnderecoBancoLocal(const Configuracao::TConfigFile_Conexao& secao, const QString& pastaAplicacao = {});

// Parameters for a server, port and path: WIN1252, connect time-out 5 s, the
// user and password settings of the section. An empty server means embedded.
BancoDados::TParametrosConexao ParametrosConexao(const TEnderecoBancoLocal& endereco,
                                                 const Configuracao::TConfigFile_Conexao& credenciais);

// The parameters of the local (CONEXAO_LOCAL) or back-office (CONEXAO_AUTOMACAO)
// connection. In local validation mode the path must lie inside the
// executable's folder (EInvalidOpException otherwise).
BancoDados::TParametrosConexao ConfigurarConexao(Configuracao::TConfigFile& config, bool local);

// A new local connection, not opened; the caller owns it.
BancoDados::TConexao CriarConexaoLocal(Configuracao::TConfigFile& config);
using TFabricaConexaoLocal = std::function<BancoDados::TConexao()>;

// The session key of the terminal: setting kestro_key of CONEXAO_LOCAL (kept
// with the other secrets, outside the configuration file), default "K7pdv1".
QString ChaveSessaoConfigurada(const Configuracao::TConfigFile& config);
// Sets the session key on an open connection (a short transaction of its own).
void DefinirChaveSessao(BancoDados::TConexao& conexao, const Configuracao::TConfigFile& config);

// Defines "CONEXAO_SERVIDOR_DMC" (not persisted) for the server, path and port
// with the credentials of CONEXAO_LOCAL; an empty path is the default database.
// Applies the local validation check to the path first.
void DefinirConexaoServidorDMC(Configuracao::TConfigFile& config, const QString& servidor, const QString& caminho,
                               int porta);

// Terminal register: update-or-insert of TB_ECF (ECF_ID, TIPO, NUMERO_IP) in a
// transaction of its own (read committed, no wait). Modo 1 is "NFCE", 2
// "NFISCAL". An empty address keeps the stored one. Raises EArgumentNilException
// "Conexao", EArgumentException "Configure o numero do caixa antes de operar.",
// "Numero do caixa excede o cadastro local", "Modo do caixa nao configurado",
// "Endereco do caixa excede o cadastro local", EInvalidOpException
// "Registro do caixa exige transacao propria", and database errors (the row
// is then unchanged). With `controle`, a terminal row that was new is added
// to the row-count control of TB_ECF in the same transaction.
void GravarRegistroTerminal(BancoDados::TConexao* conexao, int terminal, int modo, const QString& endereco,
                            const Fiscal::TControleInEx* controle = nullptr);

// Takes a new connection from the factory, opens it, sets the session key,
// asks for the address and registers the terminal; the connection is closed in
// every case.
void RegistrarTerminalBanco(const TFabricaConexaoLocal& criarConexao, int terminal, int modo,
                            const std::function<QString()>& lerEndereco,
                            const std::function<void(BancoDados::TConexao&)>& definirSessao,
                            const Fiscal::TControleInEx* controle = nullptr);

} // namespace Kestro::PDV::Infraestrutura
