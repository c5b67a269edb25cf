#include "composition/ServicosExternosPDV.h"

#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"

namespace Kestro::PDV::Composicao {

namespace {

// The NFC-e cancellation register of the emission subsystem, absent from this build.
class TRegistroCancelamentoIndisponivel final : public Vendas::IRegistroCancelamentoNFCe {
public:
    Vendas::TConfirmacaoCancelamentoNFCe ObterConfirmacao(Vendas::TUnidadeTrabalho&, const QString&,
                                                          Vendas::ILeitorRetornoCancelamentoNFCe&) override {
        RecusarIndisponivel(QStringLiteral("Cancelamento da NFC-e"));
    }
};

class TLeitorCancelamentoIndisponivel final : public Vendas::ILeitorRetornoCancelamentoNFCe {};

} // namespace

TServicosExternosPDV ServicosExternosPadrao() {
    TServicosExternosPDV s;
    s.ConfigurarNFe = [](TDtmPDV& pdv) {
        // Without the emission subsystem only the receipt printer is set up.
        RegistrarIndisponivel(QStringLiteral("Configuracao do componente NFC-e"));
        pdv.ConfigurarPosPrinter();
        return false;
    };
    s.PreencherTributos = [](const Vendas::TItemVenda&, const QDateTime&, bool, bool) -> Vendas::TTributosItemCupom {
        RecusarIndisponivel(QStringLiteral("Tributacao NFC-e dos itens"));
    };
    s.RegistroCancelamento = std::make_shared<TRegistroCancelamentoIndisponivel>();
    s.LeitorCancelamento = std::make_shared<TLeitorCancelamentoIndisponivel>();
    return s;
}

} // namespace Kestro::PDV::Composicao
