#pragma once
// The opening stock of each day for the Santa Catarina file. Every attempt
// that can give a document its fiscal effect at the start of the day (a
// normal sending, an offline print) photographs the whole product register
// inside the fiscal queue's own transaction: a candidate with its items and
// the hash of their canonical JSON. Once the effect of the earliest attempt
// is proven, consolidation promotes its candidate to the day's position;
// attempts after a proven candidate only record that they were dispensed.
// The file reads the newest position at or before its generation time and
// never today's balances.
//
// Thread: the caller's, on the caller's connection. Blocks on the database.
// Refusals are EPosicaoEstoqueSC (a missing connection:
// EArgumentNilException "Conexao"); database failures pass through.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

KESTRO_DECLARAR_EXCECAO(EPosicaoEstoqueSC, Exception);

// A candidate or a position.
struct TPosicaoEstoqueSC {
    QString ID;
    QString CNPJ;
    QString HashItens;
    QDate Dia;
    QDateTime CapturadaEm;
    int Terminal = 0;
    int QuantidadeItens = 0;
    [[nodiscard]] bool Vazia() const { return ID.isEmpty(); }
};

// Count and hash of a set of items: SHA-256 of the canonical JSON array
// [{"id":N,"descricao":"..","unidade":"..","quantidade":"12.5"},...] in
// ascending id order, pure ASCII (\uXXXX upper-case from 128 up).
struct TItemEstoqueSC {
    int Produto = 0;
    QString Descricao;
    QString Unidade;
    Currency Quantidade;
};
[[nodiscard]] QString JsonItensEstoqueSC(const QList<TItemEstoqueSC>& itens);
[[nodiscard]] QString HashItensEstoqueSC(const QList<TItemEstoqueSC>& itens);

class TPosicaoEstoqueSCFireDAC {
public:
    explicit TPosicaoEstoqueSCFireDAC(BancoDados::TConexao* conexao);

    // Inside the caller's write transaction, right after the attempt was
    // recorded. Empty when nothing was captured (another state, a day that
    // has its position, or a day already proven: then a dispensation is
    // recorded). Repeating the call returns the same candidate.
    TPosicaoEstoqueSC CapturarTentativaNoSnapshot(BancoDados::TTransacao& transacao, const QString& tentativa,
                                                  bool impressao);
    // Inside the caller's write transaction: true when the day of the
    // document has its position (already or now), false while its candidates
    // wait for the proof of an earlier attempt.
    [[nodiscard]] bool ConsolidarNoSnapshot(BancoDados::TTransacao& transacao, const QString& documento);
    // The stock lines from the position in force at `geracao`; inside the
    // caller's snapshot read-only transaction, or (null) in one of its own.
    [[nodiscard]] QList<TEstoqueArquivoSC> LerParaArquivo(const QString& cnpj, const QDateTime& geracao,
                                                          const QList<int>& produtos,
                                                          BancoDados::TTransacao* transacao = nullptr);
    // The position of today captured directly, in a transaction of its own,
    // when the day has had no emission; the existing one when there is one.
    TPosicaoEstoqueSC Capturar(const QString& cnpj, int terminal);

private:
    BancoDados::TConexao* FConexao;
};

} // namespace Kestro::PDV::Fiscal
