// The sale from F12 to "Venda concluída" on the checkout window over a test
// database, with the payment screen and the opening dialog as the operator
// drives them; the retry after a connection failure; the refusals.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QFontInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QUuid>

#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/TelaAberturaVenda.h"
#include "checkout/TelaCapturaDadosPOS.h"
#include "checkout/TelaCupomContaReceber.h"
#include "checkout/TelaEstornoSiTef.h"
#include "checkout/TelaFechamentoVenda.h"
#include "checkout/entrada/TelaBuscaCliente.h"
#include "checkout/tests/TelaTeste.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"
#include "foundation/messages/Dialogo.h"
#include "payments/PagamentoManual.h"
#include "payments/PagamentoPOS.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/sale/VendaTesteUtil.h"

namespace Kestro::PDV::Apresentacao::Teste {
namespace {

using Kestro::Mensagens::TfrmMensagemVCL;
using Kestro::Mensagens::Teste::SalvarCaptura;
using Kestro::Mensagens::Teste::Tecla;
using Vendas::TEstadoVenda;

// Runs acao once pronto holds (polled every 10 ms, five seconds at most).
void Quando(std::function<bool()> pronto, std::function<void()> acao) {
    auto* timer = new QTimer;
    auto relogio = std::make_shared<QElapsedTimer>();
    relogio->start();
    QObject::connect(timer, &QTimer::timeout, [=] {
        if (pronto()) {
            timer->stop();
            timer->deleteLater();
            acao();
        } else if (relogio->elapsed() > 5000) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "a condicao esperada nao chegou";
        }
    });
    timer->start(10);
}

class FechamentoVenda : public FixtureTela {
protected:
    // The main window with the payment screen over its item area, into the build tree's screenshots.
    static void Capturar(TFrmKestroVevUVU& tela, QWidget* fechamento, const char* nome) {
        const QImage imagem = CapturarTela(&tela, fechamento);
        ASSERT_FALSE(imagem.isNull());
        EXPECT_TRUE(imagem.save(PastaCapturas() + QLatin1Char('/') + QString::fromLatin1(nome)));
    }
    // The position of a payment form among the screen's buttons, -1 when it is not offered.
    static int IndiceForma(TFrmCupomFechamento* f, int id) {
        for (int i = 0; i < f->Formas().size(); ++i)
            if (f->Formas()[i].ID == id) return i;
        return -1;
    }

    void SetUp() override {
        FixtureTela::SetUp();
        FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
        FAmbiente->Sql(QStringLiteral("update TB_FINALIZADORA set PERMITIR_TROCO = 'S', VL_MAXIMO_TROCO = 20"));
        FAmbiente->Sql(
            QStringLiteral("update TB_PRODUTO set ALIQUOTA_TIPO = 'T ', ALIQUOTA_VALOR = 18, TIPO_PRODUCAO = 'T'"));
        FAmbiente->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE) "
                                      "values (50, 'CHEQUE', 2, 2)"));
        FAmbiente->AjustarContextoFechamento = [this](TContextoTelaFechamentoVenda& c) {
            c.AbrirGavetaVenda = [this](const QString& venda) {
                FAmbiente->Chamadas << QStringLiteral("Gaveta:") + venda;
            };
        };
    }

    QString Valor(const QString& sql, BancoDados::TListaParametros parametros = {}) {
        BancoDados::TConexao c = FAmbiente->Conexao.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        BancoDados::TResultado r = tx.Consultar(sql, std::move(parametros));
        return r.Proximo() ? r.Texto(0).trimmed() : QString();
    }

    // F12 with no sale on the shown window: `preencher` runs in the opening
    // dialog, then `tecla` (Esc or F12) ends it.
    void NaAbertura(TFrmKestroVevUVU& tela, const std::function<void(TFrmCupomAbertura&)>& preencher, int tecla) {
        bool abriu = false;
        AoAbrir<TFrmCupomAbertura>([&](TFrmCupomAbertura* d) {
            abriu = true;
            preencher(*d);
            Tecla(d, tecla);
        });
        tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
        EXPECT_TRUE(abriu);
    }

    // The opening dialog looked at and left with Esc.
    void NoDialogoDeAbertura(const std::function<void(TFrmCupomAbertura&)>& conferir) {
        NaAbertura(Mostrar(), conferir, Qt::Key_Escape);
    }

    // The opening dialog filled and confirmed with F12; the consumer of the sale it opened.
    Vendas::TConsumidorVenda ConsumidorAberto(TFrmKestroVevUVU& tela,
                                              const std::function<void(TFrmCupomAbertura&)>& preencher) {
        NaAbertura(tela, preencher, Qt::Key_F12);
        const QString venda = FAmbiente->Selecao.ID();
        EXPECT_FALSE(venda.isEmpty()) << "no sale opened";
        return venda.isEmpty() ? Vendas::TConsumidorVenda{} : FAmbiente->Servico->Recuperar(venda).Consumidor;
    }

    // F12 with no sale: the opening dialog, confirmed with the proposed seller.
    QString AbrirPeloDialogo(TFrmKestroVevUVU& tela) {
        NaAbertura(
            tela,
            [](TFrmCupomAbertura& d) {
                EXPECT_EQ(d.edtVendedorNome->currentText(), QStringLiteral("OPERADOR 7"));
                d.edtNOME->setText(QStringLiteral("MARIA SILVA"));
                d.edtCPF_CNPJ->setText(QStringLiteral("529.982.247-25"));
            },
            Qt::Key_F12);
        return FAmbiente->Selecao.ID();
    }

    void TresItens(const QString& venda) {
        (void)FAmbiente->AdicionarItem(venda, 10, "1", "12.50");
        (void)FAmbiente->AdicionarItem(venda, 20, "2", "8.75");
        (void)FAmbiente->AdicionarItem(venda, 30, "1", "3.99"); // 33.99
    }
};

TEST_F(FechamentoVenda, DoF12AVendaConcluidaComTroco) {
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = AbrirPeloDialogo(tela);
    ASSERT_FALSE(venda.isEmpty());
    EXPECT_EQ(FAmbiente->Servico->Recuperar(venda).Consumidor.Documento, QStringLiteral("52998224725"));
    // Three items typed in the window's entry field: 10.00 + 2 x 10.00 + 10.00.
    for (const char* linha : {"10", "2*20", "30"}) {
        QTest::keyClicks(tela.Digitacao(), QString::fromLatin1(linha));
        QTest::keyClick(tela.Digitacao(), Qt::Key_Return);
    }
    ASSERT_EQ(FAmbiente->Servico->Recuperar(venda).Itens.size(), 3);
    EXPECT_EQ(Texto("lblSubtotal"), QStringLiteral("R$ 40,00"));

    QString estadoFinal, troco, grade;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        EXPECT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfInicio);
        EXPECT_EQ(f->edtValorPagar->text(), QStringLiteral("40,00"));
        Tecla(f, Qt::Key_F12); // prepares the receipt
        EXPECT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfPagamento);
        EXPECT_EQ(f->edtValorFormaPagamento->text(), QStringLiteral("40,00"));
        EXPECT_EQ(f->BotoesFormas[0]->text(), QStringLiteral("F1 - DINHEIRO"));
        f->edtValorFormaPagamento->setText(QStringLiteral("50,00"));
        Capturar(tela, f, "fechamento-pagamento.png");
        Tecla(f, Qt::Key_F1); // cash, 10.00 of change
        grade = f->grdPagamentos->item(0, 0)->text() + QLatin1Char('=') + f->grdPagamentos->item(0, 1)->text();
        EXPECT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfFechamento);
        // The final page finishes the sale by itself; Enter closes it once released.
        Quando([f] { return f->lblEstadoFinal->text() == QStringLiteral("Venda concluída"); },
               [&, f] {
                   estadoFinal = f->lblEstadoFinal->text();
                   Capturar(tela, f, "fechamento-concluida.png");
                   troco = f->lblTrocoFinal->text();
                   // Read out to the customer: close to the total's size, not the body text's.
                   EXPECT_GE(f->lblTrocoFinal->fontInfo().pixelSize() * 4,
                             f->lblTotalFinal->fontInfo().pixelSize() * 3);
                   EXPECT_TRUE(f->lblTrocoFinal->fontInfo().bold());
                   EXPECT_EQ(f->lblMensagemUsuario->text(), QStringLiteral("Venda concluida sem emissao fiscal."));
                   Tecla(f, Qt::Key_Return);
               });
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    EXPECT_EQ(troco, QStringLiteral("R$ 10,00"));
    EXPECT_EQ(grade, QStringLiteral("DINHEIRO=50,00"));
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    EXPECT_EQ(dados.Estado, TEstadoVenda::evConcluida);
    EXPECT_EQ(dados.Finalidade, Vendas::TFinalidadeVenda::fvNaoFiscal);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    EXPECT_EQ(dados.Pagamentos[0].Valor, Currency::Parse(u"50"));
    EXPECT_EQ(Valor(QStringLiteral("select ESTADO from TB_PDV_VENDA where ID = :V"), {{"V", venda}}),
              QStringLiteral("CONCLUIDA"));
    // The journal holds each command once: opening, three items, preparation, the payment's steps, conclusion.
    EXPECT_EQ(
        Valor(QStringLiteral("select count(*) from TB_PDV_COMANDO where ID_VENDA = :V"), {{"V", venda}}),
        Valor(QStringLiteral("select count(distinct CHAVE) from TB_PDV_COMANDO where ID_VENDA = :V"), {{"V", venda}}));
    EXPECT_EQ(Valor(QStringLiteral("select c.SITUACAO || '|' || c.VL_TOTAL from TB_CUPOM c join TB_PDV_VENDA v on "
                                   "v.LEGADO_ECF = c.ECF and v.LEGADO_EMISSAO = c.DT_EMISSAO where v.ID = :V"),
                    {{"V", venda}}),
              QStringLiteral("F|40.00"));
    EXPECT_EQ(Valor(QStringLiteral("select f.VL_PAGO || '|' || f.VL_TROCO from TB_CUPOM_FINALIZADORA f join "
                                   "TB_PDV_VENDA v on v.LEGADO_ECF = f.ECF and v.LEGADO_EMISSAO = f.DT_EMISSAO "
                                   "where v.ID = :V"),
                    {{"V", venda}}),
              QStringLiteral("50.00|10.00"));
    EXPECT_TRUE(FAmbiente->Chamadas.contains(QStringLiteral("Gaveta:") + venda));
    EXPECT_TRUE(FAmbiente->Chamadas.contains(QStringLiteral("ImprimirComprovante:") + venda));
    EXPECT_TRUE(FAmbiente->Chamadas.contains(QStringLiteral("EnviarDados")));
    // Ready for the next sale.
    EXPECT_TRUE(FAmbiente->Selecao.ID().isEmpty());
    EXPECT_TRUE(tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());
}

