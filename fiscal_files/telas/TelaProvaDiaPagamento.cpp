/*
 * Shows the payments that lack a confirmed time, with the evidence for each, and records the
 * proven day of the one selected. Listing and recording are functions given by the caller.
 * Atualizar fills FDados and the rows in the same order, and Selecionar and Gravar find the record
 * through the row's position, so list and rows must change together. Exibir loads before showing;
 * after a recording, successful or not, the list is read again.
 */
#include "fiscal_files/telas/TelaProvaDiaPagamento.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "foundation/core/Excecao.h"
#include "foundation/messages/Control.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Fiscal {

using Mensagens::TMensagemControl;

namespace {

const char Titulo[] = "Pagamentos sem horário confirmado";

// Both overloads follow the application's default locale; the QDateTime one includes the time and
// serves the limits of the interval.
QString Curta(const QDate& d) { return QLocale().toString(d, QLocale::ShortFormat); }
QString Curta(const QDateTime& d) { return QLocale().toString(d, QLocale::ShortFormat); }

} // namespace

// Builds the window without loading data: the caller follows with Atualizar, as Exibir does.
TFrmProvaDiaPagamento::TFrmProvaDiaPagamento(QWidget* Dono, TListarProvasDiaPagamento Listar,
                                             TRegistrarProvaDiaPagamento Registrar)
    : TFrmBasicoBranco(Dono), FListarPagamentosSemHorario(std::move(Listar)), FRegistrar(std::move(Registrar)) {
    // The test reads the members, since the parameters have already been moved from. Refusing here
    // lets Atualizar and Gravar call both functions without testing them.
    if (!FListarPagamentosSemHorario || !FRegistrar)
        throw EArgumentException(QStringLiteral("Portas de conciliacao obrigatorias"));
    setObjectName(QStringLiteral("frmProvaDiaPagamento"));
    ConfigurarJanelaBusca();
    lblDescricaoTela->setText(QString::fromUtf8(Titulo));
    setWindowTitle(lblDescricaoTela->text());
    QFont fonte(QStringLiteral("Segoe UI"));
    setFont(fonte);

    auto* l = new QVBoxLayout(Dados());
    lblSubtituloProva =
        new QLabel(QStringLiteral("Confira a evidência antes de informar a data do pagamento."), Dados());
    lblSubtituloProva->setObjectName(QStringLiteral("lblSubtituloProva"));
    l->addWidget(lblSubtituloProva);
    auto* pnlOrientacao = new QWidget(Dados());
    pnlOrientacao->setObjectName(QStringLiteral("pnlOrientacao"));
    auto* o = new QVBoxLayout(pnlOrientacao);
    lblOrientacao = new QLabel(
        QStringLiteral("Selecione um pagamento para conferir a evidência. Registre o dia somente quando os comandos "
                       "preservados o comprovarem. Valores, confirmação do Pix e transmissão da NFC-e seguem seus "
                       "fluxos próprios."),
        pnlOrientacao);
    lblOrientacao->setObjectName(QStringLiteral("lblOrientacao"));
    lblOrientacao->setWordWrap(true);
    o->addWidget(lblOrientacao);
    l->addWidget(pnlOrientacao);

    PagamentosSemHorario = new QTreeWidget(Dados());
    PagamentosSemHorario->setObjectName(QStringLiteral("PagamentosSemHorario"));
    PagamentosSemHorario->setRootIsDecorated(false);
    PagamentosSemHorario->setSelectionBehavior(QAbstractItemView::SelectRows);
    PagamentosSemHorario->setSelectionMode(QAbstractItemView::SingleSelection);
    PagamentosSemHorario->setEditTriggers(QAbstractItemView::NoEditTriggers);
    PagamentosSemHorario->setHeaderLabels({QStringLiteral("Pagamento"), QStringLiteral("Meio"),
                                           QStringLiteral("Estado"), QStringLiteral("Valor"),
                                           QStringLiteral("Dia comprovado"), QStringLiteral("Situação")});
    // Six widths for the six headings; the loop below and the column numbers 0 to 5 in Atualizar
    // depend on the same count and order.
    const int larguras[] = {140, 120, 150, 90, 170, 220};
    for (int i = 0; i < 6; ++i)
        PagamentosSemHorario->setColumnWidth(i, larguras[i]);
    l->addWidget(PagamentosSemHorario, 1);

    EvidenciaPagamento = new QPlainTextEdit(Dados());
    EvidenciaPagamento->setObjectName(QStringLiteral("EvidenciaPagamento"));
    EvidenciaPagamento->setReadOnly(true);
    EvidenciaPagamento->setFixedHeight(128);
    EvidenciaPagamento->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    l->addWidget(EvidenciaPagamento);

    auto* pnlAcoes = new QWidget(Dados());
    pnlAcoes->setObjectName(QStringLiteral("pnlAcoes"));
    auto* a = new QHBoxLayout(pnlAcoes);
    a->setContentsMargins(0, 0, 0, 0);
    btnAtualizar = new QPushButton(QStringLiteral("Atualizar"), pnlAcoes);
    btnAtualizar->setObjectName(QStringLiteral("btnAtualizar"));
    btnAtualizar->setAutoDefault(false);
    a->addWidget(btnAtualizar);
    a->addStretch();
    l->addWidget(pnlAcoes);

    btnConfirmar->setText(QStringLiteral("Registrar dia"));
    // Off until Selecionar finds a row whose day is proven and not yet recorded.
    btnConfirmar->setEnabled(false);
    btnCancelar->setText(QStringLiteral("Fechar"));
    resize(960, 538);

    // The listing may throw, and Qt does not support exceptions that leave a slot, so they are
    // caught here.
    connect(btnAtualizar, &QPushButton::clicked, this, [this] {
        try {
            Atualizar();
        } catch (const std::exception& e) {
            TMensagemControl::ShowErro(MensagemExcecao(e));
        }
    });
    connect(PagamentosSemHorario, &QTreeWidget::itemSelectionChanged, this, [this] { Selecionar(); });
}

