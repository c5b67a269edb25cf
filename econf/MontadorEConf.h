#pragma once
// What a valid reconciliation request is (event 110750) and what a valid
// cancellation request is (event 110751). Every EConf store validates
// through these before it stores and after it loads a request; the event
// builders validate again before they fill the NF-e component.
//
// Thread: any.
#include <QString>

#include "econf/EConf.h"

namespace Kestro::PDV::Fiscal {

// Each raises EPreparacaoNFCe on the first rule broken, with its message;
// the label-led messages end in ": tamanho ou espacos externos invalidos",
// ": caractere invalido", ": informe CNPJ valido com 14 digitos" or
// ": informe UF valida junto com o CNPJ".
void ValidarPedidoEConf(const TPedidoEConf& pedido);
void ValidarPedidoCancelamentoEConf(const TPedidoCancelamentoEConf& pedido);

// 14 digits, not all zeros, with both check digits right.
[[nodiscard]] bool CNPJValidoEConf(const QString& cnpj);
// One of the 27 federation units, upper case.
[[nodiscard]] bool UFValidaEConf(const QString& uf);

class TValidadorPedidoEConf final : public IValidadorPedidoEConf {
public:
    void Validar(const TPedidoEConf& pedido) override { ValidarPedidoEConf(pedido); }
};

class TValidadorPedidoCancelamentoEConf final : public IValidadorPedidoCancelamentoEConf {
public:
    void Validar(const TPedidoCancelamentoEConf& pedido) override { ValidarPedidoCancelamentoEConf(pedido); }
};

} // namespace Kestro::PDV::Fiscal
