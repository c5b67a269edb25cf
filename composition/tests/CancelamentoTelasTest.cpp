// The checkout's cancellation screens over the composition's real ports: the
// central module on a migrated database, the NFC-e authorised and cancelled
// at the SEFAZ simulator, the receipt on a TCP capture printer, the screens
// offscreen as the operator drives them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include "cancellation/screens/TelaCancelamentoEdicao.h"
#include "cancellation/screens/TelaCancelamentoVenda.h"
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"
#include "composition/CancelamentoComercialVenda.h"
#include "composition/InicializacaoConexaoPDV.h"
#include "composition/tests/ModuloFiscalTeste.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/janelas/JanelasTeste.h"
#include "testsupport/janelas/RoteiroTeclado.h"

using namespace Kestro;
using namespace Kestro::PDV;
using namespace Kestro::PDV::Composicao;
using Kestro::Mensagens::Teste::AoAbrir;
using Kestro::Mensagens::Teste::SalvarCaptura;
using Kestro::PDV::Cancelamento::TFrmCancelamentoEdicao;
using Kestro::PDV::Cancelamento::TFrmCancelamentoVenda;
using Kestro::PDV::Composicao::Teste::TModuloFiscal;
using Vendas::TEstadoPagamento;
using Vendas::TEstadoVenda;
using Vendas::TMeioPagamentoVenda;

namespace {

// A module whose supervisor authorises, with the screens' regional settings.
struct TModuloCancelamento : TModuloFiscal {
    TModuloCancelamento() {
        Kestro::Mensagens::Teste::UsarRegionalBrasil();
        SupervisorAutoriza = true;
    }
    // A sale in payment of 30.00 with an approved cash payment of `dinheiro` and the other payments given.
    Vendas::TDadosVenda VendaComDinheiro(const char* dinheiro, const QList<Vendas::TPagamentoVenda>& outros = {}) {
        const Vendas::TDadosVenda v = VendaEmPagamento(outros);
        Vendas::TServicoVendas& s = PDV->VendasComerciais();
        const QString p = QStringLiteral("D") + v.ID.right(35);
        s.CriarPagamento(v.ID, QStringLiteral("CRIAR-") + p,
                         Vendas::Teste::Pagamento(p, TMeioPagamentoVenda::mpDinheiro, dinheiro));
        s.IniciarProcessamentoPagamento(v.ID, QStringLiteral("INICIAR-") + p, p);
        return s.AtualizarPagamento(v.ID, QStringLiteral("APROVAR-") + p, p, TEstadoPagamento::epAprovado, QString(),
                                    QString());
    }
    bool Abrir(const QString& venda) { return AbrirCancelamentoVenda(*PDV, *Conexao.Modulo, venda); }
    // The cash records the history reads its terminal from, and a concluded
    // non-fiscal sale of 30.00 paid in cash for it to list.
    Vendas::TDadosVenda VendaDoHistorico() {
        Conexao.Config.Config->PDV().SetNumeroTerminal(7);
        PDV->ConfigurarCaixaETurno(
            DependenciasDoCaixa(*PDV, *Conexao.Modulo, *Conexao.Config.Config, {}),
            DependenciasDoTurno(*PDV, *Conexao.Modulo, [] { return QDateTime::currentDateTime(); }));
        const Vendas::TDadosVenda paga = VendaComDinheiro("30.00");
        return PDV->VendasComerciais().ConcluirNaoFiscal(paga.ID, QStringLiteral("FIM-") + paga.ID);
    }
};

QString Coluna(QTreeWidget* lista, int linha, int coluna) {
    const QTreeWidgetItem* i = lista->topLevelItem(linha);
    return i ? i->text(coluna) : QStringLiteral("<sem linha>");
}

} // namespace

