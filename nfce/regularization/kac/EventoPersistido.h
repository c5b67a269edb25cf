#pragma once
// Events kept as the exact text that is sent: the signing of an envelope's
// single event with its schema checks, the proof of a persisted envelope's
// signature, and the event reception request that sends a persisted
// envelope unchanged. Shared by the cancellation events.
//
// Thread: the component's.
#include <QList>
#include <QString>
#include <functional>

#include "nfce/document/ConversaoNFe.h"
#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/sefaz/nfe/EventoNFe.h"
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

// Copies an event result that names the request into the answer and
// classifies it: 135 or 155 with a protocol of 15 or 17 digits and a
// registration time confirm; a status of at least 200 other than 573
// (duplicate event) rejects; anything else decides nothing.
void CopiarResultadoEvento(const NFe::TRetInfEvento& e, int tipoEvento, TRetornoCancelamentoSubstituicao& r);

// What names the request's event in an answer.
struct TEventoEsperado {
    QString Chave;
    NFe::TKacTipoEvento Tipo = NFe::teNaoMapeado;
    int TipoEvento = 0; // its code, copied into the answer
    int Sequencia = 0;
    int Ambiente = 0;
    // A query's processed event names the request (its own fields).
    std::function<bool(const NFe::TInfEvento&)> ConsultaCorrelacionada;
};
// Reads an answer XML as an event answer: a transmission's must be a
// processed batch (128), a query's event part must name the request; then
// exactly one event result of the request's key, type, sequence and
// environment decides (CopiarResultadoEvento). Anything else, and any
// failure while reading, decides nothing. Never raises; XML is the text given.
TRetornoCancelamentoSubstituicao LerRetornoEvento(const QString& xml, bool consulta, const TEventoEsperado& esperado);

// Clears the component's event list and its last sent event XML.
void LimparEventosComponente(TKacNFe& nfe);

// Reads one answer XML of the event (a transmission's, or a processed event of a query).
using TInterpretarEvento = std::function<TRetornoCancelamentoSubstituicao(const QString& xml, bool consulta)>;

// Sends the persisted envelope as it is (batch 1; the component's event list
// holds its event) and reads the raw answer; a send that raised leaves its
// "<class name>: <message>" as the message unless the answer confirms.
TRetornoCancelamentoSubstituicao EnviarEventoPersistido(TKacNFe& nfe, const QString& xml,
                                                        const TInterpretarEvento& interpretar);

struct TConsultaEventos {
    TRetornoCancelamentoSubstituicao Resposta; // the raw answer, its status and reason or failure
    QList<TRetornoCancelamentoSubstituicao> Confirmados; // the processed events read as confirmed
};
// Queries the key's protocol with its events extracted (the setting is
// restored); a query that raised leaves its text as the message.
TConsultaEventos ConsultarEventosDaChave(TKacNFe& nfe, const QString& chave, const TInterpretarEvento& interpretar);

// The envelope and detail schema files of the component.
QString ArquivoSchemaEnvelopeEvento(TKacNFe& nfe);
QString ArquivoSchemaDetalheEvento(TKacNFe& nfe, NFe::TSchemaNFe detalhe);

} // namespace Kestro::PDV::Fiscal
