#pragma once
// The one way in which checkout, payments, cancellation, fiscal code and the
// REST service change a sale. Every changing command names the sale, carries
// a key chosen by the caller and is signed over its content; the store
// applies it exactly once. Checks listed per command run before the store is
// called; refusals inside the action come from TVenda or from comparisons
// with the stored sale (EConflitoVenda when the caller saw a stale sale).
// Stateless apart from its store and clock; called on the thread that owns
// the store's connection.
#include <QDateTime>
#include <functional>
#include <memory>

#include "sale/ArmazenamentoVenda.h"
#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Vendas {

using TRelogioVenda = std::function<QDateTime()>;

class TServicoVendas {
public:
    // A null store raises EArgumentNilException "Armazenamento"; without a
    // clock the system's local time is used.
    explicit TServicoVendas(std::shared_ptr<IArmazenamentoVenda> armazenamento, TRelogioVenda relogio = {});

    // Prepares ahead what an item command runs (nothing is written).
    void PrepararComandos() { FArmazenamento->PrepararComandos(); }
    // The coupon item rows the store's last committed write wrote (see IArmazenamentoVenda).
    [[nodiscard]] std::optional<TItensGravadosVenda> UltimosItensGravados() const {
        return FArmazenamento->UltimosItensGravados();
    }

    // Reading.
    [[nodiscard]] TDadosVenda Recuperar(const QString& id) const;
    [[nodiscard]] QList<TDadosVenda> EmAndamento(int terminal) const;
    // False with empty data when nothing is in progress; more than one sale raises EConflitoVenda.
    [[nodiscard]] bool RetomarTerminal(int terminal, TDadosVenda& dados) const;

    // Opening.
    TDadosVenda Abrir(const QString& id, const QString& chave, int32_t terminal, int32_t operador,
                      int32_t regimeTributario);
    TDadosVenda Abrir(const TPedidoAberturaVenda& pedido);
    TDadosVenda AbrirIntegrada(const TPedidoAberturaVenda& pedido, const QList<TItemVenda>& itens, Currency desconto,
                               Currency acrescimo);

    // Changing commands: sale ID and command key first; each returns the sale as stored after it.
    TDadosVenda AdicionarItem(const QString& id, const QString& comando, const TItemVenda& item);
    TDadosVenda CancelarItem(const QString& id, const QString& comando, const QString& item);
    // Cancels the line shown on screen under the key "CANCELAR_ITEM:" + item ID.
    TDadosVenda CancelarItemSelecionado(const QString& id, int numero, int32_t produto);
    TDadosVenda DefinirAjusteItem(const QString& id, const QString& comando, const QString& item,
                                  int32_t revisaoEsperada, Currency desconto, Currency acrescimo);
    TDadosVenda DefinirAjusteGlobal(const QString& id, const QString& comando, Currency desconto, Currency acrescimo);
    // revisaoEsperada -1: do not compare revisions.
    TDadosVenda IdentificarConsumidor(const QString& id, const QString& comando, const TConsumidorVenda& dados,
                                      int32_t revisaoEsperada);
    TDadosVenda DefinirVinculos(const QString& id, const QString& comando, const TVinculosVenda& vinculos);
    TDadosVenda ImportarOrigem(const QString& id, const QString& comando, int32_t revisaoEsperada,
                               const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                               const QList<TItemVenda>& itens);
    TDadosVenda ImportarVendaIntegrada(const QString& id, const QString& comando, int32_t revisaoEsperada,
                                       const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                                       const QList<TItemVenda>& itens, Currency desconto, Currency acrescimo);
    TDadosVenda PrepararPagamentos(const TPedidoPreparacaoPagamentos& pedido);
    TDadosVenda RegistrarPagamentosREST(const TPedidoPreparacaoPagamentos& pedido,
                                        const QList<TPagamentoVenda>& pagamentos);
    TDadosVenda IniciarPagamentos(const QString& id, const QString& comando);
    TDadosVenda RetornarEdicao(const QString& id, const QString& comando);
    TDadosVenda CriarPagamento(const QString& id, const QString& comando, const TPagamentoVenda& pagamento);
    TDadosVenda IniciarProcessamentoPagamento(const QString& id, const QString& comando, const QString& pagamento);
    TDadosVenda AtualizarPagamento(const QString& id, const QString& comando, const QString& pagamento,
                                   TEstadoPagamento estado, const QString& externo, const QString& recuperacao);
    TDadosVenda ConciliarPagamento(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                   TEstadoPagamento estado, const QString& externo, const QString& recuperacao);
    TDadosVenda SolicitarCancelamentoPagamento(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                               const QString& recuperacao);
    // A pending reversal that ended with no refund: approved again with `recuperacao`.
    TDadosVenda EncerrarCancelamentoPagamento(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                              const QString& recuperacao);
    TDadosVenda RevalidarPagamentoCriado(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                         const QString& recuperacao);
    TDadosVenda DesfazerManualAntesEnvio(const QString& id, const QString& comando, const TPagamentoVenda& antes,
                                         int32_t operador, Currency trocoEntregue, const QString& comprovante);
    TDadosVenda VincularCancelamentoFiscal(const QString& id, const QString& comando, const QString& pedidoFiscal);
    TDadosVenda SolicitarCancelamentoNaoFiscal(const QString& id, const QString& comando, const QString& pedido,
                                               int32_t operador, const QString& motivo);
    TDadosVenda Concluir(const QString& id, const QString& comando, bool emissaoRetaguarda);
    TDadosVenda ConcluirNaoFiscal(const QString& id, const QString& comando);
    TDadosVenda Cancelar(const QString& id, const QString& comando, int32_t operador, const QString& motivo);

    // Reopening and REST closing.
    TDadosVenda ReabrirAntesEnvio(const TPedidoReaberturaVenda& pedido);
    TDadosVenda EncerrarREST(const TPedidoReaberturaVenda& pedido);

private:
    TDadosVenda Alterar(const QString& id, const QString& comando, const QString& assinatura,
                        const TAlteracaoVenda& acao);
    TDadosVenda ImportarOrigemInterna(const QString& id, const QString& comando, int32_t revisaoEsperada,
                                      const TVinculosVenda& vinculos, const TConsumidorVenda& consumidor,
                                      const QList<TItemVenda>& itens, bool ajuste, Currency desconto,
                                      Currency acrescimo);

    std::shared_ptr<IArmazenamentoVenda> FArmazenamento;
    TRelogioVenda FAgora;
};

} // namespace Kestro::PDV::Vendas
