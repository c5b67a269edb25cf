// The central PDV module's back-office NFC-e operations over a real
// database: the one guard of the interactive NF-e component, the exclusive
// legacy wrapper, the cancellation and refund guards, a sale's cancellation
// through the coordinator with its receipt and manual refund, the return of a sale to
// item editing with its single supervisor question, the numbering conflict's
// checks, the fiscal cycle's legacy step and the print timer's corrected legacy
// NFC-e on the receipt printer.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <atomic>
#include <functional>
#include <optional>
#include <thread>

#include "composition/ServicosFiscaisPDV.h"
#include "composition/tests/ModuloFiscalTeste.h"
#include "composition/tests/ModuloTeste.h"
#include "nfce/queue/ArmazenamentoFiscalFireDAC.h"
#include "nfce/queue/ExecutorFila.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/ConfiguracaoImpressora.h"
#include "printing/PosPrinter.h"
#include "printing/danfe/ConfiguracaoDANFE.h"
#include "sale/store/UnidadeTrabalho.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/fiscal/BancoFiscalTeste.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/fiscal/VendaComercialAutorizada.h"
#include "testsupport/fiscal/VendaNFCeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloFiscal;
using Kestro::PDV::Composicao::Teste::TModuloTeste;
using Kestro::PDV::Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe;

namespace {

// The header's inline constant is defined earlier in this translation unit, so it is initialised
// before this copy is taken. The journal rows, the legacy queue step and the folder lookup below
// all use this same number.
const QString CNPJ = Kestro::PDV::Composicao::Teste::CNPJModuloFiscal;
// An NFC-e key of the company (SP, 2612, model 65, series 1, number 123, normal emission).
const QString Chave = QStringLiteral("35261211222333000181650010000001231123456780");

// The terminal, number and series agree with Chave: its model 65 sits at offset 20, series 001 at
// 22, number 000000123 at 25 and the emission type 1 at 34. Tests take this consistent coupon and
// change a field or two, so the refusal they get can be traced to that change. Protocol, XML and
// status message are left at their defaults.
Fiscal::TCupomLegadoConsulta CupomLegado() {
    Fiscal::TCupomLegadoConsulta c;
    c.Terminal = 7;
    c.Numero = 123;
    c.Serie = 1;
    c.Chave = Chave;
    // A fixed date would sooner or later fall outside the two-month window that
    // BuscarCopiaLocalXMLLegado enforces, and the coupon would then be refused for its age.
    c.Emissao = QDateTime::currentDateTime();
    return c;
}

// The operator is a parameter because the module compares it with the one in session. No test here
// stores VENDA-1 or DOC-1, so an order built here can get as far as the document lookup but cannot
// correct anything.
TPedidoCorrecaoTotaisNFCe PedidoCorrecao(int operador) {
    TPedidoCorrecaoTotaisNFCe p =
        TPedidoCorrecaoTotaisNFCe::CriarComercial(QStringLiteral("VENDA-1"), QStringLiteral("DOC-1"), operador);
    p.Motivo = QStringLiteral("Total dos itens diverge do total da nota");
    return p;
}

} // namespace

// The busy flag is raised by hand, with one document in the component. Each call must be refused
// before it touches either, which the document count of 1 and the flag still set prove after the
// whole series.
TEST(ModuloPDVFiscal, UsoDoComponenteNFeRecusadoEnquantoOutroProcessamentoFiscalOcorre) {
    TModuloFiscal t;
    t.DocumentoEmEnvio();
    // An offline sending holds the component: nothing may clear the document it sends.
    t.PDV->SetEnviandoOffLine(true);
    // Two wordings tell the guards apart: the legacy calls answer with this one, while the
    // commercial calls also mention bank processing.
    const char* const ocupado = "Aguarde o processamento fiscal em andamento";
    EXPECT_RECUSA((void)t.PDV->ConsultarStatusServicoNFCe(), Fiscal::EDocumentoFiscal, ocupado);
    EXPECT_RECUSA((void)t.PDV->ConsultarSituacaoChaveLegada(Chave), Fiscal::EDocumentoFiscal, ocupado);
    EXPECT_RECUSA((void)t.PDV->ConsultarCupomLegado(CupomLegado(), false, false), Fiscal::EDocumentoFiscal, ocupado);
    // The refusal has to come before the callback is run, so the callback itself records a failure
    // if it is ever reached.
    EXPECT_RECUSA(t.PDV->ExecutarOperacaoNFCeLegada([] { ADD_FAILURE() << "executou"; }), Fiscal::EDocumentoFiscal,
                  ocupado);
    EXPECT_RECUSA((void)t.PDV->CorrigirTotaisNFCeComercial(PedidoCorrecao(t.Operador)), Fiscal::EDocumentoFiscal,
                  "Aguarde o processamento fiscal ou bancario em andamento");
    // No cancellation request has this random ID. The busy answer must therefore come before the
    // lookup, since on a free module the same kind of ID is answered with "Pedido de cancelamento
    // nao encontrado".
    const QString pedido = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Wrapping the calls as functions lets one expectation cover them all. These raise
    // EInvalidOpException where the calls above raise EDocumentoFiscal, so a caller that catches
    // just the fiscal type would not handle them.
    for (const auto& operacao : std::initializer_list<std::function<void()>>{
             [&] { (void)t.PDV->ProcessarCancelamentoComercial(pedido, true); },
             [&] { (void)t.PDV->DiagnosticoCancelamentoComercial(pedido); },
             [&] { (void)t.PDV->OrigemVendaParaEstorno(QStringLiteral("VENDA-1")); },
             [&] { (void)t.PDV->CarregarEstornoManualComercial(QStringLiteral("VENDA-1"), QStringLiteral("P1")); },
             [&] { (void)t.PDV->SolicitarEstornoManualComercial(QStringLiteral("VENDA-1"), QStringLiteral("P1")); },
             [&] {
                 (void)t.PDV->ConfirmarEstornoManualComercial(QStringLiteral("VENDA-1"), QStringLiteral("P1"),
                                                              QStringLiteral("Recibo"));
             }})
        EXPECT_RECUSA(operacao(), EInvalidOpException, "Aguarde o processamento fiscal ou bancario em andamento");
    EXPECT_EQ(t.DocumentosNoComponente(), 1);
    EXPECT_TRUE(t.PDV->EnviandoOffLine()); // still its owner's
    // The flag goes down before the thread checks; otherwise a refusal there could come from the
    // busy guard and prove nothing about the thread.
    t.PDV->SetEnviandoOffLine(false);

    // Off the interface thread nothing starts either.
    std::string foraDaInterface, cancelamento, estorno;
    // An exception that leaves a thread's function ends the whole process, so each refusal is
    // caught inside and only its text is carried out. The strings are read after join, when the
    // worker can no longer write them.
    std::thread([&] {
        try {
            (void)t.PDV->ConsultarSituacaoChaveLegada(Chave);
        } catch (const Exception& e) {
            foraDaInterface = e.Mensagem().toStdString();
        }
        // Each call has its own try block, so the refusal of one does not skip the next.
        try {
            (void)t.PDV->LocalizarCancelamentoComercial(QStringLiteral("VENDA-1"));
        } catch (const Exception& e) {
            cancelamento = e.Mensagem().toStdString();
        }
        try {
            (void)t.PDV->SolicitarEstornoManualComercial(QStringLiteral("VENDA-1"), QStringLiteral("P1"));
        } catch (const Exception& e) {
            estorno = e.Mensagem().toStdString();
        }
    }).join();
    // A call that did not throw leaves its string empty, and the comparison then fails.
    EXPECT_EQ(foraDaInterface, "Comunicacao NFC-e legada exige thread da interface");
    EXPECT_EQ(cancelamento, "Cancelamento exige thread da interface");
    EXPECT_EQ(estorno, "Estorno exige thread da interface");
    EXPECT_EQ(t.DocumentosNoComponente(), 1);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
}

