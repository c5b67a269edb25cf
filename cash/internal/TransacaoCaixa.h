#pragma once
// The transaction every cash store runs its changes in, and the terminal
// lock that serialises a terminal's day, shift and cash changes.
#include <QString>

#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Caixa::Interno {

// Read committed, no lock wait; EInvalidOpException `recusa` when the
// connection already runs a transaction (a store never joins the caller's).
[[nodiscard]] BancoDados::TTransacao TransacaoPropria(BancoDados::TConexao& conexao, const QString& recusa);

// Locks the terminal's TB_ECF row (no wait); EArgumentException `ausente` without one.
void TravarTerminal(BancoDados::TTransacao& tx, int terminal, const QString& ausente);

// A legacy open flag ("S", trimmed, any case) in that column of the row.
[[nodiscard]] bool FlagAberto(const BancoDados::TRegistro& registro, const char* coluna);

} // namespace Kestro::PDV::Caixa::Interno
