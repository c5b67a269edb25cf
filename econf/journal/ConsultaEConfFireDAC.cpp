/*
 * Gives the shared query journal its row lock, request text and answer check for event 110750.
 */
#include "econf/journal/ConsultaEConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

void TConsultasEConf::Travar(Origem&, BancoDados::TTransacao& tx, const QString& idPedido) {
    // Setting ESTADO to itself changes no value but makes the database hold the row until tx ends.
    // A count of 0 means the request does not exist.
    if (tx.Executar(QStringLiteral("update TB_PDV_ECONF_PEDIDO set ESTADO = ESTADO where ID = :ID"),
                    {{"ID", idPedido}}) != 1)
        throw Infraestrutura::EDatabaseError(QStringLiteral("Pedido da consulta EConf nao encontrado"));
}

QString TConsultasEConf::Pedido(const Tentativa& t) { return PedidoEConfParaJSON(t.Preparado.Pedido); }

void TConsultasEConf::Conferir(const TPedidoEConf& p, const TRetornoEConf& r) { ConferirRetornoEConf(p, r); }

} // namespace Kestro::PDV::Fiscal
