// The payment screen's card payment through the central module (prepare,
// process) and what the module does with an attempt left behind: the local
// response found again, printed and confirmed without a new payment call;
// a start without any answer undone in CliSiTef; two responses left for
// analysis; a changed route refused before the session is touched; the
// closing of an attempt as not charged with the supervisor. The states are
// those each journaled step leaves when the program dies right after it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QUuid>
#include <thread>

#include "composition/tests/CheckoutSiTefTeste.h"
#include "payments/FalhaPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/CliSiTef.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "payments/tef/InteracaoSiTef.h"
#include "payments/tef/RecuperacaoSiTef.h"
#include "payments/tef/RespostaSiTef.h"
#include "payments/tef/SessaoSiTef.h"
#include "payments/telas/InteracaoSiTefTela.h"
#include "printing/ImpressoraTexto.h"
#include "testsupport/clisitef_simulator/ComponenteTEFTeste.h"
#include "testsupport/janelas/JanelasTeste.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using namespace Kestro::PDV::Composicao::Teste;
using Vendas::TEstadoPagamento;

namespace {

// Builds card payments that stopped partway on a checkout of terminal 7 and checks how the
// commercial module brings each to an end. Iniciada stores a payment that has begun,
// AprovadaNaBiblioteca adds the library's approval to it, and Confirmando goes on through record,
// print and reservation. A test starts from one of these, calls the module's check, resume,
// regularize or close entry, and compares three witnesses: the stored payment, the calls the
// simulated library received and the printed text. The steps of one test share a database, a
// library session and a cumulative list of confirmations, so their order matters and the expected
// counts include what the helpers did.
const TAmbienteSiTef Homologacao = TAmbienteSiTef::ambHomologacao;

// The session callbacks set in the constructor hold `this`, so a test can change the operator or
// the supervisor's answer between two calls and the next call sees it. For the same reason the
// object must stay where it was built while the module uses those callbacks.
struct TRecuperacaoSiTefPDV : TCheckoutSiTefPDV {
    // Zero stands for nobody identified, which the module refuses before a payment.
    int CodigoOperador = Operador;
    bool SupervisorAutoriza = true;
    // Counts the questions and not the approvals: a refused authorization raises it too.
    int SupervisorPerguntado = 0;

    TRecuperacaoSiTefPDV() {
        // Starting from the module's current session keeps the callbacks that are not replaced
        // here. This is a local copy, so it takes effect only when handed back through
        // ConfigurarSessaoComercial.
        TSessaoComercialPDV sessao = T->PDV->SessaoComercial();
        sessao.CodigoOperador = [this] { return CodigoOperador; };
        sessao.ValidarSupervisorTEF = [this] {
            ++SupervisorPerguntado;
            return SupervisorAutoriza;
        };
        // The fixed code 9 reappears in the text stored when an attempt is closed without charge
        // ("Supervisor 9").
        sessao.CodigoSupervisor = [] { return 9; };
        T->PDV->ConfigurarSessaoComercial(sessao);
        TConfiguracaoSiTefPDV sitef;
        sitef.Ambiente = [] { return QStringLiteral("HOMOLOGACAO"); };
        // Copied to a local so that the lambda owns its text and does not depend on this object.
        const QString biblioteca = CliSiTef.PastaBiblioteca;
        sitef.DiretorioDLL = [biblioteca] { return biblioteca; };
        T->PDV->ConfigurarOpcoesFiscalESiTef(T->PDV->ConfigFiscal(), sitef);
        QJsonArray roteiros;
        // One approved script for each payment call, each with its own NSU so that a stored
        // payment can be traced to its call: the first authorization carries 000321. The test with
        // the most authorizations runs Confirmando three times, so fewer than three scripts would
        // not serve it.
        for (const char* nsu : {"000321", "000322", "000323", "000324"})
            roteiros << TEF::Teste::RoteiroPagamentoAprovado(3, QString::fromLatin1(nsu));
        CliSiTef.Cenario(QJsonObject{{"funcoes", roteiros}});
    }

    // Only builds the request data for a credit sale of 10.00, with a fresh UUID from the
    // generator passed last. The terminal is a parameter so that a test can ask in the name of
    // another one, which PrepararPedidoSiTefComercial refuses.
    TEF::TDadosPedidoSiTef Novo(const QString& venda, int terminal = 7) {
        return TEF::TDadosPedidoSiTef::IniciarNoCheckout(
            venda, terminal, FinalizadoraCartao, TEF::OperacaoSiTefCredito, Vendas::Teste::M("10.00"),
            [] { return QUuid::createUuid().toString(QUuid::WithoutBraces); });
    }

