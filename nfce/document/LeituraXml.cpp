/*
 * Turns the text of XML elements and attributes into typed values, with LerConteudoCampo choosing
 * the reading by field type. ObterConteudoTag trims the node's text and asks for the Documento
 * form, where DataAnoPrimeiro and DataDiaMes match whole patterns and Montar builds the value; the
 * Legado form sends its dates through DataLegada, which cuts them at fixed character positions. An
 * unreadable date or time ends in EConvertError and a type with no reading in the chosen form in
 * EKacException, while an unreadable integer or decimal becomes 0. Apart from the compiled
 * patterns, nothing is kept between calls.
 */
#include "nfce/document/LeituraXml.h"

#include <QRegularExpression>
#include <optional>

#include "foundation/core/Excecao.h"
#include "nfce/document/TextoXml.h"
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

[[noreturn]] void DataInvalida(const QString& texto) {
    throw Kestro::EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}

// Shared last step of the pattern readers and of tcDatBol. Clock parts that a pattern did not
// capture arrive as 0, because toInt of an empty capture is 0, so a date alone becomes midnight.
QDateTime Montar(int ano, int mes, int dia, int h, int m, int s, const QString& texto) {
    // Tested before the validity check: "0000-00-00" has to come back as the zero date, and QDate
    // would reject it and raise.
    if (ano == 0)
        return {}; // a year of zeros is no date
    const QDate d(ano, mes, dia);
    const QTime t(h, m, s);
    if (!d.isValid() || !t.isValid())
        DataInvalida(texto);
    return QDateTime(d, t, Qt::UTC);
}

// The number in characters [inicio, inicio + tamanho) (1-based); nothing
// when they are not all digits.
std::optional<int> Numero(const QString& texto, int inicio, int tamanho) {
    const QString parte = texto.mid(inicio - 1, tamanho);
    // mid() returns fewer characters when the text ends early, so the size test catches truncated
    // input: reading 2 characters from position 6 of "2024-1" yields "1" and therefore nothing.
    if (parte.size() != tamanho || !EhSomenteDigitos(parte))
        return std::nullopt;
    return parte.toInt();
}

int NumeroOuFalha(const QString& texto, int inicio, int tamanho) {
    if (auto n = Numero(texto, inicio, tamanho))
        return *n;
    DataInvalida(texto);
}

// Unlike Montar, this has no exception for year 0: QDate has no such year, so a legacy date of
// zeros raises.
QDate DataOuFalha(const QString& texto, int ano, int mes, int dia) {
    const QDate d(ano, mes, dia);
    if (!d.isValid())
        DataInvalida(texto);
    return d;
}

QDateTime Meianoite(const QDate& d) { return QDateTime(d, QTime(0, 0), Qt::UTC); }

// hh:nn:ss (or hhnnss) from character `inicio`; seconds that do not read count as 0.
QTime HoraOuFalha(const QString& texto, int inicio, bool separada) {
    const auto h = Numero(texto, inicio, 2);
    // Positions count from `inicio`. With separators, "14:05:30" has minutes at +3 and seconds at
    // +6; without them, "140530" has them at +2 and +4.
    const auto m = Numero(texto, inicio + (separada ? 3 : 2), 2);
    const int s = Numero(texto, inicio + (separada ? 6 : 4), 2).value_or(0);
    // The -1 stands for an hour or minute that did not read and makes the QTime invalid. Seconds
    // that do read are still range-checked, so "10:20:75" raises while "10:20" gives 10:20:00.
    const QTime t(h.value_or(-1), m.value_or(-1), s);
    if (!h || !m || !t.isValid())
        throw Kestro::EConvertError(QStringLiteral("'%1' não é uma hora válida").arg(texto));
    return t;
}

// Year first ("-" or "/"), then optional "T" or blank and the clock time;
// fractions, "Z" and a UTC offset are dropped. Also the compact forms.
QDateTime DataAnoPrimeiro(const QString& texto) {
    // The offset group is matched but not captured: "2024-03-15T10:20:30-03:00" gives 10:20:30
    // marked UTC, with no shift. The anchors make any other trailing text fail.
    static const QRegularExpression re(QStringLiteral(
        "^(\\d{4})[-/](\\d{1,2})[-/](\\d{1,2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?)?"
        "(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    // Takes exactly 8 or 14 digits, such as "20240315" or "20240315102030". It cannot compete with
    // the pattern above, which requires separators between the date parts.
    static const QRegularExpression compacta(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})(?:(\\d{2})(\\d{2})(\\d{2}))?$"));
    auto m = re.match(texto);
    if (!m.hasMatch())
        m = compacta.match(texto);
    if (!m.hasMatch())
        DataInvalida(texto);
    return Montar(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).toInt(),
                  m.captured(5).toInt(), m.captured(6).toInt(), texto);
}

