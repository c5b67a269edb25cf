// The sale cancellation coordinator's refusals and the screen's decisions,
// over the real sale service (the storage port in memory) and a request
// store kept in memory; the fiscal road itself runs against the database and
// the SEFAZ simulator in CancelamentoVendaFiscalTest.
#include <gtest/gtest.h>

#include <QMap>
#include <functional>

#include "cancellation/native/CancelamentoVenda.h"
#include "sale/ServicoVendas.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sale/ArmazenamentoVendaMemoria.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Cancelamento {
namespace {

using namespace Vendas;
using Kestro::Teste::MensagemDaFalha;
using enum TMeioPagamentoVenda;
using enum TEstadoPagamento;

// Default request id of Fiscal and Processar, so a test that names no id prepares and processes
// the same request.
const QString Pedido = QStringLiteral("9F5C2A3E-1B7D-4C8E-A0F1-2B3C4D5E6F70");
// A second well-formed id, used where the sale must be linked to a request other than the one
// being processed, or where the screen holds an outdated one.
const QString OutroPedido = QStringLiteral("0A1B2C3D-4E5F-4061-8273-9485A6B7C8D9");
// Terminal 3, environment 2, a CNPJ of 14 digits and a UF of two letters. The requests built by
// Fiscal copy or repeat these values, so a test breaks the match by changing a single field.
const TContextoCancelamentoVenda Contexto{3, 2, QStringLiteral("11222333000181"), QStringLiteral("SP")};

// Being noreturn, it lets the overrides below that return a value consist of this call alone. The
// message also serves as a marker: the refused SiTef test expects it as the sign that the
// coordinator went past preparation.
[[noreturn]] void NaoUsado() { throw EInvalidOpException(QStringLiteral("Operacao nao usada neste teste")); }

// Requests kept in memory: what the coordinator reads, prepares and publishes.
class TRegistroMemoria final : public Fiscal::IRegistroCancelamentoNFCe {
public:
    // Keyed by request id. Tests write here through TCenario::Fiscal and the coordinator reads
    // through Carregar, so both see the same request.
    QMap<QString, TPedidoFiscal> Pedidos;
    // Runs inside PublicarConfirmacao. A test uses it to change the sale in the middle of a
    // coordinator call, between the moment the sale was read and the moment the result is checked.
    std::function<void()> AoPublicar;
    // Preparados is compared with 0 after a refusal and with 1 when preparation is expected.
    int Preparados = 0, Publicados = 0;

    TPedidoFiscal Carregar(const QString& id) override {
        // QMap::value returns a default request for an unknown key, so without this check a wrong
        // id would look like an empty request instead of a failure.
        if (!Pedidos.contains(id)) throw EArgumentException(QStringLiteral("Pedido de cancelamento nao encontrado"));
        return Pedidos.value(id);
    }
    // Takes the XML as given and ignores the gateway, so the preparation itself adds nothing to
    // the gateway's call count.
    TPedidoFiscal Preparar(const QString& id, const QString& xml, Fiscal::IGatewayCancelamentoNFCe*) override {
        ++Preparados;
        // The index operator inserts an empty request when the id is unknown, so the request has
        // to be registered through Fiscal beforehand.
        Pedidos[id].Estado = QStringLiteral("PREPARADO");
        Pedidos[id].XMLPreparado = xml;
        return Pedidos[id];
    }
    // An empty list tells the coordinator that no earlier transmission exists for the request.
    QList<Fiscal::TTentativaCancelamentoNFCe> ListarTentativas(const QString&, int) override { return {}; }
    TPedidoFiscal PublicarConfirmacao(const QString& id, Fiscal::ILeitorRetornoCancelamentoNFCe*) override {
        ++Publicados;
        // The hook runs before the reload, so the request returned below includes whatever the
        // hook changed in the register.
        if (AoPublicar) AoPublicar();
        return Carregar(id);
    }
    Fiscal::TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& id,
                                                          Fiscal::ILeitorRetornoCancelamentoNFCe*) override {
        // The proof exists only for a confirmed request. An unknown id fails earlier, inside
        // Carregar, with its own message.
        if (Carregar(id).Estado != u"CONFIRMADO")
            throw EInvalidOpException(QStringLiteral("Cancelamento fiscal ainda nao confirmado"));
        Fiscal::TConfirmacaoCancelamentoNFCe c;
        // Just the request is filled in; the other fields of the confirmation keep their defaults.
        c.Pedido = Carregar(id);
        return c;
    }
    // From here on the operations throw, so a coordinator that reaches one of them fails with a
    // recognisable message rather than working on invented data.
    TPedidoFiscal Solicitar(const Fiscal::TSolicitacaoCancelamentoNFCe&) override { NaoUsado(); }
    TPedidoFiscal PorVenda(const QString&, int) override { NaoUsado(); }
    TPedidoFiscal SolicitarPorVenda(const QString&, const Fiscal::TSolicitacaoCancelamentoNFCe&) override {
        NaoUsado();
    }
    QList<TPedidoFiscal> Listar(int, bool, int) override { NaoUsado(); }
    bool IniciarTentativa(const QString&, const QString&, const QString&, int) override { NaoUsado(); }
    TPedidoFiscal ConcluirTentativa(const QString&, const QString&, const QString&,
                                    Fiscal::ILeitorRetornoCancelamentoNFCe*) override {
        NaoUsado();
    }
    TPedidoFiscal RecuperarTentativa(const QString&, const QString&) override { NaoUsado(); }
    TPedidoFiscal ReconciliarRetornoTardio(const QString&, const QString&,
                                           Fiscal::ILeitorRetornoCancelamentoNFCe*) override {
        NaoUsado();
    }
};

