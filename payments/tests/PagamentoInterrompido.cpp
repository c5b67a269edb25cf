// Helper process of the interruption test: runs the generic payment step for
// one cash payment of sale V1 of the given database; the test kills it at an
// armed crash point.
#include <QCoreApplication>
#include <cstdio>

#include "payments/ProcessarPagamento.h"
#include "payments/tests/PagamentoInterrompido.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) return 2;
    auto servico = Vendas::Teste::ServicoDoArquivo(QString::fromLocal8Bit(argv[1]));
    Pagamentos::TProcessarPagamento processar(servico, std::make_shared<Pagamentos::TGatewayPagamentoManual>());
    (void)processar.Executar(Pagamentos::Teste::PedidoInterrompido());
    std::printf("FIM\n");
    return 0;
}
