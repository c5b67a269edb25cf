// The manual voiding of NFC-e numbers on the interactive NF-e component.
#include "composition/ModuloPDV.h"
#include "foundation/core/Excecao.h"
#include "nfce/regularization/kac/InutilizacaoKac.h"

namespace Kestro::PDV::Composicao {

// Resumes one manual voiding by its id: it builds the gateway and validator on the NF-e component
// and hands them to a coordinator with the caller's registry and callbacks.
Fiscal::TInutilizacaoManual
TDtmPDV::ProcessarInutilizacaoManual(const QString& id, std::shared_ptr<Fiscal::IRegistroInutilizacaoManual> registro,
                                     const Fiscal::TContextoInutilizacaoManual& contexto,
                                     std::function<QString()> gerarIdentidade,
                                     std::function<void(const Fiscal::TPedidoInutilizacaoManual&)> garantirNumeracao) {
    auto gateway = std::make_shared<Fiscal::TGatewayInutilizacaoManualKac>(KacNFe());
    auto validador = std::make_shared<Fiscal::TValidadorInutilizacaoManualKac>(KacNFe());
    // The gateway also has to read returns and the validator also has to prepare requests. The
    // casts yield second views of the same objects, sharing ownership.
    const auto leitor = std::dynamic_pointer_cast<Fiscal::ILeitorRetornoInutilizacaoManual>(gateway);
    const auto preparador = std::dynamic_pointer_cast<Fiscal::IPreparadorInutilizacaoManual>(validador);
    // A null cast stops the call before the coordinator exists, so Retomar never starts with a
    // role missing.
    if (!leitor || !preparador)
        throw EInvalidOpException(QStringLiteral("Adaptadores da inutilizacao manual indisponiveis"));
    return Fiscal::TCoordenadorInutilizacaoManual(std::move(registro), gateway, leitor, preparador, validador, contexto,
                                                  std::move(gerarIdentidade), std::move(garantirNumeracao))
        .Retomar(id);
}

} // namespace Kestro::PDV::Composicao