// A connection lost while the receipt is prepared: the retry sends the same key, stored once.
// The opening dialog by keys: a registered customer's name fills its data and
// locks the CPF/CNPJ, one letter more makes a consumer typed in (the other
// fields emptied), "Procurar cliente" picks one again; the sale keeps the
// consumer with digits only, and the checkout's customer, seller and
// gift-voucher take the choice. Cancelling clears customer and seller; a
// customer chosen before opening locks the fields and both buttons.
TEST_F(FechamentoVenda, AberturaComClienteCadastradoDigitadoEProcurado) {
    FAmbiente->Sql(QStringLiteral(
        "insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, TELEFONE, ENDERECO, COMPLEMENTO, BAIRRO, CIDADE, UF, CEP, "
        "SITUACAO) values (12, 'JOSE DA SILVA', '52998224725', '4833334444', 'RUA DAS FLORES, 10', 'SALA 2', "
        "'CENTRO', 'FLORIANOPOLIS', 'SC', '88010000', 'L')"));
    TFrmKestroVevUVU& tela = Mostrar();
    Comercial::IClienteComercial& cliente = *FAmbiente->Modulo->Cliente();
    Comercial::IOperadorComercial& vendedor = *FAmbiente->Modulo->Vendedor();

    // Cancelled: the checkout's customer and seller are cleared.
    cliente.SetNome(QStringLiteral("ANTIGO"));
    vendedor.SetCodigo(7);
    AoAbrir<TFrmCupomAbertura>([&](TFrmCupomAbertura* d) { Tecla(d, Qt::Key_Escape); });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    EXPECT_TRUE(cliente.Nome().isEmpty());
    EXPECT_LE(vendedor.Codigo(), 0);
    EXPECT_TRUE(FAmbiente->Selecao.ID().isEmpty());

    const Vendas::TConsumidorVenda c = ConsumidorAberto(tela, [&](TFrmCupomAbertura& aberto) {
        TFrmCupomAbertura* d = &aberto;
        // The lookup offers the registered names containing what is typed.
        QTest::keyClicks(d->edtNOME, QStringLiteral("da sil"));
        EXPECT_EQ(d->edtNOME->completer()->completionCount(), 1);
        EXPECT_EQ(d->edtNOME->completer()->currentCompletion(), QStringLiteral("JOSE DA SILVA"));
        EXPECT_TRUE(d->edtCPF_CNPJ->text().isEmpty());
        d->edtNOME->clear();
        QTest::keyClicks(d->edtNOME, QStringLiteral("jose da silva"));
        EXPECT_EQ(d->edtNOME->text(), QStringLiteral("JOSE DA SILVA"));
        EXPECT_EQ(d->edtID_CLIENTE->text(), QStringLiteral("00012"));
        EXPECT_EQ(d->edtCPF_CNPJ->text(), QStringLiteral("529.982.247-25"));
        EXPECT_FALSE(d->edtCPF_CNPJ->isEnabled());
        EXPECT_EQ(d->edtTELEFONE->text(), QStringLiteral("(48) 3333.4444"));
        EXPECT_EQ(d->edtENDERECO->text(), QStringLiteral("RUA DAS FLORES, 10"));
        EXPECT_EQ(d->edtCOMPLEMENTO->text(), QStringLiteral("SALA 2"));
        EXPECT_EQ(d->edtBAIRRO->text(), QStringLiteral("CENTRO"));
        EXPECT_EQ(d->edtCIDADE->text(), QStringLiteral("FLORIANOPOLIS"));
        EXPECT_EQ(d->edtUF->currentText(), QStringLiteral("SC"));
        EXPECT_EQ(d->edtCEP->text(), QStringLiteral("88.010-000"));
        EXPECT_EQ(d->edtSituacao->text(), QStringLiteral("L"));

        // One letter more: a consumer typed in; the typed name stays.
        QTest::keyClicks(d->edtNOME, QStringLiteral("x"));
        EXPECT_EQ(d->edtNOME->text(), QStringLiteral("JOSE DA SILVAX"));
        EXPECT_TRUE(d->edtCPF_CNPJ->isEnabled());
        for (QLineEdit* e : {d->edtID_CLIENTE, d->edtCPF_CNPJ, d->edtTELEFONE, d->edtENDERECO, d->edtCOMPLEMENTO,
                             d->edtBAIRRO, d->edtCIDADE, d->edtCEP, d->edtSituacao})
            EXPECT_TRUE(e->text().isEmpty()) << e->objectName().toStdString();
        EXPECT_TRUE(d->edtUF->currentText().isEmpty());
        // Masks on leaving a field; letters are not taken for a document.
        QTest::keyClicks(d->edtCPF_CNPJ, QStringLiteral("11a222333000181"));
        emit d->edtCPF_CNPJ->editingFinished(); // the field left
        EXPECT_EQ(d->edtCPF_CNPJ->text(), QStringLiteral("11.222.333/0001-81"));

        // "Procurar cliente" finds the registered one again.
        AoAbrir<Vendas::TFrmClienteBusca>([&](Vendas::TFrmClienteBusca* b) {
            QTest::keyClicks(b->edtFiltro, QStringLiteral("529982"));
            Tecla(b, Qt::Key_F12);
        });
        QTest::mouseClick(d->btnClienteBusca, Qt::LeftButton);
        EXPECT_EQ(d->edtNOME->text(), QStringLiteral("JOSE DA SILVA"));
        EXPECT_EQ(d->edtCPF_CNPJ->text(), QStringLiteral("529.982.247-25"));
        EXPECT_FALSE(d->edtCPF_CNPJ->isEnabled());
        Tecla(d, Qt::Key_F11);
        EXPECT_TRUE(d->ckValePresente->isChecked());
        SalvarCaptura(*d, QStringLiteral("abertura-cupom-cliente.png"));
    });
    const QString venda = FAmbiente->Selecao.ID();
    ASSERT_FALSE(venda.isEmpty());
    EXPECT_EQ(c.IDCliente, 12);
    EXPECT_EQ(c.Nome, QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(c.Documento, QStringLiteral("52998224725"));
    EXPECT_EQ(c.Telefone, QStringLiteral("4833334444"));
    EXPECT_EQ(c.Endereco, QStringLiteral("RUA DAS FLORES, 10"));
    EXPECT_EQ(c.Complemento, QStringLiteral("SALA 2"));
    EXPECT_EQ(c.Bairro, QStringLiteral("CENTRO"));
    EXPECT_EQ(c.Cidade, QStringLiteral("FLORIANOPOLIS"));
    EXPECT_EQ(c.UF, QStringLiteral("SC"));
    EXPECT_EQ(c.CEP, QStringLiteral("88010000"));
    EXPECT_EQ(cliente.Codigo(), 12);
    EXPECT_EQ(cliente.Situacao(), QStringLiteral("L"));
    EXPECT_TRUE(FAmbiente->Modulo->ValePresente()->ValePresente());
    EXPECT_EQ(vendedor.Codigo(), FAmbiente->Servico->Recuperar(venda).Vinculos.Vendedor);

    // Chosen before opening: shown and locked, with both buttons.
    Vendas::CopiarConsumidorComercial(cliente, c);
    TFrmCupomAbertura d(&tela, FAmbiente->ContextoAbertura());
    d.show();
    EXPECT_EQ(d.edtNOME->text(), QStringLiteral("JOSE DA SILVA"));
    EXPECT_EQ(d.edtCPF_CNPJ->text(), QStringLiteral("529.982.247-25"));
    EXPECT_EQ(d.edtID_CLIENTE->text(), QStringLiteral("00012"));
    EXPECT_EQ(d.edtCEP->text(), QStringLiteral("88.010-000"));
    for (QWidget* w : std::initializer_list<QWidget*>{d.edtNOME, d.edtCPF_CNPJ, d.edtTELEFONE, d.edtENDERECO,
                                                      d.edtCOMPLEMENTO, d.edtBAIRRO, d.edtCIDADE, d.edtCEP, d.edtUF,
                                                      d.edtSituacao, d.btnClienteBusca, d.btnClienteLimpar})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
}

// What the keyboard test of the opening dialog checks in the dialog the F12 opened.
void ConferirAberturaPorTeclas(TFrmCupomAbertura& d) {
    using Mensagens::Teste::Digitar;
    using Mensagens::Teste::Pressionar;
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Offscreen the application's active window follows only when told.
    QApplication::setActiveWindow(&d);
    EXPECT_EQ(QApplication::focusWidget(), d.edtNOME);

    QStringList ordem;
    for (QWidget* w : Mensagens::Teste::ParadasDeTab(d.edtVendedorNome))
        ordem << w->objectName();
    const QStringList esperada{
        QStringLiteral("edtVendedorNome"),  QStringLiteral("ckValePresente"), QStringLiteral("edtNOME"),
        QStringLiteral("btnClienteBusca"),  QStringLiteral("edtCPF_CNPJ"),    QStringLiteral("edtTELEFONE"),
        QStringLiteral("edtENDERECO"),      QStringLiteral("edtCOMPLEMENTO"), QStringLiteral("edtBAIRRO"),
        QStringLiteral("edtCIDADE"),        QStringLiteral("edtUF"),          QStringLiteral("edtCEP"),
        QStringLiteral("btnClienteLimpar"), QStringLiteral("btnConfirmar"),   QStringLiteral("btnCancelar")};
    EXPECT_EQ(ordem, esperada);

    // A consumer typed in, the name corrected afterwards: nothing typed is lost.
    d.edtNOME->setFocus();
    Digitar(QStringLiteral("maria sooza"));
    d.edtENDERECO->setFocus();
    Digitar(QStringLiteral("rua b, 5"));
    d.edtCPF_CNPJ->setFocus();
    Digitar(QStringLiteral("52998224725"));
    d.edtNOME->setFocus();
    for (int i = 0; i < 3; ++i)
        Pressionar(Qt::Key_Backspace);
    Digitar(QStringLiteral("uza"));
    EXPECT_EQ(d.edtNOME->text(), QStringLiteral("MARIA SOUZA"));
    EXPECT_EQ(d.edtENDERECO->text(), QStringLiteral("RUA B, 5"));
    EXPECT_EQ(d.edtCPF_CNPJ->text(), QStringLiteral("529.982.247-25"));
    EXPECT_TRUE(d.edtCPF_CNPJ->isEnabled());

    // A registered customer's data goes when the name leaves it.
    d.edtNOME->selectAll();
    Digitar(QStringLiteral("jose da silva"));
    EXPECT_EQ(d.edtENDERECO->text(), QStringLiteral("RUA DAS FLORES, 10"));
    EXPECT_FALSE(d.edtCPF_CNPJ->isEnabled());
    Digitar(QStringLiteral("x"));
    EXPECT_TRUE(d.edtENDERECO->text().isEmpty());
    EXPECT_TRUE(d.edtCPF_CNPJ->text().isEmpty());
    EXPECT_TRUE(d.edtCPF_CNPJ->isEnabled());

    // The longest texts of the masks fit their boxes.
    const struct {
        QLineEdit* Campo;
        const char* Texto;
    } larguras[] = {{d.edtCPF_CNPJ, "12.345.678/0001-95"}, {d.edtTELEFONE, "(48) 98765.4321"}};
    for (const auto& l : larguras) {
        const QMargins m = l.Campo->textMargins();
        const int moldura = 2 * l.Campo->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, l.Campo);
        EXPECT_GE(l.Campo->width(), l.Campo->fontMetrics().horizontalAdvance(QString::fromLatin1(l.Texto)) + m.left() +
                                        m.right() + moldura + 4)
            << l.Texto;
    }
}

