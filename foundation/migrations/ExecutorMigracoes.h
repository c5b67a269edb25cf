#pragma once
// One guarded schema step: runs a script file that takes the database from
// one version to the next inside a single transaction that holds the version
// row of TB_CONTROLE locked (without waiting, so two terminals never run the
// same step together), and commits only when the script itself set the new
// version.
#include <QString>
#include <functional>

#include "foundation/database/Conexao.h"
#include "foundation/database/ScriptSql.h"

namespace Kestro::PDV::Infraestrutura {

using TAoEscreverScript = std::function<void(BancoDados::TTipoSaidaScript, const QString&)>;

// True when the script ran; false when the database already had versaoNova
// (another process did the step). Any failure rolls the step back and is
// raised: EArgumentNilException "Conexao", EArgumentException "Versoes de
// atualizacao invalidas", EInvalidOpException "Atualizacao exige transacao
// propria", "Controle de versao ausente", "Controle de versao ambiguo",
// "Atualizacao PDV exige banco %d", "Falha ao executar atualizacao PDV: "
// + path, "Script nao confirmou a versao esperada"; EBancoDados
// (ConflitoBloqueio) while another process holds the version row, and
// (UsoIndevido) when the file is refused (LerArquivoScript). Blocks; the
// connection's thread only.
bool ExecutarScriptVersao(BancoDados::TConexao* conexao, const QString& arquivo, int versaoAnterior, int versaoNova,
                          const TAoEscreverScript& aoEscrever);

} // namespace Kestro::PDV::Infraestrutura
