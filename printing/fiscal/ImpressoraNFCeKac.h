#pragma once
// The printer of the NFC-e print orchestration over the NF-e component: it
// checks that the XML a print store hands over is a coherent authorised
// NFC-e (or a complete offline contingency NFC-e) of the document on record
// and prints its DANFE with the NFC-e layout attached to the component; an
// offline document gets two copies, the consumer's first. Also the export of
// a stored XML's DANFE as PDF.
//
// Thread: the main thread (the interactive component). Blocks while it
// prints, never on the printer's status: on a printer whose status can be
// read (PodeSondarStatus) the print is proven only by that status, read after
// the job by the status probe on a pool thread; the probe gives the port up
// to the next print, so that print does not wait for it. Check failures raise
// EImpressaoNFCe; the component's and the printer's own exceptions pass
// unchanged.
#include <QString>
#include <functional>
#include <memory>

#include "nfce/printing/ImprimirNFCe.h"

#include "printing/TiposPosPrinter.h"

class QObject;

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

// Receives the outcome of the status read after a job, on the main thread:
// the status as read and the reason the print stays uncertain (empty: it
// was confirmed), a failure to record that outcome appended to it.
using TAoConferirImpressao =
    std::function<void(const Impressao::TKacPosPrinterStatus& status, const QString& falha)>;

// Why a DANFE stays uncertain after the status read that follows it
// (Impressao::FalhaStatusAposImpressao, pointing to the reprint in the NFC-e
// maintenance); empty when the status proves it.
[[nodiscard]] QString FalhaStatusAposImpressao(const Impressao::TKacPosPrinterStatus& status);

// Starts the status probe (a short-lived clone of the printer that yields the
// port to the next print) on a pool thread and returns at once; a probe that
// gave the port up reads again once the print that asked let it go, and
// gives up (no answer) after about 10 s. `aoLer` receives the status on the main thread, held by
// `contexto` (the application when null): freeing the context drops a
// reading not yet delivered. Without an application object the status is
// read here.
void IniciarConferenciaAposImpressao(const Impressao::TKacPosPrinter& impressora,
                                     std::function<void(const Impressao::TKacPosPrinterStatus&)> aoLer,
                                     QObject* contexto = nullptr);
// Probes started and not yet delivered (or dropped). Main thread.
[[nodiscard]] int ConferenciasEmAndamento();

class TImpressoraNFCeKac final : public IImpressoraNFCe {
public:
    // EArgumentNilException "Componente". The component is not owned. A
    // printer whose status can be read is probed after each job that
    // returned; `aoConferir` hears the outcome; `contexto` holds the probes'
    // deliveries (see IniciarConferenciaAposImpressao).
    TImpressoraNFCeKac(TKacNFe* componente, TLayoutNFCeDoRelatorio layoutNFCe, TAoConferirImpressao aoConferir = {},
                       QObject* contexto = nullptr);

    // On success the component holds this one document, loaded from its XML.
    void Validar(const TDocumentoImpressaoNFCe& documento) override;
    // Validates again and prints; the layout's preview, printer dialog,
    // copies, item printing and copy kind are restored afterwards.
    void Imprimir(const TDocumentoImpressaoNFCe& documento) override;
    // True after a job on a printer whose status can be read: the probe
    // concludes the print from that status (FalhaStatusAposImpressao).
    bool ComprovarDepois(const TConcluirComprovacaoNFCe& concluir) override;

private:
    Impressao::TKacNFeDANFCEClass* LayoutNFCe() const;

    TKacNFe* FComponente;
    TLayoutNFCeDoRelatorio FLayoutNFCe;
    TAoConferirImpressao FAoConferir;
    QObject* FContexto;
    // The printer of the last job, when its status can be read.
    std::shared_ptr<Impressao::TKacPosPrinter> FSondavel;
};

// The DANFE of an XML as PDF in `pasta`, without validation: `configurar`
// attaches and sets up the graphic DANFE; the component's former report is
// attached again afterwards whatever happens. Returns the file written.
QString ExportarDANFEEmPDF(TKacNFe& componente, const QString& pasta, const std::function<void()>& configurar,
                           const TLayoutNFCeDoRelatorio& layoutNFCe, const std::function<QString()>& xml);

} // namespace Kestro::PDV::Fiscal