// What the touch keyboard test checks in the dialog the F12 opened.
void ConferirTecladoTouch(TFrmCupomAbertura& d) {
    d.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    // Offscreen the application's active window follows only when told.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(d.btnTeclado->isVisible());
    EXPECT_EQ(d.btnTeclado->text(), QStringLiteral("⌨ Teclado"));
    auto* cliente = d.findChild<QGroupBox*>(QStringLiteral("gbxCliente"));
    ASSERT_NE(cliente, nullptr);
    const auto fundoCliente = [&] { return cliente->mapTo(&d, QPoint(0, cliente->height())).y(); };

    const struct {
        const char* Caso;
        bool Baixa;
    } casos[] = {{"tela alta", false}, {"tela baixa", true}};
    for (const auto& c : casos) {
        d.setMaximumHeight(QWIDGETSIZE_MAX);
        const QRect antes = d.geometry();
        const QFont fonte = d.Conteudo()->font();
        // A monitor a quarter of the keyboard too low for the form and the keyboard.
        if (c.Baixa) d.setMaximumHeight(antes.height() + d.Teclado->height() * 3 / 4);
        d.edtENDERECO->setFocus();
        QTest::mouseClick(d.btnTeclado, Qt::LeftButton);
        QApplication::processEvents();
        ASSERT_TRUE(d.Teclado->Aberto()) << c.Caso;
        EXPECT_EQ(QApplication::focusWidget(), d.edtENDERECO) << c.Caso;
        if (c.Baixa) {
            EXPECT_EQ(d.height(), d.maximumHeight()) << c.Caso;
            EXPECT_LT(QFontInfo(d.Conteudo()->font()).pixelSize(), QFontInfo(fonte).pixelSize()) << c.Caso;
        } else {
            EXPECT_EQ(d.height(), antes.height() + d.Teclado->height()) << c.Caso;
        }
        EXPECT_GE(d.Teclado->y(), fundoCliente()) << c.Caso << ": the keyboard covers the customer's fields";
        EXPECT_LE(d.Teclado->geometry().bottom(), d.findChild<QWidget*>(QStringLiteral("pnlBotton"))->y()) << c.Caso;
        // Typed on the keyboard's keys, as a finger would.
        for (QToolButton* b : d.Teclado->findChildren<QToolButton*>())
            if (b->isVisible() && b->text() == QStringLiteral("r")) QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(d.edtENDERECO->text(), QStringLiteral("R")) << c.Caso;
        d.edtENDERECO->clear();

        QTest::mouseClick(d.btnTeclado, Qt::LeftButton);
        EXPECT_FALSE(d.Teclado->Aberto()) << c.Caso;
        EXPECT_EQ(d.geometry(), antes) << c.Caso;
        EXPECT_EQ(d.Conteudo()->font(), fonte) << c.Caso << ": " << d.Conteudo()->font().toString().toStdString()
                                               << " / " << fonte.toString().toStdString();
    }

    // "Próximo" walks the customer's nine fields, the state last, chosen by its two letters.
    const auto tecla = [&](const QString& legenda) -> QToolButton* {
        for (QToolButton* b : d.Teclado->findChildren<QToolButton*>())
            if (b->isVisible() && b->text() == legenda) return b;
        return nullptr;
    };
    const auto campo = [&] { return d.Teclado->findChild<QLabel*>(QStringLiteral("lblCampo"))->text(); };
    d.edtCPF_CNPJ->setFocus();
    QTest::mouseClick(d.btnTeclado, Qt::LeftButton);
    ASSERT_TRUE(d.Teclado->Aberto());
    QStringList campos{campo()};
    for (QToolButton* proximo = tecla(QStringLiteral("Próximo")); proximo && campos.size() < 12;
         proximo = tecla(QStringLiteral("Próximo"))) {
        proximo->click();
        campos << campo();
    }
    EXPECT_EQ(campos,
              (QStringList{QStringLiteral("CPF / CNPJ"), QStringLiteral("Nome do cliente"), QStringLiteral("Telefone"),
                           QStringLiteral("Endereço"), QStringLiteral("Complemento"), QStringLiteral("CEP"),
                           QStringLiteral("Bairro"), QStringLiteral("Cidade"), QStringLiteral("UF")}));
    EXPECT_EQ(QApplication::focusWidget(), d.edtUF);
    for (const char* letra : {"s", "p"})
        if (QToolButton* b = tecla(QString::fromLatin1(letra))) QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_EQ(d.edtUF->currentText().toStdString(), "SP");
    QToolButton* concluir = tecla(QStringLiteral("Concluir"));
    ASSERT_NE(concluir, nullptr);
    QTest::mouseClick(concluir, Qt::LeftButton);
    EXPECT_FALSE(d.Teclado->Aberto());
}

