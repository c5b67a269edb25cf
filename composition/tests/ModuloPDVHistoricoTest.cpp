// The historic cancellation of a legacy NFC-e coupon through the central
// module of an NFC-e terminal: the order found or requested for the coupon of
// this terminal, one run on the interactive component against the SEFAZ
// simulator, under the emission flag and with the component left clean.
#include <gtest/gtest.h>

#include <QUuid>
#include <thread>

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cancellation/historic/telas/TelaDevolverPagamentoHistorico.h"
#include "composition/ServicosFiscaisPDV.h"
#include "composition/TelaCancelamentoHistoricoPDV.h"
#include "composition/TelaDevolucaoHistoricaPDV.h"
#include "composition/tests/ModuloTeste.h"
#include "foundation/messages/Dialogo.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/clisitef_simulator/AmbienteCliSiTef.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/CupomCartaoHistoricoTeste.h"
#include "testsupport/fiscal/CupomHistoricoTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

namespace {

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloTeste;

// Walks one legacy coupon through the module twice, first in a mode that must refuse it and then
// as an NFC-e terminal. The setup order matters: the application type is written, InicializarPDV
// runs, and then the component is pointed at the simulator before any cancellation is processed.
TEST(ModuloPDVHistorico, PedidoEProcessamentoDoCupomLegado) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    t.Empresa(Kestro::Teste::CNPJFiscalTeste);
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    // The session is taken out, one callback is replaced and the whole is handed back, so the
    // other callbacks stay as the module had them. The 5 returned here is the operator that Origem
    // and Solicitacao are checked for below.
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    sessao.CodigoOperador = [] { return 5; };
    t.PDV->ConfigurarSessaoComercial(sessao);
    QString url = sefaz.Url(QStringLiteral("X"));
    // The component gets the folder of the services and not one service. The address is asked for
    // a placeholder service X and its last six characters, "X.asmx", are cut, which relies on the
    // simulator ending its address that way.
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    Kestro::Teste::TOpcoesCupomHistorico opcoes;
    opcoes.Terminal = terminal;
    opcoes.Numero = 41;
    const Kestro::Teste::TCupomHistorico c = Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");

    // Only an NFC-e terminal cancels, and only its own coupons.
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa), EInvalidOpException,
                  "Selecione uma NFC-e deste terminal");
    // The identifier need not exist: the refusal names the mode, so the mode is checked before any
    // order is looked up.
    EXPECT_RECUSA((void)t.PDV->ProcessarCancelamentoHistorico(QStringLiteral("X")), EInvalidOpException,
                  "Cancelamento historico exige modo NFC-e");
    t.TipoAplicativo(QStringLiteral("NFCE"));
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'SP' where ID_CONFIGURACAO = 7"));
    t.PDV->InicializarPDV();
    ASSERT_TRUE(t.PDV->IsNFCE());
    // InicializarPDV has run a second time for the new mode, so the component is pointed at the
    // simulator again before the coupon is processed.
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
    // The same message answers two different causes: above, a terminal that is not in NFC-e mode,
    // and here, a terminal number that is not the module's own.
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal + 1, c.Emissao, justificativa), EInvalidOpException,
                  "Selecione uma NFC-e deste terminal");

    // Without a justification the document is only preserved.
    const Cancelamento::TPedidoCancelamentoHistorico preservado =
        t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString());
    // An empty Solicitacao.ID is how a caller tells a preserved document from a requested order.
    // Origem is already filled at this point, with the coupon's key and the operator.
    EXPECT_TRUE(preservado.Solicitacao.ID.isEmpty());
    EXPECT_EQ(preservado.Origem.Chave, c.Chave);
    EXPECT_EQ(preservado.Origem.Operador, 5);
    const Cancelamento::TPedidoCancelamentoHistorico pedido =
        t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa);
    // The justification arrives after the document was preserved, and the order is attached to
    // that same Origem instead of preserving the coupon a second time.
    EXPECT_EQ(pedido.Origem.ID, preservado.Origem.ID);
    EXPECT_EQ(pedido.Solicitacao.Operador, 5);
    // Once an order exists the call behaves as a lookup. An empty justification returns the stored
    // order, the same justification returns it with the same Hash, and a different one is refused,
    // so the text given first is final.
    EXPECT_EQ(t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString()).Solicitacao.ID, pedido.Solicitacao.ID);
    EXPECT_EQ(t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa).Hash, pedido.Hash);
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao,
                                                           QStringLiteral("Outra justificativa do cancelamento")),
                  EInvalidOpException, "Justificativa do pedido existente nao pode ser alterada");

    // A document left by an earlier use: the run starts and ends on a clean component.
    t.PDV->KacNFe().NotasFiscais().Add();
    const Cancelamento::TResultadoCancelamentoHistorico r =
        t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID);
    EXPECT_EQ(r.Estado, Cancelamento::fhFiscalConfirmado) << r.Mensagem.toStdString();
    EXPECT_EQ(r.Prova.Retorno.CStat, 135);
    // The first three characters of the simulator's reply are skipped and the rest is read as the
    // request count. toInt gives 0 for text that is no number, so an unexpected reply fails
    // against the expected 1.
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    // One document was added just before the run, so a count of 0 shows that it was removed as
    // well as whatever the run itself put on the component. The event list is checked for the same
    // reason.
    EXPECT_EQ(t.PDV->KacNFe().NotasFiscais().Count(), 0);
    EXPECT_EQ(t.PDV->KacNFe().EventoNFe().Evento.Count(), 0);
    EXPECT_FALSE(t.PDV->EmitindoComercial());

    // While another fiscal operation holds the component, nothing runs.
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario em andamento");
    t.PDV->SetEnviandoOffLine(false);
    // The order is already confirmed, so running it again answers from what is stored: the state
    // is the same and the simulator's request count stays at 1. This makes a repeated call
    // harmless after an interruption.
    EXPECT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido.Solicitacao.ID).Estado, Cancelamento::fhFiscalConfirmado);
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
}

// The terminal's regional settings of a Brazilian shop, for one test.
struct TRegionalBrasil {
    // A default-constructed QLocale takes the current default locale. Members are initialised
    // before the constructor body runs, so this holds the locale from before UsarRegionalBrasil,
    // and the destructor puts that one back.
    QLocale Antes;
    TRegionalBrasil() { Mensagens::Teste::UsarRegionalBrasil(); }
    ~TRegionalBrasil() { QLocale::setDefault(Antes); }
};

// An NFC-e terminal of the test company without shift control, at the
// simulator, operated by operator 5, with product 1001 in stock (4 units).
void PrepararTerminalNFCe(TModuloTeste& t, Kestro::Teste::TSimuladorSefaz& sefaz) {
    t.Empresa(Kestro::Teste::CNPJFiscalTeste);
    t.TipoAplicativo(QStringLiteral("NFCE"));
    // The settings are written before InicializarPDV is called below. With CONTROLAR_TURNO at 'N'
    // the tests need no open shift, and the conclusion of a coupon is later expected to carry
    // Turno 0.
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_UF_DESTINO = 'SP', CONTROLAR_TURNO = 'N' where "
                         "ID_CONFIGURACAO = 7"));
    // The statement leaves the same row whether or not the product exists already. The starting
    // stock of 4 matters: the conclusion test expects 5 after one coupon has been cancelled.
    t.Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, QT_ESTOQUE) values (1001, 'ARROZ', "
                         "4) matching (ID_PRODUTO)"));
    t.PDV->InicializarPDV();
    // ASSERT_TRUE needs a function that returns void, so this helper cannot return a value. When
    // it fails it leaves this helper only, and the calling test goes on.
    ASSERT_TRUE(t.PDV->IsNFCE());
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    sessao.CodigoOperador = [] { return 5; };
    t.PDV->ConfigurarSessaoComercial(sessao);
    QString url = sefaz.Url(QStringLiteral("X"));
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteRegularizacao(t.PDV->KacNFe(), url, 2000);
}

