#pragma once
// The condition on TB_PDV_VENDA of the terminal's (":T") sales still open,
// in editing or payment. Each state is its own full key of the (terminal,
// state) index: the engine reads an IN list of states as the terminal alone,
// every sale of its history.
#include <QString>

namespace Kestro::PDV::Vendas::Interno {

inline const QString FiltroVendasAbertasTerminal =
    QStringLiteral("((TERMINAL = :T and ESTADO = 'EDICAO') or (TERMINAL = :T and ESTADO = 'PAGAMENTO'))");

} // namespace Kestro::PDV::Vendas::Interno