// The opening dialog by keys: Tab goes as the form reads ("Procurar
// cliente" right after the name); correcting a typed consumer's name keeps
// the data typed for it, leaving a registered customer empties its data; the
// CPF/CNPJ and telephone boxes show their longest masks whole.
TEST_F(FechamentoVenda, AberturaPorTeclasOrdemDoTabEDadosDigitadosMantidos) {
    FAmbiente->Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, ENDERECO, SITUACAO) values "
                                  "(12, 'JOSE DA SILVA', '52998224725', 'RUA DAS FLORES, 10', 'L')"));
    NoDialogoDeAbertura(ConferirAberturaPorTeclas);
}

// The touch keyboard of the opening dialog: its button opens it on the
// focused field, the form grows by it (no field covered) and closing gives
// back the size and place; on a screen too low the content is scaled down to
// fit above the keyboard and given back whole.
TEST_F(FechamentoVenda, AberturaComTecladoTouch) {
    ConfigurarTecladoTouchDisponivel([] { return true; });
    struct TSemTeclado {
        ~TSemTeclado() { ConfigurarTecladoTouchDisponivel(nullptr); }
    } semTeclado;
    NoDialogoDeAbertura(ConferirTecladoTouch);
}

// The name emptied in the opening dialog takes the customer with it: a
// registered one's data and a typed consumer's alike are emptied, the CPF/CNPJ
// is enabled and the lookup offers every customer again; F12 then opens the
// sale with no consumer at all.
TEST_F(FechamentoVenda, AberturaComONomeApagadoSemNenhumCliente) {
    FAmbiente->Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, ENDERECO, CEP, UF, SITUACAO) "
                                  "values (12, 'JOSE DA SILVA', '52998224725', 'RUA DAS FLORES, 10', '88010000', 'SC', "
                                  "'L')"));
    FAmbiente->Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, SITUACAO) values (13, 'ANA LIMA', 'L')"));
    TFrmKestroVevUVU& tela = Mostrar();
    const Vendas::TConsumidorVenda c = ConsumidorAberto(tela, [&](TFrmCupomAbertura& aberto) {
        using Mensagens::Teste::Digitar;
        using Mensagens::Teste::Pressionar;
        TFrmCupomAbertura* d = &aberto;
        d->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(d));
        QApplication::setActiveWindow(d);
        const auto apagarNome = [&] {
            d->edtNOME->setFocus();
            d->edtNOME->selectAll();
            Pressionar(Qt::Key_Backspace);
        };
        const auto semCliente = [&](const char* caso) {
            for (QLineEdit* e : {d->edtID_CLIENTE, d->edtCPF_CNPJ, d->edtTELEFONE, d->edtENDERECO, d->edtCOMPLEMENTO,
                                 d->edtBAIRRO, d->edtCIDADE, d->edtCEP, d->edtSituacao})
                EXPECT_TRUE(e->text().isEmpty()) << caso << ": " << e->objectName().toStdString();
            EXPECT_TRUE(d->edtUF->currentText().isEmpty()) << caso;
            EXPECT_TRUE(d->edtCPF_CNPJ->isEnabled()) << caso;
            EXPECT_EQ(d->edtNOME->completer()->completionCount(), 2) << caso << ": the lookup keeps a filter";
        };

        d->edtNOME->setFocus();
        Digitar(QStringLiteral("jose da silva"));
        ASSERT_EQ(d->edtENDERECO->text(), QStringLiteral("RUA DAS FLORES, 10"));
        ASSERT_FALSE(d->edtCPF_CNPJ->isEnabled());
        EXPECT_EQ(d->edtNOME->completer()->completionCount(), 1);
        apagarNome();
        semCliente("cadastrado");

        // A consumer typed in, its name then emptied by its last letter.
        Digitar(QStringLiteral("a"));
        d->edtENDERECO->setFocus();
        Digitar(QStringLiteral("rua b, 5"));
        d->edtCEP->setFocus();
        Digitar(QStringLiteral("88010000"));
        d->edtTELEFONE->setFocus();
        Digitar(QStringLiteral("4833334444"));
        d->edtUF->setCurrentIndex(d->edtUF->findText(QStringLiteral("SC")));
        d->edtNOME->setFocus();
        d->edtNOME->end(false);
        Pressionar(Qt::Key_Backspace);
        semCliente("digitado");
    });
    EXPECT_EQ(QStringList({c.Nome, c.Documento, c.Telefone, c.Endereco, c.CEP, c.UF}).join(QString()).toStdString(),
              "");
    EXPECT_LE(c.IDCliente, 0);
}

TEST_F(FechamentoVenda, FalhaDeConexaoNaPreparacaoRepeteAMesmaChave) {
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);
    bool derrubar = true;
    FAmbiente->AoGerarChave = [&](const QString&) {
        if (!derrubar) return;
        derrubar = false;
        // The store's attachment is shut down by the server before the command reaches it.
        const QString conexao = [&] {
            BancoDados::TTransacao tx = FAmbiente->ConexaoVendas->IniciarTransacao();
            BancoDados::TResultado r = tx.Consultar(QStringLiteral("select current_connection from rdb$database"));
            return r.Proximo() ? r.Texto(0) : QString();
        }();
        FAmbiente->Sql(QStringLiteral("delete from MON$ATTACHMENTS where MON$ATTACHMENT_ID = :A"),
                       {{"A", conexao.toLongLong()}});
    };
    QStringList erros;
    QString chaveRepetida;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            erros << TextoMensagem(m);
            Responder(m, true);
        });
        Tecla(f, Qt::Key_F12);
        EXPECT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfInicio);
        ASSERT_EQ(FAmbiente->ChavesGeradas.size(), 1);
        FAmbiente->Reconectar(); // the service comes back over a new connection
        Tecla(f, Qt::Key_F12);
        EXPECT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfPagamento);
        EXPECT_EQ(FAmbiente->ChavesGeradas.size(), 1); // no new key for the retry
        chaveRepetida = FAmbiente->ChavesGeradas.value(0);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    EXPECT_EQ(erros.size(), 1);
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_COMANDO where CHAVE = :K"), {{"K", chaveRepetida}}),
              QStringLiteral("1"));
    // Back to the sale: the preparation was undone and the sale is still selected.
    EXPECT_EQ(FAmbiente->Servico->Recuperar(venda).Estado, TEstadoVenda::evEmEdicao);
    EXPECT_EQ(FAmbiente->Selecao.ID(), venda);
}

