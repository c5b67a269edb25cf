/*
 * Supplies the event-specific steps that the shared recovery template calls: locking the request,
 * giving its JSON for comparison, and reading a recovery.
 */
#include "econf/journal/RecuperacaoEConfFireDAC.h"

#include "econf/EConfJSON.h"
#include "econf/LeitorRecuperacaoEConf.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

// ESTADO is set to itself, so only the lock matters; an unknown query ID makes the subselect null,
// matches no row and throws.
void TRecuperacoesEConf::Travar(Origem&, BancoDados::TTransacao& tx, const Consulta& consulta) {
    if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = (select ID_PEDIDO "
                                   "from TB_PDV_ECONF_CONSULTA where ID = :ID)"),
                    {{"ID", consulta.ID}}) != 1)
        throw Infraestrutura::EDatabaseError(QStringLiteral("Pedido da recuperacao EConf nao encontrado"));
}

QString TRecuperacoesEConf::Pedido(const TTentativaEConf& t) { return PedidoEConfParaJSON(t.Preparado.Pedido); }

TRecuperacaoEConf TRecuperacoesEConf::Ler(BancoDados::TTransacao& tx, const QString& id, const TTentativaEConf& t) {
    return LerRecuperacaoEConf(tx, id, t);
}

} // namespace Kestro::PDV::Fiscal
