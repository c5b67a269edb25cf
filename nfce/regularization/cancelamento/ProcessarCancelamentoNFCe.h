#pragma once
// One processing step of a cancellation request: recovers attempts left open
// by a crash once their reservation expired, reconciles late answers,
// publishes a confirmation, and sends a prepared request or queries one whose
// outcome is unknown. The prepared event is sent again only when the journal
// proves every earlier send never reached the authority (PodeReenviarCancelamentoNFCe).
// A request still SOLICITADO is prepared by its caller (the sale
// cancellation), never here.
//
// Thread: the main thread (the NF-e component's); blocks on the database and
// the network.
#include <memory>

#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"

namespace Kestro::PDV::Fiscal {

// Seconds an attempt stays reserved before recovery may close it.
inline constexpr int ReservaTentativaCancelamentoNFCe = 120;

class TProcessadorCancelamentoNFCe {
public:
    // EArgumentNilException "Registro, gateway e leitor fiscal".
    TProcessadorCancelamentoNFCe(std::shared_ptr<IRegistroCancelamentoNFCe> registro,
                                 std::shared_ptr<IGatewayCancelamentoNFCe> gateway,
                                 std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor);

    // The request as the step leaves it; `tentativa` is the identity of the
    // attempt this call may open (a new one per call). SOLICITADO, REJEITADO
    // and a request with a live attempt come back unchanged. The proof's and
    // the register's refusals reach the caller with nothing sent; a failed
    // send or query is recorded as an empty answer.
    TPedidoCancelamentoNFCe Processar(const QString& id, const QString& tentativa);

private:
    std::shared_ptr<IRegistroCancelamentoNFCe> FRegistro;
    std::shared_ptr<IGatewayCancelamentoNFCe> FGateway;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

// The operator's line about the request's answers, from its attempts as
// listed (newest first): "Retorno de dd/mm/yyyy hh:nn: <cStat> - <message>"
// of the first one whose answer (or late answer) the reader gives a status or
// message; "Nenhum retorno fiscal conclusivo registrado." when none does.
[[nodiscard]] QString DescreverRetornoCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido,
                                                       const QList<TTentativaCancelamentoNFCe>& tentativas,
                                                       ILeitorRetornoCancelamentoNFCe& leitor);

} // namespace Kestro::PDV::Fiscal
