#pragma once
// Exceptions the message framework raises. The argument, operation and
// silent-abort classes are the program-wide ones of foundation/core; the
// silent abort ends an operator's action without any further message, and
// callers recognise it by its class, never by a message text, so an error from
// elsewhere that happens to read "operation aborted" is still shown.
#include "foundation/core/Excecao.h"

namespace Kestro::Mensagens {

using Kestro::EArgumentException;
using Kestro::EArgumentNilException;
using Kestro::EInvalidOpException;
// A numeric argument outside its allowed range.
KESTRO_DECLARAR_EXCECAO(EArgumentOutOfRangeException, EArgumentException);
// The silent abort.
using EAbortarOperacao = Kestro::EAbort;
// Raises the silent abort.
[[noreturn]] void AbortarOperacao();

} // namespace Kestro::Mensagens
