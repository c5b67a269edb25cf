/*
 * Writes a sale's items and grid entries to the legacy coupon. TProjecaoItensCupom::Salvar runs
 * the header projection, reads the legacy key it needs for every row, and compares each item with
 * what was last projected, taken from the store's earlier state or from the table. TLinhaItem is
 * the common form that makes an item in memory and a stored row comparable. ProjetarGrades ends
 * the work under the same emission time, and it can also be called by itself inside an active
 * transaction.
 */
#include "sale/store/ItensCupom.h"

#include <QHash>

#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::TRegistro;

namespace {

[[noreturn]] void Recusar(const char16_t* texto) { throw EVenda(QString::fromUtf16(texto)); }

// The projected values of an item, from the sale or from a stored row (so
// only changed rows are written again).
struct TLinhaItem {
    // LinhaDoItem and LinhaGravada fill these fields by position, so a new or moved field must
    // change in both at the same place. The five Currency fields stand side by side, and swapping
    // two of them would still compile.
    int32_t Produto = 0;
    QString Ean, Unidade;
    Currency Quantidade, Unitario, Desconto, Acrescimo, Total;
    bool Cancelado = false;
    QString AliquotaTipo;
    int AliquotaIndice = 0;
    Currency AliquotaValor;
    QString Iat, Ippt, Observacao;
    // QString treats null and empty text as equal, so a difference of that kind alone does not
    // cause a row to be written.
    bool operator==(const TLinhaItem&) const = default;
};

TLinhaItem LinhaDoItem(const TItemVenda& i) {
    return {i.IDProduto,      i.Codigo,     i.Unidade,      i.Quantidade,     i.Unitario,
            i.DescontoTotal(), i.AcrescimoTotal(), i.Total(), i.Cancelado,    i.AliquotaTipo,
            i.AliquotaIndice, i.AliquotaValor, i.Arredondamento, i.Producao, i.Observacao};
}

TLinhaItem LinhaGravada(const TRegistro& r) {
    return {r.Inteiro("ID_PRODUTO"),   r.Texto("EAN"),           r.Texto("UNIDADE"),
            r.Moeda("QUANTIDADE"),     r.Moeda("VL_UNITARIO"),   r.Moeda("VL_DESCONTO"),
            r.Moeda("VL_ACRESCIMO"),   r.Moeda("VL_TOTAL"),      r.Texto("CANCELADO") == u"S",
            r.Texto("ALIQUOTA_TIPO"),  r.Inteiro("ALIQUOTA_INDICE"), r.Moeda("ALIQUOTA_VALOR"),
            r.Texto("IAT"),            r.Texto("IPPT"),          r.Texto("OBSERVACAO")};
}

} // namespace

// Every item goes through ValidarGrade before the first query, and a sale without grid entries
// never reads the grid table.
void ProjetarGrades(TUnidadeTrabalho& u, const TDadosVenda& d, const QDateTime& emissao) {
    if (!u.Ativa()) Recusar(u"Grade exige a transacao da venda");
    bool temGrade = false;
    for (const auto& item : d.Itens) {
        item.ValidarGrade();
        temGrade = temGrade || !item.Grade.isEmpty();
    }
    if (!temGrade) return;

    // Keyed by item and grid as text, such as "2:15"; the colon keeps item 1 with grid 23 apart
    // from item 12 with grid 3.
    QHash<QString, TRegistro> existentes;
    for (const TRegistro& r :
         u.Linhas(QStringLiteral("select ID_ITEM, ID_GRADE, ID_PRODUTO, QUANTIDADE from TB_CUPOM_ITEM_GRADE "
                                 "where ECF = :E and DT_EMISSAO = :D"),
                  {{"E", d.Terminal}, {"D", emissao}}))
        existentes.insert(QStringLiteral("%1:%2").arg(r.Inteiro("ID_ITEM")).arg(r.Inteiro64("ID_GRADE")), r);

    for (qsizetype i = 0; i < d.Itens.size(); ++i) {
        const TItemVenda& item = d.Itens[i];
        const int idItem = int(i + 1);
        for (const TGradeItemVenda& g : item.Grade) {
            const auto it = existentes.constFind(QStringLiteral("%1:%2").arg(idItem).arg(g.IDGrade));
            if (it != existentes.constEnd()) {
                // A stored entry is compared and never updated: if the coupon holds 2 and the sale
                // now says 3, the save is refused.
                if (it->Inteiro("ID_PRODUTO") != item.IDProduto || it->Moeda("QUANTIDADE") != g.Quantidade)
                    Recusar(u"Grade projetada diverge do historico comercial");
                continue;
            }
            // Ownership is looked up only for entries about to be inserted. A grid that does not
            // exist is refused in the same way as one belonging to another product.
            const auto dono = u.Registro(QStringLiteral("select ID_PRODUTO from TB_PRODUTO_GRADE where ID_GRADE = :G"),
                                         {{"G", g.IDGrade}});
            if (!dono || dono->Inteiro("ID_PRODUTO") != item.IDProduto)
                Recusar(u"Grade nao pertence ao produto do item");
            u.Executar(
                QStringLiteral("insert into TB_CUPOM_ITEM_GRADE (ECF, DT_EMISSAO, ID_ITEM, ID_GRADE, ID_PRODUTO, "
                               "QUANTIDADE) values (:E, :D, :I, :G, :P, :Q)"),
                {{"E", d.Terminal},
                 {"D", emissao},
                 {"I", idItem},
                 {"G", g.IDGrade},
                 {"P", item.IDProduto},
                 {"Q", g.Quantidade}});
        }
    }
}

