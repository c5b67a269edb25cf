// The NFC-e maintenance window over the composition's context: the central
// module of terminal 7 on a migrated database, coupons written as the legacy
// tables hold them, the window offscreen as a supervisor drives it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "checkout/SelecaoVendaCheckout.h"
#include "checkout/TelaPrincipal.h"
#include "composition/ManutencaoNFCePDV.h"
#include "composition/ProgramaPDV.h"
#include "composition/tests/CaixaProgramaTeste.h"
#include "composition/tests/ModuloFiscalTeste.h"
#include "composition/tests/ProgramaTeste.h"
#include "fiscal_maintenance/telas/TelaItensNFCe.h"
#include "fiscal_maintenance/telas/TelaRelatorioNFCe.h"
#include "foundation/config/ConfiguracaoBanco.h"
#include "foundation/messages/Dialogo.h"
#include "foundation/messages/TelaMensagemEntrada.h"
#include "foundation/startup/DtmConexao.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"
#include "testsupport/fiscal/ComponenteNFCeTeste.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/printing/PerifericoTeste.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::PDV::Composicao::Teste::TModuloFiscal;
using Kestro::PDV::Fiscal::Manutencao::TContextoTelaManutencaoNFCe;
using Kestro::PDV::Fiscal::Manutencao::TFrmNFCeManutencao;

namespace {

// A 44-digit access key whose model, series and number fields (65, 001, 000000012) agree with the
// defaults of `TCupomTeste`. Tests vary its last digits to get neighbouring keys of the same
// length.
const QString ChaveA = QStringLiteral("42261211222333000181650010000000121000000127");

// Every message window answered with its first button, its title, text and details kept.
struct TMensagens {
    // Kept in the order the windows were answered, so a test can read the last one, the one before
    // it, or count a passage.
    QStringList Textos;
    bool ComOrientacao = false; // the guidance of a structured message appended after "|"
    // Modal windows run their own event loop, and the timer goes on firing inside it. That is how
    // a message opened deep inside a click is answered while the test's own line is still waiting.
    QTimer Timer;
    // Polls the top-level windows and answers each visible message. The recorded text has the form
    // title|text|details, which is why plain messages are compared with a trailing "|". The
    // connection captures `this` but ends with the timer, which is a member, so no call can arrive
    // after the structure is gone.
    TMensagens() {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<Mensagens::TfrmMensagemVCL*>(w); m && m->isVisible()) {
                    // Line ends are reduced to "\n" before recording, so the expected texts in the
                    // tests can be written with a single form.
                    QString t =
                        Mensagens::Teste::TextoMensagem(m).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    if (t.startsWith(QLatin1String("Aguarde"))) continue; // a wait closes itself
                    if (auto* d = m->findChild<QPlainTextEdit*>()) t += d->toPlainText();
                    if (auto* o = m->findChild<QLabel*>(QStringLiteral("lblOrientacaoTitulo"));
                        ComOrientacao && o && !o->text().isEmpty())
                        t += QStringLiteral("|") + o->text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
                    // Recorded before the click. The click may open another message and run a
                    // nested loop that records it, and the list would then be out of order.
                    Textos << t;
                    if (auto* b = m->findChild<QPushButton*>(QStringLiteral("btnPrimario"))) b->click();
                }
        });
        Timer.start(10);
    }
    // With no message yet the index is -1, for which `QList::value` returns an empty text instead
    // of failing. Tests can therefore print it in a failure without checking first.
    QString Ultima() const { return Textos.value(Textos.size() - 1); }
    // Counts messages, not occurrences: a text that holds the passage twice adds one.
    int Contendo(const QString& trecho) const {
        int n = 0;
        for (const QString& t : Textos)
            if (t.contains(trecho)) ++n;
        return n;
    }
};

// The columns of a coupon that tests vary, with defaults that describe an authorised NFC-e of
// 10.00. `Emissao` has no default and must be given: together with the terminal it is what the
// item rows and the lookups find the coupon by. The member order matters because tests use
// designated initialisers, which must follow it.
struct TCupomTeste {
    QDateTime Emissao;
    QString Situacao = QStringLiteral("F");
    int Modelo = 65;
    int Numero = 12;
    int Serie = 1;
    // Empty means no value: `Cupom` writes null for an empty key, protocol or XML. An empty
    // `Mensagem`, by contrast, is stored as it is.
    QString Chave = {};
    QString Offline = QStringLiteral("N");
    QString Protocolo = {};
    int Status = 100;
    QString Mensagem = {};
    QString XML = {};
    QString Total = QStringLiteral("10.00");
    QString Nome = QStringLiteral("CLIENTE");
};

// The fiscal module prepared for the maintenance window, with direct writing of coupons. Tests
// usually take a context, replace the closures they want to observe, and build the window over
// that copy.
struct TModuloManutencao : TModuloFiscal {
    TModuloManutencao() {
        // The expected texts use Brazilian formats, such as R$ 10,00 and dd/MM/yyyy, so the
        // regional settings are fixed first whatever the computer has.
        Kestro::Mensagens::Teste::UsarRegionalBrasil();
        // The supervisor agrees unless a test says otherwise; the tests about a refusal set this
        // to false themselves.
        SupervisorAutoriza = true;
    }
    TContextoTelaManutencaoNFCe Contexto() { return CriarContextoManutencaoNFCe(nullptr, *PDV, *Conexao.Modulo); }
    // Writes one coupon of terminal 7 on a connection of its own and commits before returning, so
    // the window's connections find it. The CPF is fixed and appears in the grid as
    // 123.456.789-09.
    void Cupom(const TCupomTeste& c) {
        BancoDados::TConexao conexao(Conexao.Banco.Parametros());
        conexao.Abrir();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        tx.Executar(
            QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, ENVIADO, SINCRONIZADO, DFE_MODELO, "
                           "DFE_NUMERO, DFE_SERIE, DFE_CHAVE, DFE_NFCE_OFFLINE, DFE_PROTOCOLO, DFE_STATUS, "
                           "DFE_STATUS_MSG, DFE_XML, VL_TOTAL, NOME, CPF_CNPJ) values (7, :D, :S, 'S', 'S', :M, :N, "
                           ":SE, :K, :O, :P, :ST, :MS, :X, :T, :NO, '12345678909')"),
            {{"D", c.Emissao},
             {"S", c.Situacao},
             {"M", c.Modelo},
             {"N", c.Numero},
             {"SE", c.Serie},
             {"K", c.Chave.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.Chave)},
             {"O", c.Offline},
             {"P", c.Protocolo.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.Protocolo)},
             {"ST", c.Status},
             {"MS", c.Mensagem},
             {"X", c.XML.isEmpty() ? BancoDados::TValor() : BancoDados::TValor(c.XML)},
             {"T", c.Total},
             {"NO", c.Nome}});
        tx.Confirmar();
    }
    // Counts the connections open on the database besides its own. The monitoring table also lists
    // the connection that asks, hence the subtraction: two others plus this one give 3, and the
    // result is 2. System attachments are left out by the flag, and -1 marks a query without rows.
    int Conexoes() {
        BancoDados::TConexao conexao(Conexao.Banco.Parametros());
        conexao.Abrir();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        BancoDados::TResultado r =
            tx.Consultar(QStringLiteral("select count(*) from MON$ATTACHMENTS where MON$SYSTEM_FLAG = 0"));
        return r.Proximo() ? r.Inteiro(0) - 1 : -1;
    }
};

// A moment `dias` days ago at a whole hour: `Dias(1)` is yesterday at 10:00 and `Dias(10, 11)` ten
// days ago at 11:00. Having no minutes or seconds, the same call gives the same value again, so it
// serves both to write a coupon and to look it up.
QDateTime Dias(int dias, int hora = 10) { return QDateTime(QDate::currentDate().addDays(-dias), QTime(hora, 0)); }

// An offline NFC-e of Florianopolis as the calendar reads its emission.
QString NFCeOffline(const QDateTime& emissao) {
    // Just the fields needed for the deadline: emission type 9 (offline), the emission time and
    // the municipality 4205407, the same one the calendar test configures. There is no signature,
    // so the text fits the calculation of a deadline and not a sending.
    return QStringLiteral("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe><ide><mod>65</mod><tpEmis>9"
                          "</tpEmis><dhEmi>%1-03:00</dhEmi></ide><emit><enderEmit><cMun>4205407</cMun></enderEmit>"
                          "</emit></infNFe></NFe>")
        .arg(emissao.toString(QStringLiteral("yyyy-MM-ddThh:mm:ss")));
}

// Filters as an operator does, by the controls and the button. The key is cleared first because a
// key in that field takes the place of the period, and a leftover one would turn the search into a
// search by key.
void Filtrar(TFrmNFCeManutencao& tela, int filtro, const QDate& inicial, const QDate& final_) {
    tela.edtChave->clear();
    tela.CbxTipoFiltro->setCurrentIndex(filtro);
    tela.edtDataInicial->setDate(inicial);
    tela.edtDataFinal->setDate(final_);
    tela.btnFiltrar->click();
}

// Makes a row the current one through column 1. Column 0 holds the mark, and choosing the row must
// not be confused with marking it.
void Linha(TFrmNFCeManutencao& tela, int linha) { tela.GridNFCe->setCurrentCell(linha, 1); }

// A justification dialog given `motivo` and confirmed.
void ConfirmarJustificativa(Apresentacao::TFrmMensagemEntradaPDV* d, const QString& motivo) {
    // The same dialog asks for one line or for a longer text, and shows the field that applies.
    // The visible one is filled; text put in the other would not be what the dialog confirms.
    auto* memo = d->findChild<QPlainTextEdit*>(QStringLiteral("memoValor"));
    if (memo && memo->isVisible())
        memo->setPlainText(motivo);
    else
        d->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(motivo);
    d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
}

// The next justification dialog answered with `motivo`; `recusada` (when given)
// tells whether it stayed open, and then it is left with "Voltar".
void Justificar(const QString& motivo, bool* recusada) {
    // Installs the handler and returns at once, so it has to be called before the action that
    // opens the dialog. `recusada` is written later, inside that action, and must still exist
    // then.
    Mensagens::Teste::AoAbrir<Apresentacao::TFrmMensagemEntradaPDV>(
        [motivo, recusada](Apresentacao::TFrmMensagemEntradaPDV* d) {
            ConfirmarJustificativa(d, motivo);
            if (recusada) {
                *recusada = d->isVisible();
                // A refused reason leaves the dialog open and modal. Without this way out the
                // action that opened it would not return and the test would wait forever.
                if (d->isVisible()) d->findChild<QPushButton*>(QStringLiteral("btnVoltar"))->click();
            }
        });
}

// A capturing printer that answers the status and identification queries of a confirmed print.
void ImpressoraPronta(Impressao::Teste::TImpressoraTcpTeste& periferico) {
    // The queries are ESC/POS real-time status (10 04 n) and identification (1D 49 n), each given
    // a fixed reply. The lengths of the text replies count the closing zero byte: "_EPSON" has 6
    // characters and is sent as 7 bytes, "_TM-T20X" has 8 and is sent as 9.
    periferico.Responder(Impressao::Teste::Hex("10 04 01"), QByteArray(1, '\x16'));
    periferico.Responder(Impressao::Teste::Hex("10 04 02"), QByteArray(1, '\x12'));
    periferico.Responder(Impressao::Teste::Hex("10 04 04"), QByteArray(1, '\x12'));
    periferico.Responder(Impressao::Teste::Hex("1D 49 42"), QByteArray("_EPSON", 7));
    periferico.Responder(Impressao::Teste::Hex("1D 49 41"), QByteArray("_1.05", 6));
    periferico.Responder(Impressao::Teste::Hex("1D 49 43"), QByteArray("_TM-T20X", 9));
    periferico.Responder(Impressao::Teste::Hex("1D 49 44"), QByteArray("_X4K1234", 9));
    periferico.Responder(Impressao::Teste::Hex("1D 49 32"), QByteArray(1, '\x02'));
}

// Coupons 1 to `quantidade` of terminal 7, a minute apart from 08:01 of 01/02/2026.
void CuponsDoDia(TModuloManutencao& t, int quantidade) {
    // One connection, one transaction and one prepared command serve the whole load, since some
    // tests write hundreds of coupons and `Cupom` opens a connection for each. These rows carry no
    // key and no XML.
    BancoDados::TConexao conexao(t.Conexao.Banco.Parametros());
    conexao.Abrir();
    BancoDados::TTransacao tx = conexao.IniciarTransacao();
    BancoDados::TComando inserir(
        tx, QStringLiteral("insert into TB_CUPOM (ECF, DT_EMISSAO, SITUACAO, ENVIADO, SINCRONIZADO, DFE_MODELO, "
                           "DFE_NUMERO, DFE_SERIE, DFE_NFCE_OFFLINE, DFE_PROTOCOLO, DFE_STATUS, VL_TOTAL, NOME) "
                           "values (7, :D, 'F', 'S', 'S', 65, :N, 1, 'N', '1', 100, 10, 'CLIENTE')"));
    for (int i = 1; i <= quantidade; ++i) {
        // Coupon 1 is at 08:01, coupon 400 at 14:40 and coupon 700 at 19:40. Number and time rise
        // together, so a list with the newest first shows the highest number in row 0. Up to 959
        // coupons stay within the day.
        inserir.Definir(QStringLiteral("D"), QDateTime(QDate(2026, 2, 1), QTime(8, 0)).addSecs(60 * i));
        inserir.Definir(QStringLiteral("N"), i);
        inserir.Executar();
    }
    tx.Confirmar();
}

// Runs the event loop until `pronto` holds (at most ten seconds).
bool Aguardar(const std::function<bool()>& pronto) {
    // The window reads its list by timer, so waiting has to keep the event loop turning; a plain
    // sleep would stop the very thing awaited. The condition is tested before the first turn, so
    // one that already holds costs nothing.
    QElapsedTimer relogio;
    relogio.start();
    while (!pronto() && relogio.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more after the loop, so the answer is the state at the end and not merely that
    // time ran out.
    return pronto();
}

} // namespace

// A busy period: every row is in the grid and counted, the cells are made as
// the grid comes to show them, and marking by the header takes every row,
// also those whose cells are made afterwards, without making them.
TEST(ManutencaoNFCe, PeriodoCheioMostraAsLinhasAoRolar) {
    TModuloManutencao t;
    TMensagens mensagens;
    constexpr int Cupons = 400;
    CuponsDoDia(t, Cupons);
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.resize(1024, 700);
    tela.show();
    Filtrar(tela, 0, QDate(2026, 2, 1), QDate(2026, 2, 28));
    // The number of rows comes from the count and not from the rows read, so it is already
    // complete when the click returns.
    ASSERT_EQ(tela.GridNFCe->rowCount(), Cupons);
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 400"));
    QApplication::processEvents();
    EXPECT_EQ(tela.GridNFCe->item(0, 3)->text(), QStringLiteral("000.000.400"));
    // The row exists but its cell is null, because painting is what makes the cells. Code that
    // reads the grid's items must expect null for rows not shown yet.
    EXPECT_EQ(tela.GridNFCe->item(Cupons - 1, 3), nullptr);

    // The last rows' cells can only be made once the reading thread has them.
    ASSERT_TRUE(Aguardar([&] { return !tela.TimerLeitura->isActive(); }));
    // Scrolling and an immediate repaint stand in for the operator's view: the cells are made when
    // the rows are painted, and an offscreen window would otherwise paint at some later turn of
    // the loop.
    tela.GridNFCe->scrollToBottom();
    tela.GridNFCe->viewport()->repaint();
    ASSERT_NE(tela.GridNFCe->item(Cupons - 1, 3), nullptr);
    EXPECT_EQ(tela.GridNFCe->item(Cupons - 1, 3)->text(), QStringLiteral("000.000.001"));
    // Jumping to the end makes the rows shown there and not the 200 passed over on the way.
    EXPECT_EQ(tela.GridNFCe->item(Cupons / 2, 3), nullptr);

    // The signal is emitted directly, in place of a mouse click on the header of the marks column.
    tela.GridNFCe->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(tela.LinhasMarcadas().size(), Cupons);
    // Row 200 is counted among the marked and still has no cell. The marks therefore live apart
    // from the cells, and counting check states in the grid would miss most of them.
    EXPECT_EQ(tela.GridNFCe->item(Cupons / 2, 0), nullptr);
    EXPECT_EQ(tela.GridNFCe->item(Cupons - 1, 0)->checkState(), Qt::Checked);
    tela.GridNFCe->verticalScrollBar()->setValue(tela.GridNFCe->verticalScrollBar()->maximum() / 2);
    tela.GridNFCe->viewport()->repaint();
    // The row now at the top edge of the view, whichever it is for this font and height.
    const int meio = tela.GridNFCe->rowAt(0);
    // A row well past the first ones, so its cell cannot be left over from the first painting. It
    // has to be made now and take its check from the mark given earlier.
    ASSERT_GT(meio, 80);
    ASSERT_NE(tela.GridNFCe->item(meio, 0), nullptr);
    EXPECT_EQ(tela.GridNFCe->item(meio, 0)->checkState(), Qt::Checked);
}

