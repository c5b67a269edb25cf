#pragma once
// IDANFeReport: the receipt printing's DANFE report as the NF-e component
// holds it. The renderer lives with the receipt printing and is plugged in
// by the composition; this side only knows the port.
//
// Every member runs on the component's thread and blocks it while it
// prints or writes; failures are the renderer's own exceptions, passed on.
#include "nfce/document/ConversaoDFe.h"

#include <QIODevice>
#include <QString>

namespace Kestro::PDV::Fiscal {

class TKacNFe;

namespace NFe {
struct TNFe;
}

class IDANFeReport {
public:
    virtual ~IDANFeReport() = default;

    // Print type copied into a new document's ide/tpImp.
    virtual NFe::TKacTipoImpressao TipoDANFE() const = 0;
    // Name of the last PDF file written.
    virtual QString ArquivoPDF() const = 0;
    // Index of the one document of the collection to print (-1: all).
    virtual void SetIndiceImpressaoIndividual(int indice) = 0;
    // Back link to the component (nullptr: cleared, as when the component goes away).
    virtual void SetKacNFe(TKacNFe* componente) = 0;

    // nfe nullptr: every document of the linked component's collection.
    virtual void ImprimirDANFE(const NFe::TNFe* nfe) = 0;
    virtual void ImprimirDANFECancelado(const NFe::TNFe* nfe) = 0;
    virtual void ImprimirDANFEResumido(const NFe::TNFe* nfe) = 0;
    // To the file of the report's settings (then in ArquivoPDF), or to the stream.
    virtual void ImprimirDANFEPDF(const NFe::TNFe* nfe) = 0;
    virtual void ImprimirDANFEPDF(QIODevice& destino, const NFe::TNFe& nfe) = 0;
    virtual void ImprimirDANFEResumidoPDF(const NFe::TNFe* nfe) = 0;
    virtual void ImprimirDANFEResumidoPDF(QIODevice& destino, const NFe::TNFe& nfe) = 0;
    // The event request, or the voiding, loaded in the linked component.
    virtual void ImprimirEVENTO() = 0;
    virtual void ImprimirEVENTOPDF() = 0;
    virtual void ImprimirINUTILIZACAO() = 0;
    virtual void ImprimirINUTILIZACAOPDF() = 0;
};

} // namespace Kestro::PDV::Fiscal
