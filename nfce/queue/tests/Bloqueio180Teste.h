#pragma once
// What the rejection-180 block road shares between the test and its helper.
#include <QString>

namespace Kestro::PDV::Fiscal::Teste {

inline const QString CNPJBloqueio180 = QStringLiteral("11222333000181");
inline constexpr int SupervisorBloqueio180 = 2;
inline const QString ChamadoBloqueio180 = QStringLiteral("CHAMADO 4711 - suporte conferiu o CRT");

} // namespace Kestro::PDV::Fiscal::Teste