// The header marks every row shown, or unmarks them when all already are;
// under the causes filter only the rows it shows. A row's own check counts
// with them, and "Resolver pendência" asks for more than one mark.
TEST(ManutencaoNFCe, MarcarTodasAlternaAsLinhasVisiveis) {
    TModuloManutencao t;
    TMensagens mensagens;
    // Numbers rise with the time, so the grid shows 6 5 4 3 2 1 and row r holds coupon 6 - r.
    // Coupons 3 and 6 have no protocol and are the pending ones; coupon 2 is cancelled.
    for (int i = 1; i <= 6; ++i) {
        TCupomTeste c;
        c.Emissao = Dias(1).addSecs(60 * i);
        c.Numero = i;
        c.Protocolo = i % 3 == 0 ? QString() : QStringLiteral("14226000000000%1").arg(i);
        c.Status = i % 3 == 0 ? 0 : 100;
        if (i == 2) c.Situacao = QStringLiteral("C");
        t.Cupom(c);
    }
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.resize(1024, 700);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-2), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 6);
    // Turns the marked rows into coupon numbers in grid order, such as "6 3". The comparison shows
    // which coupons are marked, not just how many.
    const auto marcadas = [&] {
        QStringList numeros;
        for (int i : tela.LinhasMarcadas())
            numeros << QString::number(tela.Cupons()[i].Inteiro("DFE_NUMERO"));
        return numeros.join(u' ').toStdString();
    };
    QHeaderView* cabecalho = tela.GridNFCe->horizontalHeader();
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Checked);
    EXPECT_EQ(marcadas(), "5");
    // Row 4 is coupon 2. With a single mark, on coupon 5, the entry goes by the current row, which
    // is cancelled and leaves nothing to resolve.
    Linha(tela, 4); // the cancelled coupon: the entry needs two marks
    EXPECT_FALSE(tela.ResolverPendencia->isEnabled());
    cabecalho->sectionClicked(0);
    EXPECT_EQ(marcadas(), "6 5 4 3 2 1");
    EXPECT_TRUE(tela.ResolverPendencia->isEnabled());
    // The rows were all marked by the previous click, so the same click now clears them.
    cabecalho->sectionClicked(0);
    EXPECT_EQ(marcadas(), "");

    // Only the pending rows (no protocol) under the causes filter.
    tela.MostrarCausasFiscais->trigger();
    ASSERT_GT(tela.cbxCausas->count(), 1);
    // Entry 0 is the whole result and entry 1 the first cause found, here the one of the two
    // coupons without protocol.
    tela.cbxCausas->setCurrentIndex(1);
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Checked); // hidden by the filter: not counted
    cabecalho->sectionClicked(0);
    EXPECT_EQ(marcadas(), "6 3");
    // Under the filter, "all already marked" is judged on the two visible rows alone; the hidden
    // coupon 5 plays no part in it.
    cabecalho->sectionClicked(0);
    EXPECT_EQ(marcadas(), "");
    tela.cbxCausas->setCurrentIndex(0);
    // Coupon 5 comes back still marked: neither header click made under the filter touched a row
    // that was hidden.
    EXPECT_EQ(marcadas(), "5");
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Ultima().toStdString();
}

// The grid counts the whole period at once and shows its first rows; the rest
// arrives behind them in the list's order, and the supervisor's keys reach the
// oldest coupon, and its action, before the reading ends.
TEST(ManutencaoNFCe, PeriodoCheioChegaInteiroEmOrdem) {
    TModuloManutencao t;
    TMensagens mensagens;
    constexpr int Cupons = 700;
    CuponsDoDia(t, Cupons);
    // The item needs a product with a description for the items window to show; `update or insert`
    // works whether or not product 10 is already registered.
    t.Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, CFOP, PIS_CST, "
                         "COFINS_CST) values (10, 'REFRIGERANTE', '000', '22021000', 5102, '01', '01') matching "
                         "(ID_PRODUTO)"));
    // Joined to its coupon by terminal and emission: 08:01:00 is the time `CuponsDoDia` gives
    // coupon 1, the last row of the grid.
    t.Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO) values (7, '2026-02-01 "
                         "08:01:00', 1, 10)"));
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.resize(1024, 700);
    tela.show();
    Filtrar(tela, 0, QDate(2026, 2, 1), QDate(2026, 2, 28));
    ASSERT_EQ(tela.GridNFCe->rowCount(), Cupons);
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 700"));
    // Fewer coupons in memory than rows in the grid: between the click and the end of the reading,
    // a row index may have no coupon behind it yet.
    EXPECT_LT(tela.Cupons().size(), Cupons) << "the rest is read after the click";

    tela.GridNFCe->setFocus();
    // Ctrl+End goes to the last row while its coupon may not have been read. The action that
    // follows needs that coupon, so the window has to obtain it without waiting for the test to
    // turn the loop.
    QTest::keyClick(tela.GridNFCe, Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(tela.GridNFCe->currentRow(), Cupons - 1);
    QString itens;
    // Reads the items window from inside, while it is open, and closes it. The texts are copied
    // out because the window may be gone once the action returns.
    Mensagens::Teste::AoAbrir<Fiscal::Manutencao::TFrmNFCeItens>([&](Fiscal::Manutencao::TFrmNFCeItens* j) {
        itens = j->lblSubtitulo->text() + u' ' + j->GridItens->item(0, 2)->text();
        j->btnVoltar->click();
    });
    tela.BtnExibirItens->trigger();
    EXPECT_EQ(itens, QStringLiteral("Documento 1 · Série 1 REFRIGERANTE"));

    ASSERT_TRUE(Aguardar([&] { return !tela.TimerLeitura->isActive(); }));
    ASSERT_EQ(tela.Cupons().size(), Cupons);
    // Row 0 must be coupon 700 and row 699 coupon 1. Comparing each position would expose a block
    // that was lost, repeated or put in the wrong order, which the size alone would not.
    for (int i = 0; i < Cupons; ++i)
        ASSERT_EQ(tela.Cupons()[i].Inteiro("DFE_NUMERO"), Cupons - i) << "row " << i;
    EXPECT_EQ(tela.GridNFCe->rowCount(), Cupons);
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Ultima().toStdString();
}

