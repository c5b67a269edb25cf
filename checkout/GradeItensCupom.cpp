/*
 * Holds the coupon's item rows, paints them and keeps repainting down to what changed. Definir
 * compares the new rows with the held ones and signals either the differences or a reset. The
 * delegate then reads texts and extra roles through data(), turns them into colours in Cores and
 * paints each cell. The view listens to the model's signals to tell appended rows from other
 * changes, and doItemsLayout relies on that to repaint the new rows alone.
 */
#include "checkout/GradeItensCupom.h"

#include <QHeaderView>
#include <QPainter>
#include <algorithm>

#include "checkout/FormatacaoTela.h"

namespace Kestro::PDV::Apresentacao {

namespace {
// The grid's columns in order, then the two the delegate reads.
const char* const Campos[] = {"QUANTIDADE",   "DESCRICAO", "VL_UNITARIO", "VL_DESCONTO",
                              "VL_ACRESCIMO", "VL_TOTAL",  "CANCELADO",   "ID_ITEM"};
// Indexed by TColuna, so the order must follow that enum. The accents are why headerData reads the
// titles as UTF-8.
const char* const Titulos[] = {"Qtd.", "Descrição", "Valor unit.", "Desconto", "Acréscimo", "Total item"};
} // namespace

TModeloItensCupom::TModeloItensCupom(QObject* pai) : QAbstractTableModel(pai), FPosicoes(Campos) {}

namespace {
// Names count as well as values, so rows of a differently laid out query do not compare equal. The
// column counts are checked first so that each index is valid in both rows.
bool Iguais(const BancoDados::TRegistro& a, const BancoDados::TRegistro& b) {
    if (a.Colunas() != b.Colunas()) return false;
    for (int i = 0; i < a.Colunas(); ++i)
        if (a.NomeColuna(i) != b.NomeColuna(i) || !(a.Valor(i) == b.Valor(i))) return false;
    return true;
}
} // namespace

void TModeloItensCupom::Definir(const std::vector<BancoDados::TRegistro>& linhas, const QLocale& local, size_t de,
                                size_t ate) {
    // The rows kept in place are compared: only those that changed and those
    // added are repainted, the rest of the grid stays as it is. Anything
    // else (rows gone, another locale) starts the grid over.
    if (local != FLocal || linhas.size() < FLinhas.size() || FLinhas.empty()) {
        beginResetModel();
        FLinhas = linhas;
        FLocal = local;
        endResetModel();
        return;
    }
    const size_t antes = FLinhas.size();
    const size_t fimComparado = std::min(antes, ate);
    for (size_t i = de; i < fimComparado;) {
        if (Iguais(FLinhas[i], linhas[i])) {
            ++i;
            continue;
        }
        // Neighbouring changed rows are joined into one signal: with 6 rows held and rows 3 and 4
        // changed, fim goes from 3 to 4 and a single dataChanged covers both.
        size_t fim = i;
        while (fim + 1 < fimComparado && !Iguais(FLinhas[fim + 1], linhas[fim + 1]))
            ++fim;
        for (size_t k = i; k <= fim; ++k)
            FLinhas[k] = linhas[k];
        emit dataChanged(index(int(i), 0), index(int(fim), QuantidadeColunas - 1));
        i = fim + 1;
    }
    if (linhas.size() > antes) {
        // With 5 rows held and 7 given, rows 5 to 6 are announced. FLinhas must grow only after
        // this call, as TGradeVisualPDV compares the first row with the still old rowCount() to
        // recognise an append.
        beginInsertRows({}, int(antes), int(linhas.size()) - 1);
        FLinhas.insert(FLinhas.end(), linhas.begin() + std::ptrdiff_t(antes), linhas.end());
        endInsertRows();
    }
}

// An empty list takes the reset branch of Definir whether or not rows are held; passing FLocal
// keeps the locale.
void TModeloItensCupom::Limpar() { Definir({}, FLocal); }

int TModeloItensCupom::rowCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : int(FLinhas.size()); }

int TModeloItensCupom::columnCount(const QModelIndex& pai) const { return pai.isValid() ? 0 : QuantidadeColunas; }

