#pragma once
// The historic cancellation orders (TB_PDV_CANCEL_HIST): one per preserved
// document, written once with the request's signature over the request and
// the document and never changed. Every later step of the chain locks the
// order (Bloquear) at the start of its writing transaction: the legacy
// coupon (with the source check), the preserved document and the order, in
// this order, without waiting.
//
// Errors: EArgumentNilException (a missing dependency), EArgumentException
// (malformed input, a missing row), EInvalidOpException (a changed source,
// a refused context or transaction); the database's lock conflict.
// Thread: the main thread, one connection per store.
#include <memory>

#include "cancellation/historic/DocumentosHistoricos.h"

namespace Kestro::PDV::Cancelamento {

using Fiscal::TPedidoCancelamentoHistorico;
using Fiscal::TSolicitacaoCancelamentoHistorico;

class TCancelamentosHistoricosFireDAC {
public:
    // EArgumentNilException "Conexao/Leitor".
    TCancelamentosHistoricosFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                    std::shared_ptr<ILeitorDocumentoHistorico> leitor);

    // EArgumentException "Cancelamento historico nao encontrado";
    // EInvalidOpException "Pedido historico perdeu integridade"; the
    // document's own refusals.
    [[nodiscard]] TPedidoCancelamentoHistorico Carregar(const QString& id);
    [[nodiscard]] TPedidoCancelamentoHistorico Carregar(Vendas::TUnidadeTrabalho& unidade, const QString& id);
    // The document's order, an empty one (no ID) when none. EArgumentException
    // "Documento/terminal invalidos"; EInvalidOpException "Pedido historico de
    // outro terminal".
    [[nodiscard]] TPedidoCancelamentoHistorico PorDocumento(const QString& documento, int terminal);
    // The stored order (the same request again writes nothing), in a read
    // committed, no-wait transaction of its own. EInvalidOpException
    // "Solicitacao exige transacao propria", "Origem mudou durante a
    // solicitacao", "Documento ja tem outro pedido ou chave pertence a outra
    // origem"; the source check's refusals.
    TPedidoCancelamentoHistorico Solicitar(const TSolicitacaoCancelamentoHistorico& solicitacao);
    // Inside the caller's transaction: the order reloaded under its locks.
    // EInvalidOpException "Bloqueio exige transacao propria do comando",
    // "Origem historica mudou; confira antes de solicitar cancelamento",
    // "Origem pertence ao cancelamento comercial nativo", "Origem preservada
    // ausente", "Pedido historico ausente", "Pedido mudou durante o bloqueio".
    TPedidoCancelamentoHistorico Bloquear(Vendas::TUnidadeTrabalho& unidade, const QString& id, bool conferirFonte);

    [[nodiscard]] TDocumentosHistoricosFireDAC& Documentos() { return FDocumentos; }

private:
    void ConferirFonte(Vendas::TUnidadeTrabalho& u, const TDocumentoHistorico& origem);

    std::shared_ptr<BancoDados::TConexao> FConexao;
    TDocumentosHistoricosFireDAC FDocumentos;
};

} // namespace Kestro::PDV::Cancelamento
