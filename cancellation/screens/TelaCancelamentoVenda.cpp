/*
 * Runs the dialog that cancels an NFC-e sale. Recarregar reads the sale and its order through the
 * port into FModelo and FPedido, fills the widgets, and AtualizarAcoes then decides which buttons
 * can be used. Click handlers check their input first, ask for the supervisor next and only then
 * pass their work to Operacao, which blocks re-entry and reloads afterwards. FProcessando marks a
 * running action, FCarregando marks text and selection changes made by the code itself, and
 * FValido tells whether the last load finished. The buttons for starting, continuing and
 * confirming a manual refund all end in ProcessarPedido.
 */
#include "cancellation/screens/TelaCancelamentoVenda.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "cancellation/screens/TelaComum.h"
#include "foundation/core/Excecao.h"
#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"
#include "foundation/log/AoSair.h"
#include "foundation/messages/Tipos.h"

namespace Kestro::PDV::Cancelamento {

using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TEstadoVenda;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

namespace {

// Proof stored for the manual refunds that ProcessarPedido confirms by itself. A refund confirmed
// through ManualClick carries the text typed by the operator instead.
const QString ProvaCancelarNFCe = QStringLiteral("Baixa local autorizada na acao Cancelar NFC-e");

// With autoDefault off, Enter pressed in a field such as the proof line does not click one of
// these buttons in a dialog.
QPushButton* Botao(QWidget* dono, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, dono);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    return b;
}

} // namespace

// The switch has no default, so a compiler can warn when a new means is not listed. The return
// after it covers a value outside the enumeration.
QString TextoMeioCancelamento(TMeioPagamentoVenda meio) {
    switch (meio) {
    case TMeioPagamentoVenda::mpDinheiro: return QStringLiteral("Dinheiro");
    case TMeioPagamentoVenda::mpPixManual: return QStringLiteral("Pix manual");
    case TMeioPagamentoVenda::mpSiTef: return QStringLiteral("SiTef");
    case TMeioPagamentoVenda::mpPOS: return QStringLiteral("POS");
    case TMeioPagamentoVenda::mpOutros: return QStringLiteral("Outros");
    case TMeioPagamentoVenda::mpCheque: return QStringLiteral("Cheque");
    case TMeioPagamentoVenda::mpAlimentacao: return QStringLiteral("Vale-alimentacao");
    case TMeioPagamentoVenda::mpCrediario: return QStringLiteral("Crediario");
    case TMeioPagamentoVenda::mpCreditoManual: return QStringLiteral("Credito manual");
    case TMeioPagamentoVenda::mpDebitoManual: return QStringLiteral("Debito manual");
    }
    return QStringLiteral("Outros");
}

// A value outside the enumeration gives an empty text, so its cell in the list stays blank.
QString TextoEstadoPagamentoCancelamento(TEstadoPagamento estado) {
    switch (estado) {
    case TEstadoPagamento::epCriado: return QStringLiteral("Nao iniciado");
    case TEstadoPagamento::epEmProcessamento: return QStringLiteral("Em processamento");
    case TEstadoPagamento::epResultadoDesconhecido: return QStringLiteral("Resultado desconhecido");
    case TEstadoPagamento::epAprovado: return QStringLiteral("Aprovado");
    case TEstadoPagamento::epRecusado: return QStringLiteral("Recusado");
    case TEstadoPagamento::epCancelamentoPendente: return QStringLiteral("Estorno pendente");
    case TEstadoPagamento::epCancelado: return QStringLiteral("Estornado");
    }
    return {};
}