// The texts of the window's payment list and fiscal status, one table each.
TEST(CancelamentoTelas, TextosDaJanelaDeCancelamento) {
    using namespace Kestro::PDV::Cancelamento;
    const struct {
        TMeioPagamentoVenda Meio;
        const char* Texto;
    } Meios[] = {{TMeioPagamentoVenda::mpDinheiro, "Dinheiro"},
                 {TMeioPagamentoVenda::mpPixManual, "Pix manual"},
                 {TMeioPagamentoVenda::mpSiTef, "SiTef"},
                 {TMeioPagamentoVenda::mpPOS, "POS"},
                 {TMeioPagamentoVenda::mpOutros, "Outros"},
                 {TMeioPagamentoVenda::mpCheque, "Cheque"},
                 {TMeioPagamentoVenda::mpAlimentacao, "Vale-alimentacao"},
                 {TMeioPagamentoVenda::mpCrediario, "Crediario"},
                 {TMeioPagamentoVenda::mpCreditoManual, "Credito manual"},
                 {TMeioPagamentoVenda::mpDebitoManual, "Debito manual"}};
    for (const auto& m : Meios)
        EXPECT_EQ(TextoMeioCancelamento(m.Meio), QString::fromLatin1(m.Texto));
    EXPECT_EQ(TextoMeioEdicao(TMeioPagamentoVenda::mpOutros), QStringLiteral("Outro"));
    const struct {
        TEstadoPagamento Estado;
        const char* Texto;
    } Estados[] = {{TEstadoPagamento::epCriado, "Nao iniciado"},
                   {TEstadoPagamento::epEmProcessamento, "Em processamento"},
                   {TEstadoPagamento::epResultadoDesconhecido, "Resultado desconhecido"},
                   {TEstadoPagamento::epAprovado, "Aprovado"},
                   {TEstadoPagamento::epRecusado, "Recusado"},
                   {TEstadoPagamento::epCancelamentoPendente, "Estorno pendente"},
                   {TEstadoPagamento::epCancelado, "Estornado"}};
    for (const auto& e : Estados)
        EXPECT_EQ(TextoEstadoPagamentoCancelamento(e.Estado), QString::fromLatin1(e.Texto));

    Vendas::TDadosVenda venda;
    venda.Estado = TEstadoVenda::evConcluida;
    const struct {
        TEstadoVenda Venda;
        const char* Pedido; // nullptr: no order
        const char* Texto;
    } Status[] = {
        {TEstadoVenda::evCancelada, "CONFIRMADO",
         "Cancelamento concluido. Os dados e comprovantes permanecem no historico."},
        {TEstadoVenda::evConcluida, nullptr,
         "Confira a nota e informe a justificativa. Cancelar NFC-e tambem autoriza o registro das devolucoes no caixa. "
         "Efetue a devolucao dos pagamentos manuais. SiTef sera estornado antes do envio fiscal."},
        {TEstadoVenda::evConcluida, "CONFIRMADO",
         "Cancelamento fiscal confirmado. Se houver valor a devolver, registre a devolucao abaixo."},
        {TEstadoVenda::evConcluida, "REJEITADO",
         "Cancelamento fiscal rejeitado. O retorno exige analise; pagamentos preservados."},
        {TEstadoVenda::evConcluida, "DESCONHECIDO",
         "Fiscal: DESCONHECIDO. Use Continuar cancelamento. Resultado incerto nao autoriza repetir devolucao."},
    };
    for (const auto& s : Status) {
        venda.Estado = s.Venda;
        TPedidoFiscal pedido;
        if (s.Pedido) {
            pedido.ID = QStringLiteral("P");
            pedido.Estado = QString::fromLatin1(s.Pedido);
        }
        EXPECT_EQ(TextoStatusFiscal(venda, pedido), QString::fromLatin1(s.Texto)) << (s.Pedido ? s.Pedido : "-");
    }
}