// The final page as the fiscal step answers, state by state, as painted: the
// state, the fiscal panel's and the total panel's colours, the caption over
// the total and the two labels where the change is read (with the value's
// font size). A pending NFC-e turns the page yellow, one needing the
// operator red with "NFC-e" over what to do; a state after those gets the
// change back. Each road is a sale paid with change, whose fiscal step answers
// its emission and then each query; the look while it is sent is read during
// the emission.
TEST_F(FechamentoVenda, PaginaFinalComAsCoresEOsRotulosDeCadaEstadoFiscal) {
    using namespace Vendas;
    const QString aguardando = QStringLiteral("Emissão em andamento|#fbefd3|#105a4b|Total da venda|Troco|R$ 6,01|36");
    const QString pendencia = QStringLiteral("Pendência fiscal registrada|#fce8e8|#792c3b|Total da venda|NFC-e|");
    const struct {
        const char* Caso;
        TEstadoFiscalCheckout Emissao;
        QList<TEstadoFiscalCheckout> Consultas; // the last one after "Regularizar NFC-e"
        QStringList Esperado;
    } casos[] = {
        {"pendente, intervencao, regularizada",
         fcPendente,
         {fcIntervencao, fcLiberado},
         {aguardando, aguardando, pendencia + QStringLiteral("Pendência fiscal|30"),
          QStringLiteral("Venda concluída|#eaf1f7|#105a4b|Total da venda|Troco|R$ 6,01|36")}},
        {"devolvida aos itens", fcReaberto, {}, {aguardando, pendencia + QStringLiteral("Corrija os itens|30")}},
        {"cancelada",
         fcCancelado,
         {},
         {aguardando, QStringLiteral("Venda cancelada|#eaf1f7|#105a4b|Total da venda|||")}},
    };
    using Mensagens::Teste::CorPredominante;
    const auto aparencia = [](TFrmCupomFechamento& f) {
        const auto visivel = [](QLabel* l) { return l->isVisible() ? l->text() : QString(); };
        return QStringList{f.lblEstadoFinal->text(),
                           CorPredominante(f.pnlFiscalFinal).name(),
                           CorPredominante(f.findChild<QWidget*>(QStringLiteral("pnlTotalFinal"))).name(),
                           f.lblRotuloTotalFinal->text(),
                           visivel(f.lblRotuloTroco),
                           visivel(f.lblTrocoFinal),
                           f.lblTrocoFinal->isVisible() ? QString::number(f.lblTrocoFinal->font().pixelSize())
                                                        : QString()}
            .join(u'|');
    };
    TFrmKestroVevUVU& tela = Mostrar();
    // Over the item area, as the window opens it.
    const QPoint origem = Filho<QWidget>("pnlGeral")->mapTo(&tela, QPoint(0, 0));
    QWidget* direita = Filho<QWidget>("pnlDireita");
    const QRect area(origem, QPoint(direita->mapTo(&tela, QPoint(direita->width() - 1, 0)).x(),
                                    Filho<QWidget>("pnlBarraStatus")->mapTo(&tela, QPoint(0, 0)).y() - 11));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.Caso);
        const QString venda = FAmbiente->AbrirVenda();
        TresItens(venda);
        QStringList vistos;
        QList<TEstadoFiscalCheckout> consultas = c.Consultas;
        int tratamentos = 0;
        TFrmCupomFechamento f(&tela, FAmbiente->ContextoFechamento());
        f.Integrar(
            &tela, area,
            [&](const QString&, bool) {
                vistos << aparencia(f);
                return TResultadoFiscalCheckout{c.Emissao, QStringLiteral("Resposta da emissao.")};
            },
            [&](const QString&) {
                return TResultadoFiscalCheckout{consultas.isEmpty() ? fcPendente : consultas.takeFirst(),
                                                QStringLiteral("Resposta da consulta.")};
            },
            [&] { ++tratamentos; }, true);
        f.show();
        // Offscreen the application's active window follows only when told.
        f.activateWindow();
        QApplication::setActiveWindow(&f);
        Tecla(&f, Qt::Key_F12); // prepares the receipt
        f.edtValorFormaPagamento->setText(QStringLiteral("40,00"));
        Tecla(&f, Qt::Key_F1); // cash, 6.01 of change; the final page concludes by itself
        const auto aguardar = [&](TEstadoFiscalCheckout estado) {
            QElapsedTimer relogio;
            relogio.start();
            while (!(f.Concluindo() && f.EstadoFiscal() == estado) && relogio.elapsed() < 5000)
                Processar(10);
            EXPECT_EQ(f.EstadoFiscal(), estado);
            vistos << aparencia(f);
        };
        aguardar(c.Emissao);
        if (!c.Consultas.isEmpty()) {
            aguardar(c.Consultas.first()); // the timer's query
            f.btnAvancar->click();         // "Regularizar NFC-e"
            aguardar(c.Consultas.last());
            EXPECT_EQ(tratamentos, 1);
        }
        EXPECT_EQ(vistos, c.Esperado);
        SalvarCaptura(f, QStringLiteral("fechamento-%1.png").arg(int(c.Emissao)));
        f.hide();
        FAmbiente->Selecao.Limpar();
    }
}

// A fiscal terminal whose emission is not wired does not take the sale to its conclusion.
TEST_F(FechamentoVenda, TerminalFiscalSemEmissaoNaoConclui) {
    FAmbiente->VendaFiscal = true;
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);
    QStringList erros;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            erros << TextoMensagem(m);
            Responder(m, true);
        });
        Tecla(f, Qt::Key_F9); // the whole balance in cash, then the final page
        Quando([&] { return !erros.isEmpty(); },
               [f] {
                   EXPECT_FALSE(f->Concluindo());
                   f->close();
                   if (f->isVisible()) f->hide();
               });
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Emissao de NFC-e indisponivel nesta versao")))
        << erros[0].toStdString();
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    EXPECT_EQ(dados.Estado, TEstadoVenda::evEmPagamento);
    EXPECT_EQ(dados.Pagamentos.size(), 1);
}

// A fifth different payment form is refused; a form already used is not.
TEST_F(FechamentoVenda, LimiteDeFormasDePagamento) {
    for (int id : {51, 52, 53})
        FAmbiente->Sql(
            QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO) values (:I, :D, 2)"),
            {{"I", id}, {"D", QStringLiteral("CHEQUE %1").arg(id)}});
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);
    QStringList erros;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        ASSERT_GE(f->Formas().size(), 5);
        for (int i = 0; i < 4; ++i) {
            f->edtValorFormaPagamento->setText(QStringLiteral("1,00"));
            f->ClicarBotaoFormaPagamento(i);
        }
        EXPECT_EQ(f->grdPagamentos->rowCount(), 4);
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            erros << TextoMensagem(m);
            Responder(m, true);
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("1,00"));
        f->ClicarBotaoFormaPagamento(4);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 4);
        // A form already used still may be used again.
        f->edtValorFormaPagamento->setText(QStringLiteral("1,00"));
        f->ClicarBotaoFormaPagamento(1);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 5);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Informe no máximo 4 formas de pagamento diferentes!")))
        << erros[0].toStdString();
}

// Store credit: the payment screen's button opens the plan dialog; the split
// puts the difference on the first instalment, a plan without instalments is
// refused and the dialog stays open, cancelling records nothing, and a
// confirmed plan returns the instalments as shown.
TEST_F(FechamentoVenda, CrediarioAbreODialogoDePlanos) {
    FAmbiente->Sql(
        QStringLiteral("insert into TB_PARCELAMENTO (ID_PARCELAMENTO, DESCRICAO, PRIMEIRA_AVISTA, "
                       "DIFERENCA_1PARCELA, QT_PARCELA, INTERVALO) values (1, '3X 30 DIAS', 'N', 'S', 3, 30)"));
    FAmbiente->Sql(QStringLiteral("insert into TB_PARCELAMENTO (ID_PARCELAMENTO, DESCRICAO, QT_PARCELA, INTERVALO) "
                                  "values (2, 'SEM PARCELAS', 0, 30)"));
    FAmbiente->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE) "
                                  "values (60, 'CREDIARIO', 5, 5)"));
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);
    Vendas::TConsumidorVenda cliente;
    cliente.IDCliente = 1;
    cliente.Nome = QStringLiteral("MARIA SILVA");
    cliente.Documento = QStringLiteral("52998224725");
    (void)FAmbiente->Servico->IdentificarConsumidor(venda, QUuid::createUuid().toString(QUuid::WithoutBraces), cliente,
                                                    -1);

    QStringList erros, valores, vencimentos;
    bool abertoAposErro = false, abriu = false;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        const int indice = IndiceForma(f, 60);
        ASSERT_GE(indice, 0);
        AoAbrir<TFrmCupomContaReceber>([&](TFrmCupomContaReceber* d) {
            abriu = true;
            EXPECT_EQ(d->edtParcelamento->currentText(), QStringLiteral("3X 30 DIAS"));
            for (int l = 0; l < d->grdParcelas->rowCount(); ++l)
                valores << d->grdParcelas->item(l, 2)->text();
            EXPECT_EQ(d->lblTotalParcelas->text(), QStringLiteral("10,00"));
            d->edtParcelamento->setCurrentIndex(1);
            EXPECT_EQ(d->grdParcelas->rowCount(), 0);
            EXPECT_TRUE(d->lblSemParcelas->isVisible());
            AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
                erros << TextoMensagem(m);
                Responder(m, true);
            });
            Tecla(d, Qt::Key_F12);
            abertoAposErro = d->isVisible();
            Tecla(d, Qt::Key_Escape);
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        f->ClicarBotaoFormaPagamento(indice);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 0);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_TRUE(abriu);
    EXPECT_TRUE(abertoAposErro);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Nenhuma parcela foi informada, não é possível continuar.")))
        << erros[0].toStdString();
    EXPECT_EQ(valores, (QStringList{QStringLiteral("3,34"), QStringLiteral("3,33"), QStringLiteral("3,33")}));
    EXPECT_TRUE(FAmbiente->Servico->Recuperar(venda).Pagamentos.isEmpty());

    // Confirmed: the instalments come back in the order shown, from the plans of the database.
    BancoDados::TConexao conexao = FAmbiente->Conexao.Banco.Conectar();
    const QList<Pagamentos::TPlanoParcelamento> planos = CarregarPlanosParcelamento(conexao);
    ASSERT_EQ(planos.size(), 2);
    AoAbrir<TFrmCupomContaReceber>([&](TFrmCupomContaReceber* d) {
        for (int l = 0; l < d->grdParcelas->rowCount(); ++l)
            vencimentos << d->grdParcelas->item(l, 1)->text();
        Tecla(d, Qt::Key_F12);
    });
    QList<Vendas::TParcelaCrediario> parcelas;
    ASSERT_TRUE(TFrmCupomContaReceber::ShowParcelas(&tela, planos, QString(), Currency::Parse(u"100"), parcelas));
    ASSERT_EQ(parcelas.size(), 3);
    EXPECT_EQ(parcelas[0].Valor, Currency::Parse(u"33.34"));
    EXPECT_EQ(parcelas[2].Valor, Currency::Parse(u"33.33"));
    EXPECT_GT(parcelas[0].Vencimento, QDate::currentDate());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(parcelas[i].Vencimento.toString(QStringLiteral("dd/MM/yyyy")), vencimentos.value(i));

    // Confirmed at the payment screen: the store-credit payment is recorded with its three instalments.
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        const int indice = IndiceForma(f, 60);
        ASSERT_GE(indice, 0);
        AoAbrir<TFrmCupomContaReceber>([&](TFrmCupomContaReceber* d) { Tecla(d, Qt::Key_F12); });
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        f->ClicarBotaoFormaPagamento(indice);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 1);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    EXPECT_EQ(dados.Pagamentos[0].Valor, Currency::Parse(u"10"));
    EXPECT_EQ(Valor(QStringLiteral("select count(*) || '|' || sum(VL_PARCELA) from TB_CUPOM_PARCELA")),
              QStringLiteral("3|10.00"));
}

