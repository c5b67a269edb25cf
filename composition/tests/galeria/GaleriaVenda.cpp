// The checkout window, the sale's dialogs and the payment screen.
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include "checkout/TelaAberturaVenda.h"
#include "checkout/TelaCapturaDadosPOS.h"
#include "checkout/TelaCupomContaReceber.h"
#include "checkout/TelaEstornoSiTef.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/entrada/ItemSelecionadoCheckout.h"
#include "checkout/entrada/TelaAjusteLeitura.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "checkout/entrada/TelaBuscaProduto.h"
#include "checkout/entrada/TelaItensVendidos.h"
#include "checkout/entrada/TelaProdutoGrade.h"
#include "checkout/fechamento/PixBRCode.h"
#include "checkout/origens/TelasBuscaOrigem.h"
#include "composition/tests/galeria/Galeria.h"
#include "foundation/commercial/ComercialModelos.h"
#include "sale/lookup/ConsultaProdutoFireDAC.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Galeria {

using namespace Apresentacao;
using Vendas::TFrmClienteBusca;
using Vendas::TFrmProdutoBusca;
using Vendas::TFrmProdutoGrade;

namespace {

// The register of the gallery's shop: customers, a product with sizes and colours.
void Cadastros(TAmbienteGaleria& a) {
    // The flag lives with the shared resources and not in a local static, so it lasts as long as
    // the database it describes. Several windows call this function, in both screen rounds, and
    // only the first call inserts.
    bool& feitos = a.Recurso<bool>(QStringLiteral("cadastros"), [] { return std::make_shared<bool>(false); });
    if (feitos) return;
    // Set before the inserts: if one of them throws, later calls return at once and do not repeat
    // the rows already written.
    feitos = true;
    a.Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, SITUACAO, ENDERECO, BAIRRO, CIDADE, UF) "
                         "values (1, 'MARIA APARECIDA DOS SANTOS', '52998224725', 'L', 'RUA DAS FLORES, 120', "
                         "'CENTRO', 'FLORIANOPOLIS', 'SC')"));
    // Differs from the first customer on purpose of display: another SITUACAO, a CNPJ in place of
    // a CPF, and no address, so the search shows an incomplete record too.
    a.Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, SITUACAO) values "
                         "(2, 'MERCEARIA SAO JOSE LTDA', '11222333000181', 'B')"));
    // Id 40 is repeated in the rows of TB_PRODUTO_GRADE below and in the TFrmProdutoGrade entry,
    // and must stay equal in the three places.
    a.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) values "
                         "(40, 'CAMISETA ALGODAO BASICA', 'UN', 39.90, 20)"));
    // Only the first element names the tuple type, and the others take it. In the text, arg(grade)
    // fills %1 and the next arg fills %2 and %3 together, so the first row becomes (401, 40,
    // 'AZUL', 'P', 7).
    for (const auto& [grade, cor, tamanho] : {std::tuple{401, "AZUL", "P"}, {402, "AZUL", "M"}, {403, "BRANCA", "G"}})
        a.Sql(QStringLiteral("insert into TB_PRODUTO_GRADE (ID_GRADE, ID_PRODUTO, COR, TAMANHO, QT_ESTOQUE) values "
                             "(%1, 40, '%2', '%3', 7)")
                  .arg(grade)
                  .arg(QLatin1String(cor), QLatin1String(tamanho)));
}

// Recovers the sale from the service on each call and turns it into coupon lines, so a window that
// asks again sees the sale as it is then.
QList<Vendas::TLinhaItemCupom> Itens(TAmbienteGaleria& a) {
    return Vendas::LinhasItensCupom(a.Checkout.Servico->Recuperar(a.Venda()));
}

// Makes a new query object on each call, on the connection the checkout uses for sales. Who keeps
// the returned pointer decides how long it lives.
std::shared_ptr<Vendas::TConsultaProdutoFireDAC> ConsultaProdutos(TAmbienteGaleria& a) {
    return std::make_shared<Vendas::TConsultaProdutoFireDAC>(a.Checkout.ConexaoVendas);
}