// Counts every call to the authority's side; none is expected here.
class TGatewayContado final : public Fiscal::IPrepararCancelamentoNFCe, public Fiscal::IGatewayCancelamentoNFCe {
public:
    // One counter for both interfaces. The scenario passes the same object as preparer and as
    // gateway, so a single comparison with 0 covers building, validating, transmitting and
    // consulting.
    int Chamadas = 0;
    // The comma operator counts the call first and then yields the fixed XML as the return value.
    QString Preparar(const TPedidoFiscal&) override { return ++Chamadas, QStringLiteral("<envEvento/>"); }
    void Validar(const TPedidoFiscal&) override { ++Chamadas; }
    Fiscal::TRetornoCancelamentoSubstituicao Transmitir(const TPedidoFiscal&) override {
        // The default reply carries no outcome, so a test cannot obtain a confirmation through
        // this gateway.
        return ++Chamadas, Fiscal::TRetornoCancelamentoSubstituicao{};
    }
    Fiscal::TRetornoCancelamentoSubstituicao Consultar(const TPedidoFiscal&) override {
        return ++Chamadas, Fiscal::TRetornoCancelamentoSubstituicao{};
    }
};

// Echoes the XML and leaves the rest of the reply at its defaults. The confirmed state in these
// tests therefore comes from the request stored in the register, not from reading a reply.
class TLeitorVazio final : public Fiscal::ILeitorRetornoCancelamentoNFCe {
public:
    Fiscal::TRetornoCancelamentoSubstituicao Interpretar(const TPedidoFiscal&, const QString& xml, bool) override {
        Fiscal::TRetornoCancelamentoSubstituicao r;
        r.XML = xml;
        return r;
    }
};

// The service, the register and the gateway outlive the coordinators built from them, which lets a
// test run several calls and then inspect the counters. Servico must stay declared after
// Armazenamento, because members are initialised in declaration order and the service is built
// from the storage pointer.
struct TCenario {
    std::shared_ptr<Teste::TArmazenamentoVendaMemoria> Armazenamento =
        std::make_shared<Teste::TArmazenamentoVendaMemoria>();
    // The clock is a fixed function of the test support, so results do not depend on when the test
    // runs.
    TServicoVendas Servico{Armazenamento, [] { return Teste::Momento(); }};
    std::shared_ptr<TRegistroMemoria> Registro = std::make_shared<TRegistroMemoria>();
    std::shared_ptr<TGatewayContado> Gateway = std::make_shared<TGatewayContado>();

