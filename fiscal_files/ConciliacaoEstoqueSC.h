#pragma once
// The background consolidation of the Santa Catarina opening stock: for each
// day on which this terminal captured candidates and that has no position
// yet, at most 10 per run, one transaction per day; the outcome of each day
// and its next run (60 s later) are kept in TB_PDV_ESTOQUE_CONC. A failing
// day never stops the batch.
//
// Thread: the fiscal scheduler's, on its own connection. Blocks on the
// database.
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

struct TResultadoConciliacaoEstoqueSC {
    int Processadas = 0;
    int Pendentes = 0;
    int Erros = 0;
    QString UltimoErro; // the message of the last waiting or failed day
};

// Nothing for a state other than SC. EArgumentException "Conexao e terminal
// obrigatorios"; EInvalidOpException "Conciliacao de estoque exige transacao
// propria" for a connection inside a transaction. Only those, a failing
// selection and a failure to record a day's error reach the caller.
TResultadoConciliacaoEstoqueSC ConciliarEstoqueSC(BancoDados::TConexao* conexao, const QString& unidadeFederativa,
                                                  int terminal, const std::function<bool()>& parar = {});

} // namespace Kestro::PDV::Fiscal
