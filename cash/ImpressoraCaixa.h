#pragma once
// The cash printer ports and their adapter over the receipt printer. Cash
// receipts, cash reports, the drawer, paper cuts and DAVs print through
// IImpressoraOperacoesCaixa; TImpressoraCaixaKac puts them on the terminal's
// TKacPosPrinter with a default number of copies and tag interpretation on
// (sangria, suprimento, reports) or off (customer receipts, whose text comes
// from outside and prints literally).
//
// Main thread only: the receipt printer is shared with every other receipt.
// Failures are exceptions (the printer's, the port's, and the refusals below).
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Impressao {
class TKacPosPrinter;
}

namespace Kestro::PDV::Caixa {

class IImpressoraCaixa {
public:
    virtual ~IImpressoraCaixa() = default;
    // Prints the text in the printer's default number of copies.
    virtual void Imprimir(const QString& Texto) = 0;
};

class IImpressoraOperacoesCaixa : public IImpressoraCaixa {
public:
    virtual void ImprimirVias(const QString& Texto, int Vias) = 0;
    virtual void AbrirGaveta() = 0;
    virtual void CortarPapel(bool Parcial) = 0;
};

class TImpressoraCaixaKac final : public IImpressoraOperacoesCaixa {
public:
    // EArgumentNilException "Impressora"; EArgumentException "Quantidade de
    // vias deve ser positiva" for Vias below 1.
    TImpressoraCaixaKac(std::shared_ptr<Impressao::TKacPosPrinter> Impressora, int Vias, bool InterpretarTags);

    void Imprimir(const QString& Texto) override;
    // Each copy: the text (lossless in Windows-1252, "Texto nao representavel
    // sem perda na codificacao solicitada." otherwise) with a line feed, the
    // gap between receipts and, when the printer cuts, a full cut. Without tag
    // interpretation a printer buffer holding another operation's lines
    // refuses: "Impressora possui texto pendente de outra operacao". On a
    // printer whose status can be read (PodeSondarStatus) the print counts
    // only when the status read after the job proves it: no answer, off line,
    // no paper, cover open or an error raise EPosPrinterException (the
    // Impressao::FalhaStatusAposImpressao text), so the receipt's uncertain
    // road applies. A printer without status keeps the job's return as proof.
    void ImprimirVias(const QString& Texto, int Vias) override;
    // "Quantidade de linhas invalida" below 0; nothing for 0 lines without a cut.
    void AvancarPapel(int Linhas, bool Cortar, bool Parcial);
    void AbrirGaveta() override;
    void CortarPapel(bool Parcial) override;

private:
    void ComprovarPeloStatus();

    std::shared_ptr<Impressao::TKacPosPrinter> FImpressora;
    int FVias;
    bool FInterpretarTags;
};

} // namespace Kestro::PDV::Caixa