    // A sale of 40.00 paid as given (each payment approved unless refused) on terminal 3.
    QString Venda(const QString& id, const QList<TPagamentoVenda>& pagamentos, bool concluir = true, int terminal = 3) {
        // The command ids join a prefix per step with the sale or payment id, so the steps of one
        // sale do not share an id. For sale V the opening is AB-V and the item IT-V.
        Servico.Abrir(id, QStringLiteral("AB-") + id, terminal, 7, 1);
        Servico.AdicionarItem(id, QStringLiteral("IT-") + id, Teste::Item(QStringLiteral("I1"), "1", "40.00"));
        // Done even when the payment list is empty. With concluir false the sale then stays in its
        // payment stage, which is the starting point of the refusal for a sale that was not
        // concluded.
        Servico.IniciarPagamentos(id, QStringLiteral("INI-") + id);
        for (const TPagamentoVenda& p : pagamentos) {
            TPagamentoVenda novo = p;
            // The state of the incoming payment only says which outcome is wanted. The payment
            // itself must enter the service as newly created and then pass through processing to
            // its answer.
            novo.Estado = epCriado;
            Servico.CriarPagamento(id, QStringLiteral("CRIAR-") + p.ID, novo);
            Servico.IniciarProcessamentoPagamento(id, QStringLiteral("PROC-") + p.ID, p.ID);
            // A state other than epRecusado ends as approved, so a payment straight from
            // Teste::Pagamento needs no preparation by the caller.
            Servico.AtualizarPagamento(id, QStringLiteral("RESP-") + p.ID, p.ID,
                                       p.Estado == epRecusado ? epRecusado : epAprovado, QStringLiteral("NSU"),
                                       QString());
        }
        if (concluir) (void)Servico.Concluir(id, QStringLiteral("FIM-") + id, false);
        return id;
    }
    // Stores a request that matches Contexto and returns a reference into the register, so a
    // caller can spoil one field with an assignment such as .Terminal = 4. Calling it again with
    // the same id replaces the whole request, which is how a test moves it to another state.
    TPedidoFiscal& Fiscal(const QString& venda, const char* estado, const QString& id = Pedido) {
        TPedidoFiscal p;
        p.ID = id;
        p.IDVenda = venda;
        p.Terminal = 3;
        // Differs from the operator 7 used on the sale, so an assertion on 9 proves that the
        // cancellation took its operator from the request.
        p.Operador = 9;
        p.CNPJ = Contexto.CNPJ;
        p.UF = Contexto.UF;
        p.Ambiente = Contexto.Ambiente;
        p.Estado = QString::fromLatin1(estado);
        // This text has to reappear as the cancellation reason of the sale once the coordinator
        // finishes.
        p.Justificativa = QStringLiteral("Cliente desistiu da compra no caixa");
        Registro->Pedidos[id] = p;
        return Registro->Pedidos[id];
    }
    // The coordinator receives a plain pointer to Servico, so the scenario must outlive it. The
    // register and the gateway are shared, which keeps their counters readable after the
    // coordinator is gone.
    TCoordenadorCancelamentoVenda Coordenador(const TContextoCancelamentoVenda& contexto = Contexto) {
        return TCoordenadorCancelamentoVenda(&Servico, Registro, Gateway, Gateway, std::make_shared<TLeitorVazio>(),
                                             contexto);
    }
    // Builds a new coordinator for each call. What one call leaves for the next is therefore
    // carried by the sale and the request, not by the coordinator object, as when the work resumes
    // after a restart.
    TResultadoCancelamentoVenda Processar(const QString& id = Pedido) {
        return Coordenador().Processar(id, QStringLiteral("T-1"));
    }
};

// Marks the outcome that TCenario::Venda will replay; the payment is still created and processed
// there before it is refused.
TPagamentoVenda Recusado(const QString& id, TMeioPagamentoVenda meio, const char* valor) {
    TPagamentoVenda p = Teste::Pagamento(id, meio, valor);
    p.Estado = epRecusado;
    return p;
}

// The constructor itself refuses, before a request is involved. The three missing dependencies,
// the sale service, the fourth argument and the reader, share one message.
TEST(CoordenadorCancelamentoVenda, DependenciasEContexto) {
    TCenario c;
    const auto leitor = std::make_shared<TLeitorVazio>();
    EXPECT_EQ(MensagemDaFalha(
                  [&] { TCoordenadorCancelamentoVenda(nullptr, c.Registro, c.Gateway, c.Gateway, leitor, Contexto); }),
              QStringLiteral("Dependencias do cancelamento"));
    EXPECT_EQ(MensagemDaFalha(
                  [&] { TCoordenadorCancelamentoVenda(&c.Servico, c.Registro, c.Gateway, nullptr, leitor, Contexto); }),
              QStringLiteral("Dependencias do cancelamento"));
    EXPECT_EQ(MensagemDaFalha([&] {
                  TCoordenadorCancelamentoVenda(&c.Servico, c.Registro, c.Gateway, c.Gateway, nullptr, Contexto);
              }),
              QStringLiteral("Dependencias do cancelamento"));
    // Each context spoils one field and keeps the other three valid: terminal 0, environment 3, a
    // CNPJ cut from 14 to 13 digits, and a UF of one letter. An accepted value in any row would
    // leave the message empty and fail the comparison.
    for (const TContextoCancelamentoVenda& invalido :
         {TContextoCancelamentoVenda{0, 2, Contexto.CNPJ, Contexto.UF},
          TContextoCancelamentoVenda{3, 3, Contexto.CNPJ, Contexto.UF},
          TContextoCancelamentoVenda{3, 2, Contexto.CNPJ.left(13), Contexto.UF},
          TContextoCancelamentoVenda{3, 2, Contexto.CNPJ, QStringLiteral("S")}})
        EXPECT_EQ(MensagemDaFalha([&] { (void)c.Coordenador(invalido); }),
                  QStringLiteral("Contexto de cancelamento invalido"));
}

