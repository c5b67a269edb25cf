// The reversal of an approved SiTef card payment through the central module,
// over the CliSiTef simulator, the loopback printer and the sale store: one
// cancellation function and one confirmation per reversal, both reversal
// copies printed before the confirmation, and a reversal stopped in each
// journaled phase resumed from what was stored without calling the library
// again (the states are those the program leaves when it dies right there).
// Also the return of a sale to item editing through the reversal, and the
// NFC-e cancellation of a card sale from its window, end to end.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUuid>
#include <thread>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaCancelamentoVenda.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/tests/CheckoutSiTefTeste.h"
#include "foundation/core/PontoFalha.h"
#include "foundation/messages/EntradaDialogo.h"
#include "payments/tef/AdaptadoresEstornoSiTefKac.h"
#include "payments/tef/ComprovantesEstornoSiTef.h"
#include "payments/tef/EstornoSiTef.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "payments/telas/TelasSiTef.h"
#include "printing/ImpressoraTexto.h"
#include "sale/VendaJSON.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Kestro::Mensagens::Teste::ResponderMensagem;
using Vendas::TEstadoPagamento;

namespace {

const TAmbienteSiTef Homologacao = TAmbienteSiTef::ambHomologacao;
// Passed again on each resumption and read back from the stored request to show that the reason
// survived.
const QString Motivo = QStringLiteral("Cliente desistiu da compra");

// Puts the reversal helpers on top of the checkout fixture. Tests reach a state either by the
// module's own operations (Pago, Autorizada) or by driving the journal by hand (EmExecucao), then
// compare the stored payment with what the simulator and the printer saw.
struct TEstornoSiTefPDV : TCheckoutSiTefPDV {
    // The session callbacks read this field and `Selecionada` through `this` at the moment they
    // are called, so a test changes operator or selected sale by plain assignment. For the same
    // reason the object must stay where it was built.
    int CodigoOperador = Operador;
    QString Selecionada;
    // Counts the calls of ValidarSupervisor; ValidarSupervisorTEF answers yes without being
    // counted.
    int SupervisorPerguntado = 0;

    explicit TEstornoSiTefPDV(Kestro::Teste::TOpcoesSimulador sefaz = {}) : TCheckoutSiTefPDV(std::move(sefaz)) {
        Configurar();
        // One approved payment with NSU 000321, then one approved reversal that refers to that NSU
        // and receives its own, 000900. The tests tell the two operations apart by these numbers.
        CliSiTef.Cenario(QJsonObject{
            {"funcoes",
             QJsonArray{TEF::Teste::RoteiroPagamentoAprovado(3, QStringLiteral("000321")),
                        TEF::Teste::RoteiroEstornoAprovado(210, QStringLiteral("000321"), QStringLiteral("15032024"),
                                                           QStringLiteral("000900"), QStringLiteral("1000"))}}});
    }

    // The operator, the supervisors and SiTef in homologation, on the module as (re)opened.
    void Configurar() {
        // Starts from the session the module already has and replaces just the callbacks below, so
        // its other settings stay. A test that closes and reopens the module must call Configurar
        // again, as the callbacks were given to the earlier module.
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.CodigoOperador = [this] { return CodigoOperador; };
        sessao.VendaSelecionada = [this] { return Selecionada; };
        sessao.ValidarSupervisor = [this] {
            ++SupervisorPerguntado;
            return true;
        };
        sessao.ValidarSupervisorTEF = [] { return true; };
        sessao.CodigoSupervisor = [] { return 9; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        TConfiguracaoSiTefPDV sitef;
        sitef.Ambiente = [] { return QStringLiteral("HOMOLOGACAO"); };
        const QString biblioteca = CliSiTef.PastaBiblioteca;
        sitef.DiretorioDLL = [biblioteca] { return biblioteca; };
        // The fiscal configuration is handed back as it was; this call is here for the SiTef part.
        T->PDV->ConfigurarOpcoesFiscalESiTef(T->PDV->ConfigFiscal(), sitef);
    }

    // A sale in payment with one approved credit card payment of 10.00; its payment ID.
    QString Pago(const QString& venda) {
        AbrirVenda(venda);
        // The sale must be the selected one, because the reversal refuses a sale other than the
        // one selected at the checkout.
        Selecionada = venda;
        // The payment ID comes from the generator passed here, a new UUID for each request. It is
        // the key by which the tests later find the payment, its copies and its reversal.
        const Pagamentos::TPedidoPagamento pedido = T->PDV->PrepararPedidoSiTefComercial(
            TEF::TDadosPedidoSiTef::IniciarNoCheckout(
                venda, 7, FinalizadoraCartao, TEF::OperacaoSiTefCredito, Vendas::Teste::M("10.00"),
                [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); }),
            Homologacao, CliSiTef.PastaBiblioteca, {});
        const Pagamentos::TResultadoProcessamentoPagamento pago =
            T->PDV->ProcessarPagamentoSiTefComercial(pedido, Homologacao, CliSiTef.PastaBiblioteca, false);
        EXPECT_EQ(pago.Pagamento.Estado, TEstadoPagamento::epAprovado);
        // The receipt must have arrived in full before the buffer is cleared. Otherwise its tail
        // would land afterwards and pass for output of the reversal.
        EXPECT_TRUE(Impressora.AguardarSilencio());
        Impressora.LimparRecebido();
        return pedido.Pagamento.ID;
    }

    // Loads the sale again from the sale service on each call, so an assertion sees the recorded
    // state and not an object returned earlier.
    Vendas::TPagamentoVenda Pagamento(const QString& venda, const QString& id) {
        return Pagamentos::TResultadoProcessamentoPagamento::DeVenda(T->PDV->VendasComerciais().Recuperar(venda), id)
            .Pagamento;
    }

    std::shared_ptr<TEF::TRegistroCancelamentoSiTef> Registro() {
        // The pointer is built with an empty owner, so it refers to the module's sale service
        // without owning it and will not delete it. The record must therefore not be used after
        // the module is closed.
        return std::make_shared<TEF::TRegistroCancelamentoSiTef>(
            std::shared_ptr<Vendas::TServicoVendas>(std::shared_ptr<void>(), &T->PDV->VendasComerciais()));
    }

    TConfiguracaoSessaoSiTef Config() {
        return T->PDV->ConfiguracaoSiTefComercial(Homologacao, CliSiTef.PastaBiblioteca);
    }
    TEF::TSiTefComercial& Sessao() {
        return T->PDV->PrepararSessaoSiTefComercial(Homologacao, CliSiTef.PastaBiblioteca).Sessao();
    }

