// The customer receivables reached by F6 on the checkout window, over the
// terminal's test database and a back-office one: today's interest and
// discounts, the payment dialog, a receipt whose proof failed resumed once
// and printed, never registered twice; and the rules of a title.
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "cash/ImpressoraCaixa.h"
#include "checkout/ContasReceberCliente.h"
#include "checkout/TelaClienteContaReceber.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "checkout/acoes/AcoesTelaPrincipal.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/TelaMensagemEntrada.h"
#include "printing/PosPrinter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/backoffice/RetaguardaTeste.h"
#include "testsupport/printing/PerifericoTeste.h"

namespace Kestro::PDV::Apresentacao::Teste {
namespace {

using Kestro::Mensagens::TfrmMensagemVCL;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::Tecla;
using Pagamentos::TFrmClienteContaReceber;
using Pagamentos::TFrmClienteContaReceberPagamento;
using Pagamentos::TTituloReceber;

// Title and texts of a message window, each followed by "|".
QString TextoMensagem(QWidget* janela) {
    QString t;
    for (auto* l : janela->findChildren<QLabel*>())
        if (!l->text().isEmpty()) t += l->text() + u'|';
    return t;
}

// Gives the affirmative answer of a message window. Without a primary button nothing is clicked
// and the window stays open.
void Responder(QWidget* janela) {
    if (auto* b = janela->findChild<QPushButton*>(QStringLiteral("btnPrimario"))) b->click();
}

// Dates count from today, so a title stays overdue or not yet due whatever day the tests run:
// Dia(-1) is yesterday, Dia(10) is ten days ahead.
QString Dia(int deslocamento) { return QDate::currentDate().addDays(deslocamento).toString(Qt::ISODate); }

// Joins the two databases with a real printer driver whose port each test may choose. The
// terminal's database belongs to FAmbiente and is read through Valor; the back office one is
// FRetaguarda, filled through Ret and read by the dialogs through FRet.
class ContasReceberCliente : public Kestro::Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        FAmbiente = std::make_unique<TTelaPrincipalTeste>();
        // Change is allowed up to 20, which covers the 4,00 and the 10,00 that the tests produce.
        FAmbiente->Sql(QStringLiteral("update TB_FINALIZADORA set PERMITIR_TROCO = 'S', VL_MAXIMO_TROCO = 20"));
        FAmbiente->Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, SITUACAO) values "
                                      "(1, 'MARIA SILVA', '52998224725', 'L')"));
        // Ret opens a connection of its own for each statement, while FRet stays open and is the
        // one lent to the receivables dialog.
        FRetaguarda = Kestro::Teste::TBancoTeste::Novo(Kestro::Teste::ModeloRetaguarda());
        FRet = std::make_unique<BancoDados::TConexao>(FRetaguarda.Parametros());
        Ret(QStringLiteral("insert into TBCLIENTE (CLI_IDCLIENTE, CLI_SITUACAO, CLI_NOMEFANTASIA, CLI_CNPJCPF) values "
                           "(1, 'A', 'MARIA FANTASIA', '52998224725')"));
        // Due yesterday at 1 % a month, compound: one period. Not yet due, 5.00 off until its discount date.
        Ret(QStringLiteral("insert into TBCONTAR (REC_IDRECEBER, REC_IDCLIENTE, REC_SITUACAO, REC_DTEMISSAO, "
                           "REC_DTVENCIMENTO, REC_NUMDOCUMENTO, REC_PARCNUMERO, REC_PARCQUANTIDADE, REC_VALOR, "
                           "REC_TPJURO, REC_TPTAXAJURO, REC_VLRJURO) values (1001, 1, 'A', '%1', '%2', 'NF-10', 1, 2, "
                           "100, 'P', 'M', 1)")
                .arg(Dia(-31), Dia(-1)));
        // This title comes to 50 - 5 = 45 and the overdue one to 100 + 1 = 101, together the
        // 146,00 that the receipt test expects as the total.
        Ret(QStringLiteral("insert into TBCONTAR (REC_IDRECEBER, REC_IDCLIENTE, REC_SITUACAO, REC_DTEMISSAO, "
                           "REC_DTVENCIMENTO, REC_NUMDOCUMENTO, REC_PARCNUMERO, REC_PARCQUANTIDADE, REC_VALOR, "
                           "REC_TPDESCONTO, REC_VLRDESCONTO, REC_DTVENCDESCONTO) values (1002, 1, 'A', '%1', '%2', "
                           "'NF-10', 2, 2, 50, 'V', 5, '%3')")
                .arg(Dia(-31), Dia(10), Dia(5)));
        // Neither settled titles nor other customers' are listed.
        Ret(QStringLiteral("insert into TBCONTAR (REC_IDRECEBER, REC_IDCLIENTE, REC_SITUACAO, REC_VALOR) values "
                           "(1003, 1, 'L', 70)"));
        // Open, but of customer 2: it would appear as a third row if the customer were not
        // filtered.
        Ret(QStringLiteral("insert into TBCONTAR (REC_IDRECEBER, REC_IDCLIENTE, REC_SITUACAO, REC_VALOR) values "
                           "(1004, 2, 'A', 80)"));

        FImpressora = std::make_shared<Impressao::TKacPosPrinter>();
        FImpressora->SetModelo(Impressao::ppEscPosEpson);
        FImpressora->ControlePorta = true;
        FImpressora->LinhasEntreCupons = 0;
        // A simulated clock: waiting only advances the counter that the time reading returns, so
        // the printer's timeouts expire without real delay. The counter is shared because both
        // lambdas outlive SetUp.
        auto agora = std::make_shared<qint64>(0);
        FImpressora->Relogio.Esperar = [agora](int ms) { *agora += ms; };
        FImpressora->Relogio.AgoraMs = [agora] { return *agora; };
        // Starts from the dependencies already in use and changes the printer factory alone. The
        // new object is then assigned over the old one, so whoever points to FAmbiente->Caixa
        // reaches the new printer.
        Caixa::TDependenciasOperacoesCaixa d = FAmbiente->Caixa->Dependencias();
        // Each call makes a new adapter around the same FImpressora; a port set later by a test
        // therefore holds for every adapter.
        d.CriarImpressora = [this](int vias, bool tags) -> std::shared_ptr<Caixa::IImpressoraOperacoesCaixa> {
            return std::make_shared<Caixa::TImpressoraCaixaKac>(FImpressora, vias, tags);
        };
        *FAmbiente->Caixa = Caixa::TMovimentacoesCaixaPDV(d);

        FAmbiente->AjustarRegistros = [this](TRegistrosTelaPrincipal& r) {
            auto* m = FAmbiente->Modulo;
            // The real search dialog runs here, so opening the receivables passes through it and a
            // test has to answer it.
            r.Catalogo.SelecionarCliente = [m](QWidget* dono, Vendas::TConsumidorVenda& c, QString& situacao) {
                return Vendas::TFrmClienteBusca::SelecionarCliente(dono, *m->ConexaoDatasets(), {}, c, situacao);
            };
            r.Financeiro.AbrirContasReceber = [this](QWidget* dono, const Pagamentos::TContextoTelaContasReceber& c) {
                // The context arrives as const, so a copy takes the back office connection and the
                // rest passes on as the window filled it.
                Pagamentos::TContextoTelaContasReceber copia = c;
                copia.ConexaoRetaguarda = FRet.get();
                TFrmClienteContaReceber::ShowContaReceberCliente(dono, copia);
            };
            // The dialog reads the payment means from the terminal's connection; the company's
            // state is fixed, so no company record is consulted.
            r.Financeiro.MostrarPagamento = [m](Currency valor, QWidget* dono) {
                Pagamentos::TContextoPagamentoContaCliente c;
                c.Conexao = m->ConexaoDatasets();
                c.ConsultarUFEmpresa = [] { return QStringLiteral("SC"); };
                return TFrmClienteContaReceberPagamento::ShowPagamento(valor, dono, c);
            };
        };
    }

    void TearDown() override {
        // The watcher's timer stops first, so it cannot fire while the windows are being
        // destroyed. The checkout window then goes before the environment it uses.
        FVigia.reset();
        FTela.reset();
        FAmbiente.reset();
        TesteComJanelas::TearDown();
    }

    // Kept out of SetUp because the tests that call the dialogs directly need no checkout window.
    TFrmKestroVevUVU& Mostrar() {
        FTela = FAmbiente->CriarTela();
        FTela->resize(1008, 690);
        FTela->show();
        QApplication::processEvents();
        FAcoes = new TAcoesTelaPrincipal(*FTela, {});
        FAcoes->Configurar();
        return *FTela;
    }

    void Ret(const QString& sql) {
        BancoDados::TConexao c = FRetaguarda.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        tx.Executar(sql);
        // Without the commit the row would stay invisible to FRet, which reads in another
        // connection.
        tx.Confirmar();
    }

    // First column of the first row in the terminal's database, without padding, or an empty text
    // when there is no row. A connection of its own means that only committed data is seen.
    QString Valor(const QString& sql) {
        BancoDados::TConexao c = FAmbiente->Conexao.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(sql);
        return r.Proximo() ? r.Texto(0).trimmed() : QString();
    }

    // F6 with the customer search confirmed on its first released customer.
    void AbrirContasReceber(TFrmKestroVevUVU& tela) {
        // The hook has to be in place before the trigger, which does not return until the search
        // and the receivables window have closed. Checks written after this call therefore see the
        // finished operation.
        AoAbrir<Vendas::TFrmClienteBusca>([](Vendas::TFrmClienteBusca* b) { Tecla(b, Qt::Key_F12); });
        tela.Acao(QStringLiteral("actContaReceberCliente"))->trigger();
    }

    // Message windows nobody waits for are answered and kept, so a failure shows instead of hanging.
    void VigiarMensagens() {
        FVigia = std::make_unique<QTimer>();
        QObject::connect(FVigia.get(), &QTimer::timeout, [this] {
            // While a test waits for a message of its own, the watcher must not answer it first
            // nor list it as unexpected.
            if (FEsperandoMensagem) return;
            if (auto* m = Kestro::Mensagens::Teste::JanelaVisivel<TfrmMensagemVCL>()) {
                FInesperadas << TextoMensagem(m);
                Responder(m);
            }
        });
        FVigia->start(200);
    }

    // The window must have a btnConfirmar; the result of the search is used without a check.
    static void Confirmar(QWidget* janela) {
        janela->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    }

    // Declared before FRet, so that on destruction the connection closes before its database goes.
    Kestro::Teste::TBancoTeste FRetaguarda;
    std::unique_ptr<BancoDados::TConexao> FRet;
    std::shared_ptr<Impressao::TKacPosPrinter> FImpressora;
    std::unique_ptr<TTelaPrincipalTeste> FAmbiente;
    std::unique_ptr<TFrmKestroVevUVU> FTela;
    TAcoesTelaPrincipal* FAcoes = nullptr;
    std::unique_ptr<QTimer> FVigia;
    bool FEsperandoMensagem = false;
    QStringList FInesperadas;
};

