#pragma once
// The background reconciliation of the Santa Catarina A2 totals, sale by
// sale: every payment is accumulated (approved, bound to the sale's fiscal
// document), written off (cancelled) or left pending with its reason. The
// outcome of each sale and its next run (60 s later) are kept in
// TB_PDV_A2_CONCILIACAO; a settled sale is read again only when its revision
// changes. A failing sale never stops the batch.
//
// Thread: the fiscal scheduler's on its own connection, or the main thread
// for one sale after a day proof; the two never share a connection.
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

struct TResultadoConciliacaoA2 {
    int Conferidos = 0;
    int Cancelamentos = 0;
    QStringList Pendencias; // "<payment>: <reason>"
};

struct TResultadoLoteA2 {
    int Processadas = 0;
    int Pendentes = 0;
    QString UltimoErro;
};

class TConciliacaoA2FireDAC {
public:
    // EArgumentNilException "Conexao" without a connection.
    explicit TConciliacaoA2FireDAC(std::shared_ptr<BancoDados::TConexao> Conexao);

    // Settles every payment of the sale, each write in a transaction of its
    // own; writes no reconciliation row.
    TResultadoConciliacaoA2 SincronizarVenda(const QString& IDVenda);
    // One batch of at most 10 sales of the terminal; nothing outside SC.
    // Parar is asked before every sale.
    TResultadoLoteA2 ProcessarTerminal(const QString& UnidadeFederativa, int Terminal,
                                       const std::function<bool()>& Parar = {});

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Fiscal
