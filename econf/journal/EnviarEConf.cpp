/*
 * Runs one send as three journal steps around a single gateway call: start the attempt, transmit,
 * capture the answer, classify it. Executar holds the order and turns a failed transmission into
 * evidence, while TRegistroEnvioEConfFireDAC forwards the journal steps to the request store.
 * Journal failures are not caught here and reach the caller.
 */
#include "econf/journal/EnviarEConf.h"

#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

QString TextoFalhaEConf(const std::exception& e) {
    return NomeClasseExcecao(e) + QStringLiteral(": ") + MensagemExcecao(e);
}

TEnviarEConf::TEnviarEConf(std::shared_ptr<IRegistroEnvioEConf> registro, std::shared_ptr<IGatewayEConf> gateway,
                           std::shared_ptr<IValidadorXMLEConf> validador, std::shared_ptr<ILeitorRetornoEConf> leitor)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FValidador(std::move(validador)),
      FLeitor(std::move(leitor)) {
    if (!FRegistro || !FGateway || !FValidador || !FLeitor)
        throw EArgumentNilException(QStringLiteral("Registro, gateway, validador e leitor EConf obrigatorios"));
}

TResultadoEConf TEnviarEConf::Executar(const QString& idPedido, const QString& idTentativa) {
    // An exception here leaves before the gateway is called, so nothing has been sent.
    const TTentativaEConf tentativa = FRegistro->IniciarTentativa(idPedido, idTentativa, FValidador.get());
    TRespostaBrutaEConf resposta;
    try {
        resposta = FGateway->Transmitir(tentativa);
    } catch (const std::exception& e) {
        // A failed call does not end the send: it goes on as an empty answer with the failure
        // text, so that the journal records it like any other outcome.
        resposta.XML.clear();
        resposta.Erro = TextoFalhaEConf(e);
    }
    // Up to here the answer exists in memory alone; a stop at this point leaves the attempt
    // INICIADA with nothing captured.
    PontoFalha("econf.respondida");
    (void)FRegistro->CapturarRetorno(tentativa.ID, resposta.XML, resposta.Erro);
    // Takes just the attempt's ID, so the classification works from the captured answer and can be
    // repeated later without resposta.
    return FRegistro->ClassificarRetorno(tentativa.ID, FLeitor.get());
}

TRegistroEnvioEConfFireDAC::TRegistroEnvioEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                                       std::shared_ptr<IValidadorPedidoEConf> validador)
    : FRegistro(std::move(conexao), std::move(validador)) {}

TTentativaEConf TRegistroEnvioEConfFireDAC::IniciarTentativa(const QString& idPedido, const QString& idTentativa,
                                                             IValidadorXMLEConf* validador) {
    return FRegistro.IniciarTentativa(idPedido, idTentativa, validador);
}

TTentativaEConf TRegistroEnvioEConfFireDAC::CapturarRetorno(const QString& id, const QString& xml,
                                                            const QString& erro) {
    return FRegistro.CapturarRetorno(id, xml, erro);
}

TResultadoEConf TRegistroEnvioEConfFireDAC::ClassificarRetorno(const QString& idTentativa,
                                                               ILeitorRetornoEConf* leitor) {
    return FRegistro.ClassificarRetorno(idTentativa, leitor);
}

} // namespace Kestro::PDV::Fiscal
