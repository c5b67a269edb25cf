#pragma once
// TConsultasTurnoFireDAC: IConsultasTurno over the legacy shift, movement,
// coupon and card tables; reads only. Each question takes a new query from
// the factory (on the shared connection) and frees it afterwards.
#include <QDateTime>
#include <functional>
#include <memory>

#include "cash/DadosTurno.h"
#include "foundation/startup/Consulta.h"

namespace Kestro::PDV::Caixa {

using TCriarConsultaTurno = std::function<Infraestrutura::TConsulta()>;

// A user's name by id, empty when unknown.
using TNomeUsuario = std::function<QString(int)>;

[[nodiscard]] std::shared_ptr<IConsultasTurno> CriarConsultasTurno(TCriarConsultaTurno CriarConsulta,
                                                                   TNomeUsuario NomeUsuario,
                                                                   std::function<int()> TerminalAtual,
                                                                   std::function<QDateTime()> Agora);

} // namespace Kestro::PDV::Caixa
