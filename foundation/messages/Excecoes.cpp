/*
 * Keeps the throw of the silent abort in one place.
 */
#include "foundation/messages/Excecoes.h"

namespace Kestro::Mensagens {

void AbortarOperacao() { throw EAbortarOperacao(QStringLiteral("Operacao abortada")); }

} // namespace Kestro::Mensagens
