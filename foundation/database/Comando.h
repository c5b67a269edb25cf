#pragma once
// A prepared statement: prepared once, executed many times, on any
// transaction of its connection.
//
// Parameters are named ":NOME" (case-insensitive; the same name may appear
// several times) or positional "?"; ":NOME" inside literals, quoted names and
// comments is left alone. Statements that begin with CREATE, ALTER, RECREATE,
// DROP, DECLARE, COMMENT, GRANT, REVOKE or EXECUTE BLOCK are sent as written,
// since their PSQL bodies use ":variavel" themselves (EXECUTE BLOCK takes "?").
//
// Values are converted at the edge: texts are sent in UTF-8 and the engine
// transliterates them to the column's character set (a character the column
// cannot hold is an error, never a silent "?"); money and decimals keep every
// digit, and a value with more decimals than the column raises UsoIndevido
// instead of being rounded.
#include <QString>
#include <QStringList>
#include <memory>

#include "foundation/database/Resultado.h"
#include "foundation/database/Valor.h"

namespace Kestro::BancoDados {

class TConexao;
class TTransacao;

namespace Interno {
struct TComandoImpl;
struct TTransacaoImpl;
}

enum class TTipoComando { Outro, Consulta, Insercao, Atualizacao, Exclusao, DDL, Procedimento, Gerador };

// How the statement text is read: with ":NOME" parameters (the rule above),
// or exactly as written (scripts; only "?" are parameters).
enum class TTextoSql { ParametrosNomeados, Literal };

class TComando {
public:
    TComando();  // empty
    // Prepares on the connection (a short read-only transaction is used for the
    // preparation); it must then run with an explicit transaction.
    TComando(TConexao& conexao, const QString& sql, TTextoSql texto = TTextoSql::ParametrosNomeados);
    // Prepares on the transaction, which becomes the default one.
    TComando(TTransacao& transacao, const QString& sql, TTextoSql texto = TTextoSql::ParametrosNomeados);
    ~TComando();
    TComando(TComando&&) noexcept;
    TComando& operator=(TComando&&) noexcept;
    TComando(const TComando&) = delete;
    TComando& operator=(const TComando&) = delete;

    // Parameter values stay set between executions until changed or cleared.
    void Definir(const QString& nome, const TValor& valor);
    // Positional parameter, 0-based (for statements written with "?").
    void Definir(int indice, const TValor& valor);
    void DefinirNulo(const QString& nome) { Definir(nome, TValor()); }
    void LimparParametros();
    int QuantidadeParametros() const;
    // Upper-cased names in order of first appearance (empty for "?" statements).
    QStringList NomesParametros() const;

    // Runs the statement. Returns the rows changed by INSERT/UPDATE/DELETE/
    // MERGE/UPDATE OR INSERT; for a SELECT the first row is fetched into
    // Retorno() (this is how "SELECT ... WITH LOCK" of one row locks it) and
    // the result is 1 or 0; for other statements 0. Output values of
    // RETURNING and EXECUTE PROCEDURE are in Retorno().
    int64_t Executar();
    int64_t Executar(TTransacao& transacao);
    const TRegistro& Retorno() const;

    // Opens a cursor (a previous cursor of this command is closed first).
    TResultado Abrir();
    TResultado Abrir(TTransacao& transacao);

    TTipoComando Tipo() const;
    bool TemCursor() const;
    const QString& Sql() const;
    bool Preparado() const;

private:
    friend class TTransacao;
    explicit TComando(std::shared_ptr<Interno::TComandoImpl> impl);
    int64_t Executar(const std::shared_ptr<Interno::TTransacaoImpl>& transacao);
    TResultado Abrir(const std::shared_ptr<Interno::TTransacaoImpl>& transacao);

    std::shared_ptr<Interno::TComandoImpl> FImpl;
};

} // namespace Kestro::BancoDados