    // What a run leaves when it dies right after "SITEF_ESTORNO_INICIAR:"
    // and, with `chamar`, after the library returned the reversal.
    TEF::TRespostaEstornoSiTef EmExecucao(const QString& venda, const QString& pagamento, bool chamar) {
        // Walks the journal by hand: request, preparation, start. With `chamar` false it stops
        // there and returns an empty response, with no library call made. With true it also calls
        // the library, but neither registers the response nor confirms it, so the payment stays
        // pending cancellation after one call of function 210.
        const auto registro = Registro();
        const TEF::TSolicitacaoCancelamentoSiTef s = registro->Solicitar(venda, pagamento, Operador, Motivo);
        // The reversal's order is derived from the authorization's, without its route binding and
        // with a document number of its own. The document and fiscal date put in the journal are
        // those of the prepared order, so the journal and the call agree.
        TEF::TDadosPedidoSiTef novo = s.Autorizacao.Pedido.SemVinculoDeRota();
        novo.Documento = TEF::ProximoDocumentoSiTef(&T->PDV->ConexaoComercial());
        const TEF::TDadosPedidoSiTef preparado = TEF::PrepararPedidoSiTefReservado(Sessao(), novo, Config());
        (void)registro->Preparar(venda, pagamento, preparado.Documento, preparado.DataFiscal);
        TEF::TSolicitacaoCancelamentoSiTef iniciada;
        // Fills `iniciada` with the request as it stands after the start; that version, not `s`,
        // goes to the library call.
        EXPECT_TRUE(registro->Iniciar(venda, pagamento, iniciada));
        if (!chamar) return {};
        // Has a name although nothing refers to it, because it must live until Autorizar in the
        // return statement has finished. An unnamed temporary would be destroyed at the end of
        // this statement.
        const TEF::TInteracaoSiTefKac ponte(
            &Sessao(), std::make_shared<Pagamentos::TInteracaoOperadorSiTefVCL>(s.Autorizacao.Valor, nullptr));
        return TEF::TEstornarSiTefKac(&Sessao(), Config()).Autorizar(iniciada);
    }

    // Reads the simulator's call log and adds 1 for each start whose function code matches. After
    // one payment and one reversal, Funcoes(210) is 1, because the payment was started under
    // another code.
    int Funcoes(int funcao) const {
        int n = 0;
        for (const QJsonObject& l : CliSiTef.Chamadas(QStringLiteral("IniciaFuncaoSiTefInterativo")))
            n += l.value(QStringLiteral("argumentos")).toObject().value(QStringLiteral("funcao")).toInt() == funcao;
        return n;
    }
    // Counts the finishing calls without looking at their arguments, so the payment's own call is
    // included. Tests therefore take the value after the payment and expect one more, or expect 2
    // in all for payment plus reversal.
    int Confirmacoes() const { return int(CliSiTef.Chamadas(QStringLiteral("FinalizaFuncaoSiTefInterativo")).size()); }

    QString ViasEstorno(const QString& pagamento) {
        // The inner query sorts by copy number so that the list comes out as "1:...,2:..." and can
        // be compared as one text.
        return T->Texto(QStringLiteral("select list(VIA || ':' || ESTADO, ',') from (select VIA, ESTADO from "
                                       "TB_PDV_TEF_EST_IMP where ID_PAGAMENTO = '%1' order by VIA)")
                            .arg(pagamento));
    }

    // A sale paid by card, concluded, its NFC-e authorised; its payment ID.
    QString Autorizada(const QString& venda) {
        const QString pagamento = Pago(venda);
        const Fiscal::TResultadoProcessamentoNFCe emitida = Emitir(venda);
        EXPECT_EQ(emitida.Situacao, Fiscal::pnAutorizada) << emitida.Mensagem.toStdString();
        return pagamento;
    }

    // A cash payment of `valor` approved on the sale in payment.
    void Dinheiro(const QString& venda, const char* valor) {
        T->Sql(QStringLiteral("update or insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (1, "
                              "'DINHEIRO', 1) matching (ID_FINALIZADORA)"));
        Vendas::TServicoVendas& v = T->PDV->VendasComerciais();
        // The payment ID and the three command IDs are derived from the sale, for example
        // "D-VENDA-1" and "CRIAR-D-VENDA-1". This gives each step its own command, but allows for
        // one cash payment per sale.
        const QString p = QStringLiteral("D-") + venda;
        v.CriarPagamento(venda, QStringLiteral("CRIAR-") + p,
                         Vendas::Teste::Pagamento(p, Vendas::TMeioPagamentoVenda::mpDinheiro, valor));
        // A payment is created, then put in processing, then approved; the helper goes through the
        // same three steps in that order.
        v.IniciarProcessamentoPagamento(venda, QStringLiteral("INICIAR-") + p, p);
        (void)v.AtualizarPagamento(venda, QStringLiteral("APROVAR-") + p, p, TEstadoPagamento::epAprovado, QString(),
                                   QString());
    }

    // The sale's NFC-e window as the operator drives it: the justification,
    // one click (`continuar` for an order already requested); the result line.
    QString CancelarNaJanela(const QString& venda, bool continuar = false,
                             const QString& justificativa = QStringLiteral("Cliente desistiu da compra no caixa"),
                             const std::function<void()>& antesDoClique = {}) {
        // This text is returned if the window does not open, so a comparison with the expected
        // result line fails with a readable reason.
        QString resultado = QStringLiteral("<janela nao aberta>");
        // The reaction is registered before the window is opened, as AbrirCancelamentoVenda below
        // returns after the window has been dealt with. It fills in the locals by reference, which
        // are still alive during that call.
        Mensagens::Teste::AoAbrir<Cancelamento::TFrmCancelamentoVenda>([&](Cancelamento::TFrmCancelamentoVenda* j) {
            // Runs with the window open but before the click, so that a test can register its
            // answers to the dialogs that the click will raise.
            if (antesDoClique) antesDoClique();
            // With `continuar` the order and its justification are already stored, so the field is
            // left alone and the `justificativa` argument has no effect.
            if (!continuar) j->Justificativa->setPlainText(justificativa);
            // The operator's key on the window's button.
            QPushButton* botao = continuar ? j->Processar : j->Iniciar;
            botao->setFocus();
            Mensagens::Teste::Tecla(botao, Qt::Key_Space);
            // Read before the window is closed, while its label still exists.
            resultado = j->ResultadoOperacao->text();
            j->FecharClick();
        });
        (void)AbrirCancelamentoVenda(*T->PDV, *T->Conexao.Modulo, venda);
        return resultado;
    }

