#pragma once
// The program's one clock: the issuing state's wall clock.
//
// One setting made at start-up: as soon as the shop's company is known (the
// local connection module, before the threads that read the clock start) the
// process's local zone becomes the zone of the company's state
// (AdotarFusoDoEstado); before a company exists the computer's own zone
// stands. From then on every local QDateTime — the clock, a moment written to
// or read from the database, the embedded engine's current_timestamp — is the
// state's wall clock, so the plain date of a stored moment is the state's day
// in every query, file and screen, whatever zone the computer runs in. Rows
// written before are read as the state's wall clock as they are.
//
// One function for the present: Agora()/Hoje() (and their UTC and
// millisecond forms). Nothing else reads QDateTime::currentDateTime() for a
// moment that is stored, compared or shown. In builds that carry the tests
// (as the crash points) KESTRO_RELOGIO="2026-12-31T23:40:00-03:00" makes the
// clock read that instant at its first reading and run on from there, so a
// whole road can cross the state's midnight; a release build reads the
// system clock only.
//
// Thread: any (AdotarFusoDoEstado before other threads start).
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>

namespace Kestro::Relogio {

// The present on the program's clock, in local time (the state's wall clock
// once AdotarFusoDoEstado ran).
QDateTime Agora();
// The same instant in UTC.
QDateTime AgoraUtc();
// The same instant as milliseconds since the epoch.
qint64 AgoraMs();
// Today's date on the program's clock.
QDate Hoje();

// The civil zone of a state (its capital's, tz database name), "" for an
// unknown one; the state's standard offset in seconds east of UTC, for when
// the tz database lacks the zone.
QByteArray ZonaDoEstado(const QString& uf);
int OffsetPadraoDoEstado(const QString& uf);

// Makes the zone of the state `uf` the process's local zone (TZ), and so the
// program's clock; an unknown or empty state leaves the zone as it is.
// True when the zone changed.
bool AdotarFusoDoEstado(const QString& uf);
// The state whose zone was adopted; empty before.
QString EstadoAdotado();

// For tests in one process: the clock reads `instante` now and runs on from
// there; an invalid one brings the system's clock back.
void AjustarRelogioParaTeste(const QDateTime& instante);

} // namespace Kestro::Relogio
