#pragma once
// The SiTef half of the payment validation mode (PDV_VALIDACAO_TRANSPORTES=1
// on the synthetic fixture, see payments/ValidacaoTransportes.h): requests
// completed with a simulated route instead of the terminal's, and the SiTef
// checkout run over simulated ports in place of the CliSiTef authoriser, the
// finaliser and the receipt printer. The authorisation answers the scenario's
// "pagamento_autorizar"; the confirmation and every copy are only logged
// ("pagamento_confirmar" "CONFIRMAR", "pagamento_comprovante"
// "REGISTRAR_SEM_IMPRESSORA"): nothing reaches the library or the printer.
// Everything else (sale commands, journal, receipt store) is the real path.
//
// Every step proves the fixture again; failures are EInvalidOpException.
// Main thread, like the checkout.
#include <QString>
#include <memory>

#include "foundation/database/Conexao.h"
#include "payments/PedidoPagamento.h"
#include "payments/tef/CheckoutSiTef.h"
#include "printing/ImpressoraTexto.h"
#include "sale/ServicoVendas.h"

namespace Kestro::PDV::TEF {

// The request with the simulated route ("LAB00001" at "SIMULADO_LOCAL", in
// homologation, signed by the executable's folder), a document of the SiTef
// sequence when it has none and the fiscal date of now when it has none.
[[nodiscard]] Pagamentos::TPedidoPagamento
PrepararPedidoSiTefSimulado(BancoDados::TConexao& conexao, const QString& executavel, const TDadosPedidoSiTef& novo,
                            const Vendas::TIdentidadeIntermediadorPagamento& intermediador);

// The simulated authoriser, finaliser and receipt printer over the fixture's connection (not owned).
class TPortasValidacao final : public Impressao::IImpressoraTexto,
                               public IFinalizarPagamentoSiTef,
                               public IAutorizadorPagamentoSiTef {
public:
    TPortasValidacao(BancoDados::TConexao& conexao, QString executavel);

    // "RECUSAR": ERecusaSiTef "SIMULACAO: pagamento recusado"; "SEM_RESPOSTA":
    // "SIMULACAO: resultado desconhecido"; any answer but "APROVAR": "Resposta
    // de pagamento nao permitida"; "Pagamento simulado proibido em producao".
    TDadosAutorizacaoSiTef Autorizar(const Pagamentos::TPedidoPagamento& pedido) override;
    // "Confirmacao simulada proibida em producao".
    TResultadoFinalizacaoSiTef Finalizar(const TDadosAutorizacaoSiTef& autorizacao) override;
    // "Via fora do contexto sintetico" unless the text begins "SIMULACAO SEM VALOR".
    void Validar(const QString& texto) override;
    void Imprimir(const QString& texto) override;

private:
    BancoDados::TConexao& FConexao;
    QString FExecutavel;
};

// The SiTef checkout of the payment over one TPortasValidacao.
[[nodiscard]] Pagamentos::TResultadoProcessamentoPagamento
ProcessarPagamentoSiTefSimulado(const std::shared_ptr<BancoDados::TConexao>& conexao,
                                const std::shared_ptr<Vendas::TServicoVendas>& servico, const QString& executavel,
                                const Pagamentos::TPedidoPagamento& pedido, int operador);

} // namespace Kestro::PDV::TEF
