/*
 * Lets quantities be typed against the variations of one product and turns them into a checked
 * selection. The constructor loads the rows into a memory model; an accepted edit goes through
 * setData, whose dataChanged signal refreshes the footer sum. Confirming first posts the open cell
 * editor, then validates the rows, stores the selection and marks it as set, and the base dialog
 * is told to confirm after that. Until then Quantidade() answers from the footer sum, afterwards
 * from the stored selection.
 */
#include "checkout/entrada/TelaProdutoGrade.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "foundation/messages/Control.h"
#include "foundation/messages/Regional.h"
#include "sale/TextoValores.h"

namespace Kestro::PDV::Apresentacao::Interno {

using Vendas::TGradeProduto;
using Vendas::FormatarNumero;


// The memory table of the dialog: the product's variations and the quantity
// typed for each (QT_VENDA, the only editable column).
class TModeloGrade : public QAbstractTableModel {
public:
    // The member order matters: the constructor fills rows by position, with an empty Currency as
    // the starting quantity. DescricaoProduto is carried along but data() does not show it.
    struct TLinha {
        TGradeProduto Grade;
        QString DescricaoProduto;
        Currency Quantidade;
    };
    // colTotal is the number of columns, not a column with a total. The order must match Titulos
    // in headerData, and the alignment test in data() relies on the numeric columns coming last.
    enum { colCor, colTamanho, colEstoque, colQuantidade, colTotal };

    QList<TLinha> Linhas;
    // Set by the dialog once the rows are loaded; MontarSelecaoGrade refuses to build a selection
    // while it is false.
    bool Aberta = false;

    // A table has no child rows, so a valid parent gets 0, as Qt expects of flat models.
    int rowCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : int(Linhas.size()); }
    int columnCount(const QModelIndex& p = {}) const override { return p.isValid() ? 0 : colTotal; }
    Qt::ItemFlags flags(const QModelIndex& i) const override {
        Qt::ItemFlags f = QAbstractTableModel::flags(i);
        return i.column() == colQuantidade ? f | Qt::ItemIsEditable : f;
    }
    QVariant data(const QModelIndex& i, int papel) const override {
        if (!i.isValid()) return {};
        const TLinha& l = Linhas.at(i.row());
        // The editor receives regional text because setData parses what comes back with the
        // regional reader; the two forms have to stay in step.
        if (papel == Qt::EditRole && i.column() == colQuantidade) return Mensagens::ValorRegional(l.Quantidade);
        if (papel == Qt::TextAlignmentRole && i.column() >= colEstoque) return int(Qt::AlignRight | Qt::AlignVCenter);
        if (papel != Qt::DisplayRole) return {};
        switch (i.column()) {
        case colCor: return l.Grade.Cor;
        case colTamanho: return l.Grade.Tamanho;
        case colEstoque: return FormatarNumero(l.Grade.Estoque, 0, 4, true, QLocale());
        case colQuantidade: return FormatarNumero(l.Quantidade, 0, 4, true, QLocale());
        default: return {};
        }
    }
    bool setData(const QModelIndex& i, const QVariant& valor, int papel) override {
        if (papel != Qt::EditRole || i.column() != colQuantidade) return false;
        const QString texto = valor.toString().trimmed();
        // Clearing a cell means zero, not an error. A negative number is accepted here and refused
        // later, in MontarSelecaoGrade.
        const auto q = texto.isEmpty() ? std::optional<Currency>(Currency()) : Mensagens::LerValorRegional(texto);
        if (!q) return false;  // not a number: the cell keeps its value
        Linhas[i.row()].Quantidade = *q;
        // The footer total hangs on this signal; without it the sum would stay at the value before
        // the edit.
        emit dataChanged(i, i);
        return true;
    }
    QVariant headerData(int s, Qt::Orientation o, int papel) const override {
        static const char* Titulos[] = {"Cor", "Tamanho", "Estoque Atual", "Quantidade"};
        if (o == Qt::Horizontal && papel == Qt::DisplayRole && s < colTotal) return QString::fromUtf8(Titulos[s]);
        return QAbstractTableModel::headerData(s, o, papel);
    }
};

// The grid, telling whether a cell is being edited.
class TGradeView : public QTableView {
public:
    using QTableView::QTableView;
    // state(), commitData() and closeEditor() are protected in Qt, so the grid needs a class of
    // its own to offer them to the dialog.
    [[nodiscard]] bool Editando() const { return state() == EditingState; }
    // Posts and closes the open editor (a direct child of the viewport).
    void ConfirmarEditor() {
        if (!Editando()) return;
        for (QWidget* w : viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isHidden()) {
                // Commit has to come before close, which would discard the typed text. NoHint
                // closes without moving on to another cell, which would open a new editor and
                // leave the grid still editing.
                commitData(w);
                closeEditor(w, QAbstractItemDelegate::NoHint);
            }
    }
};

} // namespace Kestro::PDV::Apresentacao::Interno