// The wrapper raises the flag, runs the callback, then lowers the flag and empties the component,
// also when the callback throws. While it runs, a second wrapper or a correction is refused, but
// the legacy query is let through; with the key's model changed from 65 to 55 at offset 20 it
// answers 0.
TEST(ModuloPDVFiscal, OperacaoLegadaExclusivaSeguraOEnvioOfflineAteOFim) {
    TModuloFiscal t;
    // The expectations inside the callback count for nothing if it is not called, so this flag
    // proves that it ran.
    bool executou = false;
    t.PDV->ExecutarOperacaoNFCeLegada([&] {
        executou = true;
        EXPECT_TRUE(t.PDV->EnviandoOffLine());
        // Added inside the operation and not removed by the callback, so the count of 0 after the
        // call shows that the wrapper does the clearing.
        t.DocumentoEmEnvio();
        // The legacy operations run inside it; a key of another model is never asked.
        EXPECT_EQ(t.PDV->ConsultarSituacaoChaveLegada(QString(Chave).replace(20, 2, QStringLiteral("55"))), 0);
        // Nothing else takes the component meanwhile.
        EXPECT_RECUSA(t.PDV->ExecutarOperacaoNFCeLegada([] {}), Fiscal::EDocumentoFiscal,
                      "Aguarde o processamento fiscal em andamento");
        EXPECT_RECUSA((void)t.PDV->CorrigirTotaisNFCeComercial(PedidoCorrecao(t.Operador)), Fiscal::EDocumentoFiscal,
                      "Aguarde o processamento fiscal ou bancario em andamento");
    });
    EXPECT_TRUE(executou);
    EXPECT_FALSE(t.PDV->EnviandoOffLine());
    EXPECT_EQ(t.DocumentosNoComponente(), 0);

    // A failure inside still releases the flag and the component.
    EXPECT_RECUSA(t.PDV->ExecutarOperacaoNFCeLegada([&] {
        t.DocumentoEmEnvio();
        // The type and text thrown here must reach the caller unchanged: the wrapper cleans up but
        // does not swallow or translate the failure.
        throw EInvalidOpException(QStringLiteral("falhou"));
    }),
                  EInvalidOpException, "falhou");
    EXPECT_FALSE(t.PDV->EnviandoOffLine());
    EXPECT_EQ(t.DocumentosNoComponente(), 0);
}

TEST(ModuloPDVFiscal, RecuperacaoLegadaRecusaAntesDeTocarArquivosOuServicos) {
    TModuloFiscal t;
    Fiscal::TCupomLegadoConsulta antigo = CupomLegado();
    // One day beyond the limit: run on 15 March, two months back is 15 January and one day more is
    // 14 January. QDate::addMonths falls back to the last day of a shorter month, so 30 April
    // gives the end of February before the extra day is taken.
    antigo.Emissao = QDateTime(QDate::currentDate().addMonths(-2).addDays(-1), QTime(10, 0));
    QString arquivo = QStringLiteral("nada");
    EXPECT_RECUSA((void)t.PDV->BuscarCopiaLocalXMLLegado(antigo, arquivo), Fiscal::EDocumentoFiscal,
                  "Recuperacao restrita as emissoes dos ultimos dois meses");
    Fiscal::TCupomLegadoConsulta outroTerminal = CupomLegado();
    // Everything else still agrees with the key, so the terminal alone explains the refusal.
    outroTerminal.Terminal = 8;
    EXPECT_RECUSA((void)t.PDV->RestaurarXMLDeArquivos(outroTerminal), Fiscal::EDocumentoFiscal,
                  "Confira o terminal, o numero e a serie originais do cupom");
    // The journal query is this build's: it reaches the journal, no restoration store is needed to answer false.
    Fiscal::TCupomLegadoConsulta comXML = CupomLegado();
    comXML.XML = QStringLiteral("<NFe/>");
    EXPECT_FALSE(t.PDV->RestaurarXMLDoJournal(comXML));
    EXPECT_FALSE(t.PDV->EnviandoOffLine());
}

// The calls go from plain lookups to a refused request and then to the processing of an unknown
// one. The sale stays in payment throughout, so it has neither a cancellation nor a fiscal
// document to offer.
TEST(ModuloPDVFiscal, CancelamentoComercialPeloRegistroDoTerminal) {
    TModuloFiscal t;
    // A sale of the terminal without request; one of no terminal is refused.
    const Vendas::TDadosVenda venda = t.VendaEmPagamento({});
    // A known sale without a request gives an empty ID rather than an exception; a sale the
    // terminal does not have raises one. Callers must tell the two cases apart.
    EXPECT_TRUE(t.PDV->LocalizarCancelamentoComercial(venda.ID).ID.isEmpty());
    EXPECT_RECUSA((void)t.PDV->LocalizarCancelamentoComercial(QStringLiteral("VENDA-DE-NINGUEM")), Exception,
                  "Venda nao encontrada neste terminal");
    // The register refuses what it cannot cancel (a sale still in payment), and nothing stays busy.
    EXPECT_THROW((void)t.PDV->SolicitarCancelamentoComercial(venda.ID, QStringLiteral("Cliente desistiu da compra")),
                 Exception);
    // Put there so that clearing can be observed: the processing below fails because its request
    // does not exist, and the component must still end up empty.
    t.DocumentoEmEnvio();
    EXPECT_RECUSA((void)t.PDV->ProcessarCancelamentoComercial(QUuid::createUuid().toString(QUuid::WithoutBraces), true),
                  Exception, "Pedido de cancelamento nao encontrado");
    // The flag and the component are released on a failure too.
    EXPECT_FALSE(t.PDV->EmitindoComercial());
    EXPECT_EQ(t.DocumentosNoComponente(), 0);
    EXPECT_RECUSA((void)t.PDV->OrigemVendaParaEstorno(venda.ID), EInvalidOpException,
                  "Venda nao vinculada ao cancelamento neste terminal");
    // The sale was not concluded, so no NFC-e was prepared for it. Asking for its main document
    // and asking for a document with an empty ID are refused with different messages.
    EXPECT_RECUSA((void)t.PDV->DocumentoPrincipalNFCeComercial(venda.ID), Fiscal::EDocumentoFiscal,
                  "Venda sem documento fiscal preparado");
    EXPECT_RECUSA((void)t.PDV->CarregarDocumentoNFCeComercial(venda.ID, QString()), Fiscal::EDocumentoFiscal,
                  "Documento fiscal fora do contexto da venda");
    // The refused request must leave no row behind; a leftover one would be found by the next
    // LocalizarCancelamentoComercial.
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_CANCEL_NFCE")), QStringLiteral("0"));
}

