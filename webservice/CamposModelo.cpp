/*
 * Converts values between Qt's JSON types and TValorCampo, the variant that the field tables work
 * with. LerCampos hands a key that is present and not null to ValorDeJson, which must return
 * exactly the alternative of the field's type, because the setter made by Campo takes it out with
 * std::get. EscreverCampos goes the other way through ValorParaJson. A value that does not fit
 * raises EJsonModelo in the middle of the reading, and the fields set before it keep their new
 * values.
 */
#include "webservice/CamposModelo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Kestro::PDV::IntegracaoWS {

QDate DataZero() { return QDate(1899, 12, 30); }

QDateTime DataHoraZero() { return QDateTime(DataZero(), QTime(0, 0)); }

// Compares with '0' to '9' because QChar::isDigit would also let through the digits of other
// scripts. "12.345-6" gives "123456".
QString SomenteDigitos(const QString& texto) {
    QString d;
    d.reserve(texto.size());
    for (const QChar c : texto)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) d.append(c);
    return d;
}

namespace {

bool Controle(QChar c) {
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

} // namespace

// Replaces one for one, so the length stays the same: CR LF becomes two blanks.
QString SemCaracteresControle(const QString& texto) {
    if (std::none_of(texto.begin(), texto.end(), Controle)) return texto;
    QString t = texto;
    for (QChar& c : t)
        if (Controle(c)) c = QLatin1Char(' ');
    return t;
}

// Works on copies and calls itself for members and elements. Object keys are left as they are.
QJsonValue SemCaracteresControle(const QJsonValue& valor) {
    if (valor.isString()) return SemCaracteresControle(valor.toString());
    if (valor.isArray()) {
        QJsonArray a = valor.toArray();
        for (qsizetype i = 0; i < a.size(); ++i)
            a.replace(i, SemCaracteresControle(a.at(i)));
        return a;
    }
    if (valor.isObject()) {
        QJsonObject o = valor.toObject();
        for (auto i = o.begin(); i != o.end(); ++i)
            *i = SemCaracteresControle(i.value());
        return o;
    }
    return valor;
}

QString TextoData(const QDate& data) { return data.toString(QStringLiteral("yyyy-MM-dd")); }

QString TextoDataHora(const QDateTime& momento) {
    // Wall-clock time, as the database keeps it (TIMESTAMP has no zone).
    return momento.toLocalTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

namespace {

// Being noreturn, it lets the cases of ValorDeJson end in a refusal without falling into the next
// case.
[[noreturn]] void Recusar(const QString& chave, const char* esperado) {
    throw EJsonModelo(QStringLiteral("Valor de \"%1\" deve ser %2").arg(chave, QString::fromLatin1(esperado)));
}

// A whole number below 1e15 is written without point or exponent, so 123.0 gives "123". Others get
// up to 17 significant digits, enough to read the same double back.
QString TextoDeNumero(double v) {
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) return QString::number(qint64(v));
    return QString::number(v, 'g', 17);
}

QDateTime LerDataHora(const QString& texto) {
    QDateTime m = QDateTime::fromString(texto, Qt::ISODateWithMs);
    if (!m.isValid()) {
        const QDate d = QDate::fromString(texto, Qt::ISODate);
        if (d.isValid()) m = QDateTime(d, QTime(0, 0));
    }
    return m;
}

} // namespace

TValorCampo ValorDeJson(const QJsonValue& valor, TTipoCampo tipo, const QString& chave) {
    switch (tipo) {
    case TTipoCampo::Inteiro: {
        double v = 0;
        if (valor.isDouble()) {
            v = valor.toDouble();
        } else if (valor.isString()) {
            bool ok = false;
            v = double(valor.toString().trimmed().toLongLong(&ok));
            if (!ok) Recusar(chave, "um numero inteiro");
        } else {
            Recusar(chave, "um numero inteiro");
        }
        // Applies to numbers and texts alike: 5.0 is taken as 5, while 5.5 and 3000000000 are
        // refused, not rounded or wrapped.
        if (v != std::trunc(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
            Recusar(chave, "um numero inteiro");
        return int32_t(v);
    }
    case TTipoCampo::Numero: {
        // The JSON reader holds numbers as doubles: four decimals of the nearest one.
        if (valor.isDouble()) {
            const double v = valor.toDouble();
            // Rounds to four decimals before the conversion: 1.23456 becomes "1.2346". A magnitude
            // of 9e14 or more is refused.
            if (std::isfinite(v) && std::fabs(v) < 9e14)
                if (const auto m = Currency::FromString(QString::number(v, 'f', 4))) return *m;
        } else if (valor.isString()) {
            if (const auto m = Currency::FromString(valor.toString().trimmed())) return *m;
        }
        Recusar(chave, "um numero");
    }
    case TTipoCampo::Texto:
        if (valor.isString()) return valor.toString();
        if (valor.isDouble()) return TextoDeNumero(valor.toDouble());
        Recusar(chave, "um texto");
    case TTipoCampo::Data:
    case TTipoCampo::DataHora: {
        if (!valor.isString()) Recusar(chave, "uma data ISO 8601");
        const QString t = valor.toString().trimmed();
        // An empty text is not an error: it gives the zero date.
        const QDateTime m = t.isEmpty() ? DataHoraZero() : LerDataHora(t);
        if (!m.isValid()) Recusar(chave, "uma data ISO 8601");
        // The date as written, not moved to local time: "2024-05-10T23:30:00Z" gives 10 May
        // everywhere.
        if (tipo == TTipoCampo::Data) return m.date();
        return m;
    }
    case TTipoCampo::Logico:
        if (valor.isBool()) return valor.toBool();
        Recusar(chave, "true ou false");
    }
    Recusar(chave, "de um tipo conhecido");
}

QJsonValue ValorParaJson(const TValorCampo& valor) {
    return std::visit(
        [](const auto& v) -> QJsonValue {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, QDate>)
                return TextoData(v);
            else if constexpr (std::is_same_v<V, QDateTime>)
                return TextoDataHora(v);
            else if constexpr (std::is_same_v<V, int32_t>)
                return int(v);
            else if constexpr (std::is_same_v<V, Currency>)
                return v.TextoInvariante().toDouble(); // a JSON number; its shortest form is the text
            else
                return QJsonValue(v);
        },
        valor);
}

QJsonObject ObjetoJson(const QJsonValue& valor, const QString& chave) {
    if (!valor.isObject()) throw EJsonModelo(QStringLiteral("Valor de \"%1\" deve ser um objeto JSON").arg(chave));
    return valor.toObject();
}

// Unlike ObjetoJson, it takes an absent key as nothing to read. A null element inside a list is
// still refused, as LerLista passes each one to ObjetoJson.
QJsonArray ListaJson(const QJsonValue& valor, const QString& chave) {
    if (valor.isUndefined() || valor.isNull()) return {};
    if (!valor.isArray()) throw EJsonModelo(QStringLiteral("Valor de \"%1\" deve ser uma lista JSON").arg(chave));
    return valor.toArray();
}

} // namespace Kestro::PDV::IntegracaoWS
