#pragma once
// Stores an IBPT table in the local database in one transaction: every item
// into TB_IBPT by update-or-insert on its key (table, code, exception; the
// CEST a row already holds stays), the four rates rounded to two decimals,
// and the table's validity, key, version and source into TB_IBPT_TABELA row
// 1. Items of the old table that the new one lacks stay. Other connections
// see the old table until the commit. Main thread; blocks.
#include <functional>

#include "fiscal_maintenance/DadosIBPT.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Fiscal {

using TFabricaConexaoIBPT = std::function<BancoDados::TConexao()>;

// On an open connection without a transaction of the caller. Any failure
// (the database's, a callback's) rolls the whole table back and passes on.
void PersistirTabelaIBPT(BancoDados::TConexao& conexao, const TDadosTabelaIBPT& tabela,
                         const TIniciarGravacaoIBPT& iniciar = {}, const TAvancarGravacaoIBPT& avancar = {});
// The same on a new connection from the factory, opened here and closed in every case.
void SalvarTabelaIBPT(const TFabricaConexaoIBPT& fabrica, const TDadosTabelaIBPT& tabela,
                      const TIniciarGravacaoIBPT& iniciar, const TAvancarGravacaoIBPT& avancar);

} // namespace Kestro::PDV::Fiscal
