#pragma once
// Reading a field back from the XML by its field type, as every reader of
// the fiscal documents does. Date-times come back as the wall-clock value
// written, in a QDateTime marked UTC (never converted); an offset or "Z" in
// the text is dropped, not applied. The zero date is an invalid QDateTime.
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/Signature.h"
#include "nfce/document/ValorCampo.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

// The field readings, shared by the readers over the document tree and the
// legacy tag reader (TLeitor). Texts, numbers, times, tcDatBol and Booleans
// read alike; the dates differ:
// - Documento: year first with "-" or "/" and an optional "T" or blank and
//   clock time (offset or "Z" dropped), or the compact forms; tcDatVcto and
//   tcDatUSA day (month) first with "/", "-" or ".".
// - Legado: fixed character positions: tcDat "yyyy-MM-dd", tcDatCFe
//   "yyyyMMdd", tcDatHorCFe "yyyyMMddhhmmss", tcDatVcto "dd/MM/yyyy", tcDatHor
//   "dd/MM/yyyy[ hh:mm:ss]" when it holds a "/", else "yyyy-MM-ddThh:mm:ss",
//   with a "Z" or "±hh:mm" after the time applied. tcBool, tcStrOrig,
//   tcNumStr, tcDatUSA and tcBoolStr have no reading form there (EKacException
//   "Tag <TAG> com conteúdo inválido. " + the text; `tag` names it).
enum class TFormaLeitura { Documento, Legado };

// The trimmed text `texto` read as the type (see ObterConteudoTag).
TKacValor LerConteudoCampo(const QString& texto, TKacTipoCampo tipo, TFormaLeitura forma = TFormaLeitura::Documento,
                           const QString& tag = {});

// The node's text, trimmed (empty when the node is null), converted:
// texts as they are; integers from their digits only (0 when none);
// decimals with "." or "," as separator, all but the last separator
// dropped (0 when unreadable); dates and times of the layout (EConvertError
// when unreadable; empty or year 0000 gives the zero date); Booleans true
// only for "true" in any case.
TKacValor ObterConteudoTag(const Xml::TKacXmlNode& no, TKacTipoCampo tipo);
// A decimal text as ObterConteudoTag reads it ("." or "," as separator, all
// but the last separator dropped); nothing when it is no number (empty included).
std::optional<TDecimal> DecimalDeTexto(QString texto);
// Trimmed value of the attribute; empty when absent.
QString ObterConteudoAtributo(const Xml::TKacXmlAttribute& atributo);
// Text of the child "CNPJ", or of "CPF" when that is empty.
QString ObterCNPJCPF(const Xml::TKacXmlNode& no);
// Fills the signature data from a "Signature" element (any namespace); a
// null node leaves it unchanged, a missing part leaves its fields empty.
void LerSignature(const Xml::TKacXmlNode& no, TSignature& assinatura);

} // namespace Kestro::PDV::Fiscal::NFe
