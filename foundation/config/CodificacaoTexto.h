#pragma once
// Lossless conversion of text to single-byte code pages. Text leaving the
// program in such an encoding must come back unchanged; anything the page
// cannot carry stops the operation instead of turning into '?'.
#include <QByteArray>
#include <QString>
#include <memory>

#include "foundation/config/Excecoes.h"

namespace Kestro::PDV::Infraestrutura {

class ICodificacaoTexto {
public:
    virtual ~ICodificacaoTexto() = default;
    // Characters the page lacks become '?' (the usual lossy conversion).
    virtual QByteArray Codificar(const QString& texto) const = 0;
    virtual QString Decodificar(const QByteArray& bytes) const = 0;
    virtual QString Nome() const = 0;
};

// Windows-1252 by an explicit table (Qt has no codec for it). The five bytes the
// page leaves undefined (81, 8D, 8F, 90, 9D) map to the same C1 code points, so
// every byte string decodes and encodes back unchanged.
std::shared_ptr<const ICodificacaoTexto> CodificacaoWin1252();
// The program's single-byte page: Windows-1252, as the database and the files use.
std::shared_ptr<const ICodificacaoTexto> CodificacaoPadraoSistema();

// Encodes, decodes again and compares. Throws EArgumentNilException "Codificacao"
// without an encoding and EEncodingError when the text does not survive.
void CodificarTextoSemPerda(const QString& texto, const ICodificacaoTexto* codificacao, QByteArray& bytes);
// The text in the system page (Windows-1252); same errors.
QByteArray ConverterTextoAnsiSemPerda(const QString& texto);

// True when every character of the text exists in Windows-1252.
bool RepresentavelWin1252(const QString& texto);

} // namespace Kestro::PDV::Infraestrutura
