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

bool ModoBloqueio(TUnidadeTrabalho& u) {
    if (!u.Registro(QStringLiteral("select 1 from RDB$RELATIONS where RDB$RELATION_NAME = 'TB_ECF_PARAMETRO'")))
        return false;
    const auto r = u.Registro(QStringLiteral("select VENDA_QTDE_ZERO from TB_ECF_PARAMETRO where ID_PARAMETRO = 1"));
    return r && r->Texto("VENDA_QTDE_ZERO").trimmed().toUpper() == u"N";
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

void TProjecaoEstoqueVenda::Salvar(TUnidadeTrabalho& u, const TDadosVenda& d) {
    if (!u.Ativa()) throw EVenda(QStringLiteral("Estoque exige a transacao da venda"));
    const bool bloqueio = ModoBloqueio(u);

    QMap<int32_t, Currency> baixa; // ascending product ID
    const TChaveLegada chave = LerChaveLegada(u, d.ID);
    if (chave.Definida()) {
        for (const TRegistro& r :
             u.Linhas(QStringLiteral("select I.ID_PRODUTO, sum(I.QUANTIDADE) as QUANTIDADE from TB_CUPOM_ITEM I "
                                     "join TB_CUPOM C on C.ECF = I.ECF and C.DT_EMISSAO = I.DT_EMISSAO "
                                     "where I.ECF = :E and I.DT_EMISSAO = :D and I.CANCELADO <> 'S' "
                                     "and C.CANCELADO <> 'S' group by I.ID_PRODUTO"),
                      {{"E", *chave.ECF}, {"D", chave.Emissao}}))
            baixa[r.Inteiro("ID_PRODUTO")] -= r.Moeda("QUANTIDADE");
    }
    if (d.Estado != TEstadoVenda::evCancelada)
        for (const auto& item : d.Itens)
            if (!item.Cancelado) baixa[item.IDProduto] += item.Quantidade;

    FComercial->Salvar(u, d);

    for (auto it = baixa.constBegin(); it != baixa.constEnd(); ++it) {
        const Currency quantidade = it.value();
        if (quantidade.IsZero()) continue;
        const QString sql =
            bloqueio ? QStringLiteral(
                           "update TB_PRODUTO set QT_ESTOQUE = coalesce(QT_ESTOQUE, 0) - cast(:Q as numeric(18,4)) "
                           "where ID_PRODUTO = :P and (cast(:Q as numeric(18,4)) <= 0 "
                           "or coalesce(QT_ESTOQUE, 0) >= cast(:Q as numeric(18,4)))")
                     : QStringLiteral(
                           "update TB_PRODUTO set QT_ESTOQUE = coalesce(QT_ESTOQUE, 0) - cast(:Q as numeric(18,4)) "
                           "where ID_PRODUTO = :P");
        int64_t alterados = 0;
        for (int tentativa = 1;; ++tentativa) {
            try {
                alterados = u.Executar(sql, {{"Q", quantidade}, {"P", it.key()}});
                break;
            } catch (const EBancoDados& e) {
                if (!e.ConflitoBloqueio() || tentativa >= TentativasBloqueio) throw;
                QThread::msleep(IntervaloBloqueioMs);
            }
        }
        if (alterados != 0) continue;
        const auto produto =
            u.Registro(QStringLiteral("select QT_ESTOQUE from TB_PRODUTO where ID_PRODUTO = :P"), {{"P", it.key()}});
        if (bloqueio && quantidade.Raw() > 0 && produto)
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