// Day, month and year in a fixed order, separated by "/", "-" or ".".
QDateTime DataDiaMes(const QString& texto, bool mesPrimeiro) {
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})[/.-](\\d{1,2})[/.-](\\d{4})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        DataInvalida(texto);
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    // Montar takes the month before the day. "03/04/2024" is 3 April with mesPrimeiro false and 4
    // March with it true.
    return Montar(m.captured(3).toInt(), mesPrimeiro ? a : b, mesPrimeiro ? b : a, m.captured(4).toInt(),
                  m.captured(5).toInt(), m.captured(6).toInt(), texto);
}

// "Z" or "±hh:mm" after the clock time, applied; none: the wall clock.
QDateTime ComFuso(const QString& texto, const QDate& d, const QTime& t, int inicioFuso) {
    // `inicioFuso` is 1-based; when the text ends before it, mid() gives an empty string and the
    // time is taken as written.
    const QString fuso = texto.mid(inicioFuso - 1).trimmed();
    if (fuso.isEmpty() || fuso == u"Z")
        return QDateTime(d, t, Qt::UTC);
    // Dropping the colon makes "-03:00" and "-0300" alike: a sign and four digits, hence the size
    // of 5.
    const QString digitos = QString(fuso).remove(u':');
    if ((fuso[0] != u'+' && fuso[0] != u'-') || digitos.size() != 5)
        return QDateTime(d, t, Qt::UTC); // fractions or other trailers are ignored
    const auto h = Numero(digitos, 2, 2), m = Numero(digitos, 4, 2);
    if (!h || !m || *h > 14 || *m > 59)
        DataInvalida(texto);
    // The clock time stays as written and the offset is attached to it: "-03:00" gives -10800
    // seconds, so 10:20:30 denotes the instant 13:20:30 UTC.
    return QDateTime(d, t, Qt::OffsetFromUTC, (*h * 3600 + *m * 60) * (fuso[0] == u'-' ? -1 : 1));
}

// The legacy reader's date-time: "dd/MM/yyyy[ hh:mm:ss]" or "yyyy-MM-ddThh:mm:ss".
QDateTime DataHoraPosicional(const QString& c) {
    if (c.contains(u'/')) {
        const QDate d = DataOuFalha(c, NumeroOuFalha(c, 7, 4), NumeroOuFalha(c, 4, 2), NumeroOuFalha(c, 1, 2));
        if (c.size() <= 10)
            return Meianoite(d);
        // c[10] exists because shorter texts returned above. With "T" or a blank there the clock
        // starts at character 12, otherwise directly at 11; the zone follows 8 characters later,
        // after "hh:mm:ss".
        const bool separador = c[10] == u'T' || c[10] == u' ';
        const int inicio = separador ? 12 : 11;
        return ComFuso(c, d, HoraOuFalha(c, inicio, true), inicio + 8);
    }
    const QDate d = DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 6, 2), NumeroOuFalha(c, 9, 2));
    if (c.size() <= 10)
        return Meianoite(d);
    return ComFuso(c, d, HoraOuFalha(c, 12, true), 20);
}

QDateTime DataLegada(const QString& c, TKacTipoCampo tipo) {
    switch (tipo) {
    case tcDat:
        // Only the first 10 characters are read, so a clock time after the date is ignored and the
        // result is midnight.
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 6, 2), NumeroOuFalha(c, 9, 2)));
    case tcDatCFe:
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 5, 2), NumeroOuFalha(c, 7, 2)));
    case tcDatHorCFe:
        return QDateTime(DataOuFalha(c, NumeroOuFalha(c, 1, 4), NumeroOuFalha(c, 5, 2), NumeroOuFalha(c, 7, 2)),
                         HoraOuFalha(c, 9, false), Qt::UTC);
    case tcDatVcto:
        return Meianoite(DataOuFalha(c, NumeroOuFalha(c, 7, 4), NumeroOuFalha(c, 4, 2), NumeroOuFalha(c, 1, 2)));
    // Only tcDatHor gets here, since LerConteudoCampo passes no other type without a case above.
    default: return DataHoraPosicional(c);
    }
}

} // namespace

std::optional<TDecimal> DecimalDeTexto(QString s) {
    // "." and "," both separate decimals; only the last one counts.
    const auto ultimo = std::max(s.lastIndexOf(u'.'), s.lastIndexOf(u','));
    if (ultimo >= 0) {
        QString inteiro = s.left(ultimo);
        inteiro.remove(u'.');
        inteiro.remove(u',');
        // "1.234,56" becomes "1234.56" and "1.234.567" becomes "1234.567". A lone separator is
        // always the decimal one, so "1,234" reads as 1.234, not as a thousand.
        s = inteiro + u'.' + s.mid(ultimo + 1);
    }
    return TDecimal::FromString(s);
}