// A card paid on a stand-alone POS: its button opens the capture dialog,
// whose checks keep it open; the receipt typed there becomes the payment and
// its NFC-e card group. A meal voucher offers one fixed type; cancelling
// records nothing; a typed value beyond the balance obeys the change rule.
TEST_F(FechamentoVenda, CartaoDigitadoDoPOS) {
    FAmbiente->Modulo->Config().WriteBool(QStringLiteral("VENDA"), QStringLiteral("DigitaVendaPOS"), true);
    FAmbiente->Modulo->RecarregarParametrosPDV();
    FAmbiente->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE, "
                                  "PERMITIR_TROCO) values (70, 'CREDITO POS', 7, 3, 'N')"));
    FAmbiente->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE) "
                                  "values (71, 'VALE REFEICAO POS', 7, 11)"));
    FAmbiente->Sql(QStringLiteral("insert into TB_CARTAO_BANDEIRA (ID, DESCRICAO) values (1, 'VISA')"));
    FAmbiente->Sql(QStringLiteral("insert into TB_CARTAO_BANDEIRA (ID, DESCRICAO) values (2, 'MASTERCARD')"));
    FAmbiente->Sql(QStringLiteral("insert into TB_ADQUIRENTE (ID_ADQUIRENTE, DESCRICAO, CNPJ) values "
                                  "(5, 'REDE', '01425787000104 ')"));
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda); // 33.99

    QStringList erros, bandeiras;
    QString titulo, nsuDigitado;
    bool tipoTravado = false, abertoAposErros = false, voucherUnico = false;
    const auto responder = [&] {
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            erros << TextoMensagem(m);
            Responder(m, true);
        });
    };
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        const int credito = IndiceForma(f, 70);
        const int voucher = IndiceForma(f, 71);
        ASSERT_GE(credito, 0);
        ASSERT_GE(voucher, 0);
        // Typed beyond the balance on a form without change: refused after the dialog.
        AoAbrir<TFrmCapturaDadosPOS>([&](TFrmCapturaDadosPOS* d) {
            d->edtValor->setText(QStringLiteral("50,00"));
            d->edtNSU->setText(QStringLiteral("1"));
            d->edtCodigoAutorizacao->setText(QStringLiteral("2"));
            responder();
            d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("20,00"));
        f->ClicarBotaoFormaPagamento(credito);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 0);

        AoAbrir<TFrmCapturaDadosPOS>([&](TFrmCapturaDadosPOS* d) {
            SalvarCaptura(*d, QStringLiteral("captura-pos.png"));
            titulo = d->windowTitle();
            for (int i = 0; i < d->edtBandeira->count(); ++i)
                bandeiras << d->edtBandeira->itemText(i);
            tipoTravado = d->rbCredito->isChecked() && !d->rgpTipoTransacao->isEnabled();
            EXPECT_EQ(d->edtValor->text(), QStringLiteral("20,00"));
            QTest::keyClicks(d->edtNSU, QStringLiteral("12a34"));
            nsuDigitado = d->edtNSU->text();
            // Blanks are no NSU; a brand typed outside the list is refused.
            d->edtNSU->setText(QStringLiteral("   "));
            d->edtCodigoAutorizacao->setText(QStringLiteral("778899"));
            responder();
            d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
            d->edtNSU->setText(QStringLiteral("  000123 "));
            d->edtBandeira->setEditText(QStringLiteral("ELO"));
            responder();
            d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
            abertoAposErros = d->isVisible();
            d->edtBandeira->setCurrentIndex(d->edtBandeira->findText(QStringLiteral("VISA")));
            d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("20,00"));
        f->ClicarBotaoFormaPagamento(credito);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 1);

        AoAbrir<TFrmCapturaDadosPOS>([&](TFrmCapturaDadosPOS* d) {
            voucherUnico = d->rbValeRefeicao->isVisible() && d->rbValeRefeicao->isChecked() &&
                           !d->rbDebito->isVisible() && !d->rgpTipoTransacao->isEnabled();
            Tecla(d, Qt::Key_Escape);
        });
        f->ClicarBotaoFormaPagamento(voucher);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 1);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(titulo, QStringLiteral("Digitação de Recebimento no POS"));
    EXPECT_EQ(bandeiras, (QStringList{QStringLiteral("MASTERCARD"), QStringLiteral("VISA")}));
    EXPECT_TRUE(tipoTravado);
    EXPECT_EQ(nsuDigitado, QStringLiteral("1234"));
    EXPECT_TRUE(abertoAposErros);
    EXPECT_TRUE(voucherUnico);
    ASSERT_EQ(erros.size(), 3);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Forma de pagamento nao permite troco"))) << erros[0].toStdString();
    EXPECT_TRUE(erros[1].contains(QStringLiteral("Campo obrigatório: NSU do pagamento"))) << erros[1].toStdString();
    EXPECT_TRUE(erros[2].contains(QStringLiteral("Selecione uma bandeira cadastrada"))) << erros[2].toStdString();

    const auto dados = FAmbiente->Servico->Recuperar(venda);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    const Vendas::TPagamentoVenda& p = dados.Pagamentos[0];
    EXPECT_EQ(p.Meio, Vendas::TMeioPagamentoVenda::mpPOS);
    EXPECT_EQ(p.Estado, Vendas::TEstadoPagamento::epAprovado);
    EXPECT_EQ(p.Valor, Currency::Parse(u"20"));
    EXPECT_EQ(p.IdentificacaoExterna, QStringLiteral("000123"));
    // The NFC-e card group comes from the typed receipt.
    const Fiscal::TDadosCartaoNFCe cartao = Pagamentos::DadosCartaoPOSNFCe(p);
    EXPECT_EQ(cartao.TipoFiscal, QStringLiteral("03"));
    EXPECT_EQ(cartao.Bandeira, QStringLiteral("01"));
    EXPECT_EQ(cartao.CNPJAdquirente, QStringLiteral("01425787000104"));
    EXPECT_EQ(cartao.Autorizacao, QStringLiteral("778899"));
}

