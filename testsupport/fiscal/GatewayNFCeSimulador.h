#pragma once
// A small NFC-e gateway for tests, over the project's own SEFAZ floor: it
// writes a minimal valid NFC-e of the document's identity with the layout
// writer, signs it with the test company's certificate and posts it, as a
// synchronous batch of one, to the SEFAZ simulator for authorisation and
// protocol query. Transport failures become open outcomes, as the real
// gateway maps them.
//
// One gateway belongs to one thread at a time. Preparar raises
// EPreparacaoNFCe; Transmitir and Consultar never raise for the transport.
#include <QString>
#include <functional>
#include <memory>

#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::Teste {

struct TOpcoesGatewaySimulador {
    // "https://localhost:<port>/ws/" of the simulator (TSimuladorSefaz::Url without the service).
    QString UrlBase;
    int CodigoUF = 35;
    int TempoLimiteMs = 5000;
    // Called right after each answer arrived, before it is handed back (a
    // seam for the tests that kill the process at that point).
    std::function<void(const QString& servico, const QByteArray& resposta)> AposResposta;
};

class TGatewayNFCeSimulador final : public Kestro::PDV::Fiscal::IGatewayNFCe {
public:
    explicit TGatewayNFCeSimulador(TOpcoesGatewaySimulador opcoes);
    ~TGatewayNFCeSimulador() override;

    Kestro::PDV::Fiscal::TXMLPreparadoFiscal Preparar(const Kestro::PDV::Fiscal::TDocumentoFiscal& documento) override;
    void ValidarPreparado(const Kestro::PDV::Fiscal::TDocumentoFiscal& documento) override;
    Kestro::PDV::Fiscal::TRetornoFiscal Transmitir(const Kestro::PDV::Fiscal::TDocumentoFiscal& documento) override;
    Kestro::PDV::Fiscal::TRetornoFiscal Consultar(const Kestro::PDV::Fiscal::TDocumentoFiscal& documento) override;

    // Milliseconds spent in the simulator's calls so far (transport and
    // answer), for the benchmark.
    double MsNoSimulador() const { return FMsNoSimulador; }
    // Milliseconds spent writing, signing and validating the XML.
    double MsPreparacao() const { return FMsPreparacao; }

private:
    class TComponente;
    struct TChamada;
    TChamada Chamar(const QString& servico, const QString& acao, const QByteArray& mensagem,
                    const Kestro::PDV::Fiscal::TDocumentoFiscal& documento);

    TOpcoesGatewaySimulador FOpcoes;
    std::unique_ptr<TComponente> FComponente;
    double FMsNoSimulador = 0;
    double FMsPreparacao = 0;
};

} // namespace Kestro::Teste