TKacValor LerConteudoCampo(const QString& texto, TKacTipoCampo tipo, TFormaLeitura forma, const QString& tag) {
    const bool legado = forma == TFormaLeitura::Legado;
    switch (tipo) {
    case tcStrOrig:
    case tcNumStr:
        if (legado)
            break;
        [[fallthrough]];
    case tcStr:
    case tcEsp: return texto;
    case tcInt:
    case tcInt64: {
        bool ok = false;
        const QString digitos = ApenasNumeros(texto);
        // The conversion is limited to the type's own range, so "3000000000" fails as tcInt and
        // gives 0 but reads fully as tcInt64. Both come back as int64_t.
        const qlonglong v = tipo == tcInt ? digitos.toInt(&ok) : digitos.toLongLong(&ok);
        return int64_t(ok ? v : 0);
    }
    case tcDe1:
    case tcDe2:
    case tcDe3:
    case tcDe4:
    case tcDe5:
    case tcDe6:
    case tcDe7:
    case tcDe8:
    case tcDe10: return DecimalDeTexto(texto).value_or(TDecimal());
    case tcHor:
    // An empty time is midnight, a valid value, whereas an empty date gives an invalid QDateTime.
    case tcHorCFe: return texto.isEmpty() ? QTime(0, 0) : HoraOuFalha(texto, 1, tipo == tcHor);
    case tcDat:
    case tcDatHor:
    case tcDatCFe:
    case tcDatHorCFe:
        if (texto.isEmpty())
            return QDateTime();
        return legado ? DataLegada(texto, tipo) : DataAnoPrimeiro(texto);
    case tcDatVcto:
        if (texto.isEmpty())
            return QDateTime();
        return legado ? DataLegada(texto, tipo) : DataDiaMes(texto, false);
    case tcDatUSA:
        if (legado)
            break;
        return texto.isEmpty() ? QDateTime() : DataDiaMes(texto, true);
    case tcDatBol:
        if (texto.isEmpty())
            return QDateTime();
        // Fixed "ddMMyyyy" in both forms: "15032024" is 15 March 2024. Going through Montar, a
        // year of 0000 gives the zero date even in the legacy form.
        return Montar(NumeroOuFalha(texto, 5, 4), NumeroOuFalha(texto, 3, 2), NumeroOuFalha(texto, 1, 2), 0, 0, 0,
                      texto);
    case tcBool:
    case tcBoolStr:
        if (legado)
            break;
        return texto.compare(u"true", Qt::CaseInsensitive) == 0;
    }
    // Both texts go into one arg() call, so a "%1" or "%2" inside the field's content is not
    // replaced in turn.
    throw EKacException(QStringLiteral("Tag <%1> com conteúdo inválido. %2").arg(tag, texto));
}

TKacValor ObterConteudoTag(const Xml::TKacXmlNode& no, TKacTipoCampo tipo) {
    // Trimming has to happen here: LerConteudoCampo does not trim, and a leading blank would break
    // the patterns and shift the fixed positions.
    return LerConteudoCampo(Aparar(no.Content()), tipo);
}

QString ObterConteudoAtributo(const Xml::TKacXmlAttribute& atributo) { return Aparar(atributo.Content()); }

QString ObterCNPJCPF(const Xml::TKacXmlNode& no) {
    const QString cnpj = ObterConteudoTag(no.Find(QStringLiteral("CNPJ")), tcStr).Texto();
    return cnpj.isEmpty() ? ObterConteudoTag(no.Find(QStringLiteral("CPF")), tcStr).Texto() : cnpj;
}

void LerSignature(const Xml::TKacXmlNode& no, TSignature& assinatura) {
    if (no.IsNull())
        return;
    const auto referencia = no.FindAnyNs(QStringLiteral("SignedInfo")).FindAnyNs(QStringLiteral("Reference"));
    const auto dados = no.FindAnyNs(QStringLiteral("KeyInfo")).FindAnyNs(QStringLiteral("X509Data"));
    auto texto = [](const Xml::TKacXmlNode& n) { return ObterConteudoTag(n, tcStr).Texto(); };
    // From here each field is assigned unconditionally, so values already in `assinatura` are
    // replaced even by empty ones.
    assinatura.URI = ObterConteudoAtributo(referencia.Attribute(QStringLiteral("URI")));
    assinatura.DigestValue = texto(referencia.FindAnyNs(QStringLiteral("DigestValue")));
    assinatura.SignatureValue = texto(no.FindAnyNs(QStringLiteral("SignatureValue")));
    assinatura.X509Certificate = texto(dados.FindAnyNs(QStringLiteral("X509Certificate")));
}

} // namespace Kestro::PDV::Fiscal::NFe
