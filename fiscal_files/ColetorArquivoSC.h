#pragma once
// The collector of the Santa Catarina file: the data of a period of whole
// days read from the local database inside one snapshot read-only
// transaction, so every record sees the same moment. It refuses while
// anything of the period is unproven (archived historic documents, legacy
// coupons without their sale or fiscal document, documents whose sending is
// still open) and runs the text generator once, so every rule of the file is
// enforced before anything is signed or written.
//
// Thread: the caller's, on the connection it is given (no transaction open).
// Refusals are EArquivoSC2026 unless another class is named; those of the A2
// totals, the customer receipts, the documents, the stock and the generator
// pass through. Nothing is written: the transaction is always rolled back.
#include <QDateTime>
#include <QList>
#include <functional>
#include <utility>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// `base` gives Desenvolvedor, Aplicativo, Versao and (without `lerEmpresa`)
// Estabelecimento. `inicio` is the first day and `fim` the day after the
// last; an invalid bound is taken from the data. `produtosEstoque` empty:
// every product's stock. `snapshotAberto` runs once the snapshot has
// started (a seam for the tests that write meanwhile).
[[nodiscard]] TDadosArquivoSC2026 ColetarArquivoSC2026(BancoDados::TConexao* conexao, const TDadosArquivoSC2026& base,
                                                       const QList<int>& produtosEstoque, const QDateTime& inicio,
                                                       const QDateTime& fim, const QDateTime& geracao, bool lerEmpresa,
                                                       const std::function<void()>& snapshotAberto = {});

// The first and the last day holding any SC data (both the generation day
// when there is none), inside the collector's snapshot.
[[nodiscard]] std::pair<QDate, QDate> PeriodoDadosSC(BancoDados::TTransacao& transacao, const QDateTime& geracao);

// A TB_PRODUTO row (EDatabaseError for a missing row, column or value).
[[nodiscard]] TProdutoArquivoSC LerProdutoArquivoSC(const BancoDados::TRegistro& linha);

} // namespace Kestro::PDV::Fiscal
