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

} // namespace Kestro::PDV::Fiscal
