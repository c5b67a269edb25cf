#pragma once
// Line helpers of the cash reports (count report, day summary, shift summary).
#include <QString>
#include <QStringList>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Caixa::Interno {

// The lines joined, each ended by CR LF.
[[nodiscard]] QString JuntarLinhas(const QStringList& linhas);
// Label and value in `colunas`: label, blanks, value on one line when at
// least one blank fits; otherwise the label alone and the value right-aligned
// on a line of its own. 0 or less: "label: value".
void AdicionarLinhaValor(QStringList& linhas, const QString& rotulo, const QString& valor, int colunas);
// Cut to n and padded with blanks on the right / on the left.
[[nodiscard]] QString Esquerda(const QString& texto, int n);
[[nodiscard]] QString Direita(const QString& texto, int n);
// `colunas` copies of c, or 32 when colunas is below 1.
[[nodiscard]] QString Regua(int colunas, QChar c);
// "0.00" in the Brazilian form, no thousands separator ("-12,50").
[[nodiscard]] QString Valor(Kestro::Currency valor);

} // namespace Kestro::PDV::Caixa::Interno
