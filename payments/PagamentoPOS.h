#pragma once
// POS payments: a card or meal-voucher payment made on a stand-alone POS
// terminal, whose printed receipt the operator types in (or the local web
// service sends for an integrated sale). The receipt travels as the payment's
// recovery record "POS_MANUAL" (version 1); the POS itself is never
// contacted, so the typed receipt is the approval. Also the fiscal side: the
// NFC-e card group of an approved POS payment and the brand name to tBand
// mapping. Every rule raises EVenda (EValorVenda for an invalid amount).
#include <QDateTime>

#include "nfce/document/DadosCartaoNFCe.h"
#include "payments/PedidoPagamento.h"

namespace Kestro::PDV::Pagamentos {

using Fiscal::TDadosCartaoNFCe;
using Vendas::TIdentidadeIntermediadorPagamento;

struct TDadosPagamentoPOS {
    QString Tipo;            // "C" credit, "D" debit, "V" voucher
    QString TipoFiscal;      // empty for "C" and "D", "11" for "V"
    QString NSU;             // 1..30
    QString Autorizacao;     // 1..30
    QString Bandeira;        // brand as registered, 1..50
    QString Adquirente;      // acquirer as registered, 1..50
    QString BandeiraFiscal;  // tBand, two digits
    QString CNPJAdquirente;  // empty or 14 characters
    int32_t IDBandeira = 0;
    int32_t IDAdquirente = 0;
    bool Integrado = false;  // made on a terminal integrated with the checkout
    Currency Valor;
    QDateTime DataHora;      // when the data were captured

    // Raises on the first broken rule; changes nothing.
    void Validar() const;
    // With an identity that has data the acquirer CNPJ becomes the
    // intermediary's; a different one already typed raises "Adquirente do
    // comprovante POS difere do intermediador selecionado.".
    void AplicarIntermediador(const TIdentidadeIntermediadorPagamento& Intermediador);
    // Validar, then the compact "POS_MANUAL" record.
    [[nodiscard]] QString ParaJSON() const;
    // A request with the given identities (all required, Finalizadora >= 1),
    // the NSU as external identity and no intermediary.
    [[nodiscard]] TPedidoPagamento CriarPedido(const QString& Venda, const QString& Pagamento, const QString& Chave,
                                               int32_t Finalizadora) const;
    // The checkout's request: the intermediary applied to a copy, GerarChave
    // for the payment identity and then the command key, and the identity
    // carried by the payment.
    [[nodiscard]] TPedidoPagamento CriarPedidoCheckout(const QString& Venda, int32_t Finalizadora,
                                                       const TIdentidadeIntermediadorPagamento& Intermediador,
                                                       const TGerarIdentidade& GerarChave) const;
    // The validated record of a "POS_MANUAL" text: "Comprovante POS invalido"
    // when it is no JSON object, "Versao do comprovante POS nao suportada"
    // for another origin or version, the reader's EConvertError for a missing key.
    [[nodiscard]] static TDadosPagamentoPOS DeJSON(const QString& Texto);

    bool operator==(const TDadosPagamentoPOS&) const = default;
};

// The provider of every mpPOS payment: approves the payment whose stored
// receipt matches it, on the first call and on every query. No state.
class TGatewayPagamentoPOS final : public IGatewayPagamento, public IConsultaPagamento {
public:
    TResultadoGatewayPagamento Executar(const TPedidoPagamento& Pedido) override;
    TResultadoGatewayPagamento Consultar(const TPedidoPagamento& Persistido) override;
};

// Trimmed, without blanks and hyphens, ASCII letters upper-cased.
[[nodiscard]] QString NormalizarBandeiraPOS(const QString& Bandeira);
// The two-digit NFC-e brand code of a brand name ("99" when unknown); the
// aliases MASTER, AMEX and DINERS stand for their full names. An empty name
// raises "Bandeira POS nao informada".
[[nodiscard]] QString BandeiraFiscalPOS(const QString& Bandeira);

// The NFC-e card group of an approved POS payment, checked against its receipt.
[[nodiscard]] TDadosCartaoNFCe DadosCartaoPOSNFCe(const TPagamentoVenda& Pagamento);

} // namespace Kestro::PDV::Pagamentos
