// Helper process of the sale cancellation crash test: runs the coordinator
// (and, for "estorno", then the request of the cash refund of payment D1;
// for "tela", the screen's whole processing with the cash refunds confirmed
// on receipt "Recibo 12") over the database and the SEFAZ simulator; the
// test kills it at an armed crash point.
//
//   kestro_cancelamento_venda_interrompido <database> <simulator url> <request> <cancelamento|estorno|tela>
// The database password comes in KESTRO_TESTE_SENHA_BANCO.
#include <QCoreApplication>
#include <cstdio>

#include "cancellation/native/CancelamentoVenda.h"
#include "cancellation/native/EstornoManual.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/Identificador.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/CancelamentoComercialFireDAC.h"
#include "testsupport/database/ServidorFirebird.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/TerminalFiscalTeste.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;

// Builds one object graph over a single database connection: the cancellation register, the sale
// store and the commercial origin lookup share it, and the coordinator and the refund record then
// work through the same sale service. The mode word is compared only with "tela" and "estorno";
// any other word runs the coordinator alone.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program name counts too, so the four operands make argc 5; with any other count it ends
    // with code 2 before touching the database.
    if (argc != 5) return 2;
    auto conexao = Teste::ConexaoDoAjudante(argv[1]);
    auto registro = std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
        conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>());
    auto leitor = std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>();
    auto loja = std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
        conexao, Vendas::TValidarNovaVenda{},
        std::make_shared<Vendas::TValidadorCancelamentoComercialFireDAC>(
            std::make_shared<Fiscal::TConfirmacaoCancelamentoVendas>(registro, leitor),
            std::make_shared<Vendas::ILeitorRetornoCancelamentoNFCe>()),
        Vendas::Teste::CadeiaProjecao(true));
    Vendas::TServicoVendas vendas(loja);
    // Declared before the gateway, which keeps its raw address, so that it is destroyed after it.
    Fiscal::TKacNFe nfe;
    // The fiscal terminal's row the test saved, else the simulator's address.
    if (!Teste::ConfigurarComponenteDoAjudante(nfe, argv[1], Vendas::Teste::Terminal))
        Teste::ConfigurarComponenteRegularizacao(nfe, QString::fromLocal8Bit(argv[2]), 60000);
    auto gateway = std::make_shared<Fiscal::TGatewayCancelamentoNFCeKac>(&nfe);
    Cancelamento::TCoordenadorCancelamentoVenda coordenador(
        &vendas, registro, gateway, gateway, leitor,
        {Vendas::Teste::Terminal, 2, Teste::CNPJFiscalTeste, QStringLiteral("SP")});
    Cancelamento::TRegistroEstornoManual estornos(
        [&](const QString& v) { return vendas.Recuperar(v); },
        [&](const QString& v, const QString& c, const QString& rec, const Vendas::TPagamentoVenda& antes) {
            // The refund callback receives the recovery record before the earlier payment, while
            // the sale service takes the payment first and the record last; hence the swap.
            return vendas.SolicitarCancelamentoPagamento(v, c, antes, rec);
        },
        [&](const QString& v, const QString& c, const QString& rec, const QString& x, Vendas::TEstadoPagamento e,
            const Vendas::TPagamentoVenda& antes) { return vendas.ConciliarPagamento(v, c, antes, e, x, rec); },
        [&](const QString& v) {
            // The origin is looked up by the fiscal cancellation request, not by the sale, so the
            // sale is read again on each call to get its current link.
            return Vendas::CarregarOrigemComercial(*conexao, vendas.Recuperar(v).IDCancelamentoFiscal);
        });
    const QString pedido = QString::fromLocal8Bit(argv[3]);
    std::printf("INICIO\n");
    // A piped stdout is held in a buffer that SIGKILL discards; without the flush the start line
    // would be lost with the process.
    std::fflush(stdout);
    Cancelamento::TResultadoCancelamentoVenda r;
    if (QByteArray(argv[4]) == "tela") {
        // The command line carries only the request, so the sale's identity for the callbacks
        // below comes from this record.
        const Fiscal::TPedidoCancelamentoNFCe p = registro->Carregar(pedido);
        // The refund callbacks use operator 8 and "Recibo 12", the same values the tests give when
        // they resume, so a confirmation already recorded here is answered unchanged.
        r = Cancelamento::ProcessarPedidoCancelamento(
            p.Estado, [&] { return vendas.Recuperar(p.IDVenda); },
            [](const Vendas::TPagamentoVenda&) { throw EInvalidOpException(QStringLiteral("Venda sem SiTef")); },
            [&] { return coordenador.Processar(pedido, NovoIdentificador()); },
            [&](const Vendas::TPagamentoVenda& pg) { (void)estornos.Solicitar(p.IDVenda, pg.ID, 8); },
            [&](const Vendas::TPagamentoVenda& pg) {
                (void)estornos.Confirmar(p.IDVenda, pg.ID, 8, QStringLiteral("Recibo 12"));
            });
    } else {
        r = coordenador.Processar(pedido, NovoIdentificador());
        // Requests the refund without confirming it, which leaves payment D1 in
        // epCancelamentoPendente for the next run to finish.
        if (QByteArray(argv[4]) == "estorno") (void)estornos.Solicitar(r.Venda.ID, QStringLiteral("D1"), 8);
    }
    // Printed only when no armed point killed the run; the number is the enum value of the final
    // situation.
    std::printf("FIM %d\n", static_cast<int>(r.Situacao));
    return 0;
}
