#pragma once
// The cancellation by substitution (event 110112) over the NF-e component:
// build and sign the event, prove a persisted envelope before it is used,
// send it exactly as persisted, query the original's events, and read the
// answers.
//
// Thread: the component's; blocks on the network for the send and query.
#include <QString>

#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

inline constexpr QLatin1String VersaoAplicativoEvento{"KestroPDV"};

// The unsigned envelope (EPreparacaoNFCe "Identidade do cancelamento por
// substituicao invalida", "Chaves nao representam original normal e
// substituta NFC-e offline do emitente", "Protocolo, justificativa ou versao
// do cancelamento invalidos", "Ambiente configurado diverge do cancelamento
// persistido", or the writer's alerts).
QString MontarEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& dados,
                                             const QString& aplicativo);
// The same, signed and validated against the event and detail schemas.
QString PrepararEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& dados,
                                               const QString& aplicativo);
// Proves the persisted envelope against the request (EPreparacaoNFCe) and
// readies the component.
void ConferirEventoCancelamentoSubstituicao(TKacNFe& nfe, const TDadosCancelamentoSubstituicao& dados);
// Classifies a transmission answer, or with `consulta` one processed event
// of a query; never raises.
TRetornoCancelamentoSubstituicao InterpretarRetornoCancelamentoSubstituicao(const TDadosCancelamentoSubstituicao& dados,
                                                                            const QString& xml, bool consulta);
TRetornoCancelamentoSubstituicao TransmitirEventoCancelamentoSubstituicao(TKacNFe& nfe,
                                                                          const TDadosCancelamentoSubstituicao& dados);
TRetornoCancelamentoSubstituicao ConsultarEventoCancelamentoSubstituicao(TKacNFe& nfe,
                                                                         const TDadosCancelamentoSubstituicao& dados);

} // namespace Kestro::PDV::Fiscal
