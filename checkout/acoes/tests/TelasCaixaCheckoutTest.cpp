/*
 * Drives the checkout's cash windows as real widgets: withdrawals run against a real cash object
 * over the test database, while the deposit and opening windows get lambdas that log their calls.
 * Each window receives its data and actions as callbacks, so a test decides what is authorised,
 * what fails and which key is seen. TMensagens answers the message windows and has to be armed
 * with Esperar before the step that opens one; its texts pile up through a test and Contem
 * searches them all. The last test opens no window and judges the operator's exit by the steps it
 * logs.
 */
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

#include "cash/ImpressoraCaixa.h"
#include "checkout/acoes/TelasCaixaCheckout.h"
#include "checkout/acoes/tests/MensagensTeste.h"
#include "foundation/database/Transacao.h"
#include "printing/PosPrinter.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/checkout/TelaPrincipalTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro::PDV::Apresentacao;
using namespace Kestro::PDV::Apresentacao::Teste;
using Kestro::Currency;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::PDV::Caixa::TTipoOperacaoCaixa;

namespace {

// Each test starts with its own environment, whose cash object prints to a local test printer and
// already holds a cash deposit.
class TelasCaixaCheckout : public Kestro::Mensagens::Teste::TesteComJanelas {
protected:
    void SetUp() override {
        TesteComJanelas::SetUp();
        FAmbiente = std::make_unique<TTelaPrincipalTeste>();
        // The receipts go to a printer on loopback.
        FImpressora = std::make_shared<Kestro::PDV::Impressao::TKacPosPrinter>();
        FImpressora->SetModelo(Kestro::PDV::Impressao::ppEscPosEpson);
        FImpressora->SetPorta(FPeriferico.Porta());
        FImpressora->LinhasEntreCupons = 0;
        // Two dependencies are swapped and a new cash object is assigned over the existing one.
        // The assignment is in place, so FAmbiente->Caixa keeps its address for whatever already
        // refers to it.
        auto d = FAmbiente->Caixa->Dependencias();
        // Every printer the cash object asks for wraps the one FImpressora; only the copies and
        // the tag setting differ per call.
        d.CriarImpressora = [this](int vias, bool tags) -> std::shared_ptr<Kestro::PDV::Caixa::IImpressoraOperacoesCaixa> {
            return std::make_shared<Kestro::PDV::Caixa::TImpressoraCaixaKac>(FImpressora, vias, tags);
        };
        d.Finalizadora = [](const QString&) { return 1; };
        *FAmbiente->Caixa = Kestro::PDV::Caixa::TMovimentacoesCaixaPDV(d);
        // 50,00 in cash to withdraw from.
        auto p = FAmbiente->Caixa->NovoPedido(TTipoOperacaoCaixa::ocSuprimento, QStringLiteral("SUP-INICIAL"));
        p.Linhas.append({1, QStringLiteral("DINHEIRO"), Currency::FromInt(50), {}});
        (void)FAmbiente->Caixa->Executar(p, false, false);
    }
    // Counts through a second connection, so only committed rows show up: an operation left in an
    // open transaction would not be counted.
    int Operacoes(const char* tipo) {
        Kestro::BancoDados::TConexao c(FAmbiente->Conexao.Banco.Parametros());
        c.Abrir();
        Kestro::BancoDados::TTransacao tx = c.IniciarTransacao();
        return tx.ConsultarValor("select count(*) from TB_PDV_CAIXA where TIPO = :T", {{"T", QString::fromLatin1(tipo)}})
            .ComoInteiro();
    }
    // Members are destroyed in reverse order: the environment, whose cash object holds a callback
    // on this fixture, goes first, then this reference to the printer, and the peripheral it
    // prints to last.
    Kestro::PDV::Impressao::Teste::TImpressoraTcpTeste FPeriferico;
    std::shared_ptr<Kestro::PDV::Impressao::TKacPosPrinter> FImpressora;
    std::unique_ptr<TTelaPrincipalTeste> FAmbiente;
};

} // namespace

