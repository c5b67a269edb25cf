// Helper process of the interrupted card payment test: the central module
// over the test's database pays the sale by debit card through SiTef (the
// simulator library keeps its state in files), printing the copies into a
// file; the test kills it at one of the simulator's pauses or, named as the
// last argument, after a step of the checkout, where it announces "MARCO":
//   autorizada   the library answered, "SITEF_AUTORIZAR:" not written
//   registrada   "SITEF_AUTORIZAR:" and the copies' rows written
//   via1, via2   that copy printed and confirmed as printed
//   confirmada   "SITEF_CNF_RESULTADO:" written, the backup not marked
//   kestro_sitef_pdv_interrompido <database> <library folder> <working folder> <print file> <sale> [<step>]
#include <QApplication>
#include <QFile>
#include <QUuid>
#include <cstdio>

#include "composition/tests/CheckoutSiTefTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 6 && args.size() != 7) return 2;
    const QString biblioteca = args[2], impressao = args[4], venda = args[5];
    const QString ponto = args.value(6);
    try {
        TServicosExternosPDV servicos = ServicosSiTefTeste(args[3]);
        servicos.SiTef.AoConcluirEtapaCheckout = [ponto](TEF::TEtapaCheckoutSiTef etapa) {
            static const char* const nomes[] = {"autorizada", "registrada", "via1", "via2", "confirmada"};
            if (ponto == QLatin1String(nomes[static_cast<int>(etapa)])) Kestro::Teste::AnunciarEAguardar("MARCO");
        };
        TModuloTeste t(servicos, Kestro::Teste::TBancoTeste::Existente(args[1]));
        LigarModuloSiTef(t, QStringLiteral("FILE:") + impressao);
        OpcoesSiTefTeste(t, biblioteca);
        const TEF::TDadosPedidoSiTef novo = TEF::TDadosPedidoSiTef::IniciarNoCheckout(
            venda, 7, FinalizadoraCartao, TEF::OperacaoSiTefDebito, Vendas::Teste::M("10.00"),
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
        const Pagamentos::TPedidoPagamento pedido =
            t.PDV->PrepararPedidoSiTefComercial(novo, TAmbienteSiTef::ambHomologacao, biblioteca, {});
        std::printf("PAGANDO\n");
        std::fflush(stdout);
        const Pagamentos::TResultadoProcessamentoPagamento r =
            t.PDV->ProcessarPagamentoSiTefComercial(pedido, TAmbienteSiTef::ambHomologacao, biblioteca, false);
        std::printf("TERMINOU %d\n", static_cast<int>(r.Pagamento.Estado));
    } catch (const Kestro::Exception& e) {
        std::printf("ERRO %s\n", e.what());
        return 1;
    }
    return 0;
}
