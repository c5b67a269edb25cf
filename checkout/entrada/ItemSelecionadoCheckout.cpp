/*
 * Turns a sale's items into dialog rows and carries a discount as a command object. Preparar
 * checks and fills it, and Executar hands it to the caller's callbacks. The key in Comando depends
 * on item and revision alone, so preparing the same pair again gives the same key whatever the
 * discount.
 */
#include "checkout/entrada/ItemSelecionadoCheckout.h"

#include "sale/TextoValores.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

QList<TLinhaItemCupom> LinhasItensCupom(const TDadosVenda& venda) {
    QList<TLinhaItemCupom> linhas;
    for (int i = 0; i < venda.Itens.size(); ++i) {
        const TItemVenda& item = venda.Itens[i];
        linhas.append({i + 1, item.Cancelado, item.IDProduto, item.Descricao, item.AliquotaTipo, item.AliquotaValor,
                       item.Quantidade, item.Unidade, item.DescontoTotal(), item.Total()});
    }
    return linhas;
}

TResumoItemSelecionado ResumirItemSelecionado(const TLinhaItemCupom* linha) {
    if (!linha) return {};
    return {linha->Descricao, FormatarMoeda(linha->Total, QLocale())};
}

QString ChaveAjusteItem(const QString& item, int32_t revisao) {
    return QStringLiteral("AJUSTAR_ITEM:") + item + u':' + QString::number(revisao);
}

TAjusteItemCheckout TAjusteItemCheckout::Preparar(const TItemVenda& item, int32_t revisao, Currency desconto) {
    // Equality is refused too: with a gross value of 10.00, a discount of 10.00 raises and 9.99
    // passes.
    if (desconto >= item.Bruto()) throw EVenda(QStringLiteral("Desconto deve ser menor que o valor do item"));
    TAjusteItemCheckout a;
    a.Item = item.ID;
    a.Revisao = revisao;
    a.Desconto = desconto;
    a.Acrescimo = item.Acrescimo;
    a.Comando = ChaveAjusteItem(item.ID, revisao);
    return a;
}

void TAjusteItemCheckout::Executar(const std::function<void(const TAjusteItemCheckout&)>& aplicar,
                                   const std::function<void()>& atualizar) {
    try {
        aplicar(*this);
    } catch (const EConflitoVenda&) {
        Comando.clear();
        throw;
    } catch (const EVenda&) {
        Comando.clear();
        throw;
    } catch (const EValorVenda&) {
        Comando.clear();
        throw;
    }
    // Outside the try: if the refresh raises, whatever the type, Comando keeps its key although
    // aplicar has already returned, so a repeat goes out under the same key.
    if (atualizar) atualizar();
    Comando.clear();
}

} // namespace Kestro::PDV::Vendas
