#pragma once
// The generic payment step every means goes through, and the reconciliation
// of a payment whose outcome is open. Both change the sale only through the
// sale command service, each change under a command key, so a repeated call
// after a crash or a double click meets the stored result:
//   "PAG_CRIAR:" + payment ID       creation (one per payment)
//   "PAG_INICIAR:" + new GUID       start of an attempt
//   "PAG_RESPOSTA_V2:" + payment ID the provider's answer (one per payment)
//   "PAG_CONSULTA:" + new GUID      a reconciliation query
// A stop after the creation leaves an epCriado payment (RetomarCriado goes
// on); a stop during the provider call leaves it epEmProcessamento, which
// only a reconciliation resolves, never a second call of the provider.
// Main thread of the checkout; no lock of their own (the store's
// compare-and-set on the payment separates repeated calls and terminals).
#include <memory>

#include "payments/PedidoPagamento.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::Pagamentos {

class TProcessarPagamento {
public:
    // Servico and Gateway required (EArgumentNilException "Servico e gateway
    // obrigatorios"); without a generator every start takes a new random GUID.
    TProcessarPagamento(std::shared_ptr<Vendas::TServicoVendas> Servico, std::shared_ptr<IGatewayPagamento> Gateway,
                        TGerarIdentidade GerarIdentidadeInicio = {});

    // Creates the payment on the sale and processes it. A request without a
    // sale, with a payment ID empty or over 36 characters, or not epCriado,
    // raises EArgumentException "Pedido de pagamento incompleto ou sem
    // identidade estavel" before any command. A raising provider ends in
    // epResultadoDesconhecido with a failure record (ppConciliacao); the sale
    // commands' own refusals propagate.
    TResultadoProcessamentoPagamento Executar(const TPedidoPagamento& Pedido);
    // Processes a payment already on the sale; one that is no longer
    // epCriado is returned as stored, without calling the provider.
    TResultadoProcessamentoPagamento RetomarCriado(const QString& Venda, const QString& Pagamento);

private:
    TResultadoProcessamentoPagamento ProcessarPagamentoCriado(const TPedidoPagamento& Pedido,
                                                              const TDadosVenda& Dados);

    std::shared_ptr<Vendas::TServicoVendas> FServico;
    std::shared_ptr<IGatewayPagamento> FGateway;
    TGerarIdentidade FGerarIdentidadeInicio;
};

class TConciliarPagamento {
public:
    // Servico and Consulta required (EArgumentNilException "Servico e consulta obrigatorios").
    TConciliarPagamento(std::shared_ptr<Vendas::TServicoVendas> Servico, std::shared_ptr<IConsultaPagamento> Consulta,
                        TGerarIdentidade GerarIdentidadeConsulta = {});

    // Asks the provider about a payment in processing, of unknown outcome or
    // with a reversal pending and records the answer; any other payment is
    // returned as stored. Empty identities raise EArgumentException
    // "Identidade do pagamento obrigatoria".
    TResultadoProcessamentoPagamento Executar(const QString& Venda, const QString& Pagamento);

private:
    std::shared_ptr<Vendas::TServicoVendas> FServico;
    std::shared_ptr<IConsultaPagamento> FConsulta;
    TGerarIdentidade FGerarIdentidadeConsulta;
};

} // namespace Kestro::PDV::Pagamentos