// Which screen a sale opens, and the operator it needs.
TEST(CancelamentoTelas, RoteamentoPorSituacaoDaVenda) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda;
    Kestro::Teste::TSimuladorSefaz sefaz;
    TModuloCancelamento t;
    const QString url = t.UrlSimulador(sefaz);
    const QString aberta = t.VendaEmPagamento({}).ID;

    t.Operador = 0;
    EXPECT_RECUSA((void)t.Abrir(aberta), Vendas::EVenda, "Identifique o operador antes de cancelar a venda");
    EXPECT_RECUSA((void)AbrirHistoricoCancelamento(*t.PDV, *t.Conexao.Modulo), Vendas::EVenda,
                  "Identifique o operador antes de consultar vendas");
    t.Operador = 5;

    QString resumo;
    bool semRecebimentos = false;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        resumo = e->Resumo->text();
        semRecebimentos = e->lblSemRecebimentos->isVisible();
        e->Fechar();
    });
    EXPECT_FALSE(t.Abrir(aberta));
    EXPECT_EQ(resumo, QStringLiteral("   Cupom em andamento   |   Caixa 007"));
    EXPECT_TRUE(semRecebimentos);

    const QString fiscal = t.VendaNFCeAutorizada(url, "40.00", 0);
    const Fiscal::TDocumentoFiscal documento = t.PDV->DocumentoPrincipalNFCeComercial(fiscal);
    QString cabecalho;
    AoAbrir<TFrmCancelamentoVenda>([&](TFrmCancelamentoVenda* j) {
        cabecalho = j->FResumo->text();
        // The whole grid, "Valor a devolver" included, is read without scrolling sideways.
        const QHeaderView* h = j->Pagamentos->header();
        EXPECT_LE(h->length(), j->Pagamentos->viewport()->width())
            << h->length() << " > " << j->Pagamentos->viewport()->width();
        EXPECT_GE(h->sectionSize(3), h->fontMetrics().horizontalAdvance(QStringLiteral("Valor a devolver")));
        j->FecharClick();
    });
    EXPECT_FALSE(t.Abrir(fiscal));
    EXPECT_TRUE(cabecalho.startsWith(
        QStringLiteral("NFC-e %1 / serie %2 | Venda de ").arg(documento.Numero).arg(documento.Serie)))
        << cabecalho.toStdString();
}

// An NFC-e sale paid in cash cancelled from the window in one click: the
// justification checked before the supervisor, the order requested and
// confirmed at the simulator, the cash refunded with the action's proof, the
// sale cancelled; closing answers mrOk.
TEST(CancelamentoTelas, JanelaCancelaNFCeEDevolveDinheiroNoMesmoClique) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda(20000);
    Kestro::Teste::TSimuladorSefaz sefaz;
    Impressao::Teste::TImpressoraTcpTeste periferico;
    TModuloCancelamento t;
    const QString url = t.UrlSimulador(sefaz);
    t.ImprimirDANFEEm(periferico);
    const QString venda = t.VendaNFCeAutorizada(url, "50.00", 0);
    const QString dinheiro = QStringLiteral("D") + venda.right(35);

    QStringList passos;
    int resultado = -1;
    AoAbrir<TFrmCancelamentoVenda>([&](TFrmCancelamentoVenda* j) {
        passos << j->StatusFiscal->text().left(40);
        passos << Coluna(j->Pagamentos, 0, 0) + "|" + Coluna(j->Pagamentos, 0, 1) + "|" + Coluna(j->Pagamentos, 0, 2);
        EXPECT_TRUE(j->Iniciar->isVisible() && j->Iniciar->isEnabled());
        EXPECT_FALSE(j->Manual->isVisible());
        j->Justificativa->setPlainText(QStringLiteral("  quatorze cars  ")); // 14 after trimming
        j->IniciarClick();
        passos << j->ResultadoOperacao->text();
        passos << QString::number(t.SupervisorPerguntado);
        j->Justificativa->setPlainText(QStringLiteral("Cliente desistiu da compra no caixa"));
        j->IniciarClick();
        passos << j->ResultadoOperacao->text();
        passos << j->StatusFiscal->text().section(u'\n', 0, 0);
        passos << Coluna(j->Pagamentos, 0, 2) + "|" + Coluna(j->Pagamentos, 0, 3);
        SalvarCaptura(*j, QStringLiteral("cancelamento-venda-nfce.png"));
        j->FecharClick();
        resultado = j->ModalResultado();
    });
    EXPECT_TRUE(t.Abrir(venda));
    ASSERT_EQ(passos.size(), 7);
    EXPECT_EQ(passos[0], QStringLiteral("Confira a nota e informe a justificativa"));
    EXPECT_EQ(passos[1], QStringLiteral("Dinheiro|R$ 50,00|Aprovado"));
    EXPECT_EQ(passos[2], QStringLiteral("Justificativa obrigatoria: preencha 15 a 255 caracteres."));
    EXPECT_EQ(passos[3], QStringLiteral("0")); // refused before the supervisor
    EXPECT_EQ(passos[4], QStringLiteral("Cancelamento concluido."));
    EXPECT_EQ(passos[5], QStringLiteral("Cancelamento concluido. Os dados e comprovantes permanecem no historico."));
    EXPECT_EQ(passos[6], QStringLiteral("Estornado|R$ 40,00")); // 50.00 less the change of 10.00
    EXPECT_EQ(resultado, Mensagens::mrOk);
    EXPECT_EQ(t.SupervisorPerguntado, 1);
    EXPECT_EQ(t.PDV->VendasComerciais().Recuperar(venda).Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(t.PDV->CarregarEstornoManualComercial(venda, dinheiro).Comprovante,
              QStringLiteral("Baixa local autorizada na acao Cancelar NFC-e"));
    EXPECT_EQ(sefaz.Comando(QStringLiteral("requisicoes=evento")).mid(3).toInt(), 1);
    ASSERT_TRUE(periferico.AguardarSilencio());
    EXPECT_EQ(periferico.Conexoes(), 1); // the cancellation receipt, once
}

