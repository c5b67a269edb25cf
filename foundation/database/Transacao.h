#pragma once
// A transaction with explicit options, and the scope guard that rolls it back
// unless it was committed.
#include <QString>
#include <initializer_list>
#include <memory>
#include <optional>
#include <utility>

#include "foundation/database/Comando.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Valor.h"

namespace Kestro::BancoDados {

namespace Interno {
struct TTransacaoImpl;
}

enum class TIsolamento {
    LeituraConfirmada,  // read committed, record versions (sees the last committed version)
    Instantaneo,        // snapshot (concurrency): a stable view from the start
    Consistencia,       // table stability (snapshot with table locks)
};

struct TOpcoesTransacao {
    TIsolamento Isolamento = TIsolamento::LeituraConfirmada;
    bool SomenteLeitura = false;
    // Lock wait: std::nullopt waits without limit, 0 is no wait (a locked row
    // fails at once with ConflitoBloqueio), N > 0 waits at most N seconds.
    std::optional<int> EsperaBloqueio = 0;

    // The stores' transaction: read committed, read-write, no wait.
    static TOpcoesTransacao Padrao() { return {}; }
    static TOpcoesTransacao Instantaneo() { return {TIsolamento::Instantaneo, false, 0}; }
    static TOpcoesTransacao Leitura() { return {TIsolamento::LeituraConfirmada, true, 0}; }
    // Read committed that waits for locks (at most `segundos`; nullopt: forever).
    static TOpcoesTransacao ComEspera(std::optional<int> segundos) {
        return {TIsolamento::LeituraConfirmada, false, segundos};
    }
};

// A parameter given by name: {"ID", id}.
using TParametroNomeado = std::pair<QString, TValor>;
using TListaParametros = std::initializer_list<TParametroNomeado>;

// Move-only. The destructor rolls back a transaction that is still active
// (errors ignored), so a unit of work is:
//     TTransacao tx = conexao.IniciarTransacao();
//     tx.Executar("update ... where ID = :ID", {{"ID", id}});
//     tx.Confirmar();
class TTransacao {
public:
    TTransacao();  // inactive
    ~TTransacao();
    TTransacao(TTransacao&&) noexcept;
    TTransacao& operator=(TTransacao&&) noexcept;  // rolls back the transaction it held
    TTransacao(const TTransacao&) = delete;
    TTransacao& operator=(const TTransacao&) = delete;

    bool Ativa() const;
    const TOpcoesTransacao& Opcoes() const;

    void Confirmar();                // commit
    void Desfazer();                 // rollback
    void ConfirmarMantendo();        // commit retaining: stays active with a new snapshot
    void DesfazerMantendo();         // rollback retaining

    // From now until it ends, the transaction keeps each statement that
    // Executar, ExecutarRetornando and the Consultar family prepare, and runs
    // the same text again without preparing it (a listing that repeats the
    // same lookups row after row); a text whose cursor is still open is
    // prepared apart.
    void ManterComandosPreparados();

    // Prepares a statement with named parameters (":NOME"); it runs on this
    // transaction by default and may run on others of the same connection.
    TComando Preparar(const QString& sql);
    // Prepare + execute; the number of rows changed (see TComando::Executar).
    int64_t Executar(const QString& sql, TListaParametros parametros = {});
    // Prepare + execute, returning the output row (RETURNING, EXECUTE PROCEDURE).
    TRegistro ExecutarRetornando(const QString& sql, TListaParametros parametros = {});
    // Opens a cursor.
    [[nodiscard]] TResultado Consultar(const QString& sql, TListaParametros parametros = {});
    // The first row, or nothing; the cursor is closed afterwards.
    [[nodiscard]] std::optional<TRegistro> ConsultarRegistro(const QString& sql, TListaParametros parametros = {});
    // The first column of the first row (null when there is no row).
    [[nodiscard]] TValor ConsultarValor(const QString& sql, TListaParametros parametros = {});
    // GEN_ID of a generator (sequence) whose name comes from the program's own list.
    int64_t ProximoValorGerador(const QString& gerador, int64_t incremento = 1);

    const std::shared_ptr<Interno::TTransacaoImpl>& Impl() const { return FImpl; }
    explicit TTransacao(std::shared_ptr<Interno::TTransacaoImpl> impl);

private:
    TComando Comando(const QString& sql);

    std::shared_ptr<Interno::TTransacaoImpl> FImpl;
};

} // namespace Kestro::BancoDados
