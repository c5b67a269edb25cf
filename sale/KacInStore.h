#pragma once
// The in-store label decoder: a 13-digit barcode printed by the shop's scale
// holds a prefix, the product code, the weight or the total price and a check
// digit, laid out by a mask configured per shop ("2CCCCPPPPPPPD": C code, P
// weight in thousandths, T total in cents, anything else ignored). When the
// label carries only one of weight and total, the other comes from the unit
// price the OnGetPrecoUnitario event gives. One instance per program, main
// thread only.
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "sale/CriterioBuscaProduto.h"

namespace Kestro::PDV::Vendas {

// Unit price of a product code (starts at 0; left at 0 when unknown).
using TKacPrecoUnitario = std::function<void(const QString& codigo, Currency& precoUnitario)>;

// GS1 check digit of the first 12 digits against the 13th; false for
// anything that is not 13 digits.
[[nodiscard]] bool DigitoEAN13Valido(const QString& codigo);

class TKacInStore {
public:
    [[nodiscard]] const QString& Codificacao() const { return FCodificacao; }
    // Also sets Prefixo: the mask's characters before its first 'C'.
    void SetCodificacao(const QString& mascara);
    [[nodiscard]] const QString& Prefixo() const { return FPrefixo; }

    [[nodiscard]] const QString& Codigo() const { return FCodigo; }
    [[nodiscard]] Currency Peso() const { return FPeso; }  // kilograms
    [[nodiscard]] Currency Total() const { return FTotal; }
    [[nodiscard]] const QString& DV() const { return FDV; }

    TKacPrecoUnitario OnGetPrecoUnitario;

    // Splits a label. Raises Kestro::Exception "Codificação inválida!" (mask
    // under 13), "Código EAN13 inválido!" (label under 13) or "Digito
    // verificador do código EAN13 inválido!", changing nothing then.
    void Desmembrar(const QString& etiqueta);

private:
    QString FCodificacao;
    QString FPrefixo;
    QString FCodigo;
    Currency FPeso;
    Currency FTotal;
    QString FDV;
};

// A scanned label as the item entry reads it: the decoded code as a decimal
// integer text (leading zeros dropped, "0" when not numeric) and the weight
// rounded to 3 decimals (ABNT), 1 when that is 0 or less.
[[nodiscard]] TDecomposicaoQuantidade LerEtiquetaBalanca(TKacInStore& decodificador, const QString& etiqueta);

} // namespace Kestro::PDV::Vendas
