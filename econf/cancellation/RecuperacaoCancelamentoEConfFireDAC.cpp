/*
 * Supplies what the shared recovery template needs for cancellations. Travar loads the attempt
 * only for the locks this takes and drops the result; Pedido gives the request as JSON text; Ler
 * delegates to the journal's own reader.
 */
#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"

#include "econf/EConfJSON.h"

namespace Kestro::PDV::Fiscal {

void TRecuperacoesCancelamentoEConf::Travar(Origem& origem, BancoDados::TTransacao& tx, const Consulta& consulta) {
    (void)origem.CarregarTentativaNaTransacao(tx, consulta.IDTentativa);
}

QString TRecuperacoesCancelamentoEConf::Pedido(const TTentativaCancelamentoEConf& t) {
    return CancelamentoEConfParaJSON(t.Preparado.Pedido);
}

TRecuperacaoCancelamentoEConf TRecuperacoesCancelamentoEConf::Ler(BancoDados::TTransacao& tx, const QString& id,
                                                                  const TTentativaCancelamentoEConf& t) {
    return LerRecuperacaoCancelamento(tx, id, t);
}

} // namespace Kestro::PDV::Fiscal
