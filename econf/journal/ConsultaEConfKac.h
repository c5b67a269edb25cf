#pragma once
// The situation query of an NFC-e with its events over the NF-e component,
// asked to prove the registration of a sent event 110750, and the reader of
// its answer. The reader proves a registration of exactly the preserved
// event (its signed event found at the authority, valid and of this very
// request) or nothing: every doubt is unknown with a message starting
// "Consulta nao comprova".
//
// The query disturbs the shared component (held documents, events, envelope
// text, the key and event extraction of its own query service); the
// gateway saves them first and puts them back whatever happens.
//
// Thread: the component's (main).
#include <functional>
#include <memory>

#include "econf/EConf.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"

namespace Kestro::PDV::Fiscal {

class TLeitorConsultaEConfKac final : public ILeitorConsultaEConf {
public:
    // EArgumentNilException "Componente".
    explicit TLeitorConsultaEConfKac(TKacNFe* componente);
    TRetornoEConf Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

// What a query changes on the component, as it was.
class TEstadoConsultaEConfKac {
public:
    explicit TEstadoConsultaEConfKac(TKacNFe* componente);
    void Restaurar(TKacNFe* componente);

private:
    bool FTemNota = false, FTemEvento = false, FExtrairEventos = false;
    QString FXMLNota, FXMLEvento, FChaveConsulta, FChaveEvento;
    int FNumeroNota = 0;
    NFe::TKacTipoAmbiente FAmbienteNota{};
};

// The situation-query service to run (none: not created).
using TFabricaConsultaEConf = std::function<std::unique_ptr<TNFeConsulta>(TKacNFe& componente)>;

class TGatewayConsultaEConfKac final : public ILeitorConsultaEConf,
                                       public IValidadorXMLEConf,
                                       public IGatewayConsultaEConf {
public:
    explicit TGatewayConsultaEConfKac(TKacNFe* componente, TFabricaConsultaEConf fabrica = {});
    // EPreparacaoNFCe "NFC-e nao utiliza consulta de EConf em SVC", then the event validator's refusals.
    void Validar(const TPedidoEConf& pedido, const QString& xml) override;
    TRetornoEConf Interpretar(const TXMLPreparadoEConf& preparado, const QString& xml) override;
    // EPreparacaoNFCe "Consulta EConf sem inicio confirmado ou origem
    // coerente" and "Servico de consulta EConf nao criado"; a failing call
    // leaves its text in Erro.
    TRespostaBrutaEConf Consultar(const TConsultaEConf& consulta) override;

private:
    TKacNFe* FOrigem;
    TFabricaConsultaEConf FFabrica;
};

} // namespace Kestro::PDV::Fiscal
