// A whole day of the demonstration shop at the cash screens, on a test
// database with a loopback receipt printer: the day and a shift opened
// through the facade, three sales through the sale service and the payment
// providers (cash with change, store credit, a POS card), a withdrawal, the
// shift counted and closed at its dialog, the day counted and closed at its
// dialog, with every receipt and report on the printer. The closing screen is
// saved as a picture (build tree, and docs/ with KESTRO_ATUALIZAR_DOCS=1).
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "cash/MovimentoTurnoVenda.h"
#include "cash/telas/GradeConferencia.h"
#include "cash/telas/TelaFechamentoDia.h"
#include "cash/telas/TelaFechamentoTurno.h"
#include "cash/telas/TelaResumoTurno.h"
#include "cash/tests/TelasCaixaTeste.h"
#include "foundation/core/Identificador.h"
#include "payments/PagamentoManual.h"
#include "payments/PagamentoPOS.h"
#include "payments/ProcessarPagamentoLocal.h"
#include "sale/store/ArmazenamentoVendaFireDAC.h"
#include "sale/store/VendasComerciais.h"
#include "testsupport/sale/store/BancoVendaTeste.h"

namespace Kestro::PDV::Caixa::Teste {
namespace {

using Impressao::Teste::Hex;
using Impressao::Teste::ParaHex;
using Mensagens::mrYes;
using Vendas::TMeioPagamentoVenda;

// Adds to the screen fixture the payment forms, the products and a sale service over the same test
// database. Vender takes one sale from opening to conclusion, and the cash screens then read what
// those sales left in the shift movements.
class DiaCompleto : public FixtureTelasCaixa {
protected:
    // The test opens the day itself, since it later compares that opening's ID with the one stored
    // in the closing.
    bool AbrirDiaNaPreparacao() const override { return false; }

    void SetUp() override {
        FixtureTelasCaixa::SetUp();
        // The sales refer to these forms by id, 2 for the card and 5 for store credit. Both have
        // ABRIR_GAVETA 'N'. Form 1, used for cash, is not inserted here.
        Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                           "values (2, 'CARTAO CREDITO POS', 3, 'N')"));
        Sql(QStringLiteral("insert into TB_FINALIZADORA (ID_FINALIZADORA, DESCRICAO, TIPO, ABRIR_GAVETA) "
                           "values (5, 'CREDIARIO', 5, 'N')"));
        // One product for each sale, with the ids that the calls to Vender pass.
        for (const int p : {10, 20, 30})
            Sql(QStringLiteral("insert into TB_PRODUTO (ID_PRODUTO, DESCRICAO, UNIDADE, VL_UNITARIO, QT_ESTOQUE) "
                               "values (:P, :D, 'UN', 10, 100)"),
                {{"P", p}, {"D", QStringLiteral("Produto %1").arg(p)}});
        // The sale store as the composition builds it, with the shift movement of each sale.
        auto conexao = std::make_shared<BancoDados::TConexao>(FAmbiente->Banco.Parametros());
        // The sale store gets its own connection to the test database, opened before the store is
        // built on it.
        conexao->Abrir();
        // The shift projection wraps the commercial one and the store receives them as a single
        // projection. This is how a concluded sale also leaves its rows in
        // TB_CAIXA_TURNO_MOVIMENTO.
        auto projecao = std::make_shared<TProjecaoMovimentoTurnoVenda>(Vendas::CriarProjecaoComercial(
            [] { return true; }, Vendas::Teste::PreencherTributosTeste, Pagamentos::ParcelasCrediario));
        Servico = std::make_shared<Vendas::TServicoVendas>(std::make_shared<Vendas::TArmazenamentoVendaFireDAC>(
                                                               conexao, Vendas::TValidarNovaVenda{}, nullptr, projecao),
                                                           [this] { return FAgora; });
    }

    // Opens the sale with one item, pays it with the request and concludes it.
    void Vender(const QString& id, int produto, const char* quantidade, const char* unitario,
                const std::function<Pagamentos::TPedidoPagamento()>& pedido) {
        // Five minutes pass before each sale, so no two share a time. The keys below are built
        // from the sale id, which lets the test repeat a conclusion later with the same key, such
        // as FIM-V1.
        FAgora = FAgora.addSecs(300);
        (void)Servico->Abrir(id, QStringLiteral("AB-") + id, Terminal, 7, 1);
        (void)Servico->AdicionarItem(id, QStringLiteral("IT-") + id,
                                     Vendas::Teste::ItemFiscal(QStringLiteral("I1"), quantidade, unitario, produto));
        (void)Servico->IniciarPagamentos(id, QStringLiteral("INI-") + id);
        // The request is built only now, after IniciarPagamentos. A payment that is not approved
        // leaves Vender before Concluir is reached.
        const auto r = Pagamentos::ProcessarPagamentoVenda(Servico, id, pedido());
        ASSERT_EQ(r.Situacao, Pagamentos::TSituacaoPagamento::ppAprovado) << id.toStdString();
        ASSERT_EQ(Servico->Concluir(id, QStringLiteral("FIM-") + id, false).Estado, Vendas::TEstadoVenda::evConcluida);
    }
};

