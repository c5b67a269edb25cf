#pragma once
// One database of the runner's list: where its server is and the path of the
// database file on that server.
#include <QString>

namespace Kestro::Ferramentas::ExecutorScripts {

struct TConfigBD {
    QString Servidor;
    int Porta = 3050;
    QString Caminho;

    // What the window shows: "%s:%s" (server, path) for port 3050, else "%s/%d:%s".
    QString GetStringConexao() const;
    // What the connection opens: always "%s/%d:%s" (server, port, path).
    QString TextoBanco() const;
};

} // namespace Kestro::Ferramentas::ExecutorScripts