    // Each call makes a new request with a document number of its own, so a retry after a closed
    // attempt must call it again. The DadosRecuperacao it returns holds the document, store code
    // and terminal code that the other helpers read back with DeJSON.
    Pagamentos::TPedidoPagamento Preparar(const QString& venda) {
        return T->PDV->PrepararPedidoSiTefComercial(Novo(venda), Homologacao, CliSiTef.PastaBiblioteca, {});
    }

    // With `somenteRetomada` the module accepts only an attempt already begun and refuses a
    // request that was merely prepared. Without it the same request is charged.
    Pagamentos::TResultadoProcessamentoPagamento Processar(const Pagamentos::TPedidoPagamento& pedido,
                                                           bool somenteRetomada = false) {
        return T->PDV->ProcessarPagamentoSiTefComercial(pedido, Homologacao, CliSiTef.PastaBiblioteca, somenteRetomada);
    }

    // What the program leaves when it dies right after "PAG_INICIAR:".
    Pagamentos::TPedidoPagamento Iniciada(const QString& venda) {
        AbrirVenda(venda);
        const Pagamentos::TPedidoPagamento pedido = Preparar(venda);
        // The two steps go straight to the sales service instead of through Processar. The payment
        // is therefore stored as epEmProcessamento while the library has received no payment call
        // for it.
        Vendas::TServicoVendas& v = T->PDV->VendasComerciais();
        (void)v.CriarPagamento(venda, QStringLiteral("PAG_CRIAR:") + pedido.Pagamento.ID, pedido.Pagamento);
        (void)v.IniciarProcessamentoPagamento(venda, QStringLiteral("PAG_INICIAR:") + QUuid::createUuid().toString(),
                                              pedido.Pagamento.ID);
        return pedido;
    }

    // The library approved and wrote its response; the program died before "SITEF_AUTORIZAR:".
    void AprovadaNaBiblioteca(const Pagamentos::TPedidoPagamento& pedido) {
        // The document comes from the stored request, not from a new one: recovery has to find the
        // response that belongs to this very attempt.
        const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
        TEF::TSiTefComercial& sessao =
            T->PDV->PrepararSessaoSiTefComercial(Homologacao, CliSiTef.PastaBiblioteca).Sessao();
        // A named object, so the bridge between the session and the operator's interaction lives
        // until the payment below has returned. A temporary would be gone before the call.
        const TEF::TInteracaoSiTefKac ponte(
            &sessao, std::make_shared<Pagamentos::TInteracaoOperadorSiTefVCL>(dados.Valor, nullptr));
        // ASSERT_TRUE leaves only this helper, which is why it returns void. The calling test goes
        // on after a failure here, so its later checks may fail as well.
        ASSERT_TRUE(sessao.EfetuarPagamento(dados.Documento, dados.Valor, TEF::TKacTEFModalidadePagamento::tefmpCartao,
                                            {TEF::TKacTEFTipoCartao::teftcCredito}));
    }

