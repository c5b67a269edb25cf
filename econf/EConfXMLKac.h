#pragma once
// The reconciliation events as the XML envelope of the published NF-e event
// layout 1.00, over the NF-e component the caller gives: the route (body and
// event-reception service of the issuer's UF in the component's service
// table), the component's event filled for 110750 or 110751, the unsigned
// and the signed envelope, and the check of a persisted signed envelope
// before it is trusted again (the well-formed, schema-valid, correctly signed
// envelope of exactly the stored request).
//
// The component's event object is shared: every builder clears its event
// list and last envelope before it starts and whenever it ends (only the
// filling leaves the request's event there, for the sending); the
// validators clear them when they end. Every refusal is EPreparacaoNFCe.
//
// Thread: the component's (main).
#include <QString>

#include "econf/EConf.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

struct TRotaEConf {
    int Orgao = 0; // cOrgao of the event
    QString URL, Servico, SoapAction;
    double Versao = 4.00;
};

// EArgumentNilException "Componente"; "Contexto NFC-e diverge do roteamento
// EConf", "Roteamento EConf possui heranca circular de parametros",
// "Servico de eventos NFC-e nao configurado para EConf". A section that
// resolves to the SVRS one gives cOrgao 92.
[[nodiscard]] TRotaEConf ResolverRotaEvento(TKacNFe* nfe, const QString& uf, const QString& chave, int ambiente);
[[nodiscard]] TRotaEConf ResolverRotaEConf(TKacNFe* nfe, const TPedidoEConf& pedido);

// The component's event list holds the request's event (validated first).
void PreencherEventoEConf(TKacNFe* nfe, const TPedidoEConf& pedido);
void PreencherEventoCancelamentoEConf(TKacNFe* nfe, const TPedidoCancelamentoEConf& pedido);
// The unsigned envelope; the writer's alerts raise.
[[nodiscard]] QString GerarXMLEventoEConf(TKacNFe* nfe, const TPedidoEConf& pedido);
[[nodiscard]] QString GerarXMLEventoCancelamentoEConf(TKacNFe* nfe, const TPedidoCancelamentoEConf& pedido);
// The signed envelope, validated against the envelope and event schemas.
[[nodiscard]] QString MontarXMLAssinadoEConf(TKacNFe* nfe, const TPedidoEConf& pedido);
[[nodiscard]] QString MontarXMLAssinadoCancelamentoEConf(TKacNFe* nfe, const TPedidoCancelamentoEConf& pedido);

// The persisted signed envelope against the freshly generated unsigned one,
// in this order: blank or with a DOCTYPE or ENTITY; the envelope, its one
// event and identity; the batch; the one signature of the event's identity
// with no Object; the schema file of the component's schema folder ("Schema
// do evento: " ...); the signature ("Assinatura do evento: " ...); the
// structure of infEvento ("XML do evento diverge do pedido reservado").
void ValidarEnvelopeEvento(TKacNFe* nfe, const QString& assinado, const QString& gerado, const QString& schema);

// Names, sorted attributes and non-blank texts of the element and its
// subtree, each length-prefixed: equal for two elements of the same
// structure whatever their namespace prefixes and indentation.
[[nodiscard]] QString AssinaturaEstruturalXML(const Xml::TKacXmlNode& elemento);

class TValidadorXMLEConfKac final : public IValidadorXMLEConf {
public:
    // EArgumentNilException "Componente".
    explicit TValidadorXMLEConfKac(TKacNFe* nfe);
    void Validar(const TPedidoEConf& pedido, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

class TValidadorXMLCancelamentoEConfKac final : public IValidadorXMLCancelamentoEConf {
public:
    explicit TValidadorXMLCancelamentoEConfKac(TKacNFe* nfe);
    void Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

} // namespace Kestro::PDV::Fiscal
