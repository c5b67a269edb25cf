#pragma once
// The tax-reform groups of an NFC-e item (IBS of the state and of the
// municipality, CBS, the selective tax IS and the monophasic LPG group),
// filled from the item's product fiscal snapshot and its IBS/CBS rule, and
// the document's IBS/CBS and IS totals. Amounts round by ABNT NBR 5891.
//
// Refusals are EArgumentException with the rule's message; the assembly
// prefixes it with the product.
#include <QDateTime>

#include "nfce/document/model/NFe.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"

namespace Kestro::PDV::Fiscal {

// The item's product, ICMS, PIS, COFINS, taxable unit and quantity must be
// filled already. `dataFiscal` null: today's year.
void PreencherIBSCBSItem(NFe::TDetCollectionItem& item, const TProdutoFiscalNFCe& produto, const QDateTime& dataFiscal);

// Recomputes IBSCBSTot and ISTot from every item.
void CalcularTotaisIBSCBS(NFe::TNFe& nfe);

} // namespace Kestro::PDV::Fiscal
