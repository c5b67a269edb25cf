#pragma once
// The assembly of an NFC-e: one fiscal context (the stored TDadosEmissaoNFCe)
// becomes the single document held by an NF-e component, every field decided
// from the captured data; whatever the NFC-e cannot carry is refused with a
// message. Signing, schema validation and transmission are the gateway's.
// Also the check, before a sale concludes, that its fiscal total equals its
// commercial total, and the item filling the legacy coupon projection uses.
//
// Thread: the caller's (the component's). Nothing is written anywhere but the
// component. Refusals are EArgumentException unless stated; item errors keep
// their class and read "Produto %d - %s: %s".
#include <QDateTime>
#include <QString>
#include <cstdint>

#include "nfce/document/model/NFe.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "sale/DadosVenda.h"

namespace Kestro::PDV::Fiscal {

class TKacNFe;

// Replaces whatever the component held by the NFC-e of `dados`;
// EArgumentNilException "Kac" without a component. After any refusal the
// component holds no document.
void MontarNFCe(TKacNFe* componente, const TDadosEmissaoNFCe& dados);

// Emitter, items and totals of a throw-away document dated `dataFiscal`,
// with the total check against the sale.
void ConferirTotalFiscalDaVenda(const TEmitenteNFCe& emitente, const Vendas::TDadosVenda& venda,
                                const QDateTime& dataFiscal);

// One document item from a sale item and its snapshot (Simples Nacional:
// CRT 1 or 4; MEI: CRT 4).
void PreencherItemNFCe(NFe::TDetCollectionItem& item, const Vendas::TItemVenda& itemVenda,
                       const TProdutoFiscalNFCe& produto, bool simplesNacional, bool mei, const QDateTime& dataFiscal);

// "Total fiscal (R$ %.2f) diverge do total da venda (R$ %.2f). Confira
// descontos e acrescimos." when vNF and the sale total differ by more than 0.001.
void ConferirTotalNFCe(const NFe::TNFe& nfe, Currency totalVenda);

// ICMS totals from the items, vNF, then the IBS/CBS totals.
void CalcularTotaisNFCe(NFe::TNFe& nfe);

// The payment group from the approved payments, their card data and the change.
void PreencherPagamentosNFCe(NFe::TNFe& nfe, const TDadosEmissaoNFCe& dados);

// The emitter group; "CRT nao suportado" for a CRT other than 1 to 4.
void PreencherEmitenteNFCe(NFe::TNFe& nfe, const TEmitenteNFCe& emitente);

// EArgumentException "Contagem fora do limite inteiro" beyond 32 bits.
[[nodiscard]] int ContagemParaInteiro(int64_t contagem);

} // namespace Kestro::PDV::Fiscal
