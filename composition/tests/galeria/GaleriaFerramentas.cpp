// The queries, the tools menu, the payment intermediaries, the EConf panel
// and the SiTef administrative menu.
#include "checkout/TelaClienteContaReceber.h"
#include "composition/tests/galeria/Galeria.h"
#include "econf/telas/TelaCriarPedidoEConf.h"
#include "econf/telas/TelaPainelEConf.h"
#include "fiscal_maintenance/telas/TelaAtualizarTabelaIBPT.h"
#include "foundation/database/Transacao.h"
#include "nfce/document/ValidadorDocumentos.h"
#include "payments/IntermediadoresFireDAC.h"
#include "payments/telas/TelaAdministracaoSiTef.h"
#include "payments/telas/TelaIntermediadores.h"
#include "payments/telas/TelaSelecionarIntermediador.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/database/BancoTeste.h"

namespace Kestro::PDV::Galeria {

using namespace Apresentacao;

namespace {

// The intermediaries of the gallery's terminal, in the real store.
Pagamentos::IIntermediadores& Intermediadores(TAmbienteGaleria& a) {
    // Two windows ask for this store, the list and the selection. Both use the same resource name,
    // so whichever is opened first brings the records in and the other finds the same store. The
    // result is a reference, and the environment stays the owner.
    return a.Recurso<Pagamentos::IIntermediadores>(QStringLiteral("intermediadores"), [&a] {
    auto repositorio = std::make_shared<Pagamentos::TIntermediadoresFireDAC>(
        a.Checkout.ConexaoVendas, [](const QString& c) { return Fiscal::NFe::ValidarCNPJouCPF(c); });
    // One record is filled and saved twice. What is not assigned again before the second save
    // carries over, so both intermediaries have the CNPJ 11222333000181, whose check digits are
    // valid for the ValidarCNPJouCPF rule handed to the repository.
    Pagamentos::TIntermediador i;
    i.Codigo = QStringLiteral("MPAGO");
    i.Nome = QStringLiteral("PLATAFORMA DE PAGAMENTOS DIGITAIS S.A.");
    i.CNPJ = QStringLiteral("11222333000181");
    i.IdentificacaoEstabelecimento = QStringLiteral("LOJA-0042-CENTRO");
    (void)repositorio->Salvar(i);
    i.Codigo = QStringLiteral("PIXBANCO");
    i.Nome = QStringLiteral("BANCO DO PIX");
    i.IdentificacaoEstabelecimento = QStringLiteral("7781");
    (void)repositorio->Salvar(i);
    // Recurso is asked for the interface, so the factory returns a pointer to it. The cast shares
    // ownership with the original pointer, and the concrete repository lives on after the local
    // variable is gone.
    return std::static_pointer_cast<Pagamentos::IIntermediadores>(repositorio);
    });
}

// The back office of the receivables: a customer with two open titles.
struct TRetaguarda {
    // Must be declared before Conexao: members are initialised in the order of declaration, and
    // the connection takes its parameters from this database. Destruction runs the other way
    // round, so the connection goes before the database it uses.
    Kestro::Teste::TBancoTeste Banco = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloRetaguarda());
    BancoDados::TConexao Conexao{Banco.Parametros()};
};

BancoDados::TConexao& Retaguarda(TAmbienteGaleria& a) {
    // Recurso keeps the whole TRetaguarda, and the caller gets a reference to the connection
    // inside it. The database and its connection therefore stay together for as long as the
    // resource exists.
    return a.Recurso<TRetaguarda>(QStringLiteral("retaguarda"), [] {
    auto r = std::make_shared<TRetaguarda>();
    BancoDados::TConexao* conexao = &r->Conexao;
    conexao->Abrir();
    // The customer and both titles go in under one transaction, confirmed before the resource is
    // handed out, so the window does not meet a customer without titles.
    BancoDados::TTransacao tx = conexao->IniciarTransacao();
    const QDate hoje = QDate::currentDate();
    tx.Executar(QStringLiteral("insert into TBCLIENTE (CLI_IDCLIENTE, CLI_SITUACAO, CLI_NOMEFANTASIA, CLI_CNPJCPF) "
                               "values (1, 'A', 'MARIA APARECIDA DOS SANTOS', '52998224725')"));
    // Title 1001 fell due yesterday and 1002 falls due in 29 days. Both were issued 31 days ago,
    // which makes terms of 30 and 60 days. The dates count from today, so there is one overdue and
    // one open title whenever the gallery runs. In the text below, each arg call fills the lowest
    // markers left, so the calls must follow the order %1 to %5.
    for (const auto& [id, parcela, vencimento, valor] :
         {std::tuple{1001, 1, -1, "100"}, std::tuple{1002, 2, 29, "100"}})
        tx.Executar(QStringLiteral("insert into TBCONTAR (REC_IDRECEBER, REC_IDCLIENTE, REC_SITUACAO, REC_DTEMISSAO, "
                                   "REC_DTVENCIMENTO, REC_NUMDOCUMENTO, REC_PARCNUMERO, REC_PARCQUANTIDADE, REC_VALOR, "
                                   "REC_TPJURO, REC_TPTAXAJURO, REC_VLRJURO) values (%1, 1, 'A', '%2', '%3', 'NF-10', "
                                   "%4, 2, %5, 'P', 'M', 1)")
                        .arg(id)
                        .arg(hoje.addDays(-31).toString(Qt::ISODate), hoje.addDays(vencimento).toString(Qt::ISODate))
                        .arg(parcela)
                        .arg(QLatin1String(valor)));
    tx.Confirmar();
    return r;
    }).Conexao;
}

// Answers for the checkout in place of its dialogs and devices: the day is open, the operator is
// known, authorisation is given, and the drawer and customer actions do nothing. The first call
// also creates the back office database, through Retaguarda.
Pagamentos::TContextoTelaContasReceber ContextoContasReceber(TAmbienteGaleria& a) {
    Pagamentos::TContextoTelaContasReceber c;
    c.ConexaoRetaguarda = &Retaguarda(a);
    // The same ID as the customer inserted by Retaguarda. Another number would find none of the
    // titles written there.
    c.SelecionarCliente = [](QWidget*) { return 1; };
    c.LimparCliente = [] {};
    c.ConsultarPendentes = [](int) { return QList<Caixa::TOperacaoCaixa>(); };
    c.Autorizar = [] { return true; };
    c.AbrirGaveta = [] {};
    c.DiaAberto = [] { return true; };
    c.OperadorInformado = [] { return true; };
    c.ColunasRecibo = [] { return 48; };
    c.DescreverOperador = [] { return QStringLiteral("OPERADOR 7"); };
    // The lambda below copies this plain pointer and does not own the object, so the checkout of
    // the environment must outlive the window that receives the context.
    auto* caixa = a.Checkout.Caixa.get();
    // The screen supplies just the ID; the type of operation is fixed here as a receipt from a
    // customer.
    c.NovoPedido = [caixa](const QString& id) { return caixa->NovoPedido(Caixa::TTipoOperacaoCaixa::ocRecebimentoCliente, id); };
    return c;
}

// The two rows of the panel differ in ID, state and diagnosis. Key, protocol and event time are
// the same in both, because they are fixed here.
Fiscal::TResumoPainelEConf PedidoEConf(const char* id, const char* estado, const char* diagnostico) {
    Fiscal::TResumoPainelEConf r;
    r.ID = QString::fromLatin1(id);
    r.Chave = QStringLiteral("35261211222333000181650010000000011869572190");
    r.Estado = QString::fromLatin1(estado);
    r.Protocolo = QStringLiteral("135260000000001");
    r.Diagnostico = QString::fromLatin1(diagnostico);
    // Turns the time into a day count with the time of day as fraction, counted from 1899-12-30:
    // milliseconds divided by 86400000 give days since 1970-01-01, which is day 25569 on that
    // scale. On a machine set to UTC, 2026-12-28 08:42 gives 20815.3625 + 25569 = 46384.3625.
    // Elsewhere the result moves by the zone's offset, since the milliseconds are counted in UTC.
    r.DataEvento = QDateTime(QDate(2026, 12, 28), QTime(8, 42)).toMSecsSinceEpoch() / 86400000.0 + 25569.0;
    r.Integro = true;
    return r;
}

} // namespace

