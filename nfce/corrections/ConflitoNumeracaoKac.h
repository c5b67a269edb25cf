#pragma once
// The key conflict (rejection 562) over the NF-e component: the divergent
// key queried through the component's protocol query, its authorised XML
// proven from the component's document folder, the automatic re-emission
// when the key is another legacy coupon's and the supervisor's link through
// the fiscal store. The component's document list is emptied before and
// after each use.
//
// Thread: the component's; blocks on the database and the tax authority.
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Fiscal::Correcoes {

// The queue's check of the sale (ConferirConflito562) with the component's
// environment and services; `motivo` is the reason of a link made with an
// operator.
bool ConferirConflito562Kac(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& componente,
                            const QString& venda, const QString& motivo, int terminal, int operador, bool comConsulta);

// A supervisor's confirmation of the link. EDocumentoFiscal "Operador
// obrigatorio" below 1, "Venda sem conflito de chave pendente" when the sale
// has none, the diagnostic when the link is not proven.
void ConfirmarVinculo562(const std::shared_ptr<BancoDados::TConexao>& conexao, TKacNFe& componente,
                         const QString& venda, const QString& motivo, int terminal, int operador);

} // namespace Kestro::PDV::Fiscal::Correcoes
