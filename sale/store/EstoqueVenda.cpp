/*
 * Moves product balances by the difference between what a sale takes now and what its coupon had
 * already taken. Salvar first collects a signed map of product to quantity, then runs the inner
 * projection, and last applies the map through Baixar, whose row count tells a successful update
 * from a refused one. The order matters: the inner projection may rewrite the coupon rows the map
 * is computed from, so the map has to be complete before it runs. Every failure leaves as an
 * exception, with all changes made inside the caller's transaction.
 */
#include "sale/store/EstoqueVenda.h"

#include <QMap>
#include <QThread>

#include "foundation/core/Excecao.h"
#include "foundation/database/ErroBanco.h"
#include "sale/store/internal/ChaveLegada.h"

namespace Kestro::PDV::Vendas {

using namespace Interno;
using BancoDados::EBancoDados;
using BancoDados::TRegistro;

namespace {

const QString TabelaParametros = QStringLiteral("TB_ECF_PARAMETRO");

// Only a stored 'N', trimmed and upper-cased, turns blocking on; a missing table, a missing row or
// another value does not. Salvar calls this just to choose the error text, since the checked
// update tests the parameter for itself.
bool ModoBloqueio(TUnidadeTrabalho& u) {
    if (!u.TabelaExiste(TabelaParametros)) return false;
    const auto r = u.Registro(QStringLiteral("select VENDA_QTDE_ZERO from TB_ECF_PARAMETRO where ID_PARAMETRO = 1"));
    return r && r->Texto("VENDA_QTDE_ZERO").trimmed().toUpper() == u"N";
}

// Takes the amount from the product's balance. In blocking mode (the
// terminal's parameter, read by the statement itself so that a change of it
// counts at once) a positive amount needs the balance to cover it.
const QString SqlBaixaConferida =
    QStringLiteral("update TB_PRODUTO set QT_ESTOQUE = coalesce(QT_ESTOQUE, 0) - cast(:Q as numeric(18,4)) "
                   "where ID_PRODUTO = :P and (cast(:Q as numeric(18,4)) <= 0 "
                   "or coalesce(QT_ESTOQUE, 0) >= cast(:Q as numeric(18,4)) or not exists ("
                   "select 1 from TB_ECF_PARAMETRO where ID_PARAMETRO = 1 "
                   "and upper(trim(VENDA_QTDE_ZERO)) = 'N'))");
const QString SqlBaixaLivre = QStringLiteral(
    "update TB_PRODUTO set QT_ESTOQUE = coalesce(QT_ESTOQUE, 0) - cast(:Q as numeric(18,4)) where ID_PRODUTO = :P");

// Returns the number of rows updated; 0 means an unknown product or a balance that does not cover
// the amount. A negative amount gives stock back: -2 turns a balance of 10 into 12. Lock conflicts
// are retried with at most 39 pauses, about two seconds in all, and the 40th conflict is rethrown;
// other database errors pass on at once.
int64_t Baixar(TUnidadeTrabalho& u, int32_t produto, Currency quantidade) {
    // The checked statement names TB_ECF_PARAMETRO, so a database without that table needs the
    // plain one.
    const QString& sql = u.TabelaExiste(TabelaParametros) ? SqlBaixaConferida : SqlBaixaLivre;
    for (int tentativa = 1;; ++tentativa) {
        try {
            return u.Executar(sql, {{"Q", quantidade}, {"P", produto}});
        } catch (const EBancoDados& e) {
            if (!e.ConflitoBloqueio() || tentativa >= TProjecaoEstoqueVenda::TentativasBloqueio) throw;
            QThread::msleep(TProjecaoEstoqueVenda::IntervaloBloqueioMs);
        }
    }
}

// The quantities a sale takes per product: nothing once cancelled.
void SomarItens(QMap<int32_t, Currency>& baixa, const TDadosVenda& d, bool somar) {
    if (d.Estado == TEstadoVenda::evCancelada) return;
    for (const auto& item : d.Itens) {
        if (item.Cancelado) continue;
        if (somar)
            baixa[item.IDProduto] += item.Quantidade;
        else
            baixa[item.IDProduto] -= item.Quantidade;
    }
}

// What changes from the coupon's items to the sale's, position by position
// (the same sums as SomarItens of both, without the items that stay).
void SomarDiferenca(QMap<int32_t, Currency>& baixa, const TDadosVenda& antes, const TDadosVenda& d) {
    // Position 1 going from 5 to 3 of product 7 adds -5 and then +3, so the map holds -2 and two
    // units return. If the position changes to product 9 instead, 7 gets -5 and 9 gets the new
    // quantity.
    for (qsizetype i = 0; i < std::max(antes.Itens.size(), d.Itens.size()); ++i) {
        const TItemVenda* a = i < antes.Itens.size() ? &antes.Itens[i] : nullptr;
        const TItemVenda* b = i < d.Itens.size() ? &d.Itens[i] : nullptr;
        if (a && b && a->IDProduto == b->IDProduto && a->Quantidade == b->Quantidade && a->Cancelado == b->Cancelado)
            continue;
        if (a && !a->Cancelado) baixa[a->IDProduto] -= a->Quantidade;
        if (b && !b->Cancelado) baixa[b->IDProduto] += b->Quantidade;
    }
}

// "0.####" with the decimal comma of the operator's messages.
QString Quantidade(Currency valor) { return valor.TextoInvariante().replace(u'.', u','); }

QString Rotulo(const TDadosVenda& d, int32_t produto) {
    for (const auto& item : d.Itens)
        if (!item.Cancelado && item.IDProduto == produto)
            return item.Descricao.isEmpty() ? QString::number(produto)
                                            : QStringLiteral("%1 - %2").arg(produto).arg(item.Descricao);
    return QString::number(produto);
}

} // namespace

TProjecaoEstoqueVenda::TProjecaoEstoqueVenda(std::shared_ptr<IProjecaoVendaTransacional> comercial)
    : FComercial(std::move(comercial)) {
    if (!FComercial) throw EArgumentNilException(QStringLiteral("Comercial"));
}

QStringList TProjecaoEstoqueVenda::ComandosItem() const {
    return FComercial->ComandosItem() << SqlBaixaConferida << SqlBaixaLivre;
}

void TProjecaoEstoqueVenda::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    if (!u.Ativa()) throw EVenda(QStringLiteral("Estoque exige a transacao da venda"));

