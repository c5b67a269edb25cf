/*
 * Gives the shared query journal the steps that differ for a cancellation: taking its locks,
 * rendering its request as JSON and checking a return against that request.
 */
#include "econf/cancellation/ConsultaCancelamentoEConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

void TConsultasCancelamentoEConf::Travar(Origem& origem, BancoDados::TTransacao& tx, const QString& idCancelamento) {
    const auto l = tx.ConsultarRegistro(
        QStringLiteral("select first 1 ID from TB_PDV_ECONF_CAN_TENTATIVA where ID_CANCELAMENTO = :C"),
        {{"C", idCancelamento}});
    // The loaded attempt is discarded because the load is made for its locks, so a cancellation
    // without an attempt must stop here.
    if (!l)
        throw Infraestrutura::EDatabaseError(QStringLiteral("Tentativa da consulta de cancelamento nao encontrada"));
    (void)origem.CarregarTentativaNaTransacao(tx, l->Texto("ID"));
}

QString TConsultasCancelamentoEConf::Pedido(const Tentativa& t) {
    return CancelamentoEConfParaJSON(t.Preparado.Pedido);
}

void TConsultasCancelamentoEConf::Conferir(const TPedidoCancelamentoEConf& p, const TRetornoEConf& r) {
    ConferirRetornoCancelamentoEConf(p, r);
}

} // namespace Kestro::PDV::Fiscal
