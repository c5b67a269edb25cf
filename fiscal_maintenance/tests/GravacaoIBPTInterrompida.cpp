// Helper process of the interrupted IBPT table test: stores version "26.1.B"
// of a 500-item table (every rate 2) over the embedded database given; the
// test arms a crash point (KESTRO_PONTO_FALHA) where it dies.
//   kestro_fiscal_maintenance_ibpt_interrompido <database>
#include <QCoreApplication>
#include <cstdio>

#include "fiscal_maintenance/PersistenciaIBPT.h"
#include "fiscal_maintenance/tests/TabelaIBPTTeste.h"
#include "foundation/database/Conexao.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    Kestro::BancoDados::TParametrosConexao p;
    p.Banco = QString::fromLocal8Bit(argv[1]);
    Kestro::BancoDados::TConexao conexao(p);
    conexao.Abrir();
    Kestro::PDV::Fiscal::PersistirTabelaIBPT(conexao, Kestro::Teste::TabelaIBPTInteira("26.1.B", 2),
                                             {}, {});
    std::printf("TERMINOU\n");
    return 0;
}