// While the list is read no step of it holds the window: the click waits for
// the first rows and the count with the event loop turning (paints and
// timers, not the operator's keys), and the reading turns take only the rows
// already read, however long the database takes for the next ones.
TEST(ManutencaoNFCe, LeituraDaListaNaoPrendeAJanela) {
    TModuloManutencao t;
    TMensagens mensagens;
    constexpr int Cupons = 300;
    CuponsDoDia(t, Cupons);
    // The context is taken apart here so that the real list can be served through a gate that the
    // test opens and closes.
    TContextoTelaManutencaoNFCe c = t.Contexto();
    // The lock, the signal and the counter are used by the reading thread through references. They
    // are declared before the window and so are destroyed after it.
    std::mutex m;
    std::condition_variable sinal;
    int liberadas = 0; // how many rows the database may give (guarded by m)
    // Sets the total number of rows allowed so far, not an increase: 150 and later 301. The signal
    // is sent after the lock is released, so the thread that wakes can take it at once.
    const auto liberar = [&](int ate) {
        {
            std::lock_guard l(m);
            liberadas = ate;
        }
        sinal.notify_all();
    };
    // Copied before the member is replaced. The replacement calls this copy; calling the member
    // would lead back into itself.
    const auto abrir = c.AbrirCupons;
    c.AbrirCupons = [&, abrir](int filtro, const QString& chave, const QDate& i, const QDate& f) {
        // The real list is shared with the closure that runs on the reading thread, so it lives as
        // long as that thread needs it and not just until this call returns.
        auto real = std::make_shared<Fiscal::TListaManutencaoNFCe>(abrir(filtro, chave, i, f));
        return Fiscal::TListaManutencaoNFCe::EmThread([&, real](Fiscal::TListaManutencaoNFCe::TEntrega& entrega) {
            for (int n = 0; !entrega.Parar(); ++n) {
                {
                    std::unique_lock l(m);
                    // Row n is read once n is below the number allowed, so with 0 the thread stops
                    // before the first one. After 20 seconds without permission it gives up, and a
                    // failing test ends instead of hanging on the thread.
                    if (!sinal.wait_for(l, std::chrono::seconds(20), [&] { return n < liberadas; })) return;
                }
                // One row at a time, so the gate can stop the reading between two rows. An empty
                // answer means the end of the list.
                const QList<BancoDados::TRegistro> linha = real->Proximas(1);
                if (linha.isEmpty()) return;
                entrega.Linha(linha.front());
                // The count is delivered late, after the row of index 100, the 101st. An opening
                // that has rows but no count yet is thus part of what the window goes through.
                if (n == 100) entrega.Contagem(real->Quantidade());
            }
        });
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.resize(1024, 700);
    tela.show();
    int turnos = 0;
    QTimer relogio;
    // The rows are released from a timer, which fires only if the event loop turns while the click
    // is waiting. Were the click to block the loop, nobody would open the gate during the wait.
    QObject::connect(&relogio, &QTimer::timeout, [&] {
        if (++turnos == 3) liberar(150); // the first rows and the count, then the database stops again
    });
    relogio.start(5);
    Filtrar(tela, 0, QDate(2026, 2, 1), QDate(2026, 2, 28));
    EXPECT_GE(turnos, 3) << "the event loop turned while the list opened";
    // All 300 rows are in the grid with at most 150 released by the gate: the size comes from the
    // count.
    ASSERT_EQ(tela.GridNFCe->rowCount(), Cupons);
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 300"));
    EXPECT_EQ(tela.GridNFCe->item(0, 3)->text(), QStringLiteral("000.000.300"));

    // The turns take the 150 rows read and go on without waiting for more.
    const int antes = turnos;
    // Holds when the 150 released rows are in and the clock has ticked more than 20 times since.
    // The reading thread is stopped at that point, so a turn that waited for row 151 would also
    // stop the clock.
    ASSERT_TRUE(Aguardar([&] { return tela.Cupons().size() == 150 && turnos > antes + 20; }));
    EXPECT_TRUE(tela.TimerLeitura->isActive());
    // One more than the coupons: index 300 must pass the gate as well, because it is the read that
    // comes back empty and ends the list.
    liberar(Cupons + 1); // and its end
    ASSERT_TRUE(Aguardar([&] { return !tela.TimerLeitura->isActive(); }));
    ASSERT_EQ(tela.Cupons().size(), Cupons);
    for (int i = 0; i < Cupons; ++i)
        ASSERT_EQ(tela.Cupons()[i].Inteiro("DFE_NUMERO"), Cupons - i) << "row " << i;
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Ultima().toStdString();
}

// A read that fails after the opening closes the list as a failed opening
// does and tells why; "Filtrar" again brings the whole period.
TEST(ManutencaoNFCe, LeituraInterrompidaFechaAListaEFiltrarReabre) {
    TModuloManutencao t;
    TMensagens mensagens;
    // 500 rows need more than one read, so the failure can come after an opening that went well.
    CuponsDoDia(t, 500);
    TContextoTelaManutencaoNFCe c = t.Contexto();
    bool falhar = true;
    const auto abrir = c.AbrirCupons;
    c.AbrirCupons = [&](int filtro, const QString& chave, const QDate& i, const QDate& f) {
        auto lista = std::make_shared<Fiscal::TListaManutencaoNFCe>(abrir(filtro, chave, i, f));
        // Counts the reads of one opening. It is created inside the opening, so each "Filtrar"
        // starts again from 0.
        auto leituras = std::make_shared<int>(0);
        // The count and the first block are the real ones; the second read throws. Once `falhar`
        // is false the condition stops there and the reads pass through untouched.
        return Fiscal::TListaManutencaoNFCe(lista->Quantidade(), [&falhar, lista, leituras](int maximo) {
            if (falhar && ++*leituras > 1) throw EInvalidOpException(QStringLiteral("Conexao perdida"));
            return lista->Proximas(maximo);
        });
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.resize(1024, 700);
    tela.show();
    Filtrar(tela, 0, QDate(2026, 2, 1), QDate(2026, 2, 28));
    // Right after the click the list looks complete, since the failure belongs to a later read.
    EXPECT_EQ(tela.GridNFCe->rowCount(), 500);
    // The error is raised while the event loop turns, not inside the click, so it has to be
    // awaited.
    ASSERT_TRUE(Aguardar([&] { return mensagens.Contendo(QStringLiteral("Conexao perdida")) == 1; }));
    // The rows already read are dropped as well. A partial list under a full count would hide
    // coupons from the supervisor.
    EXPECT_EQ(tela.GridNFCe->rowCount(), 0);
    EXPECT_TRUE(tela.lblVazio->isVisible());
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 0"));
    EXPECT_FALSE(tela.TimerLeitura->isActive());

    falhar = false;
    tela.btnFiltrar->click();
    ASSERT_TRUE(Aguardar([&] { return !tela.TimerLeitura->isActive(); }));
    EXPECT_EQ(tela.Cupons().size(), 500);
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 500"));
    // The single message is the one of the failure; neither the opening nor the second filtering
    // added another.
    EXPECT_EQ(mensagens.Textos.size(), 1);
}

// Checks what the window refuses before it opens a list, and what it does with a key. The period
// rule, the limit of three months and the 44 digits are all checked against a counter of openings.
TEST(ManutencaoNFCe, AberturaFiltroEChave) {
    TModuloManutencao t;
    TMensagens mensagens;
    // Counts the openings of the list. It stays at 0 through the refusals, which shows that they
    // come before the database is asked.
    int consultas = 0;
    TContextoTelaManutencaoNFCe c = t.Contexto();
    const auto abrir = c.AbrirCupons;
    c.AbrirCupons = [&](int filtro, const QString& chave, const QDate& i, const QDate& f) {
        ++consultas;
        return abrir(filtro, chave, i, f);
    };
    // The two coupons sit near the ends of the longest period accepted: the first day, and the
    // last minute of the last day.
    t.Cupom({.Emissao = QDateTime(QDate(2026, 1, 1), QTime(9, 0)), .Chave = ChaveA, .Protocolo = QStringLiteral("1")});
    t.Cupom({.Emissao = QDateTime(QDate(2026, 3, 31), QTime(23, 59)), .Numero = 13});

    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    EXPECT_EQ(tela.CbxTipoFiltro->currentText(), QStringLiteral("Precisa de ação"));
    EXPECT_EQ(tela.edtDataFinal->date(), QDate::currentDate());
    // The period starts 168 hours, seven days, before now. The moment is moved back first and the
    // date taken from it afterwards.
    EXPECT_EQ(tela.edtDataInicial->date(), QDateTime::currentDateTime().addSecs(-168 * 3600).date());
    EXPECT_EQ(tela.GridNFCe->rowCount(), 0);
    EXPECT_TRUE(tela.lblVazio->isVisible());
    EXPECT_EQ(tela.lblVazio->text(), QStringLiteral("Nenhum documento no período."));
    // Opening the window lists nothing by itself; the first query waits for the button.
    EXPECT_EQ(consultas, 0);

    // One digit short, and then the right length with a letter in it: the length alone doesn't
    // make a key.
    for (const QString& chave : {ChaveA.left(43), ChaveA.left(43) + u'X'}) {
        tela.edtChave->setText(chave);
        tela.btnFiltrar->click();
        EXPECT_EQ(mensagens.Ultima(), QStringLiteral("Chave da NFC-e|Informe os 44 digitos da chave.|"));
    }
    EXPECT_EQ(consultas, 0);

    tela.edtChave->clear();
    // The lowest date the field accepts stands for an empty one, and the message asks for the date
    // as if it had been left blank.
    tela.edtDataInicial->setDate(tela.edtDataInicial->minimumDate());
    tela.btnFiltrar->click();
    EXPECT_EQ(mensagens.Ultima(), QStringLiteral("Filtro NFC-e|Informe a data inicial.|"));
    // From 1 January to 1 April is one day too long. The same start with 31 March, just below, is
    // accepted.
    Filtrar(tela, 0, QDate(2026, 1, 1), QDate(2026, 4, 1));
    EXPECT_EQ(mensagens.Ultima(), QStringLiteral("Filtro NFC-e|O intervalo máximo para consulta é de três meses.|"));
    EXPECT_EQ(consultas, 0);
    // Three months less a day, 23:59 of the last day included.
    Filtrar(tela, 0, QDate(2026, 1, 1), QDate(2026, 3, 31));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(tela.lblQuantidade->text(), QStringLiteral("Quantidade de notas: 2"));
    EXPECT_FALSE(tela.lblVazio->isVisible());
    EXPECT_EQ(tela.GridNFCe->item(0, 3)->text(), QStringLiteral("000.000.013"));
    EXPECT_EQ(tela.GridNFCe->item(0, 7)->text(), QStringLiteral("123.456.789-09"));
    Filtrar(tela, 0, QDate(2026, 6, 1), QDate(2026, 6, 30));
    EXPECT_TRUE(tela.lblVazio->isVisible());

    // A key found on a coupon: its row, no diagnosis; with a key the period is not validated.
    const int antes = int(mensagens.Textos.size());
    // The start date is made invalid again on purpose: with a key typed it must not matter.
    tela.edtDataInicial->setDate(tela.edtDataInicial->minimumDate());
    tela.edtChave->setText(ChaveA);
    tela.btnFiltrar->click();
    EXPECT_EQ(tela.GridNFCe->rowCount(), 1);
    // A key found on a coupon is answered by its row alone, so the number of messages stays as it
    // was.
    EXPECT_EQ(int(mensagens.Textos.size()), antes) << mensagens.Ultima().toStdString();

    // A key only the local records know: their lines and where to go.
    const QString chaveB = QString(ChaveA).replace(43, 1, u'9');
    // The key differs from the coupon's in its last digit alone and exists just in this table. The
    // grid finds nothing and the message has to be built from the record.
    t.Sql(QStringLiteral("insert into TB_PDV_FISC_LEG_RES (CHAVE, AMBIENTE, CNPJ, TERMINAL, EMISSAO, XML_HASH) values "
                         "('%1', 2, '11222333000181', 7, '2026-02-01 10:00:00', 'H')")
              .arg(chaveB));
    tela.edtChave->setText(chaveB);
    tela.btnFiltrar->click();
    EXPECT_EQ(tela.GridNFCe->rowCount(), 0);
    EXPECT_TRUE(mensagens.Ultima().startsWith(QStringLiteral("Chave da NFC-e|"))) << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Historico fiscal legado, terminal 7, ambiente 2.")));
    EXPECT_TRUE(mensagens.Ultima().endsWith(QStringLiteral("\nCupom com esta chave ausente na grade. Encaminhe ao "
                                                           "supervisor para conferir o vinculo com a venda.|")))
        << mensagens.Ultima().toStdString();
}

// The deadline panel and the menu over one coupon of each kind. The time used for the deadline is
// replaced, so both sides of the limit are seen without waiting; saving the XML and opening the
// authority's page follow on the same rows.
TEST(ManutencaoNFCe, PrazoLegalEEstadoDoMenu) {
    TModuloManutencao t;
    TMensagens mensagens;
    using Configuracao::TValorConfiguracaoPDV;
    BancoDados::TConexao conexao(t.Conexao.Banco.Parametros());
    conexao.Abrir();
    // The calendar's validity spans the year before and after today's, so the test holds at any date.
    const int ano = QDate::currentDate().year();
    const QString inicioVigencia = QStringLiteral("01/01/%1").arg(ano - 1);
    const QString fimVigencia = QStringLiteral("31/12/%1").arg(ano + 1);
    // The calendar is confirmed for municipality 4205407, the one in the XML of `NFCeOffline`. An
    // offline coupon of that city is therefore covered by it, and its source text ends up in the
    // tooltip.
    Configuracao::TConfiguracaoBancoPDV(&conexao, 7)
        .GravarLote(
            {TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Confirmado", 'B', "1"),
             TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Municipio", 'I', "4205407"),
             TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Inicio", 'S', inicioVigencia),
             TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Fim", 'S', fimVigencia),
             TValorConfiguracaoPDV::Criar("CALENDARIO_FISCAL", "Fonte", 'S', "Portaria 1/2026 https://sef.sc.gov.br")},
            false);
    // Newest first: an authorised one, a cancelled one, an open one, an offline NFC-e still unsent.
    const QDateTime offline = Dias(10, 11);
    t.Cupom({.Emissao = Dias(1, 10),
             .Numero = 11,
             .Chave = ChaveA.left(43) + u'1',
             .Protocolo = QStringLiteral("P"),
             .XML = QStringLiteral("<x/>")});
    t.Cupom({.Emissao = Dias(1, 9),
             .Situacao = QStringLiteral("C"),
             .Numero = 10,
             .Protocolo = QStringLiteral("P"),
             .XML = QStringLiteral("<x/>")});
    t.Cupom({.Emissao = Dias(1, 8), .Situacao = QStringLiteral("A"), .Numero = 9, .Status = 0});
    t.Cupom({.Emissao = offline,
             .Chave = ChaveA,
             .Offline = QStringLiteral("S"),
             .Status = 0,
             .XML = NFCeOffline(offline)});
    // Model 99 is a receipt and not an NFC-e: filter 0 leaves it out and filter 7 lists it.
    t.Cupom({.Emissao = Dias(1, 7), .Modelo = 99, .Numero = 8, .XML = QStringLiteral("<x/>")});

    TContextoTelaManutencaoNFCe c = t.Contexto();
    // The clock the deadline is computed against: an hour after the emission at first.
    QDateTime agora = offline.toUTC().addSecs(3600);
    const auto calcular = c.CalcularPrazo;
    // The time passed by the window is ignored and `agora` used instead. It is captured by
    // reference, so changing the variable later moves the clock of a window already built.
    c.CalcularPrazo = [&](const Fiscal::TCalendarioFiscal& cal, const QString& xml, const QDateTime&) {
        return calcular(cal, xml, agora);
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    // Twelve days back, so the offline coupon of ten days ago falls inside the period.
    const QDate inicio = QDate::currentDate().addDays(-12);
    Filtrar(tela, 0, inicio, QDate::currentDate());
    // Five coupons were written and four are listed, since the receipt stays out.
    ASSERT_EQ(tela.GridNFCe->rowCount(), 4);
    {
        // The cancelled row's emission, in its own font, fits its cell.
        const QTableWidgetItem* cancelada = tela.GridNFCe->item(1, 2);
        ASSERT_TRUE(cancelada && tela.GridNFCe->item(1, 1)->text() == QStringLiteral("C"));
        // The width is measured with the item's own font, which may differ from that of the other
        // rows. Six pixels of the column are left out of the space the text may use.
        const int texto = QFontMetrics(cancelada->font()).horizontalAdvance(cancelada->text());
        EXPECT_LT(texto, tela.GridNFCe->columnWidth(2) - 6) << texto << " / " << tela.GridNFCe->columnWidth(2);
    }

    // Row 3 is the oldest one, the offline coupon without protocol; that is what brings up the
    // deadline panel.
    Linha(tela, 3);
    EXPECT_TRUE(tela.pnlPrazoLegal->isVisible());
    EXPECT_FALSE(tela.lblPrazoLegal->text().isEmpty());
    EXPECT_FALSE(tela.lblPrazoLegal->styleSheet().contains(QStringLiteral("red")))
        << tela.lblPrazoLegal->text().toStdString();
    // As drawn: in the window's ink while the deadline runs, red once it has passed.
    const QColor tinta(0x14, 0x2D, 0x45), vermelho(Qt::red);
    // Counts drawn pixels of the colour. The style sheet checked before says what was asked for,
    // and this shows what is actually painted.
    EXPECT_GT(Mensagens::Teste::PixelsDaCor(tela.lblPrazoLegal, tinta), 0);
    EXPECT_EQ(Mensagens::Teste::PixelsDaCor(tela.lblPrazoLegal, vermelho), 0);
    EXPECT_EQ(tela.lblPrazoLegal->toolTip(), QStringLiteral("Terminal 7. Fonte: Portaria 1/2026 https://sef.sc.gov.br"))
        << tela.lblPrazoLegal->text().toStdString();
    // Ten days on, the minute's timer draws it due.
    agora = QDateTime::currentDateTimeUtc();
    // The timer's slot is called directly, so the test doesn't wait for the minute to pass.
    tela.TimerPrazoLegalTimer();
    EXPECT_TRUE(tela.lblPrazoLegal->styleSheet().contains(QStringLiteral("red")))
        << tela.lblPrazoLegal->text().toStdString();
    EXPECT_GT(Mensagens::Teste::PixelsDaCor(tela.lblPrazoLegal, vermelho), 0);
    EXPECT_EQ(Mensagens::Teste::PixelsDaCor(tela.lblPrazoLegal, tinta), 0);
    {
        tela.resize(1100, 720);
        Mensagens::Teste::SalvarCaptura(tela, QStringLiteral("manutencao-nfce.png"));
        // The image in the documentation is replaced just when the variable asks for it; an
        // ordinary run leaves the source folder alone.
        if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
            const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/manutencao-nfce.png");
            // `QFile::copy` doesn't overwrite an existing file, so the old image is removed first.
            QFile::remove(docs);
            EXPECT_TRUE(QFile::copy(Mensagens::Teste::PastaCapturas() + QStringLiteral("/manutencao-nfce.png"), docs));
        }
    }
    // An unreadable calendar never blocks the screen.
    t.Sql(QStringLiteral("update TB_PDV_CONFIGURACAO set TIPO = 'S' where ID_TERMINAL = 7 and GRUPO = "
                         "'CALENDARIO_FISCAL' and upper(CHAVE) = 'MUNICIPIO'"));
    // The type of the municipality entry no longer suits its value. The calculation fails, and the
    // panel shows a text in place of an error that would stop the supervisor.
    tela.TimerPrazoLegalTimer();
    EXPECT_EQ(tela.lblPrazoLegal->text(), QStringLiteral("Prazo legal nao apurado: confira o calendario fiscal deste "
                                                         "terminal em /CONFIG. A fila de envio continua ativa."));

    // One line of the menu table: a name for the failure messages, what must be enabled, and the
    // text of the cancel entry. The initialisers below give the values by position, so the order
    // of the members is part of the table.
    struct TEstado {
        const char* Nome;
        bool Imprimir, PDF, XML, Consultar, Validar, Cancelar;
        const char* Titulo;
    };
    // The first four lines follow the grid rows 0 to 3. The fifth is the receipt, which needs
    // another filter and sits in row 0 there.
    const TEstado estados[] = {
        {"autorizada", true, true, true, false, false, true, "Cancelar NFC-e"},
        {"cancelada", true, true, true, false, false, true, "Consultar cancelamento"},
        {"aberta", false, false, false, false, true, false, "Cancelar NFC-e"},
        {"offline sem protocolo", true, true, true, true, true, true, "Cancelar NFC-e"},
        {"nao fiscal", true, false, false, false, false, false, "Cancelar venda nao fiscal"},
    };
    for (int i = 0; i < 5; ++i) {
        // The receipt is listed by its own filter kind.
        if (i == 4) Filtrar(tela, 7, inicio, QDate::currentDate());
        Linha(tela, i == 4 ? 0 : i);
        // Called by hand because the menu is not opened here; the states belong to the row chosen
        // just before.
        tela.AtualizarMenu();
        const TEstado& e = estados[i];
        EXPECT_EQ(tela.BtnImprimir->isEnabled(), e.Imprimir) << e.Nome;
        EXPECT_EQ(tela.BtnGerarPDF->isEnabled(), e.PDF) << e.Nome;
        EXPECT_EQ(tela.BtnSalvarXML->isEnabled(), e.XML) << e.Nome;
        EXPECT_EQ(tela.BtnConsultarNFCe->isEnabled(), e.Consultar) << e.Nome;
        EXPECT_EQ(tela.BtnValidarRegradeNegcios->isEnabled(), e.Validar) << e.Nome;
        EXPECT_EQ(tela.BtnCancelarNFCe->isEnabled(), e.Cancelar) << e.Nome;
        // The same action serves three purposes and changes its text: cancel an NFC-e, look up a
        // cancellation, or cancel a sale that is not fiscal.
        EXPECT_EQ(tela.BtnCancelarNFCe->text(), QString::fromLatin1(e.Titulo)) << e.Nome;
        // The deadline matters to the offline coupon still to be sent, so the panel must leave
        // with the other rows.
        EXPECT_EQ(tela.pnlPrazoLegal->isVisible(), i == 3) << e.Nome;
    }
    Filtrar(tela, 0, inicio, QDate::currentDate());

    // The cancelled legacy coupon has no historic request: nothing opens.
    Linha(tela, 1);
    // The entry is enabled for this row but has nothing to show, so it has to end in an
    // explanation and not in an empty window.
    tela.BtnCancelarNFCe->trigger();
    EXPECT_EQ(mensagens.Ultima(), QStringLiteral("Cancelamento|Este documento foi cancelado no fluxo anterior e nao "
                                                 "possui pedido historico persistido.|"));
    // The unsent offline NFC-e is the one pending row: one cause.
    tela.MostrarCausasFiscais->trigger();
    // Two entries: the one for the whole result and one cause.
    EXPECT_EQ(tela.cbxCausas->count(), 2);
    // No pending row: the causes list has only its first entry.
    Filtrar(tela, 7, inicio, QDate::currentDate());
    tela.MostrarCausasFiscais->trigger();
    EXPECT_TRUE(tela.pnlCausas->isVisible());
    ASSERT_EQ(tela.cbxCausas->count(), 1);
    EXPECT_EQ(tela.cbxCausas->itemText(0), QStringLiteral("Todas as notas da consulta"));
    EXPECT_EQ(tela.lblOrientacaoCausa->text(),
              QStringLiteral("Selecione uma causa para filtrar as pendencias da consulta atual."));

    // "Salvar XML..." names the file only from a key of 44 digits.
    Filtrar(tela, 0, inicio, QDate::currentDate());
    QTemporaryDir pasta;
    Linha(tela, 0);
    // Only the folder is set: selecting it by name waits on the dialog's
    // background listing, which a loaded machine may not have finished.
    Mensagens::Teste::AoAbrir<QFileDialog>([&](QFileDialog* d) {
        // `accept` is not public in the file dialog, so it is invoked by name.
        d->setDirectory(pasta.path());
        QMetaObject::invokeMethod(d, "accept");
    });
    tela.BtnSalvarXML->trigger();
    // The suggested name is the coupon's key, ending here in 1 as written for number 11, plus
    // ".xml".
    QFile salvo(pasta.filePath(ChaveA.left(43) + QStringLiteral("1.xml")));
    ASSERT_TRUE(salvo.open(QIODevice::ReadOnly)) << mensagens.Ultima().toStdString();
    EXPECT_EQ(salvo.readAll(), QByteArray("<x/>"));
    // Six characters of path and 38 digits make 44, the length of a key. The length check alone
    // would accept it; the name must be refused because not all of it is digits.
    t.Sql(QStringLiteral("update TB_CUPOM set DFE_CHAVE = '../../%1' where DFE_NUMERO = 11").arg(ChaveA.left(38)));
    Filtrar(tela, 0, inicio, QDate::currentDate());
    Linha(tela, 0);
    tela.BtnSalvarXML->trigger();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Chave da NFC-e invalida para nome de arquivo")));

    // "Visualizar na SEFAZ..." hands the desktop only the authority's own address.
    Mensagens::Teste::TUrlsAbertas urls(QStringLiteral("https"));
    // A second context whose QR code reader returns `lido`. The variable is captured by reference,
    // so the same window can be shown one address after another.
    TContextoTelaManutencaoNFCe cq = c;
    QString lido = QStringLiteral("https://sat.sef.sc.gov.br/nfce/consulta?p=1");
    cq.Legada.LerQRCode = [&](const Fiscal::Manutencao::TLerXML&) { return lido; };
    TFrmNFCeManutencao visualizar(nullptr, cq);
    visualizar.show();
    Filtrar(visualizar, 0, inicio, QDate::currentDate());
    Linha(visualizar, 3);
    const QString oficial = cq.Legada.EnderecoQRCode(ChaveA);
    ASSERT_TRUE(oficial.startsWith(QStringLiteral("https://"))) << oficial.toStdString();
    // Takes scheme, host and path from the official address and changes just the query, so it must
    // be accepted.
    lido = QUrl(oficial).resolved(QUrl(QStringLiteral("?p=1"))).toString();
    visualizar.BtnVisualizarNaSEFAZ->trigger();
    ASSERT_EQ(urls.Urls.size(), 1);
    // Three ways to fall outside the rule: another host, the right host without https, and a local
    // file. In each case the message ends with the address that was refused.
    for (const QString& outro : {QStringLiteral("https://exemplo.invalid/nfce?p=1"),
                                 QStringLiteral("http://") + QUrl(oficial).host() + QStringLiteral("/?p=1"),
                                 QStringLiteral("file:///etc/passwd")}) {
        lido = outro;
        visualizar.BtnVisualizarNaSEFAZ->trigger();
        EXPECT_TRUE(mensagens.Ultima().endsWith(outro + u'|')) << mensagens.Ultima().toStdString();
    }
    // Still the one address from before: none of the three was handed to the desktop.
    EXPECT_EQ(urls.Urls.size(), 1);
}

// The query over marked rows and the paths beside it: a persisted sale, a coupon too old to treat,
// a legacy query that is rejected, and the two actions offered for numbering conflicts.
TEST(ManutencaoNFCe, ConsultaMarcadaEConflitoDeNumeracao) {
    TModuloManutencao t;
    TMensagens mensagens;
    t.Cupom({.Emissao = Dias(1),
             .Chave = ChaveA,
             .Status = 217,
             .Mensagem = QStringLiteral("217 nao consta"),
             .XML = QStringLiteral("<NFe/>")});
    // Seventy days is past the two months the treatment covers, but inside the 80 days filtered
    // below, so the coupon is listed and then refused.
    t.Cupom({.Emissao = Dias(70), .Numero = 9, .Status = 0, .XML = QStringLiteral("<NFe/>")});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    QStringList legadas;
    // Notes each time the legacy path is entered and runs the operation. The list must stay empty:
    // one coupon is a persisted sale and the other is refused for its age.
    c.ExecutarOperacaoLegada = [&](const std::function<void()>& f) {
        legadas << QStringLiteral("legada");
        f();
    };
    // The row of the first coupon is a persisted sale.
    c.BuscarVendaComercial = [](int, const QDateTime& e) {
        return e.date() == QDate::currentDate().addDays(-1) ? QStringLiteral("V1") : QString();
    };
    QStringList processadas;
    c.Comercial.Processar = [&](const QString& v, bool somenteConsulta, bool) {
        processadas << v + (somenteConsulta ? QStringLiteral(" consulta") : QString());
        Fiscal::TResultadoProcessamentoNFCe r;
        r.Situacao = Fiscal::pnAutorizada;
        return r;
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-80), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 2);
    // With rows marked, the query works on the marks and reports them in one message, a line for
    // each in grid order.
    tela.GridNFCe->item(0, 0)->setCheckState(Qt::Checked);
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Checked);
    tela.BtnConsultarNFCe->trigger();
    const QString emissaoAntiga = Dias(70).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    EXPECT_EQ(mensagens.Ultima(),
              QStringLiteral("Consulta NFC-e|Caixa 7, cupom de %1 - Autorizacao conciliada no PDV.\nCaixa 7, cupom de "
                             "%2 - O tratamento de pendencias abrange somente emissoes dos ultimos dois meses.|")
                  .arg(Dias(1).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")), emissaoAntiga));
    // The recent sale went once and with the query-only flag; the old coupon did not reach the
    // processing.
    EXPECT_EQ(processadas, QStringList{QStringLiteral("V1 consulta")});
    EXPECT_TRUE(legadas.isEmpty());
    EXPECT_TRUE(t.PDV->MostrarMsgNFCe());

    // A rejected single legacy query: one structured error and the action ends.
    Mensagens::TMensagemControl::ConfigurarHistorico(100);
    tela.GridNFCe->item(0, 0)->setCheckState(Qt::Unchecked);
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Unchecked);
    Linha(tela, 1);
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QString(); };
    TContextoTelaManutencaoNFCe cl = c;
    cl.BuscarVendaComercial = [](int, const QDateTime&) { return QString(); };
    // Does nothing, because the query below is answered by a fixed result and needs no prepared
    // XML.
    cl.PrepararXMLConsultaLegada = [](const Fiscal::TCupomLegadoConsulta&, const std::function<QString()>&,
                                      const std::function<void()>&) {};
    // A fixed rejection 539, so that what the window does with it is tested without the authority.
    cl.Resolucao.ConsultarCupomLegado = [](const Fiscal::TCupomLegadoConsulta&, bool, bool) {
        Fiscal::TRetornoFiscal r;
        r.Tipo = Fiscal::rfRejeitado;
        r.CStat = 539;
        r.Mensagem = QStringLiteral("Duplicidade de NF-e com diferenca na Chave de Acesso");
        return r;
    };
    TFrmNFCeManutencao legada(nullptr, cl);
    legada.show();
    Filtrar(legada, 0, QDate::currentDate().addDays(-80), QDate::currentDate());
    Linha(legada, 1);
    const int antes = int(mensagens.Textos.size());
    legada.BtnConsultarNFCe->trigger();
    // The difference matters: the messages of the first part are still in the list.
    EXPECT_EQ(int(mensagens.Textos.size()) - antes, 1);
    int referencias = 0;
    for (const Mensagens::TRegistroMensagem& m : Mensagens::TMensagemControl::Historico())
        if (m.Texto.contains(QStringLiteral("NFCE-CONSULTA"))) ++referencias;
    EXPECT_EQ(referencias, 1) << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("539 - Duplicidade")));

    // Cause 217: the link is refused, the re-emission goes on to the supervisor.
    Linha(tela, 0);
    // The link serves sales rejected for a numbering conflict. This coupon has status 217, so the
    // action stops with the message.
    tela.VincularAutorizada562->trigger();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Selecione uma venda com conflito de numeracao")));
    // The supervisor is made to refuse. Being asked at all is what proves that the re-emission
    // went past the conflict check, and the refusal then ends it.
    t.SupervisorAutoriza = false;
    const int perguntas = t.SupervisorPerguntado;
    const int refusas = mensagens.Contendo(QStringLiteral("Selecione uma venda com conflito de numeracao"));
    tela.ReemitirMesmaVenda->trigger();
    EXPECT_EQ(t.SupervisorPerguntado, perguntas + 1);
    // Compared with the count taken just before the action, since the link above already produced
    // this text once.
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Selecione uma venda com conflito de numeracao")), refusas);
}