TEST(ModuloPDVFiscal, RetornoAosItensPerguntaAoSupervisorUmaVezESoQuandoHaEstorno) {
    using Vendas::Teste::Pagamento;
    using enum Vendas::TMeioPagamentoVenda;
    {
        // Only cash: back to editing, nobody asked.
        TModuloFiscal t;
        // VendaEmPagamento approves SiTef payments only, so this cash payment of 10.00 towards an
        // item of 30.00 is created but not approved. There is nothing to reverse and therefore no
        // reason to ask the supervisor.
        const Vendas::TDadosVenda venda = t.VendaEmPagamento({Pagamento(QStringLiteral("P1"), mpDinheiro, "10.00")});
        const Vendas::TDadosVenda editando =
            t.PDV->RetornarItensComercial(venda.ID, QStringLiteral("VOLTAR-1"), QStringLiteral("Cliente"), true);
        EXPECT_EQ(editando.Estado, Vendas::TEstadoVenda::evEmEdicao);
        EXPECT_EQ(t.SupervisorPerguntado, 0);
    }
    // Two approved SiTef payments: one question; a refusal, or a reversal that
    // cannot start (the sale is not the one selected), preserves both.
    for (const bool autoriza : {false, true}) {
        // A new module for each pass starts the question counter at 0 and gives the pass its own
        // sale, so the expected count is 1 both times.
        TModuloFiscal t;
        t.SupervisorAutoriza = autoriza;
        // The two payments, 10.00 and 20.00, cover the item of 30.00, and the builder has approved
        // both. One question has to serve for both reversals: a count of 2 would mean that the
        // supervisor is asked per payment.
        const Vendas::TDadosVenda venda = t.VendaEmPagamento(
            {Pagamento(QStringLiteral("S1"), mpSiTef, "10.00"), Pagamento(QStringLiteral("S2"), mpSiTef, "20.00")});
        // Both passes end in a refusal, at different points: without authorisation at the
        // supervisor's answer, with it at the start of the reversal. The message is what tells
        // which point was reached.
        EXPECT_RECUSA(
            (void)t.PDV->RetornarItensComercial(venda.ID, QStringLiteral("VOLTAR-1"), QStringLiteral("x"), true),
            Exception,
            autoriza ? "Selecione a venda do estorno" : "Retorno aos itens nao autorizado; pagamentos preservados");
        EXPECT_EQ(t.SupervisorPerguntado, 1);
        // Read again from the store, because the call threw and returned no sale. What matters is
        // what was kept: the sale in payment and both payments approved.
        const Vendas::TDadosVenda depois = t.PDV->VendasComerciais().Recuperar(venda.ID);
        EXPECT_EQ(depois.Estado, Vendas::TEstadoVenda::evEmPagamento);
        for (const Vendas::TPagamentoVenda& p : depois.Pagamentos)
            EXPECT_EQ(p.Estado, Vendas::TEstadoPagamento::epAprovado) << p.ID.toStdString();
    }
}

// The checks run in a fixed order: operator, supervisor, then the conflict in the database. Each
// step of the test satisfies one more check and expects the next one to refuse.
TEST(ModuloPDVFiscal, ConflitoDeNumeracaoExigeOperadorESupervisor) {
    using enum Fiscal::Correcoes::TAcaoConflitoNumeracao;
    TModuloFiscal t;
    const QString motivo = QStringLiteral("  Numero ja autorizado em outra chave  ");
    // The session reads this field through a callback, so the change takes effect at the next call
    // without configuring the session again. The supervisor would refuse as well at this point, so
    // the operator message shows which check comes first.
    t.Operador = 0;
    EXPECT_RECUSA(t.PDV->TratarConflitoNumeracaoNFCe(QStringLiteral("VENDA-1"), acnEncerrar, motivo),
                  Fiscal::EDocumentoFiscal, "Operador obrigatorio");
    t.Operador = 5;
    // No action is exempt from the supervisor, not even ending the conflict or linking the
    // document.
    for (const auto acao : {acnReemitir, acnEncerrar, acnVincular})
        EXPECT_RECUSA(t.PDV->TratarConflitoNumeracaoNFCe(QStringLiteral("VENDA-1"), acao, motivo),
                      Fiscal::EDocumentoFiscal, "Resolucao do conflito de numeracao exige supervisor");
    // Supervised, the decision reaches the database's resolution, which finds no conflict to resolve.
    t.SupervisorAutoriza = true;
    EXPECT_RECUSA(t.PDV->TratarConflitoNumeracaoNFCe(QStringLiteral("VENDA-1"), acnReemitir, motivo),
                  Fiscal::EDocumentoFiscal, "Venda sem conflito de numeracao neste terminal");
    EXPECT_FALSE(t.PDV->EmitindoComercial());
}

// DOC-1 is missing in both calls, yet the first is refused for its operator: the session is
// compared before the document is looked up.
TEST(ModuloPDVFiscal, CorrecaoDeTotaisConfereContextoEDocumento) {
    TModuloFiscal t;
    // Another operator than the one who examined.
    EXPECT_RECUSA((void)t.PDV->CorrigirTotaisNFCeComercial(PedidoCorrecao(t.Operador + 1)), Fiscal::EDocumentoFiscal,
                  "Operador mudou; reabra a correcao");
    // A document the store does not have.
    EXPECT_THROW((void)t.PDV->CorrigirTotaisNFCeComercial(PedidoCorrecao(t.Operador)), Exception);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
}

TEST(ModuloPDVFiscal, CicloFiscalPassaPeloEnvioOfflineLegado) {
    TModuloFiscal t;
    // The step is built on KacNFeFila, the queue's component, and not on KacNFe, the interactive
    // one that the other tests fill and inspect.
    const Fiscal::TProcessarLegadoFila legado = ProcessamentoLegadoFilaPDV(t.PDV->KacNFeFila(), CNPJ);
    int chamadas = 0;
    // The first callback is just a placeholder for the normal cycle, as this test calls
    // ProcessarLegado alone. The last one wraps the real legacy step so that its calls can be
    // counted.
    Fiscal::TExecutorFila executor(
        [](const std::shared_ptr<BancoDados::TConexao>&) { return Fiscal::TExecucaoFila{}; }, false,
        [&](const std::shared_ptr<BancoDados::TConexao>& c, int terminal, const std::function<bool()>& parar) {
            // Counted before delegating, so the call in which the legacy step throws is counted
            // too. That is how the total reaches 2: one empty run and one refusal.
            ++chamadas;
            return legado(c, terminal, parar);
        });
    auto conexao = std::make_shared<BancoDados::TConexao>(t.Conexao.Banco.Conectar());
    // No legacy coupon waits: nothing to report.
    EXPECT_EQ(executor.ProcessarLegado(conexao, 7, [] { return false; }), QString());
    // It is the legacy queue's own step that runs (it refuses a connection in a transaction).
    {
        // The unit of work keeps the shared connection in a transaction for the length of this
        // block, which is the state the legacy step must refuse.
        Vendas::TUnidadeTrabalho u(*conexao, nullptr);
        EXPECT_RECUSA((void)executor.ProcessarLegado(conexao, 7, [] { return false; }), Fiscal::EReservaFiscal,
                      "Fila legada exige conexao sem transacao");
    }
    EXPECT_EQ(chamadas, 2);
}