// The list is loaded before exec(). If that fails, the exception goes to the caller and the window
// never appears.
void TFrmProvaDiaPagamento::Exibir(QWidget* Dono, TListarProvasDiaPagamento Listar,
                                   TRegistrarProvaDiaPagamento Registrar) {
    TFrmProvaDiaPagamento tela(Dono, std::move(Listar), std::move(Registrar));
    tela.Atualizar();
    tela.exec();
}

void TFrmProvaDiaPagamento::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    AjustarColunasLista(PagamentosSemHorario);
}

// Old rows, evidence and FDados are emptied before the listing is called, so if it throws the
// window is left blank, with no row pointing at a missing record. The selection is lost and the
// confirm button stays off.
void TFrmProvaDiaPagamento::Atualizar() {
    btnConfirmar->setEnabled(false);
    {
        // Clearing a selected row would otherwise run Selecionar halfway through the refresh. Only
        // the widget's own signals are held, and the inner scope frees them before the listing is
        // called.
        const QSignalBlocker bloqueio(PagamentosSemHorario);
        PagamentosSemHorario->clear();
    }
    EvidenciaPagamento->clear();
    FDados.clear();
    FDados = FListarPagamentosSemHorario();
    const QSignalBlocker bloqueio(PagamentosSemHorario);
    // Each item is appended as a top-level row, so row n stands for FDados[n]. Sorting the widget
    // would break that match.
    for (const TResumoProvaDiaPagamento& d : FDados) {
        auto* item = new QTreeWidgetItem(PagamentosSemHorario);
        // Only the first 8 characters are displayed; the evidence and the recording use the full
        // value from FDados.
        item->setText(0, d.Pagamento.left(8));
        item->setText(1, d.Meio);
        item->setText(2, d.Estado);
        item->setText(3, Vendas::FormatarNumero(d.Valor, 2, 2, false, QLocale()));
        item->setText(4, d.Comprovada ? Curta(d.Dia) : QStringLiteral("Nao comprovado"));
        // Registrada is tested first: a record both proven and recorded reads "Registrada", one
        // proven only reads "A registrar", the state that enables the button.
        item->setText(5, d.Registrada   ? QStringLiteral("Registrada")
                         : d.Comprovada ? QStringLiteral("A registrar")
                                        : QStringLiteral("Nao comprovada"));
    }
    if (FDados.isEmpty())
        EvidenciaPagamento->setPlainText(QStringLiteral("Nenhum pagamento sem horario original neste terminal."));
}