// Builds no window: it hands over the checkout window the environment already opened. The picture
// is then a plain grab, because window and background are the same.
TJanelaGaleria JanelaPrincipal() {
    return {QStringLiteral("TFrmKestroVevUVU"), QStringLiteral("The checkout window"),
            QStringLiteral("The program's window, maximised, with a sale in progress."),
            [](TAmbienteGaleria& a, const TExibida& exibida) { exibida(a.Tela(), QString()); }};
}

// The payment screen over the checkout window's item area, at its payment page.
TJanelaGaleria Pagamento() {
    // The payment screen does not stand alone: it is fitted into the checkout window, over the
    // area measured below, and then moved on from its first page if needed.
    return Janela<TFrmCupomFechamento>(
        QStringLiteral("Payment (F12 with items)"), QStringLiteral("F12 on a sale with items, then F12 again."),
        [](TAmbienteGaleria& a) {
            auto tela = std::make_unique<TFrmCupomFechamento>(a.Dono(), a.Checkout.ContextoFechamento());
            // The three panels are found by object name and used unchecked, so renaming one in the
            // checkout window breaks this entry.
            QWidget* geral = a.Tela()->findChild<QWidget*>(QStringLiteral("pnlGeral"));
            QWidget* direita = a.Tela()->findChild<QWidget*>(QStringLiteral("pnlDireita"));
            QWidget* barra = a.Tela()->findChild<QWidget*>(QStringLiteral("pnlBarraStatus"));
            // Panels may be nested at different depths, so their corners are mapped to the
            // checkout window, whose coordinates Integrar receives.
            const QPoint origem = geral->mapTo(a.Tela(), QPoint(0, 0));
            // The first x to the right of the right-hand panel, so the screen covers that panel as
            // well.
            const int limite = direita->mapTo(a.Tela(), QPoint(0, 0)).x() + direita->width();
            // Leaves a gap of 10 pixels above the status bar.
            const int base = barra->mapTo(a.Tela(), QPoint(0, 0)).y() - 10;
            // QRect built from two points includes the second one, hence the 1 taken off each
            // side. With an origin of (0, 60), limite 1366 and base 700, the corner is (1365, 699)
            // and the area measures 1366 x 640.
            tela->Integrar(
                a.Tela(), QRect(origem, QPoint(limite - 1, base - 1)),
                [](const QString&, bool) {
                    // A fixed answer that releases the sale, so the window needs no fiscal service
                    // behind it.
                    return Vendas::TResultadoFiscalCheckout{Vendas::fcLiberado, QStringLiteral("Venda concluida.")};
                },
                [](const QString&) { return Vendas::TResultadoFiscalCheckout{}; }, [] {}, false);
            return tela;
        },
        [](TFrmCupomFechamento& t) {
            // Pressed only while the screen is still on its opening page. If it already went on by
            // itself, another F12 would act on the payment page.
            if (t.Pagina() == Vendas::TPaginaFechamento::pfInicio) Mensagens::Teste::Tecla(&t, Qt::Key_F12);
        });
}

} // namespace

