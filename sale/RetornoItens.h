#pragma once
// Return of a sale in payment to item editing. Card money must not be left
// behind: every active SiTef payment is reversed first, and the return is
// refused while any outcome is uncertain. Works only through the procedures
// given; each reversal and the final return are commands of their own.
// Main thread only (the SiTef reversal requires it).
#include <QString>
#include <functional>

#include "sale/DadosVenda.h"

namespace Kestro::PDV::Vendas {

struct TOperacoesRetornoItens {
    // Loads the sale as stored now.
    std::function<TDadosVenda()> Carregar;
    // Reverses one SiTef payment, given its ID.
    std::function<void(const QString& pagamento)> Estornar;
    // Moves the sale back to editing and returns it.
    std::function<TDadosVenda()> Retornar;
};

// SiTef payment approved or with its reversal pending.
[[nodiscard]] bool SiTefAtivo(const TPagamentoVenda& pagamento);

// Returns the sale in editing; raises EVenda with the reason otherwise.
TDadosVenda ExecutarRetornoItens(const TOperacoesRetornoItens& operacoes);

// Key of the return command derived from the caller's command key:
// SHA-256 (lower-case hex) of "RETORNAR_ITENS:" + comando.
[[nodiscard]] QString ChaveRetornoItens(const QString& comando);

} // namespace Kestro::PDV::Vendas
