#pragma once
// The data-access layer over Firebird 3 in one include: connections,
// transactions, commands, results, scripts, backup and named definitions.
#include "foundation/database/Backup.h"
#include "foundation/database/Comando.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/DefinicoesConexao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/ScriptSql.h"
#include "foundation/database/Transacao.h"
#include "foundation/database/Valor.h"