TEST_F(ContasReceberCliente, ReciboQueFalhouERetomadoUmaVezEImpresso) {
    TFrmKestroVevUVU& tela = Mostrar();
    VigiarMensagens();
    {
        // Serves only to obtain a port number; it is released when the block ends.
        Impressao::Teste::TImpressoraTcpTeste desligada;
        FImpressora->SetPorta(desligada.Porta());
    } // nobody listens there any more: the proof fails

    // Filled inside the dialog hooks and compared after the windows have closed, so a failed
    // comparison cannot leave a dialog open.
    QStringList linhas, rodape, troco;
    QString estadoAposFalha;
    bool receberDesabilitado = false, abertaAposFalha = false;
    int clienteNaTela = 0;
    AoAbrir<TFrmClienteContaReceber>([&](TFrmClienteContaReceber* c) {
        Kestro::Mensagens::Teste::SalvarCaptura(*c, QStringLiteral("contas-receber-cliente.png"));
        for (int l = 0; l < c->grdTitulos->rowCount(); ++l)
            linhas << c->grdTitulos->item(l, 0)->text() + u'|' + c->grdTitulos->item(l, 5)->text() + u'|' +
                          c->grdTitulos->item(l, 6)->text() + u'|' + c->grdTitulos->item(l, 7)->text();
        // Read while the window is open: the customer is on the checkout during the receipt and is
        // cleared only afterwards.
        clienteNaTela = FAmbiente->Modulo->Cliente()->Codigo();
        rodape << c->lblSelecionados->text();
        receberDesabilitado = !c->btnReceber->isEnabled();
        c->grdTitulos->selectRow(0);
        rodape << c->lblSelecionados->text();
        // Selecting the second row keeps the first one, so the footer counts two titles and the
        // total is 101 + 45.
        c->grdTitulos->selectRow(1);
        rodape << c->lblSelecionados->text() << c->lblTotalGeral->text();
        // Prepared before the receivables window is confirmed, since that click opens the payment
        // dialog and blocks until it closes.
        AoAbrir<TFrmClienteContaReceberPagamento>([&](TFrmClienteContaReceberPagamento* p) {
            EXPECT_EQ(p->edtFormaPagamento->currentText(), QStringLiteral("DINHEIRO"));
            EXPECT_EQ(p->edtValorPago->text(), QStringLiteral("146,00"));
            // 150,00 against 146,00 leaves 4,00 of change. The labels are read at once, so they
            // must follow the text without the field losing focus.
            p->edtValorPago->setText(QStringLiteral("150,00"));
            troco << p->lblTroco->text() << p->lblValorTroco->text();
            Confirmar(p);
        });
        Confirmar(c);
        // By now the payment is registered and the print attempt has failed; the window keeps the
        // state of that receipt and stays open.
        estadoAposFalha = c->EstadoRecibo();
        abertaAposFalha = c->isVisible();
        // The window has to be closed here, or AbrirContasReceber would not return.
        Tecla(c, Qt::Key_Escape);
    });
    AbrirContasReceber(tela);

    EXPECT_TRUE(FInesperadas.isEmpty()) << FInesperadas.join(u'\n').toStdString();
    EXPECT_EQ(linhas, (QStringList{QStringLiteral("1001|1,00|0,00|101,00"), QStringLiteral("1002|0,00|5,00|45,00")}));
    EXPECT_EQ(rodape, (QStringList{QStringLiteral("Nenhum título selecionado..."), QStringLiteral("1 título selecionado."),
                                   QStringLiteral("2 títulos selecionados."), QStringLiteral("146,00")}));
    EXPECT_TRUE(receberDesabilitado);
    EXPECT_EQ(troco, (QStringList{QStringLiteral("TROCO :"), QStringLiteral("4,00")}));
    // Whether the refused proof may have reached paper is the cash register's call.
    EXPECT_TRUE(estadoAposFalha == u"FALHOU" || estadoAposFalha == u"INCERTA") << estadoAposFalha.toStdString();
    EXPECT_EQ(clienteNaTela, 1);
    EXPECT_TRUE(abertaAposFalha);
    // The receipt is registered although its proof failed: registration does not depend on the
    // printer.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_CAIXA where TIPO = 'NF'")), QStringLiteral("1"));
    EXPECT_LT(FAmbiente->Modulo->Cliente()->Codigo(), 1); // the checkout's customer is cleared afterwards

    // Reopened with the printer back (its status proves the print): the pending receipt is offered, confirmed
    // and authorised, printed once.
    Impressao::Teste::TImpressoraTcpTeste impressora;
    // Must stay alive until the end of the test, because the bytes it received are examined last.
    Impressao::Teste::ResponderEpsonPronta(impressora);
    FImpressora->SetPorta(impressora.Porta());
    QString opcao, confirmacao;
    bool fechou = false;
    AoAbrir<TFrmClienteContaReceber>([&](TFrmClienteContaReceber* c) {
        EXPECT_TRUE(c->btnReceber->isEnabled()); // a pending receipt, nothing selected
        // Set before the click, because the message opens within it. It is lowered again just
        // before the answer, so a further message would count as unexpected.
        FEsperandoMensagem = true;
        // The windows open one inside the other: the receivables window, the choice of the
        // receipt, then the confirmation. Each hook is set before the click that opens its window.
        AoAbrir<TFrmMensagemEntradaPDV>([&](TFrmMensagemEntradaPDV* j) {
            opcao = j->findChild<QComboBox*>(QStringLiteral("cbOpcoes"))->currentText();
            AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
                confirmacao = TextoMensagem(m);
                FEsperandoMensagem = false;
                Responder(m);
            });
            Confirmar(j);
        });
        Confirmar(c);
        fechou = !c->isVisible();
        // Should the receipt fail again the window stays open; Escape lets the test go on and
        // report it instead of hanging.
        if (!fechou) Tecla(c, Qt::Key_Escape);
    });
    AbrirContasReceber(tela);

    EXPECT_TRUE(FInesperadas.isEmpty()) << FInesperadas.join(u'\n').toStdString();
    EXPECT_TRUE(opcao.endsWith(QStringLiteral(" - ") + estadoAposFalha)) << opcao.toStdString();
    EXPECT_TRUE(confirmacao.contains(QStringLiteral("O recibo pode ja ter sido impresso. Confirma a emissao de duas novas vias?")))
        << confirmacao.toStdString();
    EXPECT_TRUE(fechou);
    // Still one row: resuming printed the registered receipt and did not register another.
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_CAIXA where TIPO = 'NF'")), QStringLiteral("1"));
    EXPECT_EQ(Valor(QStringLiteral("select IMPRESSAO from TB_PDV_CAIXA where TIPO = 'NF'")), QStringLiteral("IMPRESSA"));
    // The proof, then the drawer for the change (ESC p).
    QElapsedTimer espera;
    // The bytes arrive through the event loop, so the wait keeps it running, for 3 seconds at
    // most. The drawer command comes last, and its arrival means the proof is complete.
    espera.start();
    while (!impressora.Recebido().contains("\x1bp") && espera.elapsed() < 3000) QTest::qWait(10);
    const QByteArray impresso = impressora.Recebido();
    ASSERT_TRUE(impresso.contains("\x1bp")) << Impressao::Teste::ParaHex(impresso.right(32)).toStdString();
    // The last drawer command is compared, so the operation line of the proof must come before it.
    EXPECT_LT(impresso.indexOf("Operacao: "), impresso.lastIndexOf("\x1bp"));
    EXPECT_TRUE(impresso.contains("RECEBIMENTO CLIENTE NO PDV"));
    EXPECT_TRUE(impresso.contains("Valor Troco:"));
    EXPECT_TRUE(impresso.contains("Operacao: "));
}

