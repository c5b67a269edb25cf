#pragma once
// One run of a historic cancellation's fiscal side: the proof already in the
// journal; or an attempt already begun taken further; or the commercial and
// financial origins preserved, the document's status queried and, when the
// authority reports it authorised, the event prepared and sent. Every step
// is journaled and idempotent, so the operator runs it again until the
// proof is there; what the journals committed before an error stays.
//
// Errors: EArgumentNilException / EArgumentException at construction,
// EInvalidOpException "Cancelamento historico pertence a outro contexto";
// every step's own refusals pass through.
// Thread: the main thread (the commercial NF-e component's).
#include <memory>

#include "cancellation/historic/EnvioCancelamentoHistorico.h"
#include "cancellation/historic/OrigensHistoricas.h"

namespace Kestro::PDV::Cancelamento {

enum class TEstadoFiscalCancelamentoHistorico {
    fhConsultaPendente,
    fhNaoLocalizada,
    fhCancelamentoInformado,
    fhEventoPendente,
    fhFiscalConfirmado
};
using enum TEstadoFiscalCancelamentoHistorico;

struct TResultadoCancelamentoHistorico {
    TEstadoFiscalCancelamentoHistorico Estado = fhConsultaPendente;
    QString Mensagem;
    TConsultaHistorica Consulta;         // this run's status query, when one was made
    TTentativaEventoHistorico Tentativa; // the newest or this run's event attempt
    TConfirmacaoCancelamentoNFCe Prova;  // when confirmed
};

class TProcessarCancelamentoHistorico {
public:
    // EArgumentNilException "Portas do cancelamento historico";
    // EArgumentException "Contexto do cancelamento historico invalido".
    TProcessarCancelamentoHistorico(int terminal, int ambiente, const QString& cnpj,
                                    std::shared_ptr<IPreservarOrigensHistoricas> origens,
                                    std::shared_ptr<IRegistroConsultaHistorica> consultas,
                                    std::shared_ptr<IGatewayConsultaHistorica> gatewayConsulta,
                                    std::shared_ptr<ILeitorConsultaHistorica> leitorConsulta,
                                    std::shared_ptr<IPreparacoesCancelamentoHistorico> preparacoes,
                                    std::shared_ptr<IPrepararCancelamentoNFCe> assinador,
                                    std::shared_ptr<IGatewayCancelamentoNFCe> gatewayEvento,
                                    std::shared_ptr<IEnvioCancelamentoHistorico> envios);

    // `consulta` and `envio`: new GUIDs for this run's query and event attempt.
    TResultadoCancelamentoHistorico Executar(const QString& pedido, const QString& consulta, const QString& envio);

private:
    std::shared_ptr<IPreservarOrigensHistoricas> FOrigens;
    std::shared_ptr<IRegistroConsultaHistorica> FConsultas;
    std::shared_ptr<IGatewayConsultaHistorica> FGatewayConsulta;
    std::shared_ptr<ILeitorConsultaHistorica> FLeitorConsulta;
    std::shared_ptr<IPreparacoesCancelamentoHistorico> FPreparacoes;
    std::shared_ptr<IPrepararCancelamentoNFCe> FAssinador;
    std::shared_ptr<IGatewayCancelamentoNFCe> FGatewayEvento;
    std::shared_ptr<IEnvioCancelamentoHistorico> FEnvios;
    int FTerminal;
    int FAmbiente;
    QString FCNPJ;
};

} // namespace Kestro::PDV::Cancelamento
