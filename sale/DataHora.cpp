/*
 * Converts between QDateTime and a signed millisecond count by splitting the local date and time
 * into a Julian day difference and a time of day.
 */
#include "sale/DataHora.h"

namespace Kestro::PDV::Vendas {

namespace {

constexpr int64_t MsPorDia = 86400000;

int64_t DiaZero() { return QDate(1899, 12, 30).toJulianDay(); }

} // namespace

int64_t DataHoraParaMs(const QDateTime& momento) {
    if (!momento.isValid()) return 0;
    const QDateTime local = momento.toLocalTime();
    const int64_t dias = local.date().toJulianDay() - DiaZero();
    return dias * MsPorDia + local.time().msecsSinceStartOfDay();
}

QDateTime MsParaDataHora(int64_t ms) {
    if (ms == 0) return {};
    int64_t dias = ms / MsPorDia;
    int64_t resto = ms % MsPorDia;
    // C++ division truncates toward zero: -1 ms gives day 0, remainder -1, corrected here to day
    // -1 at 23:59:59.999.
    if (resto < 0) {
        resto += MsPorDia;
        dias -= 1;
    }
    return QDateTime(QDate::fromJulianDay(DiaZero() + dias), QTime::fromMSecsSinceStartOfDay(int(resto)));
}

} // namespace Kestro::PDV::Vendas
