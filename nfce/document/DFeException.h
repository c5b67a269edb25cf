#pragma once
// Errors of the fiscal-document component, its services, the signing and
// transport facade and its back ends. Messages are Portuguese, for the operator.
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacDFeException, EKacException);
// A send whose answer did not arrive in time: the request may have been
// received and processed, so the outcome is unknown (resolve it by a query).
KESTRO_DECLARAR_EXCECAO(EKacDFeExceptionTimeOut, EKacDFeException);
// A certificate without a usable private key.
KESTRO_DECLARAR_EXCECAO(EKacDFeExceptionNoPrivateKey, EKacDFeException);
// NF-e component errors.
KESTRO_DECLARAR_EXCECAO(EKacNFeException, EKacDFeException);

} // namespace Kestro::PDV::Fiscal