    // The preserved commercial origin: total, change and the payments' states.
    QString Origem(const QString& venda) {
        // Reads the sale as it was kept when the cancellation was ordered, not as it is now. A
        // sale of 10.00 with a reversed card and 12.00 in cash gives "10.00/2.00
        // CANCELADO,APROVADO": total, change, then the payments in stored order.
        const QString dados = T->Texto(
            QStringLiteral("select DADOS_ORIGINAIS from TB_PDV_CANCEL_COMERCIAL where ID_VENDA = '%1'").arg(venda));
        if (dados.isEmpty()) return QStringLiteral("<sem origem>");
        QStringList estados;
        for (const Vendas::TPagamentoVenda& p : Vendas::VendaDeJSON(dados).Pagamentos)
            estados << Vendas::NomeEstadoPagamento(p.Estado);
        return T->Texto(QStringLiteral("select TOTAL || '/' || TROCO from TB_PDV_CANCEL_COMERCIAL where ID_VENDA = "
                                       "'%1'")
                            .arg(venda)) +
               u' ' + estados.join(u',');
    }
};

class EstornoSiTefPDV : public Mensagens::Teste::TesteComJanelas {};

} // namespace

// Goes through the whole life of one reversal: the refusals, the reversal itself, the mark in its
// local file, the reprints and a repeated request. The counters are checked again after each part,
// because none of the later ones may reach the library.
TEST_F(EstornoSiTefPDV, EstornaCartaoAprovadoComAsDuasViasEUmaConfirmacao) {
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-ESTORNO");
    const QString pagamento = t.Pago(venda);
    // Taken after the payment, which has a confirmation of its own, so that the reversal can be
    // measured as exactly one more.
    const int confirmacoesPagamento = t.Confirmacoes();

    // Guards, in order, before anything is written.
    std::thread([&] {
        // Called from a second thread because the reversal accepts just the interface thread. The
        // join comes at once, so the captured locals stay valid and the next checks do not overlap
        // with this one.
        EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo), EConciliacaoSiTef,
                      "Estorno exige thread da interface");
    }).join();
    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(QString(), pagamento, Motivo), EConciliacaoSiTef,
                  "Informe a venda do estorno");
    // An operator code of 0 counts as nobody identified. The valid code is put back afterwards so
    // that the next refusal has a single cause.
    t.CodigoOperador = 0;
    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo), EConciliacaoSiTef,
                  "Identifique o operador");
    t.CodigoOperador = Operador;
    t.Selecionada = QStringLiteral("OUTRA");
    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo), EConciliacaoSiTef,
                  "Selecione a venda do estorno");
    t.Selecionada = venda;
    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, QStringLiteral("OUTRO"), Motivo), EConciliacaoSiTef,
                  "Pagamento nao permite estorno SiTef");
    // The refusals above must leave no trace: the payment is still approved and not pending
    // cancellation.
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epAprovado);
    // Another SiTef store configured: the reversal must go where the payment went.
    t.T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000002' where ID_CONFIGURACAO = 7"));
    // This refusal comes from a later check than the ones above and has another exception type.
    // The lines after it show that the in-progress mark was released, the payment is unchanged and
    // function 210 was not called.
    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo), Vendas::EVenda,
                  "Configuracao SiTef diverge da rota persistida; exige conciliacao");
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(t.Funcoes(210), 0);
    // Puts back the store under which the payment was made; with any other the real reversal below
    // would be refused as well.
    t.T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000001' where ID_CONFIGURACAO = 7"));

    const Vendas::TPagamentoVenda estornado = t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo);
    ASSERT_EQ(estornado.Estado, TEstadoPagamento::epCancelado) << estornado.DadosRecuperacao.toStdString();
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    const QByteArray impresso = t.Impressora.Recebido();
    // Needed beside the next check: indexOf gives -1 for a missing text, and the order comparison
    // alone would pass with the customer's copy absent.
    EXPECT_GE(impresso.indexOf("ESTORNO VIA CLIENTE"), 0);
    EXPECT_GT(impresso.indexOf("ESTORNO VIA LOJA"), impresso.indexOf("ESTORNO VIA CLIENTE"));
    EXPECT_EQ(t.ViasEstorno(pagamento), QStringLiteral("1:CONFIRMADA,2:CONFIRMADA"));
    // The recovery data of the payment now holds the reversal request with its final phase, the
    // reason and the proof with the NSU of the reversal.
    const TEF::TSolicitacaoCancelamentoSiTef s = TEF::TSolicitacaoCancelamentoSiTef::DeJSON(estornado.DadosRecuperacao);
    EXPECT_EQ(s.Fase, QStringLiteral("CANCELADA"));
    EXPECT_EQ(s.Motivo, Motivo);
    EXPECT_EQ(TEF::TComprovacaoEstornoSiTef::DeJSON(s.Comprovacao).NSUEstorno, QStringLiteral("000900"));

    // The reversal's response file is marked as confirmed; found again, it is not rewritten.
    QString arquivo;
    // The work folder may hold the payment's response as well, so the reversal's file is
    // recognised by its NSU 000900 and not by its name.
    for (const QFileInfo& f :
         QDir(t.CliSiTef.PastaTrabalho).entryInfoList({QStringLiteral("Kac_*.tef")}, QDir::Files)) {
        TEF::TKacTEFRespCliSiTef r;
        r.LeArquivo(f.absoluteFilePath());
        if (r.NSU == u"000900") arquivo = f.absoluteFilePath();
    }
    ASSERT_FALSE(arquivo.isEmpty());
    TEF::TKacTEFRespCliSiTef marcada;
    marcada.LeArquivo(arquivo);
    EXPECT_TRUE(marcada.CNFEnviado());
    const QDateTime gravada = QFileInfo(arquivo).lastModified();
    // Marking a file that is already marked reports success. The unchanged modification time shows
    // that success came without a second write.
    EXPECT_TRUE(TEF::TRecuperarEstornoSiTefKac::MarcarEstornoLocal(s, t.Config()));
    EXPECT_EQ(QFileInfo(arquivo).lastModified(), gravada);

    // The reversal copies reprint on their own, through the data module and the
    // cancellation screens' port; the authorization's are no longer offered.
    EXPECT_EQ(t.T->PDV->ComprovantesSiTefComerciais(venda, pagamento, true).size(), 2u);
    // The last argument picks the set of copies: true for the reversal's, false for the
    // authorization's. Once the payment is cancelled, the second set is refused.
    EXPECT_RECUSA((void)t.T->PDV->ComprovantesSiTefComerciais(venda, pagamento, false), EConciliacaoSiTef,
                  "Pagamento nao permite reimprimir comprovante SiTef");
    // There are two copies, customer and store, so a request for a third is refused and not sent
    // to the printer.
    EXPECT_RECUSA((void)t.T->PDV->ReimprimirSiTefComercial(venda, pagamento, 3, true), EConciliacaoSiTef,
                  "Via SiTef nao disponivel");
    t.Impressora.LimparRecebido();
    EXPECT_EQ(t.T->PDV->ReimprimirSiTefComercial(venda, pagamento, TEF::ViaClienteSiTef, true),
              TEF::TSituacaoViaSiTef::vsConfirmada);
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    EXPECT_GE(t.Impressora.Recebido().indexOf("ESTORNO VIA CLIENTE"), 0);
    // A reprint yields just the copy asked for, here without the store's.
    EXPECT_LT(t.Impressora.Recebido().indexOf("ESTORNO VIA LOJA"), 0);
    t.Impressora.LimparRecebido();
    TPortaCancelamentoPDV porta(*t.T->PDV, *t.T->Conexao.Modulo);
    // The port takes no argument for the set of copies, so it has to find out by itself that this
    // payment calls for those of the reversal.
    EXPECT_TRUE(porta.ReimprimirSiTef(venda, pagamento, TEF::ViaLojaSiTef));
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    EXPECT_GE(t.Impressora.Recebido().indexOf("ESTORNO VIA LOJA"), 0);
    // Reprinting leaves the recorded state of both copies as it was and adds no call or
    // confirmation at the library.
    EXPECT_EQ(t.ViasEstorno(pagamento), QStringLiteral("1:CONFIRMADA,2:CONFIRMADA"));
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);

    // Again: nothing is called, the closed reversal only marks its backup.
    t.Impressora.LimparRecebido();
    // A request for a payment already reversed gives back the cancelled payment. The counters and
    // the empty printer buffer show that nothing was done twice.
    EXPECT_EQ(t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo).Estado, TEstadoPagamento::epCancelado);
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_TRUE(t.Impressora.Recebido().isEmpty());
}