    // What the program leaves when it dies right after "SITEF_CONFIRMAR:" (and, with
    // `naBiblioteca`, after the library confirmed): authorized, both copies printed, reserved.
    Pagamentos::TPedidoPagamento Confirmando(const QString& venda, bool naBiblioteca) {
        // Repeats by hand the steps the module takes for an approved payment, in the same order:
        // find the response, record it, schedule and print the copies, reserve the confirmation.
        // It stops there, so the sale does not know whether the library was told.
        const Pagamentos::TPedidoPagamento pedido = Iniciada(venda);
        AprovadaNaBiblioteca(pedido);
        // An aliasing pointer with an empty owner: it points to the module's service but never
        // deletes it. The module stays the owner, so neither this pointer nor the one to the
        // connection below may outlive it.
        const std::shared_ptr<Vendas::TServicoVendas> servico(std::shared_ptr<void>(), &T->PDV->VendasComerciais());
        const auto comprovantes = std::make_shared<TEF::TComprovantesSiTefFireDAC>(
            std::shared_ptr<BancoDados::TConexao>(std::shared_ptr<void>(), &T->PDV->ConexaoComercial()));
        TEF::TRegistroAutorizacaoSiTef registro(servico, comprovantes);
        const TConfiguracaoSessaoSiTef config =
            T->PDV->ConfiguracaoSiTefComercial(Homologacao, CliSiTef.PastaBiblioteca);
        TEF::TDadosAutorizacaoSiTef autorizacao;
        // The payment is read again from the sale, because the stored one has moved on since
        // `pedido` was prepared. EXPECT is used as ASSERT does not compile in a function that
        // returns a value.
        EXPECT_TRUE(TEF::RecuperarAutorizacaoLocalSiTef(
            Pagamentos::TPedidoPagamento{venda, Pagamento(venda, pedido.Pagamento.ID)}, config, autorizacao));
        (void)registro.Registrar(autorizacao);
        // The copies are scheduled from the authorization first, since the loop below asks for
        // them only by sale, payment and copy number.
        comprovantes->Agendar(autorizacao);
        Impressao::TImpressoraSiTefKac impressora(T->PDV->PosPrinter(), true);
        // Customer copy first, then the store's. Both must come back as confirmed before the
        // confirmation is reserved.
        for (const int via : {TEF::ViaClienteSiTef, TEF::ViaLojaSiTef})
            EXPECT_EQ(
                comprovantes->Imprimir({venda, pedido.Pagamento.ID, QUuid::createUuid().toString(QUuid::WithoutBraces),
                                        7, via, Operador, false},
                                       &impressora),
                TEF::TSituacaoViaSiTef::vsConfirmada);
        QString token;
        // The reservation is the last thing the sale records here. The token is received but not
        // used further, just as a program that dies at this point would lose it.
        EXPECT_TRUE(registro.IniciarConfirmacao(venda, pedido.Pagamento.ID, token));
        if (naBiblioteca) {
            const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
            // Goes past the module to the library itself, so the sale keeps no trace of the
            // confirmation. The cast to a reference throws std::bad_cast if the session runs on
            // another back end, which fails the test instead of skipping the step.
            auto& cliSiTef = dynamic_cast<TEF::TKacTEFAPIClassCliSiTef&>(
                T->PDV->PrepararSessaoSiTefComercial(Homologacao, CliSiTef.PastaBiblioteca).Sessao().BackEnd());
            // The leading 1 confirms, while 0 would undo. Document, date and time are those of the
            // stored request, which identify the transaction to the library.
            cliSiTef.TEFCliSiTefAPI().FinalizaFuncaoSiTefInterativo(
                1, dados.Documento.toLatin1(), dados.DataFiscal.toString(QStringLiteral("yyyyMMdd")).toLatin1(),
                dados.DataFiscal.toString(QStringLiteral("HHmmss")).toLatin1(), QByteArray());
        }
        return pedido;
    }

    // Recovers the sale on every call, so a test sees what was stored and not an object it already
    // holds. An unknown id marks the test as failed and returns an empty payment, so the checks
    // that follow still run.
    Vendas::TPagamentoVenda Pagamento(const QString& venda, const QString& id) {
        for (const Vendas::TPagamentoVenda& p : T->PDV->VendasComerciais().Recuperar(venda).Pagamentos)
            if (p.ID == id) return p;
        ADD_FAILURE() << "pagamento ausente";
        return {};
    }

    // One entry for each finishing call in order, "1" for a confirmation and "0" for an undo. The
    // list covers all sales of the test, including calls made by Confirmando itself.
    QStringList Confirmacoes() const { return CliSiTef.Confirmacoes(); }

    // The response files in the library's working folder, by name. An empty list means no answer
    // was left to recover.
    QStringList Respostas() const {
        return QDir(CliSiTef.PastaTrabalho).entryList({QStringLiteral("Kac_*.tef")}, QDir::Files, QDir::Name);
    }
};

// Every test builds its own TRecuperacaoSiTefPDV as a local, so the checkout is destroyed before
// this fixture's TearDown runs.
class RecuperacaoSiTefPDV : public Mensagens::Teste::TesteComJanelas {};

} // namespace