// The commercial cancellation of an authorised NFC-e through the module: the
// coordinator on the interactive component, the receipt on the DANFE's
// printer only when asked, the manual refund, the sale cancelled; the web
// service's entry from another thread runs on the main thread and never prints.
TEST(ModuloPDVFiscal, CancelamentoComercialComComprovanteEEstornoManual) {
    // The simulator and the printer peer are declared before the module, so they are destroyed
    // after it. The module is configured with their addresses and must not outlive them.
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloFiscal t;
    const QString url = t.UrlSimulador(sefaz);
    t.ImprimirDANFEEm(periferico);
    // The sale is 8 x 5.00 = 40.00 paid with 50.00 in cash, which leaves 10.00 of change. The
    // refund further down depends on these amounts.
    const QString venda = t.VendaNFCeAutorizada(url, "50.00", 0);
    const Fiscal::TDocumentoFiscal documento = t.PDV->DocumentoPrincipalNFCeComercial(venda);
    EXPECT_EQ(t.PDV->CarregarDocumentoNFCeComercial(venda, documento.ID).Estado, QStringLiteral("AUTORIZADO"));
    // The second sale belongs to the same terminal, so the refusal is about the pairing: a valid
    // document ID is not enough, it must be the document of the sale given.
    EXPECT_RECUSA((void)t.PDV->CarregarDocumentoNFCeComercial(t.VendaEmPagamento({}).ID, documento.ID),
                  Fiscal::EDocumentoFiscal, "Documento fiscal pertence a outra venda");

    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
    // This registers the request and returns its ID. The diagnosis still finds no conclusive
    // return, because that comes with ProcessarCancelamentoComercial.
    const Fiscal::TPedidoCancelamentoNFCe pedido = t.PDV->SolicitarCancelamentoComercial(venda, justificativa);
    EXPECT_EQ(t.PDV->LocalizarCancelamentoComercial(venda).ID, pedido.ID);
    EXPECT_EQ(t.PDV->DiagnosticoCancelamentoComercial(pedido.ID),
              QStringLiteral("Nenhum retorno fiscal conclusivo registrado."));
    t.DocumentoEmEnvio(); // left over by an earlier use: the step starts on a clean component
    Cancelamento::TResultadoCancelamentoVenda r = t.PDV->ProcessarCancelamentoComercial(pedido.ID, true);
    EXPECT_EQ(r.Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    // The fiscal side and the sale advance separately: the NFC-e is already cancelled, but the
    // cash has not been given back, so the sale cannot be closed as cancelled yet.
    EXPECT_EQ(r.Situacao, Cancelamento::cvPagamentosPendentes);
    EXPECT_EQ(r.Venda.IDCancelamentoFiscal, pedido.ID);
    EXPECT_TRUE(r.ErroImpressao.isEmpty()) << r.ErroImpressao.toStdString();
    // The first three characters of the reply are dropped and the rest is read as the count.
    // QString::toInt gives 0 for text that is not a number, so an unexpected reply fails the check
    // instead of passing.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    EXPECT_EQ(t.DocumentosNoComponente(), 0);
    // Events are kept in a list apart from the documents, and it must be emptied as well, or the
    // next use of the component would start with this cancellation still in it.
    EXPECT_EQ(t.PDV->KacNFe().EventoNFe().Evento.Count(), 0);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
    // One receipt, with the cancellation's protocol.
    ASSERT_TRUE(periferico.AguardarSilencio());
    // Counted after the peer has gone quiet, so a late second receipt would be seen. One
    // connection here stands for one print.
    EXPECT_EQ(periferico.Conexoes(), 1);
    EXPECT_TRUE(periferico.Recebido().contains(r.Fiscal.ProtocoloCancelamento.toLatin1()));
    EXPECT_TRUE(t.PDV->DiagnosticoCancelamentoComercial(pedido.ID).contains(QStringLiteral(": 135 - ")));

    // The sale store's cancellation reads that proof through the register the composition gives it.
    {
        const TServicosExternosPDV servicos = ServicosExternosPadrao();
        BancoDados::TConexao conexao = t.Conexao.Banco.Conectar();
        // This block reads the proof through its own connection and unit of work, apart from the
        // module's, so what it finds was really stored by the cancellation. Nothing is written,
        // and so nothing is committed.
        Vendas::TUnidadeTrabalho u(conexao, nullptr);
        const Vendas::TConfirmacaoCancelamentoNFCe prova =
            servicos.RegistroCancelamento->ObterConfirmacao(u, pedido.ID, *servicos.LeitorCancelamento);
        EXPECT_EQ(prova.Pedido.IDVenda, venda);
        EXPECT_EQ(prova.Retorno.CStat, 135);
    }

    // The cash refunded by hand: 50.00 with 10.00 of change gives 40.00 back.
    EXPECT_EQ(t.PDV->OrigemVendaParaEstorno(venda).Estado, Vendas::TEstadoVenda::evConcluida);
    // Rebuilds the payment ID the way VendaNFCeAutorizada made it: "D" followed by the last 35
    // characters of the sale's ID. If the builder changes its rule, this line must follow.
    const QString dinheiro = QStringLiteral("D") + venda.right(35);
    EXPECT_EQ(t.PDV->SolicitarEstornoManualComercial(venda, dinheiro).ValorDevolver, Currency::Parse(u"40"));
    const Cancelamento::TEstornoManual estorno =
        t.PDV->ConfirmarEstornoManualComercial(venda, dinheiro, QStringLiteral("Recibo 1"));
    // The operator is not passed to the confirmation; it is taken from the session, which answers
    // 5.
    EXPECT_EQ(estorno.OperadorConfirmacao, t.Operador);
    EXPECT_EQ(t.PDV->CarregarEstornoManualComercial(venda, dinheiro).Fase, QStringLiteral("CONFIRMADO"));
    // The same request is processed a second time. Its fiscal part is already confirmed, so this
    // call just sees that the refund is done and closes the sale, taking over the reason given in
    // the request.
    r = t.PDV->ProcessarCancelamentoComercial(pedido.ID, true);
    EXPECT_EQ(r.Situacao, Cancelamento::cvConcluido);
    EXPECT_EQ(r.Venda.Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(r.Venda.MotivoCancelamento, justificativa);
    // Confirmed before this call: no second receipt.
    EXPECT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Conexoes(), 1);

    // The web service's entry, from a worker thread: on the main thread, without printing.
    const QString outra = t.VendaNFCeAutorizada(url, "40.00", 0);
    const QString pedidoREST = t.PDV->SolicitarCancelamentoComercial(outra, justificativa).ID;
    // Stays empty if the call throws, and falha then holds the reason that the assertion prints.
    std::optional<Cancelamento::TResultadoCancelamentoVenda> rest;
    QString falha;
    // The worker sets this last and the main thread polls it. Being atomic, it also makes the
    // result and the error text written before it visible to the main thread.
    std::atomic<bool> terminou{false};
    std::thread trabalhador([&] {
        try {
            rest = t.PDV->CancelarNFCeREST(pedidoREST);
        } catch (const Exception& e) {
            falha = e.Mensagem();
        }
        // Placed after the catch so that the loop below ends on a failure too.
        terminou = true;
    });
    // The main thread has to keep serving events, because the cancellation asked for by the worker
    // runs on it. Joining straight away would leave each thread waiting for the other. Each pass
    // handles events for at most 20 ms and then looks at the flag again.
    while (!terminou)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // The join comes before the assertion: a failed ASSERT leaves the function, and destroying a
    // thread that was not joined ends the process.
    trabalhador.join();
    ASSERT_TRUE(rest) << falha.toStdString();
    EXPECT_EQ(rest->Fiscal.Estado, QStringLiteral("CONFIRMADO"));
    EXPECT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Conexoes(), 1);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
}

