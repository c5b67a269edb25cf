#pragma once
// The item grid of the checkout window: a read-only table over the rows of
// the coupon item query (VW_CUPOM_ITEM), six columns, never a scroll bar,
// rows painted by the window's colour rules (alternate rows, the total
// column, selection marker, the highlight of a new item, discount and
// surcharge inks, cancelled items struck through). Main thread.
#include <QAbstractTableModel>
#include <QFont>
#include <QHash>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/database/Resultado.h"

namespace Kestro::PDV::Apresentacao {

class TModeloItensCupom : public QAbstractTableModel {
    Q_OBJECT
public:
    enum TColuna { colQuantidade, colDescricao, colUnitario, colDesconto, colAcrescimo, colTotal, QuantidadeColunas };
    // Role of the raw row values the delegate reads.
    static constexpr int PapelCancelado = Qt::UserRole + 1;
    static constexpr int PapelItem = Qt::UserRole + 2;
    static constexpr int PapelNaoZero = Qt::UserRole + 3;

    explicit TModeloItensCupom(QObject* pai = nullptr);
    // Rows outside [de, ate) that the grid holds already are taken as equal
    // (the caller read only those again).
    void Definir(const std::vector<BancoDados::TRegistro>& linhas, const QLocale& local, size_t de = 0,
                 size_t ate = SIZE_MAX);
    void Limpar();
    [[nodiscard]] const std::vector<BancoDados::TRegistro>& Linhas() const { return FLinhas; }
    // ID_ITEM of a row (0..rowCount()-1).
    [[nodiscard]] int IdItem(size_t linha) const;

    int rowCount(const QModelIndex& pai = {}) const override;
    int columnCount(const QModelIndex& pai = {}) const override;
    QVariant data(const QModelIndex& indice, int papel) const override;
    QVariant headerData(int secao, Qt::Orientation orientacao, int papel) const override;

    // Display texts of the item fields: empty unless the value is above 0.
    [[nodiscard]] static QString TextoQuantidade(Kestro::Currency quantidade, const QLocale& local);
    [[nodiscard]] static QString TextoValor(Kestro::Currency valor, const QLocale& local);

private:
    // The columns the grid reads, by position in the rows' description.
    enum TCampo {
        cpQuantidade,
        cpDescricao,
        cpUnitario,
        cpDesconto,
        cpAcrescimo,
        cpTotal,
        cpCancelado,
        cpItem,
        NCampos
    };
    BancoDados::TColunaRef Coluna(const BancoDados::TRegistro& r, TCampo campo) const;

    std::vector<BancoDados::TRegistro> FLinhas;
    QLocale FLocal;
    mutable BancoDados::TPosicoesColunas<NCampos> FPosicoes;
};

class TDelegadoItensCupom : public QStyledItemDelegate {
    Q_OBJECT
public:
    // `realcado` answers the ID_ITEM of the highlighted row, 0 when none.
    TDelegadoItensCupom(QTableView* grade, std::function<int()> realcado);
    void paint(QPainter* p, const QStyleOptionViewItem& opcao, const QModelIndex& indice) const override;

    // The cell's colours as the painting rules give them (for the tests too).
    struct TCoresCelula {
        QColor Fundo;
        QColor Texto;
        bool Negrito = false;
        bool Riscado = false;
        bool Marcador = false; // selection marker at the left edge
        bool Faixa = false;    // highlight band along the bottom
    };
    [[nodiscard]] TCoresCelula Cores(const QModelIndex& indice, bool selecionada) const;

private:
    // The text as it fits the cell, kept: eliding shapes the whole text.
    const QString& Elidido(const QString& texto, const QFont& fonte, int largura) const;

    QTableView* FGrade;
    std::function<int()> FRealcado;
    // By font and width (a few: bold, struck through, the column widths),
    // then by text: the font's key is not built per cell.
    struct TElididos {
        QFont Fonte;
        int Largura = 0;
        QHash<QString, QString> Textos;
    };
    mutable std::vector<TElididos> FElididos;
    mutable qsizetype FQuantosElididos = 0;
};

class TGradeVisualPDV : public QTableView {
    Q_OBJECT
public:
    explicit TGradeVisualPDV(QWidget* pai = nullptr);
    void setModel(QAbstractItemModel* modelo) override;
    // After rows were only appended, the layout paints the new rows alone:
    // the rows above did not move and look the same.
    void doItemsLayout() override;

private:
    // What the last full layout was made for.
    struct TDisposicao {
        int Linhas = -1;
        int Colunas = -1;
        QSize Area;
        QFont Fonte;
    };
    TDisposicao FDisposicao;
    std::vector<QMetaObject::Connection> FSinaisModelo;
    bool FSoAcrescimos = false; // nothing but rows at the end since that layout
};

} // namespace Kestro::PDV::Apresentacao
