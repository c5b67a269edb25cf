#pragma once
// Text helpers of the fiscal document code: the filter applied to every
// written field, the Windows-1252 ("ANSI") form some rules are defined on,
// and the small digit and padding helpers the key and validators share.
#include <QByteArray>
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

// Removes leading and trailing characters up to the blank (codes 0-32).
QString Aparar(const QString& s);
// Only the ASCII digits.
QString ApenasNumeros(const QString& s);
// True when the text is made of ASCII digits only (false for the empty text).
bool EhSomenteDigitos(const QString& s);
// Only the ASCII letters and digits.
QString ApenasLetrasENumeros(const QString& s);
// Pads on the left with the character up to `tamanho`; a longer text keeps
// its first `tamanho` characters when `cortar` is set.
QString PreencherEsquerda(const QString& s, int tamanho, QChar c = u'0', bool cortar = false);

// Windows-1252 bytes of the text; characters the code page cannot hold
// become "?".
QByteArray ParaWindows1252(const QString& s);
QString DeWindows1252(const QByteArray& b);

// The filter of written field content:
// 1. RetirarAcentos: to Windows-1252, accented letters to their base letter
//    (Ø and ø to "0", Þ and þ to "b", ß to "B", × to "x", ÷ to "/"), any
//    other character outside 32-126 to a blank except backspace, LF and CR;
// 2. RetirarEspacos: runs of blanks to one;
// 3. SubstituirQuebrasLinha: CR LF, CR and LF to QuebraLinha;
// 4. trimmed.
QString NormalizarTextoXml(bool retirarEspacos, const QString& texto, bool retirarAcentos = true,
                           bool substituirQuebrasLinha = true, const QString& quebraLinha = QStringLiteral(";"));

} // namespace Kestro::PDV::Fiscal::NFe