// The order of the tests matters: a cancelled sale wins over whatever its order says, and the
// order's state is only looked at once an order is known to exist.
QString TextoStatusFiscal(const TDadosVenda& venda, const TPedidoFiscal& pedido) {
    if (venda.Estado == TEstadoVenda::evCancelada)
        return QStringLiteral("Cancelamento concluido. Os dados e comprovantes permanecem no historico.");
    if (pedido.ID.isEmpty())
        return QStringLiteral("Confira a nota e informe a justificativa. Cancelar NFC-e tambem autoriza o registro "
                              "das devolucoes no caixa. Efetue a devolucao dos pagamentos manuais. SiTef sera "
                              "estornado antes do envio fiscal.");
    if (pedido.Estado == QLatin1String("CONFIRMADO"))
        return QStringLiteral(
            "Cancelamento fiscal confirmado. Se houver valor a devolver, registre a devolucao abaixo.");
    if (pedido.Estado == QLatin1String("REJEITADO"))
        return QStringLiteral("Cancelamento fiscal rejeitado. O retorno exige analise; pagamentos preservados.");
    // Any other state is shown exactly as stored, after "Fiscal: ", so a state unknown to this
    // function still reaches the operator.
    return QStringLiteral("Fiscal: ") + pedido.Estado +
           QStringLiteral(". Use Continuar cancelamento. Resultado incerto nao autoriza repetir devolucao.");
}