// Every refusal comes before anything is prepared or sent.
TEST(CoordenadorCancelamentoVenda, RequisicaoOuVendaDeOutroContexto) {
    // Shared by the five cases in which the terminal, CNPJ, UF or environment of the request, or
    // the terminal of the sale, differs from the context.
    const QString outro = QStringLiteral("Cancelamento pertence a outro contexto comercial/fiscal");
    // Montar prepares the sale and the request of one case. It is a std::function so that the
    // different lambdas fit in one array.
    const struct {
        const char* Caso;
        std::function<void(TCenario&)> Montar;
        QString Mensagem;
    } casos[] = {
        {"terminal do pedido",
         [](TCenario& c) {
             // The sale stays on terminal 3 and only the request moves to 4, so the refusal comes
             // from the request's own terminal.
             c.Fiscal(c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")}),
                      "SOLICITADO")
                 .Terminal = 4;
         },
         outro},
        {"CNPJ",
         [](TCenario& c) {
             // Another CNPJ of full length, so the case tests the comparison with the context and
             // not the length rule of the constructor.
             c.Fiscal(c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")}),
                      "SOLICITADO")
                 .CNPJ = QStringLiteral("11444777000161");
         },
         outro},
        {"UF",
         [](TCenario& c) {
             c.Fiscal(c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")}),
                      "SOLICITADO")
                 .UF = QStringLiteral("RJ");
         },
         outro},
        {"ambiente",
         [](TCenario& c) {
             // Environment 1 against the context's 2.
             c.Fiscal(c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")}),
                      "SOLICITADO")
                 .Ambiente = 1;
         },
         outro},
        {"venda de outro terminal",
         [](TCenario& c) {
             // The opposite of the first case: the request still says terminal 3 while the sale
             // was opened on 4. Matching request fields are not enough; the sale is compared with
             // the context too.
             c.Fiscal(c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")}, true, 4),
                      "SOLICITADO");
         },
         outro},
        {"venda vinculada a outro pedido",
         [](TCenario& c) {
             const QString v = c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")});
             // The sale is linked to OutroPedido before the processed request, Pedido, is
             // registered as confirmed. A confirmed request must not take over a sale that already
             // belongs to another one.
             c.Servico.VincularCancelamentoFiscal(v, QStringLiteral("CANC_FISC_VINC:") + OutroPedido, OutroPedido);
             c.Fiscal(v, "CONFIRMADO");
         },
         QStringLiteral("Venda vinculada a outro cancelamento")},
        {"cancelada sem vinculo",
         [](TCenario& c) {
             const QString v = c.Venda(QStringLiteral("V"), {}, false);
             // Cancelled through the ordinary sale command, which receives no request id. The
             // confirmed request then meets a sale that is already cancelled but has no link back
             // to it.
             c.Servico.Cancelar(v, QStringLiteral("CANCELAR-V"), 7, QStringLiteral("Cliente desistiu"));
             c.Fiscal(v, "CONFIRMADO");
         },
         QStringLiteral("Venda cancelada sem vinculo fiscal correspondente")},
        {"venda em pagamento", [](TCenario& c) { c.Fiscal(c.Venda(QStringLiteral("V"), {}, false), "SOLICITADO"); },
         QStringLiteral("Cancelamento fiscal exige venda concluida")},
        {"venda alterada durante o passo fiscal",
         [](TCenario& c) {
             const QString v = c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")});
             c.Fiscal(v, "CONFIRMADO");
             // Reopens the sale while the confirmation is being published, so the sale the
             // coordinator read earlier no longer matches the stored one. The id is captured by
             // value because the hook runs after this lambda has returned; the scenario is
             // captured by reference because it holds the register and is still alive then.
             c.Registro->AoPublicar = [&c, v] {
                 c.Servico.ReabrirAntesEnvio(TPedidoReaberturaVenda::PorFalhaAntesDoEnvio(
                     v, QStringLiteral("REABRIR-V"), QStringLiteral("falha"), 7));
             };
         },
         QStringLiteral("Venda alterada durante cancelamento")},
    };
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.Caso);
        // A new scenario per case, so the sale id V and the command ids can be reused and the
        // counters start at zero.
        TCenario c;
        // Kept outside MensagemDaFalha, so a failure while preparing the case is not mistaken for
        // the expected refusal.
        caso.Montar(c);
        EXPECT_EQ(MensagemDaFalha([&] { (void)c.Processar(); }), caso.Mensagem);
        // The message alone would not show when the refusal happened. Both counters at zero prove
        // that nothing had been prepared or passed to the gateway by then.
        EXPECT_EQ(c.Gateway->Chamadas, 0);
        EXPECT_EQ(c.Registro->Preparados, 0);
    }
}

