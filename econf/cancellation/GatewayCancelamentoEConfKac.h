#pragma once
// The cancellation event 110751 over the NF-e component: the preserved
// signed envelope sent unchanged through the event reception service (never
// in SVC contingency, which does not take it), and the reader of the
// authority's answer, which never raises for a bad answer: every doubt is
// an unknown outcome. One gateway object serves the send as gateway, XML
// validator and answer reader.
//
// The gateway fills and clears the component's event list and envelope
// text; no other use of the component may run during a send.
//
// Thread: the component's (main).
#include <functional>
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

// The event web-service object to run for the preserved XML (none: not created).
using TFabricaEnvioCancelamentoEConf = TFabricaServicoEConf;

class TLeitorRetornoCancelamentoEConfKac final : public ILeitorRetornoCancelamentoEConf {
public:
    // EArgumentNilException "Componente".
    explicit TLeitorRetornoCancelamentoEConfKac(TKacNFe* componente);
    TRetornoEConf Interpretar(const TPedidoCancelamentoEConf& pedido, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

class TGatewayCancelamentoEConfKac final : public ILeitorRetornoCancelamentoEConf,
                                           public IValidadorXMLCancelamentoEConf,
                                           public IGatewayCancelamentoEConf {
public:
    // EArgumentNilException "Componente". Without a factory the persisted
    // envelope's own event reception is used.
    explicit TGatewayCancelamentoEConfKac(TKacNFe* componente, TFabricaEnvioCancelamentoEConf fabrica = {});
    TRetornoEConf Interpretar(const TPedidoCancelamentoEConf& pedido, const QString& xml) override;
    // EPreparacaoNFCe "NFC-e nao utiliza cancelamento EConf em SVC", then the
    // envelope checks.
    void Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) override;
    // EPreparacaoNFCe "Tentativa de cancelamento sem inicio confirmado ou XML
    // preservado coerente" and "Servico de cancelamento EConf nao criado"; a
    // failing call leaves its text in Erro beside whatever answer arrived.
    TRespostaBrutaEConf Transmitir(const TTentativaCancelamentoEConf& tentativa) override;

private:
    TKacNFe* FComponente;
    TFabricaEnvioCancelamentoEConf FFabrica;
};

} // namespace Kestro::PDV::Fiscal