// A native NFC-e sale cancelled by its document through the central module
// of an NFC-e terminal: proven at the simulator with its receipt printed, the
// cash still to refund (a second call finds the same order and sends
// nothing), then concluded once the refund is confirmed.
TEST(ModuloPDVFiscal, CancelarDocumentoDeVendaNFCeNativa) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloFiscal t;
    // The fixture's constructor has already initialised the module as NAO_FISCAL. The type and the
    // state are therefore changed in the database first and InicializarPDV is called again to load
    // them; the assertion on IsNFCE confirms it.
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'SP' where ID_CONFIGURACAO = 7"));
    t.PDV->InicializarPDV();
    ASSERT_TRUE(t.PDV->IsNFCE());
    const QString url = t.UrlSimulador(sefaz);
    t.ImprimirDANFEEm(periferico);
    const QString venda = t.VendaNFCeAutorizada(url, "50.00", 0);
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    // CancelarDocumento finds the sale by terminal and emission time, so the time must be the
    // stored one and not a reading of the clock. A sale without it would give an invalid date,
    // which the assertion below stops.
    const QDateTime emissao =
        dados.Valor(QStringLiteral("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = :ID"), {{"ID", venda}})
            .ComoDataHora();
    ASSERT_TRUE(emissao.isValid());
    const int terminal = t.PDV->NumeroTerminal();
    const QString motivo = QStringLiteral("Cliente desistiu da compra no caixa");
    // Asks the simulator anew at each use. The count must be 1 after the first call and remain 1
    // after the repeated ones.
    const auto eventos = [&] { return sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(); };

    const Cancelamento::TResultadoCancelamentoDocumento pendente = t.PDV->CancelarDocumento(terminal, emissao, motivo);
    EXPECT_EQ(pendente.Situacao, Cancelamento::dcDevolucoesPendentes);
    EXPECT_EQ(pendente.Mensagem, QStringLiteral("Concilie as devolucoes no PDV."));
    // The result carries the ID of the same request that the commercial lookup finds, so this
    // entry and the commercial one work on a single order.
    EXPECT_EQ(pendente.Pedido, t.PDV->LocalizarCancelamentoComercial(venda).ID);
    EXPECT_EQ(eventos(), 1);
    ASSERT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Conexoes(), 1);
    // Calling again with the same arguments while the refund is pending is allowed: it returns the
    // existing order, and the event count below shows that SEFAZ is not asked twice.
    EXPECT_EQ(t.PDV->CancelarDocumento(terminal, emissao, motivo).Pedido, pendente.Pedido);
    EXPECT_EQ(eventos(), 1);

    const QString dinheiro = QStringLiteral("D") + venda.right(35);
    EXPECT_EQ(t.PDV->SolicitarEstornoManualComercial(venda, dinheiro).ValorDevolver, Currency::Parse(u"40"));
    (void)t.PDV->ConfirmarEstornoManualComercial(venda, dinheiro, QStringLiteral("Recibo 1"));
    const Cancelamento::TResultadoCancelamentoDocumento concluido = t.PDV->CancelarDocumento(terminal, emissao, motivo);
    EXPECT_EQ(concluido.Situacao, Cancelamento::dcConcluido);
    EXPECT_EQ(concluido.Mensagem, QStringLiteral("Cancelamento comercial concluido."));
    // Must not throw for a concluded result; an exception here would fail the test.
    concluido.ExigirConcluido();
    const Vendas::TDadosVenda cancelada = t.PDV->VendasComerciais().Recuperar(venda);
    EXPECT_EQ(cancelada.Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(cancelada.MotivoCancelamento, motivo);
    EXPECT_EQ(eventos(), 1);
}

TEST(ModuloPDVFiscal, RevisaoECorrecaoLegadasRecusamAntesDeEscrever) {
    TModuloFiscal t;
    // The same counter serves for both callbacks. It has to remain 0, as no path of this review
    // gets far enough to call either of them.
    int chamadas = 0;
    const auto contar = [&] { ++chamadas; };
    // A coupon with a protocol is left alone.
    Fiscal::TCupomLegadoConsulta autorizado = CupomLegado();
    autorizado.Protocolo = QStringLiteral("135260000000001");
    t.PDV->SetEnviandoOffLine(true);
    // The flag is up and the call still returns without refusing: the protocol is looked at before
    // the busy guard, so an authorised coupon is skipped even while another sending runs.
    t.PDV->RevisarTotaisCupomLegado(autorizado, contar, contar);
    // Otherwise the one guard first, then the rejection, the flag released on every path.
    EXPECT_RECUSA(t.PDV->RevisarTotaisCupomLegado(CupomLegado(), contar, contar), Fiscal::EDocumentoFiscal,
                  "Aguarde o processamento fiscal em andamento");
    // The refused call must not lower a flag that it did not raise, or the real owner would lose
    // the component halfway through its sending.
    EXPECT_TRUE(t.PDV->EnviandoOffLine());
    t.PDV->SetEnviandoOffLine(false);
    EXPECT_RECUSA(t.PDV->RevisarTotaisCupomLegado(CupomLegado(), contar, contar), EInvalidOpException,
                  "Revisao de totais exige rejeicao de somatorio registrada; consulte e confira a nota original");
    EXPECT_EQ(chamadas, 0);
    EXPECT_FALSE(t.PDV->EnviandoOffLine());

    // The reason of a taxation correction: 15 to 880 characters.
    const Fiscal::Correcoes::TRevisaoCFOPLegado proposta;
    // The first reason has 16 characters but just 14 without the outer spaces, so the length is
    // measured on the trimmed text. The second is one character over the limit.
    for (const QString& motivo :
         {QStringLiteral(" ") + QString(14, QLatin1Char('m')) + QStringLiteral(" "), QString(881, QLatin1Char('m'))})
        EXPECT_RECUSA(t.PDV->CorrigirTributacaoLegada(CupomLegado(), motivo, proposta), Fiscal::EDocumentoFiscal,
                      "Informe o motivo da regularizacao para auditoria");
    // Accepted reasons reach the coupon's checks: a status 0 coupon with a 778 message is treatable, a 999 one is not.
    Fiscal::TCupomLegadoConsulta rejeitado = CupomLegado();
    rejeitado.MensagemStatus = QStringLiteral("NFC-e legada (cStat 999): Rejeicao");
    // These are the exact limits, 15 and 880. Both pass the length check, which shows in the
    // different refusal that follows, about the coupon itself.
    for (const QString& motivo : {QString(15, QLatin1Char('m')), QString(880, QLatin1Char('m'))})
        EXPECT_RECUSA(t.PDV->CorrigirTributacaoLegada(rejeitado, motivo, proposta), Fiscal::EDocumentoFiscal,
                      "Regularizacao exige cupom rejeitado, sem protocolo e com numero e serie comprovados");
    rejeitado.MensagemStatus = QStringLiteral("NFC-e legada (cStat 778): Rejeicao: NCM inexistente");
    // The coupon carries no separate rejection code here: 778 is taken from the "(cStat 778)" in
    // its status message. Changing the format of that text would make such coupons untreatable.
    EXPECT_EQ(t.PDV->DocumentoParaRevisaoTributariaLegada(rejeitado).CStat, 778);
    rejeitado.Offline = true; // the key says normal emission
    EXPECT_RECUSA((void)t.PDV->DocumentoParaRevisaoTributariaLegada(rejeitado), Fiscal::EDocumentoFiscal,
                  "Confira a modalidade de emissao do cupom");
    EXPECT_FALSE(t.PDV->EnviandoOffLine());

    // The offline correction: busy, or the context changed since the examination.
    Fiscal::TDocumentoFiscal documento;
    // The document holds the unchanged key, so each pair below differs from it or from the
    // terminal in one point.
    documento.Chave = Chave;
    TPedidoCorrecaoTotaisNFCe pedido = PedidoCorrecao(t.Operador);
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->CorrigirTotaisNFCeLegada(pedido, documento, 7, QDateTime::currentDateTime(), Chave),
                  Fiscal::EDocumentoFiscal, "Aguarde o processamento fiscal");
    EXPECT_TRUE(t.PDV->EnviandoOffLine());
    t.PDV->SetEnviandoOffLine(false);
    // The first pair has the right key on terminal 8; the second has terminal 7 with the key's
    // last digit, at offset 43, changed from 0 to 1. Either difference alone must stop the
    // correction.
    for (const auto& [terminal, chave] : {std::pair{8, Chave}, std::pair{7, QString(Chave).replace(43, 1, u'1')}})
        EXPECT_RECUSA(
            (void)t.PDV->CorrigirTotaisNFCeLegada(pedido, documento, terminal, QDateTime::currentDateTime(), chave),
            Fiscal::EDocumentoFiscal, "Operador ou cupom mudou; reabra a correcao");
    // The commercial classification review waits for the bank and fiscal work too.
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->ExaminarClassificacaoNFCeComercial(QStringLiteral("VENDA-1")), Fiscal::EDocumentoFiscal,
                  "Aguarde o processamento fiscal ou bancario.");
    // Filled beforehand to show that the call empties it even when it refuses, so a caller cannot
    // present evidence left from an earlier examination.
    QString evidencia = QStringLiteral("anterior");
    EXPECT_RECUSA((void)t.PDV->ExaminarPagamento392(QStringLiteral("VENDA-1"), evidencia), Fiscal::EDocumentoFiscal,
                  "Aguarde o processamento fiscal ou bancario.");
    EXPECT_TRUE(evidencia.isEmpty());
    t.PDV->SetEnviandoOffLine(false);
    // A sale without NFC-e has nothing to examine.
    EXPECT_RECUSA((void)t.PDV->ExaminarClassificacaoNFCeComercial(QStringLiteral("VENDA-1")), Exception,
                  "Venda sem documento fiscal preparado");
}