// The interruption is produced in this process: EmExecucao leaves the journal started and the
// library's response on disk, and the ordinary reversal call must finish from there.
TEST_F(EstornoSiTefPDV, RetomadaPorFaseSemRepetirAChamada) {
    TEstornoSiTefPDV t;

    // Stopped after the library returned, before its answer was stored: the
    // one local response is registered, both copies print, one confirmation.
    const QString venda = QStringLiteral("VENDA-RETOMADA");
    const QString pagamento = t.Pago(venda);
    const int confirmacoesPagamento = t.Confirmacoes();
    (void)t.EmExecucao(venda, pagamento, true);
    EXPECT_EQ(t.Funcoes(210), 1);
    const Vendas::TPagamentoVenda retomado = t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo);
    ASSERT_EQ(retomado.Estado, TEstadoPagamento::epCancelado) << retomado.DadosRecuperacao.toStdString();
    // Still 1: the answer was taken from the local response file, not from a second call, which
    // could refund the customer twice.
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_EQ(t.ViasEstorno(pagamento), QStringLiteral("1:CONFIRMADA,2:CONFIRMADA"));
}

// Drives the journal by hand up to the start of the finalisation and sends no confirmation. In
// that phase the journal cannot tell whether the confirmation went out, so the ordinary call must
// refuse and leave the decision to the regularisation.
TEST_F(EstornoSiTefPDV, FinalizandoRecusaSemNovaConfirmacao) {
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-FINALIZANDO");
    const QString pagamento = t.Pago(venda);
    const int confirmacoesPagamento = t.Confirmacoes();
    const TEF::TRespostaEstornoSiTef resposta = t.EmExecucao(venda, pagamento, true);
    const auto registro = t.Registro();
    (void)registro->RegistrarResposta(resposta);
    // The same response with NSU 000901 in place of 000900 must be refused: once an answer is
    // recorded, another one cannot take its place.
    EXPECT_RECUSA((void)registro->RegistrarResposta([&] {
        TEF::TRespostaEstornoSiTef outra = resposta;
        outra.NSU = QStringLiteral("000901");
        return outra;
    }()),
                  Vendas::EConflitoVenda, "Resposta do estorno e imutavel");
    // Another pointer without ownership, this time to the module's connection, so it is subject to
    // the same lifetime limit as the one in Registro.
    const auto comprovantes = std::make_shared<TEF::TComprovantesEstornoSiTefFireDAC>(
        std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), &t.T->PDV->ConexaoComercial()));
    TEF::TSolicitacaoCancelamentoSiTef finalizando;
    // Refused because no copy has been printed yet. The confirmation makes the reversal final, so
    // the evidence of both copies has to be stored first.
    EXPECT_RECUSA((void)registro->IniciarFinalizacao(venda, pagamento, comprovantes.get(), finalizando),
                  Impressao::EComprovanteSiTef, "As duas vias exigem evidencia persistida de impressao");
    Impressao::TImpressoraSiTefKac impressora(t.T->PDV->PosPrinter(), true);
    // Each copy is printed under a fresh token, and the last field says that this is not a
    // reprint; the later call with true is one.
    for (const int via : {1, 2})
        EXPECT_EQ(comprovantes->Imprimir(
                      {venda, pagamento, QUuid::createUuid().toString(QUuid::WithoutBraces), 7, via, Operador, false},
                      &impressora),
                  TEF::TSituacaoViaSiTef::vsConfirmada);
    // The same call that was refused above is accepted now that both copies are recorded as
    // confirmed.
    ASSERT_TRUE(registro->IniciarFinalizacao(venda, pagamento, comprovantes.get(), finalizando));

    EXPECT_RECUSA((void)t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo), EConciliacaoSiTef,
                  "Estorno ja iniciado sem conclusao persistida; concilie o resultado sem repetir a chamada");
    // The refusal changes nothing: the payment stays pending, with one reversal call and no
    // confirmation beyond the payment's.
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento);
    // A reversal copy still reprints.
    EXPECT_EQ(
        comprovantes->Imprimir(
            {venda, pagamento, QUuid::createUuid().toString(QUuid::WithoutBraces), 7, 1, Operador, true}, &impressora),
        TEF::TSituacaoViaSiTef::vsConfirmada);

    // The supervisor's regularisation: the library still holds the reversal
    // pending, so the confirmation is sent once, under a new token.
    int perguntas = 0;
    // The callback is the question to the supervisor about the acquirer's side. It is counted
    // because it must not be asked here: what the library still holds settles the matter by
    // itself.
    EXPECT_TRUE(t.T->PDV->RegularizarEstornoSiTefComercial(
        venda, pagamento, [&](const TEF::TSolicitacaoCancelamentoSiTef&, bool, TEF::TEstornoNaAdquirente&) {
            ++perguntas;
            return false;
        }));
    EXPECT_EQ(perguntas, 0);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelado);
    // The confirmation that was missing is sent now, exactly once, without another call of
    // function 210.
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_EQ(t.Funcoes(210), 1);
    // An empty callback is enough here, since a reversal that is already closed is refused before
    // there is anything to ask.
    EXPECT_RECUSA((void)t.T->PDV->RegularizarEstornoSiTefComercial(venda, pagamento, {}), EConciliacaoSiTef,
                  "Regularizacao do estorno exige estorno interrompido");
}