// A legacy coupon of this terminal, authorised at the simulator.
Kestro::Teste::TCupomHistorico CupomDoTerminal(TModuloTeste& t, Kestro::Teste::TBancoFiscalTeste& dados,
                                               Kestro::Teste::TSimuladorSefaz& sefaz, int numero) {
    Kestro::Teste::TOpcoesCupomHistorico opcoes;
    // The number comes from the module and is not a constant, because the module refuses coupons
    // of another terminal. Options not set here keep their defaults.
    opcoes.Terminal = t.PDV->NumeroTerminal();
    opcoes.Numero = numero;
    return Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
}

// Only a coupon with card transactions needs the SiTef route. On a terminal
// without the SiTef library a cash coupon's reconciliation is empty, its cash
// goes back and the coupon is concluded; a card coupon keeps the library's
// refusal, and its money and conclusion wait for the reconciliation.
TEST(ModuloPDVHistorico, RotaSiTefSomenteParaCupomComCartao) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    t.Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (2, "
                         "'CARTAO DE CREDITO TEF', 3) matching (ID_FINALIZADORA)"));
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const char* semBiblioteca = "DLL SiTef nao localizada na instalacao";
    const char* concilie = "Concilie todos os estornos TEF antes da devolucao manual";

    // Each row of the table is one kind of coupon with the refusals expected for it. The first
    // character of Selecao and Devolucao is read to choose the branch, so neither may be null; an
    // empty text means that the step must succeed.
    struct TCaso {
        const char* Nome;
        bool Cartao;
        const char* Selecao;   // the reconciliation's refusal, empty when it answers
        const char* Devolucao; // the refusal of the manual returns and the conclusion
    };
    // The number is raised before use, so the cash coupon is 81 and the card coupon 82. The two
    // coupons therefore differ in number although they share the terminal and the database.
    int numero = 80;
    for (const TCaso& caso : {TCaso{"dinheiro", false, "", ""}, TCaso{"cartao", true, semBiblioteca, concilie}}) {
        SCOPED_TRACE(caso.Nome);
        Kestro::Teste::TOpcoesCupomHistorico opcoes;
        opcoes.Terminal = terminal;
        opcoes.Numero = ++numero;
        const Kestro::Teste::TCupomHistorico c = caso.Cartao
                                                     ? Kestro::Teste::InserirCupomCartaoHistorico(dados, &sefaz, opcoes)
                                                     : Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
        const QString pedido =
            t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QStringLiteral("Cliente desistiu da compra"))
                .Solicitacao.ID;
        // The fiscal part is confirmed for both coupons, card or not. The missing SiTef library
        // therefore affects the money and the conclusion, but not the cancellation at the SEFAZ
        // simulator.
        ASSERT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido).Estado, Cancelamento::fhFiscalConfirmado);
        // Joins the two status columns of the coupon so that one comparison covers both. A coupon
        // cancelled commercially reads "CS". The lambda queries the table at each call, so it can
        // be used before and after a step.
        const auto situacao = [&] {
            return dados
                .Valor(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"),
                       {{"K", c.Chave}})
                .ComoTexto();
        };
        // Taken after the fiscal run, so the later comparison isolates what the refused money
        // steps do to the coupon, whatever the fiscal run itself may have written.
        const QString antes = situacao();

        if (*caso.Selecao == 0) {
            const Cancelamento::TSelecaoConciliacaoHistorica s = t.PDV->SelecaoConciliacaoHistorica(pedido);
            EXPECT_TRUE(s.FiscalConfirmado);
            EXPECT_TRUE(s.Transacoes.isEmpty());
            EXPECT_TRUE(s.Administracoes.isEmpty());
            EXPECT_TRUE(s.Registros.isEmpty());
            // The reconciliation has no transactions to match, yet it still reports how the coupon
            // was paid: one form with 10 net, the same amount the cash return can then hand back.
            ASSERT_EQ(s.Formas.size(), 1);
            EXPECT_EQ(s.Formas[0].Liquido, Currency::Parse(u"10"));
        } else {
            EXPECT_RECUSA((void)t.PDV->SelecaoConciliacaoHistorica(pedido), EArgumentException, caso.Selecao);
        }
        // Reconciling a reversal always takes the route.
        EXPECT_RECUSA((void)t.PDV->ConciliarTEFHistorico(pedido, QStringLiteral("000777"), QStringLiteral("X"), 2),
                      EArgumentException, semBiblioteca);
        // Checked in both passes of the loop: the refused reconciliation leaves no row behind, for
        // the cash coupon as well as for the card coupon.
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_TEF_CONC")), 0);

        // The caller creates the identity of the return. It is passed first to the request and
        // then to the conclusion, which is how the two calls refer to the same return.
        const QString devolucao = QUuid::createUuid().toString(QUuid::WithoutBraces);
        if (*caso.Devolucao == 0) {
            // The order of the steps is the rule being shown: the return is offered, requested,
            // proven with a receipt, and after that the order may be concluded. Each step builds
            // on what the one before it stored.
            ASSERT_EQ(t.PDV->SelecaoDevolucaoHistorica(pedido).Opcoes.size(), 1);
            (void)t.PDV->SolicitarDevolucaoHistorica(devolucao, pedido, 1, Cancelamento::dhDinheiro);
            (void)t.PDV->ConcluirDevolucaoHistorica(pedido, devolucao, QStringLiteral("Recibo 81"), true);
            EXPECT_TRUE(t.PDV->SituacaoConclusaoHistorica(pedido).PodeConcluir);
            (void)t.PDV->ConcluirCancelamentoHistorico(pedido);
            EXPECT_EQ(situacao(), QStringLiteral("CS"));
        } else {
            EXPECT_RECUSA((void)t.PDV->SelecaoDevolucaoHistorica(pedido), EInvalidOpException, caso.Devolucao);
            EXPECT_RECUSA((void)t.PDV->SolicitarDevolucaoHistorica(devolucao, pedido, 1, Cancelamento::dhDinheiro),
                          EInvalidOpException, caso.Devolucao);
            // SituacaoConclusaoHistorica reports the obstacle instead of throwing: PodeConcluir is
            // false and Mensagem holds the reason. ConcluirCancelamentoHistorico below raises the
            // same text as an exception, so a window can show in advance what the action would
            // answer.
            const Cancelamento::TSituacaoConclusaoHistorica k = t.PDV->SituacaoConclusaoHistorica(pedido);
            EXPECT_FALSE(k.PodeConcluir);
            EXPECT_EQ(k.Mensagem, QString::fromLatin1(caso.Devolucao));
            EXPECT_RECUSA((void)t.PDV->ConcluirCancelamentoHistorico(pedido), EInvalidOpException, caso.Devolucao);
            EXPECT_EQ(situacao(), antes);
        }
    }
    // The totals cover both passes. One conclusion and one manual return belong to the cash
    // coupon, so the refused calls for the card coupon wrote neither.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_DEV_MANUAL")), 1);
}

