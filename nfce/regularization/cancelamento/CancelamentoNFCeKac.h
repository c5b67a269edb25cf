#pragma once
// The cancellation event (110111) over the NF-e component: the identity
// rules of a request, the signed envelope, the proof of a stored envelope,
// its send exactly as stored, the query of the NFC-e's events, the reading
// of the answers and the printing of the cancellation receipt.
//
// Thread: the component's (the main thread); blocks on the network.
#include <QString>

#include "nfce/regularization/cancelamento/CancelamentoNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

// EPreparacaoNFCe "Identidade do cancelamento NFC-e invalida", "Chave nao
// representa NFC-e do estabelecimento", "Protocolo de autorizacao invalido",
// "Protocolo ou justificativa do cancelamento invalidos", "Justificativa
// contem caractere invalido".
void ValidarIdentidadeCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido);

QString MontarEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& pedido);
QString PrepararEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& pedido);
void ConferirEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& pedido);
TRetornoCancelamentoSubstituicao InterpretarRetornoCancelamentoNFCe(const TPedidoCancelamentoNFCe& pedido,
                                                                    const QString& xml, bool consulta);
TRetornoCancelamentoSubstituicao TransmitirEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& pedido);
TRetornoCancelamentoSubstituicao ConsultarEventoCancelamentoNFCe(TKacNFe& nfe, const TPedidoCancelamentoNFCe& pedido);

class TValidadorPedidoCancelamentoNFCe final : public IValidadorPedidoCancelamentoNFCe {
public:
    void ValidarPedido(const TPedidoCancelamentoNFCe& pedido) override { ValidarIdentidadeCancelamentoNFCe(pedido); }
};

class TLeitorRetornoCancelamentoNFCeKac final : public ILeitorRetornoCancelamentoNFCe {
public:
    TRetornoCancelamentoSubstituicao Interpretar(const TPedidoCancelamentoNFCe& pedido, const QString& xml,
                                                 bool consulta) override {
        return InterpretarRetornoCancelamentoNFCe(pedido, xml, consulta);
    }
};

class TGatewayCancelamentoNFCeKac final : public IPrepararCancelamentoNFCe, public IGatewayCancelamentoNFCe {
public:
    // EArgumentNilException "Componente".
    explicit TGatewayCancelamentoNFCeKac(TKacNFe* componente);
    QString Preparar(const TPedidoCancelamentoNFCe& pedido) override;
    void Validar(const TPedidoCancelamentoNFCe& pedido) override;
    TRetornoCancelamentoSubstituicao Transmitir(const TPedidoCancelamentoNFCe& pedido) override;
    TRetornoCancelamentoSubstituicao Consultar(const TPedidoCancelamentoNFCe& pedido) override;

private:
    TKacNFe* FComponente;
};

// Prints the receipt of a confirmed cancellation through the component's
// DANFE. EInvalidOpException "Configure a impressora DANFE", "XML da NFC-e
// indisponivel para impressao", "XML de cancelamento indisponivel para
// impressao".
void ImprimirCancelamentoNFCe(TKacNFe& nfe, const QString& xmlAutorizado,
                              const TConfirmacaoCancelamentoNFCe& confirmacao);

} // namespace Kestro::PDV::Fiscal