// The closures that carry their own logic, and every fresh connection freed.
TEST(ManutencaoNFCe, ContextoDaComposicao) {
    TModuloManutencao t;
    TMensagens mensagens;
    TContextoTelaManutencaoNFCe c = t.Contexto();
    // Taken after the context is built, so it includes what the module keeps open. Later counts
    // must come back to it; a closure that left its connection open would show as one more.
    const int base = t.Conexoes();
    // Runs an operation and returns the text of the program's exception, or an empty text when it
    // ends normally. Cases that refuse and cases that don't can then be compared in the same way.
    const auto recusa = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Kestro::Exception& e) {
            return e.Mensagem();
        }
        return QString();
    };
    struct TCaso {
        const char* Nome;
        std::function<QString()> Fazer;
        QString Esperado;
    };
    // The first receipt starts with blanks and a line break before the tag, so the XML has to be
    // recognised past them and in upper case. Terminal 8 is not this module's. A missing coupon
    // and the absence of a block both give an empty text, not an error.
    const QList<TCaso> casos = {
        {"nao fiscal em XML",
         [&] { return recusa([&] { c.ImprimirNaoFiscal({}, QStringLiteral("  \r\n<NFEPROC>")); }); },
         QStringLiteral("Comprovante historico nao disponivel para reimpressao")},
        {"nao fiscal em branco", [&] { return recusa([&] { c.ImprimirNaoFiscal({}, QStringLiteral("   ")); }); },
         QStringLiteral("Comprovante historico nao disponivel para reimpressao")},
        {"outro terminal na fila",
         [&] { return c.Resolucao.LegadoElegivelNaFila(8, ChaveA) ? QStringLiteral("sim") : QStringLiteral("nao"); },
         QStringLiteral("nao")},
        {"XML de cupom inexistente", [&] { return c.LerXMLCupom(7, Dias(1)); }, QString()},
        {"chave sem bloqueio", [&] { return c.ChaveBloqueioFiscal180(); }, QString()},
    };
    // The closures run here and not while the table is built, so the state they see is the one at
    // this point.
    for (const TCaso& caso : casos)
        EXPECT_EQ(caso.Fazer(), caso.Esperado) << caso.Nome;
    // Read back by the same terminal and moment it was written with; `Dias(1)` gives the same
    // value both times.
    t.Cupom({.Emissao = Dias(1), .XML = QStringLiteral("<NFe/>")});
    EXPECT_EQ(c.LerXMLCupom(7, Dias(1)), QStringLiteral("<NFe/>"));

    c.LiberarBloqueioFiscal180();
    EXPECT_EQ(mensagens.Ultima(), QStringLiteral("Bloqueio fiscal|Nenhum bloqueio fiscal 180 esta ativo.|"));
    EXPECT_EQ(t.Conexoes(), base);

    // A block: a blank reference refused after the dialogue accepted it, then the release.
    t.Sql(
        QStringLiteral("insert into TB_PDV_BLOQUEIO_NFCE_180 (ID, CNPJ, AMBIENTE, CHAVE) values (1, '11222333000181', "
                       "2, '%1')")
            .arg(ChaveA));
    EXPECT_EQ(c.ChaveBloqueioFiscal180(), ChaveA);
    // The reference dialogue itself refuses blanks; a reference given, the
    // release still needs the supervisor, who does not confirm here: nothing
    // is released and nothing more is said.
    bool recusouBrancos = false;
    // Acts twice in the same dialog. Blanks are confirmed first and must leave it open, then a
    // reference is given and confirmed.
    Mensagens::Teste::AoAbrir<Apresentacao::TFrmMensagemEntradaPDV>([&](Apresentacao::TFrmMensagemEntradaPDV* d) {
        auto* valor = d->findChild<QLineEdit*>(QStringLiteral("edtValor"));
        auto* confirmar = d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"));
        valor->setText(QStringLiteral("   "));
        confirmar->click();
        // Read between the two confirmations, the one moment when "still open" means that the
        // blanks were refused.
        recusouBrancos = d->isVisible();
        valor->setText(QStringLiteral("CHAMADO 4711"));
        if (d->isVisible()) confirmar->click();
    });
    const int ditas = int(mensagens.Textos.size());
    EXPECT_EQ(recusa([&] { c.LiberarBloqueioFiscal180(); }), QString());
    EXPECT_TRUE(recusouBrancos);
    EXPECT_EQ(int(mensagens.Textos.size()), ditas);
    // The block is still there after the attempt, so nothing was released without the supervisor.
    EXPECT_EQ(c.ChaveBloqueioFiscal180(), ChaveA);
    EXPECT_EQ(t.Conexoes(), base);
    EXPECT_EQ(c.IdentificarSupervisorReassinatura(), 0);
}

// The report is checked first as a query and as a PDF, then through its window; the items window
// follows, empty and filled.
TEST(ManutencaoNFCe, RelatorioEItens) {
    TModuloManutencao t;
    TMensagens mensagens;
    // 23:59 of the last day. A period that ended at the start of 31 March would lose this coupon
    // and its 25.50.
    t.Cupom({.Emissao = QDateTime(QDate(2026, 3, 31), QTime(23, 59)), .Numero = 12, .Total = QStringLiteral("25.50")});
    t.Cupom({.Emissao = QDateTime(QDate(2026, 3, 2), QTime(8, 0)), .Numero = 13, .Total = QStringLiteral("4.50")});
    BancoDados::TConexao conexao(t.Conexao.Banco.Parametros());
    conexao.Abrir();

    const QList<BancoDados::TRegistro> linhas =
        Fiscal::ConsultarRelatorioNFCe(conexao, QStringLiteral("F"), QDate(2026, 3, 1), QDate(2026, 3, 31));
    ASSERT_EQ(linhas.size(), 2);
    QTemporaryDir pasta;
    const QString pdf = pasta.filePath(QStringLiteral("relatorio.pdf"));
    Fiscal::Manutencao::TRelatorioNFCe(linhas, QDate(2026, 3, 1), QDate(2026, 3, 31)).ExportarPDF(pdf);
    QProcess texto;
    // `pdftotext` is an outside program that must be installed where the tests run; "-" sends the
    // text to its standard output.
    texto.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(texto.waitForFinished(20000));
    const QString lido = QString::fromUtf8(texto.readAllStandardOutput());
    EXPECT_TRUE(lido.contains(QStringLiteral("Relatório de Notas Fiscais Emitidas"))) << lido.toStdString();
    EXPECT_TRUE(lido.contains(QStringLiteral("Valor Total Período")));
    EXPECT_TRUE(lido.contains(QStringLiteral("Período de 01/03/2026 até 31/03/2026, Situação: FECHADO")));
    EXPECT_TRUE(lido.contains(QStringLiteral("31/03/2026 23:59")));
    EXPECT_TRUE(lido.contains(QStringLiteral("000000012 / 001")));
    // The total of the period: 25.50 and 4.50.
    EXPECT_TRUE(lido.contains(QStringLiteral("30,00")));

    Fiscal::Manutencao::TFrmRelNFCe relatorio(nullptr, conexao);
    relatorio.show();
    relatorio.edtDataIni->setDate(QDate(2026, 3, 1));
    relatorio.edtDataFim->setDate(QDate(2026, 3, 31));
    // Situation 2 matches neither coupon, both written as "F", so the report ends in a message.
    // Situation 1, chosen next, finds something to print and opens the preview.
    relatorio.EdtSituacao[2]->setChecked(true);
    relatorio.btnConfirmarRelatorio->click();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Nenhum registro encontrado que satisfaça as condições "
                                                           "informadas!")));
    relatorio.EdtSituacao[1]->setChecked(true);
    bool previa = false;
    // Armed before the button, because the preview is closed from inside this handler while the
    // click is still running.
    Mensagens::Teste::AoAbrir<Fiscal::Manutencao::TFrmPreviaRelatorioNFCe>(
        [&](Fiscal::Manutencao::TFrmPreviaRelatorioNFCe* p) {
            previa = true;
            p->btnFechar->click();
        });
    relatorio.btnConfirmarRelatorio->click();
    EXPECT_TRUE(previa);

    // Items: an empty coupon and a numbered one.
    Fiscal::Manutencao::TFrmNFCeItens vazio(nullptr, [] { return QList<BancoDados::TRegistro>(); });
    EXPECT_EQ(vazio.lblVazio->text(), QStringLiteral("Nenhum item neste documento."));
    // Asked with `isHidden` because this window is not shown: a child of a hidden window is not
    // visible whatever its own state.
    EXPECT_FALSE(vazio.lblVazio->isHidden());
    EXPECT_EQ(vazio.lblSubtitulo->text(), QStringLiteral("Consulte os produtos e os dados fiscais dos itens."));
    t.Sql(QStringLiteral("update or insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, NCM, CFOP, PIS_CST, "
                         "COFINS_CST) values (10, 'REFRIGERANTE', '000', '22021000', 5102, '01', '01') matching "
                         "(ID_PRODUTO)"));
    t.Sql(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO) values (7, '2026-03-31 "
                         "23:59:00', 1, 10)"));
    TContextoTelaManutencaoNFCe c = t.Contexto();
    // The items are fetched by terminal and emission, the pair that joins them to their coupon.
    Fiscal::Manutencao::TFrmNFCeItens itens(
        nullptr, [&] { return c.AbrirItens(7, QDateTime(QDate(2026, 3, 31), QTime(23, 59))); });
    EXPECT_EQ(itens.lblSubtitulo->text(), QStringLiteral("Documento 12 · Série 1"));
    QStringList titulos;
    // The titles are joined and compared as one text, so a column added, lost or moved shows up at
    // once.
    for (int coluna = 0; coluna < itens.GridItens->columnCount(); ++coluna)
        titulos << itens.GridItens->horizontalHeaderItem(coluna)->text();
    EXPECT_EQ(titulos.join(u'|').toStdString(),
              "Item.|Cód.Prod.|Descrição|CFOP|NCM|CEST|CST|CSOSN|CST Pis|BC Pis|Aliq. "
              "Pis|CST Cofins|BC Cofins|Aliq. Cofins");
    ASSERT_EQ(itens.GridItens->rowCount(), 1);
    EXPECT_EQ(itens.GridItens->item(0, 2)->text(), QStringLiteral("REFRIGERANTE"));
    EXPECT_TRUE(itens.lblVazio->isHidden());
}

// The supervisor's road through the program: a sale in payment at the
// checkout, the maintenance window from its fiscal menu, "Retornar venda aos
// itens (antes do envio)", the window closed and the sale back in item entry.
TEST(ManutencaoNFCe, RetornarVendaAosItensPeloPrograma) {
    Kestro::Teste::TProgramaTeste t;
    TMensagens mensagens;
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    Kestro::Teste::AbrirDiaDemonstracao(t);
    // The operator is set before the cash movement is reloaded, so the reloading already finds who
    // is working.
    m.Conexao->Operador()->SetCodigo(1);
    m.Conexao->RecarregarMovimentoCaixa();
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(Kestro::Teste::MostrarTelaPrincipal(tela));
    ASSERT_TRUE(Kestro::Teste::AbrirVendaPorF12(tela));
    // The ID is kept from here on. The sale that comes back at the end must be this one and not a
    // new one.
    const QString venda = m.Selecao.ID();
    ASSERT_FALSE(venda.isEmpty());
    QTest::keyClicks(tela.Digitacao(), QStringLiteral("1"));
    QTest::keyClick(tela.Digitacao(), Qt::Key_Return);
    Vendas::TServicoVendas& vendas = m.PDV->VendasComerciais();
    ASSERT_EQ(vendas.Recuperar(venda).Itens.size(), 1);
    // Paid in cash and concluded, its fiscal document not sent yet.
    (void)vendas.IniciarPagamentos(venda, QStringLiteral("PAGAR-") + venda);
    const Currency total = Vendas::TotalDadosVenda(vendas.Recuperar(venda));
    // One letter and the last 35 characters of the sale's ID: at most 36 characters, and tied to
    // the sale.
    const QString pagamento = QStringLiteral("D") + venda.right(35);
    Vendas::TPagamentoVenda p = Vendas::Teste::Pagamento(pagamento, Vendas::TMeioPagamentoVenda::mpDinheiro, "100.00");
    // The amount is replaced by the sale's total, so that the payment covers it exactly and the
    // sale can be concluded.
    p.Valor = total;
    vendas.CriarPagamento(venda, QStringLiteral("CRIAR-") + venda, p);
    // The payment is created, then put in processing, then approved, and just then is the sale
    // concluded. The assertion that follows confirms that the window will start from a concluded
    // sale.
    vendas.IniciarProcessamentoPagamento(venda, QStringLiteral("INICIAR-") + venda, pagamento);
    vendas.AtualizarPagamento(venda, QStringLiteral("APROVAR-") + venda, pagamento,
                              Vendas::TEstadoPagamento::epAprovado, QString(), QString());
    (void)vendas.Concluir(venda, QStringLiteral("FIM-") + venda, false);
    ASSERT_EQ(vendas.Recuperar(venda).Estado, Vendas::TEstadoVenda::evConcluida);

    bool conferencia = false, fechou = false;
    // Runs inside the action triggered further down, while the maintenance window is open. Its
    // results leave through the flags captured by reference.
    Mensagens::Teste::AoAbrir<TFrmNFCeManutencao>([&](TFrmNFCeManutencao* j) {
        // Closes the window when the handler ends, however it ends. An `ASSERT_` that fails
        // returns from the handler at once, and without this the modal window would stay open and
        // the program would wait on it.
        struct TFechar {
            TFrmNFCeManutencao* J;
            ~TFechar() {
                if (J->isVisible()) J->btnVoltar->click();
            }
        } fechar{j};
        // The post-restore conference opens the built window.
        Mensagens::Teste::AoAbrir<QDialog>(
            [&](QDialog* d) {
                // The window is recognised by its class name, given as a filter, so this test
                // needs no header for it.
                conferencia = true;
                d->reject();
            },
            [](QDialog* d) { return d->inherits("Kestro::PDV::Fiscal::TFrmConferenciaRestauracaoNFCe"); });
        j->AbrirConferenciaRestauracao->trigger();
        Filtrar(*j, 0, QDate::currentDate(), QDate::currentDate());
        // With a failed assertion just the handler is left, and the test goes on after the action.
        ASSERT_EQ(j->GridNFCe->rowCount(), 1);
        Linha(*j, 0);
        Mensagens::Teste::AoAbrir<Apresentacao::TFrmMensagemEntradaPDV>([](Apresentacao::TFrmMensagemEntradaPDV* d) {
            d->findChild<QLineEdit*>(QStringLiteral("edtValor"))->setText(QStringLiteral("Cliente incluiu um item"));
            d->findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
        });
        j->RetornarVenda->trigger();
        // Read before the guard above runs: it tells whether the window closed by itself once the
        // sale was returned.
        fechou = !j->isVisible();
    });
    tela.Acao(QStringLiteral("actNFCeManutencao"))->trigger();
    EXPECT_TRUE(conferencia);
    EXPECT_TRUE(fechou) << mensagens.Ultima().toStdString();
    EXPECT_EQ(vendas.Recuperar(venda).Estado, Vendas::TEstadoVenda::evEmEdicao);
    // The checkout still points to the same sale, now open to new items, and not to an empty
    // selection.
    EXPECT_EQ(m.Selecao.ID(), venda);
    EXPECT_EQ(tela.findChild<QLabel*>(QStringLiteral("lblInformacao"))->text(),
              QStringLiteral("Venda retomada. Inclua itens ou continue o pagamento."));
    // Hidden before the program and its modules are destroyed at the end of the test.
    tela.hide();
}

