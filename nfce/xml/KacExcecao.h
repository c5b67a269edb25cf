#pragma once
// Base error of the fiscal document components and the error of the XML
// object model. Messages are the operator-facing Portuguese texts.
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacException, Exception);
// Malformed XML, a refused DOCTYPE, or a misuse of the object model.
KESTRO_DECLARAR_EXCECAO(EKacXmlException, EKacException);

} // namespace Kestro::PDV::Fiscal
