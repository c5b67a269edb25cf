#include "tools/script_runner/ConfigBD.h"

#include "foundation/database/Conexao.h"

namespace Kestro::Ferramentas::ExecutorScripts {

QString TConfigBD::GetStringConexao() const {
    if (Porta == 3050) return QStringLiteral("%1:%2").arg(Servidor, Caminho);
    return QStringLiteral("%1/%2:%3").arg(Servidor).arg(Porta).arg(Caminho);
}

QString TConfigBD::TextoBanco() const { return BancoDados::TParametrosConexao::TextoBanco(Servidor, Porta, Caminho); }

} // namespace Kestro::Ferramentas::ExecutorScripts
