/*
 * Builds a modal, read-only grid of one document's items from the records that a caller's loader
 * returns. The constructor does the whole job: it calls the loader once, then lays out heading,
 * table, empty notice and button, and fills the cells by way of a column table that ties each
 * position to a field name, a title and a number format. A private header class breaks titles at
 * their blanks so that the columns stay narrow. The static entry point keeps the window on its own
 * stack frame until the operator closes it.
 */
#include "fiscal_maintenance/telas/TelaItensNFCe.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "foundation/forms/EstiloPDV.h"
#include "foundation/forms/TelaBaseDialogo.h"

namespace Kestro::PDV::Fiscal::Manutencao {

namespace {

// One grid column and the record field it shows. The position in the array below is the column's
// index in the grid, so reordering the entries reorders the screen.
struct TColunaItem {
    const char* Campo;
    const char* Titulo;
    bool Valor; // "#0.00"
};

// Titles carry accents and are decoded as UTF-8, while field names are plain ASCII. The column
// count comes from the array's size, so a new entry needs no other change.
const TColunaItem Colunas[] = {
    {"ID_ITEM", "Item.", false},
    {"ID_PRODUTO", "Cód.Prod.", false},
    {"DESCRICAO", "Descrição", false},
    {"CFOP", "CFOP", false},
    {"NCM", "NCM", false},
    {"CEST", "CEST", false},
    {"CST", "CST", false},
    {"CSOSN", "CSOSN", false},
    {"PIS_CST", "CST Pis", false},
    {"PIS_BC", "BC Pis", true},
    {"PIS_ALIQ", "Aliq. Pis", true},
    {"COFINS_CST", "CST Cofins", false},
    {"COFINS_BC", "BC Cofins", true},
    {"COFINS_ALIQ", "Aliq. Cofins", true},
};

// Titles broken at their blanks, each column as wide as its longest word or
// value: the fourteen columns fit a 1024-pixel screen without scrolling sideways.
class TCabecalhoQuebrado final : public QHeaderView {
public:
    // The wrap flag lets the painted title break over lines; the room for those lines comes from
    // sectionSizeFromContents.
    explicit TCabecalhoQuebrado(QWidget* pai) : QHeaderView(Qt::Horizontal, pai) {
        setDefaultAlignment(Qt::Alignment::fromInt(Qt::AlignCenter | Qt::TextWordWrap));
    }

protected:
    // Starts from the base size, which fits the title on one line, then swaps the whole title's
    // width for that of its longest word, keeping the margins. "Aliq. Cofins" ends up as wide as
    // "Cofins" plus margins and one line taller.
    QSize sectionSizeFromContents(int secao) const override {
        QSize tamanho = QHeaderView::sectionSizeFromContents(secao);
        const QString titulo = model() ? model()->headerData(secao, orientation()).toString() : QString();
        const QStringList palavras = titulo.split(u' ', Qt::SkipEmptyParts);
        // A title of one word, or an empty one, has no place to break, so the base size stands.
        if (palavras.size() < 2) return tamanho;
        // Measured as the base class measures a title: in bold.
        QFont fonte = font();
        fonte.setBold(true);
        const QFontMetrics medida(fonte);
        int palavra = 0;
        for (const QString& p : palavras)
            palavra = std::max(palavra, medida.horizontalAdvance(p));
        tamanho.setWidth(tamanho.width() - medida.horizontalAdvance(titulo) + palavra);
        // Allows for each word on a line of its own: three words add two line spacings.
        tamanho.setHeight(tamanho.height() + medida.lineSpacing() * int(palavras.size() - 1));
        return tamanho;
    }
};

} // namespace

TFrmNFCeItens::TFrmNFCeItens(QWidget* dono, const TCarregarItens& carregar) : TFrmBasicoBranco(dono) {
    setObjectName(QStringLiteral("FrmNFCeItens"));
    lblDescricaoTela->setText(QStringLiteral("Itens da NFC-e"));
    setWindowTitle(lblDescricaoTela->text());
    btnConfirmar->hide();
    btnCancelar->hide();
    SetEnterToTab(false);
    Apresentacao::DimensionarJanelaEscalada(this, 1180, 560);

    // The loader runs before the window is shown. If it throws, construction ends here and the
    // exception reaches the caller of ShowItens.
    const QList<BancoDados::TRegistro> itens = carregar();

    auto* l = new QVBoxLayout(Dados());
    lblSubtitulo = new QLabel(Dados());
    lblSubtitulo->setObjectName(QStringLiteral("lblSubtitulo"));
    // Number and series are taken from the first record. An empty list or a number below 1 gives
    // the general text instead.
    const int numero = itens.isEmpty() ? 0 : itens.constFirst().Inteiro("DFE_NUMERO");
    lblSubtitulo->setText(
        numero < 1
            ? QStringLiteral("Consulte os produtos e os dados fiscais dos itens.")
            : QStringLiteral("Documento %1 · Série %2").arg(numero).arg(itens.constFirst().Inteiro("DFE_SERIE")));
    l->addWidget(lblSubtitulo);

    constexpr int total = int(std::size(Colunas));
    GridItens = new QTableWidget(int(itens.size()), total, Dados());
    GridItens->setObjectName(QStringLiteral("GridItens"));
    // The header is replaced before AjustarColunasALargura below, which receives whichever header
    // the table holds at that moment.
    GridItens->setHorizontalHeader(new TCabecalhoQuebrado(GridItens));
    QStringList titulos;
    for (const TColunaItem& c : Colunas)
        titulos << QString::fromUtf8(c.Titulo);
    GridItens->setHorizontalHeaderLabels(titulos);
    GridItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    GridItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridItens->setAlternatingRowColors(true);
    GridItens->setWordWrap(true);
    GridItens->verticalHeader()->hide();
    Apresentacao::AjustarColunasALargura(GridItens->horizontalHeader(), 2);
    // This window's own colours, over the program's look.
    GridItens->setStyleSheet(
        QStringLiteral("QTableWidget { background: white; alternate-background-color: #EDF4F9; color: #142D45; "
                       "selection-background-color: #CCE7FA; selection-color: #142D45; }"
                       "QTableWidget::item:selected { background: #CCE7FA; color: #142D45; }"
                       "QHeaderView { background: #103E69; }"
                       "QHeaderView::section { background: #103E69; color: white; }"));
    for (int i = 0; i < itens.size(); ++i)
        for (int c = 0; c < total; ++c) {
            const BancoDados::TRegistro& r = itens[i];
            const QString campo = QString::fromLatin1(Colunas[c].Campo);
            QString texto = r.Texto(campo).trimmed();
            // A null amount keeps its text form instead of turning into 0.00. Otherwise 18.5 shows
            // as "18.50", with a point in any locale.
            if (Colunas[c].Valor && !r.Nulo(campo)) texto = QString::number(r.Real(campo), 'f', 2);
            auto* item = new QTableWidgetItem(texto);
            if (Colunas[c].Valor) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            GridItens->setItem(i, c, item);
        }
    l->addWidget(GridItens, 1);
    lblVazio = new QLabel(QStringLiteral("Nenhum item neste documento."), Dados());
    lblVazio->setObjectName(QStringLiteral("lblVazio"));
    lblVazio->setAlignment(Qt::AlignCenter);
    lblVazio->setVisible(itens.isEmpty());
    l->addWidget(lblVazio);

    auto* botoes = new QHBoxLayout;
    btnVoltar = new QPushButton(QStringLiteral("Voltar"), Dados());
    btnVoltar->setObjectName(QStringLiteral("btnVoltar"));
    botoes->addStretch(1);
    botoes->addWidget(btnVoltar);
    l->addLayout(botoes);
    connect(btnVoltar, &QPushButton::clicked, this, [this] { FecharCom(QDialog::Rejected); });
}

void TFrmNFCeItens::ShowItens(QWidget* dono, const TCarregarItens& carregar) {
    TFrmNFCeItens tela(dono, carregar);
    tela.exec();
}

} // namespace Kestro::PDV::Fiscal::Manutencao
