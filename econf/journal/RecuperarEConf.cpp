/*
 * Settles an attempt of unknown outcome through a journaled query that is started, captured,
 * classified and, if it proves registration, applied as a recovery. The public methods differ in
 * where they pick the query up, and all end in ConcluirConsulta, which does only the steps still
 * owed.
 */
#include "econf/journal/RecuperarEConf.h"

#include "econf/journal/EnviarEConf.h"
#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Fiscal {

TRecuperarEConf::TRecuperarEConf(std::shared_ptr<IFluxoRecuperacaoEConf> registro,
                                 std::shared_ptr<IGatewayConsultaEConf> gateway,
                                 std::shared_ptr<IValidadorXMLEConf> validador,
                                 std::shared_ptr<ILeitorConsultaEConf> leitor)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FValidador(std::move(validador)),
      FLeitor(std::move(leitor)) {
    // Tests the members because the moves have already emptied the parameters.
    if (!FRegistro || !FGateway || !FValidador || !FLeitor)
        throw EArgumentNilException(
            QStringLiteral("Registro, gateway, validador e leitor de consulta EConf obrigatorios"));
}

TResultadoRecuperacaoEConf TRecuperarEConf::Executar(const QString& idTentativa, const QString& idConsulta) {
    // Journaled before the gateway is called, so an interruption during the call leaves an
    // INICIADA query that FinalizarInterrompida can end.
    const TConsultaEConf consulta = FRegistro->Iniciar(idTentativa, idConsulta, FValidador.get());
    TRespostaBrutaEConf resposta;
    try {
        resposta = FGateway->Consultar(consulta);
    } catch (const std::exception& e) {
        // A failed call is captured too, as empty XML plus the error text, so the query doesn't
        // stay INICIADA.
        resposta.XML.clear();
        resposta.Erro = TextoFalhaEConf(e);
    }
    return ConcluirConsulta(FRegistro->Capturar(consulta.ID, resposta.XML, resposta.Erro));
}

TResultadoRecuperacaoEConf TRecuperarEConf::Retomar(const QString& idConsulta) {
    return ConcluirConsulta(FRegistro->Carregar(idConsulta));
}

TResultadoRecuperacaoEConf TRecuperarEConf::FinalizarInterrompida(const QString& idConsulta, const QString& motivo) {
    if (motivo.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("Motivo da interrupcao da consulta obrigatorio"));
    TConsultaEConf consulta = FRegistro->Carregar(idConsulta);
    // An answer already captured is kept, and motivo then goes unused.
    if (consulta.Estado == u"INICIADA") consulta = FRegistro->Capturar(idConsulta, {}, motivo);
    return ConcluirConsulta(consulta);
}

TResultadoRecuperacaoEConf TRecuperarEConf::ConcluirConsulta(const TConsultaEConf& consulta) {
    TResultadoRecuperacaoEConf r;
    r.Consulta = consulta;
    if (consulta.Estado == u"INICIADA")
        throw EInvalidOpException(
            QStringLiteral("Consulta sem resposta capturada; confirmar interrupcao antes de retomar"));
    if (consulta.Estado != u"CLASSIFICADA") r.Consulta = FRegistro->Classificar(consulta.ID, FLeitor.get());
    const TTipoRetornoEConf tipo = r.Consulta.Retorno.Tipo;
    // Repeating this for a query already applied returns its existing recovery; other outcomes
    // leave r.Recuperacao at its default.
    if (tipo == TTipoRetornoEConf::reRegistradoVinculado || tipo == TTipoRetornoEConf::reRegistradoSemVinculo)
        r.Recuperacao = FRegistro->Aplicar(r.Consulta.ID);
    // Read after Aplicar so that the result shows the state the recovery has just set.
    r.Situacao = FRegistro->Situacao(r.Consulta.IDTentativa);
    return r;
}

} // namespace Kestro::PDV::Fiscal