// Returning to the items needs the card refunded first, so one request does both: the payment ends
// cancelled and the sale ends in edition.
TEST_F(EstornoSiTefPDV, RetornoAosItensEstornaOCartao) {
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-ITENS");
    const QString pagamento = t.Pago(venda);
    const Vendas::TDadosVenda editando =
        t.T->PDV->RetornarItensComercial(venda, QStringLiteral("RETORNO-1"), Motivo, true);
    EXPECT_EQ(editando.Estado, Vendas::TEstadoVenda::evEmEdicao);
    // One question covers the whole return, although it includes a card reversal.
    EXPECT_EQ(t.SupervisorPerguntado, 1);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelado);
    EXPECT_EQ(t.Funcoes(210), 1);
}

// EmExecucao stops before the library here, so the journal says started while no response file
// exists. The program cannot tell this from a call whose answer was lost, and so must refuse
// instead of trying again.
TEST_F(EstornoSiTefPDV, EstornoSemRespostaLocalMantemAVendaEmPagamento) {
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-SEM-RESPOSTA");
    const QString pagamento = t.Pago(venda);
    (void)t.EmExecucao(venda, pagamento, false);
    EXPECT_RECUSA((void)t.T->PDV->RetornarItensComercial(venda, QStringLiteral("RETORNO-2"), Motivo, true),
                  EConciliacaoSiTef, "Estorno sem resposta local comprovada; concilie sem repetir a chamada");
    // The return to the items is given up as a whole: while the card's fate is open, the sale may
    // not go back to edition.
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evEmPagamento);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
    EXPECT_EQ(t.Funcoes(210), 0);
}

// An NFC-e sale paid by card, cancelled from its window in one click: the
// card reversed once, with the justification's first 200 characters, before
// any event reached SEFAZ, the window refusing to close while it runs; the
// event confirmed at the simulator,
// the sale cancelled; its commercial origin is the sale as concluded, with
// the card approved.
TEST_F(EstornoSiTefPDV, CancelamentoNFCeEstornaOCartaoEPreservaAVendaConcluida) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    Kestro::Teste::TOpcoesSimulador sefaz;
    // Set before the fixture is built, because its constructor takes the options. They are passed
    // by value, so `sefaz` keeps the folder for the count below.
    sefaz.PastaRequisicoes = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-sefaz-requisicoes"));
    TEstornoSiTefPDV t(sefaz);
    const QString venda = QStringLiteral("VENDA-NFCE-CARTAO");
    const QString pagamento = t.Autorizada(venda);
    const int confirmacoesPagamento = t.Confirmacoes();
    // Counts the event requests by their files in the folder at the moment it is called, which
    // lets the test ask at different points of the cancellation.
    const auto eventos = [&] {
        return QDir(sefaz.PastaRequisicoes).entryList({QStringLiteral("*-NFeRecepcaoEvento4.txt")}, QDir::Files).size();
    };

    // The events SEFAZ received by the time the reversal is concluded.
    // The reversal opens with a menu: while it is on screen the window is busy.
    QJsonObject estorno = TEF::Teste::RoteiroEstornoAprovado(210, QStringLiteral("000321"), QStringLiteral("15032024"),
                                                             QStringLiteral("000900"), QStringLiteral("1000"));
    // QJsonObject::value returns a copy, so the extended array has to be inserted again below for
    // the menu to become part of the script.
    QJsonArray trocas = estorno.value(QStringLiteral("trocas")).toArray();
    trocas.prepend(Kestro::Teste::TrocaCliSiTef(21, 0, QStringLiteral("1:Confirmar estorno;2:Desistir")));
    estorno.insert(QStringLiteral("trocas"), trocas);
    t.CliSiTef.ArquivoCenario = t.CliSiTef.Pasta + QStringLiteral("/cenario-menu.json"); // read afresh
    t.CliSiTef.Cenario(QJsonObject{
        {"funcoes", QJsonArray{TEF::Teste::RoteiroPagamentoAprovado(3, QStringLiteral("000321")), estorno}}});
    QStringList ocupada;
    // Runs while the reversal waits for an answer from the operator. It tries to close the
    // cancellation window through its button's handler and through close(), and records what the
    // window shows after both.
    Mensagens::Teste::AoAbrir<Pagamentos::TFrmSitefMenu>([&](Pagamentos::TFrmSitefMenu* menu) {
        auto* j = Mensagens::Teste::JanelaVisivel<Cancelamento::TFrmCancelamentoVenda>();
        if (j) {
            ocupada << j->ResultadoOperacao->text();
            j->FecharClick();
            j->close();
            // The flags come out as 1 or 0, so a window that stayed open with its buttons blocked
            // gives "visivel:1 fechar:0 atualizar:0 continuar:0".
            ocupada << QStringLiteral("visivel:%1 fechar:%2 atualizar:%3 continuar:%4")
                           .arg(j->isVisible())
                           .arg(j->FFechar->isEnabled())
                           .arg(j->Atualizar->isEnabled())
                           .arg(j->Processar->isEnabled());
        }
        // Picks the first entry, "Confirmar estorno". Without an answer the reversal would keep
        // waiting at the menu.
        menu->Menu->setCurrentRow(0);
        menu->btnConfirmar->click();
    });
    // Starts at -1 so that an action that did not run cannot be mistaken for a count of zero
    // events.
    qsizetype eventosNoEstorno = -1;
    // The action runs when the program passes this point, and the object must stay alive until the
    // cancellation is over. Counting afterwards would not do: by then the event has been sent and
    // the order of the two could not be seen.
    const TAcaoPontoFalha concluido("tef.estorno.concluido", [&] { eventosNoEstorno = eventos(); });
    // The longest justification: the reversal takes its first 200 characters.
    const QString justificativa = QStringLiteral("Cliente desistiu da compra no caixa; ").repeated(7).left(255);
    EXPECT_EQ(t.CancelarNaJanela(venda, false, justificativa), QStringLiteral("Cancelamento concluido."));
    EXPECT_EQ(ocupada, (QStringList{QStringLiteral("Estornando pagamento SiTef antes de cancelar a NFC-e..."),
                                    QStringLiteral("visivel:1 fechar:0 atualizar:0 continuar:0")}));
    // No event had been sent when the card was settled. If the reversal fails, the NFC-e is
    // therefore still valid and the sale can stay as it was.
    EXPECT_EQ(eventosNoEstorno, 0);
    EXPECT_EQ(eventos(), 1);
    EXPECT_EQ(TEF::TSolicitacaoCancelamentoSiTef::DeJSON(t.Pagamento(venda, pagamento).DadosRecuperacao).Motivo,
              justificativa.left(200));
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelado);
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    // The number follows three leading characters in the simulator's reply, which mid(3) drops. It
    // confirms the file count from SEFAZ's side.
    EXPECT_EQ(t.Sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    EXPECT_EQ(t.Documento(venda, "ESTADO"), QStringLiteral("CANCELADO"));
    // The card reads APROVADO here although the payment itself is now cancelled: the origin keeps
    // the sale as it was concluded.
    EXPECT_EQ(t.Origem(venda), QStringLiteral("10.00/0.00 APROVADO"));
    EXPECT_EQ(t.ViasEstorno(pagamento), QStringLiteral("1:CONFIRMADA,2:CONFIRMADA"));
    // A conclusion row exists for this sale, whose card was reversed by the cancellation. The
    // later case with the card reversed before the conclusion expects 0.
    EXPECT_EQ(
        t.T->Texto(QStringLiteral("select count(*) from TB_PDV_VENDA_CONCLUSAO where ID_VENDA = '%1'").arg(venda)),
        QStringLiteral("1"));
}

