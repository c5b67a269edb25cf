/*
 * Builds a modal list of sales for a chosen period and hands the selected one to a closure that
 * opens its cancellation. Exibir runs the first search before the window is shown; after that, the
 * search button and each return from an opening run Buscar again. Buscar fills FDados and FLista
 * in the same order, and Abrir relies on that to turn the selected row into a sale ID. FOcupada is
 * set while an opening runs and blocks searching, opening and closing until it returns.
 */
#include "cancellation/screens/TelaHistoricoCancelamentoVenda.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "cancellation/screens/TelaComum.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/RelogioPrograma.h"
#include "foundation/messages/Control.h"
#include "foundation/messages/Tipos.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Cancelamento {

TFrmHistoricoCancelamentoVenda::TFrmHistoricoCancelamentoVenda(QWidget* dono, TBuscarVendasCancelamento consultar,
                                                               TAbrirVendaCancelamento abrir)
    : TFrmBasicoBranco(dono), FConsultar(std::move(consultar)), FAbrir(std::move(abrir)) {
    setObjectName(QStringLiteral("FrmHistoricoCancelamentoVenda"));
    lblDescricaoTela->setText(QStringLiteral("Histórico de cancelamentos"));
    setWindowTitle(lblDescricaoTela->text());
    btnCancelar->setText(QStringLiteral("Fechar"));
    btnConfirmar->setText(QStringLiteral("Abrir venda"));

    auto* l = new QVBoxLayout(tbsDados);
    l->addWidget(new QLabel(QStringLiteral("Filtre por período para consultar ou retomar uma venda."), tbsDados));
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(new QLabel(QStringLiteral("Período (obrigatório):"), tbsDados));
    // Both dates come from one reading of the clock. On the 15th the period starts as the 8th to
    // the 15th.
    const QDate hoje = Kestro::Relogio::Hoje();
    FInicio = new QDateEdit(hoje.addDays(-7), tbsDados);
    FInicio->setObjectName(QStringLiteral("FInicio"));
    FInicio->setCalendarPopup(true);
    FFim = new QDateEdit(hoje, tbsDados);
    FFim->setObjectName(QStringLiteral("FFim"));
    FFim->setCalendarPopup(true);
    btnBuscar = new QPushButton(QStringLiteral("Buscar"), tbsDados);
    btnBuscar->setObjectName(QStringLiteral("btnBuscar"));
    // Keeps Enter in the dialog from being taken by this button as an auto-default one.
    btnBuscar->setAutoDefault(false);
    periodo->addWidget(FInicio);
    periodo->addWidget(FFim);
    periodo->addWidget(btnBuscar);
    periodo->addStretch(1);
    l->addLayout(periodo);
    FResumo = new QLabel(tbsDados);
    FResumo->setObjectName(QStringLiteral("FResumo"));
    l->addWidget(FResumo);
    FLista = new QTreeWidget(tbsDados);
    FLista->setObjectName(QStringLiteral("FLista"));
    FLista->setRootIsDecorated(false);
    FLista->setSelectionBehavior(QAbstractItemView::SelectRows);
    FLista->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FLista->setHeaderLabels({QStringLiteral("Data / hora"), QStringLiteral("Situação"), QStringLiteral("Total"),
                             QStringLiteral("Operador"), QStringLiteral("NFC-e"), QStringLiteral("Série")});
    // One width per header label; the loop bound, this array and the labels must change together.
    const int larguras[] = {150, 110, 90, 75, 110, 65};
    for (int i = 0; i < 6; ++i)
        FLista->setColumnWidth(i, larguras[i]);
    connect(FLista, &QTreeWidget::itemDoubleClicked, this, [this] { Abrir(); });
    l->addWidget(FLista, 1);
    connect(btnBuscar, &QPushButton::clicked, this, [this] { Buscar(); });
    ConfigurarJanelaBusca();
}

bool TFrmHistoricoCancelamentoVenda::Exibir(QWidget* dono, TBuscarVendasCancelamento consultar,
                                            TAbrirVendaCancelamento abrir) {
    TFrmHistoricoCancelamentoVenda tela(dono, std::move(consultar), std::move(abrir));
    // Searches before exec, so the window opens with its list or with the error already in
    // FResumo.
    tela.Buscar();
    tela.exec();
    return tela.FAlterou;
}

