#pragma once
// The database administrator account the runner connects with. It is kept in
// "<executable name>.credenciais.ini" beside the program (section BANCO, keys
// Usuario, "sysdba" when empty, and Senha), a file only its owner may read: a
// regular file of the program's user with mode 0600 or stricter; anything
// else is refused without being read. There is no built-in password, and
// nothing here logs or shows it.
#include <QString>

#include "foundation/core/Excecao.h"

namespace Kestro::Ferramentas::ExecutorScripts {

KESTRO_DECLARAR_EXCECAO(ECredenciaisExecutor, Exception);

struct TCredenciaisBanco {
    QString Usuario;
    QString Senha;
};

// The credentials file of an executable ("/opt/pdv/Kestro_RunScript" ->
// "/opt/pdv/Kestro_RunScript.credenciais.ini").
QString ArquivoCredenciaisExecutor(const QString& executavel);

// ECredenciaisExecutor, naming the file, when it is missing, refused, not a
// settings file or has no password.
TCredenciaisBanco LerCredenciaisExecutor(const QString& arquivo);

} // namespace Kestro::Ferramentas::ExecutorScripts
