#pragma once
// IImpressoraTexto: a text receipt printer (the SiTef payment, reversal and
// administrative receipts). The receipt store calls Validar before it
// reserves a copy and Imprimir after the reservation, so a copy that cannot
// print is never marked as printing. TImpressoraSiTefKac prints on the
// terminal's receipt printer, literally: tags are not translated.
//
// Main thread only (the receipt printer is not thread-safe). Both raise
// EComprovanteSiTef for a text or printer that cannot take the receipt, and
// pass the printer's and the port's exceptions through.
#include <QString>
#include <memory>

#include "foundation/core/Excecao.h"

namespace Kestro::PDV::Impressao {

class TKacPosPrinter;

// A TEF receipt that cannot be printed now.
KESTRO_DECLARAR_EXCECAO(EComprovanteSiTef, Exception);

class IImpressoraTexto {
public:
    virtual ~IImpressoraTexto() = default;
    // Raises when the text cannot be printed now; prints nothing.
    virtual void Validar(const QString& texto) = 0;
    // Prints the text; raises on failure.
    virtual void Imprimir(const QString& texto) = 0;
};

class TImpressoraSiTefKac final : public IImpressoraTexto {
public:
    // The printer is not owned; a missing one raises EArgumentNilException "Impressora".
    // finalizarVia: after each text, feed the gap between receipts and cut.
    TImpressoraSiTefKac(std::shared_ptr<TKacPosPrinter> impressora, bool finalizarVia);

    // "Comprovante SiTef vazio", "Configure a porta da impressora",
    // "Impressora possui texto pendente de outra operacao", "Comprovante
    // SiTef contem comando de controle" (any code below 32 but tab, LF and CR).
    void Validar(const QString& texto) override;
    // Validar; the device handler detached for the print; Ativar; the lossless
    // Windows-1252 check ("Texto nao representavel sem perda na codificacao
    // solicitada."); the text with a line feed, tags off, one copy; then the
    // gap and a full cut when finalizarVia (the cut only when the printer cuts).
    void Imprimir(const QString& texto) override;

private:
    std::shared_ptr<TKacPosPrinter> FImpressora;
    bool FFinalizarVia;
};

// The text without "<" and ">", every CR and LF a blank: a data field that
// goes into tag text can then never be taken for a tag.
QString LimparTextoComprovante(const QString& texto);

} // namespace Kestro::PDV::Impressao