// The edit screen over an open sale: the change table, the net amount, the
// proof, the outside change, a one-character reason, and a rerun after a
// SiTef reversal failed halfway that skips the cash already undone.
TEST(CancelamentoTelas, EdicaoConfereTrocoProvaEMudancasDaVenda) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda;
    TModuloCancelamento t;
    const Vendas::TDadosVenda venda = t.VendaComDinheiro("10.00");

    QStringList passos;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        ASSERT_EQ(e->Linhas().size(), 1);
        const TFrmCancelamentoEdicao::TLinha& l = e->Linhas()[0];
        e->Motivo->setPlainText(QStringLiteral("x"));
        for (const char* troco : {"0,005", "-1,00", "10,01", "abc"}) {
            l.Troco->setText(QString::fromLatin1(troco));
            e->Executar();
            passos << QString::fromLatin1(troco) + "=" + e->Resultado->text();
        }
        l.Troco->setText(QStringLiteral("2,00"));
        passos << l.Liquido->text();
        e->Executar();
        passos << e->Resultado->text();
        l.Prova->setText(QStringLiteral("Recibo 12"));
        e->Executar();
        passos << e->Resultado->text();
        e->Conferido->setChecked(true);
        // Another payment is created on the sale meanwhile.
        (void)t.PDV->VendasComerciais().CriarPagamento(
            venda.ID, QStringLiteral("CRIAR-OUTRO"),
            Vendas::Teste::Pagamento(QStringLiteral("OUTRO-1"), TMeioPagamentoVenda::mpDinheiro, "5.00"));
        e->Executar();
        passos << e->Resultado->text();
        passos << QString::number(t.SupervisorPerguntado);
        e->Fechar();
    });
    EXPECT_FALSE(t.Abrir(venda.ID));
    const QString troco = QStringLiteral(
        "Troco obrigatorio e valido: informe 0,00 se nao entregue, em centavos e dentro do valor recebido.");
    ASSERT_EQ(passos.size(), 9);
    EXPECT_EQ(passos[0], "0,005=" + troco);
    EXPECT_EQ(passos[1], "-1,00=" + troco);
    EXPECT_EQ(passos[2], "10,01=" + troco);
    EXPECT_EQ(passos[3], "abc=" + troco);
    EXPECT_EQ(passos[4], QStringLiteral("Valor devolvido: R$ 8,00"));
    EXPECT_EQ(passos[5],
              QStringLiteral("Comprovacao obrigatoria para Dinheiro de R$ 10,00: preencha 3 a 255 caracteres."));
    EXPECT_EQ(passos[6], QStringLiteral("Confirmacao obrigatoria: confira os dados e marque a caixa de confirmacao."));
    EXPECT_EQ(passos[7], QStringLiteral("A venda mudou; reabra o cancelamento para conferir os dados"));
    EXPECT_EQ(passos[8], QStringLiteral("1"));
}

