#pragma once
// The sale aggregate: checks that data is a consistent sale and applies every
// change either completely or not at all (a refused change leaves the sale
// exactly as it was). Knows nothing of storage, screens or providers.
#include <QDateTime>
#include <QString>

#include "sale/DadosVenda.h"
#include "sale/Valores.h"

namespace Kestro::PDV::Vendas {

// "S", "SI", "SN" or "SF" after trimming and upper-casing: a service (ISSQN) rate.
[[nodiscard]] bool AliquotaDeServico(const QString& aliquotaTipo);

// Every operation raises EVenda unless noted (EProcessamentoPagamento,
// EValorVenda from the money rules, ETransicaoInvalida from the payment table).
// One instance per command, one thread at a time.
class TVenda {
public:
    // Validates identification, limits, links, grids, intermediaries and the
    // split of the global adjustments; any stored state can be rebuilt.
    explicit TVenda(const TDadosVenda& dados);

    [[nodiscard]] const TDadosVenda& Dados() const { return FDados; }
    // Sum of the totals of the items not cancelled.
    [[nodiscard]] Currency Total() const;
    // Sum of the approved payments.
    [[nodiscard]] Currency Pago() const;
    // Pago - Total, or 0.
    [[nodiscard]] Currency Troco() const;

    void AdicionarItem(const TItemVenda& item);
    void CancelarItem(const QString& id);
    void DefinirAjusteItem(const QString& id, Currency desconto, Currency acrescimo);
    void DefinirAjusteGlobal(Currency desconto, Currency acrescimo);
    void IdentificarConsumidor(const TConsumidorVenda& dados);
    void DefinirVinculos(const TVinculosVenda& vinculos);
    void IniciarPagamentos();
    void RetornarEdicao();
    void ReabrirAntesEnvio(bool editarItens);
    void CriarPagamento(const TPagamentoVenda& pagamento);
    void IniciarProcessamentoPagamento(const QString& id);
    void AtualizarPagamento(const QString& id, TEstadoPagamento estado, const QString& identificacaoExterna,
                            const QString& dadosRecuperacao);
    // A reversal request that ended with no refund: the payment approved again
    // with `dadosRecuperacao`, so the reversal may be requested anew.
    void EncerrarCancelamentoPagamento(const QString& id, const QString& dadosRecuperacao);
    void VincularCancelamentoFiscal(const QString& id);
    void SolicitarCancelamentoNaoFiscal(const QString& id, int operador, const QString& motivo);
    // The non-fiscal cancellation request closed with no effect (its reversals
    // ended with no refund, nothing given back): the sale stands concluded as
    // it was before the request. The sale store decides when.
    void EncerrarPedidoNaoFiscalSemEfeito();
    void Concluir(bool emissaoRetaguarda);
    void ConcluirNaoFiscal();
    // Closes an unfinished integrated (REST) sale locally.
    void EncerrarREST(int operador, const QString& motivo, const QDateTime& dataHora);
    void Cancelar(int operador, const QString& motivo, const QDateTime& dataHora);
    void ValidarConclusao() const;
    // Amount to hand back for one payment when a concluded sale is undone by
    // hand; the change given is charged to the cash payments in ascending
    // (IDFinalizadora, ID) order.
    [[nodiscard]] Currency ValorDevolverManual(const QString& pagamento) const;

private:
    TDadosVenda FDados;
};

} // namespace Kestro::PDV::Vendas