TEST_F(RecuperacaoSiTefPDV, CartaoDaTelaDePagamentoComSuasGuardas) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-DEBITO");
    t.AbrirVenda(venda);

    // Another terminal's request is refused before a document number is taken.
    EXPECT_RECUSA(
        (void)t.T->PDV->PrepararPedidoSiTefComercial(t.Novo(venda, 8), Homologacao, t.CliSiTef.PastaBiblioteca, {}),
        EConciliacaoSiTef, "Pedido SiTef pertence a outro terminal");
    const Pagamentos::TPedidoPagamento pedido = t.Preparar(venda);
    const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    // The first number of the series: had the refused request of terminal 8 taken one, this would
    // be 100000000002.
    EXPECT_EQ(dados.Documento, QStringLiteral("100000000001"));
    EXPECT_EQ(dados.CodigoLoja, QStringLiteral("00000001"));
    EXPECT_EQ(dados.TerminalSiTef, QStringLiteral("SE000007"));
    EXPECT_TRUE(dados.PossuiRota());

    // Guards that write nothing.
    EXPECT_RECUSA((void)t.Processar(pedido, true), EConciliacaoSiTef,
                  "Retomada automatica exige tentativa SiTef ja iniciada");
    t.CodigoOperador = 0;
    EXPECT_RECUSA((void)t.Processar(pedido), EConciliacaoSiTef, "Identifique o operador antes do pagamento");
    t.CodigoOperador = Operador;
    // Joined at once, so the captured references stay valid and the refusal is checked before the
    // test goes on. The request itself is valid, which leaves the calling thread as the only
    // reason to refuse it.
    std::thread([&] {
        EXPECT_RECUSA((void)t.Processar(pedido), EConciliacaoSiTef, "Pagamento SiTef exige thread da interface");
    }).join();
    // Checked after all the guards together: a guard placed after the creation of the payment or
    // after the library call would show up here.
    EXPECT_TRUE(t.T->PDV->VendasComerciais().Recuperar(venda).Pagamentos.isEmpty());
    EXPECT_EQ(t.Cobrancas(), 0);

    // The payment: approved, both copies printed, the library confirmed once.
    const Pagamentos::TResultadoProcessamentoPagamento pago = t.Processar(pedido);
    ASSERT_EQ(pago.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado)
        << pago.Pagamento.DadosRecuperacao.toStdString();
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
    EXPECT_EQ(t.Confirmacoes(), QStringList{QStringLiteral("1")});
    // The receipt arrives at the simulated printer apart from the payment call, so its text is
    // read only once the line has gone quiet.
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    EXPECT_GE(t.Impressora.Recebido().indexOf("VIA LOJA"), t.Impressora.Recebido().indexOf("VIA CLIENTE"));
    // Nothing is pending for the sale afterwards; a second run of the approved payment only marks its backup.
    bool semPendencias = true;
    // `semPendencias` enters as true so that the false below proves the call wrote it. An empty
    // text means there was nothing to settle. The flag turns true only when the library was asked
    // and reported no waiting transaction, as in the interrupted confirmation further down.
    EXPECT_TRUE(t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias).isEmpty());
    EXPECT_FALSE(semPendencias);
    EXPECT_EQ(t.Processar(pedido, true).Situacao, Pagamentos::TSituacaoPagamento::ppAprovado);
    EXPECT_EQ(t.Cobrancas(), 1);

    // Another operator only updates the session; another store code needs the session closed first.
    t.CodigoOperador = 6;
    const QString outra = QStringLiteral("VENDA-OUTRA");
    t.AbrirVenda(outra);
    // The number series continues across sales: the second accepted request gets 100000000002
    // although it belongs to another sale.
    EXPECT_EQ(TEF::TDadosPedidoSiTef::DeJSON(t.Preparar(outra).Pagamento.DadosRecuperacao).Documento,
              QStringLiteral("100000000002"));
    // Changed directly in the table while the session is open for store 00000001. The next
    // preparation must notice the difference, because going on would send the new store's request
    // through the old store's session.
    t.T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000002' where ID_CONFIGURACAO = 7"));
    EXPECT_RECUSA((void)t.Preparar(outra), EConciliacaoSiTef,
                  "Configuracao SiTef mudou; encerre e recupere operacoes antes de trocar a sessao");
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
}

TEST_F(RecuperacaoSiTefPDV, IniciadaSemRespostaEhDesfeitaNaCliSiTef) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-SEM-RESPOSTA");
    const Pagamentos::TPedidoPagamento pedido = t.Iniciada(venda);
    ASSERT_TRUE(t.Respostas().isEmpty());

    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias),
              QString::fromLatin1(TEF::MensagemSiTefEncerrado));
    EXPECT_FALSE(semPendencias);
    const Vendas::TPagamentoVenda p = t.Pagamento(venda, pedido.Pagamento.ID);
    // Cancelled and not refused: epCancelado marks an attempt the library was told to undo,
    // epRecusado one closed as not charged on an outside reference.
    EXPECT_EQ(p.Estado, TEstadoPagamento::epCancelado);
    ASSERT_TRUE(Pagamentos::EhFalhaPagamento(p.DadosRecuperacao));
    const QJsonObject falha = QJsonDocument::fromJson(p.DadosRecuperacao.toUtf8()).object();
    EXPECT_EQ(falha.value(QStringLiteral("erro")).toString(), QString::fromLatin1(TEF::ErroNaoConfirmacaoCliSiTef));
    // The evidence is JSON stored as a string inside the failure's JSON, so it needs a second
    // parse.
    const QJsonObject evidencia =
        QJsonDocument::fromJson(falha.value(QStringLiteral("resposta_original")).toString().toUtf8()).object();
    EXPECT_EQ(evidencia.value(QStringLiteral("origem")).toString(), QStringLiteral("CLISITEF_NAO_CONFIRMACAO"));
    EXPECT_EQ(evidencia.value(QStringLiteral("documento")).toString(), QStringLiteral("100000000001"));
    EXPECT_EQ(evidencia.value(QStringLiteral("retorno")).toString(), QStringLiteral("VOID_SEM_EXCECAO"));
    // Undone once, never authorized again.
    EXPECT_EQ(t.Confirmacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(t.Cobrancas(), 0);
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());

    // A cancelled attempt leaves nothing to check; a new card payment of the sale goes through.
    EXPECT_TRUE(t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias).isEmpty());
    // Goes through a fresh Preparar, since the cancelled attempt keeps its own request and
    // document.
    EXPECT_EQ(t.Processar(t.Preparar(venda)).Situacao, Pagamentos::TSituacaoPagamento::ppAprovado);
}

