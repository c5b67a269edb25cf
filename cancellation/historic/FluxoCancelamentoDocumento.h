#pragma once
// The one entry that cancels a document of this terminal known only by its
// legacy coupon key (terminal, emission): an edited or paying sale is
// cancelled at once, a concluded sale goes through its NFC-e cancellation
// order, a legacy document through its historic order and, once proven,
// its commercial conclusion. Every answer of the flow is checked to belong
// to the document asked for. Nothing is rolled back here: each step
// persists its own state, and a repeated call resumes where the last one
// stopped.
#include <QDateTime>
#include <QString>

#include "cancellation/historic/CancelamentosHistoricos.h"
#include "cancellation/historic/ConclusaoHistoricaFireDAC.h"
#include "cancellation/historic/ProcessarCancelamentoHistorico.h"
#include "cancellation/native/CancelamentoVenda.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Cancelamento {

enum class TSituacaoCancelamentoDocumento {
    dcConcluido,           // cancelled fiscally (where it had a fiscal side) and commercially
    dcFiscalPendente,      // the fiscal cancellation is not proven; the order stays, call again
    dcDevolucoesPendentes, // proven; refunds are still to be settled
};
using enum TSituacaoCancelamentoDocumento;

struct TResultadoCancelamentoDocumento {
    QString Pedido; // empty for an edit cancellation and a sale cancelled before emission
    QString Mensagem;
    TSituacaoCancelamentoDocumento Situacao = dcFiscalPendente;

    // EInvalidOpException "Cancelamento pendente (" + Pedido + "): " + Mensagem
    // unless concluded.
    void ExigirConcluido() const;
};

// Everything the entry needs of the rest of the system.
class IFluxoCancelamentoDocumento {
public:
    virtual ~IFluxoCancelamentoDocumento() = default;
    // The current-design sale of that coupon key; an empty ID when none.
    [[nodiscard]] virtual Vendas::TDadosVenda Venda(int terminal, const QDateTime& emissao) = 0;
    [[nodiscard]] virtual Vendas::TDadosVenda CancelarEdicao(const Vendas::TDadosVenda& venda,
                                                             const QString& motivo) = 0;
    // The sale's existing NFC-e cancellation order, or a new one with the reason.
    [[nodiscard]] virtual TPedidoFiscal PedidoNativo(const QString& venda, const QString& motivo) = 0;
    [[nodiscard]] virtual TResultadoCancelamentoVenda ProcessarNativo(const QString& pedido) = 0;
    // The document's existing historic order, or a new one with the reason.
    [[nodiscard]] virtual TPedidoCancelamentoHistorico PedidoHistorico(int terminal, const QDateTime& emissao,
                                                                       const QString& motivo) = 0;
    [[nodiscard]] virtual TResultadoCancelamentoHistorico ProcessarHistorico(const QString& pedido) = 0;
    [[nodiscard]] virtual TSituacaoConclusaoHistorica SituacaoHistorica(const QString& pedido) = 0;
    [[nodiscard]] virtual TConclusaoHistorica ConcluirHistorico(const QString& pedido) = 0;
};

// EArgumentNilException "Fluxo"; EArgumentException "Informe documento exato
// e motivo do cancelamento" for a terminal outside 1..32767, an emission not
// after 1899-12-30 (the zero of the legacy tables) or a trimmed reason
// outside 15..255 characters; EInvalidOpException for an answer of another
// document.
[[nodiscard]] TResultadoCancelamentoDocumento ProcessarCancelamentoDocumento(IFluxoCancelamentoDocumento* fluxo,
                                                                             int terminal, const QString& motivo,
                                                                             const QDateTime& emissao);

} // namespace Kestro::PDV::Cancelamento