namespace Kestro::PDV::Vendas {

using Apresentacao::AjustarJanelaAreaTrabalho;
namespace Interno = Apresentacao::Interno;

TFrmProdutoGrade::TFrmProdutoGrade(QWidget* Dono, TConsultaProdutoFireDAC& Consulta, int32_t Produto,
                                   const QString& DescricaoProduto)
    : TFrmBasicoDialogo(Dono), FProduto(Produto), FDescricaoProduto(DescricaoProduto) {
    setObjectName(QStringLiteral("frmProdutoGrade"));
    setWindowTitle(QStringLiteral("Selecionar grade"));
    lblDescricaoTela->setText(QStringLiteral("Selecionar grade"));
    lblSubtituloVenda->setText(DescricaoProduto);
    lblSubtituloVenda->show();
    btnConfirmar->setText(QStringLiteral("Selecionar"));
    btnCancelar->setText(QStringLiteral("Voltar"));

    auto* l = new QVBoxLayout(Conteudo());
    gridGrade = new Interno::TGradeView(Conteudo());
    gridGrade->setObjectName(QStringLiteral("gridGrade"));
    gridGrade->verticalHeader()->hide();
    // Includes the current-cell change as a trigger, so moving onto a quantity cell with the arrow
    // keys opens its editor without a further key.
    gridGrade->setEditTriggers(QAbstractItemView::AllEditTriggers);
    gridGrade->setSelectionBehavior(QAbstractItemView::SelectItems);
    FModelo = new Interno::TModeloGrade;
    FModelo->setParent(this);
    // Rows go in before setModel because they are appended without insert signals; a view already
    // attached would not learn of them. Consulta is read here and not kept, so the stock shown is
    // that of the moment of opening.
    for (const TGradeProduto& g : Consulta.GradeProduto(Produto)) FModelo->Linhas.append({g, DescricaoProduto, {}});
    FModelo->Aberta = true;
    gridGrade->setModel(FModelo);
    lblTotalQuantidade = new QLabel(Conteudo());
    lblTotalQuantidade->setObjectName(QStringLiteral("lblTotalQuantidade"));
    lblTotalQuantidade->setAlignment(Qt::AlignRight);
    auto* dica = new QLabel(QStringLiteral("Use as setas para navegar. Informe a quantidade da variação."), Conteudo());
    dica->setObjectName(QStringLiteral("lblDica"));
    l->addWidget(gridGrade, 1);
    l->addWidget(lblTotalQuantidade);
    l->addWidget(dica);
    connect(FModelo, &QAbstractItemModel::dataChanged, this, [this] { AtualizarTotal(); });
    gridGrade->installEventFilter(this);
    AtualizarTotal();
    resize(640, 420);
    AjustarJanelaAreaTrabalho(this);
}

TFrmProdutoGrade::~TFrmProdutoGrade() = default;

std::unique_ptr<TFrmProdutoGrade> TFrmProdutoGrade::ExibirSelecao(QWidget* Dono,
                                                                  TConsultaProdutoFireDAC& Consulta,
                                                                  int32_t Produto, const QString& DescricaoProduto,
                                                                  int& ModalResultado) {
    auto tela = std::make_unique<TFrmProdutoGrade>(Dono, Consulta, Produto, DescricaoProduto);
    // A cancelled dialog is returned just like a confirmed one, so the caller has to look at
    // ModalResultado or GradeSetada() before using the quantities.
    ModalResultado = tela->exec();
    return tela;
}

void TFrmProdutoGrade::showEvent(QShowEvent* e) {
    TFrmBasicoDialogo::showEvent(e);
    gridGrade->setFocus();
    // Starts on the first row's quantity, ready for typing; with no variations there is no cell to
    // select.
    if (FModelo->rowCount() > 0) gridGrade->setCurrentIndex(FModelo->index(0, Interno::TModeloGrade::colQuantidade));
}

bool TFrmProdutoGrade::GradeComFoco() const {
    const QWidget* foco = focusWidget();
    // An open cell editor is a descendant of the grid through its viewport, so typing in a cell
    // also counts as focus in the grid.
    return foco && (foco == gridGrade || gridGrade->isAncestorOf(foco));
}

bool TFrmProdutoGrade::FormKeyDown(QKeyEvent* e) {
    // Enter and F12 act inside the grid while it has the focus.
    if (GradeComFoco()) return false;
    return TFrmBasicoDialogo::FormKeyDown(e);
}

bool TFrmProdutoGrade::eventFilter(QObject* Objeto, QEvent* Evento) {
    // Takes the place of the form's F12 handling, which FormKeyDown skips while the grid has the
    // focus. It acts on release and goes through the button, so a disabled button blocks it; the
    // key is consumed either way.
    if (Objeto == gridGrade && Evento->type() == QEvent::KeyRelease &&
        static_cast<QKeyEvent*>(Evento)->key() == Qt::Key_F12) {
        if (btnConfirmar->isEnabled()) btnConfirmar->click();
        return true;
    }
    return TFrmBasicoDialogo::eventFilter(Objeto, Evento);
}

Currency TFrmProdutoGrade::Quantidade() const {
    // With 2 typed and the dialog cancelled, this still gives 2 from the footer while
    // SelecaoGrade() is empty.
    if (!FGradeSetada) return FQuantidade;
    Currency soma;
    for (const auto& g : FSelecaoGrade) soma += g.Quantidade;
    return soma;
}

Currency TFrmProdutoGrade::EstoqueGrade(int64_t IDGrade) const {
    for (const auto& l : FModelo->Linhas)
        if (l.Grade.IDGrade == IDGrade) return l.Grade.Estoque;
    // Throws instead of returning zero, so that an unknown variation cannot pass for one without
    // stock. The description is substituted last, so a percent marker inside it is not taken for a
    // placeholder.
    throw EVenda(QStringLiteral("A variação %1 do produto %2 - %3 não está disponível. Abra a grade novamente e "
                                "selecione uma variação disponível. Se ela continuar ausente, confira o cadastro na "
                                "retaguarda.")
                     .arg(IDGrade)
                     .arg(FProduto)
                     .arg(FDescricaoProduto));
}

void TFrmProdutoGrade::AtualizarTotal() {
    Currency soma;
    // Adds the rows unchecked: 3 and -1 show 2 here, and the negative row is refused on
    // confirming.
    for (const auto& l : FModelo->Linhas) soma += l.Quantidade;
    FQuantidade = soma;
    lblTotalQuantidade->setText(FormatarNumero(soma, 0, 4, true, QLocale()));
}

bool TFrmProdutoGrade::ConfirmarEdicao() {
    // The cast holds because the constructor creates gridGrade as a TGradeView; replacing that
    // widget means changing this too.
    auto* grade = static_cast<Interno::TGradeView*>(gridGrade);
    if (!grade->Editando()) return true;
    grade->ConfirmarEditor();
    return !grade->Editando();
}

void TFrmProdutoGrade::MontarSelecaoGrade() {
    if (!FModelo || !FModelo->Aberta || FProduto <= 0) throw EVenda(QStringLiteral("Selecao de grade indisponivel"));
    // Must run before the rows are read, or the quantity still in an open editor would be missing
    // from the selection.
    if (!ConfirmarEdicao()) throw EVenda(QStringLiteral("Confirme a edicao da grade antes de continuar"));
    QList<TGradeItemVenda> selecao;
    Currency soma;
    for (const auto& l : FModelo->Linhas) {
        // Negative rows are refused before zero rows are skipped, and the product is compared just
        // for rows that are taken. Quantities 2, 0 and 1.5 give two entries and a sum of 3.5.
        if (l.Quantidade.IsNegative()) throw EVenda(QStringLiteral("Quantidade negativa na grade"));
        if (l.Quantidade.IsZero()) continue;
        if (l.Grade.IDProduto != FProduto) throw EVenda(QStringLiteral("Selecao de grade mistura produtos"));
        selecao.append({l.Grade.IDGrade, l.Quantidade});
        soma += l.Quantidade;
    }
    // A throwaway item carries the selection and its own sum through the same grid validation that
    // sale items have.
    TItemVenda conferencia;
    conferencia.Quantidade = soma;
    conferencia.Grade = selecao;
    conferencia.ValidarGrade();
    // Assigned last, so a failure above leaves the previous selection untouched.
    FSelecaoGrade = selecao;
}

void TFrmProdutoGrade::btnConfirmarClick() {
    try {
        MontarSelecaoGrade();
    } catch (const Kestro::Exception& e) {
        // The dialog stays open with the typed quantities, so the operator can correct them and
        // confirm again.
        Mensagens::TMensagemControl::ShowErro(e.Mensagem());
        return;
    }
    Currency soma;
    for (const auto& g : FSelecaoGrade) soma += g.Quantidade;
    FQuantidade = soma;
    // Catches a grid where nothing was typed, if its empty selection passed validation.
    // FGradeSetada stays false, so the result does not count as a selection.
    if (soma <= Currency()) {
        gridGrade->setFocus();
        Mensagens::TMensagemControl::ShowErro(QStringLiteral("Favor informar a Quantidade."));
        return;
    }
    FGradeSetada = true;
    TFrmBasicoDialogo::btnConfirmarClick();
}

} // namespace Kestro::PDV::Vendas
