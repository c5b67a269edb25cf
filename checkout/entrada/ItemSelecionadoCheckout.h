#pragma once
// The items of the selected sale as the item dialogs list them, the summary
// line of the chosen item, and the discount of a sold item as a retained
// command: prepared once with its key, repeated with the same key after a
// failure of uncertain outcome, dropped after a rule refusal.
#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

// A row of the coupon's items (ID_ITEM is the item's 1-based position).
struct TLinhaItemCupom {
    int IDItem = 0;
    bool Cancelado = false;
    int32_t IDProduto = 0;
    QString Descricao;
    QString AliquotaTipo;
    Currency AliquotaValor;
    Currency Quantidade;
    QString Unidade;
    Currency Desconto;
    Currency Total;
};

// Every item of the sale, cancelled ones included, in registration order.
[[nodiscard]] QList<TLinhaItemCupom> LinhasItensCupom(const TDadosVenda& venda);

struct TResumoItemSelecionado {
    QString Descricao;
    QString TotalFormatado;  // "R$ #,##0.00"
};
// Empty texts without a row.
[[nodiscard]] TResumoItemSelecionado ResumirItemSelecionado(const TLinhaItemCupom* linha);

// "AJUSTAR_ITEM:" + item ID + ":" + revision.
[[nodiscard]] QString ChaveAjusteItem(const QString& item, int32_t revisao);

struct TAjusteItemCheckout {
    QString Comando;  // empty: no adjustment pending
    QString Item;
    int32_t Revisao = 0;
    Currency Desconto;
    Currency Acrescimo;

    // The discount must be below the item's gross value ("Desconto deve ser
    // menor que o valor do item"); the surcharge stays the item's own.
    [[nodiscard]] static TAjusteItemCheckout Preparar(const TItemVenda& item, int32_t revisao, Currency desconto);
    // Applies it: a rule refusal (EConflitoVenda, EVenda, EValorVenda) empties
    // Comando, any other failure keeps it for a repeat with the same key;
    // success refreshes and empties it. The error passes on either way.
    void Executar(const std::function<void(const TAjusteItemCheckout&)>& aplicar,
                  const std::function<void()>& atualizar);
};

} // namespace Kestro::PDV::Vendas