// Builds the widgets, connects them and ends with the first load. Signals are connected before all
// widgets exist, so the creation order below matters to the handlers.
TFrmCancelamentoVenda::TFrmCancelamentoVenda(QWidget* dono, const QString& venda,
                                             std::shared_ptr<ITelaCancelamentoVenda> porta,
                                             const QString& identificacaoNota)
    : TFrmBasicoBranco(dono), FPorta(std::move(porta)), FVendaID(venda.trimmed()),
      FIdentificacaoNota(identificacaoNota) {
    // The identity was trimmed in the initializer list, so one made only of spaces is refused here
    // as well.
    if (!FPorta || FVendaID.isEmpty()) throw EArgumentException(QStringLiteral("Venda e porta do cancelamento"));
    setObjectName(QStringLiteral("FrmCancelamentoVenda"));
    lblDescricaoTela->setText(QStringLiteral("Cancelamento da venda"));
    setWindowTitle(lblDescricaoTela->text());
    // The base form's cancel button serves as Fechar, so its click arrives through
    // btnCancelarClick. The base confirm button is hidden because this screen has its own action
    // buttons.
    FFechar = btnCancelar;
    FFechar->setObjectName(QStringLiteral("Fechar"));
    FFechar->setText(QStringLiteral("Fechar"));
    btnConfirmar->hide();

    auto* l = new QVBoxLayout(tbsDados);
    DefinirSubtitulo(QStringLiteral("Confira a situação fiscal e financeira antes de processar."));
    FResumo = new QLabel(tbsDados);
    FResumo->setObjectName(QStringLiteral("FResumo"));
    QFont negrito = FResumo->font();
    negrito.setBold(true);
    FResumo->setFont(negrito);
    l->addWidget(FResumo);
    StatusFiscal = new QLabel(tbsDados);
    StatusFiscal->setObjectName(QStringLiteral("StatusFiscal"));
    StatusFiscal->setWordWrap(true);
    l->addWidget(StatusFiscal);
    l->addWidget(new QLabel(
        QStringLiteral("Justificativa obrigatória para solicitar o cancelamento (15 a 255 caracteres):"), tbsDados));
    Justificativa = new QPlainTextEdit(tbsDados);
    Justificativa->setObjectName(QStringLiteral("Justificativa"));
    Justificativa->setMaximumHeight(70);
    // Cutting the text calls setPlainText, which fires this handler again: 300 pasted characters
    // become 255, and the nested call finds nothing left to cut. Conferido is tested for null
    // because the checkbox is created further down. Recarregar also writes to this box, so a
    // reload that fills it clears the tick too.
    connect(Justificativa, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = Justificativa->toPlainText();
        if (t.size() > 255) Justificativa->setPlainText(t.left(255));
        if (Conferido) Conferido->setChecked(false); // EditarMotivo
    });
    l->addWidget(Justificativa);

    Pagamentos = new QTreeWidget(tbsDados);
    Pagamentos->setObjectName(QStringLiteral("Pagamentos"));
    Pagamentos->setRootIsDecorated(false);
    Pagamentos->setSelectionBehavior(QAbstractItemView::SelectRows);
    Pagamentos->setSelectionMode(QAbstractItemView::SingleSelection);
    Pagamentos->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Pagamentos->setHeaderLabels({QStringLiteral("Meio"), QStringLiteral("Valor recebido"), QStringLiteral("Situação"),
                                 QStringLiteral("Valor a devolver"), QStringLiteral("Referência original")});
    // The amounts fit beside each other without scrolling; the reference takes what is left.
    Apresentacao::AjustarColunasALargura(Pagamentos->header(), 4);
    Pagamentos->setMinimumHeight(120);
    // Clearing and refilling the list fires this signal as well; Selecao ignores it while
    // FCarregando is set.
    connect(Pagamentos, &QTreeWidget::currentItemChanged, this, [this] { Selecao(); });
    l->addWidget(Pagamentos, 1);

    auto* comprovante = new QHBoxLayout;
    FRotuloComprovante = new QLabel(QStringLiteral("Comprovante da devolução*:"), tbsDados);
    FRotuloComprovante->setObjectName(QStringLiteral("FRotuloComprovante"));
    ComprovanteDevolucao = new QLineEdit(tbsDados);
    ComprovanteDevolucao->setObjectName(QStringLiteral("ComprovanteDevolucao"));
    ComprovanteDevolucao->setMaxLength(255);
    ComprovanteDevolucao->setToolTip(
        QStringLiteral("* Obrigatório ao confirmar devolução manual: 3 a 255 caracteres."));
    ComprovanteDevolucao->setPlaceholderText(ComprovanteDevolucao->toolTip());
    // EditarProva uses Conferido without a null test, so nothing may change this text before the
    // checkbox is created below.
    connect(ComprovanteDevolucao, &QLineEdit::textChanged, this, [this] { EditarProva(); });
    comprovante->addWidget(FRotuloComprovante);
    comprovante->addWidget(ComprovanteDevolucao, 1);
    l->addLayout(comprovante);
    Conferido =
        new QCheckBox(QStringLiteral("Confirmação obrigatória: conferi a ação, o valor e o comprovante."), tbsDados);
    Conferido->setObjectName(QStringLiteral("Conferido"));
    l->addWidget(Conferido);
    ResultadoOperacao = new QLabel(tbsDados);
    ResultadoOperacao->setObjectName(QStringLiteral("ResultadoOperacao"));
    ResultadoOperacao->setWordWrap(true);
    l->addWidget(ResultadoOperacao);

    auto* botoes = new QHBoxLayout;
    Atualizar = Botao(tbsDados, "Atualizar", QStringLiteral("Atualizar"));
    Iniciar = Botao(tbsDados, "Iniciar", QStringLiteral("Cancelar NFC-e"));
    Processar = Botao(tbsDados, "Processar", QStringLiteral("Continuar cancelamento"));
    Manual = Botao(tbsDados, "Manual", QStringLiteral("Confirmar devolucao"));
    SiTef = Botao(tbsDados, "SiTef", QStringLiteral("Estornar cartões SiTef"));
    ViaCliente = Botao(tbsDados, "ViaCliente", QStringLiteral("Via cliente SiTef"));
    // ViaClick reads this tag and passes it to the port as the copy number: 1 for the customer, 2
    // for the shop.
    ViaCliente->setProperty("tag", 1);
    ViaLoja = Botao(tbsDados, "ViaLoja", QStringLiteral("Via loja SiTef"));
    ViaLoja->setProperty("tag", 2);
    for (QPushButton* b : {Atualizar, Iniciar, Processar, Manual, SiTef, ViaCliente, ViaLoja})
        botoes->addWidget(b);
    botoes->addStretch(1);
    l->addLayout(botoes);
    connect(Atualizar, &QPushButton::clicked, this, [this] { AtualizarClick(); });
    connect(Iniciar, &QPushButton::clicked, this, [this] { IniciarClick(); });
    connect(Processar, &QPushButton::clicked, this, [this] { ProcessarClick(); });
    connect(Manual, &QPushButton::clicked, this, [this] { ManualClick(); });
    connect(SiTef, &QPushButton::clicked, this, [this] { SiTefClick(); });
    connect(ViaCliente, &QPushButton::clicked, this, [this] { ViaClick(ViaCliente); });
    connect(ViaLoja, &QPushButton::clicked, this, [this] { ViaClick(ViaLoja); });

    Apresentacao::DimensionarJanelaEscalada(this, 880, 640);
    // The first load goes through AtualizarClick and not Recarregar, so an Exception is shown in
    // the dialog, with Atualizar available, instead of leaving the constructor.
    AtualizarClick();
}

