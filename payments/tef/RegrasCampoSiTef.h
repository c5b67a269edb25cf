#pragma once
// The rules a field answer must pass before it goes back to CliSiTef, from
// the field definition the dialogue hands over: length, read-only, money,
// the characters of the entry type and the value range. Plain functions,
// any thread; a broken rule raises EArgumentException with the operator's
// message.
#include <QString>

#include "payments/tef/TiposTEF.h"

namespace Kestro::PDV::TEF {

// Not masked, not read-only, and a capture mask with "R$" or "@,@@".
[[nodiscard]] bool CampoMonetarioSiTef(const TKacTEFAPIDefinicaoCampo& Definicao);
// Digits and at most one "." with at most two digits after it, readable as money.
void ValidarFormatoMonetarioTEF(const QString& Texto);
// Every character allowed by the entry type (tedTodos: anything).
void ValidarCaracteresCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto);
// Only when ValorMinimo or ValorMaximo is set: the answer as money within them.
void ValidarIntervaloCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto);
// The rules in order, first failure raised: length, read-only (then nothing
// more), money or characters, range. Returns the answer unchanged.
[[nodiscard]] QString ValidarRespostaCampoTEF(const TKacTEFAPIDefinicaoCampo& Definicao, const QString& Texto);

} // namespace Kestro::PDV::TEF
