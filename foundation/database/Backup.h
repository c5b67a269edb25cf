#pragma once
// Backup and restore through the Firebird services API (the service manager
// of the database's server: "host/port:service_mgr" over TCP, or the embedded
// engine's own when the database text is a plain path). The backup file is
// written and read by the server, so its path is a path on the server.
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"

namespace Kestro::BancoDados {

// Receives each verbose line of the service as it arrives.
using TAoInformarServico = std::function<void(const QString& linha)>;

struct TOpcoesBackup {
    bool IgnorarLimbo = true;      // ignore transactions in limbo
    bool SemColetaLixo = true;     // no garbage collection during the backup
    bool Verboso = true;
};

struct TOpcoesRestauracao {
    bool Substituir = false;       // replace an existing database (else it must not exist)
    int TamanhoPagina = 0;         // 0 keeps the page size of the backup
    bool Verboso = true;
};

// Writes a backup of banco.Banco (user and password of banco) into `arquivo`.
// Raises EBancoDados with the service's message on failure.
void FazerBackup(const TParametrosConexao& banco, const QString& arquivo, const TOpcoesBackup& opcoes = {},
                 const TAoInformarServico& aoInformar = {});

// Restores `arquivo` into destino.Banco.
void RestaurarBackup(const QString& arquivo, const TParametrosConexao& destino, const TOpcoesRestauracao& opcoes = {},
                     const TAoInformarServico& aoInformar = {});

} // namespace Kestro::BancoDados