TEST_F(RecuperacaoSiTefPDV, RespostaLocalEhRegistradaImpressaEConfirmadaSemNovaCobranca) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-RESPOSTA-LOCAL");
    const Pagamentos::TPedidoPagamento pedido = t.Iniciada(venda);
    const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    t.AprovadaNaBiblioteca(pedido);
    ASSERT_EQ(t.Respostas().size(), 1);
    ASSERT_EQ(t.CliSiTef.Transacoes(QStringLiteral("pendente")).size(), 1);

    // Two responses for one request are left for analysis, nothing written.
    const QString copia = t.CliSiTef.PastaTrabalho + QStringLiteral("/Kac_900.tef");
    // Same content under another name, so both files answer the same document. The module may not
    // pick one of them, and the attempt stays in progress so that it can be recovered once the
    // copy is gone.
    ASSERT_TRUE(QFile::copy(t.CliSiTef.PastaTrabalho + u'/' + t.Respostas().first(), copia));
    bool semPendencias = false;
    EXPECT_RECUSA((void)t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias), EConciliacaoSiTef,
                  "Varias respostas locais para o mesmo pedido; exige analise");
    EXPECT_EQ(t.Pagamento(venda, pedido.Pagamento.ID).Estado, TEstadoPagamento::epEmProcessamento);
    EXPECT_TRUE(t.Confirmacoes().isEmpty());
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
    ASSERT_TRUE(QFile::remove(copia));

    // One response: recorded, both copies printed, confirmed, with no new payment call.
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias),
              QString::fromLatin1(TEF::MensagemSiTefRecuperado));
    const Vendas::TPagamentoVenda p = t.Pagamento(venda, pedido.Pagamento.ID);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    // The NSU of the first script, which shows that the identification was taken from the response
    // file.
    EXPECT_EQ(p.IdentificacaoExterna, QStringLiteral("000321"));
    // The single charge is the one AprovadaNaBiblioteca made, so the recovery added none.
    EXPECT_EQ(t.Cobrancas(), 1);
    EXPECT_EQ(t.Confirmacoes(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("confirmada")).size(), 1);
    ASSERT_TRUE(t.Impressora.AguardarSilencio());
    EXPECT_GE(t.Impressora.Recebido().indexOf("VIA CLIENTE"), 0);
    EXPECT_GT(t.Impressora.Recebido().indexOf("VIA LOJA"), t.Impressora.Recebido().indexOf("VIA CLIENTE"));
}

TEST_F(RecuperacaoSiTefPDV, RetomadaEmRotaAlteradaEhRecusadaAntesDaSessao) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-ROTA");
    const Pagamentos::TPedidoPagamento pedido = t.Iniciada(venda);
    // Preparing the attempt may already have called the library, so the count is taken here and
    // compared afterwards instead of being expected as zero.
    const int chamadas = t.CliSiTef.Chamadas().size();
    t.T->Sql(QStringLiteral("update TB_ECF_CONFIGURACAO set SITEF_LOJA = '00000002' where ID_CONFIGURACAO = 7"));
    // The stored request still names store 00000001 and the settings now say 00000002. A resumed
    // attempt is judged against its own stored route and raises EVenda, unlike a new request,
    // which is refused because of the open session.
    EXPECT_RECUSA((void)t.Processar(pedido, true), Vendas::EVenda,
                  "Configuracao SiTef diverge da rota persistida; exige conciliacao");
    EXPECT_EQ(t.CliSiTef.Chamadas().size(), chamadas);
    EXPECT_EQ(t.Pagamento(venda, pedido.Pagamento.ID).Estado, TEstadoPagamento::epEmProcessamento);
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
}

