/*
 * Forwards the voiding and cancellation-by-substitution ports to the shared component routines,
 * handing each call the same FNFe and keeping no result between calls. What was prepared therefore
 * has to come back inside the request or event data for the later validation, transmission or
 * query.
 */
#include "nfce/regularization/kac/RegularizacaoKacNFe.h"

#include <QDateTime>

#include "foundation/core/RelogioPrograma.h"
#include "nfce/regularization/kac/CancelamentoSubstituicaoKac.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"

namespace Kestro::PDV::Fiscal {

QString TRegularizacaoKacNFe::PrepararInutilizacao(const TPedidoInutilizacaoNFCe& p) {
    // The program clock is read at this call and fixes the date the request is judged at;
    // validation and transmission take no date.
    return PrepararXMLInutilizacao(FNFe, p, Kestro::Relogio::Agora());
}
void TRegularizacaoKacNFe::ValidarInutilizacao(const TPedidoInutilizacaoNFCe& p) { ValidarInutilizacaoPersistida(FNFe, p); }
TRetornoInutilizacaoNFCe TRegularizacaoKacNFe::TransmitirInutilizacao(const TPedidoInutilizacaoNFCe& p) {
    return TransmitirInutilizacaoPersistida(FNFe, p);
}

QString TRegularizacaoKacNFe::PrepararCancelamento(const TDadosCancelamentoSubstituicao& d) {
    return PrepararEventoCancelamentoSubstituicao(FNFe, d, VersaoAplicativoEvento);
}
void TRegularizacaoKacNFe::ValidarCancelamento(const TDadosCancelamentoSubstituicao& d) {
    ConferirEventoCancelamentoSubstituicao(FNFe, d);
}
TRetornoCancelamentoSubstituicao TRegularizacaoKacNFe::TransmitirCancelamento(const TDadosCancelamentoSubstituicao& d) {
    return TransmitirEventoCancelamentoSubstituicao(FNFe, d);
}
TRetornoCancelamentoSubstituicao TRegularizacaoKacNFe::ConsultarCancelamento(const TDadosCancelamentoSubstituicao& d) {
    return ConsultarEventoCancelamentoSubstituicao(FNFe, d);
}

} // namespace Kestro::PDV::Fiscal
