#pragma once
// The grid of the sale's items shared by the sold-item discount and the item
// cancellation dialogs, with the "Item selecionado" panel under it.
#include <QList>
#include <QWidget>

#include "checkout/entrada/ItemSelecionadoCheckout.h"
#include "checkout/entrada/TelaItensVendidos.h"

class QLabel;
class QTableView;

namespace Kestro::PDV::Apresentacao::Interno {

class TModeloTabela;

class TListaItensCupom : public QWidget {
public:
    // comDesconto: the "Desconto" column (discount dialog); otherwise the
    // hidden tax columns of the cancellation dialog. estiloCancelado: the ink
    // and strike-out of cancelled rows (none: drawn as the others).
    TListaItensCupom(QWidget* pai, bool comDesconto, const TEstiloLinhaGrade* estiloCancelado = nullptr);

    void Recarregar(const QList<Vendas::TLinhaItemCupom>& linhas);
    // The current row; null without one.
    [[nodiscard]] const Vendas::TLinhaItemCupom* LinhaAtual() const;
    // Makes the row with that item number current; false when absent.
    bool SelecionarItem(int idItem);

    QTableView* gridItens = nullptr;
    QWidget* pnlItemSelecionado = nullptr;
    QLabel* lblDescricaoItem = nullptr;
    QLabel* lblTotalItem = nullptr;
    QLabel* lblGridVazio = nullptr;

private:
    void AtualizarResumo();

    QList<Vendas::TLinhaItemCupom> FLinhas;
    TModeloTabela* FModelo = nullptr;
};

} // namespace Kestro::PDV::Apresentacao::Interno
