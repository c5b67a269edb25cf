#pragma once
// Command signatures: the SHA-256, in lower-case hex, of the UTF-8 bytes of
// the compact JSON array of the command name and its values, every value a
// JSON string. The same key with another signature is a different command.
#include <QString>
#include <QStringList>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Vendas {

// ["NOME","v1",...] exactly as hashed.
[[nodiscard]] QString TextoAssinatura(const QString& nome, const QStringList& valores);
[[nodiscard]] QString AssinaturaComando(const QString& nome, const QStringList& valores);
// A stage signed over [anterior, extras...].
[[nodiscard]] QString AssinaturaEncadeada(const QString& nome, const QString& anterior,
                                          const QStringList& extras = {});

// Value forms inside signatures.
[[nodiscard]] inline QString ValorLogico(bool v) { return v ? QStringLiteral("True") : QStringLiteral("False"); }
[[nodiscard]] inline QString ValorInteiro(qint64 v) { return QString::number(v); }
template <typename TEnum>
[[nodiscard]] QString ValorEnumeracao(TEnum v) {
    return QString::number(static_cast<int>(v));
}

} // namespace Kestro::PDV::Vendas