// A form that asks for a customer, on a sale without one, opens the item
// entry's customer search: nobody chosen drops the payment silently, a
// blocked customer is refused for store credit, a chosen one identifies the
// sale (the search shows document and CEP formatted; the sale keeps digits)
// and the payment goes on.
TEST_F(FechamentoVenda, FormaQueExigeClienteAbreABuscaDeClientes) {
    FAmbiente->Sql(QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, CPF_CNPJ, CEP, SITUACAO) values "
                                  "(1, 'MARIA SILVA', '52998224725', '88010000', 'L')"));
    FAmbiente->Sql(
        QStringLiteral("insert into TB_CLIENTE (ID_CLIENTE, NOME, SITUACAO) values (2, 'JOAO BLOQUEADO', 'B')"));
    FAmbiente->Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ID_PGTO_NFCE) "
                                  "values (60, 'CREDIARIO', 5, 5)"));
    FAmbiente->Sql(QStringLiteral("update TB_FINALIZADORA set SOLICITAR_CLIENTE = 'S' where ID_FINALIZADORA = 50"));
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);

    QStringList erros;
    int buscas = 0;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        const int crediario = IndiceForma(f, 60);
        const int cheque = IndiceForma(f, 50);
        ASSERT_GE(crediario, 0);
        ASSERT_GE(cheque, 0);
        // Cancelled: no payment, no message.
        AoAbrir<Vendas::TFrmClienteBusca>([&](Vendas::TFrmClienteBusca* b) {
            ++buscas;
            Tecla(b, Qt::Key_Escape);
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        f->ClicarBotaoFormaPagamento(crediario);
        // A blocked customer for store credit.
        AoAbrir<Vendas::TFrmClienteBusca>([&](Vendas::TFrmClienteBusca* b) {
            ++buscas;
            b->CkbMostrarSomenteLiberados->click();
            AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
                erros << TextoMensagem(m);
                Responder(m, true);
            });
            Tecla(b, Qt::Key_F12);
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        f->ClicarBotaoFormaPagamento(crediario);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 0);
        // The cheque form asks for a customer: MARIA identifies the sale and pays.
        AoAbrir<Vendas::TFrmClienteBusca>([&](Vendas::TFrmClienteBusca* b) {
            ++buscas;
            QTest::keyClicks(b->edtFiltro, QStringLiteral("MARIA"));
            Tecla(b, Qt::Key_F12);
        });
        f->edtValorFormaPagamento->setText(QStringLiteral("10,00"));
        f->ClicarBotaoFormaPagamento(cheque);
        EXPECT_EQ(f->grdPagamentos->rowCount(), 1);
        Tecla(f, Qt::Key_Escape);
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(buscas, 3);
    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Cliente nao liberado para crediario"))) << erros[0].toStdString();
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    EXPECT_EQ(dados.Consumidor.IDCliente, 1);
    EXPECT_EQ(dados.Consumidor.Nome, QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(dados.Consumidor.Documento, QStringLiteral("52998224725"));
    EXPECT_EQ(dados.Consumidor.CEP, QStringLiteral("88010000"));
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    EXPECT_EQ(dados.Pagamentos[0].IDFinalizadora, 50);
}

// A checkout killed right after its cash payment was created comes back from
// the stored sale alone: the same payment is finished, none is added.
TEST_F(FechamentoVenda, MortoAposCriarOPagamentoRetomaPelaVendaGravada) {
    const QString venda = FAmbiente->AbrirVenda();
    TresItens(venda);
    Vendas::TPedidoPreparacaoPagamentos preparo;
    preparo.ID = venda;
    preparo.Chave = QUuid::createUuid().toString(QUuid::WithoutBraces);
    preparo.RevisaoEsperada = FAmbiente->Servico->Recuperar(venda).Revisao;
    (void)FAmbiente->Servico->PrepararPagamentos(preparo);

    FAmbiente->Liberar();
    // Its first sale command is the payment's creation.
    const Kestro::Teste::TExecucaoArmada r = Kestro::Teste::ExecutarComPontoFalha(
        QStringLiteral("kestro_checkout_fechamento_interrompido"),
        {FAmbiente->Conexao.Banco.Caminho(), venda, QStringLiteral("1")}, QStringLiteral("venda.comando_confirmado:1"));
    ASSERT_TRUE(r.Morto) << r.Saida.toStdString() << r.Pontos.join(u' ').toStdString();
    FAmbiente->Retomar();
    ASSERT_EQ(FAmbiente->Servico->Recuperar(venda).Pagamentos.size(), 1);
    EXPECT_EQ(FAmbiente->Servico->Recuperar(venda).Pagamentos[0].Estado, Vendas::TEstadoPagamento::epCriado);

    // The restarted window takes the sale back; F12 goes straight to the final page and concludes.
    TFrmKestroVevUVU& tela = Mostrar();
    EXPECT_EQ(FAmbiente->Selecao.ID(), venda);
    QString estadoFinal;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Quando([f] { return f->lblEstadoFinal->text() == QStringLiteral("Venda concluída"); },
               [&, f] {
                   estadoFinal = f->lblEstadoFinal->text();
                   Tecla(f, Qt::Key_Return);
               });
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();
    EXPECT_EQ(estadoFinal, QStringLiteral("Venda concluída"));
    const auto dados = FAmbiente->Servico->Recuperar(venda);
    EXPECT_EQ(dados.Estado, TEstadoVenda::evConcluida);
    ASSERT_EQ(dados.Pagamentos.size(), 1);
    EXPECT_EQ(dados.Pagamentos[0].Estado, Vendas::TEstadoPagamento::epAprovado);
    EXPECT_EQ(dados.Pagamentos[0].Valor, Currency::Parse(u"33.99"));
    EXPECT_EQ(Valor(QStringLiteral("select count(*) from TB_PDV_COMANDO where ID_VENDA = :V and CHAVE starting with "
                                   "'PAG_CRIAR:'"),
                    {{"V", venda}}),
              QStringLiteral("1"));
}

// A SiTef authorisation as the payment's recovery data keeps it once approved.
QString AutorizacaoSiTef(const QString& venda, const QString& pagamento, const char* valor, const char* nsu) {
    TEF::TDadosAutorizacaoSiTef a;
    a.Pedido.Venda = venda;
    a.Pedido.Pagamento = pagamento;
    a.Pedido.Chave = QStringLiteral("CHAVE-") + pagamento;
    a.Pedido.Documento = QStringLiteral("100000000001");
    a.Pedido.CodigoLoja = QStringLiteral("00000001");
    a.Pedido.TerminalSiTef = QStringLiteral("SE000003");
    a.Pedido.IndiceFinalizadora = QStringLiteral("4");
    a.Pedido.Terminal = 7;
    a.Pedido.Finalizadora = 4;
    a.Pedido.Operacao = TEF::OperacaoSiTefCredito;
    a.Pedido.DataFiscal = QDateTime(QDate(2026, 3, 20), QTime(10, 15, 30));
    a.Pedido.Valor = Currency::Parse(QString::fromLatin1(valor));
    a.NSU = QString::fromLatin1(nsu);
    a.Rede = QStringLiteral("REDE");
    a.CodigoAutorizacao = QStringLiteral("AUT999");
    a.Tipo = QStringLiteral("C");
    a.RespostaOriginal = QStringLiteral(R"({"origem":"KAC_SITEF","versao":1})");
    a.ComprovanteCliente = QStringLiteral("VIA CLIENTE");
    a.ComprovanteLoja = QStringLiteral("VIA LOJA");
    a.CodigoFinalizacao = QStringLiteral("0200");
    a.IndicePagamento = 1;
    a.DataHost = QDateTime(QDate(2026, 3, 20), QTime(10, 16, 2));
    a.Valor = a.Pedido.Valor;
    return a.ParaJSON();
}

// Ctrl+Shift+E on the payment page: the reversal dialog lists only the SiTef
// payment holding its authorisation, refuses without reason or check, keeps
// the dialog open while the persisted payment is not cancelled (listed then
// as a pending reversal to resume, with no reason), and the screen tells the
// operator once it is. Refused while a SiTef operation runs.
TEST_F(FechamentoVenda, EstornoSiTefPelaTelaDePagamentos) {
    bool emAndamento = false;
    int chamadas = 0;
    QStringList motivos;
    auto servico = [this] { return FAmbiente->Servico; };
    FAmbiente->AjustarContextoFechamento = [&](TContextoTelaFechamentoVenda& c) {
        c.SiTef.EmAndamento = [&] { return emAndamento; };
        c.SiTef.Estornar = [&, servico](const QString& venda, const QString& pagamento, const QString& motivo) {
            ++chamadas;
            motivos << motivo;
            auto s = servico();
            Vendas::TPagamentoVenda p;
            for (const Vendas::TPagamentoVenda& x : s->Recuperar(venda).Pagamentos)
                if (x.ID == pagamento) p = x;
            if (chamadas == 1) {
                // Asked and left pending, but answered as if done.
                (void)s->SolicitarCancelamentoPagamento(venda, QStringLiteral("ESTORNO:") + pagamento, p,
                                                        p.DadosRecuperacao);
                p.Estado = Vendas::TEstadoPagamento::epCancelado;
                return p;
            }
            if (chamadas == 2) return p; // still pending
            const Vendas::TDadosVenda d = s->AtualizarPagamento(venda, QStringLiteral("ESTORNADO:") + pagamento,
                                                                pagamento, Vendas::TEstadoPagamento::epCancelado,
                                                                p.IdentificacaoExterna, p.DadosRecuperacao);
            for (const Vendas::TPagamentoVenda& x : d.Pagamentos)
                if (x.ID == pagamento) p = x;
            return p;
        };
    };
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = AbrirPeloDialogo(tela);
    ASSERT_FALSE(venda.isEmpty());
    TresItens(venda);

    QStringList passos, erros;
    QString mensagem;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        ASSERT_EQ(f->Pagina(), Vendas::TPaginaFechamento::pfPagamento);
        auto s = FAmbiente->Servico;
        for (const char* id : {"S-COM-AUT", "S-SEM-AUT"}) {
            const QString p = QString::fromLatin1(id);
            s->CriarPagamento(venda, QStringLiteral("CRIAR-") + p,
                              Vendas::Teste::Pagamento(p, Vendas::TMeioPagamentoVenda::mpSiTef, "10.00"));
            s->IniciarProcessamentoPagamento(venda, QStringLiteral("INICIAR-") + p, p);
            s->AtualizarPagamento(venda, QStringLiteral("APROVAR-") + p, p, Vendas::TEstadoPagamento::epAprovado,
                                  QStringLiteral("NSU-") + p,
                                  p == QLatin1String("S-COM-AUT") ? AutorizacaoSiTef(venda, p, "10.00", "000123")
                                                                  : QString());
        }
        // While the data module runs a SiTef operation the action is refused.
        emAndamento = true;
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* m) {
            erros << TextoMensagem(m);
            Responder(m, true);
        });
        EXPECT_EQ(f->AcaoEstornarSiTef()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+E")));
        f->AcaoEstornarSiTef()->trigger();
        emAndamento = false;
        AoAbrir<TFrmEstornoSiTefPagamento>([&](TFrmEstornoSiTefPagamento* d) {
            passos << QString::number(d->Pagamento->count()) + ":" + d->Pagamento->currentText();
            d->Motivo->setPlainText(QString(201, u'm'));
            passos << QString::number(d->Motivo->toPlainText().size());
            d->Motivo->setPlainText(QStringLiteral("   "));
            d->Conferido->setChecked(true);
            d->Executar();
            passos << d->Resultado->text();
            d->Motivo->setPlainText(QStringLiteral("Cliente trocou de cartao"));
            d->Executar();
            passos << d->Resultado->text();
            d->Conferido->setChecked(true);
            d->Executar(); // answered done, persisted pending
            passos << d->Resultado->text();
            passos << d->Pagamento->currentText() + (d->Motivo->isReadOnly() ? "|somente leitura" : "");
            SalvarCaptura(*d, QStringLiteral("estorno-sitef.png"));
            d->Conferido->setChecked(true);
            d->Executar(); // still pending
            passos << d->Resultado->text();
            d->Conferido->setChecked(true);
            d->Executar(); // cancelled
        });
        f->AcaoEstornarSiTef()->trigger();
        mensagem = f->lblMensagemUsuario->text();
        // Back to the items is refused while the other SiTef payment stands (not reversible here).
        AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* m) { Responder(m, true); });
        Tecla(f, Qt::Key_Escape);
        f->hide();
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    ASSERT_EQ(erros.size(), 1);
    EXPECT_TRUE(erros[0].contains(QStringLiteral("Operacao SiTef em andamento"))) << erros[0].toStdString();
    ASSERT_EQ(passos.size(), 7);
    EXPECT_EQ(passos[0], QStringLiteral("1:R$ 10,00 | NSU 000123 | Aprovado"));
    EXPECT_EQ(passos[1], QStringLiteral("200"));
    EXPECT_EQ(passos[2], QStringLiteral("Motivo obrigatorio: preencha ate 200 caracteres."));
    EXPECT_EQ(passos[3], QStringLiteral("Confira o pagamento e marque a confirmacao na tela"));
    EXPECT_EQ(passos[4], QStringLiteral("Estorno ainda sem confirmacao persistida; confira a conciliacao"));
    EXPECT_EQ(passos[5], QStringLiteral("R$ 10,00 | NSU 000123 | Retomar estorno pendente|somente leitura"));
    EXPECT_EQ(passos[6], QStringLiteral("Estorno permanece pendente de conciliacao"));
    EXPECT_EQ(chamadas, 3);
    // A resumed reversal passes no reason of its own.
    EXPECT_EQ(motivos, QStringList({QStringLiteral("Cliente trocou de cartao"), QString(), QString()}));
    EXPECT_EQ(mensagem, QStringLiteral("Pagamento estornado. Continue os pagamentos ou retorne aos itens."));
    for (const Vendas::TPagamentoVenda& p : FAmbiente->Servico->Recuperar(venda).Pagamentos)
        if (p.ID == QLatin1String("S-COM-AUT")) {
            EXPECT_EQ(p.Estado, Vendas::TEstadoPagamento::epCancelado);
        }
}