void TFrmHistoricoCancelamentoVenda::showEvent(QShowEvent* e) {
    TFrmBasicoBranco::showEvent(e);
    AjustarColunasLista(FLista);
}

void TFrmHistoricoCancelamentoVenda::Buscar() {
    // Replacing FDados during an opening would invalidate the ID reference that Abrir passed to
    // FAbrir.
    if (FOcupada) return;
    const QDate inicio = FInicio->date(), fim = FFim->date();
    // Equal dates pass and mean a single day. A refused period returns before anything is touched,
    // so the previous rows stay listed and can still be opened.
    if (fim < inicio) {
        MostrarResultado(FResumo,
                         QStringLiteral("Periodo invalido: a data inicial deve ser anterior ou igual a final."), true);
        return;
    }
    // The answer lands in a local first, so FDados is replaced only once the query has succeeded.
    QList<Vendas::TResumoVendaPDV> dados;
    try {
        dados = FConsultar(inicio, fim);
    } catch (const Exception& e) {
        // A refused period or a failed query leaves no stale list to open from.
        FDados.clear();
        FLista->clear();
        MostrarResultado(FResumo, e.Mensagem(), true);
        return;
    }
    FDados = std::move(dados);
    const QLocale local;
    FLista->setUpdatesEnabled(false);
    FLista->clear();
    // Rows are appended in FDados order and the tree is not sorted; enabling sorting would make
    // row numbers point at other sales.
    for (const Vendas::TResumoVendaPDV& v : FDados) {
        auto* item = new QTreeWidgetItem(FLista);
        item->setText(0, v.CriadaEm.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
        item->setText(1, v.Estado);
        item->setText(2, Vendas::FormatarNumero(v.Total, 2, 2, true, local));
        item->setText(3, QString::number(v.Operador));
        // A fiscal number of 0 means the sale has no fiscal document, so number and series both
        // show a dash.
        const bool fiscal = v.NumeroFiscal > 0;
        item->setText(4, fiscal ? QString::number(v.NumeroFiscal) : QStringLiteral("-"));
        item->setText(5, fiscal ? QString::number(v.SerieFiscal) : QStringLiteral("-"));
    }
    FLista->setUpdatesEnabled(true);
    MostrarResultado(
        FResumo,
        QStringLiteral("%1 venda(s), limite 200. Selecione uma venda para abrir o cancelamento.").arg(FDados.size()),
        false);
}

void TFrmHistoricoCancelamentoVenda::Abrir() {
    if (FOcupada) return;
    // No current item gives -1, which the range test below turns into the warning, as on an empty
    // list.
    const int linha = FLista->currentItem() ? FLista->indexOfTopLevelItem(FLista->currentItem()) : -1;
    if (linha < 0 || linha >= FDados.size()) {
        Mensagens::TMensagemControl::ShowAviso(QStringLiteral("Historico de cancelamento"),
                                               QStringLiteral("Selecione uma venda."));
        return;
    }
    FOcupada = true;
    bool cancelada = false;
    try {
        cancelada = FAbrir(FDados[linha].ID);
    } catch (...) {
        // The list is reloaded also after a failed opening: the sale may have moved on.
        FOcupada = false;
        Buscar();
        throw;
    }
    FOcupada = false;
    // Only ever set, never reset: if the first sale opened ends cancelled and the second does not,
    // Exibir still returns true.
    if (cancelada) FAlterou = true;
    // The reload runs here, never in a destructor: a refused period is shown, not fatal.
    Buscar();
}

void TFrmHistoricoCancelamentoVenda::Fechar() {
    if (!FOcupada) FecharCom(Mensagens::mrCancel);
}

// Covers the window's own close request, which does not pass through Fechar.
bool TFrmHistoricoCancelamentoVenda::FormCloseQuery() { return !FOcupada && TFrmBasicoBranco::FormCloseQuery(); }

} // namespace Kestro::PDV::Cancelamento
