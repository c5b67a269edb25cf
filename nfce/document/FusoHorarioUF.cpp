/*
 * Finds the UTC offset that applies to a state and puts date-times on that state's clock, from
 * settings passed in by the caller. Two directions are kept apart: OffsetUF starts from a
 * wall-clock reading and finds its offset, while DataHoraUF starts from an instant and finds the
 * reading. MomentoNaUF chooses between them by the date-time's time spec, and the text, day and
 * start-of-day functions build on it.
 */
#include "nfce/document/FusoHorarioUF.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <cstdlib>

#include "foundation/core/RelogioPrograma.h"
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// The state's civil zone, or nothing for an unknown state; `offsetPadrao`
// is its standard offset, used when the tz database is missing.
bool ZonaDe(const QString& uf, QTimeZone& zona, int& offsetPadrao) {
    // The two failures stay distinct: an unknown state returns false, while a known one without tz
    // data returns true with an invalid zone, for which callers use offsetPadrao.
    const QByteArray nome = Kestro::Relogio::ZonaDoEstado(uf);
    if (nome.isEmpty())
        return false;
    zona = QTimeZone(nome);
    offsetPadrao = Kestro::Relogio::OffsetPadraoDoEstado(uf);
    return true;
}

int OffsetManual(const QString& texto) {
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const auto m = re.match(texto.trimmed());
    if (!m.hasMatch() || m.captured(2).toInt() > 14 || m.captured(3).toInt() > 59)
        throw EKacException(QStringLiteral("Fuso horário inválido: \"%1\". Informe no formato -03:00.").arg(texto));
    // "-03:30" gives 3 * 3600 + 30 * 60 = 12600, returned as -12600.
    const int s = m.captured(2).toInt() * 3600 + m.captured(3).toInt() * 60;
    return m.captured(1) == u"-" ? -s : s;
}

int OffsetSistema(const QDateTime& dataHora) {
    return QDateTime(dataHora.date(), dataHora.time(), Qt::LocalTime).offsetFromUtc();
}

} // namespace

int OffsetUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora) {
    switch (conf.ModoDeteccao) {
    case tzManual: return OffsetManual(conf.TimeZoneStr);
    case tzPCN: {
        QTimeZone zona;
        int padrao = 0;
        if (!ZonaDe(uf, zona, padrao))
            return OffsetSistema(dataHora);
        if (!zona.isValid())
            return padrao;
        // The offset is the one in force at that wall-clock time, so a date under daylight saving
        // gets the daylight offset.
        return QDateTime(dataHora.date(), dataHora.time(), zona).offsetFromUtc();
    }
    case tzSistema: break;
    }
    return OffsetSistema(dataHora);
}

QString FormatarOffset(int segundos) {
    // The sign is taken from the full value because the hour part can be zero: -1800 gives
    // "-00:30".
    const QChar sinal = segundos < 0 ? u'-' : u'+';
    const int a = std::abs(segundos) / 60;
    return QStringLiteral("%1%2:%3").arg(sinal).arg(a / 60, 2, 10, QChar(u'0')).arg(a % 60, 2, 10, QChar(u'0'));
}

QString TimeZoneUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora) {
    return FormatarOffset(OffsetUF(conf, uf, dataHora));
}

QString DataHoraComFusoUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora) {
    const bool propria = dataHora.timeSpec() == Qt::OffsetFromUTC || dataHora.timeSpec() == Qt::TimeZone;
    const QDateTime d = propria ? dataHora : MomentoNaUF(conf, uf, dataHora);
    return d.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + FormatarOffset(d.offsetFromUtc());
}

QDateTime DataHoraUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& instante) {
    switch (conf.ModoDeteccao) {
    case tzManual: return instante.toOffsetFromUtc(OffsetManual(conf.TimeZoneStr));
    case tzPCN: {
        QTimeZone zona;
        int padrao = 0;
        if (!ZonaDe(uf, zona, padrao))
            break;
        // Asked for the instant itself, so no wall-clock reading is ambiguous around a clock
        // change.
        const int offset = zona.isValid() ? zona.offsetFromUtc(instante) : padrao;
        return instante.toOffsetFromUtc(offset);
    }
    case tzSistema: break;
    }
    return instante.toLocalTime();
}

QDateTime NoRelogioUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& dataHora) {
    return dataHora.timeSpec() == Qt::LocalTime && dataHora.isValid() ? DataHoraUF(conf, uf, dataHora) : dataHora;
}

QDateTime MomentoNaUF(const TTimeZoneConf& conf, const QString& uf, const QDateTime& momento) {
    if (!momento.isValid()) return {};
    // The clock reading is kept and the offset attached: 10:00 marked UTC becomes 10:00-03:00,
    // where a conversion would give 07:00.
    if (momento.timeSpec() == Qt::UTC)
        return QDateTime(momento.date(), momento.time(), Qt::OffsetFromUTC, OffsetUF(conf, uf, momento));
    return DataHoraUF(conf, uf, momento);
}

QDateTime MomentoNaUF(const QString& uf, const QDateTime& momento) { return MomentoNaUF({tzPCN, {}}, uf, momento); }

QDate DiaNaUF(const QString& uf, const QDateTime& momento) { return MomentoNaUF(uf, momento).date(); }

QDateTime InicioDoDiaNaUF(const QString& uf, const QDate& dia) {
    if (!dia.isValid()) return {};
    // Marked UTC so that MomentoNaUF takes it as a plain wall clock; as local time it would be
    // converted as an instant and could fall on another day.
    const QDateTime meiaNoite(dia, QTime(0, 0), Qt::UTC);
    return MomentoNaUF(uf, meiaNoite);
}

QDateTime DataHoraAtualUF(const TTimeZoneConf& conf, const QString& uf) {
    // Uses DataHoraUF because MomentoNaUF would read a UTC moment as a wall clock.
    return DataHoraUF(conf, uf, Kestro::Relogio::AgoraUtc());
}

} // namespace Kestro::PDV::Fiscal::NFe
