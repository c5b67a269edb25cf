#pragma once
// The NFC-e gateway and the regularisation ports over one NF-e component, as
// a terminal builds them: the emission of a sale asks its gateway for the
// regularisation ports (std::dynamic_pointer_cast).
//
// Thread: the component's; the component is not owned and must outlive it.
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/regularization/kac/RegularizacaoKacNFe.h"

namespace Kestro::PDV::Fiscal {

class TGatewayNFCeComRegularizacao final : public IGatewayNFCe, public TRegularizacaoKacNFe {
public:
    explicit TGatewayNFCeComRegularizacao(TKacNFe& componente);

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& d) override { return FNFCe.Preparar(d); }
    void ValidarPreparado(const TDocumentoFiscal& d) override { FNFCe.ValidarPreparado(d); }
    TRetornoFiscal Transmitir(const TDocumentoFiscal& d) override { return FNFCe.Transmitir(d); }
    TRetornoFiscal Consultar(const TDocumentoFiscal& d) override { return FNFCe.Consultar(d); }

private:
    TGatewayKacNFe FNFCe;
};

} // namespace Kestro::PDV::Fiscal