TEST_F(RecuperacaoSiTefPDV, SemCobrancaExigeReferenciaESupervisor) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-SEM-COBRANCA");
    const Pagamentos::TPedidoPagamento pedido = t.Iniciada(venda);
    const QString id = pedido.Pagamento.ID;
    QString referencia;
    QString documentoPerguntado;
    TDtmPDV::TPerguntasSiTefPendente perguntas;
    perguntas.ConfirmarSemCobranca = [] { return true; };
    // Reads `referencia` anew at each question, so the test changes the answer by assigning the
    // variable. Returning true means the operator did not give up.
    perguntas.PerguntarReferencia = [&](const QString& documento, const QString& terminal, QString& r) {
        documentoPerguntado = documento + u'/' + terminal;
        r = referencia;
        return true;
    };

    // Only with the library's word that nothing is pending.
    EXPECT_FALSE(t.T->PDV->RegistrarSemCobrancaSiTefComercial(venda, id, false, perguntas));
    // Twelve characters as typed but seven once trimmed, so the minimum of eight is measured
    // without the blanks. The supervisor is not bothered with a reference that cannot be used.
    referencia = QStringLiteral("  REF1234   ");
    EXPECT_RECUSA((void)t.T->PDV->RegistrarSemCobrancaSiTefComercial(venda, id, true, perguntas), Vendas::EVenda,
                  "Informe a referencia da confirmacao externa (minimo de 8 caracteres).");
    EXPECT_EQ(documentoPerguntado, QStringLiteral("100000000001/SE000007"));
    EXPECT_EQ(t.SupervisorPerguntado, 0);
    // Exactly eight characters after trimming, the shortest reference accepted. The refusal that
    // follows comes from the supervisor alone, and it leaves the payment in progress.
    referencia = QStringLiteral(" REF12345 ");
    t.SupervisorAutoriza = false;
    EXPECT_FALSE(t.T->PDV->RegistrarSemCobrancaSiTefComercial(venda, id, true, perguntas));
    EXPECT_EQ(t.SupervisorPerguntado, 1);
    EXPECT_EQ(t.Pagamento(venda, id).Estado, TEstadoPagamento::epEmProcessamento);

    t.SupervisorAutoriza = true;
    EXPECT_TRUE(t.T->PDV->RegistrarSemCobrancaSiTefComercial(venda, id, true, perguntas));
    EXPECT_EQ(t.SupervisorPerguntado, 2);
    const Vendas::TPagamentoVenda p = t.Pagamento(venda, id);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epRecusado);
    EXPECT_TRUE(p.IdentificacaoExterna.isEmpty());
    // The closing names who did it and why: the operator, the supervisor and the trimmed
    // reference.
    EXPECT_EQ(QJsonDocument::fromJson(p.DadosRecuperacao.toUtf8()).object().value(QStringLiteral("erro")).toString(),
              QStringLiteral("Sem cobranca confirmada. Operador 5. Supervisor 9. Referencia: REF12345"));
    // Closed: nothing is pending any more and the library was never called for it.
    EXPECT_FALSE(t.T->PDV->RegistrarSemCobrancaSiTefComercial(venda, id, true, perguntas));
    EXPECT_TRUE(t.Confirmacoes().isEmpty());
}

