#pragma once
// The journal of the single send of a cancellation (event 110751): the start
// is committed before the authority is called (and moves the cancellation
// PREPARADO -> TRANSMITINDO, which happens once), whatever came back is kept
// exactly once before anything reads it, and its classification is stored
// beside it once. An outcome that stays unknown is settled by a query and a
// recovery, never by a second send. Locks and re-checks are the store's.
//
// Thread: main; a connection of the caller's own.
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

class TJournalCancelamentoEConf {
public:
    TJournalCancelamentoEConf(std::shared_ptr<BancoDados::TConexao> conexao,
                              std::shared_ptr<IValidadorPedidoEConf> original,
                              std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);

    // Validates the preserved envelope again (outside the transaction), then
    // moves the cancellation to TRANSMITINDO and inserts the attempt
    // INICIADA. "Cancelamento ainda nao preparado", "Cancelamento ja possui
    // envio iniciado; conciliar antes de reenviar".
    TTentativaCancelamentoEConf Iniciar(const QString& idCancelamento, const QString& idTentativa,
                                        IValidadorXMLCancelamentoEConf* validador);
    TTentativaCancelamentoEConf CarregarTentativa(const QString& id);
    TTentativaCancelamentoEConf CarregarTentativaNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // The same texts again are harmless; others "Tentativa de cancelamento ja
    // possui outro retorno preservado".
    TTentativaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro);
    // Reads the captured answer (outside the transaction) and stores the
    // result once; without a recovery the cancellation takes its state, after
    // one it is kept beside it as a late answer.
    TResultadoCancelamentoEConf Classificar(const QString& id, ILeitorRetornoCancelamentoEConf* leitor);
    TResultadoCancelamentoEConf CarregarResultado(const QString& id);
    // As TRegistroEConfFireDAC::EncerrarNaoRegistrado: the cancellation
    // closed, a new one of the registration may be reserved.
    void EncerrarNaoRegistrado(const QString& idTentativa);
    TSituacaoCancelamentoEConf CarregarSituacao(const QString& idTentativa);
    TSituacaoCancelamentoEConf CarregarSituacaoNaTransacao(BancoDados::TTransacao& tx, const QString& idTentativa);
    // Reads at once, for a listing's snapshot, the cancellations of the
    // requests of `escopo`, their XML, send attempts and results.
    static void LerEmConjuntoNaTransacao(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo);

    TRegistroCancelamentoEConfFireDAC& Reserva() { return FReserva; }

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    TRegistroCancelamentoEConfFireDAC FReserva;
};

// A recovery applied to a cancellation's attempt, with the classified query
// that proves it, in the caller's transaction.
[[nodiscard]] TRecuperacaoCancelamentoEConf LerRecuperacaoCancelamento(BancoDados::TTransacao& tx,
                                                                       const QString& idRecuperacao,
                                                                       const TTentativaCancelamentoEConf& tentativa);

} // namespace Kestro::PDV::Fiscal
