#pragma once
// The regularisation ports over one NF-e component: the voiding of replaced
// numbers and the cancellation-by-substitution event. The NFC-e gateway over
// the same component offers these (its callers ask it with
// std::dynamic_pointer_cast); this class holds them on their own.
//
// Thread: the component's; the component is not owned and must outlive it.
#include "nfce/emission/CancelamentoSubstituicao.h"
#include "nfce/emission/InutilizacaoNFCe.h"
#include "nfce/sefaz/nfe/KacNFe.h"

namespace Kestro::PDV::Fiscal {

class TRegularizacaoKacNFe : public IGatewayInutilizacaoNFCe,
                             public IPrepararInutilizacaoNFCe,
                             public IGatewayCancelamentoSubstituicao,
                             public IPrepararCancelamentoSubstituicao {
public:
    explicit TRegularizacaoKacNFe(TKacNFe& nfe) : FNFe(nfe) {}

    QString PrepararInutilizacao(const TPedidoInutilizacaoNFCe& pedido) override;
    void ValidarInutilizacao(const TPedidoInutilizacaoNFCe& pedido) override;
    TRetornoInutilizacaoNFCe TransmitirInutilizacao(const TPedidoInutilizacaoNFCe& pedido) override;

    QString PrepararCancelamento(const TDadosCancelamentoSubstituicao& dados) override;
    void ValidarCancelamento(const TDadosCancelamentoSubstituicao& dados) override;
    TRetornoCancelamentoSubstituicao TransmitirCancelamento(const TDadosCancelamentoSubstituicao& dados) override;
    TRetornoCancelamentoSubstituicao ConsultarCancelamento(const TDadosCancelamentoSubstituicao& dados) override;

protected:
    TKacNFe& FNFe;
};

} // namespace Kestro::PDV::Fiscal
