// Helper process of the checkout's interruption test: receives the balance of
// a sale in payment in cash as the payment screen does (the checkout's local
// payment route) and stops for good right after the command whose key starts
// with the given prefix was committed. It prints the prefix and waits to be killed.
#include <QCoreApplication>
#include <cstdio>

#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "sale/Venda.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "testsupport/sale/store/ArmazenamentoInterrompido.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

// Arguments: database file, sale, payment form, key prefix.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    auto servico = Vendas::Teste::ServicoInterrompido(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[4]));
    const QString venda = QString::fromLocal8Bit(argv[2]);
    const TDadosVenda dados = servico->Recuperar(venda);
    const Currency saldo = TVenda(dados).Total() - TVenda(dados).Pago();
    const Pagamentos::TPedidoPagamento pedido = Pagamentos::CriarPedidoPagamentoManualCheckout(
        venda, QString::fromLocal8Bit(argv[3]).toInt(), TMeioPagamentoVenda::mpDinheiro, {},
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }, saldo);
    (void)Pagamentos::ProcessarPagamentoVenda(servico, venda, pedido);
    std::printf("SEM PARADA\n");
    return 3;
}
