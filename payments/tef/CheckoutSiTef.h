#pragma once
// One card payment of a sale through SiTef at the checkout, from request to
// confirmation, each step written on the sale before the next outside call:
//
//   create (new payment only)   S  epCriado with SITEF_PEDIDO       "PAG_CRIAR:"
//   start                       S  epEmProcessamento                "PAG_INICIAR:"
//   authorize                   L  the interactive payment          EfetuarPagamento
//   record                      S  "AUTORIZADA", NSU                "SITEF_AUTORIZAR:"
//   schedule receipts           receipt store rows                  Agendar
//   print via 1, via 2          receipt store reservation, P        Imprimir
//   reserve confirmation        S  "CONFIRMANDO" with token         "SITEF_CONFIRMAR:"
//   confirm                     L  finalisation with confirm 1      FinalizaFuncaoSiTefInterativo
//   result                      S  epAprovado, "CONFIRMADA"         "SITEF_CNF_RESULTADO:"
//
// (S the sale command service, L CliSiTef through the TEF component, P the
// receipt printer.) A refusal known for certain ends epRecusado; any other
// failure of the authorization leaves epResultadoDesconhecido with a failure
// record, for the recovery to settle by undoing the attempt. The library
// confirms only after both copies printed; a copy not printed for certain
// stops the run with the payment authorized and unconfirmed.
//
// Main thread only. Each object refuses re-entry (a second click, an event
// fired while an earlier one is answered).
#include <QString>
#include <functional>
#include <memory>

#include "foundation/core/Excecao.h"
#include "foundation/database/Conexao.h"
#include "payments/PedidoPagamento.h"
#include "payments/tef/AutorizacaoSiTef.h"
#include "payments/tef/ComprovantesSiTef.h"
#include "printing/ImpressoraTexto.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

// A card transaction refused or cancelled for certain; its message is shown and recorded.
KESTRO_DECLARAR_EXCECAO(ERecusaSiTef, Exception);

// Authorizes a created and started payment in CliSiTef. Main thread; runs
// the operator's dialogue. Answers the authorization in "AUTORIZADA"; raises
// ERecusaSiTef for a certain refusal, anything else when the outcome is open.
class IAutorizadorPagamentoSiTef {
public:
    virtual ~IAutorizadorPagamentoSiTef() = default;
    virtual TDadosAutorizacaoSiTef Autorizar(const Pagamentos::TPedidoPagamento& Pedido) = 0;
};

// The payment provider of a SiTef payment, called by the generic payment
// step once the payment is stored epEmProcessamento.
class TGatewayAutorizacaoSiTef final : public Pagamentos::IGatewayPagamento {
public:
    // Servico and Autorizador required: EArgumentNilException "Servico/Autorizador".
    TGatewayAutorizacaoSiTef(std::shared_ptr<Vendas::TServicoVendas> Servico,
                             std::shared_ptr<IAutorizadorPagamentoSiTef> Autorizador,
                             std::shared_ptr<IAgendarComprovantesSiTef> Agenda = {});

    // EProcessamentoPagamento "Autorizacao SiTef ja esta em andamento" (re-entry),
    // "SiTef exige inicio persistido pelo processador de pagamentos" (not
    // stored epEmProcessamento); EConflitoVenda "Contexto SiTef mudou antes
    // da autorizacao" (another recovery text stored), "Autorizacao SiTef nao
    // pertence ao pedido executado". A certain refusal answers epRecusado
    // with a failure record holding the refusal's message; an authorization
    // is recorded ("SITEF_AUTORIZAR:"), its copies scheduled, and the payment
    // answered as stored.
    Pagamentos::TResultadoGatewayPagamento Executar(const Pagamentos::TPedidoPagamento& Pedido) override;

private:
    std::shared_ptr<Vendas::TServicoVendas> FServico;
    std::shared_ptr<IAutorizadorPagamentoSiTef> FAutorizador;
    std::shared_ptr<IAgendarComprovantesSiTef> FAgenda;
    bool FExecutando = false;
};

// The checkout's use case over its ports.
struct TDependenciasCheckoutSiTef {
    std::function<bool()> EmTransacao; // the checkout's connection has an open transaction
    std::shared_ptr<IAgendarComprovantesSiTef> Agenda;
    std::shared_ptr<IVerificarImpressaoSiTef> Verificador;
    std::shared_ptr<IImprimirComprovanteSiTef> Comprovantes;
    std::shared_ptr<Vendas::TServicoVendas> Servico;
    std::shared_ptr<IAutorizadorPagamentoSiTef> Autorizador;
    std::shared_ptr<IFinalizarPagamentoSiTef> Finalizador;
    std::shared_ptr<Impressao::IImpressoraTexto> Impressora;
    Pagamentos::TGerarIdentidade GerarChaveVia; // optional: the key of each copy's print attempt
};

class TProcessarCheckoutSiTef {
public:
    // Every dependency but the two generators: EArgumentNilException "Dependencias do checkout SiTef".
    explicit TProcessarCheckoutSiTef(TDependenciasCheckoutSiTef Dependencias);

    // EInvalidOpException "Checkout SiTef em andamento", "Checkout SiTef
    // exige transacoes proprias"; EArgumentException "Identifique o
    // operador"; the stored request checked against the payment. Creates or
    // resumes the payment (one already started is never started again:
    // ppConciliacao), authorizes it through the gateway, then for an
    // authorization in "AUTORIZADA" prints via 1 and via 2 and, only when
    // both answered vsConfirmada, confirms it. The payment as read back.
    Pagamentos::TResultadoProcessamentoPagamento Executar(const Pagamentos::TPedidoPagamento& Pedido, int Operador);

private:
    TDependenciasCheckoutSiTef F;
    bool FExecutando = false;
};

// The checkout over the receipt store of the PDV connection.
class TCheckoutSiTef {
public:
    // A missing connection: EArgumentNilException "Dependencias do checkout SiTef".
    TCheckoutSiTef(std::shared_ptr<BancoDados::TConexao> Conexao, std::shared_ptr<Vendas::TServicoVendas> Servico,
                   std::shared_ptr<IAutorizadorPagamentoSiTef> Autorizador,
                   std::shared_ptr<IFinalizarPagamentoSiTef> Finalizador,
                   std::shared_ptr<Impressao::IImpressoraTexto> Impressora);
    Pagamentos::TResultadoProcessamentoPagamento Executar(const Pagamentos::TPedidoPagamento& Pedido, int Operador);

private:
    std::unique_ptr<TProcessarCheckoutSiTef> FProcessador;
};

} // namespace Kestro::PDV::TEF