// "Resolver pendência" over a sale authorised at the simulator: one note, the
// text of its protocol, the summary counting it, and the follow-up that
// prints its DANFE once on the capturing printer and then stops.
TEST(ManutencaoNFCe, ResolverPendenciaDeVendaPersistidaEAcompanhamento) {
    // The simulator and the printer are declared before the module, so they are destroyed after it
    // and are still there while it shuts down.
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloManutencao t;
    TMensagens mensagens;
    mensagens.ComOrientacao = true;
    const QString url = t.UrlSimulador(sefaz);
    t.ImprimirDANFEEm(periferico);
    const QString venda = t.VendaNFCeAutorizada(url, "50.00", 0);
    const Fiscal::TDocumentoFiscal documento = t.PDV->DocumentoPrincipalNFCeComercial(venda);
    ASSERT_EQ(documento.Estado, QStringLiteral("AUTORIZADO"));

    // The printer's replies are set after the sale is authorised. The count of connections below
    // confirms that nothing had been printed until then.
    ImpressoraPronta(periferico);
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    tela.activateWindow();
    Filtrar(tela, 0, QDate::currentDate(), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);
    tela.ResolverPendencia->trigger();
    ASSERT_GE(mensagens.Textos.size(), 2) << mensagens.Textos.join(QLatin1Char('\n')).toStdString();
    // The confirmation is the message before the last and the summary is the last. Positions are
    // counted from the end because other messages may come first.
    EXPECT_EQ(mensagens.Textos[mensagens.Textos.size() - 2],
              QStringLiteral("Confirmação|Resolver as pendencias de 1 nota(s)? O PDV pode tratar notas dos ultimos "
                             "dois meses, preservando vendas e pagamentos.|"));
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Autorizada. Protocolo ") + documento.Protocolo +
                                            QStringLiteral(".")))
        << mensagens.Ultima().toStdString();
    EXPECT_TRUE(t.PDV->MostrarMsgNFCe()) << "the fiscal status display comes back";

    // The follow-up: the timer runs; one pass prints the authorised sale once and empties the list.
    auto* timer = tela.findChild<QTimer*>(QStringLiteral("TimerAcompanharFila"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    // The real interval is five seconds. The test calls the slot itself instead of waiting for it.
    EXPECT_EQ(timer->interval(), 5000);
    ASSERT_EQ(periferico.Conexoes(), 0);
    tela.activateWindow();
    QApplication::setActiveWindow(&tela);
    tela.AcompanharFilaTimer();
    ASSERT_TRUE(periferico.AguardarSilencio());
    const int conexoes = periferico.Conexoes();
    EXPECT_GE(conexoes, 1);
    // The protocol is printed on the DANFE, so counting it in the received bytes counts the
    // copies.
    EXPECT_EQ(periferico.Recebido().count(documento.Protocolo.toLatin1()), 1) << "one DANFE";
    tela.AcompanharFilaTimer();
    EXPECT_TRUE(periferico.AguardarSilencio());
    // The second pass opens no new connection. A sale stays in the follow-up until it is printed,
    // and leaves it then.
    EXPECT_EQ(periferico.Conexoes(), conexoes) << "printed once";
    EXPECT_FALSE(timer->isActive()) << "nothing left to follow";
}

// "Inutilizar Num." of the program's maintenance window opens the voiding
// screen over the demonstration shop's terminal; closing it returns to the
// maintenance window.
TEST(ManutencaoNFCe, InutilizarNumeracaoAbreATelaPeloPrograma) {
    Kestro::Teste::TProgramaTeste t;
    TMensagens mensagens;
    TProgramaPDV programa(t.Opcoes());
    ASSERT_TRUE(programa.Iniciar());
    TModulosPDV& m = programa.Modulos();
    ASSERT_NE(m.Tela, nullptr);
    Apresentacao::TFrmKestroVevUVU& tela = *m.Tela;
    ASSERT_TRUE(Kestro::Teste::MostrarTelaPrincipal(tela));
    bool abriu = false, voltou = false;
    // Stays at -1 if the series field is not found, which the comparison at the end would show.
    int serie = -1;
    Mensagens::Teste::AoAbrir<TFrmNFCeManutencao>([&](TFrmNFCeManutencao* j) {
        // The handler for the voiding screen is armed before its button is pressed, because that
        // click doesn't return while the screen is open.
        Mensagens::Teste::AoAbrir<QDialog>(
            [&](QDialog* d) {
                abriu = true;
                if (auto* s = d->findChild<QSpinBox*>(QStringLiteral("edtSerie"))) serie = s->value();
                Mensagens::Teste::SalvarCaptura(*d, QStringLiteral("inutilizacao-nfce.png"));
                if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
                    const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/inutilizacao-nfce.png");
                    QFile::remove(docs);
                    EXPECT_TRUE(QFile::copy(
                        Mensagens::Teste::PastaCapturas() + QStringLiteral("/inutilizacao-nfce.png"), docs));
                }
                // Its own "Voltar": these windows refuse a close they did not ask for.
                Mensagens::Teste::Clicar(d, "btnCancelar");
            },
            [](QDialog* d) { return d->inherits("Kestro::PDV::Fiscal::TFrmNfeInutilizar"); });
        j->findChild<QPushButton*>(QStringLiteral("btnInutilizar"))->click();
        // Read after the click returned, that is, with the voiding screen closed and the window
        // underneath expected to be still there.
        voltou = j->isVisible();
        j->btnVoltar->click();
    });
    tela.Acao(QStringLiteral("actNFCeManutencao"))->trigger();
    EXPECT_TRUE(abriu) << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_TRUE(voltou);
    EXPECT_EQ(serie, m.PDV->MovimentacoesCaixa().TerminalAtual());
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join(u'\n').toStdString();
    tela.hide();
}

// Two marked legacy coupons whose XML cannot be restored: no file is asked
// for, the first ends with the missing-XML guidance, its total and record
// counts; the second, refreshed away during the run, says so. The window
// refuses to close during the run and the fiscal status display comes back.
TEST(ManutencaoNFCe, ResolverPendenciaDeCuponsMarcados) {
    TModuloManutencao t;
    TMensagens mensagens;
    mensagens.ComOrientacao = true;
    const QString chaveB = QStringLiteral("42261211222333000181650010000000131000000132");
    // Neither coupon has an XML. With no sale behind them either, the attempts to recover the XML
    // are all that is left.
    t.Cupom({.Emissao = Dias(1, 9), .Chave = ChaveA, .Status = 217, .Mensagem = QStringLiteral("217 nao consta")});
    t.Cupom({.Emissao = Dias(1, 8), .Numero = 13, .Chave = chaveB, .Status = 217});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    // No coupon belongs to a persisted sale, so both take the legacy path.
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QString(); };
    int importacoes = 0;
    // The import from a file is counted and not performed. With several notes marked no file is
    // asked for, and the count must stay at 0.
    c.Resolucao.ImportarXMLCupom = [&](const Fiscal::TCupomLegadoConsulta&, const QString&) { ++importacoes; };
    c.Resolucao.RecuperarXMLDeArquivos = [](const Fiscal::TCupomLegadoConsulta&) { return false; };
    bool fechou = true, exibia = true, menuDuranteExecucao = true;
    int linhasDepois = -1;
    TFrmNFCeManutencao* janela = nullptr;
    // Doubles as a way into the middle of the run. For the first note it tries to close the
    // window, reads the states and changes the list; for the second it just reports that nothing
    // was found.
    c.Resolucao.RecuperarXMLDoHistorico = [&](const Fiscal::TCupomLegadoConsulta& cupom) {
        if (cupom.Chave != ChaveA) return false;
        // Both ways out are tried, the window's own close and the "Voltar" button.
        janela->close();
        janela->btnVoltar->click();
        fechou = !janela->isVisible();
        exibia = t.PDV->MostrarMsgNFCe();
        janela->AtualizarMenu();
        menuDuranteExecucao = janela->ResolverPendencia->isEnabled();
        // The list is filtered again before the second note's turn: by the first one's key.
        // (the wait window holds the screen disabled; the filter is clicked past it).
        const bool habilitada = janela->isEnabled();
        // Enabled just long enough for the click to count, then put back as it was, so the run
        // goes on with the state it had set.
        janela->setEnabled(true);
        // After this the list holds the first note alone. The second was chosen from a list that
        // no longer exists, so the run has to notice that and not act on whatever row now has its
        // index.
        janela->edtChave->setText(ChaveA);
        janela->btnFiltrar->click();
        janela->setEnabled(habilitada);
        linhasDepois = janela->GridNFCe->rowCount();
        return false;
    };
    TFrmNFCeManutencao marcada(nullptr, c);
    // The closure above needs the window, and the window needs the context that holds the closure.
    // The pointer is filled in here, before the run that uses it.
    janela = &marcada;
    marcada.show();
    Filtrar(marcada, 0, QDate::currentDate().addDays(-3), QDate::currentDate());
    ASSERT_EQ(marcada.GridNFCe->rowCount(), 2);
    marcada.GridNFCe->item(0, 0)->setCheckState(Qt::Checked);
    marcada.GridNFCe->item(1, 0)->setCheckState(Qt::Checked);
    marcada.ResolverPendencia->trigger();

    EXPECT_EQ(linhasDepois, 1);
    EXPECT_FALSE(fechou) << "closing is refused during the run";
    EXPECT_FALSE(exibia) << "the checkout's fiscal status stays quiet during the run";
    EXPECT_FALSE(menuDuranteExecucao);
    EXPECT_TRUE(t.PDV->MostrarMsgNFCe());
    // Usable again after the run: the block on the menu seen from inside lasts as long as the run.
    EXPECT_TRUE(marcada.ResolverPendencia->isEnabled());
    EXPECT_EQ(importacoes, 0);
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Deseja importar")), 0);
    const QString resumo = mensagens.Ultima();
    EXPECT_TRUE(resumo.startsWith(QStringLiteral("Pendencias de NFC-e|0 concluida(s). 2 ainda pendente(s).")))
        << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(
        QStringLiteral("NFC-e 12, serie 1: O XML original não foi encontrado no histórico nem nos arquivos do PDV.")))
        << resumo.toStdString();
    // The total is the default 10.00 of the coupon, and the two zeros are real counts, as no items
    // or payments were written for it.
    EXPECT_TRUE(resumo.contains(QStringLiteral("suporte. Total registrado no cupom R$ 10,00. Registros no banco para "
                                               "este cupom: 0 de itens e 0 de pagamentos.")))
        << resumo.toStdString();
    EXPECT_TRUE(
        resumo.contains(QStringLiteral("Caixa 7, cupom de %1: A nota mudou desde a seleção. Clique em Filtrar e "
                                       "selecione a nota novamente.")
                            .arg(Dias(1, 8).toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")))))
        << resumo.toStdString();
    EXPECT_TRUE(marcada.isVisible());
}

// A persisted sale rejected with 180: the supervisor confirms the regime; a
// reason of 14 characters is refused by the justification and nothing is
// corrected; with 15 the correction runs and the sale is processed again.
TEST(ManutencaoNFCe, ResolverPendenciaRegularizaCRT180ComJustificativa) {
    TModuloManutencao t;
    TMensagens mensagens;
    mensagens.ComOrientacao = true;
    t.Cupom({.Emissao = Dias(1), .Chave = ChaveA, .Status = 180, .XML = QStringLiteral("<NFe/>")});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QStringLiteral("V180"); };
    // The one state behind the fakes below: document, processing and correction all follow it. The
    // sale is rejected with 180 until the correction is called, and authorised from then on.
    bool corrigida = false;
    c.Comercial.DocumentoPrincipal = [&](const QString&) {
        Fiscal::TDocumentoFiscal d;
        d.ID = QStringLiteral("DOC-180");
        d.Chave = ChaveA;
        d.TipoEmissao = 1;
        d.XMLPreparado = QStringLiteral("<NFe/>");
        d.Estado = corrigida ? QStringLiteral("AUTORIZADO") : QStringLiteral("REJEITADO");
        d.CStat = corrigida ? 100 : 180;
        d.Protocolo = corrigida ? QStringLiteral("135260000000180") : QString();
        return d;
    };
    QStringList processadas;
    c.Comercial.Processar = [&](const QString& v, bool somenteConsulta, bool regularizar) {
        // Both flags are written as digits, so "V180 1 1" means a query with regularisation
        // allowed.
        processadas << QStringLiteral("%1 %2 %3").arg(v).arg(somenteConsulta).arg(regularizar);
        Fiscal::TResultadoProcessamentoNFCe r;
        r.IDDocumento = QStringLiteral("DOC-180");
        r.Situacao = corrigida ? Fiscal::pnAutorizada : Fiscal::pnIntervencao;
        r.Protocolo = corrigida ? QStringLiteral("135260000000180") : QString();
        r.Mensagem = corrigida ? QString() : QStringLiteral("NFC-e rejeitada (180).");
        return r;
    };
    QList<Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe> pedidos;
    // Keeps the request for the checks below and turns the state. An authorised result can come
    // just from here.
    c.Comercial.CorrigirTotais = [&](const Fiscal::Correcoes::TPedidoCorrecaoTotaisNFCe& p) {
        pedidos << p;
        corrigida = true;
        return Fiscal::Correcoes::TResultadoCorrecaoTotaisNFCe{Fiscal::Correcoes::ctCorrigida,
                                                               QStringLiteral("Regime corrigido.")};
    };
    c.Comercial.Imprimir = {}; // nothing followed: the test looks at the correction only
    c.Comercial.ProcessarComReassinatura = {}; // the sale is the fake's above
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-3), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);

    // The handler reports through this variable whether the dialog stayed open after the
    // confirmation.
    bool recusada = false;
    Justificar(QStringLiteral("regime antigo!"), &recusada); // 14 characters
    tela.ResolverPendencia->trigger();
    EXPECT_TRUE(recusada) << "14 characters are refused";
    EXPECT_TRUE(pedidos.isEmpty());
    EXPECT_TRUE(mensagens.Ultima().contains(
        QStringLiteral("Rejeicao 180 exige confirmar o regime fiscal da venda com o supervisor.")))
        << mensagens.Ultima().toStdString();
    // Checked before the second run, which asks the same question again.
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Confirme que o CRT do cadastro da empresa era o vigente")), 1);

    Justificar(QStringLiteral("regime antigo!!"), nullptr); // 15 characters
    tela.ResolverPendencia->trigger();
    ASSERT_EQ(pedidos.size(), 1);
    // Fifteen characters are accepted: the limit is included. The reason has to reach the request
    // unchanged, since it is what explains the correction later.
    EXPECT_EQ(pedidos[0].Motivo, QStringLiteral("regime antigo!!"));
    EXPECT_TRUE(pedidos[0].RegularizacaoRegime180);
    EXPECT_EQ(pedidos[0].IDDocumento, QStringLiteral("DOC-180"));
    EXPECT_EQ(pedidos[0].Operador, t.Operador);
    // Three over both runs. The first run already needed one to learn of the rejection, and the
    // last one comes after the correction.
    EXPECT_EQ(processadas.size(), 3) << processadas.join(u',').toStdString();
    EXPECT_EQ(processadas.last(), QStringLiteral("V180 1 1")) << "processed again at once";
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Autorizada. Protocolo 135260000000180.")));
}

