#pragma once
// Date-times as the stored forms count them: milliseconds of local wall-clock
// time since 30 December 1899 00:00 (the original date-time's day zero).
#include <QDateTime>
#include <cstdint>

namespace Kestro::PDV::Vendas {

// A null QDateTime counts as 0 and 0 reads back as a null QDateTime, so an
// unset moment (a sale not cancelled) survives a round trip.
[[nodiscard]] int64_t DataHoraParaMs(const QDateTime& momento);
[[nodiscard]] QDateTime MsParaDataHora(int64_t ms);

} // namespace Kestro::PDV::Vendas