TEST(CancelamentoTelas, EdicaoTrocoForaDoDinheiroESiTefIncerto) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda;
    TModuloCancelamento t;
    // POS takes no change.
    Vendas::TPagamentoVenda pos =
        Vendas::Teste::Pagamento(QStringLiteral("POS-1"), TMeioPagamentoVenda::mpPOS, "10.00");
    Vendas::TDadosVenda venda = t.VendaEmPagamento({});
    Vendas::TServicoVendas& s = t.PDV->VendasComerciais();
    s.CriarPagamento(venda.ID, QStringLiteral("CRIAR-POS"), pos);
    s.IniciarProcessamentoPagamento(venda.ID, QStringLiteral("INICIAR-POS"), pos.ID);
    (void)s.AtualizarPagamento(venda.ID, QStringLiteral("APROVAR-POS"), pos.ID, TEstadoPagamento::epAprovado,
                               QStringLiteral("AUT-1"), QString());
    QString recusa;
    bool trocoDesabilitado = false;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        const TFrmCancelamentoEdicao::TLinha& l = e->Linhas().value(0);
        trocoDesabilitado = l.Troco && !l.Troco->isEnabled();
        e->Motivo->setPlainText(QStringLiteral("Desistencia"));
        l.Troco->setText(QStringLiteral("1,00"));
        l.Prova->setText(QStringLiteral("Estorno na maquininha"));
        e->Conferido->setChecked(true);
        e->Executar();
        recusa = e->Resultado->text();
        // With 0,00 it is undone and the sale cancelled.
        l.Troco->setText(QStringLiteral("0,00"));
        e->Executar();
    });
    EXPECT_TRUE(t.Abrir(venda.ID));
    EXPECT_TRUE(trocoDesabilitado);
    EXPECT_EQ(recusa,
              QStringLiteral(
                  "Troco obrigatorio e valido: informe 0,00 se nao entregue, em centavos e dentro do valor recebido."));
    venda = s.Recuperar(venda.ID);
    EXPECT_EQ(venda.Estado, TEstadoVenda::evCancelada);
    EXPECT_EQ(venda.Pagamentos.value(0).Estado, TEstadoPagamento::epCancelado);

    // A SiTef payment whose outcome is unknown blocks the cancellation.
    Vendas::TPagamentoVenda sitef =
        Vendas::Teste::Pagamento(QStringLiteral("S-1"), TMeioPagamentoVenda::mpSiTef, "10.00");
    const Vendas::TDadosVenda outra = t.VendaEmPagamento({});
    s.CriarPagamento(outra.ID, QStringLiteral("CRIAR-S"), sitef);
    s.IniciarProcessamentoPagamento(outra.ID, QStringLiteral("INICIAR-S"), sitef.ID);
    (void)s.AtualizarPagamento(outra.ID, QStringLiteral("INCERTO-S"), sitef.ID,
                               TEstadoPagamento::epResultadoDesconhecido, QString(), QString());
    QString incerto;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        e->Motivo->setPlainText(QStringLiteral("Desistencia"));
        e->Conferido->setChecked(true);
        e->Executar();
        incerto = e->Resultado->text();
        e->Fechar();
    });
    EXPECT_FALSE(t.Abrir(outra.ID));
    EXPECT_EQ(incerto, QStringLiteral("Pagamento SiTef incerto: concilie na tela de pagamentos antes de cancelar"));
}