TEST_F(RecuperacaoSiTefPDV, InicioRecusadoPelaBibliotecaNaoPrendeOProximoPagamento) {
    TRecuperacaoSiTefPDV t;
    // Replaces the four approvals of the constructor. The first call of function 3 is turned down
    // at its start with -2, and the second one is approved.
    t.CliSiTef.Cenario(QJsonObject{{"funcoes", QJsonArray{QJsonObject{{"funcao", 3}, {"inicio", -2}},
                                                          TEF::Teste::RoteiroPagamentoAprovado(3, "000555")}}});
    const QString venda = QStringLiteral("VENDA-INICIO-RECUSADO");
    t.AbrirVenda(venda);
    const Pagamentos::TResultadoProcessamentoPagamento recusado = t.Processar(t.Preparar(venda));
    EXPECT_EQ(recusado.Situacao, Pagamentos::TSituacaoPagamento::ppRecusado)
        << recusado.Pagamento.DadosRecuperacao.toStdString();
    // The request the library never started is ended; the next card goes through on the same session.
    const Pagamentos::TResultadoProcessamentoPagamento pago = t.Processar(t.Preparar(venda));
    EXPECT_EQ(pago.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado)
        << pago.Pagamento.DadosRecuperacao.toStdString();
    // The refused start is finished with "0" before the next card is confirmed with "1". The outer
    // parentheses are needed because the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(t.Confirmacoes(), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

TEST_F(RecuperacaoSiTefPDV, ConfirmacaoInterrompidaRegularizadaComOSupervisor) {
    TRecuperacaoSiTefPDV t;
    TDtmPDV::TPerguntasSiTefPendente perguntas;
    int cobranca = 1;
    int perguntasCobranca = 0;
    // Stands for the acquirer's answer: 1 when the card was charged, 0 when it was not. `cobranca`
    // is captured by reference and changed for the last sale below.
    perguntas.PerguntarCobranca = [&](const QString&, const QString&, QString& referencia) {
        ++perguntasCobranca;
        referencia = QStringLiteral(" NSU-ADQ-778 ");
        return cobranca;
    };

    // The confirmation never reached the library (count 1): one more, then approved.
    const QString venda = QStringLiteral("VENDA-CONFIRMANDO");
    const QString id = t.Confirmando(venda, false).Pagamento.ID;
    bool semPendencias = true;
    EXPECT_EQ(t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias),
              QStringLiteral("SiTef encontrou 1 transacao(oes) aguardando confirmacao para este documento. ") +
                  QString::fromLatin1(TEF::TextoBasePendenciaSiTef));
    EXPECT_FALSE(semPendencias);
    EXPECT_TRUE(t.Confirmacoes().isEmpty());
    t.SupervisorAutoriza = false;
    EXPECT_FALSE(t.T->PDV->RegularizarPagamentoSiTefComercial(venda, id, perguntas));
    EXPECT_TRUE(t.Confirmacoes().isEmpty());
    t.SupervisorAutoriza = true;
    // With one transaction waiting, the library itself can settle the matter. The supervisor's
    // approval is enough and the question about the charge is never asked.
    EXPECT_TRUE(t.T->PDV->RegularizarPagamentoSiTefComercial(venda, id, perguntas));
    EXPECT_EQ(t.Pagamento(venda, id).Estado, TEstadoPagamento::epAprovado);
    EXPECT_EQ(t.Confirmacoes(), QStringList{QStringLiteral("1")});
    EXPECT_EQ(perguntasCobranca, 0);
    EXPECT_RECUSA((void)t.T->PDV->RegularizarPagamentoSiTefComercial(venda, id, perguntas), EConciliacaoSiTef,
                  "Regularizacao SiTef exige confirmacao interrompida");

    // The library confirmed before the program died (count 0): the acquirer's answer, no second confirmation.
    const QString cobrada = QStringLiteral("VENDA-CONFIRMADA-FORA");
    const QString idCobrada = t.Confirmando(cobrada, true).Pagamento.ID;
    // One confirmation from the regularization above and one that Confirmando sent directly. The
    // count must still be two after this sale is settled.
    EXPECT_EQ(t.Confirmacoes().size(), 2);
    EXPECT_TRUE(t.T->PDV->VerificarPagamentoSiTef(cobrada, semPendencias)
                    .startsWith(QStringLiteral("O SiTef nao retornou transacao aguardando confirmacao")));
    EXPECT_TRUE(semPendencias);
    // Authorized: the closing without charge does not apply to it.
    EXPECT_FALSE(t.T->PDV->RegistrarSemCobrancaSiTefComercial(cobrada, idCobrada, true, perguntas));
    EXPECT_TRUE(t.T->PDV->RegularizarPagamentoSiTefComercial(cobrada, idCobrada, perguntas));
    const Vendas::TPagamentoVenda p = t.Pagamento(cobrada, idCobrada);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epAprovado);
    EXPECT_TRUE(p.DadosRecuperacao.contains(QStringLiteral("SITEF_REGULARIZACAO"))) << p.DadosRecuperacao.toStdString();
    EXPECT_TRUE(p.DadosRecuperacao.contains(QStringLiteral("NSU-ADQ-778")));
    EXPECT_EQ(t.Confirmacoes().size(), 2);
    EXPECT_EQ(perguntasCobranca, 1);

    // Not charged: closed as refused with the reference.
    cobranca = 0;
    // The helper's own confirmation raises the count to three. Closing the sale as refused must
    // add nothing, which is what the check at the end shows.
    const QString naoCobrada = QStringLiteral("VENDA-NAO-COBRADA");
    const QString idNaoCobrada = t.Confirmando(naoCobrada, true).Pagamento.ID;
    EXPECT_TRUE(t.T->PDV->RegularizarPagamentoSiTefComercial(naoCobrada, idNaoCobrada, perguntas));
    EXPECT_EQ(t.Pagamento(naoCobrada, idNaoCobrada).Estado, TEstadoPagamento::epRecusado);
    EXPECT_EQ(t.Confirmacoes().size(), 3);
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
}

