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

int VersaoBanco(BancoDados::TConexao& c);
bool TabelaExiste(BancoDados::TConexao& c, const QString& tabela);
// Runs one statement in a transaction of its own.
void Executar(BancoDados::TConexao& c, const QString& sql);

} // namespace Kestro::Teste