// An approved SiTef payment has to be reversed before the fiscal event goes ahead, while a refused
// one holds nothing back.
TEST(CoordenadorCancelamentoVenda, SiTefAprovadoSegraPrepararSiTefRecusadoNao) {
    {
        TCenario c;
        const QString v = c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("S"), mpSiTef, "40")});
        // The second round overwrites the request of the same sale with PREPARADO. An event
        // already prepared is held back in the same way as one just requested.
        for (const char* estado : {"SOLICITADO", "PREPARADO"}) {
            c.Fiscal(v, estado);
            const TResultadoCancelamentoVenda r = c.Processar();
            // Pending payments are reported as a normal result, not as an exception, so the screen
            // can go on to reverse them.
            EXPECT_EQ(r.Situacao, cvPagamentosPendentes) << estado;
            // The request comes back in the state it had, which shows that the held call did not
            // advance it.
            EXPECT_EQ(r.Fiscal.Estado, QString::fromLatin1(estado));
        }
        EXPECT_EQ(c.Gateway->Chamadas, 0);
        EXPECT_EQ(c.Registro->Preparados, 0);
    }
    {
        // Refused by the card network: the event is prepared (and here, in memory, nothing more happens).
        TCenario c;
        // The refused 40 and the approved cash 40 together make a concluded sale. The approved
        // payment present is cash, and that does not block preparation.
        const QString v = c.Venda(QStringLiteral("V"), {Recusado(QStringLiteral("S"), mpSiTef, "40"),
                                                        Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40")});
        c.Fiscal(v, "SOLICITADO");
        // The register's own marker is the expected failure: the coordinator prepared the event
        // and then asked for an operation that this register does not offer. The count of 1 below
        // confirms that preparation came first.
        EXPECT_EQ(MensagemDaFalha([&] { (void)c.Processar(); }), QStringLiteral("Operacao nao usada neste teste"));
        EXPECT_EQ(c.Registro->Preparados, 1);
    }
}

// Follows one confirmed request over three calls: the first links the sale, the second cancels it
// after the refund, and the third finds the work done.
TEST(CoordenadorCancelamentoVenda, ConfirmadoVinculaEsperaPagamentosECancelaComOPedido) {
    TCenario c;
    // Cash of 50 for a sale of 40, so the payment includes change of 10.
    const QString v = c.Venda(QStringLiteral("V"), {Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "50")});
    c.Fiscal(v, "CONFIRMADO");
    TResultadoCancelamentoVenda r = c.Processar();
    // The fiscal confirmation does not cancel the sale by itself. The link is stored at once, but
    // the sale stays concluded while the approved cash has not been returned.
    EXPECT_EQ(r.Situacao, cvPagamentosPendentes);
    EXPECT_EQ(r.Venda.IDCancelamentoFiscal, Pedido);
    EXPECT_EQ(r.Venda.Estado, TEstadoVenda::evConcluida);
    // The cash refunded (as its register would do): the next call cancels with the request's operator and reason.
    TPagamentoVenda d = r.Venda.Pagamentos[0];
    // The refund takes two commands, request and then settlement, and both receive the payment as
    // it was last seen.
    r.Venda = c.Servico.SolicitarCancelamentoPagamento(v, QStringLiteral("SOL-D"), d, QStringLiteral("{}"));
    // Read again because the first command changed the payment; the settlement must start from the
    // pending version and not from the approved one.
    d = r.Venda.Pagamentos[0];
    c.Servico.ConciliarPagamento(v, QStringLiteral("FIM-D"), d, epCancelado, d.IdentificacaoExterna,
                                 QStringLiteral("{}"));
    r = c.Processar();
    EXPECT_EQ(r.Situacao, cvConcluido);
    EXPECT_EQ(r.Venda.Estado, TEstadoVenda::evCancelada);
    // 9 comes from the request, while the sale itself was opened with 7.
    EXPECT_EQ(r.Venda.OperadorCancelamento, 9);
    EXPECT_EQ(r.Venda.MotivoCancelamento, QStringLiteral("Cliente desistiu da compra no caixa"));
    // Again: nothing more, the proof re-read.
    const int comandos = c.Armazenamento->Comandos();
    // The unchanged command count shows that repeating a finished cancellation writes nothing more
    // to the sale.
    EXPECT_EQ(c.Processar().Situacao, cvConcluido);
    EXPECT_EQ(c.Armazenamento->Comandos(), comandos);
    // Covers the three calls together: a request already confirmed needs no new contact with the
    // gateway.
    EXPECT_EQ(c.Gateway->Chamadas, 0);
}