TEST_F(RecuperacaoSiTefPDV, TentativaQueSoAConsulta130ConheceEhDesfeitaComOSupervisor) {
    TRecuperacaoSiTefPDV t;
    const QString venda = QStringLiteral("VENDA-SO-130");
    const Pagamentos::TPedidoPagamento pedido = t.Iniciada(venda);
    const TEF::TDadosPedidoSiTef dados = TEF::TDadosPedidoSiTef::DeJSON(pedido.Pagamento.DadosRecuperacao);
    // The library holds the approved transaction; of it the program kept only the start.
    const QJsonObject pendente{{"documento", dados.Documento},
                               {"data", dados.DataFiscal.toString(QStringLiteral("yyyyMMdd"))},
                               {"hora", dados.DataFiscal.toString(QStringLiteral("HHmmss"))},
                               {"valor", 1000},
                               {"indice", 1},
                               {"funcao", 3},
                               {"nsu", "000900"}};
    // Makes the library's two answers disagree: the transaction is on its list of pending ones,
    // while the count for this document is given as 0.
    QJsonObject cenario{{"pendentes_iniciais", QJsonArray{pendente}},
                        {"pendentes_por_documento", QJsonObject{{dados.Documento, 0}}}};
    t.CliSiTef.Cenario(cenario);
    t.Soltar();
    t.Reabrir();
    // The reopened program has a new module, so the supervisor callbacks and the SiTef options of
    // the constructor have to be set again.
    TSessaoComercialPDV sessao = t.T->PDV->SessaoComercial();
    sessao.ValidarSupervisorTEF = [&t] {
        ++t.SupervisorPerguntado;
        return t.SupervisorAutoriza;
    };
    sessao.CodigoSupervisor = [] { return 9; };
    t.T->PDV->ConfigurarSessaoComercial(sessao);
    OpcoesSiTefTeste(*t.T, t.CliSiTef.PastaBiblioteca);

    // Neither the local recovery nor the automatic undo can settle it: its own kind of refusal says so.
    bool semPendencias = false;
    EXPECT_RECUSA((void)t.T->PDV->VerificarPagamentoSiTef(venda, semPendencias), TEF::ETentativaSomenteConsultaSiTef,
                  TEF::MensagemTentativaSomenteConsultaSiTef);
    EXPECT_EQ(t.Pagamento(venda, pedido.Pagamento.ID).Estado, TEstadoPagamento::epEmProcessamento);

    // Only while the library still holds it, and with the supervisor.
    TDtmPDV::TPerguntasSiTefPendente perguntas;
    EXPECT_RECUSA((void)t.T->PDV->RegularizarPagamentoSiTefComercial(venda, pedido.Pagamento.ID, perguntas),
                  EConciliacaoSiTef, "Desfazimento supervisionado exige transacao pendente na CliSiTef");
    // Without the forced zero the library counts the transaction it holds, and the undo becomes
    // possible.
    cenario.remove(QStringLiteral("pendentes_por_documento"));
    t.CliSiTef.ArquivoCenario = t.CliSiTef.Pasta + QStringLiteral("/cenario-contado.json"); // read again
    t.CliSiTef.Cenario(cenario);
    t.SupervisorAutoriza = false;
    EXPECT_FALSE(t.T->PDV->RegularizarPagamentoSiTefComercial(venda, pedido.Pagamento.ID, perguntas));
    EXPECT_TRUE(t.Confirmacoes().isEmpty());
    t.SupervisorAutoriza = true;
    EXPECT_TRUE(t.T->PDV->RegularizarPagamentoSiTefComercial(venda, pedido.Pagamento.ID, perguntas));
    const Vendas::TPagamentoVenda p = t.Pagamento(venda, pedido.Pagamento.ID);
    EXPECT_EQ(p.Estado, TEstadoPagamento::epCancelado);
    EXPECT_TRUE(p.DadosRecuperacao.contains(QLatin1String(TEF::ErroNaoConfirmacaoCliSiTef)));
    EXPECT_EQ(t.Confirmacoes(), QStringList{QStringLiteral("0")});
    EXPECT_EQ(t.CliSiTef.Transacoes(QStringLiteral("desfeita")).size(), 1);
    EXPECT_EQ(t.Cobrancas(), 0);
    EXPECT_FALSE(t.T->PDV->SiTefComercialEmAndamento());
}
