// The checkout window on real widgets offscreen, over a real test database.
#include <QAbstractButton>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>

#include "checkout/AvisoEmissaoCheckout.h"
#include "checkout/GradeItensCupom.h"
#include "checkout/LayoutTelaPrincipal.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TelaOpcoesPDV.h"
#include "checkout/TelaStatusTerminal.h"
#include "checkout/tests/TelaTeste.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/ErroBanco.h"
#include "foundation/messages/Dialogo.h"
#include "printing/PosPrinter.h"
#include "sale/DadosVenda.h"
#include "testsupport/janelas/RoteiroTeclado.h"
#include "testsupport/printing/PerifericoTeste.h"

using namespace Kestro::PDV;
using namespace Kestro::PDV::Apresentacao;
using namespace Kestro::PDV::Apresentacao::Teste;
using Kestro::Mensagens::TfrmMensagemVCL;

namespace {

// Every visible label of the window whose text does not fit its width, unless
// it cuts its text with an ellipsis or wraps it.
QStringList RotulosTransbordados(QWidget* raiz) {
    QStringList transbordados;
    for (QLabel* l : raiz->findChildren<QLabel*>()) {
        // isVisibleTo asks whether the label would show if raiz were shown, so labels of hidden
        // panels are skipped without depending on the state of the window itself. Wrapped text has
        // no single width to compare.
        if (!l->isVisibleTo(raiz) || l->text().isEmpty() || l->wordWrap()) continue;
        if (qobject_cast<TRotuloReticencias*>(l)) continue;
        const int largura = l->fontMetrics().horizontalAdvance(l->text());
        // contentsRect leaves out frame and margins, so the text is measured against the room it
        // really has. Each entry gives the name, the text and both widths, as in "100 > 90", so a
        // failure can be read without the picture.
        if (largura > l->contentsRect().width())
            transbordados << QStringLiteral("%1 \"%2\" %3 > %4")
                                 .arg(l->objectName(), l->text())
                                 .arg(largura)
                                 .arg(l->contentsRect().width());
    }
    for (auto* b : raiz->findChildren<TBotaoVisualPDV*>()) {
        if (!b->isVisibleTo(raiz)) continue;
        // Tiles cut their caption by design; the badge must stay inside the tile.
        if (!b->RetanguloAtalho().isNull() && !b->rect().contains(b->RetanguloAtalho()))
            transbordados << b->objectName() + QStringLiteral(" atalho fora");
    }
    return transbordados;
}

// Compares each pair once by starting j after i, and returns the names of those that overlap.
// geometry() is relative to the parent, so the tiles must share one parent for the result to mean
// anything. Tiles that merely touch do not count.
QStringList TilesQueSeCruzam(const QVector<TBotaoVisualPDV*>& tiles) {
    QStringList r;
    for (int i = 0; i < tiles.size(); ++i)
        for (int j = i + 1; j < tiles.size(); ++j)
            if (tiles[i]->geometry().intersects(tiles[j]->geometry()))
                r << tiles[i]->objectName() + QStringLiteral(" x ") + tiles[j]->objectName();
    return r;
}

// Returns void because the fatal ASSERT macros need it. A failure ends this helper but not the
// test that called it.
void SalvarCaptura(const QImage& imagem, const QString& nome) {
    ASSERT_FALSE(imagem.isNull());
    ASSERT_TRUE(imagem.save(PastaCapturas() + QLatin1Char('/') + nome)) << nome.toStdString();
}

// Tests that need facts in place before the window exists assign FAmbiente first and then call
// Mostrar(); the others call Mostrar() at once and change FAmbiente afterwards.
class TelaPrincipal : public FixtureTela {};

// The unit is 96 at 1008 x 690 and follows the smaller of the two ratios. At 1920 x 1080 the width
// would give 182 and the height gives 150, so 150 wins; at 800 x 600 the width wins with 76.
// Measures are then scaled by unit / 96 and rounded: 71 x 150 / 96 = 110.9, so 111.
TEST(UnidadeVisual, RegraUnicaDeEscala) {
    EXPECT_EQ(UnidadeVisual(1008, 690), 96);
    EXPECT_EQ(UnidadeVisual(504, 345), 55) << "48 is raised to 55";
    EXPECT_EQ(UnidadeVisual(1920, 1080), 150);
    EXPECT_EQ(UnidadeVisual(800, 600), 76);
    EXPECT_EQ(MedidaVisual(71, 96), 71);
    EXPECT_EQ(MedidaVisual(71, 150), 111);
    // Two columns of three tiles with a gap of 12 u and 8 u between them.
    EXPECT_EQ(RetanguloComando(0, 236, 96), QRect(12, 12, 102, 71));
    // Tile 5 is the second column of the third row: a tile is (236 - 24 - 8) / 2 = 102 wide, so
    // left is 12 + 102 + 8 = 122 and top is 12 + 2 x (71 + 8) = 170.
    EXPECT_EQ(RetanguloComando(5, 236, 96), QRect(122, 170, 102, 71));
    EXPECT_EQ(AlturaComandos(96), 2 * 12 + 3 * 71 + 2 * 8);
    EXPECT_EQ(RetanguloTecla(3, 236, 96).width(), 62) << "the last column is narrower";
    // Four keys make a row, so key 12 starts the fourth one, 153 pixels down at unit 96.
    EXPECT_EQ(RetanguloTecla(12, 236, 96).top(), MedidaVisual(48 * 3 + 9, 96));
}

// The regions and tiles at three sizes, and the screenshots of the empty window.
TEST_F(TelaPrincipal, RegioesETilesEmTresTamanhos) {
    struct Caso {
        int w, h, u;
        const char* captura;
    };
    // The third size has no picture name; the null pointer makes the loop skip the screenshot
    // while all the checks still run.
    for (const Caso& c : {Caso{1008, 690, 96, "tela-vazia-1008x690.png"},
                          Caso{1920, 1080, 150, "tela-vazia-1920x1080.png"}, Caso{800, 600, 76, nullptr}}) {
        SCOPED_TRACE(c.w);
        TFrmKestroVevUVU& tela = Mostrar(c.w, c.h);
        EXPECT_EQ(tela.UnidadeVisualAtual(), c.u);
        EXPECT_EQ(Filho<QWidget>("FCabecalho")->height(), MedidaVisual(55, c.u));
        EXPECT_EQ(Filho<QWidget>("pnlBarraStatus")->height(), MedidaVisual(74, c.u));
        // The right column follows the width of the window and not the visual unit. Adding 504,
        // half of 1008, rounds to the nearest pixel: at 1920 the exact value is 449.5 and the
        // result 450, where the unit of 150 would give 369.
        EXPECT_EQ(Filho<QWidget>("pnlDireita")->width(), (c.w * 236 + 504) / 1008);
        const auto tiles = tela.BotoesComando();
        ASSERT_EQ(tiles.size(), 6);
        for (auto* t : tiles)
            EXPECT_EQ(t->height(), MedidaVisual(71, c.u)) << t->objectName().toStdString();
        EXPECT_EQ(TilesQueSeCruzam(tiles), QStringList());
        // rect() is in the panel's own coordinates, the same system as the geometry of its direct
        // children, so the two can be compared without mapping.
        const QRect direita = Filho<QWidget>("FComandos")->rect();
        for (auto* t : tiles)
            EXPECT_TRUE(direita.contains(t->geometry())) << t->objectName().toStdString();
        EXPECT_EQ(RotulosTransbordados(&tela), QStringList());
        // The empty checkout with an operator in tells the cash register is free.
        EXPECT_EQ(Texto("FTituloAvisoCaixa"), QStringLiteral("Caixa livre"));
        EXPECT_EQ(Texto("FEstadoCaixa"), QStringLiteral("Caixa aberto"));
        EXPECT_EQ(Texto("lblECFCaixa"), QStringLiteral("Caixa: 007"));
        EXPECT_EQ(Texto("pnlDataAtual"), QStringLiteral("Mov. 20/03/2026"));
        if (c.captura) SalvarCaptura(CapturarTela(&tela), QString::fromLatin1(c.captura));
        // Destroys the window so that the next size is checked on a newly built one and not on one
        // that was resized.
        FTela.reset();
    }
}

// A sale with items: the grid, the totals, the commands of an open sale, the
// painting of a cancelled item; screenshots at both sizes.
TEST_F(TelaPrincipal, VendaComItensNaGradeENosTotais) {
    // The environment comes before the window because the sale has to be in the database when the
    // window looks for one to resume.
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    const QString venda = FAmbiente->AbrirVenda();
    FAmbiente->AdicionarItem(venda, 10, "2", "12.5");
    FAmbiente->AdicionarItem(venda, 20, "1", "8.9");
    // This copy is taken before the second item is cancelled, so it does not show the
    // cancellation.
    const Vendas::TDadosVenda dados = FAmbiente->AdicionarItem(venda, 30, "1.5", "19.9");
    (void)FAmbiente->Servico->CancelarItemSelecionado(venda, 2, 20);
    FAmbiente->Selecao.Limpar(); // the window takes the sale in progress back at start

    for (const QSize tamanho : {QSize(1008, 690), QSize(1920, 1080)}) {
        SCOPED_TRACE(tamanho.width());
        TFrmKestroVevUVU& tela = Mostrar(tamanho.width(), tamanho.height());
        EXPECT_EQ(FAmbiente->Selecao.ID(), venda) << "recovered at wiring";
        EXPECT_TRUE(FAmbiente->Chamadas.contains(QStringLiteral("RecuperarAbertas")));
        ASSERT_TRUE(tela.ItensAbertos());
        QTableView* grade = Filho<QTableView>("gridItens");
        ASSERT_EQ(grade->model()->rowCount(), 3);
        EXPECT_EQ(grade->model()->index(0, 1).data().toString(), QStringLiteral("ARROZ TIPO 1 5KG"));
        // A fractional quantity shows three decimals and a whole one shows none: 1.5 becomes
        // "1,500" and 2 stays "2".
        EXPECT_EQ(grade->model()->index(2, 0).data().toString(), QStringLiteral("1,500"));
        EXPECT_EQ(grade->model()->index(0, 0).data().toString(), QStringLiteral("2"));
        EXPECT_EQ(grade->currentIndex().row(), 2) << "the last row is current";
        // The cancelled item is left out of the sum: 2 x 12.5 + 1.5 x 19.9 = 25 + 29.85 = 54.85.
        // The 8.90 of the second item would have made 63.75. The summary below still counts all
        // three rows.
        EXPECT_EQ(Texto("lblSubtotal"), QStringLiteral("R$ 54,85"));
        EXPECT_EQ(Texto("FResumoCupom").left(8), QStringLiteral("3 itens "));
        EXPECT_TRUE(Texto("FDocumentoCabecalho").startsWith(QStringLiteral("Cupom")));
        EXPECT_EQ(Filho<QAbstractButton>("FBotaoReceber")->text(), QStringLiteral("Receber · F12"));
        EXPECT_EQ(Texto("lblInformacao"), QStringLiteral("Consumidor final"));
        EXPECT_TRUE(tela.Acao(QStringLiteral("actCancelarItem"))->isEnabled());
        EXPECT_FALSE(tela.Acao(QStringLiteral("actFecharPrograma"))->isEnabled()) << "a sale is open";
        // The coupon panel and the cash register notice take turns, so one must be hidden when the
        // other shows.
        EXPECT_FALSE(Filho<QWidget>("pnlCupom")->isHidden());
        EXPECT_TRUE(Filho<QWidget>("FAreaAvisoCaixa")->isHidden());

        // The cancelled item: struck through in the cancelled ink, in every column.
        auto* delegado = qobject_cast<TDelegadoItensCupom*>(grade->itemDelegate());
        // Asks the delegate for its colours directly, which checks the painting rule without
        // comparing pixels. Row 1 is the second item, the cancelled one.
        for (int coluna = 0; coluna < 6; ++coluna) {
            const auto cores = delegado->Cores(grade->model()->index(1, coluna), false);
            EXPECT_TRUE(cores.Riscado);
            EXPECT_EQ(cores.Texto, QColor(0x92, 0x32, 0x33));
        }
        const auto selecionada = delegado->Cores(grade->model()->index(2, 5), true);
        EXPECT_EQ(selecionada.Fundo, QColor(0xB9, 0xDA, 0xF5)) << "selected total cell";
        // A new item is highlighted until the timer ends.
        tela.RealcarItem(grade->model()->index(0, 0).data(TModeloItensCupom::PapelItem).toInt());
        EXPECT_TRUE(delegado->Cores(grade->model()->index(0, 3), false).Faixa);
        EXPECT_EQ(delegado->Cores(grade->model()->index(0, 3), false).Fundo, QColor(0xC8, 0xF3, 0xE4));
        // Lets events run long enough for the highlight timer to fire; a longer highlight needs a
        // longer wait here.
        Processar(1150);
        EXPECT_FALSE(delegado->Cores(grade->model()->index(0, 3), false).Faixa);

        EXPECT_EQ(RotulosTransbordados(&tela), QStringList());
        SalvarCaptura(CapturarTela(&tela),
                      QStringLiteral("tela-venda-%1x%2.png").arg(tamanho.width()).arg(tamanho.height()));
        FTela.reset();
    }
    EXPECT_EQ(dados.Itens.size(), 3);
}

// First show: the chores in their order; close: refused with a sale open,
// confirmed once, then waits for the services.
TEST_F(TelaPrincipal, PrimeiraExibicaoEFechamento) {
    Mostrar();
    // Takes a copy now, because the environment goes on recording calls during the rest of the
    // test.
    const QStringList chamadas = FAmbiente->Chamadas;
    // indexOf returns -1 when the call is not found. Without the assertion that follows, a backup
    // that never started would still pass the order check further down, since any index is greater
    // than -1.
    const int backup = int(chamadas.indexOf(QStringLiteral("IniciarBackup")));
    ASSERT_GE(backup, 0);
    QStringList limpezas;
    // Each record is text separated by spaces, and section from field 2 drops the call name and
    // the folder. What stays is the file mask and the number after it, as in "*.* 180", so the
    // test does not depend on where the folders are.
    for (const QString& c : chamadas)
        if (c.startsWith(QStringLiteral("LimparDiretorio"))) limpezas << c.section(QLatin1Char(' '), 2);
    EXPECT_EQ(limpezas, QStringList({QStringLiteral("*.* 180"), QStringLiteral("*.* 180"), QStringLiteral("*.* 15"),
                                     QStringLiteral("*-nfe.xml 0")}));
    EXPECT_GT(chamadas.indexOf(QStringLiteral("ImportarTabelaCEST")), backup);
    EXPECT_EQ(Texto("lblECFOperador"), QStringLiteral("007 OPERADOR 7"));

    // With a sale open the program does not close.
    const QString venda = FAmbiente->AbrirVenda();
    (void)venda;
    QString aviso;
    // The handler has to be registered before the call that opens the dialog. close() does not
    // return until the message is answered, so there is no later moment in which the test could
    // answer it.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        aviso = TextoMensagem(j);
        Responder(j, true);
    });
    // close() returning false means that the window refused the close event.
    EXPECT_FALSE(FTela->close());
    EXPECT_TRUE(aviso.contains(
        QStringLiteral("Existe um cupom fiscal aberto, efetue o fechamento ou cancelamento antes de continuar.")))
        << aviso.toStdString();
    EXPECT_TRUE(FTela->isVisible());

    // Without one: the question; yes, but a service still runs: the window waits.
    (void)FAmbiente->Servico->Cancelar(venda, QStringLiteral("CANCELA-1"), 7, QStringLiteral("teste"));
    // Makes the environment answer that a service is still running, so the confirmed close cannot
    // finish at once.
    FAmbiente->ServicosEncerrados = false;
    int perguntas = 0;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        ++perguntas;
        EXPECT_TRUE(TextoMensagem(j).contains(QStringLiteral("Deseja realmente fechar o aplicativo?")));
        Responder(j, true);
    });
    bool encerrada = false;
    QObject::connect(FTela.get(), &TFrmKestroVevUVU::Encerrada, [&] { encerrada = true; });
    // The question was answered with yes, yet close() still returns false: the window makes one
    // attempt to stop the services and stays alive to repeat it from a timer.
    EXPECT_FALSE(FTela->close());
    EXPECT_EQ(perguntas, 1);
    EXPECT_EQ(FAmbiente->TentativasEncerrar, 1);
    Processar(250);
    EXPECT_FALSE(encerrada) << "still polling";
    FAmbiente->ServicosEncerrados = true;
    // No further close() call is made. The polling notices that the services have stopped and ends
    // the window by itself, which emits Encerrada.
    Processar(250);
    EXPECT_TRUE(encerrada);
    EXPECT_EQ(perguntas, 1) << "the second close does not ask again";
}