// The decision depends on the arguments alone, so the sales here are plain data built without the
// service.
TEST(DecisoesTelaCancelamento, AcoesPorSituacao) {
    TDadosVenda concluida = Teste::VendaVazia();
    concluida.Estado = TEstadoVenda::evConcluida;
    TPagamentoVenda dinheiro = Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "40");
    dinheiro.Estado = epAprovado;
    TPagamentoVenda sitef = Teste::Pagamento(QStringLiteral("S"), mpSiTef, "40");
    sitef.Estado = epAprovado;
    TPedidoFiscal confirmado;
    confirmado.ID = Pedido;
    confirmado.Estado = QStringLiteral("CONFIRMADO");
    // Copies the concluded sale and changes only its payments and its link. Linked means that the
    // sale carries the same id as the request in confirmado.
    const auto venda = [&](QList<TPagamentoVenda> pagamentos, bool vinculada) {
        TDadosVenda d = concluida;
        d.Pagamentos = std::move(pagamentos);
        if (vinculada) d.IDCancelamentoFiscal = Pedido;
        return d;
    };
    // Keeps the id of the confirmed request and changes the state, so the rows differ in the state
    // and not in the identity of the request.
    const auto pedido = [&](const char* estado) {
        TPedidoFiscal p = confirmado;
        p.Estado = QString::fromLatin1(estado);
        return p;
    };
    TPagamentoVenda sitefPendente = sitef;
    sitefPendente.Estado = epCancelamentoPendente;
    // Approved cash without an id. The row using it shows that the proof can still be edited but a
    // manual confirmation needs an identified payment.
    TPagamentoVenda semIdentidade = dinheiro;
    semIdentidade.ID.clear();
    TPagamentoVenda dinheiroDevolvido = dinheiro;
    dinheiroDevolvido.Estado = epCancelado;
    // Vinculado, EditarProva, ConfirmarManual, EstornarSiTef, ReimprimirSiTef, ExibirContinuar, Continuar, Iniciar.
    const struct {
        const char* Caso;
        TDadosVenda Venda;
        TPedidoFiscal Pedido;
        TPagamentoVenda Selecionado;
        bool Valido, Processando;
        // One digit per action, in the order given above. For example 11100000 is Vinculado,
        // EditarProva and ConfirmarManual, and 10011000 is Vinculado, EstornarSiTef and
        // ReimprimirSiTef. Between 10000110 and 10000100 only Continuar goes off: during
        // processing the button stays visible but disabled.
        const char* Acoes;
    } casos[] = {
        {"sem pedido", venda({dinheiro}, false), TPedidoFiscal{}, dinheiro, true, false, "00000001"},
        {"pedido solicitado", venda({dinheiro}, false), pedido("SOLICITADO"), dinheiro, true, false, "00000110"},
        {"pedido rejeitado", venda({dinheiro}, false), pedido("REJEITADO"), dinheiro, true, false, "00000100"},
        {"vinculado com dinheiro a devolver", venda({dinheiro}, true), confirmado, dinheiro, true, false, "11100000"},
        {"selecionado sem identidade", venda({dinheiro}, true), confirmado, semIdentidade, true, false, "11000000"},
        {"vinculado com SiTef aprovado", venda({sitef}, true), confirmado, sitef, true, false, "10010000"},
        {"estorno SiTef pendente", venda({sitefPendente}, true), confirmado, sitefPendente, true, false, "10011000"},
        {"tudo devolvido", venda({dinheiroDevolvido}, true), confirmado, dinheiroDevolvido, true, false, "10000110"},
        {"processando", venda({dinheiroDevolvido}, true), confirmado, dinheiroDevolvido, true, true, "10000100"},
        {"processando com devolucao", venda({dinheiro, sitefPendente}, true), confirmado, sitefPendente, true, true,
         "10000000"},
        {"dados invalidos", venda({dinheiro}, true), confirmado, dinheiro, false, false, "00000100"},
    };
    for (const auto& c : casos) {
        const TAcoesCancelamentoVenda a =
            AcoesCancelamentoVenda(c.Venda, c.Pedido, c.Selecionado, c.Valido, c.Processando);
        QString bits;
        // The order of this list must stay equal to the order of the digits in the table,
        // otherwise the strings would compare different actions.
        for (const bool b : {a.Vinculado, a.EditarProva, a.ConfirmarManual, a.EstornarSiTef, a.ReimprimirSiTef,
                             a.ExibirContinuar, a.Continuar, a.Iniciar})
            bits += b ? u'1' : u'0';
        // Comparing the digits as one string shows the eight decisions of a failing row together.
        EXPECT_EQ(bits, QString::fromLatin1(c.Acoes)) << c.Caso;
    }
}

