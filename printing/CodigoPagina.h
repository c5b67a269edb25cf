#pragma once
// The plain text of a receipt in the printer's code page (through iconv), or,
// without a page, with its accents removed and every byte a printer could
// take for a command turned into a blank.
#include <QByteArray>
#include <QString>

#include "printing/TiposPosPrinter.h"

namespace Kestro::PDV::Impressao {

// Characters the page lacks become '?'.
QByteArray ConverterParaPaginaCodigo(const QString& texto, TKacPosPaginaCodigo pagina);
// pcNone: 'Ação' gives "Acao"; bytes other than BS, LF, CR and 32..126 become blanks.
QByteArray RemoverAcentos(const QString& texto);

} // namespace Kestro::PDV::Impressao
