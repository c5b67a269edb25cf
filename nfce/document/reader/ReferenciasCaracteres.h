#pragma once
// Decoder of character references left in a text after the parser's own
// decoding (names escaped twice in the file, "&amp;amp;"), and of the
// references a plain-text tag search finds.
//
// Left to right, each "&" up to the next ";" is replaced: the XML and
// Latin-1 names of HTML ("&amp;", "&lt;", "&eacute;", "&Ccedil;", "&euro;",
// "&#39;" …; "&nbsp;" reads as a plain blank) and the numeric forms
// "&#233;" and "&#xE9;". An unknown name, a numeric reference that is not a
// valid character, and an "&" with no ";" after it stay as written.
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

QString DecodificarReferenciasCaracteres(const QString &texto);

} // namespace Kestro::PDV::Fiscal::NFe
