#pragma once
// The texts of the cash receipts: the non-fiscal receipt of a sangria or
// suprimento, and the stored text of a customer receipt. Amounts, dates and
// times in the receipts' fixed forms (not the operator's regional ones).
#include <QDate>
#include <QDateTime>
#include <QString>

#include "cash/Movimentos.h"

namespace Kestro::PDV::Caixa {

// "1234,50": two decimals, decimal comma, no thousands separator.
[[nodiscard]] QString ValorComprovante(Currency valor);
// "dd/mm/yyyy hh:nn:ss" and "dd/mm/yyyy".
[[nodiscard]] QString DataHoraComprovante(const QDateTime& momento);
[[nodiscard]] QString DataComprovante(const QDate& data);

// The receipt of a stored operation, each line ended by CR LF. A customer
// receipt with its context prints exactly the text the receivables screen
// built. EArgumentException "Comprovante exige operacao persistida" for an
// operation without ID or registration time.
[[nodiscard]] QString TextoComprovanteCaixa(const TOperacaoCaixa& Operacao);

} // namespace Kestro::PDV::Caixa
