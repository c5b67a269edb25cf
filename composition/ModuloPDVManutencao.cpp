// The central module's operations on the stored XML of a legacy coupon that
// the NFC-e maintenance screen reaches: QR address, rule check, DANFE print
// and PDF. Each holds the interactive component through the legacy guard.
#include "composition/AdaptadoresDANFE.h"
#include "composition/ModuloPDV.h"
#include "nfce/emission/gateway/GatewayKacNFe.h"
#include "nfce/sefaz/nfe/KacNFe.h"
#include "nfce/sefaz/nfe/NotasFiscais.h"
#include "printing/danfe/DANFCeFortes.h"
#include "printing/fiscal/ImpressoraNFCeKac.h"

namespace Kestro::PDV::Composicao {

using Fiscal::Correcoes::TUsoNFe;

// Answers requests on a legacy coupon's stored XML by handing the lerXML callback to code that
// runs while the component is held under unEnvioOffline. ComComponenteNFe returns the result of
// that work, and UsarComponenteNFe serves printing, which has none. EnderecoQRCodeNFCe needs only
// the access key and queries FNFe outside that guard.
QString TDtmPDV::LerQRCodeNFCeLegada(const std::function<QString()>& lerXML) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return Fiscal::TGatewayKacNFe::LerQRCodeLegado(*FNFe, lerXML); });
}

QString TDtmPDV::ValidarRegrasXMLNFCe(const std::function<QString()>& lerXML) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline,
                            [&] { return Fiscal::TGatewayKacNFe::ValidarRegrasDoXML(*FNFe, lerXML); });
}

void TDtmPDV::ImprimirDANFELegado(const std::function<QString()>& lerXML) {
    UsarComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        Fiscal::TGatewayKacNFe::CarregarXMLLegado(*FNFe, lerXML);
        // Prints the notes loaded by the previous call, so both steps stay in one hold of the
        // component.
        FNFe->NotasFiscais().Imprimir();
    });
}

QString TDtmPDV::ExportarDANFELegadoPDF(const QString& pasta, const std::function<QString()>& lerXML) {
    return ComComponenteNFe(TUsoNFe::unEnvioOffline, [&] {
        return Fiscal::ExportarDANFEEmPDF(
            *FNFe, pasta, [this] { FNFe->SetDANFE(std::make_shared<TRelatorioDANFEKac>(FDANFCeA4)); },
            [](Fiscal::IDANFeReport& relatorio) -> Impressao::TKacNFeDANFCEClass* {
                // Either cast gives null for a report or layout of another type, and the callback
                // then returns nullptr.
                auto* kac = dynamic_cast<TRelatorioDANFEKac*>(&relatorio);
                return kac ? dynamic_cast<Impressao::TKacNFeDANFCEClass*>(kac->Layout().get()) : nullptr;
            },
            lerXML);
    });
}

QString TDtmPDV::EnderecoQRCodeNFCe(const QString& chave) {
    bool ok = false;
    const int uf = chave.left(2).toInt(&ok);
    // The key needs 44 characters and a numeric start: one beginning with 35 gives uf 35, and
    // anything else returns an empty address.
    if (chave.size() != 44 || !ok) return {};
    const Fiscal::NFe::TKacTipoAmbiente ambiente =
        AmbienteNFe() == 1 ? Fiscal::NFe::taProducao : Fiscal::NFe::taHomologacao;
    // Version 2 is tried only when version 3 has no address for this state and environment.
    for (int versao : {3, 2}) {
        const QString endereco = FNFe->EnderecoQRCodeNFCe(uf, ambiente, versao);
        if (!endereco.isEmpty()) return endereco;
    }
    return {};
}

} // namespace Kestro::PDV::Composicao