// Finds the payment in FModelo by the identity kept in the current row. With no current row, or no
// match, it returns a default payment, so callers must be ready for an empty ID. The result is a
// copy and stays usable after a reload replaces FModelo.
TPagamentoVenda TFrmCancelamentoVenda::Selecionado() const {
    const QTreeWidgetItem* item = Pagamentos->currentItem();
    if (!item) return {};
    const QString id = item->data(0, Qt::UserRole).toString();
    for (const TPagamentoVenda& p : FModelo.Pagamentos)
        if (p.ID == id) return p;
    return {};
}

// Loads everything again and keeps the selected payment. FValido is false from the start and
// becomes true only on the last line, so an exception anywhere between leaves the screen marked as
// not loaded. Exceptions go on to the caller. While an action runs the call does nothing.
void TFrmCancelamentoVenda::Recarregar() {
    if (FProcessando) return;
    const QString lembrado = Selecionado().ID;
    FValido = false;
    FCarregando = true;
    // The destructor runs on success and on failure alike, so FCarregando is always released and
    // the buttons always match the outcome.
    struct TFim {
        TFrmCancelamentoVenda* F;
        ~TFim() {
            F->FCarregando = false;
            Infraestrutura::ExecutarAoSair("tela do cancelamento da venda", [this] {
                if (!F->FValido)
                    F->StatusFiscal->setText(
                        QStringLiteral("Nao foi possivel atualizar os dados. Use Atualizar antes de continuar."));
                const TPagamentoVenda s = F->Selecionado();
                // The editor is tied to the selected payment before its text is filled in.
                // FCarregando goes up again around setText so that EditarProva does not store this
                // text as if it had been typed.
                F->FPagamentoEditor = s.ID;
                F->FCarregando = true;
                F->ComprovanteDevolucao->setText(F->FProvas.value(s.ID));
                F->FCarregando = false;
                F->AtualizarAcoes();
            });
        }
    } fim{this};
    FModelo = FPorta->Venda(FVendaID);
    FPedido = FPorta->Pedido(FVendaID);
    // Runs before any widget is filled. If it throws, the list keeps its old rows, but FValido is
    // still false and the actions are withdrawn.
    ConferirDadosCancelamento(FVendaID, FModelo, FPedido);
    FResumo->setText(FIdentificacaoNota + QStringLiteral(" | Venda de ") +
                     FModelo.CriadaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm")));
    QString status = TextoStatusFiscal(FModelo, FPedido);
    // Once an order exists, its stored justification replaces what is in the box, and
    // AtualizarAcoes makes the box read-only.
    if (!FPedido.ID.isEmpty()) {
        Justificativa->setPlainText(FPedido.Justificativa);
        status += QStringLiteral("\n") + FPorta->Diagnostico(FPedido.ID);
    }
    StatusFiscal->setText(status);
    // The preserved sale is read only when this sale carries a fiscal cancellation identity.
    // Otherwise an empty sale is passed to SituacaoPagamentoOrigem for each row.
    const TDadosVenda origem = FModelo.IDCancelamentoFiscal.isEmpty() ? TDadosVenda() : FPorta->Origem(FVendaID);
    Pagamentos->setUpdatesEnabled(false);
    Pagamentos->clear();
    QTreeWidgetItem* reselecionar = nullptr;
    for (const TPagamentoVenda& p : FModelo.Pagamentos) {
        const TSituacaoPagamentoCancelamento s = SituacaoPagamentoOrigem(origem, p);
        auto* item = new QTreeWidgetItem(Pagamentos);
        item->setText(0, TextoMeioCancelamento(p.Meio));
        item->setText(1, TextoMoeda(p.Valor));
        item->setText(2, s.EncerradoNaOrigem ? QStringLiteral("Ja encerrado na origem")
                                             : TextoEstadoPagamentoCancelamento(p.Estado));
        item->setText(3, s.Devolvivel ? TextoMoeda(s.ValorDevolver) : QString());
        item->setText(4, p.IdentificacaoExterna);
        // This identity links the row to FModelo; Selecionado depends on it.
        item->setData(0, Qt::UserRole, p.ID);
        if (p.ID == lembrado) reselecionar = item;
    }
    Pagamentos->setUpdatesEnabled(true);
    // On the first load, or when the remembered payment is gone, the first row is selected. An
    // empty list leaves no selection.
    if (!reselecionar && Pagamentos->topLevelItemCount() > 0) reselecionar = Pagamentos->topLevelItem(0);
    if (reselecionar) Pagamentos->setCurrentItem(reselecionar);
    FValido = true;
}

// Single place where the action buttons are shown and enabled. The click handlers test isEnabled
// before acting, so what is set here is also their precondition. Call it after any change to the
// model, the selection, FValido or FProcessando.
void TFrmCancelamentoVenda::AtualizarAcoes() {
    const TAcoesCancelamentoVenda a = AcoesCancelamentoVenda(FModelo, FPedido, Selecionado(), FValido, FProcessando);
    const bool existe = !FPedido.ID.isEmpty();
    Atualizar->setEnabled(!FProcessando);
    FFechar->setEnabled(!FProcessando);
    Pagamentos->setEnabled(!FProcessando);
    ComprovanteDevolucao->setEnabled(a.EditarProva);
    Conferido->setEnabled(FValido && !FProcessando);
    ComprovanteDevolucao->setVisible(a.Vinculado);
    FRotuloComprovante->setVisible(a.Vinculado);
    Manual->setVisible(a.Vinculado);
    // On a valid screen without an order, Iniciar takes the place of Atualizar; after a failed
    // load Atualizar is the way to recover.
    Atualizar->setVisible(!FValido || existe);
    // A failed reload leaves nothing to act on but Atualizar.
    Iniciar->setVisible(FValido && !existe);
    Processar->setVisible(a.ExibirContinuar);
    Justificativa->setReadOnly(FProcessando || existe);
    Iniciar->setEnabled(a.Iniciar);
    Processar->setEnabled(a.Continuar);
    Manual->setEnabled(a.ConfirmarManual);
    SiTef->setEnabled(a.EstornarSiTef);
    ViaCliente->setEnabled(a.ReimprimirSiTef);
    ViaLoja->setEnabled(a.ReimprimirSiTef);
    // The SiTef buttons disappear when they cannot be used, whereas Manual can stay visible but
    // disabled.
    ViaCliente->setVisible(a.ReimprimirSiTef);
    ViaLoja->setVisible(a.ReimprimirSiTef);
    SiTef->setVisible(a.EstornarSiTef);
    // Shown together with the SiTef reversal because SiTefClick is the one action that demands the
    // tick.
    Conferido->setVisible(a.EstornarSiTef);
    // Must come after the lines above, since it overrides what they made visible. Atualizar is
    // left out on purpose of the list, as it has to stay reachable.
    if (!FValido)
        for (QWidget* w :
             {static_cast<QWidget*>(Iniciar), static_cast<QWidget*>(Processar), static_cast<QWidget*>(Manual),
              static_cast<QWidget*>(SiTef), static_cast<QWidget*>(ViaCliente), static_cast<QWidget*>(ViaLoja),
              static_cast<QWidget*>(Conferido), static_cast<QWidget*>(ComprovanteDevolucao),
              static_cast<QWidget*>(FRotuloComprovante)})
            w->hide();
}

// Swaps the proof text along with the payment. Text typed for one payment is kept in FProvas, so
// moving to another row and back brings it up again. The tick is cleared because it was given for
// the previous selection.
void TFrmCancelamentoVenda::Selecao() {
    if (FCarregando) return;
    const TPagamentoVenda s = Selecionado();
    FPagamentoEditor = s.ID;
    FCarregando = true;
    ComprovanteDevolucao->setText(FProvas.value(s.ID));
    FCarregando = false;
    Conferido->setChecked(false);
    AtualizarAcoes();
}

// Stores the text under FPagamentoEditor, the payment the field was filled for. Text set by the
// code is not stored, but it still clears the tick.
void TFrmCancelamentoVenda::EditarProva() {
    if (!FCarregando && !FPagamentoEditor.isEmpty()) FProvas.insert(FPagamentoEditor, ComprovanteDevolucao->text());
    Conferido->setChecked(false);
}

void TFrmCancelamentoVenda::Mostrar(const QString& texto, bool erro) {
    MostrarResultado(ResultadoOperacao, texto, erro);
}

// A grant lasts as long as the screen; a refusal is not kept, so the next click asks again.
bool TFrmCancelamentoVenda::Autorizado() {
    if (!FAutorizado) FAutorizado = FPorta->Autorizar();
    return FAutorizado;
}

// Runs the action synchronously and shows its exception as a message. The reload that follows also
// happens after a failure, because the action may have completed some steps before it threw.
void TFrmCancelamentoVenda::Operacao(const std::function<void()>& acao) {
    if (FProcessando) {
        Mostrar(QStringLiteral("Operacao em andamento"), true);
        return;
    }
    FProcessando = true;
    AtualizarAcoes();
    // The action blocks the event loop, so the disabled buttons have to be painted now.
    repaint();
    try {
        acao();
    } catch (const Exception& e) {
        Mostrar(e.Mensagem(), true);
    } catch (const std::exception& e) {
        Mostrar(QString::fromLocal8Bit(e.what()), true);
    }
    // Must be cleared before Recarregar, which returns at once while it is set.
    FProcessando = false;
    Conferido->setChecked(false);
    try {
        Recarregar();
    } catch (const Exception& e) {
        AtualizarAcoes();
        // A load error replaces the message left by the action. After a good reload that message
        // stays, as Recarregar writes to StatusFiscal and not to ResultadoOperacao.
        Mostrar(e.Mensagem(), true);
    }
}

// Uses the justification stored in the order, not the text box, cut to 200 characters: one with
// 230 loses its last 30.
QString TFrmCancelamentoVenda::MotivoSiTef() const { return FPedido.Justificativa.left(200); }

// Hands the port's steps to ProcessarPedidoCancelamento as callbacks and turns the result into a
// message. It must run inside Operacao, with FPedido already holding the order. The sale is read
// again through the first callback instead of being taken from FModelo.
void TFrmCancelamentoVenda::ProcessarPedido() {
    const QString pedido = FPedido.ID;
    const TResultadoCancelamentoVenda r = ProcessarPedidoCancelamento(
        FPedido.Estado, [this] { return FPorta->Venda(FVendaID); },
        [this](const TPagamentoVenda& p) {
            Mostrar(QStringLiteral("Estornando pagamento SiTef antes de cancelar a NFC-e..."), false);
            // Painted directly, since the reversal that follows holds the main thread and the text
            // would not appear in time.
            ResultadoOperacao->repaint();
            FPorta->EstornarSiTef(FVendaID, p.ID, MotivoSiTef());
        },
        [this, pedido] { return FPorta->Processar(pedido); },
        [this](const TPagamentoVenda& p) { (void)FPorta->SolicitarManual(FVendaID, p.ID); },
        [this](const TPagamentoVenda& p) { (void)FPorta->ConfirmarManual(FVendaID, p.ID, ProvaCancelarNFCe); });
    // A printing failure is tested first, so it is the message shown even when payments are still
    // pending; the reloaded list shows those.
    if (!r.ErroImpressao.isEmpty())
        Mostrar(QStringLiteral("Cancelamento fiscal confirmado. Falha ao imprimir: ") + r.ErroImpressao, true);
    else if (r.Situacao == cvFiscalPendente)
        Mostrar(QStringLiteral("Cancelamento fiscal pendente. Confira a situacao acima."), true);
    else if (r.Situacao == cvPagamentosPendentes)
        Mostrar(QStringLiteral("Confira os pagamentos pendentes na tela."), true);
    else
        Mostrar(QStringLiteral("Cancelamento concluido."), false);
}

// Length is counted after trimming, so 14 characters plus spaces are refused. This is checked
// before the supervisor is asked, so nobody authorizes a request that would be turned down.
void TFrmCancelamentoVenda::IniciarClick() {
    if (!Iniciar->isEnabled()) return;
    const QString justificativa = Justificativa->toPlainText().trimmed();
    if (justificativa.size() < 15 || justificativa.size() > 255) {
        if (isVisible()) Justificativa->setFocus();
        Mostrar(QStringLiteral("Justificativa obrigatoria: preencha 15 a 255 caracteres."), true);
        return;
    }
    if (!Autorizado()) return;
    Operacao([this, justificativa] {
        // The new order goes into FPedido first, because ProcessarPedido and MotivoSiTef read it
        // from there.
        FPedido = FPorta->Solicitar(FVendaID, justificativa);
        ProcessarPedido();
    });
}

// Resumes the order already stored, so no justification is checked here.
void TFrmCancelamentoVenda::ProcessarClick() {
    if (!Processar->isEnabled() || !Autorizado()) return;
    Operacao([this] { ProcessarPedido(); });
}

void TFrmCancelamentoVenda::ManualClick() {
    if (!Manual->isEnabled()) return;
    const QString prova = ComprovanteDevolucao->text().trimmed();
    if (prova.size() < 3 || prova.size() > 255) {
        if (isVisible()) ComprovanteDevolucao->setFocus();
        Mostrar(QStringLiteral("Comprovante obrigatorio: preencha 3 a 255 caracteres para confirmar a devolucao."),
                true);
        return;
    }
    if (!Autorizado()) return;
    // Payment and proof are copied into the action, which therefore works on what was selected at
    // the click.
    const TPagamentoVenda pagamento = Selecionado();
    Operacao([this, pagamento, prova] {
        DevolverPagamentoManual(
            pagamento, [this](const TPagamentoVenda& p) { (void)FPorta->SolicitarManual(FVendaID, p.ID); },
            [this, prova](const TPagamentoVenda& p) { (void)FPorta->ConfirmarManual(FVendaID, p.ID, prova); });
        // Reached only when the refund did not throw; otherwise Operacao shows the error and the
        // order is not driven further.
        ProcessarPedido();
    });
}

void TFrmCancelamentoVenda::SiTefClick() {
    if (!SiTef->isEnabled()) return;
    if (!Conferido->isChecked()) {
        Mostrar(QStringLiteral("Confira os dados e marque a confirmacao na propria tela."), true);
        return;
    }
    if (!Autorizado()) return;
    Operacao([this] {
        // Works on a sale read at this moment, not on FModelo. The order is not driven afterwards:
        // the operator checks the payments and goes on with Processar.
        EstornarSiTefVendaVinculada(FPorta->Venda(FVendaID), FVendaID, FPedido.ID, [this](const TPagamentoVenda& p) {
            FPorta->EstornarSiTef(FVendaID, p.ID, MotivoSiTef());
        });
        Mostrar(QStringLiteral("Estornos SiTef confirmados. Confira os pagamentos e continue o cancelamento."), false);
    });
}

void TFrmCancelamentoVenda::ViaClick(QPushButton* botao) {
    if (!botao->isEnabled() || !Autorizado()) return;
    const QString pagamento = Selecionado().ID;
    const int via = botao->property("tag").toInt();
    Operacao([this, pagamento, via] {
        // False is not an exception but a copy without confirmation, so the operator is told to
        // look at the paper before trying again.
        if (!FPorta->ReimprimirSiTef(FVendaID, pagamento, via))
            Mostrar(QStringLiteral("Impressao pendente ou incerta. Confira o papel antes de repetir."), true);
    });
}

void TFrmCancelamentoVenda::AtualizarClick() {
    try {
        Recarregar();
    } catch (const Exception& e) {
        Mostrar(e.Mensagem(), true);
    }
}

void TFrmCancelamentoVenda::FecharClick() {
    if (FProcessando) return;
    // The caller gets mrOk only if the sale was cancelled when last loaded. Closing with an order
    // still pending gives mrCancel.
    FecharCom(FModelo.Estado == TEstadoVenda::evCancelada ? Mensagens::mrOk : Mensagens::mrCancel);
}

// Refuses every close request while an action runs, since the action still uses this form;
// otherwise the base form decides.
bool TFrmCancelamentoVenda::FormCloseQuery() { return !FProcessando && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Cancelamento