    // What the coupon already took: known to the store, or summed from it.
    QMap<int32_t, Currency> baixa; // ascending product ID
    const TVendaProjetada* antes = VendaProjetada(u, d.ID);
    // SomarDiferenca does not look at the state of either sale, so it serves only when neither is
    // cancelled. On a cancellation the branch below subtracts the old items and adds nothing,
    // which returns the whole quantity.
    if (antes && antes->Dados.Estado != TEstadoVenda::evCancelada && d.Estado != TEstadoVenda::evCancelada) {
        SomarDiferenca(baixa, antes->Dados, d);
    } else if (antes) {
        SomarItens(baixa, antes->Dados, false);
        SomarItens(baixa, d, true);
    } else if (const TChaveLegada chave = LerChaveLegada(u, d.ID); chave.Definida()) {
        // With no earlier state in the store, the coupon's rows count as already taken: 4 on the
        // coupon and 6 in the sale leave 2 to take.
        for (const TRegistro& r :
             u.Linhas(QStringLiteral("select I.ID_PRODUTO, sum(I.QUANTIDADE) as QUANTIDADE from TB_CUPOM_ITEM I "
                                     "join TB_CUPOM C on C.ECF = I.ECF and C.DT_EMISSAO = I.DT_EMISSAO "
                                     "where I.ECF = :E and I.DT_EMISSAO = :D and I.CANCELADO <> 'S' "
                                     "and C.CANCELADO <> 'S' group by I.ID_PRODUTO"),
                      {{"E", *chave.ECF}, {"D", chave.Emissao}}))
            baixa[r.Inteiro("ID_PRODUTO")] -= r.Moeda("QUANTIDADE");
        SomarItens(baixa, d, true);
    } else {
        SomarItens(baixa, d, true);
    }

    FComercial->Salvar(u, d);

    // QMap iterates by ascending key, so two sales sharing products meet at the same first row
    // instead of each holding a row the other needs.
    for (auto it = baixa.constBegin(); it != baixa.constEnd(); ++it) {
        const Currency quantidade = it.value();
        if (quantidade.IsZero() || Baixar(u, it.key(), quantidade) != 0) continue;
        // No row was updated, so the product is read again to tell the two causes apart. A
        // negative amount passes the balance test in either mode, hence the shortage message is
        // limited to positive ones.
        const auto produto =
            u.Registro(QStringLiteral("select QT_ESTOQUE from TB_PRODUTO where ID_PRODUTO = :P"), {{"P", it.key()}});
        if (quantidade.Raw() > 0 && produto && ModoBloqueio(u))
            throw EVenda(
                QStringLiteral("Estoque insuficiente para %1. Quantidade necessária %2, disponível %3. A venda "
                               "não foi concluída. Confira o estoque antes de retomar a mesma venda.")
                    .arg(Rotulo(d, it.key()), Quantidade(quantidade), Quantidade(produto->Moeda("QT_ESTOQUE"))));
        throw EVenda(
            QStringLiteral("O produto %1 não foi localizado na base do PDV para atualizar o estoque. A venda não "
                           "foi concluída. Peça ao supervisor para conferir o cadastro e a carga do PDV.")
                .arg(it.key()));
    }
}

} // namespace Kestro::PDV::Vendas
