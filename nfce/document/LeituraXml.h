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