// The button is turned off first, so the early returns leave it off. A row outside FDados is
// ignored.
void TFrmProvaDiaPagamento::Selecionar() {
    btnConfirmar->setEnabled(false);
    const QList<QTreeWidgetItem*> itens = PagamentosSemHorario->selectedItems();
    if (itens.isEmpty()) return;
    const int i = PagamentosSemHorario->indexOfTopLevelItem(itens.first());
    if (i < 0 || i >= FDados.size()) return;
    const TResumoProvaDiaPagamento& d = FDados[i];
    QString texto = QStringLiteral("Venda: ") + d.Venda + QStringLiteral("\nPagamento: ") + d.Pagamento +
                    QStringLiteral("\n") + d.Diagnostico;
    // Inicio and Confirmacao are displayed only for a proven day; otherwise the text ends with the
    // diagnosis.
    if (d.Comprovada)
        texto += QStringLiteral("\nIntervalo comprovado: ") + Curta(d.Inicio) + QStringLiteral(" ate ") +
                 Curta(d.Confirmacao) +
                 QStringLiteral("\nO intervalo comprova o dia; nao determina o horario exato da aprovacao.");
    EvidenciaPagamento->setPlainText(texto);
    btnConfirmar->setEnabled(d.Comprovada && !d.Registrada);
}

// Catches what Gravar refuses or lets through, including a failure of the list's reload.
void TFrmProvaDiaPagamento::btnConfirmarClick() {
    try {
        Gravar();
    } catch (const std::exception& e) {
        TMensagemControl::ShowErro(MensagemExcecao(e));
    }
}

// Checks the selection and the record, asks, records, reloads and then shows the outcome. The
// checks repeat the button's condition, so the method holds even when called some other way.
void TFrmProvaDiaPagamento::Gravar() {
    const QList<QTreeWidgetItem*> itens = PagamentosSemHorario->selectedItems();
    const int i = itens.isEmpty() ? -1 : PagamentosSemHorario->indexOfTopLevelItem(itens.first());
    if (i < 0 || i >= FDados.size()) throw EArgumentException(QStringLiteral("Selecione um pagamento (obrigatorio)."));
    // A copy, where Selecionar takes a reference: the question and the recording come in between,
    // and Atualizar empties FDados.
    const TResumoProvaDiaPagamento d = FDados[i];
    if (!d.Comprovada || d.Registrada)
        throw EInvalidOpException(QStringLiteral("Pagamento nao permite registrar nova prova. Atualize a analise."));
    if (TMensagemControl::ShowConfirmacao(QStringLiteral("Registrar o dia ") + Curta(d.Dia) +
                                              QStringLiteral(" comprovado para o pagamento ") + d.Pagamento +
                                              QStringLiteral("?"),
                                          0x100) != Mensagens::mrYes)
        return;
    // Off before the recording starts, so the same payment cannot be confirmed again from the
    // button meanwhile.
    btnConfirmar->setEnabled(false);
    QString texto;
    try {
        texto = FRegistrar(d.Pagamento);
    } catch (const std::exception& e) {
        const QString mensagem = MensagemExcecao(e);
        // Reloaded after a failure as well, so the rows show the state now listed and not the one
        // before the attempt. The message is written afterwards because Atualizar clears the
        // evidence box.
        Atualizar();
        EvidenciaPagamento->setPlainText(mensagem);
        TMensagemControl::ShowErro(mensagem);
        return;
    }
    // Same order on success: the answer of FRegistrar is written last, and also replaces the
    // empty-list notice if no payment remains.
    Atualizar();
    EvidenciaPagamento->setPlainText(texto);
}

} // namespace Kestro::PDV::Fiscal
