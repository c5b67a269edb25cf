#pragma once
// The corrected XML of a rejected NFC-e built on an NF-e component: a totals
// recalculation, card data, an operator's corrected file and the new
// emission date of rejection 704. Each starts from the document's stored
// prepared XML, proves it is exactly the registered one (identity and
// signature), changes only what the correction allows, signs, validates
// against the schema and the local rules and checks the identity again.
// Nothing is written to the database.
//
// The component: the totals, card and date preparations refuse one holding
// more than one document and hold again the one they found; the file
// preparation and the identity load leave it empty. Its emission form is
// always restored.
//
// Thread: the component's. Refusals raise EPreparacaoNFCe unless said
// otherwise; no result is given after a failure.
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
namespace NFe {
class TNFe;
}
} // namespace Kestro::PDV::Fiscal

namespace Kestro::PDV::Fiscal::Correcoes {

// Applies the card payment data to the loaded document.
using TAplicarDadosCartao = std::function<void(NFe::TNFe& nfe)>;

// The document's CNF, Emissao, InicioContingencia and Justificativa from its
// prepared XML. EDocumentoFiscal "Correcao exige XML original completo".
void CarregarIdentidadeXMLOriginal(TKacNFe* componente, TDocumentoFiscal& documento);

// The file preparation when a file is given, the totals recalculation otherwise.
TXMLPreparadoFiscal PrepararCorrecaoXML(TKacNFe* componente, const TDocumentoFiscal& documento, const QString& arquivo,
                                        Currency total);
// The operator's corrected file of an offline NFC-e, re-signed.
TXMLPreparadoFiscal PrepararCorrecaoPorArquivo(TKacNFe* componente, const TDocumentoFiscal& documento,
                                               const QString& arquivo, Currency total);
// The stored XML with its totals recalculated against the sale's total.
TXMLPreparadoFiscal PrepararCorrecaoTotaisXML(TKacNFe* componente, const TDocumentoFiscal& documento, Currency total);
// The stored XML with the card data applied (rejection 392). Examining only:
// the data is applied to the loaded document and the result is empty.
TXMLPreparadoFiscal PrepararCorrecaoCartao392(TKacNFe* componente, const TDocumentoFiscal& documento,
                                              const TAplicarDadosCartao& cartao, bool somenteConferir);
// The common preparation: card data when given, else the totals revision.
TXMLPreparadoFiscal PrepararXMLCorrigido(TKacNFe* componente, const TDocumentoFiscal& documento,
                                         const TAplicarDadosCartao& cartao, Currency total, bool somenteConferir);
// The stored XML of a normal NFC-e rejected 704 with dhEmi set to now, in
// the month of its key.
TXMLPreparadoFiscal PrepararRegularizacaoData704(TKacNFe* componente, const TDocumentoFiscal& documento,
                                                 Currency total);

} // namespace Kestro::PDV::Fiscal::Correcoes
