#pragma once
// The signature of every sale command, as the journal compares them. The
// opening and reopening signatures are the requests' own (PedidosVenda.h).
#include <QList>
#include <QString>

#include "sale/AssinaturaComando.h"
#include "sale/DadosVenda.h"
#include "sale/PedidosVenda.h"

namespace Kestro::PDV::Vendas {

// "ADICIONAR_ITEM", chained with "ADICIONAR_ITEM_GRADE_V1" for a grid item.
[[nodiscard]] QString AssinaturaItem(const TItemVenda& item);
[[nodiscard]] QString AssinaturaCancelarItem(const QString& item);
[[nodiscard]] QString AssinaturaAjustarItem(const QString& item, int32_t revisaoEsperada, Currency desconto,
                                            Currency acrescimo);
[[nodiscard]] QString AssinaturaAjusteGlobal(Currency desconto, Currency acrescimo);
// revisaoEsperada -1: revisions are not compared (and not signed).
[[nodiscard]] QString AssinaturaIdentificarConsumidor(const TConsumidorVenda& consumidor, int32_t revisaoEsperada);
// Validates the links when it needs IdentidadeDAVs (EVenda).
[[nodiscard]] QString AssinaturaVinculos(const TVinculosVenda& vinculos);
// Import of an origin; with `ajuste` the integrated sale's global adjustment
// is signed too. A service item raises EVenda.
[[nodiscard]] QString AssinaturaImportacao(int32_t revisaoEsperada, const TVinculosVenda& vinculos,
                                           const TConsumidorVenda& consumidor, const QList<TItemVenda>& itens,
                                           bool ajuste, Currency desconto, Currency acrescimo);
// Also the signature of the REST payments registration of the same request.
[[nodiscard]] QString AssinaturaPrepararPagamentos(const TPedidoPreparacaoPagamentos& pedido);
[[nodiscard]] QString AssinaturaIniciarPagamentos();
[[nodiscard]] QString AssinaturaRetornarEdicao();
[[nodiscard]] QString AssinaturaCriarPagamento(const TPagamentoVenda& pagamento);
[[nodiscard]] QString AssinaturaIniciarProcessamentoPagamento(const QString& pagamento);
[[nodiscard]] QString AssinaturaAtualizarPagamento(const QString& pagamento, TEstadoPagamento estado,
                                                   const QString& externo, const QString& recuperacao);
[[nodiscard]] QString AssinaturaConciliarPagamento(const TPagamentoVenda& antes, TEstadoPagamento estado,
                                                   const QString& externo, const QString& recuperacao);
[[nodiscard]] QString AssinaturaSolicitarCancelamentoPagamento(const TPagamentoVenda& antes,
                                                               const QString& recuperacao);
[[nodiscard]] QString AssinaturaEncerrarCancelamentoPagamento(const TPagamentoVenda& antes, const QString& recuperacao);
[[nodiscard]] QString AssinaturaRevalidarPagamentoCriado(const TPagamentoVenda& antes, const QString& recuperacao);
[[nodiscard]] QString AssinaturaDesfazerManualAntesEnvio(const TPagamentoVenda& antes, int32_t operador,
                                                         Currency trocoEntregue, const QString& comprovante);
[[nodiscard]] QString AssinaturaVincularCancelamentoFiscal(const QString& pedidoFiscal);
[[nodiscard]] QString AssinaturaSolicitarCancelamentoNaoFiscal(const QString& pedido, int32_t operador,
                                                               const QString& motivo);
[[nodiscard]] QString AssinaturaConcluir(bool emissaoRetaguarda);
[[nodiscard]] QString AssinaturaConcluirNaoFiscal();
[[nodiscard]] QString AssinaturaCancelarVenda(int32_t operador, const QString& motivo);
// Opening of a sale that arrives complete from the REST service.
[[nodiscard]] QString AssinaturaAbrirIntegrada(const TPedidoAberturaVenda& pedido, const QList<TItemVenda>& itens,
                                               Currency desconto, Currency acrescimo);

// Derived command keys.
[[nodiscard]] QString ChaveCancelarItem(const QString& item);

} // namespace Kestro::PDV::Vendas