// Cash and an approved SiTef payment: the first click undoes the cash and
// stops at the reversal (refused: the sale is not the one selected at the
// checkout); the second skips the cash already cancelled and stops at the
// same place, nothing undone twice.
TEST(CancelamentoTelas, EdicaoRepetidaAposEstornoFalharPulaPagamentosCancelados) {
    Kestro::Mensagens::Teste::TGuardaDialogos guarda;
    TModuloCancelamento t;
    const Vendas::TDadosVenda venda = t.VendaComDinheiro("10.00");
    Vendas::TServicoVendas& s = t.PDV->VendasComerciais();
    s.CriarPagamento(venda.ID, QStringLiteral("CRIAR-S2"),
                     Vendas::Teste::Pagamento(QStringLiteral("S-2"), TMeioPagamentoVenda::mpSiTef, "20.00"));
    s.IniciarProcessamentoPagamento(venda.ID, QStringLiteral("INICIAR-S2"), QStringLiteral("S-2"));
    (void)s.AtualizarPagamento(venda.ID, QStringLiteral("APROVAR-S2"), QStringLiteral("S-2"),
                               TEstadoPagamento::epAprovado, QStringLiteral("NSU-1"), QString());
    QStringList resultados;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        e->Motivo->setPlainText(QStringLiteral("Cliente desistiu"));
        for (const TFrmCancelamentoEdicao::TLinha& l : e->Linhas())
            if (l.Prova) l.Prova->setText(QStringLiteral("Devolvido na mao"));
        e->Conferido->setChecked(true);
        e->Executar();
        resultados << e->Resultado->text();
        e->Executar();
        resultados << e->Resultado->text();
        e->Fechar();
    });
    EXPECT_FALSE(t.Abrir(venda.ID));
    EXPECT_EQ(resultados, QStringList({QStringLiteral("Selecione a venda do estorno"),
                                       QStringLiteral("Selecione a venda do estorno")}));
    const Vendas::TDadosVenda depois = t.PDV->VendasComerciais().Recuperar(venda.ID);
    EXPECT_EQ(depois.Estado, TEstadoVenda::evEmPagamento);
    for (const Vendas::TPagamentoVenda& p : depois.Pagamentos)
        EXPECT_EQ(p.Estado, p.Meio == TMeioPagamentoVenda::mpSiTef ? TEstadoPagamento::epAprovado
                                                                   : TEstadoPagamento::epCancelado);
    EXPECT_EQ(
        t.Texto(QStringLiteral("select count(*) from TB_PDV_COMANDO where CHAVE starting with 'DESFAZER_MANUAL:'")),
        QStringLiteral("1"));
}

// A sale in progress paid by card: from the reason, Tab goes straight to the
// check box (the list of payments is no stop of its own), and the check box
// shows its focus.
TEST(CancelamentoTelas, EdicaoComCartaoTabDoMotivoChegaAConfirmacao) {
    using namespace Kestro::Mensagens::Teste;
    TGuardaDialogos guarda;
    TModuloCancelamento t;
    const Vendas::TDadosVenda venda = t.VendaEmPagamento(
        {Vendas::Teste::Pagamento(QStringLiteral("CARTAO-1"), TMeioPagamentoVenda::mpSiTef, "30.00")});
    QStringList paradas;
    AoAbrir<TFrmCancelamentoEdicao>([&](TFrmCancelamentoEdicao* e) {
        e->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(e));
        QApplication::setActiveWindow(e);
        for (QWidget* w : ParadasDeTab(e->Motivo, 3))
            paradas << w->objectName();
        e->Fechar();
    });
    EXPECT_FALSE(t.Abrir(venda.ID));
    ASSERT_GE(paradas.size(), 2);
    EXPECT_EQ(paradas[0], QStringLiteral("Motivo"));
    EXPECT_EQ(paradas[1], QStringLiteral("Conferido"));
}

