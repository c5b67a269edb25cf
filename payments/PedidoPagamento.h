#pragma once
// The records every payment provider and the payment screen exchange with
// the generic payment step, and the two provider ports. A provider serves
// one means (cash and the other manual means, POS, SiTef card) and is made
// per payment by whoever runs the step.
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Pagamentos {

using Vendas::TDadosVenda;
using Vendas::TEstadoPagamento;
using Vendas::TMeioPagamentoVenda;
using Vendas::TPagamentoVenda;

// The request handed to a provider: the sale and the payment as it stands on it.
struct TPedidoPagamento {
    QString Venda;
    TPagamentoVenda Pagamento;

    bool operator==(const TPedidoPagamento&) const = default;
};

// A provider's answer. Executar may answer epResultadoDesconhecido,
// epAprovado or epRecusado; Consultar also epCancelado.
struct TResultadoGatewayPagamento {
    TEstadoPagamento Estado = TEstadoPagamento::epResultadoDesconhecido;
    QString Externo;      // provider reference, stored in IdentificacaoExterna
    QString Recuperacao;  // recovery text, stored in DadosRecuperacao
};

// Summary for the screen; ppConciliacao asks for a reconciliation.
enum class TSituacaoPagamento { ppAprovado = 0, ppRecusado = 1, ppCancelado = 2, ppConciliacao = 3 };

// What the processing and the reconciliation return: the sale and the
// payment as stored after the last command.
struct TResultadoProcessamentoPagamento {
    TSituacaoPagamento Situacao = TSituacaoPagamento::ppConciliacao;
    TDadosVenda Dados;
    TPagamentoVenda Pagamento;

    // The first payment of Dados with that ID; approved, refused and
    // cancelled map to their situation, every open state to ppConciliacao.
    // A payment missing from the sale raises EVenda "Pagamento nao encontrado depois do comando".
    [[nodiscard]] static TResultadoProcessamentoPagamento DeVenda(const TDadosVenda& Dados, const QString& ID);
};

// Performs a payment with the provider. Main thread; may block on the
// provider; may raise anything (the generic step records it as a failure).
class IGatewayPagamento {
public:
    virtual ~IGatewayPagamento() = default;
    virtual TResultadoGatewayPagamento Executar(const TPedidoPagamento& Pedido) = 0;
};

// Asks the provider what became of a payment already sent. Same rules as above.
class IConsultaPagamento {
public:
    virtual ~IConsultaPagamento() = default;
    virtual TResultadoGatewayPagamento Consultar(const TPedidoPagamento& Persistido) = 0;
};

// A source of new GUID texts (36 characters, no braces).
using TGerarIdentidade = std::function<QString()>;

} // namespace Kestro::PDV::Pagamentos
