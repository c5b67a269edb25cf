#pragma once
// What a query cost in records and pages, not in time: what a connection has
// read since it opened, as the engine's monitoring tables count it. A test
// takes the difference around the call it watches.
#include <QString>
#include <cstdint>

#include "foundation/database/Conexao.h"

namespace Kestro::Teste {

// Records of `tabela` read by `conexao` so far; its own short read-only
// transaction (the connection must be without one).
[[nodiscard]] int64_t LeiturasTabela(BancoDados::TConexao& conexao, const QString& tabela);
// Pages (data and index) `conexao` fetched so far; the reading itself adds
// the same few each time.
[[nodiscard]] int64_t PaginasLidas(BancoDados::TConexao& conexao);

} // namespace Kestro::Teste
