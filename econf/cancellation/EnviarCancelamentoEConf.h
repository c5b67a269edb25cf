#pragma once
// Sending a prepared cancellation (event 110751) once: the attempt is
// committed as started before the authority is called, whatever came back
// (or the failure text) is captured before anything reads it, then
// classified. A failure of the capture or the classification reaches the
// caller with the attempt left INICIADA or CAPTURADA; it is settled by
// Retomar (classifying the preserved answer) or by the event query, never by
// a second send.
//
// Thread: main (the panel's).
#include <memory>

#include "econf/cancellation/CancelamentoEConf.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"

namespace Kestro::PDV::Fiscal {

class TEnviarCancelamentoEConf {
public:
    // EArgumentNilException "Registro, gateway, validador e leitor do cancelamento obrigatorios".
    TEnviarCancelamentoEConf(std::shared_ptr<IRegistroEnvioCancelamentoEConf> registro,
                             std::shared_ptr<IGatewayCancelamentoEConf> gateway,
                             std::shared_ptr<IValidadorXMLCancelamentoEConf> validador,
                             std::shared_ptr<ILeitorRetornoCancelamentoEConf> leitor);
    TResultadoCancelamentoEConf Executar(const QString& idCancelamento, const QString& idTentativa);
    // Classifies an attempt whose answer is already captured; nothing is sent.
    TResultadoCancelamentoEConf Retomar(const QString& idTentativa);

private:
    std::shared_ptr<IRegistroEnvioCancelamentoEConf> FRegistro;
    std::shared_ptr<IGatewayCancelamentoEConf> FGateway;
    std::shared_ptr<IValidadorXMLCancelamentoEConf> FValidador;
    std::shared_ptr<ILeitorRetornoCancelamentoEConf> FLeitor;
};

// The send's journal over the cancellation journal.
class TEnvioCancelamentoEConfFireDAC final : public IRegistroEnvioCancelamentoEConf {
public:
    TEnvioCancelamentoEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                                   std::shared_ptr<IValidadorPedidoEConf> original,
                                   std::shared_ptr<IValidadorPedidoCancelamentoEConf> validador);
    TTentativaCancelamentoEConf Iniciar(const QString& idCancelamento, const QString& idTentativa,
                                        IValidadorXMLCancelamentoEConf* validador) override;
    TTentativaCancelamentoEConf Capturar(const QString& id, const QString& xml, const QString& erro) override;
    TResultadoCancelamentoEConf Classificar(const QString& idTentativa,
                                            ILeitorRetornoCancelamentoEConf* leitor) override;

private:
    TJournalCancelamentoEConf FJournal;
};

} // namespace Kestro::PDV::Fiscal
