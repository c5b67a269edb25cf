#pragma once
// UTC offset of a state, taken per call from the caller's settings: nothing
// here keeps process-wide time-zone state, so the checkout and the fiscal
// queue may ask for different states at the same time from their threads.
// The program's own local zone is its company's state's (the one setting of
// foundation/core/RelogioPrograma.h), so a local moment converted here for
// the shop's state keeps its wall clock and gains its offset.
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace Kestro::PDV::Fiscal::NFe {

// The computer's own zone, the zone of the state, or the fixed TimeZoneStr.
enum TTimeZoneModoDeteccao : std::uint8_t { tzSistema, tzPCN, tzManual };

struct TTimeZoneConf {
    TTimeZoneModoDeteccao ModoDeteccao = tzSistema;
    QString TimeZoneStr; // "-03:00"; used in tzManual
};

// Offset in seconds east of UTC of the state's wall-clock date-time `dataHora`
// (its own zone is ignored: only date and clock time count).
// tzPCN: the state's civil zone (tz database, or the state's standard offset
// when the database is missing); an unknown state falls back to the system
// zone. tzManual: TimeZoneStr, raising EKacException when it is not ±hh:mm.
int OffsetUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora);
// The same offset as text, "-03:00".
QString TimeZoneUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora);
// Offset seconds as "+hh:mm"/"-hh:mm".
QString FormatarOffset(int segundos);
// "yyyy-MM-ddThh:mm:ss" and a UTC offset, as the documents write a date-time.
// One marked UTC is a plain wall clock (how the model holds a moment without
// a zone): the state's offset of the settings follows it. One in the
// computer's local time (the clock, a database column) is that instant on
// the clock of the settings (DataHoraUF): in tzPCN the state's, so the
// machine's zone never reaches a document. Any other one carries its own
// zone (read with an offset, or the state's current time) and keeps it: its
// own wall clock and offset, whatever the settings say.
QString DataHoraComFusoUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora);
// The current date-time in the state's zone (date() and time() are the
// state's wall clock, offsetFromUtc() its offset); in tzSistema the
// computer's local time unchanged.
QDateTime DataHoraAtualUF(const TTimeZoneConf& conf, const QString& uf);
// As DataHoraAtualUF for a given instant (for tests and replays).
QDateTime DataHoraUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& instante);
// A date-time in the computer's local time as DataHoraUF puts it; any other
// (a plain wall clock, one with its own offset) unchanged.
QDateTime NoRelogioUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora);

// The one conversion of a moment to a state's clock, for the documents, the
// fiscal days and the screens alike: date() and time() are the state's wall
// clock, offsetFromUtc() its offset. A moment in the computer's local time
// (the clock, a database column: what it was when stored), with an offset or
// in a zone is the instant it is; one marked UTC is a plain wall clock, as the
// document model holds a date-time without a zone, and takes the state's
// offset. An invalid one stays invalid.
QDateTime MomentoNaUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& momento);
// The same on the state's civil clock, the one the terminal issues on.
QDateTime MomentoNaUF(const QString& uf, const QDateTime& momento);
// The fiscal day of the moment: its date on the state's calendar.
QDate DiaNaUF(const QString& uf, const QDateTime& momento);
// The instant the state's day `dia` begins (00:00 on its clock); a query over
// stored moments takes the state's days between two of these.
QDateTime InicioDoDiaNaUF(const QString& uf, const QDate& dia);

} // namespace Kestro::PDV::Fiscal::NFe
