#pragma once
// The terminal's fiscal day as the cash register reads it from its movement
// row (TB_ECF_MOVIMENTO: DIA_ABERTO 'S'/'N', DATA_ATUAL).
#include <QDateTime>

namespace Kestro::PDV::Caixa {

struct TEstadoDia {
    int Terminal = 0;
    bool Existe = false; // the terminal has a movement row
    bool Aberto = false; // the fiscal day is open
    QDateTime Movimento; // date of the movement; null when none
};

} // namespace Kestro::PDV::Caixa
