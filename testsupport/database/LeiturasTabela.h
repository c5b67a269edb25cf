#pragma once
// What a query cost in records, not in time: the records a connection has
// read from a table (through an index or not) since it opened, as the
// engine's monitoring tables count them. A test takes the difference around
// the call it watches.
#include <QString>
#include <cstdint>

#include "foundation/database/Conexao.h"

namespace Kestro::Teste {

// Records of `tabela` read by `conexao` so far; its own short read-only
// transaction (the connection must be without one).
[[nodiscard]] int64_t LeiturasTabela(BancoDados::TConexao& conexao, const QString& tabela);

} // namespace Kestro::Teste
