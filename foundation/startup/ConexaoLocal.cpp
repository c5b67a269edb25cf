/*
 * Turns the terminal's configuration into database connection parameters and records the terminal
 * in TB_ECF. A configuration section becomes an address, an empty local path is replaced by the
 * default file, the path is validated, and credentials are then joined to the address. The same
 * address rules serve the local connection and the named server connection. Registration opens a
 * connection, optionally prepares its session, and writes the terminal row in a transaction of its
 * own.
 */
#include "foundation/startup/ConexaoLocal.h"

#include "foundation/tablecontrol/ControleInclusaoExclusao.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/config/ModoValidacaoLocal.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/log/DiretoriosAplicativo.h"

namespace Kestro::PDV::Infraestrutura {

using BancoDados::TConexao;
using BancoDados::TParametrosConexao;
using Configuracao::TConfigFile;
using Configuracao::TConfigFile_Conexao;

namespace {

// The value shipped with the program; a terminal may set its own (the same everywhere it writes).
const QString ChaveSessaoPadrao = QStringLiteral("K7pdv1");

// Server and path are trimmed, so a path of blanks counts as empty when EnderecoBancoLocal tests
// it.
TEnderecoBancoLocal EnderecoDaSecao(const TConfigFile_Conexao& secao) {
    TEnderecoBancoLocal e;
    e.Servidor = secao.Ip().trimmed();
    e.Porta = secao.Porta();
    e.Caminho = secao.Caminho().trimmed();
    return e;
}

} // namespace

// An embedded database is addressed by its bare path; otherwise server and port are combined with
// it.
QString TEnderecoBancoLocal::TextoBanco() const {
    if (Embarcado()) return Caminho;
    return TParametrosConexao::TextoBanco(Servidor, Porta, Caminho);
}

// An empty folder means the application's directory. For example, "/opt/pdv" gives
// "/opt/pdv/DADOS/KESTRO_PDV.FDB", with or without a trailing slash.
QString CaminhoBancoLocalPadrao(const QString& pastaAplicacao) {
    QString pasta = pastaAplicacao.isEmpty() ? DiretorioAplicativoPDV() : pastaAplicacao;
    if (!pasta.endsWith(QLatin1Char('/'))) pasta += QLatin1Char('/');
    return QDir::cleanPath(pasta + QStringLiteral("DADOS/KESTRO_PDV.FDB"));
}

// The folder holding the configuration file is taken as the application folder, so the default
// database follows that file.
QString PastaAplicacaoDe(const TConfigFile& config) { return QFileInfo(config.FileName()).absolutePath(); }

TEnderecoBancoLocal EnderecoBancoLocal(const TConfigFile_Conexao& secao, const QString& pastaAplicacao) {
    TEnderecoBancoLocal e = EnderecoDaSecao(secao);
    if (e.Caminho.isEmpty()) {
        // No database configured: the terminal's own file, never a server's.
        e.Servidor.clear();
        e.Caminho = CaminhoBancoLocalPadrao(pastaAplicacao);
        // Padrao tells ConfigurarConexao that the path was filled in here and still has to be
        // validated.
        e.Padrao = true;
    }
    return e;
}

// Address and credentials come separately: just the user and password are read from the section,
// so one section's login can serve another address.
TParametrosConexao ParametrosConexao(const TEnderecoBancoLocal& endereco, const TConfigFile_Conexao& credenciais) {
    TParametrosConexao p;
    p.Banco = endereco.TextoBanco();
    p.Usuario = credenciais.Usuario();
    p.Senha = credenciais.Senha();
    p.ConjuntoCaracteres = QStringLiteral("WIN1252");
    p.TempoLimiteConexao = 5;
    return p;
}

TParametrosConexao ConfigurarConexao(TConfigFile& config, bool local) {
    TConfigFile_Conexao& secao = local ? config.ConexaoLocal() : config.ConexaoAutomacao();
    // An empty path is the default database beside the executable, checked below.
    if (!secao.Caminho().isEmpty()) ValidarCaminhoBancoValidacao(secao.Caminho());
    // The default file applies to the local connection alone; an automation section with no path
    // keeps it empty.
    const TEnderecoBancoLocal endereco = local ? EnderecoBancoLocal(secao, PastaAplicacaoDe(config)) : EnderecoDaSecao(secao);
    if (local && endereco.Padrao) ValidarCaminhoBancoValidacao(endereco.Caminho);
    return ParametrosConexao(endereco, secao);
}

TConexao CriarConexaoLocal(TConfigFile& config) { return TConexao(ConfigurarConexao(config, true)); }

// A key that is present but empty counts as unset and also yields the default.
QString ChaveSessaoConfigurada(const TConfigFile& config) {
    const QString valor = config.ReadString(QStringLiteral("CONEXAO_LOCAL"), QLatin1String(VariavelChaveSessao), ChaveSessaoPadrao);
    return valor.isEmpty() ? ChaveSessaoPadrao : valor;
}

void DefinirChaveSessao(TConexao& conexao, const TConfigFile& config) {
    conexao.DefinirVariavelSessao(QLatin1String(VariavelChaveSessao), ChaveSessaoConfigurada(config));
}

// Follows the same empty-path rule as the local database, but takes server, path and port from the
// caller and the login from the local section. The path is filled in before validation, so one
// check covers both cases.
void DefinirConexaoServidorDMC(TConfigFile& config, const QString& servidor, const QString& caminho, int porta) {
    TEnderecoBancoLocal e;
    e.Servidor = servidor.trimmed();
    e.Porta = porta;
    e.Caminho = caminho.trimmed();
    if (e.Caminho.isEmpty()) {
        e.Servidor.clear();
        e.Caminho = CaminhoBancoLocalPadrao(PastaAplicacaoDe(config));
        e.Padrao = true;
    }
    ValidarCaminhoBancoValidacao(e.Caminho);
    BancoDados::DefinirConexaoNomeada(QLatin1String(NomeConexaoServidorDMC), ParametrosConexao(e, config.ConexaoLocal()));
}

// Arguments are checked before the transaction starts, so a rejected call writes nothing.
// Terminals 1 to 32767 are accepted, and modo must be 1 or 2. A null controle skips the inclusion
// record.
void GravarRegistroTerminal(TConexao* conexao, int terminal, int modo, const QString& endereco,
                            const Fiscal::TControleInEx* controle) {
    if (!conexao) throw EArgumentNilException(QStringLiteral("Conexao"));
    if (terminal <= 0) throw EArgumentException(QStringLiteral("Configure o numero do caixa antes de operar."));
    if (terminal > 32767) throw EArgumentException(QStringLiteral("Numero do caixa excede o cadastro local"));
    QString tipo;
    if (modo == 1)
        tipo = QStringLiteral("NFCE");
    else if (modo == 2)
        tipo = QStringLiteral("NFISCAL");
    else
        throw EArgumentException(QStringLiteral("Modo do caixa nao configurado"));
    const QString ip = endereco.trimmed();
    // The limit applies after trimming: 30 characters pass, 31 are refused.
    if (ip.size() > 30) throw EArgumentException(QStringLiteral("Endereco do caixa excede o cadastro local"));
    // The commit below must cover this registration alone, so a caller's open transaction is
    // refused.
    if (conexao->EmTransacao()) throw EInvalidOpException(QStringLiteral("Registro do caixa exige transacao propria"));

    BancoDados::TTransacao tx = conexao->IniciarTransacao(BancoDados::TOpcoesTransacao::Padrao());
    // This has to be asked before the write, because afterwards the row exists either way and a
    // new terminal could not be told from an updated one.
    const bool novo = controle && !tx.ConsultarRegistro(QStringLiteral("select 1 from TB_ECF where ECF_ID = :ID"),
                                                        {{QStringLiteral("ID"), terminal}});
    // With no address, NUMERO_IP is left out of the statement, so an address already stored for
    // the terminal is kept instead of being blanked.
    if (ip.isEmpty())
        tx.Executar(QStringLiteral("update or insert into TB_ECF (ECF_ID, TIPO) values (:ID, :TIPO) matching (ECF_ID)"),
                    {{QStringLiteral("ID"), terminal}, {QStringLiteral("TIPO"), tipo}});
    else
        tx.Executar(QStringLiteral("update or insert into TB_ECF (ECF_ID, TIPO, NUMERO_IP) values (:ID, :TIPO, :IP) "
                                   "matching (ECF_ID)"),
                    {{QStringLiteral("ID"), terminal}, {QStringLiteral("TIPO"), tipo}, {QStringLiteral("IP"), ip}});
    // The inclusion is recorded in the same transaction and before the commit, so the new row and
    // its record are confirmed together. Updating an existing terminal records nothing.
    if (novo) controle->RegistrarInclusoes(tx, QStringLiteral("TB_ECF"), 1);
    tx.Confirmar();
}

// The session is set up after opening and before the write, so the statements run with its
// variables in place. definirSessao and lerEndereco may be empty; without lerEndereco the address
// is empty and the stored one stays. criarConexao is called unconditionally and must be set. The
// connection lives just for this call.
void RegistrarTerminalBanco(const TFabricaConexaoLocal& criarConexao, int terminal, int modo,
                            const std::function<QString()>& lerEndereco,
                            const std::function<void(TConexao&)>& definirSessao,
                            const Fiscal::TControleInEx* controle) {
    TConexao conexao = criarConexao();
    conexao.Abrir();
    if (definirSessao) definirSessao(conexao);
    GravarRegistroTerminal(&conexao, terminal, modo, lerEndereco ? lerEndereco() : QString(), controle);
}

} // namespace Kestro::PDV::Infraestrutura