// The signed XML exists only as a file in the component's folder, and the coupon's row has none.
// The restoration must find the file by emission date, CNPJ and key, check it against the coupon,
// write it to the row and leave one audit record.
TEST(ModuloPDVFiscal, CopiaLocalDoXMLLegadoConferidaPeloComponenteEGravadaComAuditoria) {
    TModuloFiscal t;
    // The coupon rows below are written for this terminal, and a coupon of another terminal is
    // refused.
    t.Conexao.Config.Config->PDV().SetNumeroTerminal(Kestro::Teste::TerminalFiscalTeste);
    // Signature checks need the component's crypto library.
    t.PDV->KacNFe().Configuracoes().Geral().SetSSLLib(Fiscal::TSSLLib::libWinCrypt);
    QTemporaryDir raiz;
    t.PDV->KacNFe().Configuracoes().Arquivos().PathNFe = raiz.filePath(QStringLiteral("NFe"));

    Kestro::Teste::TNFCeSimulada simulada;
    simulada.Numero = 960;
    // Emission type 9 is the NFC-e's offline contingency. It has to agree with DFE_NFCE_OFFLINE
    // 'S' in the row and with cupom.Offline, as the type is part of the key.
    simulada.TpEmis = 9;
    // Yesterday keeps the coupon within the two-month window, and the 123 milliseconds make a
    // lookup that rounds to whole seconds miss the row.
    simulada.Emissao = QDateTime(QDate::currentDate().addDays(-1), QTime(10, 0, 0, 123));
    const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(simulada);
    const QString exata = Fiscal::TextoDataEmissaoExata(simulada.Emissao);
    // DFE_XML is left out on purpose, since it is the field to be restored. The item inserted next
    // uses the same emission text, because terminal and emission time tie it to this coupon, and
    // its 1 x 10 matches the total.
    t.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, ID_OPERADOR, SITUACAO, CANCELADO, VL_TOTAL, VL_PAGO, "
                         "DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_STATUS, DFE_ERRO_COUNT) "
                         "values (%1, '%2', %3, 'F', 'N', 10, 10, 65, 960, 1, '%4', 'S', 0, 0)")
              .arg(Kestro::Teste::TerminalFiscalTeste)
              .arg(exata)
              .arg(Kestro::Teste::OperadorFiscalTeste)
              .arg(assinado.Chave));
    t.Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, VL_UNITARIO, "
                         "VL_DESCONTO, CANCELADO) values (%1, '%2', 1, 1001, 1, 10, 0, 'N')")
              .arg(Kestro::Teste::TerminalFiscalTeste)
              .arg(exata));
    // The component's copy of the key, as it saves a sent document.
    const QString pasta = t.PDV->KacNFe().Configuracoes().Arquivos().GetPathNFe(simulada.Emissao, CNPJ, {}, 65);
    ASSERT_TRUE(QDir().mkpath(pasta));
    // The name is the key plus "-nfe.xml", in the folder the component itself works out for that
    // date, CNPJ and model 65. A file elsewhere or under another name would not be found.
    QFile arquivo(pasta + QLatin1Char('/') + assinado.Chave + QStringLiteral("-nfe.xml"));
    ASSERT_TRUE(arquivo.open(QIODevice::WriteOnly));
    arquivo.write(assinado.Xml);
    // Closing writes out the buffered bytes; the restoration opens the file by itself and would
    // otherwise read it incomplete.
    arquivo.close();

    Fiscal::TCupomLegadoConsulta cupom;
    cupom.Terminal = Kestro::Teste::TerminalFiscalTeste;
    cupom.Emissao = simulada.Emissao;
    cupom.Chave = assinado.Chave;
    cupom.Numero = 960;
    cupom.Serie = 1;
    cupom.Total = Vendas::Teste::M("10.00");
    cupom.Offline = true;
    ASSERT_TRUE(t.PDV->RestaurarXMLDeArquivos(cupom));
    // The query needs no filter because this test stores a single coupon. The text must equal the
    // signed XML, since any change to its signed content would break the signature.
    EXPECT_EQ(t.Texto(QStringLiteral("select DFE_XML from TB_CUPOM")).trimmed(), QString::fromUtf8(assinado.Xml));
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_XML_RESTAURACAO")), QStringLiteral("1"));
    EXPECT_EQ(t.DocumentosNoComponente(), 0);
    EXPECT_FALSE(t.PDV->EnviandoOffLine());
}

