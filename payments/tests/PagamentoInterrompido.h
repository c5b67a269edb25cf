#pragma once
// The cash payment the interruption helper starts and the test resumes.
#include "payments/PagamentoManual.h"

namespace Kestro::PDV::Pagamentos::Teste {

inline TPedidoPagamento PedidoInterrompido() {
    return CriarPedidoPagamentoManual(QStringLiteral("V1"), QStringLiteral("P1"), QStringLiteral("CK-P1"), {},
                                      Currency::FromInt(10), TMeioPagamentoVenda::mpDinheiro, 1);
}

} // namespace Kestro::PDV::Pagamentos::Teste
