#pragma once
// Events kept as the exact text that is sent: the signing of an envelope's
// single event with its schema checks, the proof of a persisted envelope's
// signature, and the event reception request that sends a persisted
// envelope unchanged. Shared by the cancellation events.
//
// Thread: the component's.
#include <QString>

#include "nfce/document/ConversaoNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

// Signs the one evento of the envelope on infEvento, validates the envelope
// against the event schema and its detEvento against `detalhe`; the signed
// envelope. EPreparacaoNFCe "Assinatura exige envelope com um unico evento",
// "Assinatura nao retornou o evento" or the validator's text; the
// component's event list is cleared on failure.
QString AssinarEnvelopeEvento(TKacNFe& nfe, const QString& envelope, NFe::TSchemaNFe detalhe);

// The envelope carries a signature with digest and value ("Evento preparado
// sem assinatura") that verifies over infEvento (the verifier's text).
void ConferirAssinaturaEvento(TKacNFe& nfe, const QString& envelope);

// The event reception over an already signed, persisted envelope: the
// component's event list must hold the envelope's event (for the routing).
// Executar raises EPreparacaoNFCe "XML do evento nao preparado" for a blank
// XML and the service's failures otherwise; RetWS keeps the raw answer.
class TEnvEventoPersistido final : public TNFeEnvEvento {
public:
    TEnvEventoPersistido(TKacNFe& nfe, QString xml);

protected:
    void DefinirDadosMsg() override;

private:
    QString FXML;
};

// The envelope and detail schema files of the component.
QString ArquivoSchemaEnvelopeEvento(TKacNFe& nfe);
QString ArquivoSchemaDetalheEvento(TKacNFe& nfe, NFe::TSchemaNFe detalhe);

} // namespace Kestro::PDV::Fiscal