// The footer: the fiscal queue's texts and colours, the back office, the printer.
TEST_F(TelaPrincipal, RodapeFilaRetaguardaEImpressora) {
    TFrmKestroVevUVU& tela = Mostrar();
    // The indicators are read by position in this test: 2 is the back office, 3 the fiscal queue
    // and 4 the printer. A change in their order breaks these indexes.
    QLabel* fiscal = tela.ValoresIndicadores()[3];
    const QColor vermelho(0xB3, 0x24, 0x24), verde(0x21, 0x60, 0x47);
    EXPECT_EQ(fiscal->text(), QStringLiteral("Modo normal"));
    EXPECT_EQ(fiscal->palette().color(QPalette::WindowText), verde);

    // The window does not watch these fields. The footer shows the new values once AtualizarRodape
    // reads them again.
    FAmbiente->ResumoFila.Quantidade = 3;
    FAmbiente->ProcessandoFila = true;
    tela.AtualizarRodape();
    EXPECT_EQ(fiscal->text(), QStringLiteral("3 pend. - enviando"));
    EXPECT_EQ(fiscal->palette().color(QPalette::WindowText), vermelho);
    // The three pending documents are still there, but a rejection repeated over several sales
    // takes precedence over the count in the text.
    FAmbiente->ResumoFila.CodigoRejeicaoRepetida = 539;
    FAmbiente->ResumoFila.VendasComRejeicaoRepetida = 12;
    tela.AtualizarRodape();
    EXPECT_EQ(fiscal->text(), QStringLiteral("Rej. 539 (12 vendas)"));

    // Back office: the status row of the terminal read on the shared connection.
    FAmbiente->Sql(QStringLiteral("insert into TB_CAIXA (ECF, DTHR_IMPRESSAO, TIPO, VALOR) values (7, :D, 'SG', 5)"),
                   {{"D", QDateTime(DiaTela(), QTime(9, 0))}});
    FAmbiente->UltimaCarga = QStringLiteral("20/03/2026 08:00");
    // Reads the database again after the row was inserted directly; that one row is the "1 pend."
    // expected below.
    tela.AtualizarSincronizacaoRetaguarda();
    EXPECT_EQ(tela.ValoresIndicadores()[2]->text(), QStringLiteral("1 pend."));
    EXPECT_TRUE(Texto("FSincronizacao")
                    .startsWith(QStringLiteral("Última carga  20/03/2026 08:00     Último envio  Sem registro")));
    // Switching the integration off replaces the pending count, although the row is still in the
    // table.
    FAmbiente->UsaRetaguarda = false;
    tela.AtualizarRodape();
    EXPECT_EQ(tela.ValoresIndicadores()[2]->text(), QStringLiteral("Inativa"));

    // Printer: a probe of a loopback printer that answers "paper out"; one probe at a time.
    Impressao::Teste::TImpressoraTcpTeste periferico;
    // Pairs each command with its reply, all registered before the probe starts. The final zero
    // byte is appended separately because a QByteArray built from a literal stops at the
    // terminator and would lose it.
    periferico.Responder(Impressao::Teste::Hex("1D 49 42"), QByteArray("_EPSON") + QByteArray(1, '\0'));
    periferico.Responder(Impressao::Teste::Hex("1D 49 41"), QByteArray("_1.05") + QByteArray(1, '\0'));
    periferico.Responder(Impressao::Teste::Hex("1D 49 43"), QByteArray("_TM-T20X") + QByteArray(1, '\0'));
    periferico.Responder(Impressao::Teste::Hex("1D 49 44"), QByteArray("_X4K1234") + QByteArray(1, '\0'));
    periferico.Responder(Impressao::Teste::Hex("1D 49 32"), QByteArray(1, char(0x02)));
    periferico.Responder(Impressao::Teste::Hex("10 04 01"), QByteArray(1, char(0x16)));
    periferico.Responder(Impressao::Teste::Hex("10 04 02"), QByteArray(1, char(0x32)));
    periferico.Responder(Impressao::Teste::Hex("10 04 04"), QByteArray(1, char(0x72)));
    Impressao::TKacPosPrinter impressora;
    impressora.SetModelo(Impressao::ppEscPosEpson);
    impressora.SetPorta(periferico.Porta());
    int sondas = 0;
    TImpressoraTelaPrincipal i;
    // The three callbacks are what the window knows of the printer: whether a query is allowed,
    // whether the port can be read, and how to start one. The last also counts, so the test sees
    // how many probes began.
    i.PermitirConsulta = [&] { return PodeConsultarPosPrinter(impressora); };
    i.PodeLer = [&] { return impressora.PodeLerDaPorta(); };
    i.ConsultarStatus = [&] {
        ++sondas;
        return IniciarConsultaStatusPosPrinter(impressora);
    };
    tela.ConfigurarImpressoraTela(i);
    // The second call comes while the first probe is still running and must start nothing, so the
    // count stays at 1.
    tela.ConsultarImpressoraStatus();
    tela.ConsultarImpressoraStatus();
    EXPECT_EQ(sondas, 1);
    QElapsedTimer relogio;
    relogio.start();
    // The probe runs in the background, and its result reaches the footer when
    // AtualizarConsultaImpressora picks it up. The limit of ten seconds turns a probe that never
    // ends into a failed text comparison instead of a test that hangs.
    while (tela.ConsultaImpressoraEmAndamento() && relogio.elapsed() < 10000) {
        Processar(20);
        tela.AtualizarConsultaImpressora();
    }
    EXPECT_EQ(tela.TextoImpressoraRodape(), QStringLiteral("Sem papel"));
    EXPECT_EQ(tela.ValoresIndicadores()[4]->palette().color(QPalette::WindowText), vermelho);
    // Confirms that the text came from a real exchange: the status command did arrive at the
    // simulated printer.
    EXPECT_TRUE(periferico.Recebido().contains(Impressao::Teste::Hex("10 04 01")));
}

