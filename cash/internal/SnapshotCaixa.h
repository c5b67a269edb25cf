#pragma once
// The versioned JSON snapshot of a cash operation kept in
// TB_PDV_CAIXA.DADOS_HISTORICOS, and its reader. The writer is deterministic
// (keys in a fixed order, compact, ASCII with \uXXXX escapes), because a load
// re-writes the snapshot and compares its SHA-256 with the stored signature.
#include <QString>

#include "cash/Movimentos.h"

namespace Kestro::PDV::Caixa::Interno {

[[nodiscard]] QString SnapshotOperacao(const TPedidoOperacaoCaixa& pedido);
// The request held in the snapshot (without ID and key, which live in
// columns); EConvertError for an unreadable or unknown snapshot.
[[nodiscard]] TPedidoOperacaoCaixa LerSnapshotOperacao(const QString& json);

} // namespace Kestro::PDV::Caixa::Interno
