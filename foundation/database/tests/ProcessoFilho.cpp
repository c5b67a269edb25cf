// Helper of ConcorrenciaTest: opens the database given, writes "PRONTO" once
// its transaction holds uncommitted work, then runs a long command until it
// is killed.
#include <QCoreApplication>
#include <cstdio>

#include "foundation/database/BancoDados.h"

using namespace Kestro::BancoDados;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    try {
        TParametrosConexao p;
        p.Banco = QString::fromLocal8Bit(argv[1]);
        TConexao c(p);
        c.Abrir();
        TTransacao tx = c.IniciarTransacao();
        tx.Executar("insert into T (ID) values (2)");
        std::printf("PRONTO\n");
        std::fflush(stdout);
        tx.Executar("execute block as declare i integer = 100; begin "
                    "while (i < 2000000000) do begin insert into T (ID) values (:i); i = i + 1; end end");
    } catch (const Kestro::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
