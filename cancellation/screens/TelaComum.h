#pragma once
// Small pieces the cancellation screens share: money as they show it, money
// typed in the local format, and a result label's colour.
#include <QLabel>
#include <QLocale>
#include <QString>
#include <optional>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Cancelamento {

// "R$ 1.234,50".
[[nodiscard]] QString TextoMoeda(Currency valor);
// Money typed with the locale's separators; nothing when it does not read.
[[nodiscard]] std::optional<Currency> LerMoedaLocal(const QString& texto);
// Red for errors, the normal text colour otherwise.
void MostrarResultado(QLabel* rotulo, const QString& texto, bool erro);

} // namespace Kestro::PDV::Cancelamento