// The money and the conclusion of a historic order through the central
// module: the cash handed back (given up once, then proven), the coupon
// cancelled commercially, and every step refused once the terminal changed
// environment.
TEST(ModuloPDVHistorico, DevolucaoEConclusaoDoCupomLegado) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
    const auto cupom = [&](int numero) {
        Kestro::Teste::TOpcoesCupomHistorico opcoes;
        opcoes.Terminal = terminal;
        opcoes.Numero = numero;
        return Kestro::Teste::InserirCupomHistorico(dados, &sefaz, opcoes);
    };
    const Kestro::Teste::TCupomHistorico c = cupom(51);
    // The second coupon gets an order that is never processed. It serves to try a return under the
    // wrong order, to show the thread checks, and to test the change of environment.
    const Kestro::Teste::TCupomHistorico outro = cupom(52);

    // The last argument narrows the question. With false the answer turns true as soon as an order
    // exists; with true it waits for the fiscal confirmation. A document that was only preserved,
    // with no justification, counts for neither.
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    (void)t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QString());
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    const QString pedido = t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, justificativa).Solicitacao.ID;
    const QString pedidoOutro =
        t.PDV->PedidoCancelamentoHistorico(terminal, outro.Emissao, justificativa).Solicitacao.ID;
    EXPECT_TRUE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, false));
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, true));
    // The terminal is part of the coupon's identity here: the same emission time under another
    // terminal number finds nothing, and the answer is false and not an exception.
    EXPECT_FALSE(t.PDV->CupomTemCancelamentoHistorico(terminal + 1, c.Emissao, false));

    ASSERT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido).Estado, Cancelamento::fhFiscalConfirmado);
    EXPECT_TRUE(t.PDV->CupomTemCancelamentoHistorico(terminal, c.Emissao, true));
    const Cancelamento::TSelecaoDevolucaoHistorica selecao = t.PDV->SelecaoDevolucaoHistorica(pedido);
    ASSERT_EQ(selecao.Opcoes.size(), 1);
    EXPECT_EQ(selecao.Opcoes[0].Disponivel, Currency::Parse(u"10"));

    // Two identities are used for the same payment. The first return is given up, which frees its
    // 10 again, so the second request for payment 1 can be accepted and then proven.
    const QString desistida = QUuid::createUuid().toString(QUuid::WithoutBraces);
    EXPECT_EQ(t.PDV->SolicitarDevolucaoHistorica(desistida, pedido, 1, Cancelamento::dhDinheiro).OperadorPedido, 5);
    // The return exists, but under the first order. The owner is compared before anything is
    // changed, so the next call can still conclude the return under its own order.
    EXPECT_RECUSA((void)t.PDV->ConcluirDevolucaoHistorica(pedidoOutro, desistida, QStringLiteral("Recibo 1"), true),
                  EInvalidOpException, "Devolucao pertence a outro pedido");
    // The last argument decides what the text means. With false the return is given up and the
    // text is kept as the reason; with true the return is confirmed and the text is the receipt.
    // Both end up in Comprovante.
    const Cancelamento::TDevolucaoHistorica motivo =
        t.PDV->ConcluirDevolucaoHistorica(pedido, desistida, QStringLiteral("Cliente voltou ao caixa"), false);
    EXPECT_EQ(motivo.Fase, QStringLiteral("DESISTIDA"));
    EXPECT_EQ(motivo.Comprovante, QStringLiteral("Cliente voltou ao caixa"));
    const QString devolvida = QUuid::createUuid().toString(QUuid::WithoutBraces);
    (void)t.PDV->SolicitarDevolucaoHistorica(devolvida, pedido, 1, Cancelamento::dhDinheiro);
    EXPECT_EQ(t.PDV->ConcluirDevolucaoHistorica(pedido, devolvida, QStringLiteral("Recibo 77"), true).Fase,
              QStringLiteral("CONFIRMADA"));

    // While another fiscal operation holds the component, nothing moves.
    t.PDV->SetEnviandoOffLine(true);
    // The return is already confirmed, so the running operation is the one obstacle left. The same
    // call succeeds a few lines below, once the flag is cleared.
    EXPECT_RECUSA((void)t.PDV->ConcluirCancelamentoHistorico(pedido), EInvalidOpException,
                  "Aguarde o processamento fiscal ou bancario em andamento");
    t.PDV->SetEnviandoOffLine(false);
    EXPECT_TRUE(t.PDV->SituacaoConclusaoHistorica(pedido).PodeConcluir);
    const Cancelamento::TConclusaoHistorica conclusao = t.PDV->ConcluirCancelamentoHistorico(pedido);
    EXPECT_EQ(conclusao.Operador, 5);
    // PrepararTerminalNFCe turned shift control off, and the conclusion then records 0 as the
    // shift.
    EXPECT_EQ(conclusao.Turno, 0);
    EXPECT_EQ(
        dados.Valor(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"), {{"K", c.Chave}})
            .ComoTexto(),
        QStringLiteral("CS"));
    // The stock started at 4 and is now 5, so the conclusion gave one unit back. Two coupons were
    // inserted but one was concluded, and the other leaves the stock alone.
    EXPECT_EQ(dados.Valor(QStringLiteral("select cast(QT_ESTOQUE as integer) from TB_PRODUTO where ID_PRODUTO = 1001"))
                  .ComoTexto(),
              QStringLiteral("5"));

    // Off the interface thread nothing runs.
    const auto foraDaInterface = [](const std::function<void()>& passo) {
        // Stays empty when the step is not refused, which makes the comparison with the expected
        // message fail. It is written in the other thread and read after join, so the two accesses
        // cannot overlap.
        QString mensagem;
        // The exception has to be caught inside the thread, since one that leaves a thread
        // function ends the whole program. Joining at once also keeps the references captured here
        // valid for as long as the thread runs.
        std::thread([&] {
            try {
                passo();
            } catch (const Exception& e) {
                mensagem = e.Mensagem();
            }
        }).join();
        return mensagem;
    };
    EXPECT_EQ(
        foraDaInterface([&] { (void)t.PDV->PedidoCancelamentoHistorico(terminal, outro.Emissao, justificativa); }),
        QStringLiteral("Cancelamento exige thread da interface"));
    // The queries are held to the interface thread like the actions are. Order, return and
    // reconciliation each name themselves in the message, so the three calls cover the three
    // wordings.
    EXPECT_EQ(foraDaInterface([&] { (void)t.PDV->SituacaoConclusaoHistorica(pedidoOutro); }),
              QStringLiteral("Devolucao exige thread da interface"));
    EXPECT_EQ(foraDaInterface([&] { (void)t.PDV->SelecaoConciliacaoHistorica(pedidoOutro); }),
              QStringLiteral("Conciliacao exige thread da interface"));

    // Orders made in homologation belong to it.
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set NFE_WS_TIPO_AMBIENTE = 'P' where ID_CONFIGURACAO = 7"));
    // The module is initialised again so that it works with the changed environment. The stored
    // orders keep the environment they were made in, and the calls below must notice the
    // difference.
    t.PDV->InicializarPDV();
    // Asking for the order has its own wording for this case, while the calls that start from an
    // order identifier share the text in outroContexto.
    EXPECT_RECUSA((void)t.PDV->PedidoCancelamentoHistorico(terminal, outro.Emissao, justificativa), EInvalidOpException,
                  "Pedido historico de outro estabelecimento ou ambiente");
    const char* outroContexto = "Conciliacao pertence a outro contexto";
    EXPECT_RECUSA((void)t.PDV->SituacaoConclusaoHistorica(pedido), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->ConcluirCancelamentoHistorico(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SelecaoDevolucaoHistorica(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SolicitarDevolucaoHistorica(QUuid::createUuid().toString(QUuid::WithoutBraces),
                                                           pedidoOutro, 1, Cancelamento::dhDinheiro),
                  EInvalidOpException, outroContexto);
    // These are the arguments of the call that confirmed this return earlier. The context is
    // checked first, so not even a repetition of a finished step is answered from another
    // environment.
    EXPECT_RECUSA((void)t.PDV->ConcluirDevolucaoHistorica(pedido, devolvida, QStringLiteral("Recibo 77"), true),
                  EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->SelecaoConciliacaoHistorica(pedidoOutro), EInvalidOpException, outroContexto);
    EXPECT_RECUSA((void)t.PDV->ConciliarTEFHistorico(pedidoOutro, QStringLiteral("1"), QStringLiteral("2"), 1),
                  EInvalidOpException, outroContexto);
    t.TipoAplicativo(QStringLiteral("NAO_FISCAL"));
    t.PDV->InicializarPDV();
    // The orders still belong to the other environment, yet the message speaks of the mode. The
    // mode is therefore checked before the context of the order.
    EXPECT_RECUSA((void)t.PDV->SelecaoDevolucaoHistorica(pedido), EInvalidOpException, "Conciliacao exige modo NFC-e");
}

// The return window of one historic order, over the central module: the
// operator reserves the cash, a failed reservation is retried with the same
// identity, a proof too short is refused in the window, a "Não" writes
// nothing, and the confirmed return is listed.
TEST(ModuloPDVHistorico, TelaDevolucaoDoCupomLegado) {
    using Cancelamento::TFrmDevolucaoHistorica;
    using Mensagens::TfrmMensagemVCL;
    using Mensagens::Teste::AoAbrir;
    // It needs a name: an unnamed object would be destroyed at the end of the statement and
    // restore the locale at once. The texts expected below, such as "10,00", depend on the decimal
    // comma.
    const TRegionalBrasil regional;
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const Kestro::Teste::TCupomHistorico c = CupomDoTerminal(t, dados, sefaz, 61);
    const QString pedido =
        t.PDV->PedidoCancelamentoHistorico(terminal, c.Emissao, QStringLiteral("Cliente desistiu da compra no caixa"))
            .Solicitacao.ID;
    // The window is for an order whose fiscal part is confirmed, so this is done through the
    // module before the window is opened.
    ASSERT_EQ(t.PDV->ProcessarCancelamentoHistorico(pedido).Estado, Cancelamento::fhFiscalConfirmado);
    const auto devolucoes = [&] { return dados.Contar(QStringLiteral("TB_PDV_HIST_DEV_MANUAL")); };

    // A supervisor who refuses: no window, nothing written.
    bool autorizado = false;
    // The callback reads the flag by reference, so the same object refuses at first and agrees
    // after the flag is changed, without being built again.
    TTelaDevolucaoHistoricaPDV porta(*t.PDV, pedido, [&] { return autorizado; });
    // No handler is registered for the window at this point, so nothing would close it if it
    // opened. The false result together with an unchanged row count shows that the refusal comes
    // before the window.
    EXPECT_FALSE(TFrmDevolucaoHistorica::Exibir(nullptr, &porta));
    EXPECT_EQ(devolucoes(), 0);
    autorizado = true;

    // Declared outside the handler because both are checked after the window has closed: the
    // identity against the stored row, and the list against the number of questions asked.
    QString comando;
    QStringList perguntas;
    // Prepares the answer to a message box, so it has to be called before the click that opens the
    // box. The text of the default button is noted first, to check later which answer a careless
    // Enter would give.
    const auto responder = [&](Mensagens::TModalResult resposta) {
        AoAbrir<TfrmMensagemVCL>([&perguntas, resposta](TfrmMensagemVCL* m) {
            for (const QPushButton* b : m->findChildren<QPushButton*>())
                if (b->isDefault()) perguntas << b->text();
            static_cast<QDialog*>(m)->done(resposta);
        });
    };
    // This registers the handler; the code in it runs later, when Exibir opens the window further
    // down. It captures by reference, which works because the locals it uses outlive that call.
    AoAbrir<TFrmDevolucaoHistorica>([&](TFrmDevolucaoHistorica* tela) {
        ASSERT_EQ(tela->OpcoesDevolucao->count(), 1);
        EXPECT_EQ(tela->OpcoesDevolucao->itemText(0), QStringLiteral("Pagamento 1 / Dinheiro / disponivel 10,00"));
        // The single option is listed but not selected in advance. The operator has to choose it,
        // and the reserve button stays disabled until then.
        EXPECT_FALSE(tela->ReservarDevolucao->isEnabled());
        tela->OpcoesDevolucao->setCurrentIndex(0);
        EXPECT_TRUE(tela->ReservarDevolucao->isEnabled());

        // Refused while another fiscal operation runs: the identity stays for the retry.
        t.PDV->SetEnviandoOffLine(true);
        tela->ReservarDevolucao->click();
        EXPECT_EQ(tela->SituacaoDevolucao->text(),
                  QStringLiteral("Aguarde o processamento fiscal ou bancario em andamento"));
        // The identity is created for the failed attempt and kept by the window. Its 36 characters
        // are those of a UUID without braces. After the second click succeeds Comando is empty
        // again, so a further reservation would not reuse it.
        comando = tela->Comando();
        EXPECT_EQ(comando.size(), 36);
        t.PDV->SetEnviandoOffLine(false);
        tela->ReservarDevolucao->click();
        EXPECT_EQ(tela->SituacaoDevolucao->text(),
                  QStringLiteral("Reserva registrada: 10,00. Confirme somente depois de devolver o valor."));
        EXPECT_TRUE(tela->Comando().isEmpty());
        ASSERT_EQ(tela->RegistrosDevolucao->count(), 1);
        EXPECT_EQ(tela->RegistrosDevolucao->item(0)->text(),
                  QStringLiteral("SOLICITADA / pagamento 1 / Dinheiro / 10,00"));
        EXPECT_FALSE(tela->ConfirmarDevolucao->isEnabled());

        tela->RegistrosDevolucao->setCurrentRow(0);
        EXPECT_TRUE(tela->ConfirmarDevolucao->isEnabled());
        EXPECT_FALSE(tela->ComprovanteDevolucao->isReadOnly());
        // The text has five characters with its spaces, which would satisfy the minimum of 3, but
        // two without them. The refusal shows that surrounding spaces are not counted. No answer
        // is prepared for this click, since the refusal is shown in the window without a question.
        tela->ComprovanteDevolucao->setText(QStringLiteral("  ab "));
        tela->ConfirmarDevolucao->click();
        EXPECT_EQ(tela->SituacaoDevolucao->text(),
                  QStringLiteral("Comprovante ou motivo obrigatorio: preencha 3 a 255 caracteres."));

        tela->ComprovanteDevolucao->setText(QStringLiteral("Recibo 4411 assinado"));
        responder(Mensagens::mrNo);
        tela->ConfirmarDevolucao->click();
        // The record is still "SOLICITADA" after the answer No, and the receipt text remains in
        // the field, so the next click can confirm without typing it again.
        EXPECT_EQ(tela->RegistrosDevolucao->item(0)->text(),
                  QStringLiteral("SOLICITADA / pagamento 1 / Dinheiro / 10,00"));
        responder(Mensagens::mrYes);
        tela->ConfirmarDevolucao->click();
        EXPECT_EQ(tela->SituacaoDevolucao->text(),
                  QStringLiteral("Devolucao confirmada. Conclusao comercial ainda pendente."));
        // Still one record: confirming changes the phase of the reservation and adds no second
        // entry. The whole 10,00 has been returned, so the payment is no longer offered in the
        // list of options.
        ASSERT_EQ(tela->RegistrosDevolucao->count(), 1);
        EXPECT_EQ(tela->RegistrosDevolucao->item(0)->text(),
                  QStringLiteral("CONFIRMADA / pagamento 1 / Dinheiro / 10,00"));
        EXPECT_EQ(tela->OpcoesDevolucao->count(), 0);
        // A confirmed return is final. Selecting it shows its receipt read-only, and giving it up
        // is not possible either.
        tela->RegistrosDevolucao->setCurrentRow(0);
        EXPECT_TRUE(tela->ComprovanteDevolucao->isReadOnly());
        EXPECT_FALSE(tela->DesistirDevolucao->isEnabled());

        Mensagens::Teste::SalvarCaptura(*tela, QStringLiteral("devolucao-historica.png"));
        // The picture in the documentation is replaced on request only, with the variable set to
        // 1; an ordinary run leaves the source folder alone. The old file is removed first because
        // QFile::copy does not overwrite an existing one.
        if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
            const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/devolucao-historica.png");
            QFile::remove(docs);
            EXPECT_TRUE(
                QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/devolucao-historica.png"), docs));
        }
        tela->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    });
    EXPECT_TRUE(TFrmDevolucaoHistorica::Exibir(nullptr, &porta));
    // Two entries mean two questions, for the confirmation answered with No and the one answered
    // with Yes. Neither the reservation nor the receipt that was too short asked anything, and
    // both questions had "Não" as default.
    EXPECT_EQ(perguntas, (QStringList{QStringLiteral("Não"), QStringLiteral("Não")}));
    EXPECT_EQ(devolucoes(), 1);
    // The identity noted after the failed attempt is the one stored, so the retry did not create a
    // new one. The column holds it in capitals, hence toUpper.
    EXPECT_EQ(dados.Valor(QStringLiteral("select ID from TB_PDV_HIST_DEV_MANUAL")).ComoTexto(), comando.toUpper());
    EXPECT_TRUE(t.PDV->SituacaoConclusaoHistorica(pedido).PodeConcluir);
}

} // namespace

// The document cancellation through the central module of an NFC-e terminal:
// its guards, a sale being edited (cleared from the main window, which had
// it selected) and a legacy coupon taken from the fiscal cancellation
// through its cash return to the commercial conclusion, call after call.
namespace {

TEST(ModuloPDVHistorico, CancelarDocumentoEdicaoECupomLegado) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const Kestro::Teste::TCupomHistorico c = CupomDoTerminal(t, dados, sefaz, 71);
    const QString motivo = QStringLiteral("Cliente desistiu da compra no caixa");

    // The guards, in their order.
    int operador = 0;
    QString selecionada;
    int limpezas = 0;
    TSessaoComercialPDV sessao = t.PDV->SessaoComercial();
    // The callbacks read the locals by reference, so the test changes operator and selection
    // between calls without configuring the session again.
    sessao.CodigoOperador = [&operador] { return operador; };
    sessao.VendaSelecionada = [&selecionada] { return selecionada; };
    // Clears the selection as the main window would and counts the calls, so the test can tell one
    // clearing from two or none.
    sessao.LimparVenda = [&] {
        selecionada.clear();
        ++limpezas;
    };
    t.PDV->ConfigurarSessaoComercial(sessao);
    t.PDV->SetEnviandoOffLine(true);
    EXPECT_RECUSA((void)t.PDV->CancelarDocumento(terminal, c.Emissao, motivo), EInvalidOpException,
                  "Aguarde o processamento em andamento");
    t.PDV->SetEnviandoOffLine(false);
    // The operator is still 0 here, so two guards would refuse this call. The message about the
    // terminal shows that the terminal is checked before the operator, and the first call showed
    // the running operation ahead of both.
    EXPECT_RECUSA((void)t.PDV->CancelarDocumento(terminal + 1, c.Emissao, motivo), EInvalidOpException,
                  "Selecione documento deste terminal NFC-e");
    EXPECT_RECUSA((void)t.PDV->CancelarDocumento(terminal, c.Emissao, motivo), EInvalidOpException,
                  "Identifique o operador");
    operador = 5;
    // The reason has 14 characters, one fewer than the minimum of 15 that the cancellation window
    // states for its justification.
    EXPECT_RECUSA((void)t.PDV->CancelarDocumento(terminal, c.Emissao, QStringLiteral("Motivo curto..")),
                  EArgumentException, "Informe documento exato e motivo do cancelamento");
    // None of the four refused calls left an order behind.
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 0);

    // A sale being edited (its opening wrote its coupon key), selected in the main window.
    t.Sql(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) values (%1, "
                         "'S', current_date) matching (ID_MOVIMENTO)")
              .arg(terminal));
    const Vendas::TDadosVenda aberta =
        t.PDV->VendasComerciais().Abrir(Vendas::TPedidoAberturaVenda::Iniciar(QUuid::createUuid(), terminal, 5, 1));
    // CancelarDocumento finds a document by terminal and emission time, not by the identifier of
    // the sale. The time is therefore read back from the row that the opening wrote, and checked
    // for validity before use.
    const QDateTime chave =
        dados.Valor(QStringLiteral("select LEGADO_EMISSAO from TB_PDV_VENDA where ID = :ID"), {{"ID", aberta.ID}})
            .ComoDataHora();
    ASSERT_TRUE(chave.isValid());
    // The sale is marked as selected before it is cancelled, which is what makes the module call
    // LimparVenda. The next call finds nothing selected and leaves the counter at 1.
    selecionada = aberta.ID;
    const Cancelamento::TResultadoCancelamentoDocumento edicao = t.PDV->CancelarDocumento(terminal, chave, motivo);
    EXPECT_EQ(edicao.Situacao, Cancelamento::dcConcluido);
    EXPECT_EQ(edicao.Mensagem, QStringLiteral("Venda em edicao cancelada."));
    EXPECT_EQ(t.PDV->VendasComerciais().Recuperar(aberta.ID).Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(limpezas, 1);
    EXPECT_TRUE(selecionada.isEmpty());
    // Called again: nothing more to do, and the window is not touched.
    EXPECT_EQ(t.PDV->CancelarDocumento(terminal, chave, motivo).Mensagem,
              QStringLiteral("Venda ja cancelada antes da emissao."));
    EXPECT_EQ(limpezas, 1);

    // The legacy coupon: proven at the simulator, the cash still to return.
    const Cancelamento::TResultadoCancelamentoDocumento pendente =
        t.PDV->CancelarDocumento(terminal, c.Emissao, motivo);
    // One call has requested the order and carried out the fiscal run. It stops at the money,
    // which must be handed back by a person, and reports that as a state and not as an exception.
    EXPECT_EQ(pendente.Situacao, Cancelamento::dcDevolucoesPendentes);
    ASSERT_FALSE(pendente.Pedido.isEmpty());
    // For callers that need a finished cancellation, ExigirConcluido turns the pending state into
    // an exception. Its text carries the order identifier and the message, so the operator can
    // find the order again.
    EXPECT_RECUSA(pendente.ExigirConcluido(), EInvalidOpException,
                  qPrintable(QStringLiteral("Cancelamento pendente (") + pendente.Pedido + QStringLiteral("): ") +
                             pendente.Mensagem));
    // Repeating the call while the money is pending finds the same order, and the table still
    // holds one row.
    EXPECT_EQ(t.PDV->CancelarDocumento(terminal, c.Emissao, motivo).Pedido, pendente.Pedido);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 1);
    const QString devolucao = QUuid::createUuid().toString(QUuid::WithoutBraces);
    (void)t.PDV->SolicitarDevolucaoHistorica(devolucao, pendente.Pedido, 1, Cancelamento::dhDinheiro);
    (void)t.PDV->ConcluirDevolucaoHistorica(pendente.Pedido, devolucao, QStringLiteral("Recibo 71"), true);

    // The same call with the same arguments now goes further, because the return has been proven
    // in between. It performs the commercial conclusion without a separate call for it.
    const Cancelamento::TResultadoCancelamentoDocumento concluido =
        t.PDV->CancelarDocumento(terminal, c.Emissao, motivo);
    EXPECT_EQ(concluido.Situacao, Cancelamento::dcConcluido);
    EXPECT_EQ(concluido.Mensagem, QStringLiteral("Cancelamento comercial historico concluido."));
    // Nothing is compared here: the call must simply not throw, and an exception would fail the
    // test.
    concluido.ExigirConcluido();
    EXPECT_EQ(
        dados.Valor(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"), {{"K", c.Chave}})
            .ComoTexto(),
        QStringLiteral("CS"));
    // Once more: concluded, nothing written again.
    EXPECT_EQ(t.PDV->CancelarDocumento(terminal, c.Emissao, motivo).Situacao, Cancelamento::dcConcluido);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
}

} // namespace