// The clock and the day turnover: once per operational date, never while a
// modal window is open.
TEST_F(TelaPrincipal, RelogioEViradaDoDia) {
    TFrmKestroVevUVU& tela = Mostrar();
    // Counts the recorded turnovers. The test compares with a starting value, so calls made while
    // the window was starting do not matter.
    auto viradas = [this] { return FAmbiente->Chamadas.filter(QStringLiteral("ProcessarVirada")).size(); };
    const int antes = int(viradas());
    tela.AtualizarRelogio(true);
    EXPECT_EQ(Texto("FRelogio"), QStringLiteral("10:15:30"));
    EXPECT_EQ(viradas(), antes) << "the conferred date is today's";

    // Five seconds past midnight of the next day: from here on the operational date differs from
    // the one already checked.
    FAmbiente->Agora = QDateTime(DiaTela().addDays(1), QTime(0, 0, 5));
    // The two refusals come before the accepted tick on purpose. They must not mark the new date
    // as handled, or the turnover expected afterwards would be skipped.
    tela.SetFechamentoEmAndamento(true);
    tela.AtualizarRelogio(true);
    EXPECT_EQ(viradas(), antes) << "not during a sale closing";
    tela.SetFechamentoEmAndamento(false);
    tela.AtualizarRelogio(false);
    EXPECT_EQ(viradas(), antes) << "only on a timer tick";
    int avisos = 0;
    // Answers any message opened during the turnover, which would otherwise block the test. How
    // many there are is not checked.
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        ++avisos;
        Responder(j, true);
    });
    tela.AtualizarRelogio(true);
    EXPECT_EQ(viradas(), antes + 1);
    EXPECT_TRUE(FAmbiente->Chamadas.contains(QStringLiteral("ProcessarVirada 2026-03-21")));
    Processar(50);
    tela.AtualizarRelogio(true);
    // The date stays on the 21st, so a second tick finds it already processed. Without that memory
    // the turnover would run again on each tick.
    EXPECT_EQ(viradas(), antes + 1) << "once per date";
    // The day of the 20th is still open on the 21st: the cash register asks to close it.
    EXPECT_EQ(Texto("FTituloAvisoCaixa"), QStringLiteral("Fechamento do dia pendente"));
    // While the previous day is open, selling is disabled and closing the day is the way forward.
    EXPECT_FALSE(tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());
    EXPECT_TRUE(tela.Acao(QStringLiteral("actFecharDia"))->isEnabled());
    (void)avisos;
}