// An offline coupon of the module's terminal whose corrected NFC-e the SEFAZ
// simulator authorised, recorded as the legacy correction leaves it, with its
// print pending; `cancelada` adds the journal's concluded answer 101.
namespace {

struct TCorrecaoLegadaTeste {
    QString ID, Chave, Protocolo;
};

// The NFC-e is signed and sent to the simulator, so the protocol and the protNFe are those of a
// real reply. Coupon, correction and print row are then written directly, tied together by the key
// and the correction's ID.
TCorrecaoLegadaTeste CorrecaoAutorizada(Kestro::Teste::TBancoFiscalTeste& dados, Kestro::Teste::TSimuladorSefaz& sefaz,
                                        int terminal, int numero, bool cancelada) {
    Kestro::Teste::TNFCeSimulada nota;
    nota.Numero = numero;
    nota.TpEmis = 9;
    const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(nota);
    const QByteArray resposta = Kestro::Teste::SSLPedidos().Enviar(
        Kestro::Teste::EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), Kestro::Teste::EnviNFe({assinado.Xml})),
        sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
    TCorrecaoLegadaTeste c{QUuid::createUuid().toString(QUuid::WithoutBraces), assinado.Chave,
                           QString::fromUtf8(Kestro::Teste::ValorXml(resposta, "nProt"))};
    // An EXPECT, because the ASSERT macros work only in functions that return void. If the
    // protocol is missing, the whole reply is shown as the reason.
    EXPECT_EQ(c.Protocolo.size(), 15) << resposta.toStdString();
    // The authorised form joins the signed NFe and the reply's protNFe inside nfeProc. The signed
    // text goes in byte for byte, and it is also stored alone as the prepared XML.
    const QString autorizado =
        QStringLiteral("<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">") +
        QString::fromUtf8(assinado.Xml + Kestro::Teste::ElementoXml(resposta, "protNFe")) + QStringLiteral("</nfeProc>");
    // The seconds come from the number, so 301 gives 14:05:01.1235 and 302 gives 14:05:02.1235,
    // which keeps two coupons of one terminal apart. Numbers 60 apart would share the same time.
    const QString emissao = QStringLiteral("2026-12-21 14:05:%1.1235").arg(numero % 60, 2, 10, QChar(u'0'));
    // The emission travels as text and is converted by the database, because a QDateTime holds
    // milliseconds and would lose the fourth decimal of .1235. The correction row below repeats
    // the same text, so both times are equal.
    dados.Sql(QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, ID_OPERADOR, SITUACAO, CANCELADO, VL_TOTAL, "
                             "VL_PAGO, DFE_MODELO, DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_XML, DFE_NFCE_OFFLINE, "
                             "DFE_STATUS, DFE_ERRO_COUNT, DFE_PROTOCOLO) values (:T, cast(cast(:E as varchar(30)) as "
                             "timestamp), 5, 'F', 'N', 10, 10, 65, :N, 1, :K, :X, 'S', 0, 0, :P)"),
              {{"T", terminal},
               {"E", emissao},
               {"N", numero},
               {"K", c.Chave},
               {"X", QString::fromUtf8(assinado.Xml)},
               {"P", c.Protocolo}});
    dados.Sql(QStringLiteral("insert into TB_PDV_LEG_DOC_CORR (ID, TERMINAL, EMISSAO_ORIGINAL, CHAVE, CNPJ, AMBIENTE, "
                             "NUMERO, SERIE, XML_PREPARADO, ESTADO, XML_AUTORIZADO, PROTOCOLO) values (:ID, :T, "
                             "cast(cast(:E as varchar(30)) as timestamp), :K, :C, 2, :N, 1, :X, 'AUTORIZADO', :XA, :P)"),
              {{"ID", c.ID},
               {"T", terminal},
               {"E", emissao},
               {"K", c.Chave},
               {"C", CNPJ},
               {"N", numero},
               {"X", QString::fromUtf8(assinado.Xml)},
               {"XA", autorizado},
               {"P", c.Protocolo}});
    // No state is given here; the timer test later reads PENDENTE for the row that was not
    // printed.
    dados.Sql(QStringLiteral("insert into TB_PDV_LEG_IMPRESSAO (ID_DOCUMENTO) values (:D)"), {{"D", c.ID}});
    // The rows of the cancelled case share the key and environment 2 of the correction, which
    // still says AUTORIZADO in its own table. The listing must therefore look at the journal,
    // where the finished query holds 101, to leave it out.
    if (cancelada) {
        dados.Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, XML_HASH) "
                                 "values (:K, 2, :C, :T, current_timestamp, 'H')"),
                  {{"K", c.Chave}, {"C", CNPJ}, {"T", terminal}});
        dados.Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_TENT (ID, CHAVE, AMBIENTE, VERSAO, ACAO, CONCLUIDA_EM, "
                                 "CSTAT) values (:ID, :K, 2, 1, 'CONSULTAR', current_timestamp, 101)"),
                  {{"ID", QUuid::createUuid().toString(QUuid::WithoutBraces)}, {"K", c.Chave}});
    }
    return c;
}

} // namespace

