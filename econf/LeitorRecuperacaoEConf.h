#pragma once
// Reading back a recovery applied to a send attempt of event 110750, with
// the classified query that proves it: links, evidence hashes, states and
// the return itself are checked before it is trusted.
#include <QString>

#include "econf/EConf.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// In the caller's transaction (EInvalidOpException "Leitura da recuperacao
// EConf exige transacao"). EDatabaseError "Recuperacao EConf nao
// encontrada", "Vinculo da recuperacao EConf diverge da tentativa ou
// consulta", "Hash da evidencia de recuperacao EConf divergente", "Estado ou
// protocolo da recuperacao EConf divergente"; then the return is checked
// against the attempt's prepared request (ConferirRetornoEConf).
[[nodiscard]] TRecuperacaoEConf LerRecuperacaoEConf(BancoDados::TTransacao& tx, const QString& idRecuperacao,
                                                    const TTentativaEConf& tentativa);

} // namespace Kestro::PDV::Fiscal
