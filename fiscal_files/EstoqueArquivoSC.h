#pragma once
// The stock lines (E2) of the Santa Catarina file: the stock query for all
// products or a chosen set, and the strict reading of its rows (codes, dates
// and an exact numeric quantity). The stock positions run the query over
// their preserved items, never over today's balances.
//
// Thread: the caller's. Refusals are Infraestrutura::EDatabaseError (a `%s`
// or `%d` is the product code).
#include <QDateTime>
#include <QList>
#include <QString>
#include <utility>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/database/Resultado.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// The statement text and its named parameters, not yet run.
struct TSelecaoEstoqueSC {
    QString Sql;
    QList<std::pair<QString, BancoDados::TValor>> Parametros;
};

// Codes above 0 and distinct ("Selecao de estoque exige codigos positivos e
// distintos"); no `in` list holds more than 1000 parameters.
[[nodiscard]] TSelecaoEstoqueSC SelecionarEstoqueSC(const QList<int>& codigos);

// Runs the selection on the transaction with extra parameters; every row.
[[nodiscard]] QList<BancoDados::TRegistro> AbrirSelecaoEstoqueSC(BancoDados::TTransacao& transacao,
                                                                 const TSelecaoEstoqueSC& selecao);

[[nodiscard]] TEstoqueArquivoSC LerEstoqueArquivoSC(const BancoDados::TRegistro& linha, const QDateTime& posicao,
                                                    const QDateTime& geracao);
// Every row in order; each chosen code read once.
[[nodiscard]] QList<TEstoqueArquivoSC> LerEstoquesArquivoSC(const QList<BancoDados::TRegistro>& linhas,
                                                            const QList<int>& codigos, const QDateTime& posicao,
                                                            const QDateTime& geracao);

} // namespace Kestro::PDV::Fiscal
