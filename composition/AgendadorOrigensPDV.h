#pragma once
// The back office's origins scheduler (pending pre-sale cancellations and
// origin steps) behind the central module's scheduler port. Started only when
// the terminal has a back office configured; otherwise the module's absent
// behaviour (logged once).
#include "composition/ServicosExternosPDV.h"

namespace Kestro::PDV::Configuracao {
class TConfigFile;
}

namespace Kestro::PDV::Composicao {

// A factory for TServicosExternosPDV::CriarAgendadorOrigens; `config` (null:
// the program's global one) must outlive the module.
[[nodiscard]] TCriarAgendadorPDV CriarAgendadorOrigensPDV(Configuracao::TConfigFile* config = nullptr);

} // namespace Kestro::PDV::Composicao
