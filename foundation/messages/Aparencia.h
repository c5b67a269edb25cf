#pragma once
// Look shared by the message windows: colours of each kind, the high-contrast
// switch, the drawn icons and marks.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>

#include "foundation/messages/Tipos.h"

class QPainter;
class QWidget;

namespace Kestro::Mensagens {

// The program's font: "Segoe UI" where it exists, else the closest
// metric-compatible sans the machine has (the screens are designed for it).
[[nodiscard]] QStringList FamiliasFontePDV();
// The family asked for first (a theme's), then the program's.
void DefinirFamiliaPDV(QFont& fonte, const QString& familia = QStringLiteral("Segoe UI"));
// The program's font at a pixel size.
[[nodiscard]] QFont FontePDV(int pixels, bool negrito = false);

// High contrast: every message window takes system colours and ignores themes.
// Off unless the program turns it on (the desktop gives no portable signal).
bool AltoContrasteSistema();
void DefinirAltoContraste(bool ativo);

// Fill and ink of the guidance box of a kind.
struct TCoresOrientacao {
    QColor Fundo;
    QColor Tinta;
};
TCoresOrientacao CoresOrientacao(TTipoMensagem tipo);

// Colour of the band and icon of a toast of that kind.
QColor CorNotificacao(TTipoMensagem tipo);

// Icon of a kind (46 x 46 design picture): a coloured disc with its glyph.
QImage IconeTipo(TTipoMensagem tipo);
// Band picture of a kind (256 x 5).
QImage FaixaTipo(TTipoMensagem tipo);

// Anti-aliased disc with a glyph, in a 40 x 40 design box: check mark for
// success, X for errors, exclamation mark otherwise.
void DesenharIconeNotificacao(QPainter& p, TTipoMensagem tipo, QColor cor, QColor glifo);
// Success mark of the dialog: disc RGB(39,109,39) with a check mark.
void DesenharMarcaSucesso(QPainter& p, QColor disco, QColor marca);

// Integer (value * numerador / denominador) rounded to the nearest, halves to even.
int DividirArredondandoPar(qint64 valor, qint64 numerador, qint64 denominador);

} // namespace Kestro::Mensagens
