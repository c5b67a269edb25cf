// Helper process of the rejection-180 block crash-point road: the
// supervisor's release of the active block, as the NFC-e maintenance screen
// makes it; the test kills it at an armed crash point.
//
//   kestro_nfce_bloqueio180_interrompido <database file>
#include <QCoreApplication>
#include <cstdio>

#include "nfce/queue/FilaFiscal.h"
#include "nfce/queue/tests/Bloqueio180Teste.h"

using namespace Kestro;
using namespace Kestro::PDV::Fiscal;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    BancoDados::TParametrosConexao p;
    p.Banco = QString::fromLocal8Bit(argv[1]);
    BancoDados::TConexao conexao(p);
    conexao.Abrir();
    const TBloqueioFiscal180 bloqueio = CarregarBloqueioFiscal180(conexao, Teste::CNPJBloqueio180, 2);
    std::printf("INICIO %d\n", bloqueio.Quantidade);
    std::fflush(stdout);
    LiberarBloqueioFiscal180(conexao, Teste::CNPJBloqueio180, 2, bloqueio, Teste::SupervisorBloqueio180,
                             Teste::ChamadoBloqueio180);
    std::printf("TERMINOU\n");
    return 0;
}