// Loading: an unknown customer and one without open titles are refused; an
// unreachable back office is warned about. The customer is cleared each time.
TEST_F(ContasReceberCliente, CargaRecusadaOuRetaguardaInacessivel) {
    // Exists in the back office without any title, which tells the second refusal apart from that
    // of an unknown customer.
    Ret(QStringLiteral("insert into TBCLIENTE (CLI_IDCLIENTE, CLI_NOMEFANTASIA) values (3, 'SEM TITULOS')"));
    BancoDados::TParametrosConexao inacessivel = FRetaguarda.Parametros();
    // Same parameters with a database file that does not exist. The connection is built outside
    // the try below, so the failure has to appear when the dialog uses it.
    inacessivel.Banco = QDir::temp().filePath(QStringLiteral("kestro-retaguarda-inexistente.fdb"));
    BancoDados::TConexao fora(inacessivel);
    // With aviso false the refusal leaves as an exception; with aviso true the dialog shows a
    // warning itself and returns normally.
    struct Caso {
        int cliente;
        BancoDados::TConexao* conexao;
        const char* mensagem;
        bool aviso;
    };
    const Caso casos[] = {
        {9, FRet.get(), "Cliente \"9\" não encontrado!", false},
        {3, FRet.get(), "Nenhum conta a receber aberta encontrada para o cliente informado!", false},
        {1, &fora, "Nao foi possivel consultar as contas a receber.", true},
    };
    for (const Caso& c : casos) {
        int limpezas = 0;
        Pagamentos::TContextoTelaContasReceber contexto;
        contexto.ConexaoRetaguarda = c.conexao;
        contexto.SelecionarCliente = [&c](QWidget*) { return c.cliente; };
        contexto.LimparCliente = [&limpezas] { ++limpezas; };
        QString aviso, erro;
        // Only the warning opens a window, and unanswered it would block the call below. The
        // refusals open none, so no hook is left waiting.
        if (c.aviso)
            AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
                aviso = TextoMensagem(m);
                Responder(m);
            });
        try {
            TFrmClienteContaReceber::ShowContaReceberCliente(nullptr, contexto);
        } catch (const Kestro::Exception& e) {
            erro = e.Mensagem();
        }
        // Each way excludes the other: a warned failure must not also throw.
        if (c.aviso) {
            EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
            EXPECT_TRUE(aviso.contains(QString::fromUtf8(c.mensagem))) << aviso.toStdString();
            EXPECT_TRUE(aviso.contains(QStringLiteral("Contas a receber"))) << aviso.toStdString();
        } else {
            EXPECT_EQ(erro, QString::fromUtf8(c.mensagem));
        }
        // Exactly once, also when the call ended in an exception.
        EXPECT_EQ(limpezas, 1) << c.mensagem;
    }
    // Nobody chosen: nothing is loaded and nothing cleared.
    int limpezas = 0;
    // The context gets no back office connection: with customer 0 the call must return before it
    // would need one.
    Pagamentos::TContextoTelaContasReceber contexto;
    contexto.SelecionarCliente = [](QWidget*) { return 0; };
    contexto.LimparCliente = [&limpezas] { ++limpezas; };
    TFrmClienteContaReceber::ShowContaReceberCliente(nullptr, contexto);
    EXPECT_EQ(limpezas, 0);
}

