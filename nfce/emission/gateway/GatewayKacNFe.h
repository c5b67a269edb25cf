#pragma once
// TGatewayKacNFe: the NFC-e gateway over a real NF-e component. It prepares a
// document (assembly, signing, schema and rule check), proves that a stored
// prepared XML still is the document the store describes, sends it, queries
// its protocol and turns every answer of the tax authority or failure of the
// transport into a TRetornoFiscal. It keeps no state between calls but the
// component and its callbacks: everything comes with the TDocumentoFiscal.
//
// TKacNFeCentral remembers which component of the program is the interactive
// one and which belongs to the fiscal queue, and whether each is configured.
//
// Thread: the caller's; a component serves one thread at a time, so one
// gateway drives one component. Preparation and loading failures raise
// EPreparacaoNFCe (provably nothing was sent); transport failures are
// results; an authorisation that cannot be reconciled with the loaded XML
// raises EDocumentoFiscal. The component's documents are cleared at the
// start of every document operation and after every failure.
#include <functional>

#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"

namespace Kestro::PDV::Fiscal {

class TKacNFe;

// The emission data of a document (the queue executor decodes its fiscal
// context and checks it against the reserved sale).
using TDadosDocumentoNFCe = std::function<TDadosEmissaoNFCe(const TDocumentoFiscal&)>;
// Replaces the component's documents by the NFC-e of the emission data.
using TMontarNFCe = std::function<void(TKacNFe&, const TDadosEmissaoNFCe&)>;

class TGatewayKacNFe final : public IGatewayNFCe {
public:
    // EArgumentNilException "Componente" or "Dados". With `proprietario` the
    // gateway frees the component. `montar` stands in for the NFC-e assembly
    // (MontarNFCe) where a test needs another document.
    TGatewayKacNFe(TKacNFe* componente, TDadosDocumentoNFCe dados, bool proprietario = false, TMontarNFCe montar = {});
    ~TGatewayKacNFe() override;
    TGatewayKacNFe(const TGatewayKacNFe&) = delete;
    TGatewayKacNFe& operator=(const TGatewayKacNFe&) = delete;

    TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& documento) override;
    void ValidarPreparado(const TDocumentoFiscal& documento) override;
    TRetornoFiscal Transmitir(const TDocumentoFiscal& documento) override;
    TRetornoFiscal Consultar(const TDocumentoFiscal& documento) override;
    // Signs the normal NFC-e again with the component's (other) certificate;
    // the result differs from the stored XML only in its signature.
    [[nodiscard]] QString ReassinarNFCeNormal(const TDocumentoFiscal& documento);

    // On stored legacy XML: loads it into the (cleared) component ("XML
    // gravado não foi carregado corretamente!" when nothing loads).
    static void CarregarXMLLegado(TKacNFe& componente, const std::function<QString()>& lerXML);
    // The first document's QR-code text.
    [[nodiscard]] static QString LerQRCodeLegado(TKacNFe& componente, const std::function<QString()>& lerXML);
    // The component's rule-check messages (empty when none); the component
    // is left without documents.
    [[nodiscard]] static QString ValidarRegrasDoXML(TKacNFe& componente, const std::function<QString()>& lerXML);

private:
    void Configurar(const TDocumentoFiscal& documento);
    void CarregarXMLPreparado(const TDocumentoFiscal& documento, bool permitirAutorizado);
    void ExigirXMLSemProtocolo();
    TRetornoFiscal FalhaTransporte(const TDocumentoFiscal& documento, const std::exception& erro);
    void CodigosTransporte(TRetornoFiscal& retorno, bool tempoEsgotado);
    TRetornoFiscal Interpretar(const TDocumentoFiscal& documento, bool consulta);

    TKacNFe* FComponente;
    bool FProprietario;
    TDadosDocumentoNFCe FDados;
    TMontarNFCe FMontar;
};

// Class-level registry of the program's two NF-e components (main thread:
// start-up, configuration, shutdown).
class TKacNFeCentral {
public:
    TKacNFeCentral() = delete;
    // EArgumentNilException "Componente"; EInvalidOpException "O KacNFe
    // comercial ja esta registrado no PDV" for another one.
    static void RegistrarComercial(TKacNFe* componente);
    // "O KacNFe da fila ja esta registrado no PDV"; "A fila fiscal exige
    // componente KacNFe proprio" for the commercial one.
    static void RegistrarFila(TKacNFe* componente);
    // "Somente KacNFe registrado pode ser configurado".
    static void MarcarConfigurado(TKacNFe* componente);
    static void Desregistrar(TKacNFe* componente);
    // The configured commercial component; "KacNFe comercial do PDV ainda nao
    // foi configurado".
    static TKacNFe& Obter();
};

} // namespace Kestro::PDV::Fiscal
