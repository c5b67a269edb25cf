#pragma once
// The situation query of an NFC-e asked to prove the registration of a sent
// cancellation (event 110751), and the reader of its answer: a registration
// of exactly the preserved signed cancellation, or nothing. It runs as the
// registration's query does, over the same component guard.
//
// Thread: the component's (main).
#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/journal/ConsultaEConfKac.h"

namespace Kestro::PDV::Fiscal {

using TFabricaConsultaCancelamentoEConf = TFabricaConsultaEConf;

class TLeitorConsultaCancelamentoEConfKac final : public ILeitorConsultaCancelamentoEConf {
public:
    // EArgumentNilException "Componente".
    explicit TLeitorConsultaCancelamentoEConfKac(TKacNFe* componente);
    TRetornoEConf Interpretar(const TXMLPreparadoCancelamentoEConf& preparado, const QString& xml) override;

private:
    TKacNFe* FComponente;
};

class TGatewayConsultaCancelamentoEConfKac final : public ILeitorConsultaCancelamentoEConf,
                                                   public IValidadorXMLCancelamentoEConf,
                                                   public IGatewayConsultaCancelamentoEConf {
public:
    // EArgumentNilException "Componente".
    explicit TGatewayConsultaCancelamentoEConfKac(TKacNFe* componente, TFabricaConsultaCancelamentoEConf fabrica = {});
    TRetornoEConf Interpretar(const TXMLPreparadoCancelamentoEConf& preparado, const QString& xml) override;
    // EPreparacaoNFCe "NFC-e nao utiliza consulta de cancelamento EConf em SVC", then the envelope checks.
    void Validar(const TPedidoCancelamentoEConf& pedido, const QString& xml) override;
    // EPreparacaoNFCe "Consulta de cancelamento sem inicio confirmado ou
    // origem coerente" and "Servico de consulta de cancelamento nao criado";
    // a failing call leaves its text in Erro.
    TRespostaBrutaEConf Consultar(const TConsultaCancelamentoEConf& consulta) override;

private:
    TKacNFe* FOrigem;
    TFabricaConsultaCancelamentoEConf FFabrica;
};

} // namespace Kestro::PDV::Fiscal
