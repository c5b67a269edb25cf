#pragma once
// The NF-e component of the regularisation tests (NFC-e, layout 4.00,
// homologation, the shop's test certificate, the published schemas) with its
// query, voiding and event services at a simulator's address for SP and SC,
// and a gateway that queries through the test gateway of the fiscal tests
// and voids and cancels over that component.
#include <QString>
#include <memory>

#include "nfce/regularization/kac/RegularizacaoKacNFe.h"
#include "testsupport/fiscal/ComponenteEventosTeste.h"
#include "testsupport/fiscal/GatewayNFCeSimulador.h"

namespace Kestro::Teste {

class TGatewayRegularizacaoSimulador final : public PDV::Fiscal::IGatewayNFCe,
                                             public PDV::Fiscal::TRegularizacaoKacNFe {
public:
    TGatewayRegularizacaoSimulador(const QString& urlBase, int tempoLimiteMs = 5000);
    ~TGatewayRegularizacaoSimulador() override;

    PDV::Fiscal::TXMLPreparadoFiscal Preparar(const PDV::Fiscal::TDocumentoFiscal& d) override;
    void ValidarPreparado(const PDV::Fiscal::TDocumentoFiscal& d) override;
    PDV::Fiscal::TRetornoFiscal Transmitir(const PDV::Fiscal::TDocumentoFiscal& d) override;
    PDV::Fiscal::TRetornoFiscal Consultar(const PDV::Fiscal::TDocumentoFiscal& d) override;

    PDV::Fiscal::TKacNFe& Componente() { return *FComponente; }

private:
    TGatewayRegularizacaoSimulador(std::unique_ptr<PDV::Fiscal::TKacNFe> componente, const QString& urlBase,
                                   int tempoLimiteMs);
    std::unique_ptr<PDV::Fiscal::TKacNFe> FComponente;
    TGatewayNFCeSimulador FConsulta;
};

} // namespace Kestro::Teste
