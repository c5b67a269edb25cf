#pragma once
// What the connection settings screen does with what was typed: checks it,
// tests a connection to that database (it must be a terminal database, with
// TB_CONTROLE), keeps a copy of the configuration file and only then writes
// the keys Ip, Porta and Caminho of CONEXAO_LOCAL, restoring the copy when a
// write fails. The password is not typed here: the connection uses the
// database password setting, which the copy does not carry (it lives with the
// other secrets, outside the file).
#include <QString>
#include <functional>

#include "foundation/config/ConfigFile.h"
#include "foundation/database/Conexao.h"

namespace Kestro::PDV::Infraestrutura {

struct TDadosConexaoLocal {
    QString Servidor;
    QString Porta;  // as typed
    QString Caminho;
};

// Opens the database and reads TB_CONTROLE; raises the driver's error otherwise.
void TestarBancoTerminal(const BancoDados::TParametrosConexao& parametros);

// Raises EInvalidOpException "Configuracao nao carregada", EArgumentException
// "Informe o servidor do banco.", "Informe uma porta entre 1 e 65535.",
// "Informe o caminho ou alias do banco existente.", the local validation
// refusal, the connection's error (nothing written in all these cases) and
// the write's error (the file restored from the copy). Returns the copy's path
// (empty when there was no file to copy). `testar` defaults to TestarBancoTerminal.
QString TestarSalvarConexaoLocal(Configuracao::TConfigFile* config, const TDadosConexaoLocal& dados,
                                 const std::function<void(const BancoDados::TParametrosConexao&)>& testar = {});

} // namespace Kestro::PDV::Infraestrutura
