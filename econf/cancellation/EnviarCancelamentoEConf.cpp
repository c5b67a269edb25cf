/*
 * Takes a cancellation from a started attempt through transmission to a classified result.
 * Executar starts the attempt, transmits, captures the answer or the failure text and then
 * classifies; Retomar repeats only the classification, so picking up an attempt again never
 * transmits. The FireDAC class forwards the journal calls to the one journal it holds.
 */
#include "econf/cancellation/EnviarCancelamentoEConf.h"

#include "econf/journal/EnviarEConf.h"
#include "foundation/core/Excecao.h"
#include "foundation/core/PontoFalha.h"

namespace Kestro::PDV::Fiscal {

TEnviarCancelamentoEConf::TEnviarCancelamentoEConf(std::shared_ptr<IRegistroEnvioCancelamentoEConf> registro,
                                                   std::shared_ptr<IGatewayCancelamentoEConf> gateway,
                                                   std::shared_ptr<IValidadorXMLCancelamentoEConf> validador,
                                                   std::shared_ptr<ILeitorRetornoCancelamentoEConf> leitor)
    : FRegistro(std::move(registro)), FGateway(std::move(gateway)), FValidador(std::move(validador)),
      FLeitor(std::move(leitor)) {
    // Tests the members, not the parameters, which were moved from and are null by now.
    if (!FRegistro || !FGateway || !FValidador || !FLeitor)
        throw EArgumentNilException(
            QStringLiteral("Registro, gateway, validador e leitor do cancelamento obrigatorios"));
}

TResultadoCancelamentoEConf TEnviarCancelamentoEConf::Executar(const QString& idCancelamento,
                                                               const QString& idTentativa) {
    // Stays outside the try: if the start fails, nothing has been transmitted and there is no
    // attempt to capture.
    const TTentativaCancelamentoEConf t = FRegistro->Iniciar(idCancelamento, idTentativa, FValidador.get());
    TRespostaBrutaEConf resposta;
    try {
        resposta = FGateway->Transmitir(t);
    } catch (const std::exception& e) {
        // Whatever failed, the attempt is captured: the answer may have arrived.
        resposta.XML.clear();
        resposta.Erro = TextoFalhaEConf(e);
    }
    // Until Capturar returns, the answer exists only in memory.
    PontoFalha("econf.cancelamento_respondida");
    (void)FRegistro->Capturar(t.ID, resposta.XML, resposta.Erro);
    // Passes the ID and not the answer, so the result rests on what was captured, just as in
    // Retomar.
    return FRegistro->Classificar(t.ID, FLeitor.get());
}

TResultadoCancelamentoEConf TEnviarCancelamentoEConf::Retomar(const QString& idTentativa) {
    return FRegistro->Classificar(idTentativa, FLeitor.get());
}

TEnvioCancelamentoEConfFireDAC::TEnvioCancelamentoEConfFireDAC(
    std::shared_ptr<BancoDados::TConexao> conexao, std::shared_ptr<IValidadorPedidoEConf> original,
    std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador)
    : FJournal(std::move(conexao), std::move(original), std::move(validador)) {}

TTentativaCancelamentoEConf TEnvioCancelamentoEConfFireDAC::Iniciar(const QString& idCancelamento,
                                                                    const QString& idTentativa,
                                                                    IValidadorXMLCancelamentoEConf* validador) {
    return FJournal.Iniciar(idCancelamento, idTentativa, validador);
}

TTentativaCancelamentoEConf TEnvioCancelamentoEConfFireDAC::Capturar(const QString& id, const QString& xml,
                                                                     const QString& erro) {
    // After a failed transmission xml arrives empty and erro holds the failure text.
    return FJournal.Capturar(id, xml, erro);
}

TResultadoCancelamentoEConf TEnvioCancelamentoEConfFireDAC::Classificar(const QString& idTentativa,
                                                                        ILeitorRetornoCancelamentoEConf* leitor) {
    // The reader is lent for this call; Executar and Retomar pass a raw pointer whose ownership
    // stays with FLeitor.
    return FJournal.Classificar(idTentativa, leitor);
}

} // namespace Kestro::PDV::Fiscal
