/*
 * Shows the count as a table and hands back the typed text, leaving parsing and arithmetic to its
 * callers. Carregar has to run first: it sets FFormas, the bound of the later loops, and creates
 * the cells that MostrarDiferencas writes to. Row i stands for Formas[i], so the count passed to
 * MostrarDiferencas must keep the order of the one loaded. FCarregando silences ValorAlterado
 * while the code itself fills cells, leaving the signal for edits.
 */
#include "cash/telas/GradeConferencia.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>

namespace Kestro::PDV::Caixa {

namespace {

// Both positions have to match the header labels set in the constructor.
constexpr int ColunaConferido = 2;
constexpr int ColunaDiferenca = 3;

// Typing takes digits and the comma only; a typed value shows formatted.
class TDelegadoConferido final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* pai, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(pai, opcao, indice);
        // The base class picks the editor from the cell's data; text cells get a line edit, and
        // another kind would pass through unchanged.
        if (auto* linha = qobject_cast<QLineEdit*>(editor)) {
            linha->setObjectName(QStringLiteral("edtConferido"));
            // Limits the characters, not the form: "1,,2" passes too, so the text still has to be
            // parsed. The line edit owns the validator and frees it with itself.
            linha->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9,]*")), linha));
        }
        return editor;
    }
    // Affects painting only. The cell keeps what was typed, so 1234,5 shows as 1.234,50 while
    // ValorDigitado still returns "1234,5".
    QString displayText(const QVariant& valor, const QLocale&) const override {
        return FormatarValorConferido(valor.toString());
    }
};

// The caller gives the new item to the table through setItem, which then owns it.
QTableWidgetItem* Celula(const QString& texto, bool editavel, Qt::Alignment alinhamento = Qt::AlignLeft) {
    auto* c = new QTableWidgetItem(texto);
    c->setFlags(editavel ? Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable
                         : Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    c->setTextAlignment(alinhamento | Qt::AlignVCenter);
    return c;
}

} // namespace

TGradeConferencia::TGradeConferencia(QWidget* Dono) : QTableWidget(Dono) {
    setObjectName(QStringLiteral("grdConferencia"));
    setColumnCount(4);
    setHorizontalHeaderLabels({QStringLiteral("Forma de pagamento"), QStringLiteral("Esperado"),
                               QStringLiteral("Conferido"), QStringLiteral("Diferenca")});
    verticalHeader()->hide();
    horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    for (int c = 1; c < 4; ++c)
        horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    // A view does not take ownership of its delegate, so the grid is made its parent.
    setItemDelegateForColumn(ColunaConferido, new TDelegadoConferido(this));
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setMinimumHeight(140);
    // itemChanged also fires for changes made by code and for the difference column, hence both
    // tests.
    connect(this, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* c) {
        if (!FCarregando && c->column() == ColunaConferido) emit ValorAlterado();
    });
}

void TGradeConferencia::Carregar(const TConferenciaTurno& Conferencia) {
    FCarregando = true;
    // Counts forms, not rows: an empty count shows one row but leaves this at 0, so the blank row
    // is never read as a form.
    FFormas = int(Conferencia.Formas.size());
    clearContents();
    setRowCount(qMax(1, FFormas));
    for (int i = 0; i < FFormas; ++i) {
        const TConferenciaFormaTurno& f = Conferencia.Formas[i];
        setItem(i, 0, Celula(f.Descricao, false));
        setItem(i, 1, Celula(ValorComMilhar(f.Esperado), false, Qt::AlignRight));
        setItem(i, ColunaConferido, Celula(QString(), true, Qt::AlignRight));
        setItem(i, ColunaDiferenca, Celula(QStringLiteral("A informar"), false, Qt::AlignRight));
    }
    if (FFormas == 0)
        for (int c = 0; c < 4; ++c)
            setItem(0, c, Celula(QString(), false));
    FCarregando = false;
}

QString TGradeConferencia::ValorDigitado(int Indice) const {
    const QTableWidgetItem* c = item(Indice, ColunaConferido);
    return c ? c->text() : QString();
}

// Blanks alone do not count as a value. Without forms the loop does not run and the grid is
// complete.
bool TGradeConferencia::Completa() const {
    for (int i = 0; i < FFormas; ++i)
        if (ValorDigitado(i).trimmed().isEmpty()) return false;
    return true;
}

void TGradeConferencia::MostrarDiferencas(const TConferenciaTurno& Conferencia) {
    FCarregando = true;
    // The second bound guards against a count with fewer forms than the grid has loaded.
    for (int i = 0; i < FFormas && i < Conferencia.Formas.size(); ++i)
        item(i, ColunaDiferenca)
            ->setText(ValorDigitado(i).trimmed().isEmpty() ? QStringLiteral("A informar")
                                                           : ValorComMilhar(Conferencia.Formas[i].Diferenca()));
    FCarregando = false;
}

} // namespace Kestro::PDV::Caixa
