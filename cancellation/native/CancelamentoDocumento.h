#pragma once
// The guards every cancellation operation of the central PDV module runs
// first: the interface thread, and no emission, offline sending or SiTef
// operation in progress.
#include <QString>

namespace Kestro::PDV::Cancelamento {

// EInvalidOpException "Cancelamento exige thread da interface" off the main thread.
void ExigirThreadInterfaceCancelamento(bool naThreadPrincipal);
// ExigirThreadInterfaceCancelamento, then EInvalidOpException with
// `mensagem` while `ocupado`.
void ValidarCancelamentoNaInterface(bool naThreadPrincipal, bool ocupado, const QString& mensagem);

} // namespace Kestro::PDV::Cancelamento
