#pragma once
// One processing step of a cancellation request: prepares a new request,
// recovers attempts left open by a crash once their reservation expired,
// reconciles late answers, publishes a confirmation, and sends a prepared
// request or queries one whose outcome is unknown, never sending twice.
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
    // EArgumentNilException "Registro, preparacao, gateway e leitor".
    TProcessadorCancelamentoNFCe(std::shared_ptr<IRegistroCancelamentoNFCe> registro,
                                 std::shared_ptr<IPrepararCancelamentoNFCe> preparar,
                                 std::shared_ptr<IGatewayCancelamentoNFCe> gateway,
                                 std::shared_ptr<ILeitorRetornoCancelamentoNFCe> leitor);

    // The request as the step leaves it. Preparation and proof failures
    // (EPreparacaoNFCe) and the register's refusals reach the caller with
    // nothing sent; a failed send or query is recorded as its answer.
    TPedidoCancelamentoNFCe Processar(const QString& id);

private:
    std::shared_ptr<IRegistroCancelamentoNFCe> FRegistro;
    std::shared_ptr<IPrepararCancelamentoNFCe> FPreparar;
    std::shared_ptr<IGatewayCancelamentoNFCe> FGateway;
    std::shared_ptr<ILeitorRetornoCancelamentoNFCe> FLeitor;
};

} // namespace Kestro::PDV::Fiscal