// Covers what the original sale says about a payment, the check that sale and request belong
// together, and which SiTef payments are reversed or reprinted.
TEST(DecisoesTelaCancelamento, PagamentoNaOrigemEConferencias) {
    TDadosVenda origem = Teste::VendaVazia();
    {
        // Built directly on the sale object: a refused POS payment of 40 and then cash of 50 for
        // an item of 40. The concluded sale keeps the refused payment in its list, which the
        // checks below need.
        TVenda v = Teste::VendaEmPagamento({Teste::Item(QStringLiteral("I1"), "1", "40.00")});
        TPagamentoVenda recusado = Teste::Pagamento(QStringLiteral("R"), mpPOS, "40");
        v.CriarPagamento(recusado);
        v.IniciarProcessamentoPagamento(recusado.ID);
        v.AtualizarPagamento(recusado.ID, epRecusado, QString(), QString());
        Teste::Aprovar(v, Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "50"));
        v.Concluir(false);
        origem = v.Dados();
    }
    // Gives the payment as it looks now, to be compared with the origin under the same id. The
    // state passed here may have moved on since the sale was concluded.
    const auto com = [&](const char* id, TMeioPagamentoVenda meio, TEstadoPagamento estado) {
        TPagamentoVenda p = Teste::Pagamento(QString::fromLatin1(id), meio, "50");
        p.Estado = estado;
        return SituacaoPagamentoOrigem(origem, p);
    };
    TSituacaoPagamentoCancelamento s = com("D", mpDinheiro, epCancelamentoPendente);
    EXPECT_TRUE(s.Devolvivel);
    EXPECT_FALSE(s.EncerradoNaOrigem);
    // The cash received was 50 and the change 10, so 40 goes back to the customer.
    EXPECT_EQ(s.ValorDevolver, Teste::M("40"));
    // Still 40 after the refund has ended, because the amount comes from the origin and not from
    // the current state of the payment.
    EXPECT_EQ(com("D", mpDinheiro, epCancelado).ValorDevolver, Teste::M("40"));
    s = com("R", mpPOS, epCancelado);
    // R was refused in the original sale, so it was closed there and nothing is owed, whatever
    // state it shows now.
    EXPECT_TRUE(s.EncerradoNaOrigem);
    EXPECT_FALSE(s.Devolvivel);
    EXPECT_EQ(s.ValorDevolver, Currency());
    // The id exists in the origin, but a SiTef payment is not given back by hand.
    EXPECT_FALSE(com("D", mpSiTef, epAprovado).Devolvivel);
    // An empty origin does not contain the payment. Not being found is not the same as having been
    // closed there.
    EXPECT_FALSE(
        SituacaoPagamentoOrigem(TDadosVenda{}, Teste::Pagamento(QStringLiteral("R"), mpPOS, "1")).EncerradoNaOrigem);

    TDadosVenda venda = origem;
    TPedidoFiscal pedido;
    pedido.ID = Pedido;
    pedido.IDVenda = venda.ID;
    // Passes by not throwing. The next call does the same with an empty request, which is accepted
    // as a sale that has no request yet.
    ConferirDadosCancelamento(venda.ID, venda, pedido);
    ConferirDadosCancelamento(venda.ID, venda, TPedidoFiscal{});
    // The id can disagree in two places, in the request here and in the sale asked for below, and
    // both give the same message.
    pedido.IDVenda = QStringLiteral("OUTRA");
    EXPECT_EQ(MensagemDaFalha([&] { ConferirDadosCancelamento(venda.ID, venda, pedido); }),
              QStringLiteral("Dados de outra venda no cancelamento"));
    EXPECT_EQ(MensagemDaFalha([&] { ConferirDadosCancelamento(QStringLiteral("OUTRA"), venda, TPedidoFiscal{}); }),
              QStringLiteral("Dados de outra venda no cancelamento"));

    QStringList estornados;
    const TAcaoPagamento estornar = [&](const TPagamentoVenda& p) { estornados << p.ID; };
    // The sale has no link yet, so the data on the screen cannot be trusted to describe this
    // request and the reversal is refused.
    EXPECT_EQ(MensagemDaFalha([&] { EstornarSiTefVendaVinculada(venda, venda.ID, Pedido, estornar); }),
              QStringLiteral("A venda mudou; atualize os dados do cancelamento"));
    venda.IDCancelamentoFiscal = Pedido;
    // s2 and s3 are copied before s1 receives its state, so each of them needs its own id and
    // state set below.
    TPagamentoVenda s1 = Teste::Pagamento(QStringLiteral("S1"), mpSiTef, "1"), s2 = s1, s3 = s1;
    s1.Estado = epAprovado;
    s2.ID = QStringLiteral("S2");
    s2.Estado = epCancelamentoPendente;
    s3.ID = QStringLiteral("S3");
    s3.Estado = epCancelado;
    venda.Pagamentos << s1 << s2 << s3;
    EstornarSiTefVendaVinculada(venda, venda.ID, Pedido, estornar);
    // S1 is approved and S2 has a reversal still pending, so both are handled, in list order. S3
    // is already cancelled, and the cash and POS payments of the sale are left alone.
    EXPECT_EQ(estornados, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));
    // The sale is linked, but to a different request from the one the screen holds, which counts
    // as outdated data.
    EXPECT_EQ(MensagemDaFalha([&] { EstornarSiTefVendaVinculada(venda, venda.ID, OutroPedido, estornar); }),
              QStringLiteral("A venda mudou; atualize os dados do cancelamento"));
    // Reprinting needs both conditions: the payment cancelled and the second argument true. The
    // two lines below remove one condition at a time.
    EXPECT_TRUE(PodeReimprimirEstornoSiTef(s3, true));
    EXPECT_FALSE(PodeReimprimirEstornoSiTef(s3, false));
    EXPECT_FALSE(PodeReimprimirEstornoSiTef(s1, true));
}

