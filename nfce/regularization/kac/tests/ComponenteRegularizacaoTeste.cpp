/*
 * Builds the test gateway from two halves that share only the base address and the time limit: an
 * owned component that voids and cancels, and a simulator gateway that handles the documents.
 */
#include "nfce/regularization/kac/tests/ComponenteRegularizacaoTeste.h"

#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

namespace Kestro::Teste {

using namespace PDV::Fiscal;

namespace {

TOpcoesGatewaySimulador Opcoes(const QString& base, int tempoLimiteMs) {
    TOpcoesGatewaySimulador o;
    o.UrlBase = base;
    o.TempoLimiteMs = tempoLimiteMs;
    return o;
}

std::unique_ptr<TKacNFe> NovoComponente(const QString& base, int tempoLimiteMs) {
    auto nfe = std::make_unique<TKacNFe>();
    ConfigurarComponenteRegularizacao(*nfe, base, tempoLimiteMs);
    return nfe;
}

} // namespace

TGatewayRegularizacaoSimulador::TGatewayRegularizacaoSimulador(const QString& base, int tempoLimiteMs)
    : TGatewayRegularizacaoSimulador(NovoComponente(base, tempoLimiteMs), base, tempoLimiteMs) {}

// The base class is initialised before the members, so it binds its reference while `componente`
// still owns the object. The move into FComponente then transfers ownership without changing the
// object's address, which keeps that reference valid.
TGatewayRegularizacaoSimulador::TGatewayRegularizacaoSimulador(std::unique_ptr<TKacNFe> componente,
                                                               const QString& base, int tempoLimiteMs)
    : TRegularizacaoKacNFe(*componente), FComponente(std::move(componente)), FConsulta(Opcoes(base, tempoLimiteMs)) {}

TGatewayRegularizacaoSimulador::~TGatewayRegularizacaoSimulador() = default;

// These four calls go to FConsulta, so settings changed through Componente() affect voiding and
// cancellation but not them.
TXMLPreparadoFiscal TGatewayRegularizacaoSimulador::Preparar(const TDocumentoFiscal& d) { return FConsulta.Preparar(d); }
void TGatewayRegularizacaoSimulador::ValidarPreparado(const TDocumentoFiscal& d) { FConsulta.ValidarPreparado(d); }
TRetornoFiscal TGatewayRegularizacaoSimulador::Transmitir(const TDocumentoFiscal& d) { return FConsulta.Transmitir(d); }
TRetornoFiscal TGatewayRegularizacaoSimulador::Consultar(const TDocumentoFiscal& d) { return FConsulta.Consultar(d); }

} // namespace Kestro::Teste
