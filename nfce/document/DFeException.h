#pragma once
// Errors of the fiscal-document component, its services, the signing and
// transport facade and its back ends. Messages are Portuguese, for the operator.
#include "nfce/xml/KacExcecao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EKacDFeException, EKacException);
// A send whose request went out whole and whose answer never came (time-out,
// connection dropped or reset): the authority may have processed it, so the
// outcome is unknown and is resolved by a query, never taken as "not sent".
KESTRO_DECLARAR_EXCECAO(EKacDFeExceptionSemResposta, EKacDFeException);
// The same when the wait ran out.
KESTRO_DECLARAR_EXCECAO(EKacDFeExceptionTimeOut, EKacDFeExceptionSemResposta);
// A certificate without a usable private key.
KESTRO_DECLARAR_EXCECAO(EKacDFeExceptionNoPrivateKey, EKacDFeException);
// NF-e component errors.
KESTRO_DECLARAR_EXCECAO(EKacNFeException, EKacDFeException);

} // namespace Kestro::PDV::Fiscal
