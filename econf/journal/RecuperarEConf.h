#pragma once
// Settling a send whose outcome is not known, from the authority's own
// record: a query is journaled (started, captured, classified) and, when it
// proves the reserved event registered, applied as the recovery. A query cut
// short is resumed (Retomar) from its captured answer, or ended as unknown
// with the operator's reason (FinalizarInterrompida) so that another can
// start. Never a second send. One road serves the registration (110750,
// TRecuperarEConf) and its cancellation (110751, TRecuperarCancelamentoEConf).
//
// Thread: main (the panel's).
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/EnviarEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

// `T` names the event's records and ports: Fluxo, Gateway, Validador,
// Leitor, Consulta and Resultado; PontoRespondida, the crash point after the
// authority answered.
template <class T>
class TRecuperarConsultaEConf {
public:
    // EArgumentNilException "Registro, gateway, validador e leitor de consulta EConf obrigatorios".
    TRecuperarConsultaEConf(std::shared_ptr<typename T::Fluxo> registro, std::shared_ptr<typename T::Gateway> gateway,
                            std::shared_ptr<typename T::Validador> validador,
                            std::shared_ptr<typename T::Leitor> leitor)
        : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FValidador(std::move(validador)),
          FLeitor(std::move(leitor)) {
        if (!FRegistro || !FGateway || !FValidador || !FLeitor)
            throw EArgumentNilException(
                QStringLiteral("Registro, gateway, validador e leitor de consulta EConf obrigatorios"));
    }

    typename T::Resultado Executar(const QString& idTentativa, const QString& idConsulta) {
        const typename T::Consulta consulta = FRegistro->Iniciar(idTentativa, idConsulta, FValidador.get());
        TRespostaBrutaEConf resposta;
        try {
            resposta = FGateway->Consultar(consulta);
        } catch (const std::exception& e) {
            resposta.XML.clear();
            resposta.Erro = TextoFalhaEConf(e);
        }
        PontoFalha(T::PontoRespondida);
        return ConcluirConsulta(FRegistro->Capturar(consulta.ID, resposta.XML, resposta.Erro));
    }

    // EInvalidOpException "Consulta sem resposta capturada; confirmar interrupcao antes de retomar".
    typename T::Resultado Retomar(const QString& idConsulta) {
        return ConcluirConsulta(FRegistro->Carregar(idConsulta));
    }

    // EArgumentException "Motivo da interrupcao da consulta obrigatorio".
    typename T::Resultado FinalizarInterrompida(const QString& idConsulta, const QString& motivo) {
        if (motivo.trimmed().isEmpty())
            throw EArgumentException(QStringLiteral("Motivo da interrupcao da consulta obrigatorio"));
        typename T::Consulta consulta = FRegistro->Carregar(idConsulta);
        if (consulta.Estado == u"INICIADA") consulta = FRegistro->Capturar(idConsulta, {}, motivo);
        return ConcluirConsulta(consulta);
    }

private:
    typename T::Resultado ConcluirConsulta(const typename T::Consulta& consulta) {
        typename T::Resultado r;
        r.Consulta = consulta;
        if (consulta.Estado == u"INICIADA")
            throw EInvalidOpException(
                QStringLiteral("Consulta sem resposta capturada; confirmar interrupcao antes de retomar"));
        if (consulta.Estado != u"CLASSIFICADA") r.Consulta = FRegistro->Classificar(consulta.ID, FLeitor.get());
        const TTipoRetornoEConf tipo = r.Consulta.Retorno.Tipo;
        if (tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
            r.Recuperacao = FRegistro->Aplicar(r.Consulta.ID);
        r.Situacao = FRegistro->Situacao(r.Consulta.IDTentativa);
        return r;
    }

    std::shared_ptr<typename T::Fluxo> FRegistro;
    std::shared_ptr<typename T::Gateway> FGateway;
    std::shared_ptr<typename T::Validador> FValidador;
    std::shared_ptr<typename T::Leitor> FLeitor;
};

struct TConsultaRegistroEConf {
    using Fluxo = IFluxoRecuperacaoEConf;
    using Gateway = IGatewayConsultaEConf;
    using Validador = IValidadorXMLEConf;
    using Leitor = ILeitorConsultaEConf;
    using Consulta = TConsultaEConf;
    using Resultado = TResultadoRecuperacaoEConf;
    static constexpr const char* PontoRespondida = "econf.consulta_respondida";
};

using TRecuperarEConf = TRecuperarConsultaEConf<TConsultaRegistroEConf>;

} // namespace Kestro::PDV::Fiscal
