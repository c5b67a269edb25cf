#pragma once
// The store of the cancellation (event 110751) of a registered reconciliation
// event: one cancellation per request, bound to the original's proven
// registration (its attempt, and the recovery that proved it when one did),
// and the signed event XML kept exactly once before anything is sent. Every
// load re-reads the row against its hashes and its identity columns and the
// original's evidence through the original's own journal, so a row changed
// behind the program's back, a reused ID or an original whose proof no
// longer reads back the same stops every later step.
//
// Locks: the original request row first, then the cancellation row, both by
// touch updates without lock wait. The original request is never changed.
//
// Thread: main; a connection of the caller's own.
#include <QString>
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/EConfFireDAC.h"
#include "foundation/database/Conexao.h"
#include "foundation/database/Transacao.h"

namespace Kestro::PDV::Fiscal {

// A stored cancellation as the other cancellation steps read it.
struct TCancelamentoEConfLido {
    TXMLPreparadoCancelamentoEConf Preparado; // XML empty while none is preserved
    QString Estado;
    QString IDTentativaOriginal, IDRecuperacaoOriginal, IDRecuperacaoCancelamento;
    TSituacaoEConf Original; // the original's proven registration
};

class TRegistroCancelamentoEConfFireDAC {
public:
    // EArgumentNilException "Conexao e validadores locais do cancelamento EConf".
    TRegistroCancelamentoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                      std::shared_ptr<IValidadorPedidoEConf> original,
                                      std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);

    // Reserves the cancellation (sequence and event time from the database)
    // or returns the one stored under its ID. "Ja existe cancelamento
    // reservado; retome o pedido preservado", "Cancelamento exige registro
    // confirmado do EConf original", "Cancelamento diverge do EConf original
    // confirmado", "Identificador de cancelamento reutilizado com outro pedido".
    TPedidoCancelamentoEConf Solicitar(const TPedidoCancelamentoEConf& pedido);
    TPedidoCancelamentoEConf Carregar(const QString& id);
    TXMLPreparadoCancelamentoEConf CarregarXML(const QString& id);
    // In the caller's transaction: a snapshot reads as it is, a writing read
    // committed one locks the original and the cancellation first.
    TXMLPreparadoCancelamentoEConf CarregarXMLNaTransacao(BancoDados::TTransacao& tx, const QString& id);
    // Reads at once, for a listing's snapshot, the cancellations of the
    // requests of `escopo` and their signed XML (TLeituraUnicaPedidosEConf::LerEmConjunto).
    static void LerEmConjuntoNaTransacao(BancoDados::TTransacao& tx, const TEscopoPedidosEConf& escopo);
    // Preserves the signed XML once, after the validator accepted it for the
    // stored request (outside the writing transaction), and moves the
    // cancellation RESERVADO -> PREPARADO; the same XML again gives the
    // preserved row, another "Cancelamento ja possui outro XML preservado".
    TXMLPreparadoCancelamentoEConf GravarXML(const QString& id, const QString& xml,
                                             IValidadorXMLCancelamentoEConf* validador);

    // The steps the cancellation's journal, query and recovery share, in the
    // caller's transaction.
    TCancelamentoEConfLido LerCancelamento(BancoDados::TTransacao& tx, const QString& id);
    TCancelamentoEConfLido LerCancelamentoConferido(BancoDados::TTransacao& tx, const QString& id);
    void TravarPedidoOriginal(BancoDados::TTransacao& tx, const QString& idPedido);
    // The original's registration proven by its own classified result or by
    // the named recovery; "Cancelamento exige registro confirmado do EConf
    // original" for any other outcome.
    TSituacaoEConf CarregarOriginalConfirmado(BancoDados::TTransacao& tx, const QString& idPedido,
                                              const QString& idTentativa, const QString& idRecuperacao);
    void ConferirOriginal(const TPedidoCancelamentoEConf& pedido, const TSituacaoEConf& original);

private:
    std::shared_ptr<BancoDados::TConexao> FConexao;
    std::shared_ptr<IValidadorPedidoEConf> FOriginal;
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> FValidador;
};

} // namespace Kestro::PDV::Fiscal
