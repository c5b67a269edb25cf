/*
 * Shows the items of a coupon in a grid, with a panel below that sums up the current row. The
 * columns are closures that read FLinhas by row number, so the list and the model's row count must
 * change together, which Recarregar does. A change of current row refreshes the panel through the
 * selection model. Other code reaches the chosen item through LinhaAtual and SelecionarItem.
 */
#include "checkout/entrada/internal/ListaItensCupom.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>

#include "checkout/entrada/internal/ModeloTabela.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Apresentacao::Interno {

using Vendas::FormatarNumero;
using Vendas::TLinhaItemCupom;

TListaItensCupom::TListaItensCupom(QWidget* pai, bool comDesconto, const TEstiloLinhaGrade* estiloCancelado)
    : QWidget(pai) {
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    gridItens = new QTableView(this);
    gridItens->setObjectName(QStringLiteral("gridItens"));
    gridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    gridItens->setSelectionMode(QAbstractItemView::SingleSelection);
    gridItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    gridItens->verticalHeader()->hide();
    // Parented to the viewport, so it lies over the empty grid and takes no space in the layout.
    lblGridVazio = new QLabel(QStringLiteral("< NENHUM PRODUTO ENCONTRADO >"), gridItens->viewport());
    lblGridVazio->setObjectName(QStringLiteral("lblGridVazio"));
    l->addWidget(gridItens, 1);

    pnlItemSelecionado = new QGroupBox(QStringLiteral("Item selecionado"), this);
    pnlItemSelecionado->setObjectName(QStringLiteral("pnlItemSelecionado"));
    auto* r = new QHBoxLayout(pnlItemSelecionado);
    lblDescricaoItem = new QLabel(pnlItemSelecionado);
    lblDescricaoItem->setObjectName(QStringLiteral("lblDescricaoItem"));
    lblTotalItem = new QLabel(pnlItemSelecionado);
    lblTotalItem->setObjectName(QStringLiteral("lblTotalItem"));
    r->addWidget(lblDescricaoItem, 1);
    r->addWidget(lblTotalItem);
    l->addWidget(pnlItemSelecionado);

    // The column closures copy this helper, which holds the widget pointer and not the rows; they
    // therefore read whatever FLinhas contains at painting time.
    const auto linha = [this](int i) -> const TLinhaItemCupom& { return FLinhas.at(i); };
    const QLocale br;
    const Qt::Alignment direita = Qt::AlignRight | Qt::AlignVCenter;
    // Positions matter: the code below addresses columns 1, 3, 4 and 5 by number. The item number
    // is padded to three digits, so 7 shows as 007 while 1234 stays whole.
    QList<TColunaTabela> colunas{
        {QStringLiteral("Item"), [=](int i) { return QStringLiteral("%1").arg(linha(i).IDItem, 3, 10, QChar(u'0')); }},
        {QStringLiteral("CANCELADO"), [=](int i) { return linha(i).Cancelado ? QStringLiteral("S") : QStringLiteral("N"); }},
        {QStringLiteral("Código"), [=](int i) { return QString::number(linha(i).IDProduto); }, direita},
        {QStringLiteral("Descrição do produto"), [=](int i) { return linha(i).Descricao; }},
    };
    // Without the discount column, ST and Alíquota take positions 4 and 5 and push Qtd. to 6; with
    // it, Qtd. is column 4.
    if (!comDesconto) {
        colunas.append({QStringLiteral("ST"), [=](int i) { return linha(i).AliquotaTipo; }});
        colunas.append({QStringLiteral("Alíquota"),
                        [=](int i) { return FormatarNumero(linha(i).AliquotaValor, 2, 2, false, br); }, direita});
    }
    colunas.append({QStringLiteral("Qtd."), [=](int i) { return FormatarNumero(linha(i).Quantidade, 0, 3, true, br); },
                    direita});
    colunas.append({QStringLiteral("Un."), [=](int i) { return linha(i).Unidade; }});
    if (comDesconto)
        colunas.append({QStringLiteral("Desconto"),
                        [=](int i) { return FormatarNumero(linha(i).Desconto, 2, 2, true, br); }, direita});
    colunas.append(
        {QStringLiteral("Total"), [=](int i) { return FormatarNumero(linha(i).Total, 2, 2, true, br); }, direita});
    FModelo = new TModeloTabela(colunas, this);
    // A null style leaves cancelled rows looking like the others. The colour and strike-out are
    // read here, so the closure does not hold on to the caller's pointer.
    if (estiloCancelado)
        FModelo->DefinirEstiloLinha([this](int i) { return FLinhas.at(i).Cancelado; },
                                    QColor(estiloCancelado->CorTexto), estiloCancelado->Riscado);
    gridItens->setModel(FModelo);
    // The description takes what the other columns leave; none of them wraps.
    gridItens->setWordWrap(false);
    gridItens->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Column 3 is the description in both layouts. Settings by column number need existing
    // sections, so they come after setModel.
    gridItens->horizontalHeader()->setSectionResizeMode(3, QHeaderView::Stretch);
    // Row painting tests FLinhas directly, so hiding the CANCELADO column does not affect it.
    gridItens->setColumnHidden(1, true);
    // The guard is needed because in the discount layout 4 and 5 are the quantity and the unit,
    // which must stay visible.
    if (!comDesconto) {
        gridItens->setColumnHidden(4, true);
        gridItens->setColumnHidden(5, true);
    }
    // Must follow setModel, which gives the view a new selection model; a connection made earlier
    // would not reach it.
    connect(gridItens->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this] { AtualizarResumo(); });
    AtualizarResumo();
}