// The stored report ends its lines with CR LF while the printer receives LF alone. This gives the
// Latin-1 bytes to expect on the printer.
QByteArray SemCR(const QString& texto) {
    QByteArray b = texto.toLatin1();
    b.replace("\r\n", "\n");
    return b;
}

TEST_F(DiaCompleto, DiaInteiroNaTelaDaLojaDeDemonstracao) {
    // Opening: the day, then the shift with its fund, by the supervisor's consent.
    const TAberturaDia dia = Caixa.AbrirDiaEAtualizarOperador(7, {}, QStringLiteral("DIA-20260320"), true);
    // Opening the day also sets the module's operator: id 7 must show up as this name.
    EXPECT_EQ(FModulo->Operador()->Nome(), QStringLiteral("JOAO OPERADOR"));
    const TAberturaTurno turno = Turno->AbrirTurno(2, 7, C("100"), QStringLiteral("TURNO-1"), true);
    // Impresso hands over what was printed since its last call. The exact and empty comparisons
    // further down work only because each step reads its own output first.
    EXPECT_TRUE(Impresso().contains("SUPRIMENTO\nOperacao: " + turno.IDOperacaoFundo.toLatin1()));

    // Three sales: cash with change (the drawer opens), store credit, a POS card.
    Vender(QStringLiteral("V1"), 10, "2", "25", [] {
        // The sale is 2 x 25 = 50 and the customer hands over 60, so 10 goes back as change.
        return Pagamentos::CriarPedidoPagamentoManual(QStringLiteral("V1"), QStringLiteral("P1"),
                                                      QStringLiteral("K-P1"), {}, C("60"),
                                                      TMeioPagamentoVenda::mpDinheiro, 1);
    });
    Caixa.AbrirGavetaVenda(QStringLiteral("V1"));
    // The whole output is compared, so a receipt or any stray byte beside the drawer command would
    // fail here.
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(InicioEpson() + Hex("1B 70 00 32 C8")));
    Vender(QStringLiteral("V2"), 20, "3", "10", [] {
        // The two instalments of 15 add up to the 30 of the sale, 3 x 10.
        return Pagamentos::CriarPedidoPagamentoManual(QStringLiteral("V2"), QStringLiteral("P2"),
                                                      QStringLiteral("K-P2"),
                                                      {{QDate(2026, 4, 20), C("15")}, {QDate(2026, 5, 20), C("15")}},
                                                      C("30"), TMeioPagamentoVenda::mpCrediario, 5);
    });
    Vender(QStringLiteral("V3"), 30, "1", "20", [] {
        // The card data is filled in by hand, as for a payment taken on a separate POS device. Its
        // value must cover the sale of 1 x 20, and it is charged to form 2.
        Pagamentos::TDadosPagamentoPOS pos;
        pos.Tipo = QStringLiteral("C");
        pos.NSU = QStringLiteral("000123");
        pos.Autorizacao = QStringLiteral("A1B2C3");
        pos.Bandeira = QStringLiteral("Visa");
        pos.Adquirente = QStringLiteral("Rede");
        pos.BandeiraFiscal = QStringLiteral("01");
        pos.IDBandeira = 1;
        pos.IDAdquirente = 4;
        pos.Valor = C("20");
        pos.DataHora = QDateTime(QDate(2026, 3, 20), QTime(9, 20));
        return pos.CriarPedidoCheckout(QStringLiteral("V3"), 2, {}, [] { return NovoIdentificador(); });
    });
    Caixa.AbrirGavetaVenda(QStringLiteral("V3"));
    EXPECT_TRUE(Impresso().isEmpty()) << "a card sale does not open the drawer";
    // Each sale's shift movement once: received per form and the change; a replayed conclusion adds nothing.
    const QString movimento = QStringLiteral(
        "select list(TIPO || ':' || FINALIZADORA || ':' || VALOR, ' ') from (select TIPO, FINALIZADORA, VALOR "
        "from TB_CAIXA_TURNO_MOVIMENTO where TIPO in ('V', 'T') order by ID)");
    // Rows are listed in the order of their ID. Cash is recorded as the 60 received, with the
    // change of 10 as a row of its own. The card row says CARTAO CREDITO, not the description
    // given to form 2 in SetUp.
    const QString esperado =
        QStringLiteral("V:DINHEIRO:60.00 T:DINHEIRO:10.00 V:CREDIARIO:30.00 V:CARTAO CREDITO:20.00");
    EXPECT_EQ(Valor(movimento).ComoTexto(), esperado);
    (void)Servico->Concluir(QStringLiteral("V1"), QStringLiteral("FIM-V1"), false);
    // The sale was concluded again with its first key, so the list must be unchanged. A second set
    // of rows would count its money twice at the closing.
    EXPECT_EQ(Valor(movimento).ComoTexto(), esperado);

    // A withdrawal of what the cash form holds.
    FAgora = FAgora.addSecs(300);
    const QList<TSaldoFinalizadoraSangria> saldos = Caixa.SaldosSangria(FAgora.date());
    ASSERT_FALSE(saldos.isEmpty());
    EXPECT_EQ(saldos[0].Disponivel, C("150")) << "fund 100 + sale 60 - change 10";
    TPedidoOperacaoCaixa sangria = Caixa.NovoPedido(TTipoOperacaoCaixa::ocSangria, QStringLiteral("SANGRIA-1"));
    // Takes 40 of the 150 available, which leaves 110 in cash for the count below. The available
    // amount goes along with the withdrawal.
    sangria.AdicionarRetirada(saldos[0].Finalizadora, saldos[0].Descricao, C("40"), saldos[0].Disponivel);
    // A printing failure comes back in ErroImpressao as text beside the result, so it has to be
    // checked explicitly.
    EXPECT_TRUE(Caixa.Executar(sangria, true, false).ErroImpressao.isEmpty());
    EXPECT_TRUE(Impresso().contains("SANGRIA\n"));

    // The shift counted at its dialog: what each form should hold, typed as counted.
    FAgora = FAgora.addSecs(300);
    // The last callback prints the report of the shift whose number it receives. Confirming the
    // dialog leads to it, and its output is what relatorioTurno holds.
    TFrmTurnoFechamento telaTurno(nullptr, CriarContextoFechamentoTurno(Caixa, *Turno, Autorizacao, {}, [this](int t) {
                                      TFrmTurnoPreview::ImprimirTurno(CriarContextoResumoTurno(Caixa, *Turno), t);
                                  }));
    telaTurno.show();
    TGradeConferencia* grade = telaTurno.grdConferencia;
    ASSERT_EQ(grade->rowCount(), 3);
    // Expected cash is fund 100 + sale 60 - change 10 - withdrawal 40 = 110. Card and store credit
    // hold just their sales.
    const QStringList esperados = {QStringLiteral("CARTAO CREDITO|20,00"), QStringLiteral("CREDIARIO|30,00"),
                                   QStringLiteral("DINHEIRO|110,00")};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(grade->item(i, 0)->text() + u'|' + grade->item(i, 1)->text(), esperados[i]);
        // Column 1 is the expected amount and column 2 the counted one. Removing the dots drops
        // thousands separators, so 1.234,56 would be typed as 1234,56; the amounts here have none.
        grade->item(i, 2)->setText(grade->item(i, 1)->text().remove(u'.'));
    }
    EXPECT_EQ(telaTurno.lblDiferenca->text(), QStringLiteral("Diferença total: R$ 0,00"));
    telaTurno.chkConferido->setChecked(true);
    TRoteiroJanelas roteiro;
    // The answer is queued before the click, because the question appears while click is still
    // running.
    roteiro.Mensagem(mrYes);
    telaTurno.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    EXPECT_EQ(telaTurno.ModalResultado(), Mensagens::mrOk);
    // Kept in a variable because a second call to Impresso would no longer return this report, and
    // the loop searches it for each line.
    const QByteArray relatorioTurno = Impresso();
    // The sales give 20 + 30 + 60 = 110, and the final total is 110 + 100 - 10 - 40 = 160. The
    // newline added in the check makes sure that each amount ends its line.
    for (const char* linha :
         {"SITUACAO...........: TURNO FECHADO", "+ CARTAO CREDITO                         20,00",
          "+ CREDIARIO                              30,00", "+ DINHEIRO                               60,00",
          "= TOTAL VENDA                           110,00", "+ TOTAL SUPRIMENTO                      100,00",
          "- TOTAL TROCO                            10,00", "- TOTAL SANGRIA                          40,00",
          "= TOTAL FINAL                           160,00", "CONFERENCIA DO OPERADOR"})
        EXPECT_TRUE(relatorioTurno.contains(QByteArray(linha) + '\n')) << linha << "\n" << relatorioTurno.toStdString();
    EXPECT_EQ(Turno->TurnoAberto(), 0);

    // The day counted at its dialog and closed; the stored report prints.
    FAgora = QDateTime(QDate(2026, 3, 20), QTime(19, 30));
    TFrmDiaFechamento telaDia(nullptr, CriarContextoFechamentoDia(Caixa, Autorizacao, [] {
                                  return QStringLiteral("NFC-e: 3 emitidas, 0 pendentes");
                              }));
    telaDia.show();
    EXPECT_EQ(telaDia.lblResumoVendas->text(), QStringLiteral("VENDAS\r\n3"));
    // The net total is 50 + 30 + 20 = 100, not the 110 of the shift report, which counts the 60
    // received before change. The balance is 100 + fund 100 - withdrawal 40 = 160.
    EXPECT_EQ(telaDia.lblResumoLiquido->text(), QStringLiteral("TOTAL LIQUIDO\r\nR$ 100,00"));
    EXPECT_EQ(telaDia.lblResumoSaldo->text(), QStringLiteral("SALDO ESPERADO\r\nR$ 160,00"));
    // A wrong row count stops the test here, before the loop uses items that would not exist.
    ASSERT_EQ(telaDia.grdConferencia->rowCount(), 3);
    for (int i = 0; i < 3; ++i)
        telaDia.grdConferencia->item(i, 2)->setText(telaDia.grdConferencia->item(i, 1)->text().remove(u'.'));
    EXPECT_EQ(telaDia.lblDiferenca->text(), QStringLiteral("Diferenca total: R$ 0,00"));
    telaDia.chkConferido->setChecked(true);
    // Lets pending layout and paint events run, so that the picture shows the amounts and the tick
    // just entered.
    QCoreApplication::processEvents();
    const QImage imagem = telaDia.grab().toImage();
    ASSERT_FALSE(imagem.isNull());
    const QString pasta = Kestro::Teste::PastaBuild() + QStringLiteral("/screenshots");
    ASSERT_TRUE(QDir().mkpath(pasta));
    const QString arquivo = pasta + QStringLiteral("/fechamento-dia.png");
    ASSERT_TRUE(imagem.save(arquivo));
    // Reading the file back shows that a usable picture was written, not merely that save returned
    // true.
    EXPECT_EQ(QImage(arquivo).size(), imagem.size());
    if (qEnvironmentVariableIntValue("KESTRO_ATUALIZAR_DOCS") == 1) {
        const QString docs = Kestro::Teste::PastaFontes() + QStringLiteral("/docs/fechamento-dia.png");
        // QFile::copy does not overwrite an existing file, so the old picture has to go first.
        QFile::remove(docs);
        EXPECT_TRUE(QFile::copy(arquivo, docs));
    }

    // Two windows are expected this time: the question, answered with yes, and then the notice
    // that the closing is confirmed.
    roteiro.Mensagem(mrYes).Mensagem();
    telaDia.findChild<QPushButton*>(QStringLiteral("btnConfirmar"))->click();
    EXPECT_EQ(telaDia.ModalResultado(), Mensagens::mrOk);
    // The script has been in use since the shift closing, so the count is one message from there
    // and two from the day. The notice is therefore at index 2.
    ASSERT_EQ(roteiro.Mensagens.size(), 3);
    EXPECT_EQ(roteiro.Mensagens[2], QStringLiteral("Fechamento do dia|Fechamento financeiro confirmado."));
    EXPECT_FALSE(Caixa.EstadoDia().Aberto);
    const TFechamentoDia fechamento = Caixa.UltimoFechamentoDia();
    // The stored closing points to the day opened at the start of the test.
    EXPECT_EQ(fechamento.IDAbertura, dia.ID);
    EXPECT_EQ(fechamento.Impressao, QStringLiteral("IMPRESSA"));
    EXPECT_TRUE(fechamento.Relatorio.contains(QStringLiteral("Vendas concluidas: 3\r\n")));
    // Label, padding and amount take 18 + 24 + 6 = 48 columns, so a change in the report's width
    // shows up here.
    EXPECT_TRUE(fechamento.Relatorio.contains(QStringLiteral("Saldo do movimento") + QString(24, u' ') +
                                              QStringLiteral("160,00\r\n")));
    // The shift is already closed when the day closes, and the report gives 0 for both supervisor
    // and shift.
    EXPECT_TRUE(fechamento.Relatorio.contains(QStringLiteral("Operador: 7 Supervisor: 0 Turno: 0\r\n")));
    // The expected bytes are built from the stored report, so the paper must carry the same text
    // as the database, framed by the printer commands and with LF line ends.
    const QByteArray via = InicioEpson() + Hex("1B 21 00") + Hex("1B 61 00") + SemCR(fechamento.Relatorio) + "\n" +
                           InicioEpson() + Hex("1D 56 00");
    EXPECT_EQ(ParaHex(Impresso()), ParaHex(via));
    // Every scripted window must have been used, and the whole day must have left nothing in the
    // log.
    EXPECT_TRUE(roteiro.Concluido());
    EXPECT_TRUE(Logs.isEmpty()) << Logs.join(u'\n').toStdString();
}

} // namespace
} // namespace Kestro::PDV::Caixa::Teste
