#pragma once
// The durable register of the cancellations (event 110111) of authorised
// NFC-e of this terminal's concluded sales: the requests (TB_PDV_CANCEL_NFCE)
// and their send and query attempts (TB_PDV_CANCEL_NFCE_TENT), with late
// answers, the proof of a confirmation and its publication on the fiscal
// document.
//
// Every answer is rebuilt from the database and proved again on each load
// (the command's and the request's signatures, the prepared XML's hash), so
// a row changed outside the register is refused instead of being sent. The
// signatures are keyless hashes: they catch accidental edits, not tampering.
//
// Every write refuses a connection already in a transaction, runs in one
// read committed, no-wait transaction of its own and locks in the order
// sale, pendency, document, request, attempt. Errors: EArgumentNilException
// (a missing dependency), EArgumentException (malformed input, a missing row
// named by the caller), EInvalidOpException (the stored state or context
// forbids the operation); the texts are the operator's.
//
// Thread: the main thread, one connection per register.
#include <memory>

#include "foundation/database/Conexao.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"
#include "sale/store/CancelamentoNFCe.h"

namespace Kestro::PDV::Fiscal {

class TRegistroCancelamentoNFCeFireDAC final : public IRegistroCancelamentoNFCe {
public:
    // EArgumentNilException "Conexao e validador local".
    TRegistroCancelamentoNFCeFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                     std::shared_ptr<IValidadorPedidoCancelamentoNFCe> validador);

    TPedidoCancelamentoNFCe Solicitar(const TSolicitacaoCancelamentoNFCe& solicitacao) override;
    // Empty ID when the sale has no request.
    TPedidoCancelamentoNFCe PorVenda(const QString& venda, int terminal) override;
    TPedidoCancelamentoNFCe SolicitarPorVenda(const QString& venda,
                                              const TSolicitacaoCancelamentoNFCe& solicitacao) override;
    QList<TPedidoCancelamentoNFCe> Listar(int terminal, bool somentePendentes, int limite) override;
    TPedidoCancelamentoNFCe Carregar(const QString& id) override;
    TPedidoCancelamentoNFCe Preparar(const QString& id, const QString& xml, IGatewayCancelamentoNFCe* validador) override;

    bool IniciarTentativa(const QString& id, const QString& tentativa, const QString& acao, int segundos) override;
    TPedidoCancelamentoNFCe ConcluirTentativa(const QString& id, const QString& tentativa, const QString& xml,
                                              ILeitorRetornoCancelamentoNFCe* leitor) override;
    TPedidoCancelamentoNFCe RecuperarTentativa(const QString& id, const QString& tentativa) override;
    TPedidoCancelamentoNFCe ReconciliarRetornoTardio(const QString& id, const QString& tentativa,
                                                     ILeitorRetornoCancelamentoNFCe* leitor) override;
    QList<TTentativaCancelamentoNFCe> ListarTentativas(const QString& id, int limite) override;
    TPedidoCancelamentoNFCe PublicarConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* leitor) override;
    TConfirmacaoCancelamentoNFCe ObterConfirmacao(const QString& id, ILeitorRetornoCancelamentoNFCe* leitor) override;

    // At start-up, once the program proved itself the only running copy: the
    // send and query attempts a dead earlier copy left open for this
    // terminal's requests are closed as DESCONHECIDO now, not after their
    // reservation (the next processing queries, and sends again only on
    // proof of absence). Answers the attempts closed.
    int RecuperarTentativasInstanciaAnterior(int terminal);

    // The same inside the caller's unit of work (the commercial cancellation's,
    // which holds the sale's locks).
    TConfirmacaoCancelamentoNFCe ObterConfirmacaoNaUnidade(Vendas::TUnidadeTrabalho& unidade, const QString& id,
                                                           ILeitorRetornoCancelamentoNFCe& leitor);

private:
    TPedidoCancelamentoNFCe Provar(Vendas::TUnidadeTrabalho& u, const QString& id);
    TConfirmacaoCancelamentoNFCe Confirmacao(Vendas::TUnidadeTrabalho& u, const QString& id,
                                             ILeitorRetornoCancelamentoNFCe& leitor);
    TPedidoCancelamentoNFCe GravarConclusao(const QString& id, const QString& tentativa, bool recuperacao,
                                            const TRetornoCancelamentoSubstituicao& retorno);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<IValidadorPedidoCancelamentoNFCe> FValidador;
};

// The proven confirmation as the sale store's commercial cancellation reads
// it, inside its own unit of work, with the register's reader.
class TConfirmacaoCancelamentoVendas final : public Vendas::IRegistroCancelamentoNFCe {
public:
    // EArgumentNilException "Registro e leitor".
    TConfirmacaoCancelamentoVendas(std::shared_ptr<TRegistroCancelamentoNFCeFireDAC> registro,
                                   std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor);
    Vendas::TConfirmacaoCancelamentoNFCe ObterConfirmacao(Vendas::TUnidadeTrabalho& unidade, const QString& pedido,
                                                          Vendas::ILeitorRetornoCancelamentoNFCe& leitor) override;

private:
    std::shared_ptr<TRegistroCancelamentoNFCeFireDAC> FRegistro;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

// "CONFIRMADO", "REJEITADO" or "DESCONHECIDO" of an answer read by the
// reader; EInvalidOpException "Retorno nao correlacionado ao evento",
// "Confirmacao sem prova fiscal", "Protocolo de cancelamento invalido",
// "Rejeicao invalida", "Retorno sem decisao fiscal comprovada".
QString ClassificarRetornoCancelamento(const TPedidoCancelamentoNFCe& pedido,
                                       const TRetornoCancelamentoSubstituicao& retorno);

} // namespace Kestro::PDV::Fiscal
