#pragma once
// The column readers and the test of a proven registration that the
// journals of both events share.
#include <QString>

#include "econf/EConf.h"
#include "econf/EConfJSON.h"
#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Fiscal::JournalEConf {

inline double Serial(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? 0 : SerialDeDataHora(l.DataHora(coluna));
}

inline QString TextoOuVazio(const BancoDados::TRegistro& l, const char* coluna) {
    return l.Nulo(coluna) ? QString() : l.Texto(coluna);
}

inline bool Registrado(TTipoRetornoEConf tipo) {
    return tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo;
}

} // namespace Kestro::PDV::Fiscal::JournalEConf