// A sale the authority refused whole with 656: while the pause runs the
// maintenance sends nothing; after it (the attempts aged in the database)
// "Resolver pendência" queries, confirms 217, re-sends the same XML once and
// the follow-up prints the DANFE once.
TEST(ManutencaoNFCe, ResolverPendenciaReenviaAVendaRecusada656AposAPausa) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloManutencao t;
    TMensagens mensagens;
    mensagens.ComOrientacao = true;
    const QString url = t.UrlSimulador(sefaz);
    // The module's component sends too: the authorisation at the simulator, the
    // stored XML checked against the schemas it was built with.
    Fiscal::TConfiguracoesNFe& configuracoes = t.PDV->KacNFe().Configuracoes();
    configuracoes.Arquivos().SetPathSchemas(Kestro::Teste::PastaSchemas());
    // Replaces the table of services for this section with addresses at the simulator, so
    // authorisation, its result and the protocol query stay on this computer.
    configuracoes.WebServices().Params = Kestro::Teste::TabelaServicosCom(
        {QStringLiteral("[NFCe_SP_H]"),
         QStringLiteral("NfeAutorizacao_4.00=") + url + QStringLiteral("NFeAutorizacao4.asmx"),
         QStringLiteral("NfeRetAutorizacao_4.00=") + url + QStringLiteral("NFeRetAutorizacao4.asmx"),
         QStringLiteral("NfeConsultaProtocolo_4.00=") + url + QStringLiteral("NFeConsultaProtocolo4.asmx")});
    // Reads the table again from the text set above; the new addresses have to be in place before
    // this call.
    t.PDV->KacNFe().LerParamsIni(false);
    t.ImprimirDANFEEm(periferico);
    ImpressoraPronta(periferico);
    // The refusal is switched on for the sale alone and off right after it, so that whatever the
    // maintenance sends would be accepted.
    ASSERT_EQ(sefaz.Comando(QStringLiteral("rejeitar=autorizacao:656")), QStringLiteral("OK"));
    const QString venda = t.VendaNFCeAutorizada(url, "40.00", 0, Fiscal::pnAguardandoConsulta);
    ASSERT_EQ(sefaz.Comando(QStringLiteral("normal")), QStringLiteral("OK"));
    Fiscal::TDocumentoFiscal documento = t.PDV->DocumentoPrincipalNFCeComercial(venda);
    ASSERT_EQ(documento.Estado, QStringLiteral("REJEITADO"));
    ASSERT_EQ(documento.CStat, 656);
    // One sending has been counted for this key; the total of 2 near the end is measured against
    // it.
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(documento.Chave), 1);

    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    tela.activateWindow();
    Filtrar(tela, 0, QDate::currentDate(), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);

    // The pause runs: nothing reaches the authority and the note stays pending.
    const int antes = sefaz.Requisicoes();
    tela.ResolverPendencia->trigger();
    // Not even a query is sent: the total of requests is the same as before the action.
    EXPECT_EQ(sefaz.Requisicoes(), antes) << mensagens.Ultima().toStdString();
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|0 concluida(s). 1 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_EQ(t.PDV->DocumentoPrincipalNFCeComercial(venda).Estado, QStringLiteral("REJEITADO"));

    // The pause over.
    t.Sql(QStringLiteral("update TB_PDV_FISCAL_TENTATIVA set INICIADA_EM = dateadd(-2 hour to INICIADA_EM), "
                         "CONCLUIDA_EM = dateadd(-2 hour to CONCLUIDA_EM)"));
    // Makes the pending record due one second ago. Ageing the attempts covers the pause, and this
    // covers the time set for the next execution.
    t.Sql(QStringLiteral("update TB_PDV_FISCAL_PENDENCIA set PROXIMA_EXECUCAO = dateadd(-1 second to "
                         "current_timestamp)"));
    Linha(tela, 0);
    tela.ResolverPendencia->trigger();
    documento = t.PDV->DocumentoPrincipalNFCeComercial(venda);
    EXPECT_EQ(documento.Estado, QStringLiteral("AUTORIZADO")) << mensagens.Ultima().toStdString();
    // Counted by key, so the re-sent document is the same one and not a new note in its place.
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(documento.Chave), 2) << "the refused send and one re-send";
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Autorizada. Protocolo ") + documento.Protocolo));
    // The re-sending leaves one correction record with the code that caused it.
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_FISCAL_CORRECAO where CSTAT_REJEICAO = 656")),
              QStringLiteral("1"));

    // The follow-up prints its DANFE once.
    auto* timer = tela.findChild<QTimer*>(QStringLiteral("TimerAcompanharFila"));
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(timer->isActive());
    QApplication::setActiveWindow(&tela);
    tela.AcompanharFilaTimer();
    ASSERT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Recebido().count(documento.Protocolo.toLatin1()), 1) << "one DANFE";
    tela.AcompanharFilaTimer();
    EXPECT_TRUE(periferico.AguardarSilencio());
    // The count over everything received is still one after a second pass, and with nothing left
    // to follow the timer stops.
    EXPECT_EQ(periferico.Recebido().count(documento.Protocolo.toLatin1()), 1) << "printed once";
    EXPECT_FALSE(timer->isActive());
}

// The follow-up of a sale rejected 704 asks the regularising query once; a
// pass whose refresh fails stops the timer with the next-action text.
TEST(ManutencaoNFCe, AcompanhamentoTentaO704UmaVezEAvisaQuandoAPassagemFalha) {
    TModuloManutencao t;
    TMensagens mensagens;
    // Midnight of today: inside the day's filter and in the past at whatever hour the test runs.
    t.Cupom({.Emissao = Dias(0, 0), .Chave = ChaveA, .Status = 704});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QStringLiteral("V704"); };
    // The document stays rejected with 704 whatever is done, so the follow-up has a reason to try
    // and the sale never leaves its list.
    c.Comercial.DocumentoPrincipal = [](const QString&) {
        Fiscal::TDocumentoFiscal d;
        d.ID = QStringLiteral("DOC-704");
        d.Chave = ChaveA;
        d.TipoEmissao = 1;
        d.Estado = QStringLiteral("REJEITADO");
        d.CStat = 704;
        return d;
    };
    QStringList processadas;
    c.Comercial.ProcessarComReassinatura = {};
    // Records each attempt and leaves the sale waiting for a query, which is neither a success to
    // print nor an end to the follow-up.
    c.Comercial.Processar = [&](const QString& v, bool somenteConsulta, bool regularizar) {
        processadas << QStringLiteral("%1 %2 %3").arg(v).arg(somenteConsulta).arg(regularizar);
        Fiscal::TResultadoProcessamentoNFCe r;
        r.IDDocumento = QStringLiteral("DOC-704");
        r.Situacao = Fiscal::pnAguardandoConsulta;
        return r;
    };
    int impressas = 0;
    c.Comercial.Imprimir = [&](const QString&, bool) { ++impressas; };
    bool falhar = false;
    const auto abrir = c.AbrirCupons;
    // Throws instead of listing once `falhar` is set. The follow-up refreshes the grid through
    // this same closure, so its next pass fails.
    c.AbrirCupons = [&](int filtro, const QString& chave, const QDate& i, const QDate& f) {
        if (falhar) throw EInvalidOpException(QStringLiteral("Conexao perdida"));
        return abrir(filtro, chave, i, f);
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate(), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);
    tela.ResolverPendencia->trigger();
    ASSERT_EQ(processadas, QStringList{QStringLiteral("V704 1 1")});
    auto* timer = tela.findChild<QTimer*>(QStringLiteral("TimerAcompanharFila"));
    ASSERT_TRUE(timer->isActive());

    QApplication::setActiveWindow(&tela);
    tela.AcompanharFilaTimer();
    // The first entry came from "Resolver pendência" and the second from the follow-up's first
    // pass.
    EXPECT_EQ(processadas.size(), 2) << "the 704 tried once by the follow-up";
    EXPECT_EQ(processadas.value(1), QStringLiteral("V704 1 1"));
    // The attempt is spent but the sale is still pending, so the timer goes on watching it.
    EXPECT_TRUE(timer->isActive());
    QApplication::setActiveWindow(&tela);
    tela.AcompanharFilaTimer();
    EXPECT_EQ(processadas.size(), 2) << "and never again";
    EXPECT_EQ(impressas, 0);

    falhar = true;
    QApplication::setActiveWindow(&tela);
    // Asserted so that the pass below runs with the window active; otherwise a stopped timer would
    // not be proof of a failed refresh.
    ASSERT_TRUE(tela.isActiveWindow());
    tela.AcompanharFilaTimer();
    // After a failure the timer stops instead of repeating the error every five seconds, and the
    // text tells the supervisor how to go on.
    EXPECT_FALSE(timer->isActive());
    EXPECT_TRUE(tela.lblProximaAcao->isVisible());
    EXPECT_EQ(tela.lblProximaAcao->text(),
              QStringLiteral("A grade não foi atualizada. Clique em Filtrar para conferir o envio."));
}

namespace {

// A sale of 40.00 whose NFC-e the simulator authorised, the window's messages kept with their guidance.
class ManutencaoNFCeAutorizada : public ::testing::Test {
protected:
    // Authorises a real sale through the module and keeps its document for the tests. The
    // assertion stops a test whose starting point is not an authorised sale.
    void SetUp() override {
        mensagens.ComOrientacao = true;
        documento = t.PDV->DocumentoPrincipalNFCeComercial(t.VendaNFCeAutorizada(t.UrlSimulador(sefaz), "40.00", 0));
        ASSERT_EQ(documento.Estado, QStringLiteral("AUTORIZADO"));
    }
    // Members are destroyed in reverse order, so the simulator outlives the module that talks to
    // it.
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloManutencao t;
    TMensagens mensagens;
    Fiscal::TDocumentoFiscal documento;
};

// The rows of the terminal's coupon written again a minute earlier, without
// its NFC-e: the same sale recorded twice, once never sent.
void CopiarSemNFCe(TModuloManutencao& t, const QString& tabela, const QStringList& nulos) {
    // The column names come from Firebird's own tables, so the copy follows the table as it is.
    // Computed columns are left out because they can't be inserted.
    const QString colunas = t.Texto(
        QStringLiteral("select list(trim(RF.RDB$FIELD_NAME), ',') from RDB$RELATION_FIELDS RF join RDB$FIELDS F on "
                       "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE where RF.RDB$RELATION_NAME = '%1' and "
                       "F.RDB$COMPUTED_BLR is null")
            .arg(tabela));
    QStringList valores;
    // Builds the select list beside the column list, in the same order. ECF,DT_EMISSAO,DFE_CHAVE
    // becomes ECF, the emission a minute earlier, and null. Moving the emission gives the copy an
    // identity of its own, and since all three tables move by the same minute, items and payments
    // still belong to the copied coupon.
    for (const QString& c : colunas.split(u','))
        valores << (c == QLatin1String("DT_EMISSAO") ? QStringLiteral("dateadd(-1 minute to DT_EMISSAO)")
                    : nulos.contains(c)              ? QStringLiteral("null")
                                                     : c);
    // The three texts are put in by one `arg` call, so a "%" inside one of them is not taken for a
    // place to fill. The condition takes whatever rows terminal 7 has, so the copy belongs before
    // other coupons are written.
    t.Sql(
        QStringLiteral("insert into %1 (%2) select %3 from %1 where ECF = 7").arg(tabela, colunas, valores.join(u',')));
}

} // namespace

// For every kind of filter, and for a key, the count the window shows at once
// is the number of rows the list then gives, in the order of the whole list
// (the count asked for after the first row): coupons of the day with and
// without a sale, the sale's DANFE uncertain.
TEST_F(ManutencaoNFCeAutorizada, ContagemDaListaSaoAsLinhasEmCadaFiltro) {
    const QDate hoje = QDate::currentDate();
    // The coupons sit in the first minutes of the day and differ in situation, model and offline
    // flag, so that the filters have something to tell apart. The authorised sale of the fixture
    // is there as well.
    t.Cupom({.Emissao = QDateTime(hoje, QTime(0, 1)), .Chave = ChaveA, .Offline = QStringLiteral("S"), .Status = 0});
    t.Cupom({.Emissao = QDateTime(hoje, QTime(0, 2)), .Situacao = QStringLiteral("C"), .Numero = 14});
    t.Cupom({.Emissao = QDateTime(hoje, QTime(0, 3)), .Situacao = QStringLiteral("A"), .Numero = 15});
    t.Cupom({.Emissao = QDateTime(hoje, QTime(0, 4)), .Modelo = 99, .Numero = 16});
    // Makes the sale's printing uncertain, so the filters that look at the print state have a row
    // to consider too.
    t.Sql(QStringLiteral("update TB_PDV_FISCAL_IMPRESSAO set ESTADO = 'INCERTA'"));
    TContextoTelaManutencaoNFCe c = t.Contexto();
    BancoDados::TConexao conexao(t.Conexao.Banco.Parametros());
    conexao.Abrir();
    // Reduces a list to emission and key, enough to recognise each coupon and compare the order of
    // two lists.
    const auto emissoes = [](const QList<BancoDados::TRegistro>& linhas) {
        QStringList e;
        for (const BancoDados::TRegistro& r : linhas)
            e << r.Texto("DT_EMISSAO") + u' ' + r.Texto("DFE_CHAVE");
        return e;
    };
    int comVenda = 0;
    for (int filtro = 0; filtro <= 10; ++filtro) {
        // The whole list read at once is the reference. The list read in parts must agree with it
        // for the same filter, in count and in order.
        const auto todas = Fiscal::ConsultarManutencaoNFCe(conexao, filtro, hoje, hoje, {}, c.AmbienteFiscal());
        Fiscal::TListaManutencaoNFCe lista =
            Fiscal::AbrirListaManutencaoNFCe(conexao, filtro, hoje, hoje, {}, c.AmbienteFiscal(), 0);
        EXPECT_EQ(lista.Quantidade(), todas.size()) << "filter " << filtro;
        EXPECT_EQ(emissoes(lista.Proximas(2) + lista.Proximas(100)), emissoes(todas)) << "filter " << filtro;
        // Nothing left to fetch after the rows were taken, so the end of the list is recognised
        // and not left open.
        EXPECT_FALSE(lista.Pendente());
        for (const BancoDados::TRegistro& r : todas)
            if (r.Texto("DFE_CHAVE") == documento.Chave) ++comVenda;
    }
    // Guards against an empty success: two empty lists are equal as well, so the sale has to show
    // up under several filters.
    EXPECT_GE(comVenda, 4) << "the sale's coupon is in the lists of several filters";
    // With a key, the lookup must give the one coupon that has it.
    const auto daChave = Fiscal::ConsultarManutencaoNFCe(conexao, 5, hoje, hoje, documento.Chave, c.AmbienteFiscal());
    Fiscal::TListaManutencaoNFCe porChave =
        Fiscal::AbrirListaManutencaoNFCe(conexao, 5, hoje, hoje, documento.Chave, c.AmbienteFiscal(), 0);
    EXPECT_EQ(porChave.Quantidade(), 1);
    EXPECT_EQ(emissoes(porChave.Proximas(10)), emissoes(daChave));
}

// A coupon recorded without NFC-e whose sale an authorised NFC-e of the same
// terminal and day already stands for: "Resolver pendência" asks the
// supervisor to confirm the two are one sale and records the binding.
TEST_F(ManutencaoNFCeAutorizada, ResolverPendenciaVinculaCupomSemChave) {
    // Read while the sale's coupon is the only one in the table; after the copy this query would
    // have two rows.
    const QString destino = t.Texto(QStringLiteral("select trim(cast(DT_EMISSAO as varchar(30))) from TB_CUPOM"));
    CopiarSemNFCe(t, QStringLiteral("TB_CUPOM"),
                  {QStringLiteral("DFE_CHAVE"), QStringLiteral("DFE_PROTOCOLO"), QStringLiteral("DFE_XML"),
                   QStringLiteral("DFE_NUMERO"), QStringLiteral("DFE_DTHRPROTOCOLO")});
    // Items and payments are copied without emptying a column, so the two coupons match in content
    // and can be taken for one sale.
    CopiarSemNFCe(t, QStringLiteral("TB_CUPOM_ITEM"), {});
    CopiarSemNFCe(t, QStringLiteral("TB_CUPOM_FINALIZADORA"), {});
    const QString origem = t.Texto(QStringLiteral("select trim(cast(DT_EMISSAO as varchar(30))) from TB_CUPOM "
                                                  "where DFE_CHAVE is null"));

    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    Filtrar(tela, 0, QDate::currentDate(), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 2);
    Linha(tela, 1); // the older, without key
    tela.ResolverPendencia->trigger();
    // The question names both emissions, the key and the value, so that the supervisor decides on
    // facts that can be compared. It must be asked once.
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Confirme que o cupom de ") + origem + QStringLiteral(" e a NFC-e ") +
                                 documento.Chave + QStringLiteral(", emitida em ") + destino +
                                 QStringLiteral(" por R$ 40,00, representam a mesma venda.")),
              1)
        << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Vinculo gravado. Confira a NFC-e autorizada pela chave ") +
                                 documento.Chave + QStringLiteral(".")),
              1);
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_TRUE(mensagens.Ultima().contains(QStringLiteral("Vinculo com a NFC-e autorizada conferido e registrado.")));
    // The binding is kept with the terminal of the coupon without key and the operator who
    // recorded it, and there is a single one.
    EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_CONCILIACAO_CUPOM_NFCE where ECF_ORIGEM = 7 and "
                                     "OPERADOR = 5")),
              QStringLiteral("1"));
}

