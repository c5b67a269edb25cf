#pragma once
// The own transaction of every EConf store: writing steps read committed,
// read-write and committed; reading steps in snapshot, read-only and always
// rolled back; neither waits for a lock. The options belong to the
// transaction, so nothing of the connection is left changed.
#include <functional>

#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// EArgumentNilException "Conexao" or "Acao"; EInvalidOpException "Operacao
// exige transacao propria" for a connection with a transaction open (which
// is left as it was). A failing action is rolled back and raised again.
void ExecutarTransacaoEConf(BancoDados::TConexao* conexao, bool escrita,
                            const std::function<void(BancoDados::TTransacao&)>& acao);

} // namespace Kestro::PDV::Fiscal
