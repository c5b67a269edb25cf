#pragma once
// Named connection definitions of the process (e.g. "CONEXAO_SERVIDOR_DMC"):
// parameters kept under a name, never persisted, from which each user opens a
// connection of its own (TConexao::PorDefinicao). Nothing here is shared but
// the parameters. Safe to call from any thread.
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/database/Conexao.h"

namespace Kestro::BancoDados {

// Defines or redefines (connections opened earlier keep their parameters).
void DefinirConexaoNomeada(const QString& nome, const TParametrosConexao& parametros);
void RemoverConexaoNomeada(const QString& nome);
std::optional<TParametrosConexao> ConexaoNomeada(const QString& nome);
QStringList NomesConexoesNomeadas();

} // namespace Kestro::BancoDados
