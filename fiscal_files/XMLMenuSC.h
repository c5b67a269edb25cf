#pragma once
// The Santa Catarina file as the tax authority receives it: a menuFiscal
// document whose one `arquivo` element holds the Base64 of the file's text,
// signed (XML-DSig, RSA-SHA256, inclusive Canonical XML 1.0) with the shop's
// certificate, checked at once and written whole or not at all. Also the
// shortening of the application's version for record U3.
//
// Thread: main; the signing borrows the NF-e component's signer, whose
// digest and canonicalisation are restored on every way out. Refusals are
// EArquivoSC2026; the signer's and the disk's failures pass through.
#include <QDateTime>
#include <QString>

#include "fiscal_files/ArquivoSC2026.h"
#include "nfce/sefaz/KacDFe.h"

namespace Kestro::PDV::Fiscal {

// The unsigned document, one line.
[[nodiscard]] QString MontarXMLMenuFiscalSC(const TDadosArquivoSC2026& dados, const QDateTime& geracao);
// Signed with the component's certificate, which must belong to the shop's CNPJ.
[[nodiscard]] QString AssinarXMLMenuFiscalSC(TKacDFe* componente, const TDadosArquivoSC2026& dados,
                                             const QDateTime& geracao);
// Signs and writes `destino` (".xml", in an existing folder) through a
// temporary beside it; an existing file is replaced only by the complete one.
void GravarXMLMenuFiscalSC(TKacDFe* componente, const TDadosArquivoSC2026& dados, const QString& destino,
                           const QDateTime& geracao);
// "RegistrosPAFNFCe_<yyyyMMddhhmmss>_<8 hex>.xml"
[[nodiscard]] QString NomeXMLMenuFiscalSC(const QDateTime& geracao);
// At most 10 characters: a longer "year.month.day.build" becomes "yymmdd.bbb".
[[nodiscard]] QString VersaoAplicativoU3(const QString& versao);

} // namespace Kestro::PDV::Fiscal
