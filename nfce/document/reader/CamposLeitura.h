#pragma once
// Field lookups shared by the document readers: an element is the first
// child whose local name equals the tag (prefix and namespace ignored), a
// repeated element is every child of that name in document order, and an
// absent element reads as the empty value of its type.
//
// Date-times keep the wall clock written and apply the UTC offset written
// with it: "2025-03-01T10:15:30-03:00" gives a QDateTime whose date() and
// time() are 1 March 2025 10:15:30 and whose offsetFromUtc() is -10800, so
// toUTC() is the instant 13:15:30Z. "Z" gives a date-time in the UTC zone
// (offset 0, timeSpec Qt::TimeZone); a text without an offset keeps its wall
// clock marked Qt::UTC (nothing to apply). Written again, a date-time read
// with an offset keeps its instant (DataHoraComFusoUF).
// Fractions of a second are dropped. No date (empty, year 0000) is an
// invalid QDateTime. Pure functions, any thread.
#include <QDateTime>
#include <QString>
#include <vector>

#include "nfce/document/Decimal.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe::Leitura {

using Xml::TKacXmlNode;

TKacXmlNode Filho(const TKacXmlNode &pai, const char *tag);
std::vector<TKacXmlNode> Filhos(const TKacXmlNode &pai, const char *tag);

// Trimmed text of the child.
QString Texto(const TKacXmlNode &pai, const char *tag);
// Digits of the child only (a minus sign dropped); 0 when none or too long.
// A text that is not plain digits is reported (TColetaAlertas).
int Inteiro(const TKacXmlNode &pai, const char *tag);
// "." or "," as separator, earlier separators dropped; 0 when unreadable,
// and then reported (TColetaAlertas).
TDecimal Decimal(const TKacXmlNode &pai, const char *tag);

// While one lives, the numbers of this thread's reads that could not be read
// as written ("1e400", "NaN", "0x10", 40 digits, full-width digits) add one
// line each to `destino`, naming the field by its path from the document
// ("infNFe/det[1]/prod/vProd"). The value read stays what the reading rules
// give (0 for an unreadable one). Nested ones restore the outer one.
class TColetaAlertas {
public:
    explicit TColetaAlertas(QStringList &destino);
    ~TColetaAlertas();
    TColetaAlertas(const TColetaAlertas &) = delete;
    TColetaAlertas &operator=(const TColetaAlertas &) = delete;

private:
    QStringList *FAnterior;
};
// A date of the layout ("yyyy-MM-dd"); EConvertError when unreadable.
QDateTime Data(const TKacXmlNode &pai, const char *tag);
// A date-time of the layout with its offset applied (see above);
// EConvertError when unreadable.
QDateTime DataHora(const TKacXmlNode &pai, const char *tag);
// Exactly "yyyy-MM-dd" (the first day of a competence month); anything
// else, the empty text included, raises EConvertError.
QDateTime DataDeTexto(const QString &texto);
// "hh:mm:ss" on the zero date; EConvertError when unreadable.
QDateTime Hora(const TKacXmlNode &pai, const char *tag);

// The attribute's text as written (not trimmed); empty when absent.
QString Atributo(const TKacXmlNode &no, const char *nome);
bool TemAtributo(const TKacXmlNode &no, const char *nome);

} // namespace Kestro::PDV::Fiscal::NFe::Leitura