// The history by keys: the end date's year raised (a period over a year),
// a concluded sale opened and left with "Voltar": the reload that follows
// refuses the period on the window, which stays open with no stale list;
// the program goes on.
TEST(CancelamentoTelas, HistoricoRecusaPeriodoAoVoltarDaVendaAberta) {
    using namespace Kestro::Mensagens::Teste;
    using Kestro::PDV::Cancelamento::TFrmHistoricoCancelamentoVenda;
    TGuardaDialogos guarda(20000);
    TModuloCancelamento t;
    const Vendas::TDadosVenda paga = t.VendaDoHistorico();

    QString resumo;
    bool resumoVermelho = false;
    int linhas = -1;
    TRoteiroTeclado r(QStringLiteral("historico-periodo"));
    r.Em(QStringLiteral("Histórico de cancelamentos"), [](QWidget*) {
        // Day, month and year of the start, day and month of the end: its year goes up.
        for (int i = 0; i < 5; ++i)
            Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Up);
        // Past "Buscar" to the list (still the week's), its sale, then "Abrir venda".
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Down);
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Tab);
        Pressionar(Qt::Key_Return);
    });
    r.Em(QStringLiteral("Cancelar venda em andamento"), [](QWidget*) { Pressionar(Qt::Key_Escape); });
    r.Quando(
        QStringLiteral("historico recarregado"),
        [] {
            auto* h = qobject_cast<TFrmHistoricoCancelamentoVenda*>(QApplication::activeWindow());
            return h && h->FResumo->property("erro").toBool();
        },
        [&](QWidget* janela) {
            auto* h = static_cast<TFrmHistoricoCancelamentoVenda*>(janela);
            resumo = h->FResumo->text();
            resumoVermelho = h->FResumo->palette().color(QPalette::WindowText) == QColor(Qt::red);
            linhas = h->FLista->topLevelItemCount();
            Pressionar(Qt::Key_Escape);
        });
    bool alterou = true;
    QTimer::singleShot(0, [&] { alterou = AbrirHistoricoCancelamento(*t.PDV, *t.Conexao.Modulo); });
    EXPECT_TRUE(r.Executar()) << r.Executados().join(u'\n').toStdString();
    EXPECT_FALSE(alterou);
    EXPECT_EQ(resumo, QStringLiteral("Informe terminal e periodo validos, de ate um ano"));
    EXPECT_TRUE(resumoVermelho);
    EXPECT_EQ(linhas, 0);
    EXPECT_EQ(t.PDV->VendasComerciais().Recuperar(paga.ID).Estado, TEstadoVenda::evConcluida);
}

// The history shows a sale's time as the DANFE prints it, on the issuing
// state's clock, whatever zone the computer runs in (each a child process
// with its own database): a sale stored at 22:00:03 UTC of yesterday reads
// 19:00:03 in an SP shop and 18:00:03 in an AM one.
TEST(CancelamentoTelas, HistoricoMostraAHoraNoRelogioDaUFEmissora) {
    if (Kestro::Teste::RodarEmCadaFusoDoComputador()) return;
    using Kestro::PDV::Cancelamento::TFrmHistoricoCancelamentoVenda;
    Kestro::Mensagens::Teste::TGuardaDialogos guarda;
    TModuloCancelamento t;
    const Vendas::TDadosVenda paga = t.VendaDoHistorico();
    const QDateTime instante(QDateTime::currentDateTimeUtc().date().addDays(-1), QTime(22, 0, 3), Qt::UTC);
    {
        BancoDados::TConexao c = t.Conexao.Banco.Conectar();
        BancoDados::TTransacao tx = c.IniciarTransacao();
        // Stored as the program stores it: this computer's time of the moment.
        tx.Executar(QStringLiteral("update TB_PDV_VENDA set CRIADA_EM = :M where ID = :V"),
                    {{"M", instante.toLocalTime()}, {"V", paga.ID}});
        tx.Confirmar();
    }
    const QString dia = instante.date().toString(QStringLiteral("dd/MM/yyyy"));
    for (const auto& [uf, hora] : {std::pair{"SP", "19:00:03"}, std::pair{"AM", "18:00:03"}}) {
        t.Sql(QStringLiteral("update TB_EMPRESA set UF = '%1'").arg(QLatin1String(uf)));
        QString mostrada;
        Kestro::Mensagens::Teste::AoAbrir<TFrmHistoricoCancelamentoVenda>([&](TFrmHistoricoCancelamentoVenda* h) {
            mostrada = h->FLista->topLevelItemCount() > 0 ? h->FLista->topLevelItem(0)->text(0) : QString();
            h->Fechar();
        });
        (void)AbrirHistoricoCancelamento(*t.PDV, *t.Conexao.Modulo);
        EXPECT_EQ(mostrada, dia + u' ' + QLatin1String(hora))
            << uf << " em " << Kestro::Teste::ZonaDoFilho().toStdString();
    }
}
