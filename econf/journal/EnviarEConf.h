#pragma once
// Sending a prepared event 110750 once: the attempt is committed as started
// before the authority is called, whatever came back (or the failure text)
// is captured before anything reads it, then classified. A failure of the
// capture or the classification reaches the caller with the attempt left
// INICIADA or CAPTURADA; it is settled by classifying again or by the event
// query, never by a second send.
//
// Thread: main (the panel's).
#include <memory>

#include "econf/EConf.h"
#include "econf/journal/EConfFireDAC.h"

namespace Kestro::PDV::Fiscal {

class TEnviarEConf {
public:
    // EArgumentNilException "Registro, gateway, validador e leitor EConf obrigatorios".
    TEnviarEConf(std::shared_ptr<IRegistroEnvioEConf> registro, std::shared_ptr<IGatewayEConf> gateway,
                 std::shared_ptr<IValidadorXMLEConf> validador, std::shared_ptr<ILeitorRetornoEConf> leitor);
    TResultadoEConf Executar(const QString& idPedido, const QString& idTentativa);

private:
    std::shared_ptr<IRegistroEnvioEConf> FRegistro;
    std::shared_ptr<IGatewayEConf> FGateway;
    std::shared_ptr<IValidadorXMLEConf> FValidador;
    std::shared_ptr<ILeitorRetornoEConf> FLeitor;
};

// The send's journal over the request store.
class TRegistroEnvioEConfFireDAC final : public IRegistroEnvioEConf {
public:
    TRegistroEnvioEConfFireDAC(std::shared_ptr<BancoDados::TConexao> conexao,
                               std::shared_ptr<IValidadorPedidoEConf> validador);
    TTentativaEConf IniciarTentativa(const QString& idPedido, const QString& idTentativa,
                                     IValidadorXMLEConf* validador) override;
    TTentativaEConf CapturarRetorno(const QString& id, const QString& xml, const QString& erro) override;
    TResultadoEConf ClassificarRetorno(const QString& idTentativa, ILeitorRetornoEConf* leitor) override;

private:
    TRegistroEConfFireDAC FRegistro;
};

// "<class name>: <message>": how a failed call is kept as evidence.
[[nodiscard]] QString TextoFalhaEConf(const std::exception& e);

} // namespace Kestro::PDV::Fiscal
