// The queue process of one soak terminal: the fiscal scheduler of the
// terminal working its rows off against the SEFAZ simulator until it is
// killed. The soak kills it at random points of the road and starts it again.
//   kestro_nfce_queue_soak_terminal <database> <user> <character set> <simulator url> <terminal>
// The database password comes in KESTRO_SOAK_SENHA, kept off the command line.
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/AgendadorFiscal.h"
#include "nfce/queue/tests/EmissaoSoak.h"

using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 6)
        return 2;
    Kestro::BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    parametros.Usuario = QString::fromLocal8Bit(argv[2]);
    parametros.ConjuntoCaracteres = QString::fromLocal8Bit(argv[3]);
    parametros.Senha = qEnvironmentVariable("KESTRO_SOAK_SENHA");
    const QString urlBase = QString::fromLocal8Bit(argv[4]);
    const int terminal = QString::fromLocal8Bit(argv[5]).toInt();
    TAgendadorFiscal agendador(parametros, terminal, Teste::ExecutorEmissao(urlBase), 100, QStringLiteral("SP"),
                               [] { return true; });
    std::printf("PRONTO\n");
    std::fflush(stdout);
    return app.exec();
}