// The gate reads the facts at the moment of checking, in the order of the conditions.
TEST_F(TelaPrincipal, PortaoDeEstadoComODiaFechado) {
    // The option is read when the environment is built, so it must be changed before the next
    // statement.
    FOpcoes.AbrirDia = false;
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    // The matching clause updates row 7 if it exists and inserts it if not, so the test does not
    // depend on what the environment created.
    FAmbiente->Sql(QStringLiteral("update or insert into TB_ECF_MOVIMENTO (ID_MOVIMENTO, DIA_ABERTO, DATA_ATUAL) "
                                  "values (7, 'N', :D) matching (ID_MOVIMENTO)"),
                   {{"D", DiaTela().addDays(-1)}});
    // The row was changed behind the module's back, so the module has to read it again before the
    // window asks about the day.
    FAmbiente->Modulo->RecarregarMovimentoCaixa();
    TFrmKestroVevUVU& tela = Mostrar();
    // The day is closed, and the refusal raised carries the message for that condition, which
    // stands first in the list.
    EXPECT_RECUSA(tela.VerificarEstadoPDV({Caixa::TEstadoPDV::estDiaFechado, Caixa::TEstadoPDV::estPDVBloqueado,
                                           Caixa::TEstadoPDV::estOperadorInformado}),
                  Vendas::EVenda, "O dia está fechado, para continuar efetue a abertura do dia");
    EXPECT_FALSE(tela.Acao(QStringLiteral("actCupomAbrirFechar"))->isEnabled());
    EXPECT_TRUE(tela.Acao(QStringLiteral("actAbrirDia"))->isEnabled());
    EXPECT_EQ(Texto("FEstadoCaixa"), QStringLiteral("Caixa fechado"));
    tela.SetBloqueado(true);
    tela.AtualizarTela();
    // The day is still closed at this point, so this also shows that the block takes precedence
    // over the closed day in the notice.
    EXPECT_EQ(Texto("FTituloAvisoCaixa"), QStringLiteral("PDV bloqueado"));
    EXPECT_FALSE(tela.BotoesComando()[4]->isEnabled()) << "Opções";
    // estDiaFechado is left out of this list although the day is still closed. The gate checks
    // just what it is asked about, so the block is what gets reported.
    EXPECT_RECUSA(
        tela.VerificarEstadoPDV({Caixa::TEstadoPDV::estPDVBloqueado, Caixa::TEstadoPDV::estOperadorInformado}),
        Vendas::EVenda, "PDV bloqueado, não é possível continuar");
}