// The factories run later, when an environment is given to them, so the databases and stores above
// are not touched while this list is built.
QList<TJanelaGaleria> JanelasFerramentas() {
    const QString consultas = QStringLiteral("Queries (F1)");
    const QString ferramentas = QStringLiteral("Tools (F1 > \"Ferramentas\", Alt+F8)");
    const QString tef = QStringLiteral("SiTef (F1 > \"Menu administrativo TEF\")");
    return {
        Janela<Pagamentos::TFrmClienteContaReceber>(
            consultas, QStringLiteral("\"Contas a Receber de Cliente\", after the customer search."),
            [](TAmbienteGaleria& a) {
                auto tela =
                    std::make_unique<Pagamentos::TFrmClienteContaReceber>(a.Dono(), ContextoContasReceber(a));
                // As ShowContaReceberCliente opens it.
                tela->ConfigurarJanelaBusca();
                // Selects the customer directly, as if the search had already returned it. The
                // number must stay equal to the one inserted by Retaguarda.
                tela->SetIdCliente(1);
                return tela;
            }),
        Janela<Pagamentos::TFrmClienteContaReceberPagamento>(
            consultas, QStringLiteral("\"Receber\" on the customer's titles."),
            [](TAmbienteGaleria& a) {
                Pagamentos::TContextoPagamentoContaCliente c;
                // The payment window works on the environment's own connection, not on the back
                // office one that holds the titles.
                c.Conexao = &a.Conexao();
                c.ConsultarUFEmpresa = [] { return QStringLiteral("SC"); };
                auto tela = std::make_unique<Pagamentos::TFrmClienteContaReceberPagamento>(a.Dono(), c);
                // The amount is given directly and is not added up from the titles, whose face
                // values come to 200.00. This window can therefore be opened without creating the
                // back office.
                tela->SetValorAReceber(Currency::Parse(QStringLiteral("201.00")));
                return tela;
            }),
        Janela<Fiscal::TFrmAtualizarTabelaIBPT>(
            ferramentas, QStringLiteral("F3: \"Atualizar tabela IBPT\"."),
            [](TAmbienteGaleria& a) {
                // The first function returns an empty table, and the second ignores both its data
                // and the callbacks for start and progress, so nothing is downloaded or written.
                return std::make_unique<Fiscal::TFrmAtualizarTabelaIBPT>(
                    a.Dono(), [](const std::function<void()>&) { return Fiscal::TDadosTabelaIBPT{}; },
                    [](const Fiscal::TDadosTabelaIBPT&, const Fiscal::TIniciarGravacaoIBPT&,
                       const Fiscal::TAvancarGravacaoIBPT&) {});
            }),
        Janela<Pagamentos::TFrmIntermediadores>(ferramentas, QStringLiteral("F5: \"Intermediadores de pagamento\"."),
                                                [](TAmbienteGaleria& a) {
                                                    return std::make_unique<Pagamentos::TFrmIntermediadores>(
                                                        a.Dono(), &Intermediadores(a));
                                                }),
        Janela<Pagamentos::TFrmSelecionarIntermediador>(
            QStringLiteral("Payment (F12 with items)"),
            QStringLiteral("A PIX, card or POS payment in a state that asks for the intermediary."),
            [](TAmbienteGaleria& a) {
                // Uses the store of the list window, so the choice is between the same two
                // intermediaries. The last argument is the finished text of the payment, not an
                // amount to be formatted.
                return std::make_unique<Pagamentos::TFrmSelecionarIntermediador>(
                    a.Dono(), &Intermediadores(a), Pagamentos::TFrmSelecionarIntermediador::TAvisar{},
                    QStringLiteral("Pagamento PIX de R$ 75,00"));
            }),
        Janela<Fiscal::TFrmPainelEConf>(
            ferramentas, QStringLiteral("F6: \"Analisar conciliacao financeira (EConf)\"."),
            [](TAmbienteGaleria& a) {
                // Only the first function has content: a registered order without a diagnosis and
                // a pending one with a message, so that both looks appear in one picture.
                return std::make_unique<Fiscal::TFrmPainelEConf>(
                    a.Dono(),
                    [] {
                        return QList<Fiscal::TResumoPainelEConf>{
                            PedidoEConf("7A0C2F4E-1B2D-4C3E-9F00-000000000001", "REGISTRADO", ""),
                            PedidoEConf("7A0C2F4E-1B2D-4C3E-9F00-000000000002", "PENDENTE",
                                        "Aguardando o envio do evento a SEFAZ.")};
                    },
                    [](const QString&, bool) { return QString(); }, [] { return QString(); },
                    [](const QString&, bool) { return QString(); });
            }),
        Janela<Fiscal::TFrmCriarPedidoEConf>(
            ferramentas, QStringLiteral("\"Novo pedido\" on the EConf panel."),
            [](TAmbienteGaleria& a) {
                // The draft comes back with default values whatever is asked for, and the second
                // function returns the order exactly as it received it, without storing it.
                return std::make_unique<Fiscal::TFrmCriarPedidoEConf>(
                    a.Dono(), [](const QString&) { return Fiscal::TRascunhoPedidoEConf{}; },
                    [](const Fiscal::TPedidoEConf& p) { return p; });
            }),
        Janela<TFrmAdministracaoSiTef>(
            tef, QStringLiteral("The administrative operations of the card terminal and their copies."),
            [](TAmbienteGaleria& a) {
                TOperacoesTelaAdministracaoSiTef o;
                // Builds the same concluded operation at every call. The actions below do nothing,
                // so the list looks the same however often the screen asks for it again.
                o.Consultar = [] {
                    TEF::TAdministracaoSiTef adm;
                    adm.Pedido.ID = QStringLiteral("3F2504E0-4F89-11D3-9A0C-0305E82C3301");
                    adm.Pedido.CNPJ = QStringLiteral("11222333000181");
                    adm.Pedido.Terminal = 7;
                    adm.Pedido.Operador = 7;
                    adm.Estado = TEF::asConcluida;
                    adm.CriadaEm = QDateTime(QDate(2026, 3, 20), QTime(9, 12));
                    return QList<TEF::TAdministracaoSiTef>{adm};
                };
                // No copies for any operation, so the part of the screen that lists them has no
                // rows.
                o.ConsultarVias = [](const QString&) { return QList<TEF::TViaAdministracaoSiTef>(); };
                o.Nova = [] {};
                o.Recuperar = [](const QString&) {};
                o.Imprimir = [](const QString&, int, bool) {};
                return std::make_unique<TFrmAdministracaoSiTef>(a.Dono(), o);
            }),
    };
}

} // namespace Kestro::PDV::Galeria