// The historic cancellation window opened through the composition over the
// central module, for a legacy coupon paid in cash on a terminal without the
// SiTef library: the supervisor's refusal, the justification checked, the
// fiscal run, an empty reconciliation table, the cash returned through the
// manual-return window and the commercial conclusion, refused once and then
// confirmed.
namespace {

using Cancelamento::TFrmCancelamentoHistoricoPDV;
using Cancelamento::TFrmDevolucaoHistorica;
using Mensagens::TfrmMensagemVCL;
using Mensagens::Teste::AoAbrir;

// Answers the next confirmation, noting the text of its default button.
void Responder(QStringList& padroes, Mensagens::TModalResult resposta) {
    // The list is captured by reference and must outlive the message box, while the answer is
    // copied, because this function has returned by the time the box opens.
    AoAbrir<TfrmMensagemVCL>([&padroes, resposta](TfrmMensagemVCL* m) {
        for (const QPushButton* b : m->findChildren<QPushButton*>())
            if (b->isDefault()) padroes << b->text();
        static_cast<QDialog*>(m)->done(resposta);
    });
}

// In the manual-return window that opens next over the historic window
// `historica` (which cannot be closed meanwhile): its only option reserved,
// confirmed with a receipt, and the window closed.
void DevolverUnicaOpcao(TFrmCancelamentoHistoricoPDV* historica, const QString& opcao, QStringList& padroes) {
    // This only registers the handler; the caller's next click opens the window. The option text
    // is therefore copied into the lambda and not referenced.
    AoAbrir<TFrmDevolucaoHistorica>([historica, opcao, &padroes](TFrmDevolucaoHistorica* tela) {
        // Both ways of closing are tried, the button and close(). The historic window must stay,
        // since the return window on top of it was opened from there and it is refreshed once that
        // one closes.
        historica->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
        EXPECT_FALSE(historica->close());
        EXPECT_TRUE(historica->isVisible());
        EXPECT_EQ(tela->OpcoesDevolucao->count(), 1);
        EXPECT_EQ(tela->OpcoesDevolucao->itemText(0), opcao);
        tela->OpcoesDevolucao->setCurrentIndex(0);
        tela->ReservarDevolucao->click();
        tela->RegistrosDevolucao->setCurrentRow(0);
        tela->ComprovanteDevolucao->setText(QStringLiteral("Recibo 4411 assinado"));
        Responder(padroes, Mensagens::mrYes);
        tela->ConfirmarDevolucao->click();
        EXPECT_EQ(tela->SituacaoDevolucao->text(),
                  QStringLiteral("Devolucao confirmada. Conclusao comercial ainda pendente."));
        tela->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    });
}

// From the window: the cash returned through the manual-return window
// (`opcao` its only option), then the conclusion refused with a "Não"
// (nothing written), failing while another fiscal operation runs, and
// confirmed with a "Sim".
void DevolverEConcluirNaTela(TFrmCancelamentoHistoricoPDV* tela, TDtmPDV& pdv, Kestro::Teste::TBancoFiscalTeste& dados,
                             const QString& chave, const QString& opcao) {
    // One list collects the default buttons of the whole sequence, so it must live until the last
    // question has been answered. It is empty at the start and ends with four entries.
    QStringList padroes;
    DevolverUnicaOpcao(tela, opcao, padroes);
    // The click opens the return window and comes back after the handler has closed it, so the row
    // and the noted button can be checked directly afterwards.
    tela->DevolucoesManuais->click();
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_DEV_MANUAL")), 1);
    EXPECT_EQ(padroes, QStringList{QStringLiteral("Não")});

    const auto situacao = [&] {
        return dados
            .Valor(QStringLiteral("select SITUACAO || CANCELADO from TB_CUPOM where DFE_CHAVE = :K"), {{"K", chave}})
            .ComoTexto();
    };
    // Taken after the cash return and before the first question, as the value that both the
    // refusal and the failed attempt must leave unchanged.
    const QString antes = situacao();
    ASSERT_TRUE(tela->ConcluirCancelamentoComercial->isEnabled());
    EXPECT_EQ(tela->SituacaoConclusaoComercial->text(),
              QStringLiteral("Fiscal e devolucoes conferidos. Conclua o cancelamento comercial."));
    Responder(padroes, Mensagens::mrNo);
    tela->ConcluirCancelamentoComercial->click();
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 0);
    EXPECT_EQ(situacao(), antes);
    // The question is answered with Yes this time, so it is the module that refuses, not the
    // operator. The flag is cleared right after the click so that the later attempt can go
    // through.
    pdv.SetEnviandoOffLine(true);
    Responder(padroes, Mensagens::mrYes);
    tela->ConcluirCancelamentoComercial->click();
    pdv.SetEnviandoOffLine(false);
    EXPECT_TRUE(tela->ResultadoCancelamento->toPlainText().endsWith(
        QStringLiteral("\nConclusao comercial: Aguarde o processamento fiscal ou bancario em andamento. Atualize para "
                       "conferir a situacao persistida.")))
        << tela->ResultadoCancelamento->toPlainText().toStdString();
    // After a failure the window does not assume what was stored. The button stays disabled until
    // a refresh has read the situation again, which then enables it.
    EXPECT_FALSE(tela->ConcluirCancelamentoComercial->isEnabled());
    EXPECT_EQ(situacao(), antes);
    tela->FAtualizar->click();
    ASSERT_TRUE(tela->ConcluirCancelamentoComercial->isEnabled());
    Responder(padroes, Mensagens::mrYes);
    tela->ConcluirCancelamentoComercial->click();
    // The first entry comes from the return window and the other three from the conclusion: the
    // No, the Yes that failed and the Yes that succeeded.
    EXPECT_EQ(padroes, (QStringList{QStringLiteral("Não"), QStringLiteral("Não"), QStringLiteral("Não"),
                                    QStringLiteral("Não")}));
    // The refresh after it shows the conclusion as stored.
    const QString resultado = tela->ResultadoCancelamento->toPlainText();
    // The time of the conclusion varies from run to run, so the text is checked at its start and
    // its end, and the moment between them is left out.
    EXPECT_TRUE(resultado.startsWith(QStringLiteral("Chave: ") + chave +
                                     QStringLiteral("\nConclusao comercial registrada em ")))
        << resultado.toStdString();
    EXPECT_TRUE(resultado.endsWith(QStringLiteral(" pelo operador 5."))) << resultado.toStdString();
    EXPECT_EQ(situacao(), QStringLiteral("CS"));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
    EXPECT_EQ(tela->SituacaoFinanceira->text(),
              QStringLiteral("Devolucoes conciliadas. Consulte o historico em Devolucoes manuais."));
    EXPECT_FALSE(tela->ConcluirCancelamentoComercial->isEnabled());
    EXPECT_FALSE(tela->FAdministrar->isEnabled());
}

