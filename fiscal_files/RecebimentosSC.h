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
    QDateTime DataAprovacao;           // the stored moment (the instant it was); invalid when the row has none
    bool AprovacaoDatada = false;
    QString UF;                        // the issuing state, on whose calendar the approval falls
    QString IDProvaDia;                // set by a caller holding a payment-day proof
    QDateTime DiaProvenienteDoJournal; // the day that proof gives

    [[nodiscard]] bool PossuiDiaComprovado() const { return AprovacaoDatada || !IDProvaDia.isEmpty(); }
    // The day (time 00:00) the receipt counts for: the approval's day on the
    // issuing state's calendar, or the proof's day; Infraestrutura::EDatabaseError
    // "Origem temporal do recebimento incoerente", "Estado emissor do
    // recebimento desconhecido" or "Dia do recebimento nao comprovado".
    [[nodiscard]] QDateTime DiaApuracao() const;
    // Whether a day stored for this receipt earlier (an A2 row, an EConf
    // request) still holds: DiaApuracao's, or, for a dated approval, the date
    // its stored time reads on the computer's clock, as days were taken before
    // the state's calendar. What was stored keeps its day.
    [[nodiscard]] bool DiaRegistradoConfere(const QDate& dia) const;
};

// The columns a receipts query delivers: ID_PAGAMENTO, DADOS_HISTORICOS,
// ID_VENDA, TERMINAL, CHAVE_COMANDO, ID_FINALIZADORA, ESTADO_PAGAMENTO, VALOR,
// IDENTIFICACAO_EXTERNA, DADOS_RECUPERACAO, INTERMEDIADOR_JSON, APROVADO_EM,
// and UF_EMISSAO (ColunaUFEmissaoVenda).
// Refusals are EDatabaseError "Pagamento %s: %s".
// Those columns over "TB_PDV_PAGAMENTO p join TB_PDV_VENDA v on v.ID = p.ID_VENDA".
[[nodiscard]] QString ColunasRecebimentoPersistidoSC();
// The issuing state of the sale `v` as column UF_EMISSAO: the state of its
// NFC-e's key, or the shop's when it has none.
[[nodiscard]] QString ColunaUFEmissaoVenda();
// The state's abbreviation in that column; empty when it is unknown.
[[nodiscard]] QString UFEmissaoDaLinha(const BancoDados::TRegistro& linha);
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
