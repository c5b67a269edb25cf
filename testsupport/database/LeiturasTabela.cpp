/*
 * Reads the engine's own counters for the current connection from the monitoring tables. Firebird
 * freezes those tables at their first use in a transaction, so each reading takes a new one; a
 * second look inside the same transaction would repeat the old figures.
 */
#include "testsupport/database/LeiturasTabela.h"

#include "foundation/database/Transacao.h"

namespace Kestro::Teste {

int64_t LeiturasTabela(BancoDados::TConexao& conexao, const QString& tabela) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    // Index and sequential reads are added: 3 by index and 10 by scan give 13. A table without
    // counters yet sums to NULL, which coalesce turns into 0.
    const int64_t lidas =
        tx.ConsultarValor(
              QStringLiteral("select coalesce(sum(R.MON$RECORD_IDX_READS + R.MON$RECORD_SEQ_READS), 0) "
                             "from MON$TABLE_STATS T join MON$RECORD_STATS R on R.MON$STAT_ID = T.MON$RECORD_STAT_ID "
                             "join MON$ATTACHMENTS A on A.MON$STAT_ID = T.MON$STAT_ID "
                             "where A.MON$ATTACHMENT_ID = current_connection and T.MON$TABLE_NAME = :T"),
              {{"T", tabela}})
            .ComoInteiro64();
    tx.Confirmar();
    return lidas;
}

int64_t PaginasLidas(BancoDados::TConexao& conexao) {
    BancoDados::TTransacao tx = conexao.IniciarTransacao(BancoDados::TOpcoesTransacao::Leitura());
    // Fetches count accesses to the page cache, so a page already in memory counts again.
    const int64_t paginas =
        tx.ConsultarValor(
              QStringLiteral("select I.MON$PAGE_FETCHES from MON$ATTACHMENTS A join MON$IO_STATS I on "
                             "I.MON$STAT_ID = A.MON$STAT_ID where A.MON$ATTACHMENT_ID = current_connection"))
            .ComoInteiro64();
    tx.Confirmar();
    return paginas;
}

} // namespace Kestro::Teste
