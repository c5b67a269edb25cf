/*
 * Turns the text of XML elements and attributes into strings, numbers and dates for the document
 * readers. Element lookups go through Filho or Filhos, which accept a null parent, so calls can be
 * chained without tests. Numbers that cannot be read get a fallback value and, while a
 * TColetaAlertas lives on the thread, add a line to its list; dates that cannot be read raise an
 * error instead. The list is reached through one thread-local pointer, so readers need not pass it
 * along.
 */
#include "nfce/document/reader/CamposLeitura.h"

#include <QRegularExpression>
#include <QTimeZone>

#include "foundation/core/Excecao.h"
#include "nfce/document/LeituraXml.h"

namespace Kestro::PDV::Fiscal::NFe::Leitura {

namespace {

QString Nome(const char *tag) { return QString::fromLatin1(tag); }

[[noreturn]] void DataInvalida(const QString &texto) {
    throw Kestro::EConvertError(QStringLiteral("'%1' não é uma data e hora válida").arg(texto));
}

// The layout's date-time with a "Z" or "±hh:mm" suffix; without one the
// common reading (wall clock only) applies.
std::optional<QDateTime> ComFuso(const QString &texto) {
    // There are three outcomes besides a normal date: nullopt when the text does not have this
    // form, an invalid date-time for year 0000, and an exception when the form fits but a value
    // does not, such as month 13.
    static const QRegularExpression re(
        QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})[T ]([0-9]{2}):([0-9]{2})(?::([0-9]{2})(?:[.,][0-9]{1,9})?)?"
                       "(Z|[+-][0-9]{2}:?[0-9]{2})$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        return std::nullopt;
    const int ano = m.captured(1).toInt();
    if (ano == 0)
        return QDateTime();
    const QDate d(ano, m.captured(2).toInt(), m.captured(3).toInt());
    // Seconds may be missing; their empty capture converts to 0.
    const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    if (!d.isValid() || !t.isValid())
        DataInvalida(texto);
    const QString fuso = m.captured(7);
    // Marked as a zone, not as Qt::UTC: that stands for a wall clock without one.
    if (fuso == u"Z")
        return QDateTime(d, t, QTimeZone::utc());
    const QString digitos = QString(fuso).remove(u':');
    const int horas = digitos.mid(1, 2).toInt();
    const int minutos = digitos.mid(3, 2).toInt();
    if (horas > 14 || minutos > 59)
        DataInvalida(texto);
    // "-03:30" gives 3 hours and 30 minutes, so -(10800 + 1800) = -12600 seconds.
    const int segundos = (horas * 3600 + minutos * 60) * (fuso.startsWith(u'-') ? -1 : 1);
    // Qt marks an offset of zero as Qt::UTC, which here means no zone at all.
    if (segundos == 0)
        return QDateTime(d, t, QTimeZone::utc());
    return QDateTime(d, t, Qt::OffsetFromUTC, segundos);
}

thread_local QStringList *gAlertas = nullptr;

// The element's path below the document's root; an item carries its number.
QString Caminho(const TKacXmlNode &pai, const char *tag) {
    QStringList partes{Nome(tag)};
    // Climbs towards the root and leaves out the node that has no parent. Names go to the front,
    // so the path reads from the outside in.
    for (TKacXmlNode n = pai; !n.IsNull() && !n.Parent().IsNull(); n = n.Parent()) {
        const QString item = n.Attribute(QStringLiteral("nItem")).Content();
        partes.prepend(item.isEmpty() ? n.LocalName() : n.LocalName() + u'[' + item + u']');
    }
    return partes.join(u'/');
}

void Alertar(const TKacXmlNode &pai, const char *tag, const QString &texto, const QString &lido) {
    if (gAlertas)
        *gAlertas << QStringLiteral("Campo %1: valor numérico \"%2\" ilegível, lido como %3")
                         .arg(Caminho(pai, tag), texto.left(60), lido);
}

bool SoDigitosAscii(const QString &s) {
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

// Only the address of destino is kept, so the list must outlive this object. Collectors must end
// in the reverse order of their creation, as scoped objects do, or the pointer restored would be
// the wrong one.
TColetaAlertas::TColetaAlertas(QStringList &destino) : FAnterior(gAlertas) { gAlertas = &destino; }
TColetaAlertas::~TColetaAlertas() { gAlertas = FAnterior; }

TKacXmlNode Filho(const TKacXmlNode &pai, const char *tag) {
    return pai.IsNull() ? TKacXmlNode() : pai.FindAnyNs(Nome(tag));
}

std::vector<TKacXmlNode> Filhos(const TKacXmlNode &pai, const char *tag) {
    return pai.IsNull() ? std::vector<TKacXmlNode>() : pai.FindAllAnyNs(Nome(tag));
}

QString Texto(const TKacXmlNode &pai, const char *tag) { return ObterConteudoTag(Filho(pai, tag), tcStr).Texto(); }

int Inteiro(const TKacXmlNode &pai, const char *tag) {
    const TKacXmlNode no = Filho(pai, tag);
    const int valor = static_cast<int>(ObterConteudoTag(no, tcInt).Inteiro().value_or(0));
    // The text is read a second time only while alerts are collected; the value returned does not
    // depend on it.
    if (gAlertas && !no.IsNull()) {
        const QString texto = ObterConteudoTag(no, tcStr).Texto();
        bool cabe = false;
        (void)texto.toInt(&cabe);
        // toInt alone is not enough: it accepts a sign, so "-5" would pass although the
        // digits-only reading gives 5. Digits too many for an int fail the cabe test.
        if (!texto.isEmpty() && (!SoDigitosAscii(texto) || !cabe))
            Alertar(pai, tag, texto, QString::number(valor));
    }
    return valor;
}

TDecimal Decimal(const TKacXmlNode &pai, const char *tag) {
    const TKacXmlNode no = Filho(pai, tag);
    const QString texto = ObterConteudoTag(no, tcStr).Texto();
    const auto valor = DecimalDeTexto(texto);
    // An absent or empty element gives no alert; only text that is present and unreadable does.
    if (!valor && !texto.isEmpty())
        Alertar(pai, tag, texto, QStringLiteral("0"));
    return valor.value_or(TDecimal());
}

QDateTime Data(const TKacXmlNode &pai, const char *tag) {
    return ObterConteudoTag(Filho(pai, tag), tcDat).DataHora().value_or(QDateTime());
}

QDateTime DataDeTexto(const QString &texto) {
    static const QRegularExpression re(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const auto m = re.match(texto);
    if (!m.hasMatch())
        DataInvalida(texto);
    // The pattern lets "2025-02-30" through; the calendar check below refuses it.
    const QDate d(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (!d.isValid())
        DataInvalida(texto);
    return QDateTime(d, QTime(0, 0), Qt::UTC);
}

QDateTime DataHora(const TKacXmlNode &pai, const char *tag) {
    const TKacXmlNode no = Filho(pai, tag);
    const QString texto = ObterConteudoTag(no, tcStr).Texto();
    if (texto.isEmpty())
        return {};
    // The offset form is tried first because the common reading keeps the wall clock alone and
    // would lose the offset.
    if (auto dt = ComFuso(texto))
        return *dt;
    return ObterConteudoTag(no, tcDatHor).DataHora().value_or(QDateTime());
}

QDateTime Hora(const TKacXmlNode &pai, const char *tag) {
    const TKacXmlNode no = Filho(pai, tag);
    if (ObterConteudoTag(no, tcStr).Texto().isEmpty())
        return {};
    const auto t = ObterConteudoTag(no, tcHor);
    return QDateTime(QDate(1899, 12, 30), t.DataHora()->time(), Qt::UTC);
}

QString Atributo(const TKacXmlNode &no, const char *nome) {
    return no.IsNull() ? QString() : no.Attribute(Nome(nome)).Content();
}

// Tells an absent attribute from an empty one; Atributo gives empty text for both.
bool TemAtributo(const TKacXmlNode &no, const char *nome) { return !no.IsNull() && !no.Attribute(Nome(nome)).IsNull(); }

} // namespace Kestro::PDV::Fiscal::NFe::Leitura