// The status screen over the right column; screenshots at both sizes.
TEST_F(TelaPrincipal, TelaDeStatus) {
    for (const QSize tamanho : {QSize(1008, 690), QSize(1920, 1080)}) {
        SCOPED_TRACE(tamanho.width());
        TFrmKestroVevUVU& tela = Mostrar(tamanho.width(), tamanho.height());
        QStringList linhas;
        // These start with the opposite of the expected values, so a handler that never runs makes
        // the test fail instead of passing unnoticed.
        bool tefVisivel = true, voltarHabilitado = false;
        QRect area;
        AoAbrir<TFrmStatusTerminal>([&](TFrmStatusTerminal* s) {
            // Hidden rows are left out, so the list holds what the operator can read.
            for (QWidget* l : s->Linhas())
                if (auto* r = qobject_cast<QLabel*>(l); r && !r->isHidden()) linhas << r->text();
            tefVisivel = !s->lblTef->isHidden();
            area = s->geometry();
            voltarHabilitado = s->btnVoltar->isEnabled();
            EXPECT_EQ(RotulosTransbordados(s), QStringList());
            SalvarCaptura(CapturarTela(&tela, s),
                          QStringLiteral("tela-status-%1x%2.png").arg(tamanho.width()).arg(tamanho.height()));
            // Leaves the screen. MostrarStatus returns after that, so all values needed later must
            // have been stored by now.
            s->btnVoltar->click();
        });
        tela.MostrarStatus();
        QWidget* direita = Filho<QWidget>("pnlDireita");
        // The status screen is a window of its own with global coordinates, so the column's corner
        // has to be mapped to the screen before the two are compared.
        EXPECT_EQ(area, QRect(direita->mapToGlobal(QPoint(0, 0)), direita->size()));
        EXPECT_FALSE(tefVisivel) << "TEF not configured: its line takes no room";
        EXPECT_TRUE(voltarHabilitado) << "no printer probe";
        // Both texts are accepted, since either one means that no printer was probed.
        EXPECT_TRUE(linhas.contains(QStringLiteral("Impressora: Sem teste")) ||
                    linhas.contains(QStringLiteral("Impressora: Sem config.")))
            << linhas.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(linhas.contains(QStringLiteral("Fila NFC-e: sem pendencias")));
        EXPECT_TRUE(linhas.contains(QStringLiteral("CNPJ: 12345678000195")));
        EXPECT_TRUE(linhas.contains(QStringLiteral("Servidor do banco local: embutido (neste computador)")))
            << linhas.join(QLatin1Char('\n')).toStdString();
        // Compares the start alone, because more text may follow the version number.
        EXPECT_TRUE(std::any_of(linhas.cbegin(), linhas.cend(), [](const QString& l) {
            return l.startsWith(QStringLiteral("Versão do banco local: 2210"));
        }));
        FTela.reset();
    }
}

// F8 opens the status screen (its offline switch) from the entry field, as its tile does.
TEST_F(TelaPrincipal, F8AbreATelaDeStatus) {
    TFrmKestroVevUVU& tela = Mostrar();
    bool abriu = false;
    AoAbrir<TFrmStatusTerminal>([&](TFrmStatusTerminal* s) {
        abriu = true;
        EXPECT_FALSE(s->swModoOffLine->isHidden());
        // Its Tab stops: the switch and "Voltar", nothing that shows no focus.
        QApplication::setActiveWindow(s);
        // Starts from "Voltar" and collects the widgets that Tab reaches. A scroll area in that
        // chain would be a stop where the operator sees no focus.
        for (QWidget* w : Kestro::Mensagens::Teste::ParadasDeTab(s->btnVoltar))
            EXPECT_EQ(qobject_cast<QScrollArea*>(w), nullptr) << w->objectName().toStdString();
        s->btnVoltar->click();
    });
    // Puts the focus in the entry field first, because the key has to work from where the operator
    // normally types.
    tela.FocarDigitacao(true);
    QTest::keyClick(tela.Digitacao(), Qt::Key_F8);
    EXPECT_TRUE(abriu);
    QAction* status = tela.Acao(QStringLiteral("actMostrarStatus"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->shortcut(), QKeySequence(Qt::Key_F8));
}

// What later parts of the system provide answers "... indisponivel nesta versao".
TEST_F(TelaPrincipal, OperacoesAindaAusentesRespondemIndisponivel) {
    TFrmKestroVevUVU& tela = Mostrar();
    QString texto;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        texto = TextoMensagem(j);
        Responder(j, true);
    });
    // No operation is set for this action yet, so triggering it ends in the message instead of
    // doing nothing.
    tela.Acao(QStringLiteral("actCancelarCupom"))->trigger();
    EXPECT_TRUE(texto.contains(QStringLiteral("indisponivel nesta versao"))) << texto.toStdString();

    bool chamado = false;
    // Gives the action an operation after the window was built; the next trigger must run it in
    // place of the message.
    tela.DefinirAcao(QStringLiteral("actCancelarCupom"), [&] { chamado = true; });
    tela.Acao(QStringLiteral("actCancelarCupom"))->trigger();
    EXPECT_TRUE(chamado);
}

