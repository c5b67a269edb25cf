#pragma once
// libxml2's text of a node, or of the whole document when the node is null,
// in UTF-8 with libxml2's save options, written straight into the result.
// Raises EKacXmlException when it cannot be written: never a cut-off text.
#include <QByteArray>

struct _xmlDoc;
struct _xmlNode;

namespace Kestro::PDV::Fiscal::Xml {

QByteArray SerializarLibXml2(_xmlNode* no, _xmlDoc* doc, int opcoes);

} // namespace Kestro::PDV::Fiscal::Xml