namespace {

// Another key of the same issuer, series and month: the number changed and the check digit recomputed.
QString OutraChave(const QString& chave, int numero) {
    // Keeps 43 digits and leaves the check digit out, because it has to be calculated again once
    // the number changes.
    QString base = chave.left(43);
    // Positions 25 to 33 hold the number of the note, padded with zeros to nine digits: 12 becomes
    // 000000012.
    base.replace(25, 9, QStringLiteral("%1").arg(numero, 9, 10, QLatin1Char('0')));
    int soma = 0;
    // Modulo 11 from right to left: the last digit has weight 2, the eighth from the end weight 9,
    // and the ninth starts at 2 again.
    for (int i = 0; i < 43; ++i)
        soma += base[42 - i].digitValue() * (2 + i % 8);
    const int resto = soma % 11;
    // A remainder of 7 gives 4. Remainders 0 and 1 would give 11 and 10, which are not single
    // digits, so the digit is 0 for both.
    return base + QString::number(resto < 2 ? 0 : 11 - resto);
}

} // namespace

// A legacy coupon whose stored XML is another NFC-e's: the line names both
// keys with the authority's answer for each and the local protocol.
TEST_F(ManutencaoNFCeAutorizada, ResolverPendenciaConsultaAsChavesDivergentesNaAutoridade) {
    const QString chaveCupom = OutraChave(documento.Chave, 12);
    // The coupon has its own key and protocol, but the XML stored with it is that of the
    // authorised sale. The two keys therefore disagree inside one row.
    t.Cupom({.Emissao = Dias(1),
             .Chave = chaveCupom,
             .Protocolo = QStringLiteral("135260000000012"),
             .Status = 100,
             .XML = documento.XMLAutorizado});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    c.Resolucao.ImportarXMLCupom = {}; // no file to offer
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    // The period ends yesterday, which leaves today's authorised sale out and just the divergent
    // coupon in the grid.
    Filtrar(tela, 0, QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);
    const int antes = sefaz.Requisicoes();
    tela.ResolverPendencia->trigger();
    EXPECT_TRUE(mensagens.Ultima().contains(
        QStringLiteral("A chave do XML gravado é diferente da chave da nota. Localize o XML original, selecione "
                       "somente esta nota e importe pelo Resolver pendência. Chave do cupom %1 (cStat 217). Chave do "
                       "XML %2 (cStat 100). Protocolo local 135260000000012.")
            .arg(chaveCupom, documento.Chave)))
        << mensagens.Ultima().toStdString();
    // The coupon's key is unknown to the simulator (217) and the XML's is authorised (100). Each
    // answer in the message cost one request.
    EXPECT_EQ(sefaz.Requisicoes(), antes + 2) << "one query per key";
}

// Two marked coupons rejected 778 for the NCM of their first item: each line
// names the product with the XML's NCM and the register's, and the summary
// groups the notes by product.
TEST_F(ManutencaoNFCeAutorizada, ResolverPendenciaDiagnosticaOItemRejeitadoEAgrupaPorProduto) {
    // Changed after the sale was made: the signed XML keeps 22021000 while the register now says
    // another code. That difference is what the diagnosis has to show.
    t.Sql(QStringLiteral("update TB_PRODUTO set NCM = '22029900' where ID_PRODUTO = 10"));
    // Two coupons at 09:00 and 08:00 that share key and XML. For the diagnosis just their item
    // matters, and the same product in both is what gives a group of two.
    for (const int hora : {9, 8})
        t.Cupom({.Emissao = Dias(1, hora),
                 .Chave = documento.Chave,
                 .Status = 778,
                 .Mensagem = QStringLiteral("Rejeicao: Informado NCM inexistente [nItem: 1]"),
                 .XML = documento.XMLAutorizado});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    c.Resolucao.CorrigirTributacaoLegada = {}; // the diagnosis only: no supervised correction offered
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
    ASSERT_EQ(tela.GridNFCe->rowCount(), 2);
    tela.GridNFCe->item(0, 0)->setCheckState(Qt::Checked);
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Checked);
    tela.ResolverPendencia->trigger();
    const QString resumo = mensagens.Ultima();
    // Occurrences inside the one summary are counted here, one for each note.
    EXPECT_EQ(resumo.count(QStringLiteral("NCM no XML original: 22021000. Cadastro atual: 22029900. Confira o cadastro "
                                          "e valide a classificacao da venda com o supervisor.")),
              2)
        << resumo.toStdString();
    EXPECT_TRUE(resumo.contains(QStringLiteral("\nItens a conferir por produto:\nProduto 10: 2 nota(s).")))
        << resumo.toStdString();
}

// One persisted sale resolved alone goes through the supervised re-signing
// step: asked "Reassinar e reenviar…" with its number and series, the
// supervisor's code reaches the step on Yes; several notes never ask.
TEST(ManutencaoNFCe, ResolverPendenciaPerguntaAReassinaturaDaVendaSozinha) {
    TModuloManutencao t;
    TMensagens mensagens;
    t.Cupom({.Emissao = Dias(1, 9), .Chave = ChaveA, .Status = 217});
    t.Cupom({.Emissao = Dias(1, 8), .Numero = 13, .Chave = ChaveA, .Status = 217});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    // Both coupons lead to the same persisted sale; what changes between the two runs is how many
    // notes are treated.
    c.BuscarVendaComercial = [](int, const QDateTime&) { return QStringLiteral("V-REASSINAR"); };
    c.Comercial.DocumentoPrincipal = [](const QString&) {
        Fiscal::TDocumentoFiscal d;
        d.ID = QStringLiteral("DOC-R");
        d.Chave = ChaveA;
        d.Estado = QStringLiteral("REJEITADO");
        return d;
    };
    // Stands for a supervisor identified with code 9, the number that must come out of the
    // authorisation below.
    c.IdentificarSupervisorReassinatura = [] { return 9; };
    QList<int> supervisores;
    int simples = 0;
    // Asks for authorisation the way the real step does, with the document in hand, and keeps the
    // answer. Number 12 and series 1 are given here and must appear in the question.
    c.Comercial.ProcessarComReassinatura = [&](const QString&, bool somenteConsulta, bool regularizar,
                                               const std::function<int(const Fiscal::TDocumentoFiscal&)>& autorizar) {
        EXPECT_TRUE(somenteConsulta && regularizar);
        Fiscal::TDocumentoFiscal d;
        d.Numero = 12;
        d.Serie = 1;
        supervisores << autorizar(d);
        Fiscal::TResultadoProcessamentoNFCe r;
        r.Situacao = Fiscal::pnIntervencao;
        return r;
    };
    // Counts the ordinary processing, the way taken when no re-signing is offered.
    c.Comercial.Processar = [&](const QString&, bool, bool) {
        ++simples;
        Fiscal::TResultadoProcessamentoNFCe r;
        r.Situacao = Fiscal::pnIntervencao;
        return r;
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-3), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 2);
    Linha(tela, 0);
    tela.ResolverPendencia->trigger();
    EXPECT_EQ(supervisores, QList<int>{9});
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Reassinar e reenviar a NFC-e 12, serie 1, com o certificado atual? A "
                                                "chave original sera mantida.")),
              1);
    // For a single note the step with re-signing replaces the ordinary one; the two don't both
    // run.
    EXPECT_EQ(simples, 0);

    tela.GridNFCe->item(0, 0)->setCheckState(Qt::Checked);
    tela.GridNFCe->item(1, 0)->setCheckState(Qt::Checked);
    tela.ResolverPendencia->trigger();
    EXPECT_EQ(supervisores.size(), 1) << "several notes are never re-signed";
    // Two notes, two ordinary processings, and the supervisor's list has not grown.
    EXPECT_EQ(simples, 2);
}

// An unsent legacy coupon rejected for its totals, resolved alone: the
// supervisor is offered the items and totals review; once it rewrote the
// XML, "XML Atualizado com Sucesso! Deseja enviar a NFC-e ?" sends it.
TEST_F(ManutencaoNFCeAutorizada, ResolverPendenciaAbreARevisaoDeTotaisDoCupomLegado) {
    // The coupon is dated yesterday and reuses the sale's key with the XML as it was before
    // authorisation, under status 531.
    t.Cupom({.Emissao = Dias(1), .Chave = documento.Chave, .Status = 531, .XML = documento.XMLPreparado});
    TContextoTelaManutencaoNFCe c = t.Contexto();
    QStringList revisados;
    // Takes the place of the window for items and totals. It changes the stored XML by one blank,
    // enough to make it differ, and calls `aoGravar` after the write, as the new XML must be in
    // the database when the caller reacts.
    c.Legada.RevisarTotais = [&](const Fiscal::TCupomLegadoConsulta& cupom, const std::function<void()>& aoGravar,
                                 const std::function<void()>&) {
        revisados << cupom.Chave;
        EXPECT_EQ(cupom.XML, documento.XMLPreparado);
        t.Sql(QStringLiteral("update TB_CUPOM set DFE_XML = DFE_XML || ' ' where ECF = 7 and DFE_STATUS = 531"));
        aoGravar();
    };
    int consultas = 0;
    c.Resolucao.ConsultarCupomLegado = [&](const Fiscal::TCupomLegadoConsulta& cupom, bool enviar, bool) {
        ++consultas;
        EXPECT_TRUE(enviar);
        // The XML sent has to be read again after the change. The copy held since the row was
        // chosen would still equal the prepared one.
        EXPECT_NE(cupom.XML, documento.XMLPreparado) << "the reviewed XML";
        Fiscal::TRetornoFiscal r;
        r.Tipo = Fiscal::rfAutorizado;
        r.Chave = cupom.Chave;
        r.CStat = 100;
        r.Protocolo = QStringLiteral("135260000000531");
        return r;
    };
    TFrmNFCeManutencao tela(nullptr, c);
    tela.show();
    Filtrar(tela, 0, QDate::currentDate().addDays(-3), QDate::currentDate().addDays(-1));
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);
    tela.ResolverPendencia->trigger();
    EXPECT_EQ(revisados, QStringList{documento.Chave});
    EXPECT_EQ(
        mensagens.Contendo(QStringLiteral("Deseja revisar os itens e totais antes de continuar a regularizacao?")), 1);
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("XML Atualizado com Sucesso! Deseja enviar a NFC-e ?")), 1);
    // At least one, because the number of queries is not the point; that each was allowed to send
    // is checked inside the closure.
    EXPECT_GE(consultas, 1);
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Textos.join(u'\n').toStdString();
}

// A sale rejected 778 for its item's NCM, resolved alone: the line of the
// diagnosis, the register's NCM proposed, the supervisor's justification, the
// audited correction under the same key sent and authorised.
TEST(ManutencaoNFCe, ResolverPendenciaCorrigeAClassificacaoDaVendaRejeitada778) {
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloManutencao t;
    TMensagens mensagens;
    QString url = sefaz.Url(QStringLiteral("X"));
    // The simulator gives the address of a service; cutting "X.asmx" leaves the common start to
    // which the component adds its own services.
    url.chop(QStringLiteral("X.asmx").size());
    Kestro::Teste::ConfigurarComponenteNFCeTeste(t.PDV->KacNFe(), url, 3000, Fiscal::NFe::tzPCN);
    Kestro::Teste::TBancoFiscalTeste dados(t.Conexao.Banco.Parametros());
    const Composicao::Teste::TVendaRejeitada778 v = Composicao::Teste::VendaRejeitada778(t, dados);
    // A key of 44 digits shows that the rejected sale was really prepared before the window is
    // opened on it.
    ASSERT_EQ(v.Chave.size(), 44);
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    Filtrar(tela, 0, QDate::currentDate(), QDate::currentDate());
    ASSERT_EQ(tela.GridNFCe->rowCount(), 1);
    Linha(tela, 0);
    // The dialog opens inside the action below, so its answer has to be ready beforehand.
    Justificar(QStringLiteral("NCM do refrigerante conferido no cadastro"), nullptr);
    tela.ResolverPendencia->trigger();
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Corrigir NCM do item 1 na NFC-e ")), 1)
        << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("XML original: 21069090\nProposta do cadastro: 22021000")), 1);
    const Fiscal::TDocumentoFiscal documento = t.PDV->DocumentoPrincipalNFCeComercial(v.Venda);
    EXPECT_EQ(documento.Estado, QStringLiteral("AUTORIZADO")) << mensagens.Ultima().toStdString();
    // The correction changes the content and keeps the key. The checks after it confirm that the
    // authorised XML has the register's NCM and that one correction record was made.
    EXPECT_EQ(documento.Chave, v.Chave);
    EXPECT_TRUE(documento.XMLAutorizado.contains(QStringLiteral("<NCM>22021000</NCM>")));
    EXPECT_EQ(dados.Contar(QStringLiteral("TB_PDV_FISCAL_CORRECAO"), QStringLiteral("CSTAT_REJEICAO = 778")), 1);
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|1 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
}

namespace {

// Every justification dialog answered with the same reason, counted.
struct TJustificativas {
    QString Motivo;
    // Counts confirmations, not dialogs: a reason that was refused would leave the dialog open and
    // be counted again at the next tick. A count of 1 also means that the reason was accepted the
    // first time.
    int Pedidas = 0;
    QTimer Timer;
    explicit TJustificativas(QString motivo) : Motivo(std::move(motivo)) {
        QObject::connect(&Timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<Apresentacao::TFrmMensagemEntradaPDV*>(w); d && d->isVisible()) {
                    ++Pedidas;
                    ConfirmarJustificativa(d, Motivo);
                }
        });
        // Armed for as long as the structure lives, unlike `Justificar`, which answers a single
        // dialog.
        Timer.start(10);
    }
};

// Three coupons of terminal 7 the authority refused with 386, as a legacy
// till leaves them: a Simples Nacional NFC-e of the test company whose one
// item of product 20 went out under CFOP 5405 with CSOSN 300, while the
// register holds CSOSN 500 for it; no protocol, the item row beside each.
// Online ones go within the authority's five minutes (an older normal NFC-e
// is refused 704); offline ones are a day old.
class ManutencaoNFCeRejeitadas386 : public ::testing::Test {
protected:
    // Read by `SetUp`, which runs after the constructors. The derived class can therefore change
    // it in its constructor and get the offline coupons.
    bool Offline = false;
    struct TCupom386 {
        QDateTime Emissao;
        QString Chave, XML;
    };

