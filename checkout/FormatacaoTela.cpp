#include "checkout/FormatacaoTela.h"

#include "sale/TextoValores.h"

namespace Kestro::PDV::Apresentacao {

QString FormatarDecimalTela(Kestro::Currency valor, int casasMin, int casasMax, bool agrupar, const QLocale& local) {
    // The one number-mask rule of the checkout's screens.
    return Vendas::FormatarNumero(valor, casasMin, casasMax, agrupar, local);
}

} // namespace Kestro::PDV::Apresentacao