// The reversal of the cancellation died after the library returned it: the
// next click resumes from what was stored, with no second library call, and
// the cancellation ends as above.
TEST_F(EstornoSiTefPDV, CancelamentoNFCeRetomaEstornoInterrompidoSemNovaChamada) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-NFCE-RETOMADA");
    const QString pagamento = t.Autorizada(venda);
    const int confirmacoesPagamento = t.Confirmacoes();
    // Solicitar stores the cancellation order without carrying it out. EmExecucao then leaves the
    // card's reversal half done, which together gives the state of a program that stopped in the
    // middle.
    TPortaCancelamentoPDV porta(*t.T->PDV, *t.T->Conexao.Modulo);
    (void)porta.Solicitar(venda, QStringLiteral("Cliente desistiu da compra no caixa"));
    (void)t.EmExecucao(venda, pagamento, true);
    ASSERT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
    ASSERT_EQ(t.Funcoes(210), 1);

    // The order already exists, so the window is driven by its continue button and not by a new
    // request.
    EXPECT_EQ(t.CancelarNaJanela(venda, true), QStringLiteral("Cancelamento concluido."));
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    // The interruption and the resumption must not alter the origin: it still shows the card as
    // approved.
    EXPECT_EQ(t.Origem(venda), QStringLiteral("10.00/0.00 APROVADO"));
}

// The reversal of the cancellation killed (SIGKILL, in a process of its own)
// right after the library settled its confirmation: the card is refunded,
// the journal shows the confirmation started without an outcome. The
// window's "Continuar cancelamento" meets the refusal to call again and
// offers the supervised regularisation; with the acquirer's report the
// reversal closes without a library call and the cancellation goes on to its
// one 110111. Counted at both simulators: one refund, one event.
TEST_F(EstornoSiTefPDV, CancelamentoNFCeRegularizaEstornoMortoDepoisDaConfirmacao) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    Kestro::Teste::TOpcoesSimulador sefaz;
    sefaz.PastaRequisicoes = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-sefaz-requisicoes"));
    TEstornoSiTefPDV t(sefaz);
    const QString venda = QStringLiteral("VENDA-NFCE-MORTA");
    const QString pagamento = t.Autorizada(venda);
    (void)TPortaCancelamentoPDV(*t.T->PDV, *t.T->Conexao.Modulo)
        .Solicitar(venda, QStringLiteral("Cliente desistiu da compra no caixa"));
    // The module lets go of its resources before another process works on the same database and
    // folders. Reabrir and Configurar below bring it back once that process is gone.
    t.Soltar();
    // The helper program gets its arguments by position: database, library folder, work folder,
    // print file, sale and payment. The last parameter names the point at which it is killed.
    const Kestro::Teste::TExecucaoArmada morto =
        Kestro::Teste::ExecutarComPontoFalha(QStringLiteral("kestro_sitef_pdv_interrompido"),
                                             {t.Banco.Caminho(), t.CliSiTef.PastaBiblioteca, t.CliSiTef.PastaTrabalho,
                                              t.CliSiTef.Pasta + QStringLiteral("/impressao.bin"), venda, pagamento},
                                             QStringLiteral("tef.clisitef.finalizada"));
    // Checks that the process was killed at the point and did not end on its own. If it had
    // finished, the state examined below would be a different one.
    ASSERT_TRUE(morto.Morto) << morto.Saida.toStdString() << morto.Pontos.join(u' ').toStdString();
    t.Reabrir();
    t.Configurar();
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
    // One confirmation for the payment and one for the reversal. The simulator has both settled,
    // while the payment in the database is still pending, and this is the disagreement that the
    // regularisation has to resolve.
    EXPECT_EQ(t.Confirmacoes(), 2);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 2);
    // The start-up names the concluded sale's open reversal and does nothing else.
    const QString aviso = QStringLiteral(
        "Estorno SiTef pendente do pagamento de R$ 10,00 (NSU 000321) de uma venda concluida. Nada foi repetido; "
        "retome ou regularize o estorno no cancelamento da venda (Ctrl+X, Continuar cancelamento).");
    EXPECT_EQ(t.T->PDV->EstornosSiTefPendentesDeVendasConcluidas(), aviso);
    // Asked a second time to show that the notice just reads: the text is the same, and the state
    // and counters below have not moved.
    EXPECT_EQ(t.T->PDV->EstornosSiTefPendentesDeVendasConcluidas(), aviso);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), 2);
    const auto eventos = [&] {
        return QDir(sefaz.PastaRequisicoes).entryList({QStringLiteral("*-NFeRecepcaoEvento4.txt")}, QDir::Files).size();
    };
    EXPECT_EQ(eventos(), 0);

    QString oferta, adquirente;
    // Prepares the answers to three dialogs: the offer to regularise, the question about the
    // acquirer's report, and the entry of the report's reference. The texts of the first two are
    // kept, so the test can prove that they were shown.
    const auto responder = [&] {
        ResponderMensagem(QStringLiteral("Estorno ja iniciado sem conclusao persistida"), &oferta);
        ResponderMensagem(QStringLiteral("relatorio da adquirente mostra o estorno"), &adquirente);
        Mensagens::Teste::AoAbrir<Mensagens::TfrmEntradaMensagemVCL>([](Mensagens::TfrmEntradaMensagemVCL* e) {
            e->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("ADQ-2026-0900"));
            Mensagens::Teste::Clicar(e, "btnPrimario");
        });
    };
    // The justification is passed just to reach the last parameter; with `continuar` true it is
    // not typed.
    EXPECT_EQ(t.CancelarNaJanela(venda, true, QStringLiteral("Cliente desistiu da compra no caixa"), responder),
              QStringLiteral("Cancelamento concluido."));
    EXPECT_TRUE(oferta.contains(
        QStringLiteral("Estorno ja iniciado sem conclusao persistida; concilie o resultado sem repetir a chamada")))
        << oferta.toStdString();
    EXPECT_FALSE(adquirente.isEmpty());
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelado);
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    // One reversal call and one confirmation of it in all, one refund; one 110111.
    EXPECT_EQ(t.Funcoes(210), 1);
    // Still 2, as before the window was opened: the regularisation closed the reversal on the
    // acquirer's report and sent no further confirmation.
    EXPECT_EQ(t.Confirmacoes(), 2);
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 2);
    // The simulator holds nothing unsettled, so the recorded state and the card's side agree
    // again.
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
    EXPECT_EQ(eventos(), 1);
    EXPECT_EQ(t.Sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    EXPECT_EQ(t.Documento(venda, "ESTADO"), QStringLiteral("CANCELADO"));
    // With the reversal closed, there is no longer anything for the start-up to announce.
    EXPECT_EQ(t.T->PDV->EstornosSiTefPendentesDeVendasConcluidas(), QString());
}