TEST_F(TelasCaixaCheckout, SangriaAcimaDoSaldoRecusadaNaLinhaERepeticaoUsaAMesmaChave) {
    auto& caixa = *FAmbiente->Caixa;
    QStringList chaves;
    // Fails exactly once: the first call compares 1 with 0 and throws, the second compares 0 and
    // goes on to Executar.
    int falhas = 1;
    TFrmCaixaSangria tela(
        nullptr, [&] { return caixa.SaldosSangria(DiaTela()); }, [] { return true; },
        [&](const QString& k) { return caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, k); },
        [&](const Kestro::PDV::Caixa::TPedidoOperacaoCaixa& p) {
            // The key is noted before the possible throw, so the failed attempt is in the list
            // too.
            chaves << p.Chave;
            if (falhas-- > 0) throw Kestro::Exception("Conexao com o banco perdida");
            (void)caixa.Executar(p, false, false);
        });
    // Stays -1 when no cash row exists; the assertion after the loop then ends the test before
    // item() is asked for a row that is not there.
    int dinheiro = -1;
    for (int i = 0; i < tela.grdSangria->rowCount(); ++i)
        if (tela.grdSangria->item(i, 0)->text().startsWith(QStringLiteral("DINHEIRO"), Qt::CaseInsensitive)) dinheiro = i;
    ASSERT_GE(dinheiro, 0);
    const QString disponivel = tela.grdSangria->item(dinheiro, 3)->text();
    // Turns the displayed text into the invariant form: "1.050,00" loses the dot and becomes
    // "1050.00". The copy is needed because remove() changes the string it is called on.
    const Currency saldo = Currency::Parse(QString(disponivel).remove(u'.').replace(u',', u'.'));
    ASSERT_GE(saldo, Currency::FromInt(50));

    TMensagens m;
    // Withdrawals of 0 everywhere: refused.
    m.Esperar();
    tela.Confirmar();
    EXPECT_TRUE(m.Contem(QStringLiteral("Informe um valor de retirada maior que zero."))) << m.Textos.join(u'\n').toStdString();

    // One cent above the balance: refused on the row, the row keeps 0.
    m.Esperar();
    // With a balance of 50,00 this asks for 50,01, the smallest amount that must be refused.
    EXPECT_FALSE(tela.DefinirRetirada(dinheiro, (saldo + Currency::Parse(u"0.01")).TextoInvariante()));
    const QString esperado = QStringLiteral("A retirada de %1 em %2 ultrapassa o saldo de %3. Reduza o valor da sangria "
                                            "ou confira o saldo do caixa.")
                                 .arg(TextoMoedaCaixa(saldo + Currency::Parse(u"0.01")),
                                      tela.grdSangria->item(dinheiro, 0)->text(), TextoMoedaCaixa(saldo));
    EXPECT_TRUE(m.Contem(esperado)) << m.Textos.join(u'\n').toStdString();
    EXPECT_EQ(tela.grdSangria->item(dinheiro, 4)->text(), QStringLiteral("0,00"));

    // Exactly the balance is accepted; the first registration fails, the retry sends the same key.
    EXPECT_TRUE(tela.DefinirRetirada(dinheiro, saldo.TextoInvariante()));
    // The callback throws on this confirmation, and the window must report the error and stay
    // usable for the next one.
    m.Esperar();
    tela.Confirmar();
    EXPECT_TRUE(m.Contem(QStringLiteral("Erro na sangria de caixa:"))) << m.Textos.join(u'\n').toStdString();
    m.Esperar();
    tela.Confirmar();
    EXPECT_TRUE(m.Contem(QStringLiteral("Sangria de caixa gravada com sucesso.")));
    // An assertion, not an expectation, because the next lines index both entries.
    ASSERT_EQ(chaves.size(), 2);
    EXPECT_EQ(chaves[0], chaves[1]);
    EXPECT_EQ(chaves[0], tela.ChaveOperacao());
    // The failed attempt threw before reaching Executar, so the single row comes from the retry.
    EXPECT_EQ(Operacoes("SG"), 1);
}

// The README's withdrawal by keys: the amount typed in the cash row and F12
// at once, the cell still being edited: the typed amount is what is saved.
TEST_F(TelasCaixaCheckout, SangriaDigitadaNaLinhaEF12SemSairDaCelula) {
    using Kestro::Mensagens::Teste::Digitar;
    using Kestro::Mensagens::Teste::Pressionar;
    auto& caixa = *FAmbiente->Caixa;
    QStringList retiradas;
    TFrmCaixaSangria tela(
        nullptr, [&] { return caixa.SaldosSangria(DiaTela()); }, [] { return true; },
        [&](const QString& k) { return caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, k); },
        [&](const Kestro::PDV::Caixa::TPedidoOperacaoCaixa& p) {
            // Zero rows are left out, so the list names just the rows with an amount to withdraw.
            for (const auto& l : p.Linhas)
                if (!l.Valor.IsZero()) retiradas << l.Descricao + u'=' + l.Valor.TextoInvariante();
            (void)caixa.Executar(p, false, false);
        });
    int dinheiro = -1;
    for (int i = 0; i < tela.grdSangria->rowCount(); ++i)
        if (tela.grdSangria->item(i, 0)->text().startsWith(QStringLiteral("DINHEIRO"), Qt::CaseInsensitive))
            dinheiro = i;
    ASSERT_GE(dinheiro, 0);
    tela.show();
    // Simulated keys need an active window and a focused widget; without this wait the typing
    // could go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    // Column 4 holds the amount to withdraw, column 3 the available balance.
    tela.grdSangria->setCurrentCell(dinheiro, 4);
    tela.grdSangria->setFocus();
    TMensagens m;
    // Armed before the typing, so that a refusal would be answered as well and its text shown in
    // the failure output.
    m.Esperar();
    Digitar(QStringLiteral("30"));
    ASSERT_NE(QApplication::focusWidget(), tela.grdSangria); // the cell's editor holds the typing
    // At this point "30" exists only in the cell's editor. The window has to commit it to the row
    // before building the order, or the withdrawal would still be zero.
    Pressionar(Qt::Key_F12);
    EXPECT_EQ(retiradas, QStringList{QStringLiteral("DINHEIRO=30")}) << m.Textos.join(u'\n').toStdString();
    EXPECT_TRUE(m.Contem(QStringLiteral("Sangria de caixa gravada com sucesso.")))
        << m.Textos.join(u'\n').toStdString();
    EXPECT_EQ(Operacoes("SG"), 1);
}

