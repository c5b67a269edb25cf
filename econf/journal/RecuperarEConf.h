#pragma once
// Settling a send of event 110750 whose outcome is not known, from the
// authority's own record: a query is journaled (started, captured,
// classified) and, when it proves the reserved event registered, applied as
// the request's recovery. A query cut short is resumed (Retomar) from its
// captured answer, or ended as unknown with the operator's reason
// (FinalizarInterrompida) so that another can start. Never a second send.
//
// Thread: main (the panel's).
#include <memory>

#include "econf/EConf.h"

namespace Kestro::PDV::Fiscal {

class TRecuperarEConf {
public:
    // EArgumentNilException "Registro, gateway, validador e leitor de consulta EConf obrigatorios".
    TRecuperarEConf(std::shared_ptr<IFluxoRecuperacaoEConf> registro, std::shared_ptr<IGatewayConsultaEConf> gateway,
                    std::shared_ptr<IValidadorXMLEConf> validador, std::shared_ptr<ILeitorConsultaEConf> leitor);
    TResultadoRecuperacaoEConf Executar(const QString& idTentativa, const QString& idConsulta);
    // EInvalidOpException "Consulta sem resposta capturada; confirmar interrupcao antes de retomar".
    TResultadoRecuperacaoEConf Retomar(const QString& idConsulta);
    // EArgumentException "Motivo da interrupcao da consulta obrigatorio".
    TResultadoRecuperacaoEConf FinalizarInterrompida(const QString& idConsulta, const QString& motivo);

private:
    TResultadoRecuperacaoEConf ConcluirConsulta(const TConsultaEConf& consulta);

    std::shared_ptr<IFluxoRecuperacaoEConf> FRegistro;
    std::shared_ptr<IGatewayConsultaEConf> FGateway;
    std::shared_ptr<IValidadorXMLEConf> FValidador;
    std::shared_ptr<ILeitorConsultaEConf> FLeitor;
};

} // namespace Kestro::PDV::Fiscal
