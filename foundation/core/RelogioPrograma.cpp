/*
 * Gives the present time and sets the process's local zone to that of a Brazilian state. Every
 * reading goes through AgoraMs, which adds a test offset, normally 0, to the system clock. The
 * zone is held in the TZ variable, which local date conversions follow, while the adopted state's
 * code is kept beside it under a mutex. State lookups share one fixed table.
 */
#include "foundation/core/RelogioPrograma.h"

#include <QTimeZone>
#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <mutex>

#include "foundation/core/PontoFalha.h" // KESTRO_PONTOS_FALHA: the builds that carry the tests

namespace Kestro::Relogio {

namespace {

struct TZonaEstado {
    const char* Sigla;
    const char* Zona;
    // Seconds east of UTC, so the values here are negative: -3 * 3600 is three hours behind.
    int OffsetPadrao;
};
// Each state's civil zone (the capital's).
constexpr std::array<TZonaEstado, 27> kZonas{{
    {"AC", "America/Rio_Branco", -5 * 3600},  {"AL", "America/Maceio", -3 * 3600},
    {"AM", "America/Manaus", -4 * 3600},      {"AP", "America/Belem", -3 * 3600},
    {"BA", "America/Bahia", -3 * 3600},       {"CE", "America/Fortaleza", -3 * 3600},
    {"DF", "America/Sao_Paulo", -3 * 3600},   {"ES", "America/Sao_Paulo", -3 * 3600},
    {"GO", "America/Sao_Paulo", -3 * 3600},   {"MA", "America/Fortaleza", -3 * 3600},
    {"MG", "America/Sao_Paulo", -3 * 3600},   {"MS", "America/Campo_Grande", -4 * 3600},
    {"MT", "America/Cuiaba", -4 * 3600},      {"PA", "America/Belem", -3 * 3600},
    {"PB", "America/Fortaleza", -3 * 3600},   {"PE", "America/Recife", -3 * 3600},
    {"PI", "America/Fortaleza", -3 * 3600},   {"PR", "America/Sao_Paulo", -3 * 3600},
    {"RJ", "America/Sao_Paulo", -3 * 3600},   {"RN", "America/Fortaleza", -3 * 3600},
    {"RO", "America/Porto_Velho", -4 * 3600}, {"RR", "America/Boa_Vista", -4 * 3600},
    {"RS", "America/Sao_Paulo", -3 * 3600},   {"SC", "America/Sao_Paulo", -3 * 3600},
    {"SE", "America/Maceio", -3 * 3600},      {"SP", "America/Sao_Paulo", -3 * 3600},
    {"TO", "America/Araguaina", -3 * 3600},
}};

// Accepts surrounding spaces and either case: " sp " finds SP. The pointer leads into the static
// table, so it stays valid; an unknown code gives null.
const TZonaEstado* ZonaDe(const QString& uf) {
    const QString s = uf.trimmed().toUpper();
    for (const auto& z : kZonas)
        if (s == QLatin1String(z.Sigla)) return &z;
    return nullptr;
}

// Milliseconds the program's clock runs ahead of the system's (tests only).
std::atomic<qint64> GAvanco{0};

std::mutex& TravaEstado() {
    static std::mutex trava;
    return trava;
}
QString& Adotado() {
    static QString uf;
    return uf;
}

#if KESTRO_PONTOS_FALHA
void LerRelogioDoAmbiente() {
    static std::once_flag lido;
    // Read once, because the offset is measured from the system clock at that moment; measuring
    // again would set the clock back to the starting instant. Text that is no ISO date leaves it
    // unchanged.
    std::call_once(lido, [] {
        const QByteArray texto = qgetenv("KESTRO_RELOGIO");
        if (texto.isEmpty()) return;
        const QDateTime instante = QDateTime::fromString(QString::fromLatin1(texto), Qt::ISODate);
        if (instante.isValid())
            GAvanco.store(instante.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch(),
                          std::memory_order_relaxed);
    });
}
#endif

} // namespace

qint64 AgoraMs() {
#if KESTRO_PONTOS_FALHA
    LerRelogioDoAmbiente();
#endif
    return QDateTime::currentMSecsSinceEpoch() + GAvanco.load(std::memory_order_relaxed);
}

QDateTime Agora() { return QDateTime::fromMSecsSinceEpoch(AgoraMs()); }

QDateTime AgoraUtc() { return QDateTime::fromMSecsSinceEpoch(AgoraMs(), Qt::UTC); }

// The local day, not the UTC one: at 02:30 UTC on the 10th, a zone three hours behind is still on
// the 9th.
QDate Hoje() { return Agora().date(); }

QByteArray ZonaDoEstado(const QString& uf) {
    const TZonaEstado* z = ZonaDe(uf);
    return z ? QByteArray(z->Zona) : QByteArray();
}

int OffsetPadraoDoEstado(const QString& uf) {
    const TZonaEstado* z = ZonaDe(uf);
    // 0 for an unknown state is also the offset of UTC; an empty ZonaDoEstado tells the two apart.
    return z ? z->OffsetPadrao : 0;
}

bool AdotarFusoDoEstado(const QString& uf) {
    const TZonaEstado* z = ZonaDe(uf);
    if (!z) return false;
    QByteArray tz(z->Zona);
    if (!QTimeZone(tz).isValid()) {
        // No tz database: the state's standard offset, in POSIX form ("<-03>3").
        const int horas = -z->OffsetPadrao / 3600;
        tz = QByteArrayLiteral("<") + (horas > 0 ? "-" : "+") +
             QByteArray::number(std::abs(horas)).rightJustified(2, '0') + ">" + QByteArray::number(horas);
    }
    std::lock_guard trava(TravaEstado());
    // Recorded even when TZ already matches: going from SP to RJ returns false, as both share a
    // zone, yet EstadoAdotado then answers RJ.
    Adotado() = QString::fromLatin1(z->Sigla);
    if (qgetenv("TZ") == tz) return false;
    // Must come before tzset, which makes the C library read the variable again.
    qputenv("TZ", tz);
    ::tzset();
    return true;
}

QString EstadoAdotado() {
    std::lock_guard trava(TravaEstado());
    return Adotado();
}

void AjustarRelogioParaTeste(const QDateTime& instante) {
#if KESTRO_PONTOS_FALHA
    // Uses up the one environment reading first; otherwise the next AgoraMs could overwrite the
    // instant set here.
    LerRelogioDoAmbiente();
#endif
    // Only the difference is stored, so the clock keeps running: an instant one hour ahead stores
    // 3600000.
    GAvanco.store(instante.isValid() ? instante.toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch() : 0,
                  std::memory_order_relaxed);
}

} // namespace Kestro::Relogio