// An entry gives the road, the way to the window and a lambda that builds it. Some add a second
// lambda that works on the built window, to fill fields or press keys so that the picture shows it
// in use. Actions that would alter the sale are empty, as the same sale serves the later windows
// and the second screen.
QList<TJanelaGaleria> JanelasVenda() {
    const QString venda = QStringLiteral("A sale (F12 and the items)");
    return {
        JanelaPrincipal(),
        Janela<TFrmCupomAbertura>(
            venda, QStringLiteral("F12 with no sale open."),
            [](TAmbienteGaleria& a) {
                // The customers are inserted before the window is built, so they are there if it
                // looks one up.
                Cadastros(a);
                return std::make_unique<TFrmCupomAbertura>(a.Dono(), a.Checkout.ContextoAbertura());
            },
            [](TFrmCupomAbertura& t) {
                // Typed straight into the fields, as the window opens without a customer of its
                // own to show.
                t.edtNOME->setText(QStringLiteral("JOAO CARLOS PEREIRA"));
                t.edtCPF_CNPJ->setText(QStringLiteral("529.982.247-25"));
            }),
        Janela<TFrmProdutoBusca>(
            venda, QStringLiteral("F3 (\"Produto\") while typing items."),
            [](TAmbienteGaleria& a) {
                // The context holds the query by shared pointer, which keeps it alive after this
                // lambda returns.
                Vendas::TContextoBuscaProduto c;
                c.Consulta = ConsultaProdutos(a);
                return std::make_unique<TFrmProdutoBusca>(a.Dono(), c);
            },
            [](TFrmProdutoBusca& t) {
                // Keys go to the child that has the focus, or to the window when none has. The
                // focus is read again for Return, because typing may have moved it.
                QTest::keyClicks(t.focusWidget() ? t.focusWidget() : &t, QStringLiteral("A"));
                QTest::keyClick(t.focusWidget() ? t.focusWidget() : &t, Qt::Key_Return);
            }),
        Janela<TFrmProdutoGrade>(venda, QStringLiteral("A product sold by size and colour, typed or chosen."),
                                 [](TAmbienteGaleria& a) {
                                     Cadastros(a);
                                     // This window is given the query object itself and not a
                                     // shared pointer, so the query is stored among the shared
                                     // resources. As a local it would be destroyed when the lambda
                                     // returns, with the window still open.
                                     auto& consulta = a.Recurso<Vendas::TConsultaProdutoFireDAC>(
                                         QStringLiteral("consulta-grade"), [&a] { return ConsultaProdutos(a); });
                                     // Product 40 is the one Cadastros registers with three
                                     // combinations of colour and size. The description is passed
                                     // separately and repeats the registered one.
                                     return std::make_unique<TFrmProdutoGrade>(
                                         a.Dono(), consulta, 40, QStringLiteral("CAMISETA ALGODAO BASICA"));
                                 }),
        Janela<TFrmProdutoDesconto>(venda, QStringLiteral("\"Desconto na leitura\" in the item menu."),
                                    [](TAmbienteGaleria& a) {
                                        return std::make_unique<TFrmProdutoDesconto>(a.Dono(),
                                                                                     Comercial::CriarDescontoComercial());
                                    }),
        Janela<TFrmProdutoAcrescimo>(venda, QStringLiteral("\"Acréscimo na leitura\" in the item menu."),
                                     [](TAmbienteGaleria& a) {
                                         return std::make_unique<TFrmProdutoAcrescimo>(
                                             a.Dono(), Comercial::CriarAcrescimoComercial());
                                     }),
        Janela<TFrmObservacaoItem>(venda, QStringLiteral("The note of an item, when the product asks for one."),
                                   [](TAmbienteGaleria& a) { return std::make_unique<TFrmObservacaoItem>(a.Dono()); }),
        Janela<TFrmClienteBusca>(venda, QStringLiteral("F4 (\"Cliente\"), or \"Procurar cliente\" when opening a sale."),
                                 [](TAmbienteGaleria& a) {
                                     // The search reads the customers from the environment's own
                                     // connection, so they must be registered first.
                                     Cadastros(a);
                                     return std::make_unique<TFrmClienteBusca>(a.Dono(), a.Conexao());
                                 }),
        Janela<TFrmDescontoItemVendido>(
            venda, QStringLiteral("F1 > \"Item\" (Alt+F10) > \"Desconto no item vendido\" (F6)."),
            [](TAmbienteGaleria& a) {
                // The callbacks capture the environment by reference. That holds because the
                // environment lives for the whole round of a screen, longer than a window opened
                // in it.
                TContextoDescontoItemVendido c;
                c.ItensCupom = [&a] { return Itens(a); };
                c.VendaSelecionada = [&a] { return a.Venda(); };
                c.RecuperarVenda = [&a](const QString& v) { return a.Checkout.Servico->Recuperar(v); };
                // Takes the adjustment and drops it, so confirming a discount here would leave the
                // sale's totals as they are.
                c.DefinirAjuste = [](const QString&, const QString&, const QString&, int32_t, Currency, Currency) {};
                c.Desconto = Comercial::CriarDescontoComercial();
                c.Acrescimo = Comercial::CriarAcrescimoComercial();
                c.AtualizarVenda = [] {};
                return std::make_unique<TFrmDescontoItemVendido>(a.Dono(), c);
            }),
        Janela<TFrmCupomItemCancelar>(venda, QStringLiteral("Ctrl+R: \"Cancelar item\"."),
                                      [](TAmbienteGaleria& a) {
                                          // Reads the real items of the sale, including the
                                          // cancelled one, but its Cancelar does nothing, so the
                                          // items stay as they were for the windows that follow.
                                          TContextoTelaCancelarItem c;
                                          c.ItensCupom = [&a] { return Itens(a); };
                                          c.VendaSelecionada = [&a] { return a.Venda(); };
                                          c.Autorizar = [] { return true; };
                                          c.Cancelar = [](const QString&, int, int32_t) {};
                                          c.AtualizarVenda = [] {};
                                          return std::make_unique<TFrmCupomItemCancelar>(a.Dono(), c);
                                      }),
        Janela<TFrmDAVBusca>(venda, QStringLiteral("F1 > \"Registrar DAV\"."),
                             [](TAmbienteGaleria& a) {
                                 TContextoBuscaDAV c;
                                 // The period is ignored. The rows come from constants selected
                                 // from RDB$DATABASE, Firebird's system table with a single row,
                                 // so one select gives one row and no DAV has to be registered.
                                 // The first select names the columns for both.
                                 c.AbrirDAVsLiberados = [&a](const QDate&, const QDate&) {
                                     return a.Registros(QStringLiteral(
                                         "select 41 as ID_DAV, 152.37 as VL_TOTAL, 1 as ID_CLIENTE, "
                                         "'MARIA APARECIDA DOS SANTOS' as CLIENTE_NOME, '52998224725' as "
                                         "CLIENTE_CPF_CNPJ, 'N' as IMPRESSO from RDB$DATABASE union all "
                                         "select 42, 18.90, null, null, null, 'S' from RDB$DATABASE"));
                                 };
                                 // The same text for any DAV, whatever its IMPRESSO column says.
                                 c.EstadoImpressao = [](int) { return QStringLiteral("IMPRESSO"); };
                                 c.ValidarSupervisor = [] { return true; };
                                 c.Imprimir = [](int, bool) {};
                                 return std::make_unique<TFrmDAVBusca>(a.Dono(), c);
                             }),
        Janela<TFrmPreVendaBusca>(venda, QStringLiteral("F11 (\"Pré-venda\")."),
                                  [](TAmbienteGaleria& a) {
                                      TContextoBuscaPreVenda c;
                                      // Made like the DAV rows: two constant selects joined by
                                      // union all. The second has null customer columns, so the
                                      // picture also shows a pre-sale without a customer.
                                      c.AbrirPendentes = [&a] {
                                          return a.Registros(QStringLiteral(
                                              "select 1207 as ID_PREVENDA, 89.70 as VL_TOTAL, 1 as ID_CLIENTE, "
                                              "'MARIA APARECIDA DOS SANTOS' as CLIENTE_NOME, '52998224725' as "
                                              "CLIENTE_CPF_CNPJ from RDB$DATABASE union all select 1208, 12.50, "
                                              "null, null, null from RDB$DATABASE"));
                                      };
                                      // Authorization is granted and the cancelling is empty, so
                                      // the window can go through its steps without changing
                                      // anything.
                                      c.Autorizar = [] { return true; };
                                      c.Cancelar = [](int) {};
                                      return std::make_unique<TFrmPreVendaBusca>(a.Dono(), c);
                                  }),
    };
}

