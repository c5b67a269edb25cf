#pragma once
// The program's schema in tests: the scripts of the source tree, a template
// database made from them (keyed by their names and contents, so a changed
// script builds a new one) and small readers of what a database holds.
#include <QString>

#include "foundation/database/Conexao.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::Teste {

// foundation/schema/SCRIPTS of the source tree.
QString PastaScriptsEsquema();
// Every script of that folder run in name order: a database at version 2210.
TModeloBanco ModeloEsquema();
// A new temporary folder with a copy of those scripts, for a test to extend.
QString CopiaScriptsEsquema();

// The scripts as an earlier release shipped them, when an EConf request was
// one per key and environment for good and a cancellation one per request
// (unique constraints UQ_PDV_ECONF_PEDIDO_CHAVE and
// UQ_PDV_ECONF_CANCELAMENTO_PED, no indexes over open rows): that release's
// UP2063.SQL and the object list of UP2210.SQL it checked (the current ones
// with that change taken back), the other scripts as they are. A new
// temporary folder.
QString ScriptsEsquemaEConfPedidoUnico();
// A database at 2210 those scripts made, as a terminal installed with that
// release still has it.
TModeloBanco ModeloEsquemaEConfPedidoUnico();

int VersaoBanco(BancoDados::TConexao& c);
bool TabelaExiste(BancoDados::TConexao& c, const QString& tabela);
// Runs one statement in a transaction of its own.
void Executar(BancoDados::TConexao& c, const QString& sql);

} // namespace Kestro::Teste