// A reversal of a concluded NFC-e sale's card killed with no answer stored,
// regularised from the cancellation window with the acquirer's report "not
// reversed": the library's pending reversal undone once, the request ended
// with no refund, the payment approved again and no event sent. A kill inside
// that regularisation ends at the next one without a second undo.
TEST_F(EstornoSiTefPDV, CancelamentoNFCeEncerraEstornoMortoSemDevolucao) {
    // Each case kills the reversal at one point, and some also kill a first regularisation. All
    // must end alike: card charged once, payment approved, sale concluded and NFC-e authorised.
    // What differs is the number of library calls and whether a pending reversal had to be undone.
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    struct TCaso {
        const char* Ponto;              // the reversal's kill
        bool Pendente;                  // the library holds the reversal pending
        const char* PontoRegularizacao; // a kill inside the first regularisation, or none
    };
    // The first case dies before the library is called, the second after the call but with nothing
    // pending, the other three with a reversal pending. Of those, one is regularised in the window
    // and two have a first regularisation killed, after the undo and after the request was closed.
    for (const TCaso& c :
         {TCaso{"tef.estorno.iniciado", false, nullptr}, TCaso{"tef.clisitef.iniciada:2", false, nullptr},
          TCaso{"tef.dialogo.nsu_recebido", true, nullptr},
          TCaso{"tef.dialogo.nsu_recebido", true, "tef.estorno.desfeito"},
          TCaso{"tef.dialogo.nsu_recebido", true, "tef.estorno.encerrado_sem_estorno"}}) {
        // A null pointer cannot be appended to a std::string, so cases without a second kill add
        // an empty text.
        SCOPED_TRACE(std::string(c.Ponto) + " " + (c.PontoRegularizacao ? c.PontoRegularizacao : ""));
        Kestro::Teste::TOpcoesSimulador sefaz;
        sefaz.PastaRequisicoes = Kestro::Teste::NovaPastaTemporaria(QStringLiteral("kestro-sefaz-requisicoes"));
        TEstornoSiTefPDV t(sefaz);
        const QString venda = QStringLiteral("VENDA-NFCE-SEM-ESTORNO");
        const QString pagamento = t.Autorizada(venda);
        (void)TPortaCancelamentoPDV(*t.T->PDV, *t.T->Conexao.Modulo)
            .Solicitar(venda, QStringLiteral("Cliente desistiu da compra no caixa"));
        // In the simulator's settlements "1" is a confirmation and "0" an undo. Both are counted
        // before the kill, so the end of the case can be measured as a difference.
        const int confirmadas = int(t.Liquidacoes().count(QStringLiteral("1")));
        const int desfeitas = int(t.Liquidacoes().count(QStringLiteral("0")));
        t.Soltar();
        const QStringList argumentos{t.Banco.Caminho(),
                                     t.CliSiTef.PastaBiblioteca,
                                     t.CliSiTef.PastaTrabalho,
                                     t.CliSiTef.Pasta + QStringLiteral("/impressao.bin"),
                                     venda,
                                     pagamento};
        const Kestro::Teste::TExecucaoArmada morto = Kestro::Teste::ExecutarComPontoFalha(
            QStringLiteral("kestro_sitef_pdv_interrompido"), argumentos, QString::fromLatin1(c.Ponto));
        ASSERT_TRUE(morto.Morto) << morto.Saida.toStdString() << morto.Pontos.join(u' ').toStdString();
        // Just the first case dies before the call, so it expects 0 calls of function 210 and the
        // others 1.
        const bool chamou = QLatin1String(c.Ponto) != QLatin1String("tef.estorno.iniciado");
        EXPECT_EQ(t.Funcoes(210), chamou ? 1 : 0);
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), c.Pendente ? 1 : 0);
        if (c.PontoRegularizacao) {
            // The same helper with "regularizar" added runs the regularisation and is killed
            // inside it. At both points used here the undo has already reached the simulator, so
            // nothing is pending any more.
            const Kestro::Teste::TExecucaoArmada regularizacao = Kestro::Teste::ExecutarComPontoFalha(
                QStringLiteral("kestro_sitef_pdv_interrompido"),
                argumentos + QStringList{QStringLiteral("regularizar")}, QString::fromLatin1(c.PontoRegularizacao));
            ASSERT_TRUE(regularizacao.Morto) << regularizacao.Saida.toStdString();
            EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
        }
        t.Reabrir();
        t.Configurar();
        const auto eventos = [&] {
            return QDir(sefaz.PastaRequisicoes)
                .entryList({QStringLiteral("*-NFeRecepcaoEvento4.txt")}, QDir::Files)
                .size();
        };

        // In the last case the request had already been closed when the process died. There is
        // nothing left to regularise, so the window is skipped and just the final state is
        // checked.
        const bool encerrado = c.PontoRegularizacao && QLatin1String(c.PontoRegularizacao) ==
                                                           QLatin1String("tef.estorno.encerrado_sem_estorno");
        if (!encerrado) {
            EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelamentoPendente);
            QString adquirente;
            const auto responder = [&] {
                ResponderMensagem(QStringLiteral("Estorno sem resposta local comprovada"));
                // The supervisor has no report of the reversal: "Não".
                Mensagens::Teste::AoAbrir<Mensagens::TfrmMensagemVCL>(
                    [&](Mensagens::TfrmMensagemVCL* m) {
                        adquirente = Mensagens::Teste::TextoMensagem(m);
                        Mensagens::Teste::Clicar(m, "btnSecundario");
                    },
                    [](Mensagens::TfrmMensagemVCL* m) {
                        return Mensagens::Teste::TextoMensagem(m).contains(
                            QStringLiteral("relatorio da adquirente mostra o estorno"));
                    });
            };
            // The pending reversal is named only when this regularisation undid it.
            const bool desfezAgora = c.Pendente && !c.PontoRegularizacao;
            // The click ends with the notice that the reversal was closed without a refund, and
            // not with "Cancelamento concluido.": the cancellation itself does not go on.
            EXPECT_EQ(t.CancelarNaJanela(venda, true, QStringLiteral("Cliente desistiu da compra no caixa"), responder),
                      QString::fromLatin1(desfezAgora ? TEF::MensagemEstornoEncerradoSemDevolucao
                                                      : TEF::MensagemEstornoEncerradoSemPendencia));
            EXPECT_FALSE(adquirente.isEmpty());
        }
        // The simulator: no refund, nothing left pending, the payment's charge stands.
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 0);
        // The one confirmed transaction is the original payment.
        EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
        EXPECT_EQ(t.Liquidacoes().count(QStringLiteral("1")), confirmadas);
        // One undo more for the cases with a pending reversal and none for the others. A
        // regularisation that repeated the undo after being killed would give 2 here.
        EXPECT_EQ(t.Liquidacoes().count(QStringLiteral("0")), desfeitas + (c.Pendente ? 1 : 0))
            << t.Liquidacoes().join(u',').toStdString();
        EXPECT_EQ(t.Funcoes(210), chamou ? 1 : 0);
        EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epAprovado);
        // Besides the state, the recovery data must be free of the reversal request, so that the
        // payment no longer carries an open reversal.
        EXPECT_FALSE(
            TEF::TSolicitacaoCancelamentoSiTef::ContemCancelamento(t.Pagamento(venda, pagamento).DadosRecuperacao));
        // The sale and its document stay valid, in agreement with a card that is still charged.
        EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evConcluida);
        EXPECT_EQ(eventos(), 0);
        EXPECT_EQ(t.Documento(venda, "ESTADO"), QStringLiteral("AUTORIZADO"));
        EXPECT_EQ(t.T->PDV->EstornosSiTefPendentesDeVendasConcluidas(), QString());
    }
}

