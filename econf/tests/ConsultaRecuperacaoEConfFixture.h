/*
 * Sends an event, queries its situation and applies a recovery through the same classes the
 * program uses, all over one connection and one NF-e component. Envio and Recuperacao run whole
 * flows, while Consultas and Recuperacoes give direct access to the journals for tests that go
 * step by step. The helpers build new objects on each call, so a test continues from what the
 * database and the simulator hold. An event has to be sent before it can be queried.
 */
#pragma once
// The send, query and recovery of event 110750 wired as the panel wires
// them, over FixtureEConf's prepared request and the suite's simulator.
#include "econf/journal/ConsultaEConfKac.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/journal/RecuperacaoEConfFireDAC.h"
#include "econf/journal/RecuperarEConf.h"
#include "econf/tests/FixtureEConf.h"
#include "foundation/core/Identificador.h"

namespace Kestro::PDV::Fiscal::Teste {

class FixtureRecuperacaoEConf : public FixtureEConf {
protected:
    std::shared_ptr<TValidadorPedidoEConf> ValidadorPedido() { return std::make_shared<TValidadorPedidoEConf>(); }
    TEnviarEConf Envio() {
        auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
        return TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(FConexao, ValidadorPedido()), kac, kac,
                            std::make_shared<TLeitorRetornoEConfKac>(&FNFe));
    }
    TResultadoEConf Enviar(const TXMLPreparadoEConf& x, const QString& tentativa = QStringLiteral("T1")) {
        return Envio().Executar(x.Pedido.ID, tentativa);
    }
    // The attempt started and its event sent, nothing captured: as a send cut after the call.
    TRespostaBrutaEConf TransmitirSemCapturar(const TXMLPreparadoEConf& x,
                                              const QString& tentativa = QStringLiteral("T1")) {
        TValidadorXMLEConfKac validador(&FNFe);
        // The attempt is recorded before the call, so a cut afterwards leaves a started attempt
        // without an answer.
        const TTentativaEConf t = Registro().IniciarTentativa(x.Pedido.ID, tentativa, &validador);
        return TGatewayEConfKac(&FNFe).Transmitir(t);
    }
    TRecuperarEConf Recuperacao() {
        // One gateway object fills all three roles.
        auto g = std::make_shared<TGatewayConsultaEConfKac>(&FNFe);
        return TRecuperarEConf(std::make_shared<TFluxoRecuperacaoEConfFireDAC>(FConexao, ValidadorPedido()), g, g, g);
    }
    TRegistroConsultaEConfFireDAC Consultas() { return TRegistroConsultaEConfFireDAC(FConexao, ValidadorPedido()); }
    TRecuperacaoEConfFireDAC Recuperacoes() { return TRecuperacaoEConfFireDAC(FConexao, ValidadorPedido()); }
    // There is no filter, so this expects a single request in the table.
    QString EstadoPedido() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_PEDIDO")).ComoTexto(); }
    // Skips the three characters before the number in the simulator's reply; text that is not a
    // number would give 0.
    int Consultados() { return FSefaz->Comando(QStringLiteral("requisicoes=consulta")).mid(3).toInt(); }
};

} // namespace Kestro::PDV::Fiscal::Teste
