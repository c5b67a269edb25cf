#pragma once
// The refund by hand of one payment of an NFC-e sale whose fiscal
// cancellation is confirmed and linked to the sale: every means but SiTef,
// which has its own reversal. A refund is requested (SOLICITADO) and then
// confirmed with a proof text (CONFIRMADO); the record is a versioned JSON
// document kept as the payment's recovery data and written only through the
// sale service's journaled commands ("ESTORNO_MANUAL_SOL:" and
// "ESTORNO_MANUAL_FIM:" + the refund's identity), so a repeated call replays.
// Every load checks the record against the payment and against the sale as
// it was preserved when the fiscal cancellation was linked; the amount is
// always recomputed from that origin.
//
// Errors: EVenda (preconditions, a malformed record), EValorVenda (money),
// EConflitoVenda (a record, payment or origin that no longer agree).
// Thread: the main thread (the sale service's).
#include <QDateTime>
#include <QLatin1String>
#include <QString>
#include <QUuid>
#include <functional>

#include "foundation/core/Currency.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Cancelamento {

namespace FaseEstornoManual {
inline constexpr QLatin1String Solicitado{"SOLICITADO"};
inline constexpr QLatin1String Confirmado{"CONFIRMADO"};
} // namespace FaseEstornoManual

struct TEstornoManual {
    QString ID;
    QString Venda;
    QString Pagamento;
    QString PedidoFiscal;    // the NFC-e cancellation request linked to the sale
    QString ComandoOriginal; // the payment's command key when approved
    QString ExternoOriginal; // its external identification then
    QString DadosOriginais;  // its recovery data then
    QString Comprovante;     // empty until confirmed
    QString Fase;
    int Finalizadora = 0;
    int OperadorPedido = 0;
    int OperadorConfirmacao = 0; // zero until confirmed
    Vendas::TMeioPagamentoVenda Meio = Vendas::TMeioPagamentoVenda::mpDinheiro;
    Currency ValorOriginal;
    Currency ValorDevolver;
    QDateTime SolicitadaEm;
    QDateTime ConfirmadaEm; // invalid until confirmed

    // The compact JSON ("origem" "ESTORNO_MANUAL", "versao" 1, then the
    // fields; amounts as their shortest decimal text, times in milliseconds
    // since 30 December 1899); validates first.
    [[nodiscard]] QString ParaJSON() const;
    // EVenda "Registro de estorno manual ausente", "Registro nao corresponde
    // a estorno manual", "Meio de estorno manual invalido", a missing or
    // mistyped member; then Validar.
    [[nodiscard]] static TEstornoManual DeJSON(const QString& json);
    // EValorVenda for the amounts; EVenda "Contexto de estorno manual
    // invalido", "Estorno manual pendente possui confirmacao", "Comprovacao
    // manual incompleta", "Fase de estorno manual invalida".
    void Validar() const;
};

using TRecuperarVendaEstorno = std::function<Vendas::TDadosVenda(const QString& venda)>;
// The payment to epCancelamentoPendente with the record as its recovery data.
using TSolicitarEstornoPagamento = std::function<Vendas::TDadosVenda(
    const QString& venda, const QString& comando, const QString& recuperacao, const Vendas::TPagamentoVenda& antes)>;
// The payment to `estado` with its external identification and the record.
using TConciliarEstornoPagamento = std::function<Vendas::TDadosVenda(
    const QString& venda, const QString& comando, const QString& recuperacao, const QString& externo,
    Vendas::TEstadoPagamento estado, const Vendas::TPagamentoVenda& antes)>;
// The sale preserved when its fiscal cancellation was linked.
using TOrigemEstorno = std::function<Vendas::TDadosVenda(const QString& venda)>;

class TRegistroEstornoManual {
public:
    // EArgumentNilException "Vendas e origem" without any of the first four;
    // without a clock the local time, without a generator a random GUID.
    TRegistroEstornoManual(TRecuperarVendaEstorno recuperarVenda, TSolicitarEstornoPagamento solicitarEstorno,
                           TConciliarEstornoPagamento conciliarEstorno, TOrigemEstorno origem,
                           std::function<QDateTime()> relogio = {}, std::function<QUuid()> gerarIdentificador = {});

    // The refund of a payment already requested, checked; EVenda "Estorno
    // manual nao solicitado" before.
    [[nodiscard]] TEstornoManual Carregar(const QString& venda, const QString& pagamento) const;
    // Requests the refund of an approved payment; a repeated request answers
    // with the existing record.
    TEstornoManual Solicitar(const QString& venda, const QString& pagamento, int operador);
    // Confirms it with the proof (trimmed, 3 to 255 characters); again with
    // the same proof and operator answers the record unchanged.
    TEstornoManual Confirmar(const QString& venda, const QString& pagamento, int operador, const QString& comprovante);

    // What to hand back for the payment, from the origin sale: its value,
    // cash less its share of the change.
    [[nodiscard]] static Currency ValorDevolver(const Vendas::TDadosVenda& origem, const QString& pagamento);

private:
    struct TAlvo {
        Vendas::TDadosVenda Venda;
        Vendas::TPagamentoVenda Pagamento;
    };
    [[nodiscard]] TAlvo CarregarAlvo(const QString& venda, const QString& pagamento) const;

    TRecuperarVendaEstorno FRecuperarVenda;
    TSolicitarEstornoPagamento FSolicitarEstorno;
    TConciliarEstornoPagamento FConciliarEstorno;
    TOrigemEstorno FOrigem;
    std::function<QDateTime()> FAgora;
    std::function<QUuid()> FGerarIdentificador;
};

// EInvalidOpException "Estorno exige thread da interface" off the main
// thread, "Aguarde o processamento fiscal ou bancario em andamento" while busy.
void ValidarEstornoNaInterface(bool naThreadPrincipal, bool ocupado);
// The sale's fiscal cancellation request when the sale is the terminal's and
// has one; EInvalidOpException "Venda nao vinculada ao cancelamento neste terminal".
[[nodiscard]] QString PedidoCancelamentoDaVenda(const Vendas::TDadosVenda& venda, int terminal);

} // namespace Kestro::PDV::Cancelamento