// A card undone on the payment screen, then cash: the concluded sale never
// counted the card, and neither does its origin; no second reversal.
TEST_F(EstornoSiTefPDV, CancelamentoNFCeNaoContaCartaoEstornadoAntesDaConclusao) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-NFCE-DINHEIRO");
    const QString pagamento = t.Pago(venda);
    // The card is reversed while the sale is still in payment, so by the time of the conclusion it
    // no longer counts towards the amount paid.
    ASSERT_EQ(t.T->PDV->EstornarSiTefComercial(venda, pagamento, Motivo).Estado, TEstadoPagamento::epCancelado);
    // 12.00 in cash on a sale of 10.00 leaves a change of 2.00. This differs from the 0.00 of a
    // card sale and makes the origin below easy to tell apart.
    t.Dinheiro(venda, "12.00");
    ASSERT_EQ(t.Emitir(venda).Situacao, Fiscal::pnAutorizada);

    EXPECT_EQ(t.CancelarNaJanela(venda), QStringLiteral("Cancelamento concluido."));
    // The single call is the one made before the conclusion; the cancellation skips a payment
    // already reversed.
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    // The order follows the payments: the card first, already cancelled when the sale was
    // concluded, then the cash.
    EXPECT_EQ(t.Origem(venda), QStringLiteral("10.00/2.00 CANCELADO,APROVADO"));
    EXPECT_EQ(
        t.T->Texto(QStringLiteral("select count(*) from TB_PDV_VENDA_CONCLUSAO where ID_VENDA = '%1'").arg(venda)),
        QStringLiteral("0"));
}

// A sale in payment with a card, cancelled on the edit screen: the card
// reversed once at the simulator with the screen's reason, both reversal
// copies printed, the sale cancelled. The edit port asks no non-fiscal order
// for it.
TEST_F(EstornoSiTefPDV, EdicaoCancelaVendaEmPagamentoEstornandoOCartao) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    TEstornoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-EDICAO-CARTAO");
    const QString pagamento = t.Pago(venda);
    const int confirmacoesPagamento = t.Confirmacoes();
    TPortaCancelamentoEdicao porta(*t.T->PDV, *t.T->Conexao.Modulo);
    // The edit port accepts an order just for a concluded non-fiscal sale. This one is still in
    // payment, so its cancellation has to go through the reversal and not through such an order.
    EXPECT_RECUSA(porta.Preparar(t.T->PDV->VendasComerciais().Recuperar(venda), Motivo), Vendas::EVenda,
                  "Pedido exige venda nao fiscal concluida");

    QString resultado = QStringLiteral("<tela nao aberta>");
    // Fills in the reason, ticks the confirmation box and runs the screen's action, keeping the
    // result line for the failure message below.
    Mensagens::Teste::AoAbrir<Cancelamento::TFrmCancelamentoEdicao>([&](Cancelamento::TFrmCancelamentoEdicao* e) {
        e->Motivo->setPlainText(Motivo);
        e->Conferido->setChecked(true);
        e->Executar();
        resultado = e->Resultado->text();
        // The screen may have closed itself after a successful run, so Fechar is called just while
        // it is still visible.
        if (e->isVisible()) e->Fechar();
    });
    // The same entry point opens the NFC-e window for a concluded sale; for a sale in payment it
    // leads to the edit screen.
    EXPECT_TRUE(AbrirCancelamentoVenda(*t.T->PDV, *t.T->Conexao.Modulo, venda)) << resultado.toStdString();
    EXPECT_EQ(t.T->PDV->VendasComerciais().Recuperar(venda).Estado, Vendas::TEstadoVenda::evCancelada);
    EXPECT_EQ(t.Pagamento(venda, pagamento).Estado, TEstadoPagamento::epCancelado);
    // The reason typed on the screen must reach the reversal request, not just the cancellation of
    // the sale.
    EXPECT_EQ(TEF::TSolicitacaoCancelamentoSiTef::DeJSON(t.Pagamento(venda, pagamento).DadosRecuperacao).Motivo,
              Motivo);
    EXPECT_EQ(t.Funcoes(210), 1);
    EXPECT_EQ(t.Confirmacoes(), confirmacoesPagamento + 1);
    EXPECT_EQ(t.ViasEstorno(pagamento), QStringLiteral("1:CONFIRMADA,2:CONFIRMADA"));
}