// A payment changed after the dialog listed it (its reversal asked
// elsewhere) is not reversed: the dialog says so and lists it again as it is.
TEST_F(FechamentoVenda, EstornoSiTefRecusaPagamentoMudadoDepoisDaLista) {
    int chamadas = 0;
    FAmbiente->AjustarContextoFechamento = [&](TContextoTelaFechamentoVenda& c) {
        c.SiTef.EmAndamento = [] { return false; };
        c.SiTef.Estornar = [&](const QString&, const QString&, const QString&) {
            ++chamadas;
            return Vendas::TPagamentoVenda();
        };
    };
    TFrmKestroVevUVU& tela = Mostrar();
    const QString venda = AbrirPeloDialogo(tela);
    ASSERT_FALSE(venda.isEmpty());
    TresItens(venda);

    QStringList passos;
    AoAbrir<TFrmCupomFechamento>([&](TFrmCupomFechamento* f) {
        Tecla(f, Qt::Key_F12);
        auto s = FAmbiente->Servico;
        const QString p = QStringLiteral("S-MUDA");
        s->CriarPagamento(venda, QStringLiteral("CRIAR-") + p,
                          Vendas::Teste::Pagamento(p, Vendas::TMeioPagamentoVenda::mpSiTef, "10.00"));
        s->IniciarProcessamentoPagamento(venda, QStringLiteral("INICIAR-") + p, p);
        s->AtualizarPagamento(venda, QStringLiteral("APROVAR-") + p, p, Vendas::TEstadoPagamento::epAprovado,
                              QStringLiteral("NSU-") + p, AutorizacaoSiTef(venda, p, "10.00", "000123"));
        AoAbrir<TFrmEstornoSiTefPagamento>([&](TFrmEstornoSiTefPagamento* d) {
            passos << d->Pagamento->currentText();
            d->Motivo->setPlainText(QStringLiteral("Cliente trocou de cartao"));
            d->Conferido->setChecked(true);
            for (const Vendas::TPagamentoVenda& x : s->Recuperar(venda).Pagamentos)
                if (x.ID == p)
                    (void)s->SolicitarCancelamentoPagamento(venda, QStringLiteral("ESTORNO-FORA"), x,
                                                            x.DadosRecuperacao);
            d->Executar();
            passos << d->Resultado->text() << d->Pagamento->currentText();
            d->Fechar();
        });
        f->AcaoEstornarSiTef()->trigger();
        AoAbrir<TfrmMensagemVCL>([](TfrmMensagemVCL* m) { Responder(m, true); });
        Tecla(f, Qt::Key_Escape);
        f->hide();
    });
    tela.Acao(QStringLiteral("actCupomAbrirFechar"))->trigger();

    EXPECT_EQ(passos, (QStringList{QStringLiteral("R$ 10,00 | NSU 000123 | Aprovado"),
                                   QStringLiteral("Pagamento mudou; confira a lista antes de continuar"),
                                   QStringLiteral("R$ 10,00 | NSU 000123 | Retomar estorno pendente")}));
    EXPECT_EQ(chamadas, 0);
}

// The dialog refuses another sale or one no longer in payment.
TEST_F(FechamentoVenda, EstornoSiTefExigeAMesmaVendaEmPagamento) {
    Vendas::TDadosVenda concluida;
    concluida.ID = QStringLiteral("V-1");
    concluida.Estado = Vendas::TEstadoVenda::evConcluida;
    Vendas::TDadosVenda outra = concluida;
    outra.ID = QStringLiteral("V-2");
    outra.Estado = Vendas::TEstadoVenda::evEmPagamento;
    for (const Vendas::TDadosVenda& lida : {concluida, outra})
        EXPECT_RECUSA(TFrmEstornoSiTefPagamento(
                          nullptr, QStringLiteral("V-1"), [lida] { return lida; }, [] { return true; },
                          [](const QString&, const QString&) {}),
                      Vendas::EVenda, "Estorno exige a mesma venda ainda em pagamento");
    EXPECT_RECUSA(TFrmEstornoSiTefPagamento(
                      nullptr, QStringLiteral("V-1"), {}, [] { return true; }, [](const QString&, const QString&) {}),
                  EArgumentException, "Dependencias do estorno obrigatorias");
}

} // namespace
} // namespace Kestro::PDV::Apresentacao::Teste
