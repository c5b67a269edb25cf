// The CTest fixture "firebird_server":
//   kestro_firebird_server_teste iniciar <pasta>   starts the loopback server
//   kestro_firebird_server_teste parar <pasta>     stops it
#include <QCoreApplication>
#include <cstdio>

#include "foundation/core/Excecao.h"
#include "testsupport/database/ServidorFirebird.h"

// Returns 0 on success, 1 when starting or stopping raises a Kestro::Exception and 2 on wrong
// usage. The server outlives this program, and "parar" finds it again through files kept in the
// folder, so both calls need the same <pasta>.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Three arguments are the program name, the command and the folder.
    if (args.size() != 3 || (args[1] != u"iniciar" && args[1] != u"parar")) {
        std::fprintf(stderr, "uso: %s iniciar|parar <pasta>\n", argv[0]);
        return 2;
    }
    try {
        if (args[1] == u"parar") {
            Kestro::Teste::PararServidorFirebird(args[2]);
            std::printf("Servidor Firebird de teste parado\n");
            return 0;
        }
        const auto s = Kestro::Teste::IniciarServidorFirebird(args[2]);
        std::printf("Servidor Firebird de teste em %s:%d (pid %lld)\n", qPrintable(s.Servidor), s.Porta,
                    static_cast<long long>(s.Pid));
        return 0;
    } catch (const Kestro::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