namespace {
// Salvar executes this same constant that ComandosItem lists, so the listed text cannot drift from
// the one that runs.
const QString SqlGravarItem = QStringLiteral(
    "update or insert into TB_CUPOM_ITEM (ECF, DT_EMISSAO, ID_ITEM, ID_PRODUTO, EAN, UNIDADE, QUANTIDADE, "
    "VL_UNITARIO, VL_DESCONTO, VL_ACRESCIMO, VL_TOTAL, CANCELADO, ALIQUOTA_TIPO, ALIQUOTA_INDICE, "
    "ALIQUOTA_VALOR, IAT, IPPT, OBSERVACAO) values (:E, :D, :I, :PRODUTO, :EAN, :UNIDADE, :QUANTIDADE, "
    ":UNITARIO, :DESCONTO, :ACRESCIMO, :TOTAL, :CANCELADO, :ALIQUOTA_TIPO, :ALIQUOTA_INDICE, "
    ":ALIQUOTA_VALOR, :IAT, :IPPT, :OBSERVACAO) matching (ECF, DT_EMISSAO, ID_ITEM)");
} // namespace

QStringList TProjecaoItensCupom::ComandosItem() const { return FCabecalho.ComandosItem() << SqlGravarItem; }

void TProjecaoItensCupom::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    FCabecalho.Salvar(u, d);
    const TChaveLegada chave = LerChaveLegada(u, d.ID);
    if (!chave.Definida()) Recusar(u"Cabecalho sem chave legada");

    // The rows as the coupon holds them: known to the store, or read.
    const TVendaProjetada* antes = VendaProjetada(u, d.ID);
    QHash<int, TLinhaItem> gravados;
    // An earlier state in the store replaces this query, and a sale without items has nothing to
    // compare.
    if (!antes && !d.Itens.isEmpty())
        for (const TRegistro& r : u.Linhas(
                 QStringLiteral("select ID_ITEM, ID_PRODUTO, EAN, UNIDADE, QUANTIDADE, VL_UNITARIO, VL_DESCONTO, "
                                "VL_ACRESCIMO, VL_TOTAL, CANCELADO, ALIQUOTA_TIPO, ALIQUOTA_INDICE, ALIQUOTA_VALOR, "
                                "IAT, IPPT, OBSERVACAO from TB_CUPOM_ITEM where ECF = :E and DT_EMISSAO = :D"),
                 {{"E", d.Terminal}, {"D", chave.Emissao}}))
            gravados.insert(r.Inteiro("ID_ITEM"), LinhaGravada(r));

    for (qsizetype i = 0; i < d.Itens.size(); ++i) {
        const TItemVenda& item = d.Itens[i];
        // Codes may have up to 14 characters and units up to 3. The test comes before the
        // comparison, so unchanged items are held to it too. A refusal can follow writes of the
        // header and of earlier items, which then remain for the transaction's owner to undo.
        if (item.Codigo.size() >= 15 || item.Unidade.size() > 3)
            Recusar(u"Item excede tamanho dos campos de compatibilidade");
        const int idItem = int(i + 1);
        if (antes && i < antes->Dados.Itens.size() && antes->Dados.Itens[i] == item) continue;
        const TLinhaItem linha = LinhaDoItem(item);
        // Items may differ in something the row does not hold, such as Descricao; comparing the
        // projected values avoids a write that would change nothing.
        if (antes ? i < antes->Dados.Itens.size() && LinhaDoItem(antes->Dados.Itens[i]) == linha
                  : gravados.contains(idItem) && gravados.value(idItem) == linha)
            continue;
        // Counts only rows the coupon did not have: with two items known before, the third (index
        // 2) counts, while a change to the second does not.
        if (antes ? i >= antes->Dados.Itens.size() : !gravados.contains(idItem))
            u.ContarInclusoes(QStringLiteral("TB_CUPOM_ITEM"));
        u.Executar(SqlGravarItem, {{"E", d.Terminal},
                                   {"D", chave.Emissao},
                                   {"I", idItem},
                                   {"PRODUTO", item.IDProduto},
                                   {"EAN", item.Codigo},
                                   {"UNIDADE", item.Unidade},
                                   {"QUANTIDADE", item.Quantidade},
                                   {"UNITARIO", item.Unitario},
                                   {"DESCONTO", item.DescontoTotal()},
                                   {"ACRESCIMO", item.AcrescimoTotal()},
                                   {"TOTAL", item.Total()},
                                   {"CANCELADO", item.Cancelado ? "S" : "N"},
                                   {"ALIQUOTA_TIPO", NuloSeVazio(item.AliquotaTipo)},
                                   {"ALIQUOTA_INDICE", item.AliquotaIndice},
                                   {"ALIQUOTA_VALOR", item.AliquotaValor},
                                   {"IAT", NuloSeVazio(item.Arredondamento)},
                                   {"IPPT", NuloSeVazio(item.Producao)},
                                   {"OBSERVACAO", item.Observacao}});
        // Reached only for a row that was written, after its statement succeeded; skipped items
        // are not registered.
        u.RegistrarItemGravado(d.ID, idItem);
    }
    ProjetarGrades(u, d, chave.Emissao);
}

} // namespace Kestro::PDV::Vendas
