#pragma once
// The proof that a receipt of the Santa Catarina file is the very payment
// frozen into its sale's NFC-e: the stored fiscal document, its emission
// data, the authorised (or offline) XML, that XML's payment group and the
// receipt must tell the same story. Derives the receipt's share of the
// sale's change and its A2 movement (document type 1).
//
// Thread: any. Every call reads the XML into a document model of its own,
// never the shared NF-e component, so the scheduler's thread may use it
// while the main thread emits. Nothing is written.
#include <QString>

#include "fiscal_files/ArquivoSC2026.h"
#include "fiscal_files/RecebimentosSC.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

struct TVinculoFiscalRecebimentoSC {
    QString IDDocumento;
    QString IDVenda;
    QString IDPagamento;
    QString Chave;
    Currency Recebido;
    Currency Troco; // the part of the sale's change given back out of this payment
    TPagamentoArquivoSC Movimento;

    // Refusals are EArquivoSC2026; the refusals of the emission-data reader,
    // the identity reader, the sale's conclusion check, the total and
    // payments check and the movement pass through.
    [[nodiscard]] static TVinculoFiscalRecebimentoSC Conferir(const TRecebimentoPersistidoSC& recebimento,
                                                              const TDocumentoFiscal& documento);
};

// The part of `troco` given back out of payment `pagamento`: the change is
// shared over the approved cash payments in order of payment type, then of
// identifier, each taking what it can; change left over raises
// "Troco do XML sem cobertura em dinheiro".
[[nodiscard]] Currency TrocoDoRecebimentoSC(const QList<Vendas::TPagamentoVenda>& pagamentos, Currency troco,
                                            const QString& pagamento);

} // namespace Kestro::PDV::Fiscal
