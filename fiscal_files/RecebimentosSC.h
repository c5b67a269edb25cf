#pragma once
// A receipt for the Santa Catarina file: one approved payment of a sale as
// the payments table holds it, read together with the sale snapshot and
// refused when the two disagree; the day it counts for, and its A2 movement
// for a given net value (the binding to the NFC-e derives that value).
//
// Thread: any. Nothing is written.
#include <QDateTime>
#include <QList>
#include <QString>

#include "fiscal_files/ArquivoSC2026.h"
#include "foundation/database/Resultado.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {

struct TRecebimentoPersistidoSC {
    QString IDVenda;
    int Terminal = 0;
    Vendas::TEstadoVenda EstadoVenda = Vendas::TEstadoVenda::evEmEdicao;
    Vendas::TPagamentoVenda Pagamento; // as the sale snapshot holds it
    QDateTime DataAprovacao;           // invalid when the row has none
    bool AprovacaoDatada = false;
    QString IDProvaDia;                // set by a caller holding a payment-day proof
    QDateTime DiaProvenienteDoJournal; // the day that proof gives

    [[nodiscard]] bool PossuiDiaComprovado() const { return AprovacaoDatada || !IDProvaDia.isEmpty(); }
    // The day (time 00:00) the receipt counts for; Infraestrutura::EDatabaseError
    // "Origem temporal do recebimento incoerente" or "Dia do recebimento nao comprovado".
    [[nodiscard]] QDateTime DiaApuracao() const;
};

// The columns a receipts query delivers: ID_PAGAMENTO, DADOS_HISTORICOS,
// ID_VENDA, TERMINAL, CHAVE_COMANDO, ID_FINALIZADORA, ESTADO_PAGAMENTO, VALOR,
// IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO, INTERMEDIADOR_JSON, APROVADO_EM.
// Refusals are EDatabaseError "Pagamento %s: %s".
[[nodiscard]] TRecebimentoPersistidoSC LerRecebimentoPersistidoSC(const BancoDados::TRegistro& linha);
// Row order; a payment twice: "Pagamento %s repetido na coleta de SC".
[[nodiscard]] QList<TRecebimentoPersistidoSC> LerRecebimentosPersistidosSC(const QList<BancoDados::TRegistro>& linhas);

enum class TTipoDocumentoRecebimentoSC {
    tdVendaVinculada,    // type 1: a sale receipt bound to its NFC-e
    tdRecebimentoCliente // type 3: a customer-account receipt
};

// The receipt's A2 movement for the net value (the payment less its share of
// the change), consolidated. Every refusal is EArquivoSC2026 "Pagamento %s: %s".
[[nodiscard]] TPagamentoArquivoSC MovimentoA2DoRecebimento(const TRecebimentoPersistidoSC& recebimento,
                                                           TTipoDocumentoRecebimentoSC tipo, Currency liquido);

} // namespace Kestro::PDV::Fiscal