TEST_F(TelasCaixaCheckout, SuprimentoEAberturaComControleDeTurno) {
    // Shared by both windows below. The deposit part must leave it empty, because the final check
    // compares the whole list.
    QStringList chamadas;
    TMensagens m;
    {
        // The first callback is the authorisation and answers no, so the second must never run,
        // even with a valid amount.
        TFrmCaixaSuprimento tela(nullptr, [] { return false; },
                                 [&](Currency v, const QString& k) { chamadas << v.TextoInvariante() + u'|' + k; });
        // The amount has not been filled in yet, so the window complains about the value before
        // authorisation matters.
        m.Esperar();
        tela.Confirmar();
        EXPECT_TRUE(m.Contem(QStringLiteral("Digite um valor de suprimento maior que zero.")));
        tela.edtValor->setText(QStringLiteral("12,50"));
        tela.Confirmar();  // refused authorisation: nothing
        EXPECT_TRUE(chamadas.isEmpty());
    }
    TContextoAberturaDia c;
    c.AbrirOperadores = [] { return QList<TOperadorAbertura>{{7, QStringLiteral("JOAO OPERADOR")}}; };
    c.ControlaTurno = [] { return true; };
    c.DiaAberto = [] { return true; };
    c.Autorizar = [] { return true; };
    c.AbrirDia = [&](int o, Currency f, const QString& k) { chamadas << QStringLiteral("dia %1 %2 %3").arg(o).arg(f.TextoInvariante(), k); };
    // The first arg() fills %1 and the second call fills the two places left: operator 7 with a
    // fund of 100 gives "turno 7 100 " followed by the key.
    c.AbrirTurno = [&](int o, Currency f, const QString& k) { chamadas << QStringLiteral("turno %1 %2 %3").arg(o).arg(f.TextoInvariante(), k); };
    TFrmDiaAbertura abertura(nullptr, c);
    EXPECT_EQ(abertura.windowTitle(), QStringLiteral("Abertura do turno"));
    m.Esperar();
    abertura.Confirmar();
    EXPECT_TRUE(m.Contem(QStringLiteral("Operador nao informado.")));
    // The only operator is at index 1; the initial selection counts as none, as the refusal above
    // shows.
    abertura.cbxOperador->setCurrentIndex(1);
    abertura.edtFundo->setText(QStringLiteral("100,00"));
    // Two answers are queued because one Confirmar opens two windows in a row; each Esperar serves
    // a single window.
    m.Esperar();  // the confirmation of the fund
    m.Esperar();  // "Abertura do caixa confirmada."
    abertura.Confirmar();
    EXPECT_TRUE(m.Contem(QStringLiteral("Deseja efetuar a abertura do caixa com fundo de R$ 100,00?")));
    // Shift control with the day open: only the shift.
    EXPECT_EQ(chamadas, QStringList{QStringLiteral("turno 7 100 ") + abertura.ChaveAbertura()});
}

TEST(SessaoOperador, SaidaComVendaAbertaOuTurnoNaoFechado) {
    QStringList passos;
    const auto reportar = [&](const QString& m) { passos << QStringLiteral("erro: ") + m; };
    // The open sale is refused by exception, ahead of the later steps, which are passed empty
    // here.
    EXPECT_RECUSA((void)SairOperador([] { return true; }, [] { return false; }, {}, reportar, {}, {}),
                  Kestro::PDV::Vendas::EConflitoVenda, "Conclua ou cancele a venda antes da saida do operador");
    // With no sale open, a negative answer from the third callback stops the exit quietly: the
    // result is false and neither the exit nor the clearing step runs.
    EXPECT_FALSE(SairOperador([] { return false; }, [] { return true; }, [] { return false; }, reportar,
                              [&] { passos << QStringLiteral("saida"); }, [&] { passos << QStringLiteral("limpar"); }));
    EXPECT_TRUE(passos.isEmpty());
    // An exit step that throws is reported instead of propagated. The clearing step is skipped,
    // yet the result is still true.
    EXPECT_TRUE(SairOperador([] { return false; }, [] { return true; }, [] { return true; }, reportar,
                             [&] { throw Kestro::Exception("sem conexao"); }, [&] { passos << QStringLiteral("limpar"); }));
    EXPECT_EQ(passos, QStringList{QStringLiteral("erro: sem conexao")});
}
