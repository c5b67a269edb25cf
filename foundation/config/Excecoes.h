#pragma once
// Exception kinds of the foundation's configuration, encoding and validation
// helpers, all under Kestro::Exception with the operator's message.
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Infraestrutura {

using Exception = Kestro::Exception;
using Kestro::EArgumentException;     // a value or argument refused
using Kestro::EArgumentNilException;  // a required argument missing
using Kestro::EConvertError;          // a text that should hold a date or number does not
using Kestro::EInvalidOpException;    // not allowed in the current state

// Text that the target code page cannot carry unchanged.
KESTRO_DECLARAR_EXCECAO(EEncodingError, Exception);

} // namespace Kestro::PDV::Infraestrutura
