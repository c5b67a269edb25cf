// Helper process of the interrupted card payment, reversal and emission
// tests: the central module over the test's database pays the sale by debit
// card through SiTef or, given a payment, reverses it (the simulator library
// keeps its state in files), printing the copies into a file; or concludes
// the paid sale and runs its NFC-e emission at the SEFAZ simulator, printing
// its DANFE where the checkout would, on the terminal the settings centre
// made fiscal (its configuration folder given: both NF-e components come
// from its row, as in the program). The test
// arms a crash point (KESTRO_PONTO_FALHA) where it dies.
//   kestro_sitef_pdv_interrompido <database> <library folder> <working folder> <print file> <sale>
//                                 [<payment> [regularizar | cancelar <SEFAZ simulator address>]
//                                  | emitir <configuration folder> [rodadas]
//                                  | retomar <configuration folder> [partida] | administrar]
// "retomar" is the program started again over what an earlier run left: with
// "partida" its start-up recovery (the single-instance guard proved the dead
// copy gone), then one round of its fiscal scheduler and print timer, the
// receipt printer on the port named by the print file's place ("TCP:...").
// "regularizar" runs the supervised regularisation of the payment's
// interrupted reversal, the acquirer's report saying it was not reversed;
// "cancelar" runs the concluded sale's NFC-e cancellation as its window's
// first click does (the card reversed, then the 110111); "administrar" opens the SiTef
// administration window (Ctrl+T) and its administrative menu once.
#include <QApplication>
#include <QFile>
#include <QUuid>
#include <cstdio>

#include <QPushButton>
#include <QTimer>

#include "cancellation/native/CancelamentoVenda.h"
#include "checkout/fechamento/ConclusaoVendaCheckout.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/tests/CheckoutSiTefTeste.h"
#include "nfce/queue/FilaFiscal.h"
#include "nfce/printing/ImpressaoNFCeFireDAC.h"
#include "payments/telas/TelaAdministracaoSiTef.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 6 || args.size() > 9) return 2;
    const QString biblioteca = args[2], impressao = args[4], venda = args[5];
    try {
        const Kestro::Teste::TBancoTeste banco = Kestro::Teste::TBancoTeste::Existente(args[1]);
        const bool fiscal = args.size() >= 8 && (args[6] == u"retomar" || args[6] == u"emitir");
        const std::unique_ptr<TModuloTeste> modulo =
            fiscal ? std::make_unique<TModuloTeste>(
                         [&](Configuracao::TConfigFile& c) { return ServicosSiTefTeste(args[3], &c); }, banco, args[7])
                   : std::make_unique<TModuloTeste>(ServicosSiTefTeste(args[3]), banco);
        TModuloTeste& t = *modulo;
        if (args.size() >= 8 && args[6] == u"retomar") {
            LigarModuloSiTef(t, impressao);
            if (args.size() == 9 && args[8] == u"partida") {
                BancoDados::TConexao conexao = t.Conexao.Banco.Conectar();
                (void)Fiscal::ExpirarReservasInstanciaAnterior(conexao, t.PDV->NumeroTerminal());
            }
            TRodadasFiscaisPDV(t, QString()).Rodada();
            std::printf("RODADA\n");
            return 0;
        }
        LigarModuloSiTef(t, QStringLiteral("FILE:") + impressao);
        OpcoesSiTefTeste(t, biblioteca);
        if (args.size() >= 8 && args[6] == u"emitir") {
            LigarDANFE(t);
            const Fiscal::TResultadoProcessamentoNFCe r = EmitirVendaPDV(t, venda);
            // The checkout's print of what it emitted (a failure is its notice, not the helper's end).
            (void)Vendas::MapearEmissaoFiscal(r, [&] { t.PDV->ImprimirNFCeComercial(venda, false); }, {}, {});
            (void)AguardarConferenciasDANFE();
            if (args.size() == 9 && args[8] == u"rodadas") {
                // The program's rounds after it: the substitute printed and sent, its original settled.
                TRodadasFiscaisPDV rodadas(t, QString());
                for (int i = 0; i < 6; ++i)
                    rodadas.Rodada();
            }
            std::printf("TERMINOU %d\n", static_cast<int>(r.Situacao));
            return 0;
        }
        if (args.size() == 7 && args[6] == u"administrar") {
            LigarCaixaSiTef(t);
            // The operator's "Nova operacao" once the window is up, then "Fechar".
            QTimer clique;
            QObject::connect(&clique, &QTimer::timeout, [&clique] {
                auto* janela = qobject_cast<Apresentacao::TFrmAdministracaoSiTef*>(QApplication::activeModalWidget());
                if (!janela || janela->Ocupada()) return;
                clique.stop();
                janela->btnNovaOperacao->click();
                janela->Fechar();
            });
            clique.start(20);
            t.PDV->AdministrarTEF();
            std::printf("TERMINOU\n");
            return 0;
        }
        if (args.size() == 9 && args[7] == u"cancelar") {
            LigarNFCeNoSimulador(t, args[8]);
            TPortaCancelamentoPDV porta(*t.PDV, *t.Conexao.Modulo);
            const Cancelamento::TPedidoFiscal pedido =
                porta.Solicitar(venda, QStringLiteral("Cliente desistiu da compra no caixa"));
            const Cancelamento::TResultadoCancelamentoVenda r = Cancelamento::ProcessarPedidoCancelamento(
                pedido.Estado, [&] { return porta.Venda(venda); },
                [&](const Vendas::TPagamentoVenda& p) {
                    porta.EstornarSiTef(venda, p.ID, pedido.Justificativa.left(200));
                },
                [&] { return porta.Processar(pedido.ID); },
                // The sale is paid by card alone: nothing to hand back by hand.
                [](const Vendas::TPagamentoVenda&) { throw Kestro::Exception(QStringLiteral("pagamento manual")); },
                [](const Vendas::TPagamentoVenda&) { throw Kestro::Exception(QStringLiteral("pagamento manual")); });
            std::printf("TERMINOU %d\n", static_cast<int>(r.Situacao));
            return 0;
        }
        if (args.size() == 8 && args[7] == u"regularizar") {
            TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
            sessao.ValidarSupervisorTEF = [] { return true; };
            sessao.CodigoSupervisor = [] { return 9; };
            t.PDV->ConfigurarSessaoComercial(sessao);
            OpcoesSiTefTeste(t, biblioteca);
            (void)t.PDV->RegularizarEstornoSiTefComercial(
                venda, args[6], [](const TEF::TSolicitacaoCancelamentoSiTef&, bool, TEF::TEstornoNaAdquirente& a) {
                    a.Estornado = false;
                    return true;
                });
            std::printf("TERMINOU\n");
            return 0;
        }
        if (args.size() == 7) {
            // A sale in payment is reversed with it on the operator's screen.
            TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
            sessao.VendaSelecionada = [venda] { return venda; };
            t.PDV->ConfigurarSessaoComercial(sessao);
            const Vendas::TPagamentoVenda p =
                t.PDV->EstornarSiTefComercial(venda, args[6], QStringLiteral("Cliente desistiu da compra"));
            std::printf("TERMINOU %d\n", static_cast<int>(p.Estado));
            return 0;
        }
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