    void SetUp() override {
        mensagens.ComOrientacao = true;
        QString url = sefaz.Url(QStringLiteral("X"));
        url.chop(QStringLiteral("X.asmx").size());
        Kestro::Teste::ConfigurarComponenteNFCeTeste(t.PDV->KacNFe(), url, 3000, Fiscal::NFe::tzPCN);
        // Two products that differ just in their ID. Three coupons use 20; 21 serves the test that
        // needs a different proposal.
        for (const int produto : {20, 21})
            t.Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, CST, CSOSN, NCM, ALIQUOTA_VALOR, "
                                 "PIS_CST, COFINS_CST) values (%1, 'AGUA MINERAL', '060', '500', '22011000', 0, '01', "
                                 "'01')")
                      .arg(produto));
        // Numbers 21, 22 and 23, ten seconds apart. Online they are 60, 50 and 40 seconds old;
        // offline they start at 90000 seconds, which is 25 hours.
        for (int i = 0; i < 3; ++i)
            cupons << Cupom(21 + i, Emissao((Offline ? -90000 : -60) + 10 * i));
    }

    // Drops the milliseconds. The same moment goes into the XML, the coupon and its item, and the
    // item is found by it, so all three must agree to the second.
    static QDateTime Emissao(int segundos) {
        const QDateTime agora = QDateTime::currentDateTime();
        return QDateTime(agora.date(), QTime(agora.time().hour(), agora.time().minute(), agora.time().second()))
            .addSecs(segundos);
    }

    TCupom386 Cupom(int numero, const QDateTime& emissao, int produto = 20) {
        Kestro::Teste::TNFCeSimulada nota;
        nota.Numero = numero;
        nota.Emissao = emissao;
        nota.Produto = QString::number(produto);
        nota.Preco = QStringLiteral("6.50");
        nota.TpEmis = Offline ? 9 : 1;
        // Turns the simulated note into one of a Simples Nacional company, with the combination
        // that is refused. It runs before the signature, so the signed XML is already the refused
        // one.
        nota.AjustarNFe = [](Fiscal::NFe::TNFe& nfe) {
            nfe.Emit.CRT = Fiscal::NFe::crtSimplesNacional;
            for (auto& item : nfe.Det) {
                item.Prod.xProd = QStringLiteral("NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL");
                item.Prod.NCM = QStringLiteral("22011000");
                item.Prod.CFOP = QStringLiteral("5405");
                Fiscal::NFe::TICMS& icms = item.Imposto.ICMS;
                // Under Simples Nacional the item carries a CSOSN in place of a CST, so the CST is
                // emptied as well as the CSOSN set.
                icms.CST = Fiscal::NFe::cstVazio;
                icms.CSOSN = Fiscal::NFe::csosn300;
                icms.vBC = icms.pICMS = icms.vICMS = {};
            }
            // The totals lose the ICMS just as the items did. Left as they were, they would no
            // longer match the sum of the items.
            nfe.Total.ICMSTot.vBC = nfe.Total.ICMSTot.vICMS = {};
        };
        const Kestro::Teste::TDocumentoAssinado assinado = Kestro::Teste::NFCeAssinada(nota);
        const TCupom386 c{emissao, assinado.Chave, QString::fromUtf8(assinado.Xml)};
        t.Cupom({.Emissao = emissao,
                 .Numero = numero,
                 .Chave = c.Chave,
                 .Offline = Offline ? QStringLiteral("S") : QStringLiteral("N"),
                 .Status = 386,
                 .Mensagem = QStringLiteral("386 - Rejeicao: CFOP nao permitido para o CSOSN informado"),
                 .XML = c.XML,
                 .Total = QStringLiteral("6.50")});
        BancoDados::TConexao conexao(t.Conexao.Banco.Parametros());
        conexao.Abrir();
        BancoDados::TTransacao tx = conexao.IniciarTransacao();
        // The item row has the terminal and the emission of the coupon, which is how the two are
        // joined, and the same product, price and CFOP as the XML.
        tx.Executar(QStringLiteral("insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, QUANTIDADE, "
                                   "VL_UNITARIO, VL_DESCONTO, VL_TOTAL, CFOP, CANCELADO) values (7, :D, 1, :P, 1, "
                                   "6.50, 0, 6.50, 5405, 'N')"),
                    {{"D", emissao}, {"P", produto}});
        tx.Confirmar();
        return c;
    }

    // The window filtered over the coupons, all marked, and "Resolver pendência" run.
    void Resolver() {
        TFrmNFCeManutencao tela(nullptr, t.Contexto());
        tela.show();
        // Two days back, because 25 hours can cross two midnights: at 00:30 the offline coupons
        // date from 23:20 to 23:30 of the day before yesterday.
        Filtrar(tela, 0, QDate::currentDate().addDays(-2), QDate::currentDate());
        // Waits for as many rows as the fixture holds, so a test that adds a coupon to the list
        // needs no change here.
        ASSERT_EQ(tela.GridNFCe->rowCount(), cupons.size());
        for (int i = 0; i < tela.GridNFCe->rowCount(); ++i)
            tela.GridNFCe->item(i, 0)->setCheckState(Qt::Checked);
        tela.ResolverPendencia->trigger();
    }

    // Counts the audit records of this rejection. Their origin has the suffix "_OFFLINE" for
    // offline coupons, so online and offline corrections are not mixed up.
    int Auditorias() {
        return t
            .Texto(QStringLiteral("select count(*) from TB_PDV_XML_RESTAURACAO where TERMINAL = 7 and "
                                  "CSTAT_REJEICAO = 386 and ARQUIVO_ORIGEM = 'REGULARIZACAO_CRT_386%1'")
                       .arg(Offline ? QStringLiteral("_OFFLINE") : QString()))
            .toInt();
    }

    // Declared in the fixture so that the online and the offline test run the same checks.
    void LoteAutorizadoUmaVez();

    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloManutencao t;
    TMensagens mensagens;
    QList<TCupom386> cupons;
};

class ManutencaoNFCeRejeitadas386Offline : public ManutencaoNFCeRejeitadas386 {
protected:
    ManutencaoNFCeRejeitadas386Offline() { Offline = true; }
};

const QString PerguntaLote386 = QStringLiteral("Autorizar a mesma proposta fiscal para as notas selecionadas?");

} // namespace

// The three reviewed as one batch: the same proposal asked once with the
// three notes listed, one supervisor and one reason for all; each coupon's XML
// corrected to CSOSN 500 under the same key, re-signed, audited, sent and
// authorised (150 for the offline ones sent a day late).
void ManutencaoNFCeRejeitadas386::LoteAutorizadoUmaVez() {
    const QString motivo = QStringLiteral("Agua mineral com ICMS retido: CSOSN 500 conferido no cadastro");
    // Stays armed during the whole run, and its counter later shows that one reason served the
    // three notes.
    TJustificativas justificativas(motivo);
    Resolver();

    EXPECT_EQ(mensagens.Contendo(PerguntaLote386), 1) << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Revise os dados fiscais de cada item em Ver detalhes.")), 1);
    // The notes are listed as in the grid, newest first: 23, 22, 21. The regime is 1 both in the
    // XML and in the register, so the proposal changes the item and not the company's regime.
    EXPECT_EQ(
        mensagens.Contendo(PerguntaLote386 + QStringLiteral("\nNFC-e 23, série 1, terminal 7\nNFC-e 22, "
                                                            "série 1, terminal 7\nNFC-e 21, série 1, terminal 7\n"
                                                            "Revise os dados fiscais de cada item em Ver detalhes. "
                                                            "CRT do XML: 1. CRT proposto: 1 (cadastro da empresa).")),
        1)
        << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Item 1, produto 20\nOriginal: CFOP 5405; CSOSN 300; NCM 22011000\n"
                                                "Proposta: CFOP 5405; CSOSN 500; NCM preservado")),
              1);
    // One supervisor and one reason for three notes. Were the notes treated one by one, both
    // counts would be 3.
    EXPECT_EQ(t.SupervisorPerguntado, 1);
    EXPECT_EQ(justificativas.Pedidas, 1);

    const QString resumo = mensagens.Ultima();
    EXPECT_TRUE(resumo.startsWith(QStringLiteral("Pendencias de NFC-e|3 concluida(s). 0 ainda pendente(s).")))
        << resumo.toStdString();
    EXPECT_EQ(Auditorias(), 3);
    for (const TCupom386& c : cupons) {
        SCOPED_TRACE(c.Chave.toStdString());
        // One sending for each key: the batch shares the question, not the transmission.
        EXPECT_EQ(sefaz.RequisicoesAutorizacao(c.Chave), 1);
        const QString onde = QStringLiteral(" where ECF = 7 and DFE_CHAVE = '%1'").arg(c.Chave);
        const QString protocolo = t.Texto(QStringLiteral("select trim(DFE_PROTOCOLO) from TB_CUPOM") + onde);
        EXPECT_EQ(protocolo.size(), 15) << resumo.toStdString();
        EXPECT_TRUE(resumo.contains(protocolo)) << resumo.toStdString();
        // 100 is the ordinary authorisation and 150 the one given out of time, expected for the
        // offline coupons sent a day late.
        EXPECT_EQ(t.Texto(QStringLiteral("select DFE_STATUS from TB_CUPOM") + onde),
                  Offline ? QStringLiteral("150") : QStringLiteral("100"));
        EXPECT_TRUE(t.Texto(QStringLiteral("select DFE_XML from TB_CUPOM") + onde)
                        .contains(QStringLiteral("<CSOSN>500</CSOSN>")))
            << "the coupon keeps the corrected XML";
        EXPECT_EQ(t.Texto(QStringLiteral("select count(*) from TB_PDV_XML_RESTAURACAO where TERMINAL = 7 and CHAVE = "
                                         "'%1' and OPERADOR = 5 and MOTIVO = '%2'")
                              .arg(c.Chave, motivo)),
                  QStringLiteral("1"));
        // The audited XML is examined, not just the coupon's, since this record is what remains to
        // show what was sent.
        const QByteArray corrigido =
            t.Texto(QStringLiteral("select XML_RECUPERADO from TB_PDV_XML_RESTAURACAO where CHAVE = '%1'").arg(c.Chave))
                .toUtf8();
        EXPECT_TRUE(corrigido.contains("<CRT>1</CRT>"));
        EXPECT_TRUE(corrigido.contains("<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>"))
            << corrigido.toStdString();
        EXPECT_FALSE(corrigido.contains("<CSOSN>300</CSOSN>"));
        if (Offline) {
            // The digest changes with the content, and the offline QR code contains it in
            // hexadecimal. A QR code left from before the correction would not match the new
            // signature. Both sides are compared in lower case.
            EXPECT_TRUE(Kestro::Teste::ValorXml(corrigido, "qrCode")
                            .toLower()
                            .contains(Kestro::Teste::ValorXml(corrigido, "DigestValue").toHex()))
                << "the offline QR code carries the new signature's digest";
        }
        EXPECT_TRUE(corrigido.contains(QStringLiteral("Id=\"NFe%1\"").arg(c.Chave).toUtf8()));
        // The signature is verified by xmlsec1, a program apart from the code that signed; code 0
        // means it accepted the document.
        const Kestro::Teste::TVerificacaoXmlsec assinatura = Kestro::Teste::VerificarComXmlsec1(corrigido, "infNFe");
        EXPECT_EQ(assinatura.Codigo, 0) << assinatura.Saida.toStdString();
        // The schema check also comes from outside, by xmllint; an empty text means it had nothing
        // to report.
        EXPECT_EQ(Fiscal::NFe::Teste::ValidarComXmllint({{QStringLiteral("corrigido"), corrigido}}, "nfe_v4.00.xsd")
                      .at(QStringLiteral("corrigido")),
                  QString());
    }
}

TEST_F(ManutencaoNFCeRejeitadas386, LoteAutorizadoUmaVezCorrigeEAutorizaOsTres) { LoteAutorizadoUmaVez(); }
TEST_F(ManutencaoNFCeRejeitadas386Offline, LoteAutorizadoUmaVezCorrigeEAutorizaOsTres) { LoteAutorizadoUmaVez(); }

// The supervisor refusing the batch once leaves the three as they were:
// asked once, no reason asked, nothing corrected or sent.
TEST_F(ManutencaoNFCeRejeitadas386, SupervisorRecusaUmaVezENadaMuda) {
    t.SupervisorAutoriza = false;
    // Not expected to be used. If the dialog did open, it would be answered and counted instead of
    // leaving the test waiting on it.
    TJustificativas justificativas(QStringLiteral("nunca pedido ao supervisor"));
    Resolver();

    EXPECT_EQ(mensagens.Contendo(PerguntaLote386), 1) << mensagens.Textos.join(u'\n').toStdString();
    EXPECT_EQ(t.SupervisorPerguntado, 1);
    EXPECT_EQ(justificativas.Pedidas, 0);
    const QString resumo = mensagens.Ultima();
    EXPECT_TRUE(resumo.startsWith(QStringLiteral("Pendencias de NFC-e|0 concluida(s). 3 ainda pendente(s).")))
        << resumo.toStdString();
    EXPECT_EQ(resumo.count(QStringLiteral("Rejeição 386 ainda pendente. Peça ao supervisor para conferir os dados "
                                          "fiscais da venda.")),
              3)
        << resumo.toStdString();
    EXPECT_EQ(Auditorias(), 0);
    for (const TCupom386& c : cupons) {
        EXPECT_EQ(sefaz.RequisicoesAutorizacao(c.Chave), 0);
        // Compared whole with the text first stored: a refusal must not leave even a new signature
        // behind.
        EXPECT_EQ(
            t.Texto(QStringLiteral("select DFE_XML from TB_CUPOM where ECF = 7 and DFE_CHAVE = '%1'").arg(c.Chave)),
            c.XML);
    }
}

// A fourth coupon of another product makes another proposal: no batch, each
// note asked on its own with its supervisor and reason, each corrected.
TEST_F(ManutencaoNFCeRejeitadas386, OutraPropostaEntreAsMarcadasNaoFormaLote) {
    // Added before the window is opened, with the newest emission and product 21. The proposal is
    // the same in content but names another product, and that is enough to make it a different
    // one.
    cupons << Cupom(24, Emissao(-20), 21);
    TJustificativas justificativas(QStringLiteral("CSOSN 500 conferido no cadastro do produto"));
    Resolver();

    EXPECT_EQ(mensagens.Contendo(PerguntaLote386), 0) << mensagens.Textos.join(u'\n').toStdString();
    // Four questions with the details of the items, one for each note. The batch question is
    // absent, so none of the four was decided together with another.
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Revise os dados fiscais de cada item em Ver detalhes.")), 4);
    EXPECT_EQ(mensagens.Contendo(QStringLiteral("Item 1, produto 21\n")), 1);
    EXPECT_EQ(t.SupervisorPerguntado, 4);
    EXPECT_EQ(justificativas.Pedidas, 4);
    EXPECT_TRUE(
        mensagens.Ultima().startsWith(QStringLiteral("Pendencias de NFC-e|4 concluida(s). 0 ainda pendente(s).")))
        << mensagens.Ultima().toStdString();
    EXPECT_EQ(Auditorias(), 4);
}

// The window by keys: Tab and Shift+Tab leave the grid instead of walking its
// cells, and Esc is "Voltar".
TEST(ManutencaoNFCe, TabSaiDaGradeEEscVolta) {
    using Mensagens::Teste::Pressionar;
    TModuloManutencao t;
    TMensagens mensagens;
    CuponsDoDia(t, 3);
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    // Focus and key presses depend on an active window, so the test doesn't start before it is.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tela));
    Filtrar(tela, 0, QDate(2026, 2, 1), QDate(2026, 2, 28));
    ASSERT_EQ(tela.GridNFCe->rowCount(), 3);
    // Qt reports Shift+Tab as a key of its own, Backtab, still with the Shift modifier.
    const struct {
        Qt::Key Tecla;
        Qt::KeyboardModifiers Mods;
    } saidas[] = {{Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Backtab, Qt::ShiftModifier}};
    for (const auto& s : saidas) {
        // Set again for each key, so both start from the same cell and the check on the current
        // cell has a known value.
        tela.GridNFCe->setCurrentCell(1, 1);
        // The row's reading shows a wait for a moment (offscreen nothing takes the activation back).
        QApplication::setActiveWindow(&tela);
        tela.GridNFCe->setFocus();
        // Confirms the starting point: without the focus in the grid, "the focus is not in the
        // grid" would prove nothing afterwards.
        ASSERT_EQ(QApplication::focusWidget(), tela.GridNFCe);
        Pressionar(s.Tecla, s.Mods);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_NE(QApplication::focusWidget(), tela.GridNFCe) << s.Tecla;
        // The focus must go to another control of this window, not out of it.
        EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->window() : nullptr, &tela);
        // Row and column are unchanged, so the key moved the focus and didn't also walk to the
        // next cell.
        EXPECT_EQ(tela.GridNFCe->currentRow(), 1);
        EXPECT_EQ(tela.GridNFCe->currentColumn(), 1);
    }
    tela.GridNFCe->setFocus();
    Pressionar(Qt::Key_Escape);
    EXPECT_FALSE(tela.isVisible());
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join(u'\n').toStdString();
}

// The grid's emission and the authorisation's time on the issuing state's
// clock, whatever zone the computer runs in (each a child process with its
// own database): a note of an SC key on SC's, one without a key on the
// shop's state's (AM here), as their DANFE print them.
TEST(ManutencaoNFCe, HorasNoRelogioDaUFEmissora) {
    // The first process runs the test once for each zone in child processes and leaves here. In a
    // child the call returns false and the rest of the test runs.
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    TModuloManutencao t;
    TMensagens mensagens;
    t.Sql(QStringLiteral("update TB_EMPRESA set UF = 'AM'"));
    // Yesterday in UTC, so both moments are in the past whatever the zone of the computer.
    const QDate ontem = QDateTime::currentDateTimeUtc().date().addDays(-1);
    // Given in UTC so that the expected hours don't depend on the computer. SC is three hours
    // behind, and 22:00:03 becomes 19:00:03; AM is four hours behind, and 21:00:00 becomes
    // 17:00:00.
    const QDateTime comChave(ontem, QTime(22, 0, 3), Qt::UTC), semChave(ontem, QTime(21, 0, 0), Qt::UTC);
    // Stored as the program stores them: this computer's time of the moment.
    t.Cupom({.Emissao = comChave.toLocalTime(), .Chave = ChaveA, .Protocolo = QStringLiteral("142260000000001")});
    t.Cupom({.Emissao = semChave.toLocalTime(), .Numero = 13});
    {
        BancoDados::TConexao c = t.Conexao.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        // The authorisation is seven seconds after the emission, which gives the 19:00:10 expected
        // at the end.
        tx.Executar(QStringLiteral("update TB_CUPOM set DFE_DTHRPROTOCOLO = :P where DFE_NUMERO = 12"),
                    {{"P", comChave.addSecs(7).toLocalTime()}});
        tx.Confirmar();
    }
    TFrmNFCeManutencao tela(nullptr, t.Contexto());
    tela.show();
    // Two days on each side, because the computer's own date for these moments may differ from the
    // UTC one.
    Filtrar(tela, 0, ontem.addDays(-2), ontem.addDays(2));
    ASSERT_EQ(tela.GridNFCe->rowCount(), 2);
    const QString dia = ontem.toString(QStringLiteral("dd/MM/yyyy "));
    const QString zona = Kestro::Teste::ZonaDoFilho();
    EXPECT_EQ(tela.GridNFCe->item(0, 2)->text(), dia + QStringLiteral("19:00:03")) << zona.toStdString();
    EXPECT_EQ(tela.GridNFCe->item(1, 2)->text(), dia + QStringLiteral("17:00:00")) << zona.toStdString();
    Linha(tela, 0);
    EXPECT_EQ(tela.lblDataProtocolo->text(), dia + QStringLiteral("19:00:10")) << zona.toStdString();
    EXPECT_TRUE(mensagens.Textos.isEmpty()) << mensagens.Textos.join(u'\n').toStdString();
}