TEST(ModuloPDVFiscal, TimerDeImpressaoImprimeACorrecaoLegadaAutorizadaUmaVez) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloFiscal t;
    // The module's receipt printer on the peer, the DANFE in tags on its direct port.
    t.PDV->PosPrinter()->SetModelo(Impressao::ppEscPosEpson);
    t.PDV->PosPrinter()->SetPorta(periferico.Porta());
    Impressao::TConfiguracaoDANFE danfe;
    danfe.Impressora = QString::fromUtf8(Impressao::ImpressoraEscPosDireta);
    t.PDV->ConfigurarDANFE(danfe);
    TDependenciasFilaFiscalPDV fila;
    // The queue gets its application type from this callback; the database still says NAO_FISCAL
    // from the fixture's constructor. It must be set before the processing is started.
    fila.ConsultarTipoAplicativo = [] { return QStringLiteral("NFCE"); };
    t.PDV->ConfigurarFilaFiscal(fila);
    t.PDV->IniciarProcessamentoFiscal();
    ASSERT_NE(t.PDV->TimerImpressao(), nullptr);
    // A plain QObject is enough to stand for the window that the callbacks are bound to.
    QObject janela;
    int avisos = 0;
    t.PDV->VincularInterfaceFiscal(
        &janela, [] { return false; }, [] { return true; }, [&] { ++avisos; });

    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const int terminal = t.PDV->NumeroTerminal();
    // The cancelled one first, so a listing that let it through would print it before the other.
    const TCorrecaoLegadaTeste cancelada = CorrecaoAutorizada(dados, sefaz, terminal, 301, true);
    const TCorrecaoLegadaTeste ativa = CorrecaoAutorizada(dados, sefaz, terminal, 302, false);

    // A printer that answers its status: the print is proven by it.
    Impressao::Teste::ResponderEpsonPronta(periferico);
    // The tick is called directly, so the test does not depend on the timer's interval. The timer
    // must still be running afterwards, ready for the next tick.
    t.PDV->TimerImpressaoComercial();
    EXPECT_EQ(avisos, 1);
    EXPECT_TRUE(t.PDV->TimerImpressao()->isActive());
    ASSERT_TRUE(Composicao::Teste::AguardarConferenciasDANFE());
    ASSERT_TRUE(periferico.AguardarSilencio());
    // Kept as a copy: after the second tick the peer's whole input is compared with it, which
    // would reveal even one extra byte.
    const QByteArray bytes = periferico.Recebido();
    EXPECT_TRUE(bytes.contains(ativa.Protocolo.toLatin1())) << bytes.toStdString();
    // The QR code stored in the printer carries the corrected NFC-e's key.
    const qsizetype qr = bytes.indexOf(Impressao::Teste::Hex("1D 28 6B"));
    ASSERT_GE(qr, 0);
    // The search starts at the QR command, so the key printed as plain text earlier in the receipt
    // cannot satisfy it. A missing key gives -1, which fails as well.
    EXPECT_GT(bytes.indexOf("?p=" + ativa.Chave.toLatin1() + '|', qr), qr);
    EXPECT_FALSE(bytes.contains(cancelada.Protocolo.toLatin1()));
    EXPECT_FALSE(bytes.contains(cancelada.Chave.toLatin1()));
    EXPECT_GE(bytes.count(Impressao::Teste::Hex("1D 56")), 1); // cut
    const auto estado = [&](const QString& id) {
        return dados
            .Valor(QStringLiteral("select ESTADO from TB_PDV_LEG_IMPRESSAO where ID_DOCUMENTO = :D"), {{"D", id}})
            .ComoTexto();
    };
    EXPECT_EQ(estado(ativa.ID), QStringLiteral("CONFIRMADA"));
    // The print row and its attempt must both be confirmed, and there must be exactly one such
    // attempt.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_LEG_IMP_TENT"),
                           QStringLiteral("ID_DOCUMENTO = :D and ESTADO = 'CONFIRMADA'"), {{"D", ativa.ID}}),
              1);

    // The next tick finds nothing to print: the cancelled correction stays pending and unprinted.
    const int conexoes = periferico.Conexoes();
    t.PDV->TimerImpressaoComercial();
    EXPECT_EQ(avisos, 2);
    EXPECT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Conexoes(), conexoes);
    EXPECT_EQ(periferico.Recebido(), bytes);
    EXPECT_EQ(estado(cancelada.ID), QStringLiteral("PENDENTE"));
    // Not even an attempt may be recorded: the cancelled correction has to be left out before a
    // print is started for it, not stopped halfway.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_LEG_IMP_TENT"), QStringLiteral("ID_DOCUMENTO = :D"),
                           {{"D", cancelada.ID}}),
              0);
    // Asks the processing to stop while the window, the counter and the peers that its callbacks
    // and connections use still exist.
    t.PDV->SolicitarParadaProcessamentoFiscal();
}

TEST(ModuloPDVFiscal, ClassificacaoConferidaCorrigeONCMSobAMesmaChave) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloFiscal t;
    QString url = sefaz.Url(QStringLiteral("X"));
    // Cuts the six characters of "X.asmx" from the end, which leaves the base address of the
    // simulator's services.
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteNFCeTeste(t.PDV->KacNFe(), url, 3000, Fiscal::NFe::tzPCN);
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const Composicao::Teste::TVendaRejeitada778 rejeitada = Composicao::Teste::VendaRejeitada778(t, dados);
    // VendaRejeitada778 returns early, without a key, when the reservation or the attempt is
    // refused. This assertion stops the test there instead of letting later checks fail for
    // unclear reasons.
    ASSERT_EQ(rejeitada.Chave.size(), 44);
    const QString& venda = rejeitada.Venda;
    const QString& original = rejeitada.XMLOriginal;

    const Fiscal::Correcoes::TRevisaoCFOPLegado proposta = t.PDV->ExaminarClassificacaoNFCeComercial(venda);
    ASSERT_TRUE(proposta.PodeCorrigir());
    // The XML carries 21069090 and the product register 22021000: the proposal takes the
    // register's value.
    EXPECT_EQ(proposta.ValorClassificacaoProposto, QStringLiteral("22021000"));
    // Builds a complete order each time with the same sale, document, operator and reason. The
    // examined proposal is the one thing that varies, so it decides between refusal and
    // correction.
    const auto corrigir = [&](const Fiscal::Correcoes::TRevisaoCFOPLegado& conferida) {
        TPedidoCorrecaoTotaisNFCe p = TPedidoCorrecaoTotaisNFCe::CriarComercial(venda, rejeitada.Documento, t.Operador);
        p.Motivo = QStringLiteral("NCM do refrigerante conferido no cadastro");
        p.ClassificacaoConferida = conferida;
        return t.PDV->CorrigirTotaisNFCeComercial(p);
    };
    const auto documento = [&](const char* coluna) {
        // A column name cannot be a bound parameter, so it is placed in the text; the callers pass
        // literals. The document's ID is bound.
        return dados
            .Valor(QStringLiteral("select %1 from TB_PDV_FISCAL_DOCUMENTO where ID = :D").arg(QLatin1String(coluna)),
                   {{"D", rejeitada.Documento}})
            .ComoTexto();
    };

    // The register changed after the examination: nothing is written.
    t.Sql(QStringLiteral("update TB_PRODUTO set NCM = '22029900' where ID_PRODUTO = 10"));
    // The proposal says 22021000 while the register now says 22029900. The correction compares
    // them again at the moment of writing, so a user cannot confirm a value that is no longer the
    // register's.
    EXPECT_RECUSA((void)corrigir(proposta), Fiscal::EDocumentoFiscal,
                  "O cadastro ou o XML mudou. Confira a proposta de classificacao novamente.");
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO")), 0);
    EXPECT_EQ(documento("ESTADO"), QStringLiteral("REJEITADO"));
    EXPECT_EQ(documento("XML_PREPARADO"), original);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
    EXPECT_EQ(t.DocumentosNoComponente(), 0);

    // Examined again and confirmed: the same key, the register's NCM on the rejected item, the audit row.
    const Fiscal::Correcoes::TRevisaoCFOPLegado conferida = t.PDV->ExaminarClassificacaoNFCeComercial(venda);
    EXPECT_EQ(conferida.ValorClassificacaoProposto, QStringLiteral("22029900"));
    // The new examination carries the current value, so the same order now goes through. The
    // document moves from REJEITADO to PREPARADO, ready to be sent again.
    const Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe r = corrigir(conferida);
    EXPECT_EQ(r.Situacao, Fiscal::Correcoes::ctCorrigida) << r.Mensagem.toStdString();
    EXPECT_EQ(documento("ESTADO"), QStringLiteral("PREPARADO"));
    // The NCM is not among the parts that make up the access key, so the item can be corrected
    // without a new key or number.
    EXPECT_EQ(documento("CHAVE"), rejeitada.Chave);
    const QString corrigido = documento("XML_PREPARADO");
    EXPECT_TRUE(corrigido.contains(QStringLiteral("<NCM>22029900</NCM>")));
    EXPECT_FALSE(corrigido.contains(QStringLiteral("21069090")));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO"),
                           QStringLiteral("ID_DOCUMENTO = :D and CSTAT_REJEICAO = 778"), {{"D", rejeitada.Documento}}),
              1);
    EXPECT_FALSE(t.PDV->EmitindoComercial());
    EXPECT_EQ(t.DocumentosNoComponente(), 0);
}
