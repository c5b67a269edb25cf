/*
 * Queues in TB_PDV_ORIGEM_PENDENCIA what must happen to the origins of a sale. Conclusion adds a
 * row only where none exists, while cancellation turns the pre-sale's row around or creates it.
 * Both check the sale's state and links first and write through the caller's transaction, so the
 * rows stand or fall with it.
 */
#include "sale/store/OrigensVenda.h"

namespace Kestro::PDV::Vendas {

void LiberarOrigensCancelamento(TUnidadeTrabalho& u, const TDadosVenda& venda) {
    if (!u.Ativa() || venda.Estado != TEstadoVenda::evCancelada)
        throw EVenda(QStringLiteral("Origem exige a transacao do cancelamento"));
    venda.Vinculos.Validar();
    if (venda.Vinculos.PreVenda == 0) return;
    // Clears the confirmation and the last error, so a row already handled, or waiting for a later
    // run, is due again at once.
    const int64_t n = u.Executar(
        QStringLiteral("update TB_PDV_ORIGEM_PENDENCIA set DESTINO = 'C', ESTADO = 'PENDENTE', REVISAO_ORIGEM = :R, "
                       "CONFIRMADA_EM = null, ULTIMO_ERRO = null, PROXIMA_EXECUCAO = CURRENT_TIMESTAMP "
                       "where ID_VENDA = :V and TIPO = 'PREVENDA' and ID_ORIGEM = :O"),
        {{"R", venda.Revisao}, {"V", venda.ID}, {"O", venda.Vinculos.PreVenda}});
    // No row updated means this sale's pre-sale was not queued, so the row is created with
    // destination 'C' from the start.
    if (n == 0)
        u.Executar(
            QStringLiteral("insert into TB_PDV_ORIGEM_PENDENCIA (ID_VENDA, TIPO, ID_ORIGEM, REVISAO_ORIGEM, DESTINO, "
                           "ESTADO, PROXIMA_EXECUCAO) values (:V, 'PREVENDA', :O, :R, 'C', 'PENDENTE', "
                           "CURRENT_TIMESTAMP)"),
            {{"V", venda.ID}, {"O", venda.Vinculos.PreVenda}, {"R", venda.Revisao}});
}

void RegistrarOrigensConclusao(TUnidadeTrabalho& u, const TDadosVenda& venda) {
    if (!u.Ativa()) throw EVenda(QStringLiteral("Origem exige a transacao da venda"));
    if (venda.Estado != TEstadoVenda::evConcluida)
        throw EVenda(QStringLiteral("Fechamento de origem exige venda concluida"));
    venda.Vinculos.Validar();
    // Check and insert are one statement: the one-row RDB$DATABASE yields nothing when the origin
    // is already queued, and that row keeps its old revision. The casts give the parameters a type
    // in the select list.
    const auto registrar = [&](const char* tipo, int origem) {
        u.Executar(QStringLiteral("insert into TB_PDV_ORIGEM_PENDENCIA (ID_VENDA, TIPO, ID_ORIGEM, REVISAO_ORIGEM) "
                                  "select cast(:V as varchar(36)), cast(:T as varchar(10)), cast(:O as integer), "
                                  "cast(:R as integer) from RDB$DATABASE where not exists ("
                                  "select 1 from TB_PDV_ORIGEM_PENDENCIA where ID_VENDA = :V and TIPO = :T "
                                  "and ID_ORIGEM = :O)"),
                   {{"V", venda.ID}, {"T", tipo}, {"O", origem}, {"R", venda.Revisao}});
    };
    for (const int dav : venda.Vinculos.TodosDAVs()) registrar("DAV", dav);
    if (venda.Vinculos.PreVenda != 0) registrar("PREVENDA", venda.Vinculos.PreVenda);
}

} // namespace Kestro::PDV::Vendas
