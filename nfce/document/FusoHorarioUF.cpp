#include "nfce/document/FusoHorarioUF.h"

#include <QRegularExpression>
#include <QTimeZone>
#include <array>
#include <cstdlib>

#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

struct TZonaUF {
    const char* Sigla;
    const char* Zona;
    int OffsetPadrao; // standard offset, used when the tz database is missing
};
// Each state's civil zone (the capital's).
constexpr std::array<TZonaUF, 27> kZonas{{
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

const TZonaUF* ZonaDe(const QString& uf) {
    const QString s = uf.trimmed().toUpper();
    for (const auto& z : kZonas)
        if (s == QLatin1String(z.Sigla))
            return &z;
    return nullptr;
}

int OffsetManual(const QString& texto) {
    static const QRegularExpression re(QStringLiteral("^([+-])(\\d{2}):(\\d{2})$"));
    const auto m = re.match(texto.trimmed());
    if (!m.hasMatch() || m.captured(2).toInt() > 14 || m.captured(3).toInt() > 59)
        throw EKacException(QStringLiteral("Fuso horário inválido: \"%1\". Informe no formato -03:00.").arg(texto));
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
        const TZonaUF* z = ZonaDe(uf);
        if (!z)
            return OffsetSistema(dataHora);
        const QTimeZone zona(QByteArray(z->Zona));
        if (!zona.isValid())
            return z->OffsetPadrao;
        return QDateTime(dataHora.date(), dataHora.time(), zona).offsetFromUtc();
    }
    case tzSistema: break;
    }
    return OffsetSistema(dataHora);
}

QString FormatarOffset(int segundos) {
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
        const TZonaUF* z = ZonaDe(uf);
        if (!z)
            break;
        const QTimeZone zona(QByteArray(z->Zona));
        const int offset = zona.isValid() ? zona.offsetFromUtc(instante) : z->OffsetPadrao;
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
    if (momento.timeSpec() == Qt::UTC)
        return QDateTime(momento.date(), momento.time(), Qt::OffsetFromUTC, OffsetUF(conf, uf, momento));
    return DataHoraUF(conf, uf, momento);
}

QDateTime MomentoNaUF(const QString& uf, const QDateTime& momento) { return MomentoNaUF({tzPCN, {}}, uf, momento); }

QDate DiaNaUF(const QString& uf, const QDateTime& momento) { return MomentoNaUF(uf, momento).date(); }

QDateTime InicioDoDiaNaUF(const QString& uf, const QDate& dia) {
    if (!dia.isValid()) return {};
    const QDateTime meiaNoite(dia, QTime(0, 0), Qt::UTC);
    return MomentoNaUF(uf, meiaNoite);
}

QDateTime DataHoraAtualUF(const TTimeZoneConf& conf, const QString& uf) {
    return DataHoraUF(conf, uf, QDateTime::currentDateTimeUtc());
}

} // namespace Kestro::PDV::Fiscal::NFe
