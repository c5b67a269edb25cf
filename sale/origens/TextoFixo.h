#pragma once
// Fixed-width text of receipts and of the back-office exchange files.
#include <QString>
#include <cstdint>

#include "foundation/core/Currency.h"

namespace Kestro::PDV::Vendas {

// Cut to `tamanho` or padded on the right with `caractere`.
[[nodiscard]] QString CompletarDireita(const QString& texto, int tamanho, QChar caractere = u' ');
// Positive `tamanho` below the length: the first `tamanho` characters;
// otherwise padded on the left up to `tamanho`.
[[nodiscard]] QString CompletarEsquerda(const QString& texto, int tamanho, QChar caractere = u' ');
// Cut to `largura`, preceded by (largura - length) / 2 fill characters; nothing on the right.
[[nodiscard]] QString CentralizarTexto(const QString& texto, int largura, QChar caractere = u' ');
[[nodiscard]] QString FormatarInteiroEsquerda(int64_t valor, int largura, QChar caractere = u' ');
// The value times 10^decimais, truncated, through FormatarInteiroEsquerda.
[[nodiscard]] QString FormatarValorFixo(int largura, int decimais, QChar caractere, Currency valor);

} // namespace Kestro::PDV::Vendas
