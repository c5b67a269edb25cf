#pragma once
// Customer-account receipts (cash-register operations of the customer-receipt
// kind) as A2 movements of document type 3 for the Santa Catarina file, each
// only after its projections into the legacy cash tables (one TB_CAIXA row
// per line, one shift movement per line with a shift) prove to be exactly
// what the operation says. Every receipt ever recorded is loaded so that
// legacy rows can be matched by their projection key (terminal and print
// time); only the receipts touching the period go through the full checks.
//
// Thread: the collector's, inside its snapshot read-only transaction.
// Refusals are EArquivoSC2026; the cash store's and the consolidation's pass
// through. Nothing is written.
#include <QDate>
#include <QList>
#include <QString>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// The receipts of the days from `inicio` to before `fim`, consolidated.
[[nodiscard]] QList<TPagamentoArquivoSC>
ColetarRecebimentosClienteSC(BancoDados::TConexao* conexao, BancoDados::TTransacao& transacao, QDate inicio, QDate fim);
// One operation's movements, consolidated.
[[nodiscard]] QList<TPagamentoArquivoSC>
MovimentosRecebimentoCliente(BancoDados::TConexao* conexao, BancoDados::TTransacao& transacao, const QString& operacao);

} // namespace Kestro::PDV::Fiscal