// The offline switch refuses while the last coupon has an NFC-e number.
TEST_F(TelaPrincipal, ModoOffLine) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    const QString venda = FAmbiente->AbrirVenda();
    TFrmKestroVevUVU& tela = Mostrar();
    // The argument is the online state wanted, while the environment records the offline state, so
    // false here is stored as true.
    tela.AlternarModoOffLine(false);
    EXPECT_EQ(FAmbiente->ModosOffline, QList<bool>({true}));
    EXPECT_EQ(tela.ValoresIndicadores()[3]->text(), QStringLiteral("Contingência"));
    tela.AlternarModoOffLine(true);
    // Gives the current coupon a document number directly in the table. Atualizar then projects
    // the selected sale again, and without it the window would go on working with the coupon it
    // read before.
    FAmbiente->Sql(QStringLiteral("update TB_CUPOM set DFE_MODELO = 65, DFE_NUMERO = 42 where ECF = 7"));
    FAmbiente->Selecao.Atualizar();
    EXPECT_EQ(Texto("FNFCeCabecalho"), QStringLiteral("NFC-e nº 42"));
    EXPECT_RECUSA(tela.AlternarModoOffLine(false), Vendas::EVenda,
                  "Ocorreu erro ao tentar enviar o ultimo cupom, não é possível alterar para modo offline, entre em "
                  "contato com nosso suporte técnico");
    // The refusal happens before anything changes: the terminal stays online, and the environment
    // has still seen just the two earlier switches.
    EXPECT_TRUE(tela.ModoOnLine());
    EXPECT_EQ(FAmbiente->ModosOffline.size(), 2);
    (void)venda;
}

// The options screen of the main menu: groups, fixed shortcuts, sub-menus.
TEST_F(TelaPrincipal, MenuDeOpcoes) {
    TFrmKestroVevUVU& tela = Mostrar();
    QStringList botoes;
    int grupos = 0;
    QString caixa;
    AoAbrir<TFrmOpcoesPDV>([&](TFrmOpcoesPDV* o) {
        // Botao(i) can be null for a position without a button, so it is tested before use. The
        // limit of 20 matches the refusal of 21 options at the end.
        for (int i = 0; i < 20; ++i)
            if (o->Botao(i) && !o->Botao(i)->isHidden()) botoes << o->Botao(i)->text();
        for (auto* g : o->Grupos())
            grupos += g->isHidden() ? 0 : 1;
        EXPECT_EQ(TilesQueSeCruzam({}), QStringList());
        // Alt+F7 opens "Caixa" although the entry has no shortcut of its own.
        AoAbrir<TFrmOpcoesPDV>([&](TFrmOpcoesPDV* sub) {
            // The handler looks for any window of this type and may be given the main menu itself,
            // which is already open; that one is passed over.
            if (sub == o) return;
            // Stores the first entry and leaves the sub-menu, so that control comes back to the
            // main menu.
            caixa = sub->Botao(0)->text();
            sub->reject();
        });
        // Sent from inside the handler because the menu is open just during MostrarMenuIniciar,
        // which has not returned yet.
        QTest::keyClick(o, Qt::Key_F7, Qt::AltModifier);
    });
    // After "Caixa" is left, the main menu shows again: leave it too.
    QTimer::singleShot(1500, [] {
        // Searches the top-level windows instead of keeping a pointer to the menu, which might be
        // gone by the time the timer fires. Without this the call below would wait for an
        // operator.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* o = qobject_cast<TFrmOpcoesPDV*>(w); o && o->isVisible()) o->reject();
    });
    tela.MostrarMenuIniciar();
    EXPECT_EQ(grupos, 5);
    // The arrow at the end marks an entry that opens a sub-menu; entries that run an action
    // directly, such as "Menu fiscal", have none.
    EXPECT_TRUE(botoes.contains(QStringLiteral("Caixa  |  Alt+F7  ›"))) << botoes.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(botoes.contains(QStringLiteral("Abre/Fecha cupom  |  F12")));
    EXPECT_TRUE(botoes.contains(QStringLiteral("Item  |  Alt+F10  ›")));
    EXPECT_TRUE(botoes.contains(QStringLiteral("Menu fiscal  |  F2")));
    // F2 also belongs to "Menu fiscal" in the main menu, so a shortcut has meaning inside the menu
    // being shown.
    EXPECT_EQ(caixa, QStringLiteral("Abertura do dia  |  F2"));

    TFrmOpcoesPDV demais;
    QVector<TOpcaoMenuPDV> opcoes;
    // One option more than the form has buttons for. The menu must refuse the whole list instead
    // of dropping the last entry without notice.
    for (int i = 0; i < 21; ++i)
        opcoes.append({tela.Acao(QStringLiteral("actAbrirDia")), nullptr, true});
    EXPECT_RECUSA(demais.Montar(QStringLiteral("Caixa"), opcoes, false, QRect(0, 0, 800, 500), 96),
                  Kestro::EInvalidOpException, "O menu tem mais opções do que botões no formulário.");
}

} // namespace

namespace {

// The keypad swaps with the tiles and types into the entry; "Fechar" brings the tiles back.
TEST_F(TelaPrincipal, TecladoNumericoTrocaComOsTiles) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    (void)FAmbiente->AbrirVenda();
    TFrmKestroVevUVU& tela = Mostrar();
    QWidget* teclado = Filho<QWidget>("FTeclado");
    QWidget* comandos = Filho<QWidget>("FComandos");
    // Shows the keypad in the place of the tiles; the two are never visible together in the states
    // checked here.
    tela.AlternarTeclado();
    EXPECT_FALSE(teclado->isHidden());
    EXPECT_TRUE(comandos->isHidden());
    // Clicks a key by its object name, so the test goes through the same signal as a touch on the
    // screen.
    auto tecla = [&](const char* nome) { Filho<QAbstractButton>(nome)->click(); };
    tecla("btnTecla3");
    tecla("btnTeclaAsterisco");
    tecla("btnTecla7");
    tecla("btnTeclaVirgula");
    tecla("btnTecla5");
    EXPECT_EQ(tela.Digitacao()->text(), QStringLiteral("3*7,5"));
    // Removes the last character alone, so the comma stays; the clear key that follows empties the
    // whole entry.
    tecla("btnTeclaApagar");
    EXPECT_EQ(tela.Digitacao()->text(), QStringLiteral("3*7,"));
    tecla("btnTeclaLimpar");
    EXPECT_TRUE(tela.Digitacao()->text().isEmpty());
    tecla("btnTeclaFechar");
    EXPECT_TRUE(teclado->isHidden());
    EXPECT_FALSE(comandos->isHidden());
    // The keys of the last column are narrower, all inside the keypad.
    EXPECT_EQ(Filho<QAbstractButton>("btnTeclaOK")->width(), MedidaVisual(62, 96));
    for (auto* t : teclado->findChildren<QAbstractButton*>())
        EXPECT_TRUE(teclado->rect().contains(t->geometry())) << t->objectName().toStdString();
}

