#pragma once
// The cash persistence port over the local database: a port opens its own
// local connection at once (from the composition's factory) and serves each
// operation with one store of the cash register or of the sale core over it.
#include <functional>
#include <memory>

#include "cash/CaixaFireDAC.h"
#include "cash/OperacoesPDV.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Caixa {

// A new local connection (configured like the terminal's, session key set
// or set by the factory; opened here when it is not yet).
using TCriarConexaoCaixa = std::function<BancoDados::TConexao()>;

// The composition's CriarPersistencia. Agora is the terminal's clock
// (empty: the system clock).
[[nodiscard]] std::shared_ptr<IPersistenciaOperacoesCaixa> CriarPersistenciaOperacoesCaixa(TCriarConexaoCaixa CriarLocal,
                                                                                         TRelogioCaixa Agora = {});

} // namespace Kestro::PDV::Caixa