// The payment dialog: a value below the total needs the operator's
// confirmation; a cash value above it carries its change in the origin.
TEST_F(ContasReceberCliente, PagamentoMenorPedeConfirmacaoEMaiorLevaTroco) {
    Pagamentos::TContextoPagamentoContaCliente c;
    c.Conexao = FAmbiente->Modulo->ConexaoDatasets();
    c.ConsultarUFEmpresa = [] { return QStringLiteral("SC"); };
    QStringList perguntas;
    bool abertaAposNao = false;
    AoAbrir<TFrmClienteContaReceberPagamento>([&](TFrmClienteContaReceberPagamento* p) {
        // 80,00 against 100,00: the label changes from change to what remains, 20,00.
        p->edtValorPago->setText(QStringLiteral("80,00"));
        EXPECT_EQ(p->lblTroco->text(), QStringLiteral("RESTANTE :"));
        EXPECT_EQ(p->lblValorTroco->text(), QStringLiteral("20,00"));
        // The first question is answered with the secondary button: the dialog stays open with its
        // value and can be confirmed again. The second one is accepted and closes it.
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            perguntas << TextoMensagem(m);
            m->findChild<QPushButton*>(QStringLiteral("btnSecundario"))->click();
        });
        Confirmar(p);
        abertaAposNao = p->isVisible();
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            perguntas << TextoMensagem(m);
            Responder(m);
        });
        Confirmar(p);
    });
    const Pagamentos::TCliPagtoRet menor = TFrmClienteContaReceberPagamento::ShowPagamento(Currency::FromInt(100), nullptr, c);
    EXPECT_TRUE(abertaAposNao);
    ASSERT_EQ(perguntas.size(), 2);
    EXPECT_TRUE(perguntas[0].contains(
        QStringLiteral("Valor pago é menor do que o valor a receber, deseja continuar mesmo assim?")));
    // A payment means above zero marks a confirmed payment; the cancelled call at the end returns
    // 0 here.
    EXPECT_GT(menor.Finalizadora, 0);
    EXPECT_EQ(menor.FormaPagamento, QStringLiteral("DINHEIRO"));
    EXPECT_EQ(menor.ValorPago, Currency::FromInt(80));
    // A partial payment carries only what was received, 80, and no change.
    EXPECT_EQ(menor.OrigemFinanceira.Recebido, Currency::FromInt(80));
    EXPECT_TRUE(menor.OrigemFinanceira.Troco.IsZero());

    // No message is prepared, because a value above the total is accepted without a question.
    AoAbrir<TFrmClienteContaReceberPagamento>([&](TFrmClienteContaReceberPagamento* p) {
        p->edtValorPago->setText(QStringLiteral("110,00"));
        Confirmar(p);
    });
    const Pagamentos::TCliPagtoRet maior = TFrmClienteContaReceberPagamento::ShowPagamento(Currency::FromInt(100), nullptr, c);
    // The origin keeps the full 110 handed over and the change of 10 apart from it, which leaves
    // the 100 that were due.
    EXPECT_EQ(maior.OrigemFinanceira.Recebido, Currency::FromInt(110));
    EXPECT_EQ(maior.OrigemFinanceira.Troco, Currency::FromInt(10));

    // Cancelled: nothing comes back.
    AoAbrir<TFrmClienteContaReceberPagamento>([&](TFrmClienteContaReceberPagamento* p) { Tecla(p, Qt::Key_Escape); });
    EXPECT_EQ(TFrmClienteContaReceberPagamento::ShowPagamento(Currency::FromInt(100), nullptr, c).Finalizadora, 0);
}

} // namespace
} // namespace Kestro::PDV::Apresentacao::Teste
