#pragma once
// A connection to a Firebird 3 database, embedded (a plain file path, opened
// in-process by the embedded engine) or over TCP/IP ("host/port:path" or
// "host:path").
//
// Threads: every database user takes its own TConexao; a connection, its
// transactions, commands and results belong to one thread at a time. There is
// no global connection. Named definitions (DefinicoesConexao.h) only hold the
// parameters.
//
// Outside input never becomes SQL text: values always go as parameters
// (TComando). Identifiers that must vary (a generator name, a table chosen by
// the program) come from a fixed list in the caller's code and pass through
// IdentificadorSql(), which refuses anything that is not a plain identifier.
//
// Embedded engine across processes: the engine runs in ServerMode Super, so a
// database file opened embedded is held exclusively by that process (several
// connections and threads inside it are fine). Another process, or a server,
// trying to open it gets FalhaConexao ("Database already opened with engine
// instance, incompatible with current") until the first process closes its
// last connection or ends; a process that is killed releases the file at once
// and its uncommitted work is undone when the database is next opened. Work
// shared by several processes on one database goes through a Firebird server
// (TCP). A ServerMode SuperClassic configuration (a private firebird.conf
// through the FIREBIRD variable) would let processes share the file embedded,
// but only if every one of them uses the same lock folder; mixing lock folders
// corrupts the database, so it is not used.
// An embedded database is opened with cooperative garbage collection: the old
// record versions a commit leaves are removed by the next transaction that
// meets them, within its own page writes, rather than by a background thread
// writing those pages once more (each write waits for the disk when forced
// writes are on).
// When the process may not write the engine's lock folder (/tmp/firebird on
// Debian, for users outside the firebird group) and FIREBIRD_LOCK is not set,
// the first connection points FIREBIRD_LOCK to a private folder of the user;
// with the exclusive file lock of ServerMode Super this is safe.
#include <QString>
#include <memory>

#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::BancoDados {

namespace Interno {
struct TConexaoImpl;
}

struct TParametrosConexao {
    // Path of the database file (embedded) or "host/port:path", "host:path" (TCP).
    QString Banco;
    QString Usuario = QStringLiteral("SYSDBA");
    QString Senha;
    QString Papel;
    // Connection character set: "WIN1252" (the local database), "ISO8859_1",
    // "UTF8" or "NONE". Texts go in and out as QString whatever it is.
    QString ConjuntoCaracteres = QStringLiteral("WIN1252");
    // Seconds to wait for a server that does not answer; 0 leaves the engine's default.
    int TempoLimiteConexao = 5;
    // Milliseconds a statement (execution or fetch) may run before it is
    // cancelled and fails with TTipoErroBanco::TempoEsgotado; 0: no limit.
    int TempoLimiteComandoMs = 0;
    // Another thread may cancel the running statement (TConexao::Interromper);
    // the connection keeps a watchdog thread for it, as for a time-out.
    bool Interrompivel = false;

    // "%s/%d:%s" with the trimmed path ("127.0.0.1/3050:C:\dados\pdv.fdb").
    static QString TextoBanco(const QString& servidor, int porta, const QString& caminho);
};

// The parts of a database text.
struct TEnderecoBanco {
    bool Remoto = false;
    QString Servidor;  // empty for embedded
    QString Porta;     // as written after "/" (number or service name); empty: default
    QString Caminho;   // path on the server (or local path)

    static TEnderecoBanco Decompor(const QString& banco);
    // "host/port:<nome>" or "host:<nome>" (or nome alone when embedded),
    // e.g. the service manager "service_mgr" of the same server.
    QString ComNome(const QString& nome) const;
};

struct TOpcoesCriacaoBanco {
    int TamanhoPagina = 8192;
    QString ConjuntoCaracteresPadrao = QStringLiteral("WIN1252");
    // Forced writes (each commit reaches the disk). Tests turn it off for speed.
    bool EscritaSincrona = true;
};

class TConexao {
public:
    explicit TConexao(TParametrosConexao parametros);
    // Connection with the parameters of a named definition; raises
    // EBancoDados (UsoIndevido) when the name is not defined.
    static TConexao PorDefinicao(const QString& nome);
    ~TConexao();  // Fechar(), errors ignored
    TConexao(TConexao&&) noexcept;
    TConexao& operator=(TConexao&&) noexcept;
    TConexao(const TConexao&) = delete;
    TConexao& operator=(const TConexao&) = delete;

    // Opens the connection (FalhaConexao when it cannot). Opening an open connection does nothing.
    void Abrir();
    // Rolls back the transactions still active, frees prepared commands and disconnects.
    void Fechar();
    bool Aberta() const;
    // Asks the engine whether the connection still works (FalhaConexao when lost).
    void Verificar();
    // From any thread while the owning one runs a call of this connection:
    // cancels that call, which fails as TTipoErroBanco::Interrompido; nothing
    // when no call runs. Only a connection opened Interrompivel (else nothing);
    // the caller keeps the owner from closing the connection meanwhile.
    void Interromper();
    const TParametrosConexao& Parametros() const;

    // Starts a transaction; the default is the stores' one: read committed
    // with record versions, read-write, no wait.
    TTransacao IniciarTransacao(const TOpcoesTransacao& opcoes = TOpcoesTransacao::Padrao());
    // True while a transaction started on this connection is active. Stores
    // that must run their own transaction test it and raise their own message
    // ("Conclusao exige transacao propria").
    bool EmTransacao() const;
    int TransacoesAtivas() const;

    // Sets a USER_SESSION context variable (RDB$SET_CONTEXT) in a short
    // transaction of its own; the value lives as long as the connection.
    void DefinirVariavelSessao(const QString& nome, const QString& valor);

    // Creates the database file (and detaches). FalhaConexao when the file
    // exists or the folder cannot be written.
    static void CriarBanco(const TParametrosConexao& parametros, const TOpcoesCriacaoBanco& opcoes = {});
    // Turns the database's forced writes on or off (an owner's attachment;
    // other attachments keep the mode they opened with until they reopen).
    static void DefinirEscritaSincrona(const TParametrosConexao& parametros, bool sincrona);
    // Drops the database (it must not be in use by other connections).
    static void ExcluirBanco(const TParametrosConexao& parametros);

    // Internal handle used by the other classes of this layer.
    const std::shared_ptr<Interno::TConexaoImpl>& Impl() const { return FImpl; }

private:
    std::shared_ptr<Interno::TConexaoImpl> FImpl;
};

// Checks that a text is a plain SQL identifier (letters, digits, "_" and "$",
// starting with a letter, at most 31 bytes) and returns it upper-cased and
// quoted for direct use in SQL text. Anything else raises EBancoDados
// (UsoIndevido). Meant for names taken from the program's own fixed lists.
QString IdentificadorSql(const QString& nome);

} // namespace Kestro::BancoDados
