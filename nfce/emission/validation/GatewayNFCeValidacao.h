#pragma once
// TGatewayNFCeValidacao: the NFC-e gateway of a validation run. It never talks
// to the tax authority: preparation and the checks of a stored XML are done
// for real by the wrapped gateway with the synthetic certificate, while
// transmission and query answer from the validation script (channels
// "fiscal_preparar", "fiscal_transmitir", "fiscal_consultar"). Only the
// synthetic issuer in homologation passes.
//
// Thread: the caller's; one gateway drives one component. Fixture violations
// and scripted preparation failures raise EPreparacaoNFCe (nothing was
// sent); scripted transport failures come back as answers.
#include <memory>

#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/validation/FixtureValidacaoFiscal.h"

namespace Kestro::PDV::Fiscal {

class TKacNFe;

inline constexpr char ArquivoCertificadoValidacao[] = "certificado-validacao.pfx";

class TGatewayNFCeValidacao final : public IGatewayNFCe, public IVerificadorAssinaturaNFCe {
public:
    // Checks the fixture first; EArgumentNilException "Preparador/Componente";
    // EInvalidOpException "Certificado sintetico de validacao ausente". Points
    // the component at the synthetic certificate.
    TGatewayNFCeValidacao(std::shared_ptr<IFixtureValidacaoFiscal> fixture, std::shared_ptr<IGatewayNFCe> preparador,
                          TKacNFe* componente);

    void VerificarAssinaturaPreparada(const TDocumentoFiscal& documento) override;
    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& documento) override;
    void ValidarPreparado(const TDocumentoFiscal& documento) override;
    TRetornoFiscal Transmitir(const TDocumentoFiscal& documento) override;
    TRetornoFiscal Consultar(const TDocumentoFiscal& documento) override;

    // The answers a scripted action gives (also for tests).
    static constexpr char MensagemSimulacao[] = "SIMULACAO SEM COMUNICACAO COM A SEFAZ";
    static constexpr char ProtocoloSimulado[] = "131000000000001";

private:
    // False when the document is not the synthetic issuer's in homologation
    // (or the fixture no longer holds).
    bool NoContextoSintetico(const TDocumentoFiscal& documento);
    TRetornoFiscal Responder(const TDocumentoFiscal& documento, const QString& canal);

    std::shared_ptr<IFixtureValidacaoFiscal> FFixture;
    std::shared_ptr<IGatewayNFCe> FPreparador;
    TKacNFe* FComponente;
};

} // namespace Kestro::PDV::Fiscal
