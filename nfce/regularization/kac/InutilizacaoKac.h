#pragma once
// The voiding of a replaced number over the NF-e component: the signed
// inutNFe 4.00 of one number, the proof that a persisted voiding XML still
// is its request before it is sent or sent again, the send of the persisted
// text unchanged and the classification of the answer.
//
// Thread: the component's; the caller must not use the component
// concurrently (the send sets its web-service state, model and emission form).
#include <QDateTime>
#include <QString>

#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/regularization/InutilizacaoManual.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

// "ID" + state code + year (2) + CNPJ + "65" + series (3) + number (9) twice.
QString IdentificadorInutilizacao(const TPedidoInutilizacaoNFCe& pedido);

// Identity rules of a request at the date (EPreparacaoNFCe; the state's rule
// raises EInutilizacaoNaoAplicavel).
void ValidarIdentidadeInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& pedido, const QDateTime& referencia);
// The unsigned request; the voiding writer escapes the justification itself.
QString MontarXMLInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& pedido, const QDateTime& referencia);
// Signs infInut with the shop's certificate and validates the schema.
QString AssinarEValidarInutilizacao(TKacNFe& nfe, const QString& xml);
QString PrepararXMLInutilizacao(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& pedido, const QDateTime& referencia);
// Proves the stored XML against the request (identity, signature, schema)
// and readies the component for the send. EPreparacaoNFCe.
void ValidarInutilizacaoPersistida(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& pedido);
// Validates, sends the stored text unchanged and classifies the answer;
// never raises after the proof.
TRetornoInutilizacaoNFCe TransmitirInutilizacaoPersistida(TKacNFe& nfe, const TPedidoInutilizacaoNFCe& pedido);

// The identity an answer is read against.
struct TContextoRetornoInutilizacao {
    QString CNPJ;
    QString UF;
    QString XMLPreparado;
    int Ambiente = 0;
    int Ano = 0;
    int Serie = 0;
    int NumeroInicial = 0;
    int NumeroFinal = 0;
};
TContextoRetornoInutilizacao ContextoRetornoInutilizacao(const TPedidoInutilizacaoNFCe& pedido);
// Classifies a retInutNFe (or procInutNFe); never raises.
TRetornoInutilizacaoNFCe InterpretarRetornoInutilizacao(const TContextoRetornoInutilizacao& contexto,
                                                        const QString& resposta, bool mesmaTentativa);

// The manual voiding of a range: the request normalised and validated at
// the date, for the component's state and environment
// (EPreparacaoNFCe "Componente nao corresponde ao contexto da inutilizacao
// manual").
QString MontarXMLInutilizacaoManual(TKacNFe& nfe, const TPedidoInutilizacaoManual& pedido, const QDateTime& referencia);
QString PrepararXMLInutilizacaoManual(TKacNFe& nfe, const TPedidoInutilizacaoManual& pedido,
                                      const QDateTime& referencia);
// Integrity of the stored preparation (XML hash and request signature:
// "Integridade da preparacao manual invalida"), then the XML against the request.
void ValidarInutilizacaoManualPreparada(TKacNFe& nfe, const TInutilizacaoManual& pedido);
TRetornoInutilizacaoNFCe TransmitirInutilizacaoManual(TKacNFe& nfe, const TInutilizacaoManual& pedido);

// The manual voiding's preparation and validation over the component.
class TValidadorInutilizacaoManualKac final : public IPreparadorInutilizacaoManual, public IValidadorInutilizacaoManual {
public:
    explicit TValidadorInutilizacaoManualKac(TKacNFe& nfe) : FNFe(nfe) {}
    QString Preparar(const TPedidoInutilizacaoManual& pedido) override;
    void Validar(const TPedidoInutilizacaoManual& pedido, const QString& xml) override;

private:
    TKacNFe& FNFe;
};

// The manual voiding's answer reader and transmission over the component.
class TGatewayInutilizacaoManualKac final : public ILeitorRetornoInutilizacaoManual, public IGatewayInutilizacaoManual {
public:
    explicit TGatewayInutilizacaoManualKac(TKacNFe& nfe) : FNFe(nfe) {}
    TRetornoInutilizacaoNFCe Interpretar(const TInutilizacaoManual& pedido, const QString& xml,
                                         bool mesmaTentativa) override;
    void Validar(const TInutilizacaoManual& pedido) override;
    TRetornoInutilizacaoNFCe Transmitir(const TInutilizacaoManual& pedido) override;

private:
    TKacNFe& FNFe;
};

} // namespace Kestro::PDV::Fiscal
