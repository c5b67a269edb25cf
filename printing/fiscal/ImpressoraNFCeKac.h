#pragma once
// The printer of the NFC-e print orchestration over the NF-e component: it
// checks that the XML a print store hands over is a coherent authorised
// NFC-e (or a complete offline contingency NFC-e) of the document on record
// and prints its DANFE with the NFC-e layout attached to the component; an
// offline document gets two copies, the consumer's first. Also the export of
// a stored XML's DANFE as PDF.
//
// Thread: the main thread (the interactive component). Blocks while it
// prints. Check failures raise EImpressaoNFCe; the component's and the
// printer's own exceptions pass unchanged.
#include <QString>
#include <functional>

#include "nfce/queue/ImprimirNFCe.h"

namespace Kestro::PDV::Impressao {
class TKacNFeDANFCEClass;
}

namespace Kestro::PDV::Fiscal {

class TKacNFe;
class IDANFeReport;

// The NFC-e layout (in tags, graphic 80 mm or A4) behind the report attached
// to the component; null when that report is no NFC-e layout.
using TLayoutNFCeDoRelatorio = std::function<Impressao::TKacNFeDANFCEClass*(IDANFeReport& relatorio)>;

class TImpressoraNFCeKac final : public IImpressoraNFCe {
public:
    // EArgumentNilException "Componente". The component is not owned.
    TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe);

    // On success the component holds this one document, loaded from its XML.
    void Validar(const TDocumentoImpressaoNFCe& documento) override;
    // Validates again and prints; the layout's preview, printer dialog,
    // copies, item printing and copy kind are restored afterwards.
    void Imprimir(const TDocumentoImpressaoNFCe& documento) override;

private:
    Impressao::TKacNFeDANFCEClass* LayoutNFCe() const;

    TKacNFe* FComponente;
    TLayoutNFCeDoRelatorio FLayoutNFCe;
};

// The DANFE of an XML as PDF in `pasta`, without validation: `configurar`
// attaches and sets up the graphic DANFE; the component's former report is
// attached again afterwards whatever happens. Returns the file written.
QString ExportarDANFEEmPDF(TKacNFe& componente, const QString& pasta, const std::function<void()>& configurar,
                           const TLayoutNFCeDoRelatorio& layoutNFCe, const std::function<QString()>& xml);

} // namespace Kestro::PDV::Fiscal
