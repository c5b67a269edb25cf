/*
 * Gives cancellation tests a registered event and the means to stop its cancellation at a chosen
 * step. Cancelamento must run first, since it registers the original and leaves the signed
 * cancellation in the journal. From there a test either sends it whole with Enviar, or leaves the
 * attempt open with TransmitirSemCapturar and closes it with ReenviarEClassificar or through the
 * recovery objects. The helpers build their collaborators anew on each call, so what passes from
 * one step to the next lives in the database behind FConexao and in the component FNFe.
 */
#pragma once
// A reconciliation event registered by the suite's simulator and its
// cancellation (event 110751) reserved and signed, with the send, query and
// recovery of the cancellation wired as the panel wires them.
#include <gtest/gtest.h>

#include "econf/EConfXMLKac.h"
#include "econf/MontadorEConf.h"
#include "econf/cancellation/CancelamentoEConfFireDAC.h"
#include "econf/cancellation/ConsultaCancelamentoEConfKac.h"
#include "econf/cancellation/EnviarCancelamentoEConf.h"
#include "econf/cancellation/GatewayCancelamentoEConfKac.h"
#include "econf/cancellation/JournalCancelamentoEConf.h"
#include "econf/cancellation/RecuperacaoCancelamentoEConfFireDAC.h"
#include "econf/cancellation/RecuperarCancelamentoEConf.h"
#include "econf/journal/EnviarEConf.h"
#include "econf/journal/GatewayEConfKac.h"
#include "econf/tests/FixtureEConf.h"
#include "econf/tests/PedidoEConfTeste.h"
#include "foundation/core/Identificador.h"

namespace Kestro::PDV::Fiscal::Teste {

class FixtureCancelamentoEConf : public FixtureEConf {
protected:
    // The original registered by the simulator, its cancellation reserved and signed.
    TXMLPreparadoCancelamentoEConf Cancelamento() {
        // The original is really sent, because the cancellation is built from its registered
        // result.
        const TXMLPreparadoEConf x = Preparado();
        auto kac = std::make_shared<TGatewayEConfKac>(&FNFe);
        FOriginal = TEnviarEConf(std::make_shared<TRegistroEnvioEConfFireDAC>(
                                     FConexao, std::make_shared<TValidadorPedidoEConf>()),
                                 kac, kac, std::make_shared<TLeitorRetornoEConfKac>(&FNFe))
                        .Executar(x.Pedido.ID, NovoIdentificador());
        // EXPECT is used because the ASSERT macros need a void function; after a failure here the
        // method goes on and later steps may fail too.
        EXPECT_EQ(FOriginal.Retorno.Tipo, TTipoRetornoEConf::reRegistradoVinculado)
            << FOriginal.Retorno.Mensagem.toStdString();
        const TPedidoCancelamentoEConf c = Journal().Reserva().Solicitar(Pedido(FOriginal));
        TGatewayCancelamentoEConfKac gateway(&FNFe);
        // The XML is built from the reserved request c and stored under its ID, so the reservation
        // has to come first.
        return Journal().Reserva().GravarXML(c.ID, MontarXMLAssinadoCancelamentoEConf(&FNFe, c), &gateway);
    }
    // Each call takes a new identifier, so two calls over one result give two distinct requests.
    // The name hides any inherited Pedido, which a derived test must then qualify.
    static TPedidoCancelamentoEConf Pedido(const TResultadoEConf& r) {
        return CancelamentoDoRegistro(r, NovoIdentificador());
    }
    TJournalCancelamentoEConf Journal() {
        return TJournalCancelamentoEConf(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                         std::make_shared<TValidadorPedidoCancelamentoEConf>());
    }
    // Takes the identifier of the cancellation request, not of the original. One gateway object
    // fills the last three roles.
    TResultadoCancelamentoEConf Enviar(const QString& id, const QString& tentativa = NovoIdentificador()) {
        auto gateway = std::make_shared<TGatewayCancelamentoEConfKac>(&FNFe);
        TEnviarCancelamentoEConf envio(
            std::make_shared<TEnvioCancelamentoEConfFireDAC>(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                             std::make_shared<TValidadorPedidoCancelamentoEConf>()),
            gateway, gateway, gateway);
        return envio.Executar(id, tentativa);
    }
    // Unfiltered, so it expects a single cancellation in the table.
    QString Estado() { return Valor(QStringLiteral("select ESTADO from TB_PDV_ECONF_CANCELAMENTO")).ComoTexto(); }
    // The attempt started and its event sent, nothing captured: as a send cut after the call.
    TRespostaBrutaEConf TransmitirSemCapturar(const TXMLPreparadoCancelamentoEConf& x,
                                              const QString& tentativa = QStringLiteral("TC1")) {
        TGatewayCancelamentoEConfKac gateway(&FNFe);
        // The start is recorded before the transmission, which works on the attempt that Iniciar
        // returns.
        const TTentativaCancelamentoEConf t = Journal().Iniciar(x.Pedido.ID, tentativa, &gateway);
        return gateway.Transmitir(t);
    }
    // The answer of a second send of the started attempt, captured and classified.
    TResultadoCancelamentoEConf ReenviarEClassificar(const QString& tentativa = QStringLiteral("TC1")) {
        TGatewayCancelamentoEConfKac gateway(&FNFe);
        // The attempt is loaded, not started, so it must already exist: call TransmitirSemCapturar
        // first with the same identifier. Both default to TC1.
        const TRespostaBrutaEConf r = gateway.Transmitir(Journal().CarregarTentativa(tentativa));
        (void)Journal().Capturar(tentativa, r.XML, r.Erro);
        // Classification comes after the capture, since it works from the answer stored for the
        // attempt.
        return Journal().Classificar(tentativa, &gateway);
    }
    TRecuperarCancelamentoEConf Recuperacao() {
        auto g = std::make_shared<TGatewayConsultaCancelamentoEConfKac>(&FNFe);
        // The same query gateway is passed for all three roles after the recovery flow.
        return TRecuperarCancelamentoEConf(
            std::make_shared<TFluxoRecuperacaoCancelamentoEConf>(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                                 std::make_shared<TValidadorPedidoCancelamentoEConf>()),
            g, g, g);
    }
    TConsultaCancelamentoEConfFireDAC Consultas() {
        return TConsultaCancelamentoEConfFireDAC(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                 std::make_shared<TValidadorPedidoCancelamentoEConf>());
    }
    TRecuperacaoCancelamentoEConfFireDAC Recuperacoes() {
        return TRecuperacaoCancelamentoEConfFireDAC(FConexao, std::make_shared<TValidadorPedidoEConf>(),
                                                    std::make_shared<TValidadorPedidoCancelamentoEConf>());
    }

    // Filled by Cancelamento; until then it holds only a default result.
    TResultadoEConf FOriginal;
};

} // namespace Kestro::PDV::Fiscal::Teste
