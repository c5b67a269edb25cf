// Helper process of the interruption test: runs the generic payment step for
// one cash payment of sale V1 of the given database and stops for good right
// after the command whose key starts with the given prefix was committed
// ("PAG_CRIAR" or "PAG_INICIAR"). It prints the prefix and waits to be killed.
#include <QCoreApplication>
#include <cstdio>

#include "payments/ProcessarPagamento.h"
#include "payments/tests/PagamentoInterrompido.h"
#include "testsupport/sale/store/ArmazenamentoInterrompido.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) return 2;
    auto servico = Vendas::Teste::ServicoInterrompido(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    Pagamentos::TProcessarPagamento processar(servico, std::make_shared<Pagamentos::TGatewayPagamentoManual>());
    (void)processar.Executar(Pagamentos::Teste::PedidoInterrompido());
    std::printf("SEM PARADA\n");
    return 3;
}