// Full-screen mode from the terminal's configuration row covers the whole monitor.
TEST_F(TelaPrincipal, TelaInteiraPelaConfiguracaoDoTerminal) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    // Written before the window is created, because the window takes these settings at start. The
    // lower-case 's' must be understood as yes too.
    FAmbiente->Sql(
        QStringLiteral("update TB_ECF_CONFIGURACAO set TELA_INTEIRA = 's', TEF_SITEF = 'S', IMPRESSORA = 'EPSON' "
                       "where ID_CONFIGURACAO = 7"));
    // Uses CriarTela and show directly, since Mostrar() gives the window a size and this test is
    // about the size it chooses alone.
    FTela = FAmbiente->CriarTela();
    FTela->show();
    Processar(50);
    EXPECT_TRUE(FTela->isFullScreen());
    // geometry() is the whole monitor; the available geometry could leave out a task bar and would
    // not prove full coverage.
    EXPECT_EQ(FTela->geometry(), FTela->screen()->geometry());
    // A printer is configured but no probe has run, so the footer says untested and reports no
    // state.
    EXPECT_EQ(FTela->TextoImpressoraRodape(), QStringLiteral("Sem teste"));
    EXPECT_FALSE(Filho<QLabel>("lblValorRodapeTef")->isHidden()) << "TEF configured: its indicator shows";
}

// The certificate notice and the homologation look of the header.
TEST_F(TelaPrincipal, CertificadoEHomologacao) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    // One day left is also the case for the singular: the text expected below says "1 DIA".
    FAmbiente->DiasCertificado = 1;
    FAmbiente->EmHomologacao = true;
    TFrmKestroVevUVU& tela = Mostrar();
    EXPECT_EQ(Texto("PnlAvisoCertificadoDigital"),
              QStringLiteral("CERTIFICADO DIGITAL VENCE EM 1 DIA. EFETUE A RENOVACAO."));
    EXPECT_TRUE(tela.windowTitle().endsWith(QStringLiteral(" - Modulo NFC-e [ ***** AMBIENTE DE HOMOLOGACAO ***** ]")))
        << tela.windowTitle().toStdString();
    // The fiscal identification carries the warning in the header, so the separate homologation
    // panel stays hidden and the header changes its colour.
    EXPECT_FALSE(Filho<QLabel>("FIdentificacaoFiscal")->isHidden());
    EXPECT_TRUE(Filho<QLabel>("PnlAmbienteHomologacao")->isHidden());
    EXPECT_EQ(qobject_cast<TPainelPDV*>(Filho<QWidget>("FCabecalho"))->Fundo(), QColor(0xBC, 0x26, 0x3C));
    FAmbiente->DiasCertificado = 40;
    // The notice is worked out again on a clock refresh, even one that is not a timer tick. With
    // 40 days left there is nothing to warn about.
    tela.AtualizarRelogio(false);
    EXPECT_TRUE(Filho<QLabel>("PnlAvisoCertificadoDigital")->isHidden());
}

// A non-fiscal terminal whose NF-e settings still say homologation shows its own mode.
TEST_F(TelaPrincipal, TerminalNaoFiscalNaoMostraAmbienteFiscal) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    // This setting alone would turn the header red and change the title. With NFC-e disabled it
    // must have no effect on either.
    FAmbiente->EmHomologacao = true;
    FAmbiente->NFCeHabilitada = false;
    FAmbiente->UsaRetaguarda = false;
    TFrmKestroVevUVU& tela = Mostrar();
    tela.AtualizarRodape(false);
    // Without the back-office integration no server is probed.
    EXPECT_EQ(Texto("lblValorRodapeServidor"), QStringLiteral("Não usado"));
    EXPECT_TRUE(tela.windowTitle().endsWith(QStringLiteral(" - Modulo nao fiscal"))) << tela.windowTitle().toStdString();
    EXPECT_TRUE(Filho<QLabel>("FIdentificacaoFiscal")->isHidden());
    EXPECT_EQ(qobject_cast<TPainelPDV*>(Filho<QWidget>("FCabecalho"))->Fundo(), QColor(0x12, 0x65, 0xA6));
}

// Failures: technical classes get the general warning; a failed receipt never raises.
TEST_F(TelaPrincipal, FalhasMostradasAoOperador) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    // No receipt printer behind the records: the receipt fails.
    FAmbiente->AjustarRegistros = [](TRegistrosTelaPrincipal& r) { r.FechamentoCheckout.ImprimirComprovante = {}; };
    TFrmKestroVevUVU& tela = Mostrar();
    QStringList textos;
    // Called before each of the three failures, because each one opens a message that must be
    // answered before the call returns. The texts gather in the order of the calls, which the
    // indexes below rely on.
    auto responder = [&] {
        AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
            textos << TextoMensagem(j);
            Responder(j, true);
        });
    };
    responder();
    // A database error is technical, so its text must not reach the operator; the general warning
    // takes its place.
    tela.TratarExcecao(
        Kestro::BancoDados::EBancoDados(Kestro::BancoDados::TTipoErroBanco::FalhaConexao,
                                        QStringLiteral("isc_dsql_error 335544321 arithmetic exception")));
    responder();
    // A sale error is written for the operator, so its own message is shown.
    tela.TratarExcecao(Vendas::EVenda(QStringLiteral("Inclua um item na venda antes de finalizar.")));
    responder();
    Vendas::TDadosVenda venda;
    venda.ID = QStringLiteral("V-1");
    // The sale may already be paid when the receipt is printed, so a printing failure becomes a
    // message and does not reach the caller.
    EXPECT_NO_THROW(tela.ImprimirComprovanteVenda(venda));
    // Stops the test if a message did not appear, since the indexes below would then lie outside
    // the list.
    ASSERT_EQ(textos.size(), 3);
    EXPECT_TRUE(textos[0].startsWith(QStringLiteral("Falha na operação do PDV|"))) << textos[0].toStdString();
    EXPECT_FALSE(textos[0].contains(QStringLiteral("isc_dsql_error")));
    EXPECT_TRUE(textos[1].contains(QStringLiteral("Inclua um item na venda antes de finalizar.")));
    EXPECT_TRUE(textos[2].contains(QStringLiteral("Impressao do comprovante"))) << textos[2].toStdString();
}

} // namespace

namespace {

// The first show's notices: the previous day's closing (the day-closing screen
// when the day is not closed automatically) and the SiTef recovery.
TEST_F(TelaPrincipal, AvisosDaPrimeiraExibicao) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    FAmbiente->FecharDiaAnterior = false;
    int fechamentos = 0;
    // Changes the records before the window receives them, so it must be set before Mostrar().
    FAmbiente->AjustarRegistros = [&](TRegistrosTelaPrincipal& r) {
        // The list is held through a shared pointer because the callback is kept in a record that
        // can be copied: all copies then take from the same list. Each notice is handed out once,
        // and the empty string that follows means there are no more.
        auto avisos =
            std::make_shared<QStringList>(QStringList{QStringLiteral("O movimento de 19/03/2026 ficou aberto.")});
        r.Caixa.RetirarAvisoFechamento = [avisos] { return avisos->isEmpty() ? QString() : avisos->takeFirst(); };
        r.CaixaETurno.ExibirFechamentoDia = [&](QWidget* dono) {
            EXPECT_NE(dono, nullptr);
            ++fechamentos;
            // Returns false, so the screen is left without closing the day; the start must go on
            // all the same.
            return false;
        };
        // Answers with a message and with semPendencias set to false, the case in which the
        // recovery has something to tell the operator.
        r.TEF.ConsultarPendencia = [](bool& semPendencias) {
            semPendencias = false;
            return QStringLiteral("Pagamento SiTef de R$ 10,00 confirmado na retomada.");
        };
    };
    QString sitef;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        sitef = TextoMensagem(j);
        Responder(j, true);
    });
    Mostrar();
    // The single notice leads to a single opening of the screen. The message stored in sitef comes
    // from the payment recovery.
    EXPECT_EQ(fechamentos, 1) << "the day-closing screen opens";
    EXPECT_TRUE(sitef.startsWith(QStringLiteral("Retomada do pagamento SiTef|"))) << sitef.toStdString();
}

