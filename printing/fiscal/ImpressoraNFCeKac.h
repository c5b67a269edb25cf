#pragma once
// The printer of the NFC-e print orchestration over the NF-e component: it
// checks that the XML a print store hands over is a coherent authorised
// NFC-e (or a complete offline contingency NFC-e) of the document on record
// and prints its DANFE with the NFC-e layout attached to the component; an
// offline document gets two copies, the consumer's first. Also the export of
// a stored XML's DANFE as PDF.
//
// Thread: the main thread (the interactive component). Blocks while it
// prints, never on the printer's status: that is read after the job by the
// status probe on a pool thread. Check failures raise EImpressaoNFCe; the
// component's and the printer's own exceptions pass unchanged.
#include <QString>
#include <functional>

#include "nfce/printing/ImprimirNFCe.h"

#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Impressao {
class TKacNFeDANFCEClass;
class TKacPosPrinter;
}

namespace Kestro::PDV::Fiscal {

class TKacNFe;
class IDANFeReport;

// The NFC-e layout (in tags, graphic 80 mm or A4) behind the report attached
// to the component; null when that report is no NFC-e layout.
using TLayoutNFCeDoRelatorio = std::function<Impressao::TKacNFeDANFCEClass*(IDANFeReport& relatorio)>;

// Receives the printer's status read after a job (on the main thread, when
// there is an application object).
using TAoConferirImpressao = std::function<void(const Impressao::TKacPosPrinterStatus& status)>;

// The operator's text for a status after a job that shows the receipt may
// not have come out (off line, no paper, cover open, error); empty otherwise
// (ready, or a printer that cannot tell).
[[nodiscard]] QString FalhaStatusAposImpressao(const Impressao::TKacPosPrinterStatus& status);

// Starts the status probe (a short-lived clone of the printer) on a pool
// thread and returns at once.
void IniciarConferenciaAposImpressao(const Impressao::TKacPosPrinter& impressora, TAoConferirImpressao aoConferir);

class TImpressoraNFCeKac final : public IImpressoraNFCe {
public:
    // EArgumentNilException "Componente". The component is not owned. With
    // `aoConferir`, a printer whose status can be read is probed after each
    // job that returned.
    TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe, TAoConferirImpressao aoConferir = {});

    // On success the component holds this one document, loaded from its XML.
    void Validar(const TDocumentoImpressaoNFCe& documento) override;
    // Validates again and prints; the layout's preview, printer dialog,
    // copies, item printing and copy kind are restored afterwards.
    void Imprimir(const TDocumentoImpressaoNFCe& documento) override;

private:
    Impressao::TKacNFeDANFCEClass* LayoutNFCe() const;

    TKacNFe* FComponente;
    TLayoutNFCeDoRelatorio FLayoutNFCe;
    TAoConferirImpressao FAoConferir;
};

// The DANFE of an XML as PDF in `pasta`, without validation: `configurar`
// attaches and sets up the graphic DANFE; the component's former report is
// attached again afterwards whatever happens. Returns the file written.
QString ExportarDANFEEmPDF(TKacNFe& componente, const QString& pasta, const std::function<void()>& configurar,
                           const TLayoutNFCeDoRelatorio& layoutNFCe, const std::function<QString()>& xml);

} // namespace Kestro::PDV::Fiscal