// The road text must be the same as the one written in Pagamento(), or the payment screen would
// get a heading of its own on the gallery page.
QList<TJanelaGaleria> JanelasPagamento() {
    const QString pagamento = QStringLiteral("Payment (F12 with items)");
    return {
        Pagamento(),
        Janela<TFrmCupomFechamentoPix>(
            pagamento, QStringLiteral("F2 on the payment page, with a PIX form (the demonstration shop's second form)."),
            [](TAmbienteGaleria& a) {
                // The code is generated here from a key, a name, a city and the amount of 75.00,
                // so no payment provider is called. The amount is independent of the sale in
                // progress.
                return std::make_unique<TFrmCupomFechamentoPix>(
                    a.Dono(), Pagamentos::TPixBRCode::GeraPix(QStringLiteral("11222333000181"),
                                                               QStringLiteral("LOJA DEMONSTRACAO"),
                                                               QStringLiteral("SAO PAULO"), Currency::Parse(QStringLiteral("75.00"))));
            }),
        Janela<TFrmCupomContaReceber>(pagamento, QStringLiteral("A store-credit form on the payment page."),
                                      [](TAmbienteGaleria& a) {
                                          // One plan of three instalments with an interval of 30.
                                          // Against the total of 152.37 set below, three equal
                                          // parts are 50.79 each, with no cent left over.
                                          Pagamentos::TPlanoParcelamento plano;
                                          plano.ID = 1;
                                          plano.Descricao = QStringLiteral("3X SEM JUROS");
                                          plano.Quantidade = 3;
                                          plano.Intervalo = 30;
                                          auto tela = std::make_unique<TFrmCupomContaReceber>(
                                              a.Dono(), QList<Pagamentos::TPlanoParcelamento>{plano}, QString());
                                          // The total is not a constructor argument, so it is set
                                          // here, before the window is handed over to be shown.
                                          tela->SetValorTotal(Currency::Parse(QStringLiteral("152.37")));
                                          return tela;
                                      }),
        Janela<TFrmCapturaDadosPOS>(pagamento, QStringLiteral("A POS card form on the payment page."),
                                    [](TAmbienteGaleria& a) {
                                        // The module pointer is copied into the lambda, which then
                                        // does not depend on this local or on the environment. A
                                        // new local query is made whenever the window asks for
                                        // one.
                                        auto* m = a.Checkout.Modulo;
                                        auto tela = std::make_unique<TFrmCapturaDadosPOS>(
                                            a.Dono(), [m] { return m->CriarConsultaLocal(); });
                                        // Amount and card type are given before the window is
                                        // shown, so it opens already prepared for a credit payment
                                        // of 152.37.
                                        tela->Preparar(Currency::Parse(QStringLiteral("152.37")), TTipoTEF::tefCredito, false, false);
                                        return tela;
                                    }),
        Janela<TFrmEstornoSiTefPagamento>(
            pagamento, QStringLiteral("Ctrl+Shift+E on the payment page: \"Estornar ou retomar estorno SiTef...\"."),
            [](TAmbienteGaleria& a) {
                // The sale in payment with an approved card payment.
                Vendas::TVenda v(a.Checkout.Servico->Recuperar(a.Venda()));
                // Payments are started only from the editing state. A sale that is already past it
                // goes on as it is, so the entry works whichever state the recovered sale is in.
                if (v.Dados().Estado == Vendas::TEstadoVenda::evEmEdicao) v.IniciarPagamentos();
                // Adds the approved SiTef payment of 40.00 that the window needs in order to have
                // something to reverse.
                Vendas::Teste::Aprovar(v, Vendas::Teste::Pagamento(QStringLiteral("P-CARTAO"),
                                                                   Vendas::TMeioPagamentoVenda::mpSiTef, "40.00", 3));
                // Taken after the approval, so it includes the payment. The lambda below captures
                // this copy by value, because v and dados are gone by the time the window calls
                // it.
                const Vendas::TDadosVenda dados = v.Dados();
                // The reversal callback is empty and the authorization granted, so the window can
                // be used without reaching a card terminal.
                return std::make_unique<TFrmEstornoSiTefPagamento>(
                    a.Dono(), a.Venda(), [dados] { return dados; }, [] { return true; },
                    [](const QString&, const QString&) {});
            }),
    };
}

} // namespace Kestro::PDV::Galeria