QString TModeloItensCupom::TextoQuantidade(Kestro::Currency q, const QLocale& local) {
    if (q <= Kestro::Currency()) return QString();
    const bool fracionada = q.Raw() % Kestro::Currency::Escala != 0;
    return fracionada ? FormatarDecimalTela(q, 3, 3, true, local) : FormatarDecimalTela(q, 0, 3, true, local);
}

QString TModeloItensCupom::TextoValor(Kestro::Currency v, const QLocale& local) {
    return v <= Kestro::Currency() ? QString() : FormatarDecimalTela(v, 2, 4, true, local);
}

BancoDados::TColunaRef TModeloItensCupom::Coluna(const BancoDados::TRegistro& r, TCampo campo) const {
    const int posicao = FPosicoes.De(r)[campo];
    // An absent column is asked by name, which reports it.
    if (posicao < 0) return QString::fromLatin1(Campos[campo]);
    return posicao;
}

int TModeloItensCupom::IdItem(size_t linha) const {
    const BancoDados::TRegistro& r = FLinhas.at(linha);
    return r.Inteiro(Coluna(r, cpItem));
}

QVariant TModeloItensCupom::data(const QModelIndex& indice, int papel) const {
    if (!indice.isValid() || indice.row() >= int(FLinhas.size())) return {};
    const BancoDados::TRegistro& r = FLinhas[size_t(indice.row())];
    // The cast holds because the first six values of TCampo stand in the order of TColuna. A
    // column added to one needs the same place in the other and in Campos.
    const BancoDados::TColunaRef campo = Coluna(r, TCampo(indice.column()));
    switch (papel) {
    case Qt::DisplayRole:
        switch (indice.column()) {
        case colQuantidade: return TextoQuantidade(r.Moeda(campo), FLocal);
        case colDescricao: return r.Texto(campo);
        case colUnitario: return TextoValor(r.Moeda(campo), FLocal);
        // Discount, surcharge and total bypass TextoValor, so a zero is formatted like other
        // amounts and not left blank.
        default: return FormatarDecimalTela(r.Moeda(campo), 2, 4, true, FLocal);
        }
    case Qt::TextAlignmentRole:
        return int((indice.column() == colDescricao ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    case PapelCancelado: return r.Texto(Coluna(r, cpCancelado)).trimmed() == QStringLiteral("S");
    case PapelItem: return r.Inteiro(Coluna(r, cpItem));
    // A negative amount counts as non-zero too; for the description the role tells whether there
    // is any text.
    case PapelNaoZero: return indice.column() == colDescricao ? !r.Texto(campo).isEmpty() : !r.Moeda(campo).IsZero();
    default: return {};
    }
}

QVariant TModeloItensCupom::headerData(int secao, Qt::Orientation orientacao, int papel) const {
    if (orientacao != Qt::Horizontal || secao < 0 || secao >= QuantidadeColunas) return {};
    if (papel == Qt::DisplayRole) return QString::fromUtf8(Titulos[secao]);
    if (papel == Qt::TextAlignmentRole)
        return int((secao == colDescricao ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter);
    return {};
}

TDelegadoItensCupom::TDelegadoItensCupom(QTableView* grade, std::function<int()> realcado)
    : QStyledItemDelegate(grade), FGrade(grade), FRealcado(std::move(realcado)) {}

// Later rules override earlier ones; for the background the order is stripe, total column,
// highlight, selection. A row both highlighted and selected gets the selection fill but keeps
// Faixa, so its band is still drawn.
TDelegadoItensCupom::TCoresCelula TDelegadoItensCupom::Cores(const QModelIndex& indice, bool selecionada) const {
    TCoresCelula c;
    const bool total = indice.column() == TModeloItensCupom::colTotal;
    // Record numbers count from 1: the first row is odd.
    c.Fundo = indice.row() % 2 == 0 ? QColor(0xF6, 0xF5, 0xF1) : QColor(Qt::white);
    c.Texto = QColor(0x10, 0x2D, 0x46);
    if (total) {
        c.Fundo = QColor(0xF0, 0xEF, 0xEB);
        c.Negrito = true;
    }
    const int item = indice.data(TModeloItensCupom::PapelItem).toInt();
    // Asked again for each cell, so a new highlight shows at the next paint. An item whose ID
    // reads as 0 is not highlighted.
    const int realcado = FRealcado ? FRealcado() : 0;
    c.Faixa = realcado != 0 && item == realcado;
    if (selecionada)
        c.Fundo = total ? QColor(0xB9, 0xDA, 0xF5) : QColor(0xC6, 0xE6, 0xFF);
    else if (c.Faixa)
        c.Fundo = QColor(0xC8, 0xF3, 0xE4);
    const bool naoZero = indice.data(TModeloItensCupom::PapelNaoZero).toBool();
    if (indice.column() == TModeloItensCupom::colDesconto && naoZero) c.Texto = QColor(0x8A, 0x24, 0x50);
    if (indice.column() == TModeloItensCupom::colAcrescimo && naoZero) c.Texto = QColor(0x00, 0x5B, 0x4A);
    // The cancelled ink comes last, over discount and surcharge.
    if (indice.data(TModeloItensCupom::PapelCancelado).toBool()) {
        c.Texto = QColor(0x92, 0x32, 0x33);
        c.Riscado = true;
    }
    c.Marcador = selecionada && indice.column() == 0;
    return c;
}

// Finds the group for the font and width, then the text, and shortens only on a miss. The
// reference points into the cache, which the next call may change or empty, so use it before
// calling again.
const QString& TDelegadoItensCupom::Elidido(const QString& texto, const QFont& fonte, int largura) const {
    auto grupo = std::find_if(FElididos.begin(), FElididos.end(),
                              [&](const TElididos& g) { return g.Largura == largura && g.Fonte == fonte; });
    if (grupo != FElididos.end()) {
        const auto it = grupo->Textos.constFind(texto);
        if (it != grupo->Textos.constEnd()) return *it;
    }
    // The limit counts texts over all groups. Clearing invalidates `grupo`, so it is set to the
    // end again and a new group is made below.
    if (FQuantosElididos >= 4096) { // a long sale's texts at a few widths
        FElididos.clear();
        FQuantosElididos = 0;
        grupo = FElididos.end();
    }
    if (grupo == FElididos.end()) grupo = FElididos.insert(FElididos.end(), TElididos{fonte, largura, {}});
    ++FQuantosElididos;
    return *grupo->Textos.insert(texto, QFontMetrics(fonte).elidedText(texto, Qt::ElideRight, largura));
}

void TDelegadoItensCupom::paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const {
    const bool selecionada = opcao.state & QStyle::State_Selected;
    const TCoresCelula c = Cores(indice, selecionada);
    p->save();
    p->fillRect(opcao.rect, c.Fundo);
    QFont fonte = opcao.font;
    // Bold and strike-out are set before Elidido runs, since it must measure with the font that is
    // drawn and uses it as part of the cache key.
    fonte.setBold(c.Negrito);
    fonte.setStrikeOut(c.Riscado);
    p->setFont(fonte);
    p->setPen(c.Texto);
    const int alinhamento = indice.data(Qt::TextAlignmentRole).toInt();
    // 6 pixels stay free on each side, as in the header's style: a 100 pixel wide cell shortens
    // its text to 88.
    const QRect texto = opcao.rect.adjusted(6, 0, -6, 0);
    p->drawText(texto, alinhamento, Elidido(indice.data().toString(), fonte, texto.width()));
    p->setPen(QColor(0xDF, 0xE4, 0xE8));
    p->drawLine(opcao.rect.bottomLeft(), opcao.rect.bottomRight());
    const int dpi = FGrade ? FGrade->logicalDpiX() : 96;
    if (c.Marcador)
        p->fillRect(QRect(opcao.rect.left(), opcao.rect.top(), std::max(1, 4 * dpi / 96), opcao.rect.height()),
                    QColor(0x00, 0x58, 0xAA));
    if (c.Faixa) {
        // The band covers the separator line drawn before it. bottom() is the last pixel row
        // inside the cell, hence the + 1: at 144 dpi alto is 3 and, with bottom() at 29, rows 27
        // to 29 are filled.
        const int alto = std::max(1, 2 * dpi / 96);
        p->fillRect(QRect(opcao.rect.left(), opcao.rect.bottom() - alto + 1, opcao.rect.width(), alto),
                    QColor(0x24, 0x88, 0x72));
    }
    p->restore();
}

namespace {
// The column titles never show the selection (no highlighted sections): a
// new selected row repaints nothing of them.
class TCabecalhoGrade : public QHeaderView {
public:
    using QHeaderView::QHeaderView;

protected:
    void selectionChanged(const QItemSelection& selecionados, const QItemSelection& desmarcados) override {
        if (highlightSections()) QHeaderView::selectionChanged(selecionados, desmarcados);
    }
};
} // namespace

TGradeVisualPDV::TGradeVisualPDV(QWidget* pai) : QTableView(pai) {
    auto* cabecalho = new TCabecalhoGrade(Qt::Horizontal, this);
    cabecalho->setSectionsClickable(true); // as the view's own header
    // Must come before the horizontalHeader() calls below, or the resize mode and style would go
    // to the default header that this replaces.
    setHorizontalHeader(cabecalho);
    // The grid never shows or computes scroll bars: only whole rows fit.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFrameShape(QFrame::NoFrame);
    setShowGrid(false);
    setWordWrap(false);
    setFocusPolicy(Qt::NoFocus);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: #004080; color: white; font-weight: bold; border: none; "
                       "padding-left: 6px; padding-right: 6px; }"));
}

void TGradeVisualPDV::setModel(QAbstractItemModel* modelo) {
    if (modelo == model()) return;
    for (const QMetaObject::Connection& c : FSinaisModelo)
        disconnect(c);
    FSinaisModelo.clear();
    FSoAcrescimos = false;
    QTableView::setModel(modelo);
    if (!modelo) return;
    // Anything but rows appended at the end lays out and repaints in full.
    const auto refazer = [this] { FSoAcrescimos = false; };
    FSinaisModelo = {
        connect(modelo, &QAbstractItemModel::rowsAboutToBeInserted, this,
                [this](const QModelIndex& pai, int primeira) {
                    // The signal comes before the rows exist, so rowCount() is still the old
                    // count: with 5 rows, an insertion at 5 keeps the flag and one at 2 clears it.
                    if (pai.isValid() || primeira != model()->rowCount()) FSoAcrescimos = false;
                }),
        connect(modelo, &QAbstractItemModel::rowsAboutToBeRemoved, this, refazer),
        connect(modelo, &QAbstractItemModel::rowsAboutToBeMoved, this, refazer),
        connect(modelo, &QAbstractItemModel::columnsAboutToBeInserted, this, refazer),
        connect(modelo, &QAbstractItemModel::columnsAboutToBeRemoved, this, refazer),
        connect(modelo, &QAbstractItemModel::columnsAboutToBeMoved, this, refazer),
        connect(modelo, &QAbstractItemModel::modelAboutToBeReset, this, refazer),
        connect(modelo, &QAbstractItemModel::layoutAboutToBeChanged, this, refazer),
    };
}

// The short path needs more rows than at the last layout and the same columns, viewport size and
// font; otherwise the base lays out everything and the new state is recorded.
void TGradeVisualPDV::doItemsLayout() {
    const int linhas = model() ? model()->rowCount(rootIndex()) : 0;
    const int colunas = model() ? model()->columnCount(rootIndex()) : 0;
    const TDisposicao& d = FDisposicao;
    if (FSoAcrescimos && linhas > d.Linhas && colunas == d.Colunas && viewport()->size() == d.Area &&
        font() == d.Fonte) {
        // The base's layout less its repaint of the whole area.
        updateGeometries();
        // The old row count is the index of the first new row. `d` refers to FDisposicao, so it
        // must be read before Linhas is updated below. A position above the viewport is cut to 0,
        // and one below it needs no repaint.
        const int topo = rowViewportPosition(d.Linhas);
        if (topo < viewport()->height())
            viewport()->update(0, std::max(0, topo), viewport()->width(), viewport()->height());
        FDisposicao.Linhas = linhas;
        return;
    }
    QTableView::doItemsLayout();
    FDisposicao = {linhas, colunas, viewport()->size(), font()};
    // From here on appends may take the short path, until a signal connected in setModel clears
    // the flag.
    FSoAcrescimos = true;
}

} // namespace Kestro::PDV::Apresentacao
