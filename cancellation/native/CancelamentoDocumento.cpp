/*
 * Turns two facts supplied by the caller into exceptions, testing the thread first, so an
 * off-thread call is refused for its thread even while ocupado is true.
 */
#include "cancellation/native/CancelamentoDocumento.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Cancelamento {

void ExigirThreadInterfaceCancelamento(bool naThreadPrincipal) {
    if (!naThreadPrincipal) throw EInvalidOpException(QStringLiteral("Cancelamento exige thread da interface"));
}

void ValidarCancelamentoNaInterface(bool naThreadPrincipal, bool ocupado, const QString& mensagem) {
    ExigirThreadInterfaceCancelamento(naThreadPrincipal);
    if (ocupado) throw EInvalidOpException(mensagem);
}

} // namespace Kestro::PDV::Cancelamento
