// Helper process of the checkout's interruption test: receives the balance of
// a sale in payment in cash as the payment screen does (the checkout's local
// payment route); the test kills it at an armed crash point.
#include <QCoreApplication>
#include <cstdio>

#include "payments/PagamentoManual.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "sale/Venda.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Vendas;

// Arguments: database file, sale, payment form.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 4) return 2;
    auto servico = Vendas::Teste::ServicoDoArquivo(QString::fromLocal8Bit(argv[1]));
    const QString venda = QString::fromLocal8Bit(argv[2]);
    const TDadosVenda dados = servico->Recuperar(venda);
    const Currency saldo = TVenda(dados).Total() - TVenda(dados).Pago();
    const Pagamentos::TPedidoPagamento pedido = Pagamentos::CriarPedidoPagamentoManualCheckout(
        venda, QString::fromLocal8Bit(argv[3]).toInt(), TMeioPagamentoVenda::mpDinheiro, {},
        [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(); }, saldo);
    (void)Pagamentos::ProcessarPagamentoVenda(servico, venda, pedido);
    std::printf("FIM\n");
    return 0;
}
