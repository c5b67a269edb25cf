#pragma once
// The port through which the fiscal processing reaches the tax authority:
// prepare (assemble, sign, validate) an NFC-e, re-check a stored one, send it
// and query its protocol. Implemented over the NF-e component and, in the
// validation mode, over a simulated authority.
//
// Thread: the caller's (the component behind it serves one thread at a
// time). Every member blocks: preparation on the CPU, transmission and
// query on the network.
#include <QString>

#include "foundation/core/Excecao.h"
#include "nfce/emission/DocumentosFiscais.h"

namespace Kestro::PDV::Fiscal {

// What preparation yields.
struct TXMLPreparadoFiscal {
    QString Chave; // 44 digits
    QString XML;   // signed NFC-e XML
};

// The gateway failed to assemble, sign or validate the NFC-e, or a loaded XML
// failed validation: provably nothing was sent.
KESTRO_DECLARAR_EXCECAO(EPreparacaoNFCe, Exception);

class IGatewayNFCe {
public:
    virtual ~IGatewayNFCe() = default;

    // Builds the NFC-e from the document's assembly data and identity, signs
    // and validates it. Raises EPreparacaoNFCe "<stage>: <cause>" (stages
    // "Montagem da NFC-e", "Assinatura da NFC-e", "Validacao do XML da
    // NFC-e", "Regras fiscais da NFC-e"); an issuer other than the
    // document's CNPJ gives "Emitente diverge da identidade reservada".
    virtual TXMLPreparadoFiscal Preparar(const TDocumentoFiscal& documento) = 0;
    // Loads the stored prepared XML, checks it against the document's
    // identity (and that it has no protocol) and the schema. EPreparacaoNFCe.
    virtual void ValidarPreparado(const TDocumentoFiscal& documento) = 0;
    // Sends the prepared XML (one document, synchronous). A transport failure
    // is not raised: it yields rfDesconhecido with the document's key,
    // "<class name>: <message>", the HTTP and internal codes and
    // FalhaComunicacao by the transport classification. Failures before
    // sending raise EPreparacaoNFCe.
    virtual TRetornoFiscal Transmitir(const TDocumentoFiscal& documento) = 0;
    // Queries the protocol of the document's key; transport failures as for
    // Transmitir; not found gives rfNaoLocalizado with the echoed identity.
    virtual TRetornoFiscal Consultar(const TDocumentoFiscal& documento) = 0;
};

// Offered by the validation gateway.
class IVerificadorAssinaturaNFCe {
public:
    virtual ~IVerificadorAssinaturaNFCe() = default;
    // Checks the signature of the stored prepared XML; raises on failure.
    virtual void VerificarAssinaturaPreparada(const TDocumentoFiscal& documento) = 0;
};

} // namespace Kestro::PDV::Fiscal
