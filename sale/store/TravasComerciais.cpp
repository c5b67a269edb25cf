#include "sale/store/TravasComerciais.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

void TravarCancelamentosTerminal(TUnidadeTrabalho& unidade, int terminal) {
    if (!unidade.Ativa()) throw EInvalidOpException(QStringLiteral("Trava exige transacao propria do comando"));
    if (terminal < 1 || terminal > 32767) throw EArgumentException(QStringLiteral("Terminal invalido"));
    unidade.Executar(
        QStringLiteral("update or insert into TB_PDV_CANCEL_TRAVA (TERMINAL) values (:T) matching (TERMINAL)"),
        {{"T", terminal}});
}

QString TravarControlePreVenda(TUnidadeTrabalho& unidade, int preVenda) {
    if (preVenda <= 0 || !unidade.Ativa())
        throw EInvalidOpException(QStringLiteral("Trava da pre-venda exige transacao e identidade"));
    unidade.Executar(
        QStringLiteral(
            "insert into TB_PDV_PREVENDA_CONTROLE (ID_PREVENDA) select cast(:P as integer) from RDB$DATABASE "
            "where not exists (select 1 from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = :P)"),
        {{"P", preVenda}});
    const auto r =
        unidade.Registro(QStringLiteral("select ESTADO from TB_PDV_PREVENDA_CONTROLE where ID_PREVENDA = :P with lock"),
                         {{"P", preVenda}});
    if (!r) throw EInvalidOpException(QStringLiteral("Controle da pre-venda ausente"));
    return r->Texto("ESTADO");
}

void ExigirPreVendaLivre(TUnidadeTrabalho& unidade, int preVenda) {
    if (preVenda == 0) return;
    if (TravarControlePreVenda(unidade, preVenda) != u"LIVRE")
        throw EInvalidOpException(QStringLiteral("Pre-venda possui cancelamento solicitado; nao pode receber venda"));
}

} // namespace Kestro::PDV::Vendas
