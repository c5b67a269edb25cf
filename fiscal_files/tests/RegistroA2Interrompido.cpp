// Helper process of the A2 crash test: registers a payment's receipt; the
// test kills it inside the transaction, after the receipt and the daily
// total were written and before the commit.
//
//   kestro_fiscal_files_registro_a2_interrompido <database> <payment> <document>
#include <QCoreApplication>
#include <cstdio>

#include "fiscal_files/AcumulacaoA2FireDAC.h"

using namespace Kestro;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    BancoDados::TParametrosConexao parametros;
    parametros.Banco = QString::fromLocal8Bit(argv[1]);
    auto conexao = std::make_shared<BancoDados::TConexao>(parametros);
    conexao->Abrir();
    PDV::Fiscal::TAcumulacaoA2FireDAC a2(conexao);
    (void)a2.Registrar(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    std::printf("FIM sem parada\n");
    return 4;
}