// The same notice as in the previous test, but this one sets no operation for the day-closing
// screen. The notice then appears as a message that also says the closing is unavailable.
TEST_F(TelaPrincipal, FechamentoDoDiaAusenteAvisaIndisponivel) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    FAmbiente->FecharDiaAnterior = false;
    FAmbiente->AjustarRegistros = [](TRegistrosTelaPrincipal& r) {
        auto avisos =
            std::make_shared<QStringList>(QStringList{QStringLiteral("O movimento de 19/03/2026 ficou aberto.")});
        r.Caixa.RetirarAvisoFechamento = [avisos] { return avisos->isEmpty() ? QString() : avisos->takeFirst(); };
    };
    QString aviso;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        aviso = TextoMensagem(j);
        Responder(j, true);
    });
    Mostrar();
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Fechamento do movimento anterior|"))) << aviso.toStdString();
    EXPECT_TRUE(aviso.contains(QStringLiteral("Fechamento do dia indisponivel nesta versao"))) << aviso.toStdString();
}

// A failing recovery of the sale in progress warns and start-up goes on.
TEST_F(TelaPrincipal, RetomadaQueFalhaAvisaESegue) {
    FAmbiente = std::make_unique<TTelaPrincipalTeste>(FOpcoes);
    FAmbiente->AjustarRegistros = [](TRegistrosTelaPrincipal& r) {
        // The return type is written out because the body just throws; the compiler would deduce
        // void, which does not fit a callback that returns bool.
        r.FechamentoCheckout.RetomarVenda = [](Vendas::TDadosVenda&) -> bool {
            throw Vendas::EConflitoVenda(QStringLiteral("Existe mais de uma venda em andamento no terminal"));
        };
    };
    QString aviso;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        aviso = TextoMensagem(j);
        Responder(j, true);
    });
    TFrmKestroVevUVU& tela = Mostrar();
    // The helper joins the parts of a message with a bar: title, text and a last part that is
    // empty here. Comparing the whole string shows that nothing else was added.
    EXPECT_EQ(aviso, QStringLiteral("Retomada da venda|Existe mais de uma venda em andamento no terminal|"));
    // The window reached its normal idle state, so the failure did not cut the start short.
    EXPECT_EQ(Texto("FTituloAvisoCaixa"), QStringLiteral("Caixa livre"));
    (void)tela;
}

// AtualizarAvisoEmissao keeps nothing itself: espera and fase belong to the caller and carry the
// progress from one call to the next.
TEST(AvisoEmissaoCheckout, MarcasDeProgressoAteFinalizar) {
    QString espera;
    int fase = 0;
    QStringList mostrados;
    int limpezas = 0;
    bool finalizado = false;
    // Answers for the sale being issued through its two output flags and the returned text. Both
    // flags follow finalizado, so the test decides when the issue ends.
    auto consultar = [&](const QString& venda, bool& fim, bool& liberado) {
        EXPECT_EQ(venda, QStringLiteral("V9"));
        fim = finalizado;
        liberado = finalizado;
        return QStringLiteral("Emitindo NFC-e");
    };
    auto rodar = [&](const QString& selecionada) {
        Vendas::AtualizarAvisoEmissao(
            selecionada, espera, fase, [&](const QString& m) { mostrados << m; }, [&] { ++limpezas; }, consultar,
            [] { return QStringLiteral("V9"); });
    };
    rodar(QStringLiteral("OUTRA"));
    EXPECT_TRUE(mostrados.isEmpty()) << "a selected sale shows nothing";
    // Five calls for four marks, so the fifth shows the first mark again and proves that the phase
    // wraps around.
    for (int i = 0; i < 5; ++i)
        rodar(QString());
    EXPECT_EQ(mostrados, QStringList({QStringLiteral("[*   ] Emitindo NFC-e"), QStringLiteral("[**  ] Emitindo NFC-e"),
                                      QStringLiteral("[*** ] Emitindo NFC-e"), QStringLiteral("[****] Emitindo NFC-e"),
                                      QStringLiteral("[*   ] Emitindo NFC-e")}));
    finalizado = true;
    rodar(QString());
    // The last text has no progress mark, and espera is emptied so that the next call does not go
    // on waiting for this sale.
    EXPECT_EQ(mostrados.last(), QStringLiteral("Emitindo NFC-e"));
    EXPECT_TRUE(espera.isEmpty());
    // The final message stays on the screen: finishing does not run the cleanup callback.
    EXPECT_EQ(limpezas, 0);
}

} // namespace

// The price card steps aside while a dialog is over the window and comes back when it closes.
TEST_F(TelaPrincipal, CartaoDaConsultaNaoApareceAtrasDosDialogos) {
    TFrmKestroVevUVU& tela = Mostrar();
    // The card depends on the window being active, so the window is activated and the events
    // processed before the card is expected to show.
    tela.activateWindow();
    Processar();
    tela.SetConsultarProduto(true);
    tela.AtualizarTela();
    auto* cartao = tela.findChild<QWidget*>(QStringLiteral("pnlProdutoValores"));
    // Stops the test if the card was not found or is hidden; the checks that follow use the
    // pointer and would prove nothing about a card that never appeared.
    ASSERT_TRUE(cartao && cartao->isVisible());
    // Starts as true so that the check fails if the dialog never opened.
    bool visivelAtras = true;
    AoAbrir<TfrmMensagemVCL>([&](TfrmMensagemVCL* j) {
        // Lets the window notice that the dialog is over it; the card reacts to those events and
        // would otherwise be read too early.
        Processar();
        visivelAtras = cartao->isVisible();
        Responder(j, true);
    });
    Kestro::Mensagens::TMensagemControl::ShowInformacao(QStringLiteral("Aviso"), QStringLiteral("Um aviso qualquer."));
    EXPECT_FALSE(visivelAtras);
    tela.activateWindow();
    Processar();
    EXPECT_TRUE(cartao->isVisible());
}
