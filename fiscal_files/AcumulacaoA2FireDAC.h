#pragma once
// The Santa Catarina A2 daily receipt totals kept in the database one payment
// at a time: every approved payment of a concluded fiscal sale becomes one
// receipt (TB_PDV_A2_RECEBIMENTO), bound to its NFC-e, with the hashes of the
// document's XML and fiscal context as evidence, and its net value is added
// to the daily total of its key (TB_PDV_A2_DIARIO: day, intermediary, means,
// document type). A financially cancelled payment writes its receipt off and
// takes its value back. Receipts are never deleted, and every write and read
// checks that each total equals the sum of its active receipts.
//
// Refusals are EArquivoSC2026 unless another class is named; the errors of
// the receipt reader, the binding, the day proof and the fiscal store pass
// through. One thread at a time, on the caller's connection.
#include <QDateTime>
#include <QList>
#include <QString>
#include <memory>

#include "fiscal_files/ArquivoSC2026.h"
#include "fiscal_files/RecebimentosSC.h"
#include "fiscal_files/VinculoFiscalRecebimentoSC.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

class TAcumulacaoA2FireDAC {
public:
    // EArgumentNilException "Conexao" without a connection.
    explicit TAcumulacaoA2FireDAC(std::shared_ptr<BancoDados::TConexao> Conexao);

    // Accumulates one approved payment bound to the document, in a read
    // committed transaction of its own without lock wait (the sale, the
    // document's pendency and the document are locked in that order; a lock
    // held elsewhere fails at once). The same payment, document and
    // classification again changes nothing.
    TVinculoFiscalRecebimentoSC Registrar(const QString& IDPagamento, const QString& IDDocumento);
    // Writes the receipt of a financially cancelled payment off; false when
    // it has none or it was written off before.
    bool Cancelar(const QString& IDPagamento);
    // The daily totals of whole days from Inicio to before Fim, in a snapshot
    // read-only transaction of their own; ListarConferido first confers every
    // payment of the period against its receipt.
    [[nodiscard]] QList<TPagamentoArquivoSC> Listar(const QDateTime& Inicio, const QDateTime& Fim);
    [[nodiscard]] QList<TPagamentoArquivoSC> ListarConferido(const QDateTime& Inicio, const QDateTime& Fim);
    // As ListarConferido, inside the caller's snapshot read-only transaction.
    [[nodiscard]] QList<TPagamentoArquivoSC> ListarNoSnapshot(BancoDados::TTransacao& Transacao,
                                                              const QDateTime& Inicio, const QDateTime& Fim);

private:
    QList<TPagamentoArquivoSC> ListarPeriodo(BancoDados::TTransacao* Transacao, const QDateTime& Inicio,
                                             const QDateTime& Fim, bool Conferir);

    std::shared_ptr<BancoDados::TConexao> FConexao;
};

} // namespace Kestro::PDV::Fiscal
