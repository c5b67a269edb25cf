#pragma once
// The read-only table behind the grids of the entry screens: columns given
// as closures over a row index, so that a screen keeps its rows in its own
// records and only tells the model how many there are.
#include <QAbstractTableModel>
#include <QBrush>
#include <QColor>
#include <QFont>
#include <QList>
#include <functional>

namespace Kestro::PDV::Apresentacao::Interno {

struct TColunaTabela {
    QString Titulo;
    std::function<QString(int linha)> Texto;
    Qt::Alignment Alinhamento = Qt::AlignLeft | Qt::AlignVCenter;
};

class TModeloTabela : public QAbstractTableModel {
public:
    explicit TModeloTabela(QList<TColunaTabela> colunas, QObject* pai = nullptr)
        : QAbstractTableModel(pai), FColunas(std::move(colunas)) {}

    // The rows changed; `linhas` of them now.
    void Recarregar(int linhas) {
        beginResetModel();
        FLinhas = linhas;
        endResetModel();
    }
    // The ink and strike-out of the rows `aplica` picks (cancelled items).
    void DefinirEstiloLinha(std::function<bool(int linha)> aplica, QColor texto, bool riscado) {
        FEstilo = std::move(aplica);
        FTextoEstilo = texto;
        FRiscado = riscado;
    }

    int rowCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : FLinhas; }
    int columnCount(const QModelIndex& pai = {}) const override { return pai.isValid() ? 0 : int(FColunas.size()); }
    QVariant data(const QModelIndex& i, int papel) const override {
        if (!i.isValid() || i.row() >= FLinhas) return {};
        const TColunaTabela& c = FColunas.at(i.column());
        if (papel == Qt::DisplayRole) return c.Texto ? c.Texto(i.row()) : QString();
        if (papel == Qt::TextAlignmentRole) return int(c.Alinhamento);
        if ((papel == Qt::ForegroundRole || papel == Qt::FontRole) && FEstilo && FEstilo(i.row())) {
            if (papel == Qt::ForegroundRole) return QBrush(FTextoEstilo);
            QFont fonte;
            fonte.setStrikeOut(FRiscado);
            return fonte;
        }
        return {};
    }
    QVariant headerData(int secao, Qt::Orientation o, int papel) const override {
        if (o == Qt::Horizontal && papel == Qt::DisplayRole && secao < FColunas.size())
            return FColunas.at(secao).Titulo;
        return QAbstractTableModel::headerData(secao, o, papel);
    }

private:
    QList<TColunaTabela> FColunas;
    std::function<bool(int)> FEstilo;
    QColor FTextoEstilo;
    bool FRiscado = false;
    int FLinhas = 0;
};

} // namespace Kestro::PDV::Apresentacao::Interno
