/*
 * Uses database rows to keep cancellations, closings and sales of pre-sales from crossing each
 * other. Cancellations of a terminal meet on one lock row, and each pre-sale has a control row
 * that is created on demand, locked and then read. The closing check only reads; it takes no lock
 * of its own.
 */
#include "sale/store/TravasComerciais.h"

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Vendas {

void TravarCancelamentosTerminal(TUnidadeTrabalho& unidade, int terminal) {
    if (!unidade.Ativa()) throw EInvalidOpException(QStringLiteral("Trava exige transacao propria do comando"));
    if (terminal < 1 || terminal > 32767) throw EArgumentException(QStringLiteral("Terminal invalido"));
    // Writing the row locks it even though no value changes, and matching on TERMINAL keeps one
    // row per terminal, created on first use.
    unidade.Executar(
        QStringLiteral("update or insert into TB_PDV_CANCEL_TRAVA (TERMINAL) values (:T) matching (TERMINAL)"),
        {{"T", terminal}});
}

void ExigirCancelamentosConcluidos(TUnidadeTrabalho& unidade, int terminal) {
    if (!unidade.Ativa()) throw EInvalidOpException(QStringLiteral("Consulta exige transacao do fechamento"));
    if (terminal < 1 || terminal > 32767) throw EArgumentException(QStringLiteral("Terminal invalido"));
    if (const auto r = unidade.Registro(QStringLiteral("select first 1 ID_PEDIDO from TB_PDV_CANCEL_COMERCIAL "
                                                       "where TERMINAL = :T and CONCLUIDA_EM is null"),
                                        {{"T", terminal}}))
        throw EInvalidOpException(QStringLiteral("Conclua o cancelamento comercial pendente antes do fechamento: ") +
                                  r->Texto("ID_PEDIDO"));
    // A historic order blocks the closing only if it has a TB_PDV_CANCEL_HIST_COM row and no
    // TB_PDV_HIST_CONCLUSAO row; without the former it is let through.
    if (const auto r = unidade.Registro(
            QStringLiteral("select first 1 H.ID from TB_PDV_CANCEL_HIST H where H.TERMINAL = :T "
                           "and exists (select 1 from TB_PDV_CANCEL_HIST_COM C where C.ID_PEDIDO = H.ID) "
                           "and not exists (select 1 from TB_PDV_HIST_CONCLUSAO X where X.ID_PEDIDO = H.ID)"),
            {{"T", terminal}}))
        throw EInvalidOpException(QStringLiteral("Conclua o cancelamento historico pendente antes do fechamento: ") +
                                  r->Texto("ID"));
}

QString TravarControlePreVenda(TUnidadeTrabalho& unidade, int preVenda) {
    if (preVenda <= 0 || !unidade.Ativa())
        throw EInvalidOpException(QStringLiteral("Trava da pre-venda exige transacao e identidade"));
    // The row must exist before the next query, because a select with lock that finds nothing
    // locks nothing.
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
    // The lock taken by this call outlasts the comparison, so a pre-sale found free cannot be
    // changed by another transaction before the caller's ends.
    if (TravarControlePreVenda(unidade, preVenda) != u"LIVRE")
        throw EInvalidOpException(QStringLiteral("Pre-venda possui cancelamento solicitado; nao pode receber venda"));
}

} // namespace Kestro::PDV::Vendas
