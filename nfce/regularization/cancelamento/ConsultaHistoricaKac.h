#pragma once
// The status query of a historic NFC-e over the NF-e component: the check
// that the order belongs to the component's fiscal context, the protocol
// query of the key, and the reading of its answer.
//
// Thread: the component's (the main thread); blocks on the network.
#include "nfce/regularization/cancelamento/CancelamentoHistorico.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

class TGatewayConsultaHistoricaKac final : public IGatewayConsultaHistorica {
public:
    // EArgumentNilException "Componente".
    explicit TGatewayConsultaHistoricaKac(TKacNFe* componente);
    // EPreparacaoNFCe "Consulta historica pertence a outro contexto fiscal":
    // the order's signature no longer reproduces its hash, the key is not 44
    // digits, or the component serves another state or environment.
    void Validar(const TPedidoCancelamentoHistorico& pedido) override;
    // The raw retConsSitNFe; a failure after an answer arrived returns it,
    // one before raises.
    [[nodiscard]] QString Consultar(const TPedidoCancelamentoHistorico& pedido) override;

private:
    TKacNFe* FComponente;
};

// Blank or unreadable answers and answers of another key, environment or
// state are chIndefinida (cStat 0); 100/150 with the key's complete
// authorisation (same key and environment, 100/150, a receipt time, a
// numeric protocol of 15 or 17 digits) chAutorizacaoInformada, without one
// chIndefinida with the cStat; 101/151 chCancelamentoInformado; 217
// chNaoLocalizada; any other cStat chIndefinida. Never raises.
class TLeitorConsultaHistoricaKac final : public ILeitorConsultaHistorica {
public:
    [[nodiscard]] TRetornoConsultaHistorica Interpretar(const TPedidoCancelamentoHistorico& pedido,
                                                        const QString& xml) override;
};

} // namespace Kestro::PDV::Fiscal