// Checks the order in which the screen's callbacks are driven, with plain lambdas in place of the
// coordinator and the payment register.
TEST(DecisoesTelaCancelamento, ProcessamentoDirigidoPelaTela) {
    TDadosVenda venda = Teste::VendaVazia();
    venda.Estado = TEstadoVenda::evConcluida;
    TPagamentoVenda sitef = Teste::Pagamento(QStringLiteral("S"), mpSiTef, "10"),
                    dinheiro = Teste::Pagamento(QStringLiteral("D"), mpDinheiro, "10"),
                    pix = Teste::Pagamento(QStringLiteral("P"), mpPixManual, "10");
    sitef.Estado = epAprovado;
    dinheiro.Estado = epAprovado;
    pix.Estado = epCancelamentoPendente;
    // One payment for each path: SiTef still approved, cash approved but not yet requested, and
    // manual Pix whose refund is already pending.
    venda.Pagamentos = {sitef, dinheiro, pix};
    // The two states differ in a single respect: only SOLICITADO makes the routine load the sale
    // and reverse SiTef before processing.
    for (const char* estado : {"SOLICITADO", "DESCONHECIDO"}) {
        SCOPED_TRACE(estado);
        // Each callback appends its name and payment id, so the joined list is the exact sequence
        // of calls.
        QStringList passos;
        int processamentos = 0;
        const auto processar = [&] {
            TResultadoCancelamentoVenda r;
            r.Fiscal.Estado = QStringLiteral("CONFIRMADO");
            // The increment happens here, so the error two lines below already sees the number of
            // the current pass. The first pass leaves payments pending and the second concludes.
            r.Situacao = ++processamentos == 1 ? cvPagamentosPendentes : cvConcluido;
            // The payments after processing are taken from this sale, where their states are the
            // initial ones.
            r.Venda = venda;
            r.ErroImpressao = processamentos == 1 ? QStringLiteral("Configure a impressora DANFE") : QString();
            passos << QStringLiteral("processar");
            return r;
        };
        const TResultadoCancelamentoVenda r = ProcessarPedidoCancelamento(
            QString::fromLatin1(estado),
            [&] {
                passos << QStringLiteral("carregar");
                return venda;
            },
            [&](const TPagamentoVenda& p) { passos << QStringLiteral("estornar ") + p.ID; }, processar,
            [&](const TPagamentoVenda& p) { passos << QStringLiteral("solicitar ") + p.ID; },
            [&](const TPagamentoVenda& p) { passos << QStringLiteral("confirmar ") + p.ID; });
        const QString inicio = QByteArray(estado) == "SOLICITADO" ? QStringLiteral("carregar|estornar S|") : QString();
        // D is approved, so it is requested and then confirmed. P is already pending, so it goes
        // straight to confirmation. Processing runs again afterwards to conclude the cancellation
        // with the payments settled.
        EXPECT_EQ(passos.join(u'|'),
                  inicio + QStringLiteral("processar|solicitar D|confirmar D|confirmar P|processar"));
        EXPECT_EQ(r.Situacao, cvConcluido);
        // The second pass returns no printing error, yet the one from the first pass must reach
        // the user, so the final result has to carry it over.
        EXPECT_EQ(r.ErroImpressao, QStringLiteral("Configure a impressora DANFE"));
    }
}

} // namespace
} // namespace Kestro::PDV::Cancelamento