TEST(ModuloPDVHistorico, TelaCancelamentoHistoricoDoCupomLegado) {
    const TRegionalBrasil regional;
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const Kestro::Teste::TCupomHistorico c = CupomDoTerminal(t, dados, sefaz, 71);
    // Adds the rows of three tables, so one comparison with 0 shows that none of them was written.
    // The table of preserved documents is left out on purpose, since opening the window does write
    // there.
    const auto escritos = [&] {
        return dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")) +
               dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST_COM")) +
               dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST_FIN"));
    };

    bool autorizado = false;
    // With the supervisor's refusal the function returns false before any window or order. No
    // handler is waiting at this point to close a window.
    EXPECT_FALSE(ExibirCancelamentoHistorico(
        *t.PDV, [&] { return autorizado; }, terminal, c.Emissao));
    EXPECT_EQ(escritos(), 0);
    autorizado = true;

    AoAbrir<TFrmCancelamentoHistoricoPDV>([&](TFrmCancelamentoHistoricoPDV* tela) {
        EXPECT_EQ(tela->windowTitle(), QStringLiteral("Cancelamento de venda concluída"));
        EXPECT_FALSE(tela->JustificativaCancelamento->isReadOnly());
        EXPECT_EQ(tela->ResultadoCancelamento->toPlainText(),
                  QStringLiteral("Chave: ") + c.Chave +
                      QStringLiteral("\nO processamento confirma a situacao fiscal. Devolucoes e conclusao comercial "
                                     "serao conciliadas separadamente."));
        // There is no order yet, so the actions that need one are disabled: refreshing, returning
        // money and concluding.
        EXPECT_FALSE(tela->FAtualizar->isEnabled());
        EXPECT_FALSE(tela->DevolucoesManuais->isEnabled());
        EXPECT_FALSE(tela->ConcluirCancelamentoComercial->isEnabled());
        // Opening preserved the document only.
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_DOCUMENTO_HIST")), 1);
        EXPECT_EQ(escritos(), 0);

        // Seventeen characters with the spaces but thirteen without them. The minimum is 15, so
        // the refusal shows that the text is trimmed before it is measured.
        tela->JustificativaCancelamento->setPlainText(QStringLiteral("  Cliente desis  "));
        tela->FProcessar->click();
        EXPECT_TRUE(tela->ResultadoCancelamento->toPlainText().endsWith(
            QStringLiteral("Justificativa obrigatoria: preencha 15 a 255 caracteres.")));
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 0);

        // The order is requested, but the run waits for another fiscal operation.
        tela->JustificativaCancelamento->setPlainText(QStringLiteral("Cliente desistiu da compra no caixa"));
        t.PDV->SetEnviandoOffLine(true);
        tela->FProcessar->click();
        t.PDV->SetEnviandoOffLine(false);
        // The order is stored before the run starts, so the refused run does not lose it. The
        // button now offers to resume, and the justification is locked because that of an existing
        // order cannot be changed.
        EXPECT_EQ(tela->FProcessar->text(), QStringLiteral("Retomar processamento fiscal"));
        EXPECT_TRUE(tela->ResultadoCancelamento->toPlainText().endsWith(
            QStringLiteral("\nProcessando...\nAguarde o processamento fiscal ou bancario em andamento\nPedido "
                           "preservado. Use Retomar processamento fiscal para continuar.")))
            << tela->ResultadoCancelamento->toPlainText().toStdString();
        EXPECT_TRUE(tela->JustificativaCancelamento->isReadOnly());
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 1);

        // Resuming uses the stored order. The count after the window closes is still one, so no
        // second order was made by this click.
        tela->FProcessar->click();
        EXPECT_EQ(tela->FProcessar->text(), QStringLiteral("Consultar prova registrada"));
        const QString resultado = tela->ResultadoCancelamento->toPlainText();
        EXPECT_TRUE(resultado.contains(QStringLiteral("\nProtocolo: 1"))) << resultado.toStdString();
        // No card on the coupon: no SiTef route needed, so no refusal for the missing library.
        EXPECT_FALSE(resultado.contains(QStringLiteral("Conciliacao TEF"))) << resultado.toStdString();
        EXPECT_EQ(tela->TransacaoOriginal->count(), 0);
        ASSERT_EQ(tela->PagamentoOriginal->count(), 1);
        EXPECT_EQ(tela->PagamentoOriginal->itemText(0), QStringLiteral("Pagamento 1 / liquido 10,00"));
        EXPECT_EQ(tela->ComprovacaoAdministrativa->count(), 0);
        // With no card transaction the count reads 0 of 0. The conclusion still waits, because the
        // cash has not been returned, and that is the action now enabled.
        EXPECT_EQ(tela->SituacaoFinanceira->text(),
                  QStringLiteral("TEF: 0 de 0 transacoes com vinculo. Outras devolucoes e conclusao comercial "
                                 "pendentes."));
        EXPECT_FALSE(tela->VincularComprovacao->isEnabled());
        EXPECT_TRUE(tela->DevolucoesManuais->isEnabled());
        EXPECT_FALSE(tela->ConcluirCancelamentoComercial->isEnabled());
        EXPECT_TRUE(tela->FAtualizar->isEnabled());

        // The button reaches the SiTef administration, whose guards answer
        // first: this module has no cash terminal to ask for an open sale.
        tela->FAdministrar->click();
        EXPECT_TRUE(tela->ResultadoCancelamento->toPlainText().endsWith(
            QStringLiteral("Administracao TEF: Configure o numero do caixa antes de operar.")));

        // The handler hands over to the steps shared with the card coupon. The amount in the
        // option is the whole cash payment, since nothing has been returned so far.
        DevolverEConcluirNaTela(tela, *t.PDV, dados, c.Chave,
                                QStringLiteral("Pagamento 1 / Dinheiro / disponivel 10,00"));
        tela->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    });
    // The handler above runs inside this call, which returns true after the window was shown and
    // closed. The two counts after it cover the whole session.
    EXPECT_TRUE(ExibirCancelamentoHistorico(
        *t.PDV, [&] { return autorizado; }, terminal, c.Emissao));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_CANCEL_HIST")), 1);
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
}