void TListaItensCupom::Recarregar(const QList<TLinhaItemCupom>& linhas) {
    // The item number is taken before FLinhas is replaced, since LinhaAtual points into that list.
    // 0 stands for no current row.
    const int item = LinhaAtual() ? LinhaAtual()->IDItem : 0;
    FLinhas = linhas;
    // The new rows must already be in FLinhas, because the closures index it up to the count given
    // here.
    FModelo->Recarregar(int(FLinhas.size()));
    lblGridVazio->setVisible(FLinhas.isEmpty());
    // Selection follows the item, not the row position. If item 5 was current and the new list
    // holds 1 to 4, the first row is chosen.
    if (!SelecionarItem(item) && !FLinhas.isEmpty()) gridItens->setCurrentIndex(FModelo->index(0, 0));
    // Called outright because the row-change signal is not enough: the same row may now hold other
    // values, or the list may have become empty.
    AtualizarResumo();
}

const TLinhaItemCupom* TListaItensCupom::LinhaAtual() const {
    const int r = gridItens->currentIndex().row();
    // The pointer leads into FLinhas and is good until the next Recarregar. No current cell gives
    // row -1 and so null, which callers must check.
    return r >= 0 && r < FLinhas.size() ? &FLinhas.at(r) : nullptr;
}

bool TListaItensCupom::SelecionarItem(int idItem) {
    for (int i = 0; i < FLinhas.size(); ++i)
        if (FLinhas.at(i).IDItem == idItem) {
            // Moving the current cell also refreshes the panel when the row changes. An unknown
            // number leaves the selection as it was.
            gridItens->setCurrentIndex(FModelo->index(i, 0));
            return true;
        }
    return false;
}

void TListaItensCupom::AtualizarResumo() {
    // The argument is null when no row is current, so ResumirItemSelecionado has to accept that;
    // the panel is then hidden.
    const Vendas::TResumoItemSelecionado resumo = Vendas::ResumirItemSelecionado(LinhaAtual());
    lblDescricaoItem->setText(resumo.Descricao);
    lblTotalItem->setText(resumo.TotalFormatado);
    pnlItemSelecionado->setVisible(LinhaAtual() != nullptr);
}

} // namespace Kestro::PDV::Apresentacao::Interno
