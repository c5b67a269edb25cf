#pragma once
// The one exception of the data-access layer. It carries the engine's text and
// codes so that callers decide by kind (Tipo() or the helpers), never by text.
#include <QString>
#include <cstdint>
#include <vector>

#include "foundation/core/Excecao.h"

namespace Kestro::BancoDados {

enum class TTipoErroBanco {
    Outro,
    ConflitoBloqueio,         // lock conflict, update conflict, deadlock, lock time-out
    ViolacaoChaveUnica,       // unique or primary key
    ViolacaoChaveEstrangeira, // foreign key (insert of an orphan or delete of a parent)
    FalhaConexao,             // could not connect, connection lost, database shut down
    ComandoInvalido,          // syntax, unknown table/column/procedure, wrong parameter count
    UsoIndevido,              // detected by this layer: unknown parameter/column, value that
                              // does not fit, use of a closed connection or finished transaction
    TextoForaDoConjunto,      // a text with a character the column's character set cannot
                              // keep (an emoji, CJK text in a WIN1252 database); this layer's
                              // message names the parameter (the field) and the characters
    TempoEsgotado,            // the statement ran past the connection's per-statement time-out
                              // (TParametrosConexao::TempoLimiteComandoMs) and was cancelled
    Interrompido,             // another thread cancelled the statement (TConexao::Interromper)
};

// Mensagem(): a Portuguese summary by kind, a colon and the engine's text
// ("Registro bloqueado por outra transacao: lock conflict on no wait transaction ...").
class EBancoDados : public Kestro::Exception {
public:
    EBancoDados(TTipoErroBanco tipo, const QString& textoMotor, std::vector<intptr_t> codigos = {},
                int sqlCode = 0, QString sqlState = {});

    TTipoErroBanco Tipo() const noexcept { return FTipo; }
    // The engine's own message lines (or this layer's text for UsoIndevido).
    const QString& TextoMotor() const noexcept { return FTextoMotor; }
    // Every ISC code of the status vector, in order (isc_lock_conflict = 335544345, ...).
    const std::vector<intptr_t>& Codigos() const noexcept { return FCodigos; }
    // The first ISC code (the gdscode a PSQL handler sees); 0 when none.
    intptr_t GdsCode() const noexcept { return FCodigos.empty() ? 0 : FCodigos.front(); }
    int SqlCode() const noexcept { return FSqlCode; }
    const QString& SqlState() const noexcept { return FSqlState; }
    bool TemCodigo(intptr_t codigo) const;

    bool ConflitoBloqueio() const noexcept { return FTipo == TTipoErroBanco::ConflitoBloqueio; }
    bool ViolacaoChaveUnica() const noexcept { return FTipo == TTipoErroBanco::ViolacaoChaveUnica; }
    bool ViolacaoChaveEstrangeira() const noexcept { return FTipo == TTipoErroBanco::ViolacaoChaveEstrangeira; }
    bool FalhaConexao() const noexcept { return FTipo == TTipoErroBanco::FalhaConexao; }
    bool ComandoInvalido() const noexcept { return FTipo == TTipoErroBanco::ComandoInvalido; }
    bool TempoEsgotado() const noexcept { return FTipo == TTipoErroBanco::TempoEsgotado; }
    // No row can hold such a text: a search that meets it finds nothing.
    bool TextoForaDoConjunto() const noexcept { return FTipo == TTipoErroBanco::TextoForaDoConjunto; }

    // Summary text of a kind ("Registro duplicado (chave unica ou primaria)").
    static QString ResumoTipo(TTipoErroBanco tipo);

private:
    TTipoErroBanco FTipo;
    QString FTextoMotor;
    std::vector<intptr_t> FCodigos;
    int FSqlCode;
    QString FSqlState;
};

// Classifies an ISC status code list (exposed for tests and for stores that
// read codes kept elsewhere, e.g. in a journal).
TTipoErroBanco ClassificarCodigos(const std::vector<intptr_t>& codigos);

} // namespace Kestro::BancoDados