// The same window for a coupon of 100,00 cash + 50,00 on a SiTef card, on a
// terminal whose SiTef library is the CliSiTef simulator: the card's
// transaction without proof, the reversal recorded in the administrative
// journal shown after a refresh, reconciled to the card's payment, then the
// cash returned and the coupon concluded.
TEST(ModuloPDVHistorico, TelaCancelamentoHistoricoDoCupomComCartao) {
    const TRegionalBrasil regional;
    // Kept as a local for the whole test, because the library folder configured below belongs to
    // it.
    const Kestro::Teste::TAmbienteCliSiTef cliSiTef;
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloTeste t(ServicosExternosNFCe());
    PrepararTerminalNFCe(t, sefaz);
    t.Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set TEF_SITEF = 'S', SITEF_IP = '127.0.0.1', SITEF_LOJA = "
                         "'00000000', SITEF_TERMINAL = 'SE000001', SITEF_PORTAPINPAD = 0 where ID_CONFIGURACAO = 7"));
    // This description is the text the window shows for the card's payment, "CARTAO DE CREDITO TEF
    // / liquido 50,00".
    t.Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (2, "
                         "'CARTAO DE CREDITO TEF', 3) matching (ID_FINALIZADORA)"));
    TConfiguracaoSiTefPDV sitef;
    sitef.Ambiente = [] { return QStringLiteral("HOMOLOGACAO"); };
    // The path is copied into the callback, which can then be called at a later time without
    // referring to the simulator object.
    const QString biblioteca = cliSiTef.PastaBiblioteca;
    sitef.DiretorioDLL = [biblioteca] { return biblioteca; };
    t.PDV->ConfigurarOpcoesFiscalESiTef(t.PDV->ConfigFiscal(), sitef);
    const TDtmPDV::TOpcoesSiTef opcoesSiTef = t.PDV->OpcoesSiTefComercial();
    // The signature is taken from the configuration the module itself builds. It is used below to
    // make the journal entry, so that the entry carries the same route as this terminal.
    const QString rota = t.PDV->ConfiguracaoSiTefComercial(opcoesSiTef.Ambiente, opcoesSiTef.DiretorioDLL).Assinatura();
    const int terminal = t.PDV->NumeroTerminal();
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    Kestro::Teste::TOpcoesCupomHistorico opcoes;
    opcoes.Terminal = terminal;
    opcoes.Numero = 91;
    const Kestro::Teste::TCupomHistorico c = Kestro::Teste::InserirCupomCartaoHistorico(dados, &sefaz, opcoes);

    AoAbrir<TFrmCancelamentoHistoricoPDV>([&](TFrmCancelamentoHistoricoPDV* tela) {
        tela->JustificativaCancelamento->setPlainText(QStringLiteral("Cliente desistiu da compra no caixa"));
        tela->FProcessar->click();
        EXPECT_EQ(tela->FProcessar->text(), QStringLiteral("Consultar prova registrada"));
        EXPECT_FALSE(tela->ResultadoCancelamento->toPlainText().contains(QStringLiteral("Conciliacao TEF")))
            << tela->ResultadoCancelamento->toPlainText().toStdString();
        ASSERT_EQ(tela->TransacaoOriginal->count(), 1);
        EXPECT_EQ(tela->TransacaoOriginal->itemText(0), QStringLiteral("CIELO / NSU 000777 / 2026-01-10 / valor 50"));
        // The only transaction is selected at once, whereas the payment to match it with is left
        // for the operator to choose.
        EXPECT_EQ(tela->TransacaoOriginal->currentIndex(), 0);
        ASSERT_EQ(tela->PagamentoOriginal->count(), 2);
        EXPECT_EQ(tela->PagamentoOriginal->itemText(1), QStringLiteral("CARTAO DE CREDITO TEF / liquido 50,00"));
        EXPECT_EQ(tela->ComprovacaoAdministrativa->count(), 0);
        EXPECT_EQ(tela->SituacaoFinanceira->text(),
                  QStringLiteral("Sem comprovacao suficiente disponivel para este NSU. Confira a administracao TEF e "
                                 "atualize a lista."));
        EXPECT_FALSE(tela->VincularComprovacao->isEnabled());
        // The status line shows the same text that the module raises when a manual return is tried
        // with card reversals open, so the cash has to wait although it has no link to the card.
        EXPECT_EQ(tela->SituacaoConclusaoComercial->text(),
                  QStringLiteral("Concilie todos os estornos TEF antes da devolucao manual"));
        EXPECT_FALSE(tela->ConcluirCancelamentoComercial->isEnabled());

        // The reversal made at the SiTef administration, as its journal keeps it.
        (void)Kestro::Teste::GravarAdministracaoSiTefTeste(
            dados, Kestro::Teste::AdministracaoSiTefTeste({Kestro::Teste::CNPJFiscalTeste, terminal, 5, rota}));
        // The entry was written behind the open window, which shows it only after a refresh; the
        // list of proofs then goes from 0 to 1.
        tela->FAtualizar->click();
        ASSERT_EQ(tela->ComprovacaoAdministrativa->count(), 1);
        EXPECT_EQ(tela->ComprovacaoAdministrativa->itemText(0),
                  QStringLiteral("CIELO / estorno 9000777 / 50,00 / documento 555"));
        EXPECT_FALSE(tela->VincularComprovacao->isEnabled()); // no payment chosen yet
        // Index 1 is the card payment of 50,00, the same amount as the reversal. With transaction,
        // proof and payment all chosen, the button is enabled.
        tela->PagamentoOriginal->setCurrentIndex(1);
        EXPECT_TRUE(tela->VincularComprovacao->isEnabled());
        Mensagens::Teste::SalvarCaptura(*tela, QStringLiteral("cancelamento-historico.png"));
        if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
            const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/cancelamento-historico.png");
            QFile::remove(docs);
            EXPECT_TRUE(
                QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/cancelamento-historico.png"), docs));
        }

        QStringList padroes;
        Responder(padroes, Mensagens::mrYes);
        tela->VincularComprovacao->click();
        // This question has "Sim" as its default, unlike the ones about cash and conclusion, where
        // the default is "Não".
        EXPECT_EQ(padroes, QStringList{QStringLiteral("Sim")});
        EXPECT_TRUE(tela->ResultadoCancelamento->toPlainText().endsWith(
            QStringLiteral("Devolucao TEF conciliada: NSU 000777, valor 50,00. Conclusao comercial pendente.")))
            << tela->ResultadoCancelamento->toPlainText().toStdString();
        EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_TEF_CONC")), 1);
        EXPECT_TRUE(tela->SituacaoFinanceira->text().startsWith(QStringLiteral("Transacao ja conciliada em ")));
        EXPECT_TRUE(tela->SituacaoFinanceira->text().endsWith(
            QStringLiteral(", estorno 9000777. Conclusao comercial ainda pendente.")));
        // The reversal has been used for this transaction and is no longer offered as a proof, so
        // it cannot be chosen a second time.
        EXPECT_EQ(tela->ComprovacaoAdministrativa->count(), 0);

        // The coupon came to 150,00. The 50,00 on the card is settled by the reconciliation, which
        // leaves the cash payment of 100,00 as the single option. The shared steps use a list of
        // their own, so the "Sim" noted above does not count there.
        DevolverEConcluirNaTela(tela, *t.PDV, dados, c.Chave,
                                QStringLiteral("Pagamento 1 / Dinheiro / disponivel 100,00"));
        tela->findChild<QPushButton*>(QStringLiteral("btnCancelar"))->click();
    });
    // The supervisor agrees from the start here, since the refusal is covered by the cash coupon's
    // test.
    EXPECT_TRUE(ExibirCancelamentoHistorico(
        *t.PDV, [] { return true; }, terminal, c.Emissao));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_HIST_CONCLUSAO")), 1);
}

} // namespace
