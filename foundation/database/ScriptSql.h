#pragma once
// Runs SQL scripts in the manner of isql.
//
// Syntax: statements end with the terminator (";" until "SET TERM x ;"
// changes it); "--" and "/* */" comments and the terminator inside literals
// or quoted names are skipped. Directives handled by the executor:
//   COMMIT [WORK], ROLLBACK [WORK]   end the transaction (see the rules below)
//   SET AUTODDL ON|OFF (SET AUTO)    commit each DDL statement right after it runs
//   SET TERM x                       change the terminator
//   SET BAIL ON|OFF                  stop at the first error / go on
//   @NAME (a line of its own)        run the script of that name of the same
//                                    run there (a missing name or a call back
//                                    into a script being run fails)
//   SET NAMES, SET SQL DIALECT 3, SET ECHO, LIST, COUNT, STATS, PLAN,
//   PLANONLY, TIME, WARNINGS, HEADING, BLOB, ROWCOUNT, WIDTH  accepted, no effect
// Other isql commands (CONNECT, CREATE DATABASE, SET TRANSACTION, SHOW, INPUT,
// OUTPUT, SHELL, EDIT, HELP, EXIT, QUIT, SET <unknown>) are refused: each
// counts as a failed statement. Everything else goes to the engine as written
// (no named parameters; a script may carry the values of its statements' "?"
// markers, see TScriptSql). A SELECT is run and its rows are read and dropped.
//
// Firebird applies DDL at commit: in one transaction, DML cannot yet use a
// table created earlier in that transaction. Commit rules:
// - Executar(TConexao&): the executor starts its own transaction
//   (Opcoes.Transacao). With AUTODDL ON (the default, as isql) every DDL
//   statement is committed right after it runs; COMMIT and ROLLBACK end the
//   transaction and start the next one. At the end the open work is
//   committed; when the run stops at an error it is rolled back instead.
//   So when statement 3 fails and the run stops, DDL statements 1-2 (AUTODDL
//   ON) or anything before an explicit COMMIT stays, and DML statements 1-2
//   not yet committed are undone. Going on after errors, the failed statement
//   alone is lost (each statement is atomic) and the rest is committed.
// - Executar(TTransacao&): everything runs in the caller's transaction and
//   the caller commits or rolls back. COMMIT/ROLLBACK/AUTODDL become commit
//   or rollback retaining (the caller's transaction stays active). With
//   PermitirConfirmacoes false they are refused instead, so nothing is
//   committed before the caller decides: the migration rule "one step, one
//   transaction".
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "foundation/core/LeituraArquivo.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Transacao.h"

namespace Kestro::BancoDados {

class TConexao;

enum class TTipoSaidaScript {
    Eco,         // the statement about to run (cut to Opcoes.TamanhoEco characters)
    Erro,        // "ERROR: " and the message of a failed statement, then its position
    Comando,     // a directive the executor handled (COMMIT, SET TERM, ...)
    Informacao,  // script start, summary
};

struct TOpcoesScript {
    bool PararNoPrimeiroErro = true;
    bool AutoDDL = true;
    bool PermitirConfirmacoes = true;
    // Characters of a statement echoed; 0 echoes it whole.
    int TamanhoEco = 0;
    // Optional spool log: every output line is appended to this file.
    QString ArquivoSpool;
    // Transaction the executor starts for Executar(TConexao&).
    TOpcoesTransacao Transacao = TOpcoesTransacao::ComEspera(std::nullopt);
    std::function<void(TTipoSaidaScript, const QString&)> AoEscrever;
    // After each statement: how many ran and how many the scripts hold.
    std::function<void(int feitos, int total)> AoProgredir;
};

struct TScriptSql {
    QString Nome;   // shown in messages (a file name)
    QString Texto;
    // Values of the "?" markers of each statement, by its number in the
    // script (Valores[0] for statement 1); a statement past the list, or with
    // an empty list, runs as written. Outside input goes here, never into Texto.
    std::vector<std::vector<TValor>> Valores = {};
};

struct TFalhaScript {
    QString Script;
    int Linha = 0;          // line of the statement's first character, from 1
    int Comando = 0;        // statement number within its script, from 1
    QString Mensagem;
    std::optional<TTipoErroBanco> Tipo;  // empty for a refused directive or a syntax fault
};

struct TResultadoScript {
    int Comandos = 0;       // statements and directives run (failed ones included)
    int Falhas = 0;
    bool Interrompido = false;  // stopped at an error
    std::vector<TFalhaScript> DetalhesFalhas;

    bool Sucesso() const { return Falhas == 0; }
    // Raises EBancoDados (of the first failure's kind, else Outro) with
    // "Falha no comando N (linha L) de NOME: mensagem" when a statement failed.
    void ExigirSucesso() const;
};

class TExecutorScript {
public:
    explicit TExecutorScript(TOpcoesScript opcoes = {});

    // Runs the scripts in order as one script (the terminator carries over).
    TResultadoScript Executar(TConexao& conexao, const std::vector<TScriptSql>& scripts);
    TResultadoScript Executar(TTransacao& transacao, const std::vector<TScriptSql>& scripts);
    // Runs the first script only; the others run where a "@NAME" line calls
    // them. Every script is split before the first statement runs, so the
    // progress total covers the called ones too.
    TResultadoScript ExecutarPrimeiro(TTransacao& transacao, const std::vector<TScriptSql>& scripts);
    TResultadoScript Executar(TConexao& conexao, const QString& texto, const QString& nome = QStringLiteral("script"));
    TResultadoScript Executar(TTransacao& transacao, const QString& texto, const QString& nome = QStringLiteral("script"));

    const TOpcoesScript& Opcoes() const { return FOpcoes; }

private:
    TOpcoesScript FOpcoes;
};

// One item of a parsed script (exposed for tests and tools).
struct TItemScript {
    QString Texto;    // without the terminator, trimmed
    int Linha = 0;
    int Numero = 0;
    QString Erro;     // a syntax fault (unterminated literal or comment)
    QString Chamada;  // for a "@NAME" line: the script it calls
};
// Splits a script into statements, applying SET TERM as it goes (SET TERM
// items are returned too, with their text). A line whose first character
// (blanks aside) is "@" is an item of its own, the call of the script named
// after it (a terminator after the name is dropped), and ends a statement left
// without its terminator. `terminador` is in/out.
std::vector<TItemScript> DividirScript(const QString& texto, QString& terminador);

// The largest script read: hundreds of times the schema's own.
inline constexpr qint64 TamanhoMaximoScript = 16 * 1024 * 1024;

// Reads a script file: UTF-8 or UTF-16 with a byte-order mark, else UTF-8
// when the bytes are valid UTF-8 and `padraoWin1252` is false, else WIN1252.
// A script runs with the database's rights, so it is read only as a file the
// program trusts (LerArquivoConfiavel: a regular file, no link, at most
// TamanhoMaximoScript, it and its folder owned by the program's user or root
// and writable by nobody else). EBancoDados (UsoIndevido) "Nao foi possivel
// ler o script <caminho>: ..." for a refused file.
QString LerArquivoScript(const QString& caminho, bool padraoWin1252 = false);

// Every "UP*.SQL" of a folder, read and in name order (case aside): the
// schema's update chain as a tool or benchmark runs it.
std::vector<TScriptSql> LerScriptsAtualizacao(const QString& pasta);

} // namespace Kestro::BancoDados
