#pragma once
// The event 110750 over the NF-e component: the preserved signed envelope
// sent unchanged through the event reception service, and the reader of the
// authority's retEnvEvento answer. The reader never raises for a bad
// answer: every doubt (schema, identity, batch, protocol, date) is unknown.
//
// The gateway fills and clears the component's event list and envelope
// text; no other use of the component may run during a send.
//
// Thread: the component's (main).
#include <functional>
#include <memory>

#include "econf/EConf.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal {

// The event web-service object to run for the preserved XML (none: not created).
using TFabricaServicoEConf = std::function<std::unique_ptr<TNFeEnvEvento>(TKacNFe& componente, const QString& xml)>;

// Sends the preserved envelope, already set on the component as its event,
// once as batch 1 through `fabrica`'s service (none: the persisted
// envelope's own event reception); the call's failure is kept in Erro beside
// whatever answer arrived. EPreparacaoNFCe `naoCriado` without a service.
[[nodiscard]] TRespostaBrutaEConf ExecutarEnvioEventoEConf(TKacNFe& componente, const QString& xml,
                                                           const TFabricaServicoEConf& fabrica,
                                                           const QString& naoCriado);

class TGatewayEConfKac final : public IValidadorXMLEConf, public IGatewayEConf {
public:
    // EArgumentNilException "Componente". Without a factory the persisted
    // envelope's own event reception is used.
    explicit TGatewayEConfKac(TKacNFe* componente, TFabricaServicoEConf fabrica = {});
    void Validar(const TPedidoEConf& pedido, const QString& xml) override;
    // EPreparacaoNFCe "Tentativa EConf sem inicio confirmado ou XML
    // preservado coerente" and "Servico EConf nao criado"; a failing call
    // leaves its text in Erro beside whatever answer it received.
    TRespostaBrutaEConf Transmitir(const TTentativaEConf& tentativa) override;

private:
    TKacNFe* FComponente;
    TFabricaServicoEConf FFabrica;
};

class TLeitorRetornoEConfKac final : public ILeitorRetornoEConf {
public:
    explicit TLeitorRetornoEConfKac(TKacNFe* componente);
    TRetornoEConf Interpretar(const TPedidoEConf& pedido, const QString& xml) override;

    // One retEvento of the request's event (type 110750) answered by `orgao`.
    static TRetornoEConf InterpretarDetalhe(const TPedidoEConf& pedido, const Xml::TKacXmlNode& evento, int orgao);
    // The general form: the retEvento must name exactly that key,
    // environment, authority, type and sequence. Raises only for an
    // unreadable dhRegEvento (callers take it as unknown).
    static TRetornoEConf InterpretarDetalhe(const QString& chave, int ambiente, int sequencia, int tipoEvento,
                                            int orgao, const Xml::TKacXmlNode& evento);

private:
    TKacNFe* FComponente;
};

// The raw answer bytes as text: UTF-8 when they are, else each byte as it is
// in the system's single-byte page.
[[nodiscard]] QString TextoRespostaEConf(const QByteArray& bytes);
// The first child of that local name in any namespace; missing reads empty.
[[nodiscard]] QString TextoFilhoEConf(const Xml::TKacXmlNode& no, const QString& nome);

} // namespace Kestro::PDV::Fiscal
