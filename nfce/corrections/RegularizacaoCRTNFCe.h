#pragma once
// The regularisation of the issuer's tax regime (CRT) of a rejected NFC-e:
// rejection 180 (and 386 for legacy coupons). The XML is converted from one
// CRT to another item by item under fixed rules, re-signed and proved to
// change nothing else; the stored prepared XML is never touched and the
// caller stores the result through the correction flows.
//
// Thread: the caller's, with its own NF-e component (left as found: its held
// document, model and emission form restored). Every refusal raises
// EPreparacaoNFCe before anything is stored, unless said otherwise.
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Currency.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/Decimal.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/emission/GatewayNFCe.h"
#include "nfce/emission/context/DadosEmissaoNFCe.h"
#include "nfce/corrections/RevisaoTributariaNFCe.h"

namespace Kestro::PDV::Fiscal::Correcoes {

// CRT codes 1 Simples Nacional, 2 excess revenue, 3 normal regime, 4 MEI.
// "CRT do XML original nao suportado" / "CRT atual nao suportado".
[[nodiscard]] int CodigoCRTDoXML(NFe::TCRT crt);
[[nodiscard]] NFe::TCRT CRTDoCodigo(int codigo);

// The CST of a CSOSN 500 item converted to CRT 3: "61" for LPG (CFOP 5656,
// ANP 210203001, unit KG, quantity above 0), "60" for CFOP 5405 without ANP
// code, else "00".
[[nodiscard]] QString ClassificarCSTConversaoCRT3(const QString& cfop, const QString& uTrib, int codigoANP,
                                                  const NFe::TDecimal& qTrib);

// One register CSOSN per XML item, in item order.
using TLeitorCSOSNCadastro = std::function<QStringList(const NFe::TNFe&)>;
// The LPG ad rem ICMS rate of an ANP code (0 when unknown).
using TLeitorAdRemGLP = std::function<Currency(int codigoANP)>;

// The CRT proposal of the XML's items against the register's CSOSNs.
[[nodiscard]] TRevisaoCFOPLegado ConferirCadastroFiscalDosItens(const NFe::TNFe& nfe, const QStringList& csosns,
                                                                int crtProposto);

// The CRT proposal for the screen, from the document's prepared XML.
[[nodiscard]] TRevisaoCFOPLegado CarregarXMLOriginalParaRevisao(TKacNFe& componente, const TDocumentoFiscal& documento,
                                                                int crtProposto, const TLeitorCSOSNCadastro& leitor);

// The legacy coupon's register reader: `csosns` (the coupon's items against
// the XML, with their register CSOSNs), refusing with "O CRT ou os CSOSNs
// mudaram. Confira a proposta novamente." a rebuilt proposal that no longer
// corresponds to the reviewed one.
[[nodiscard]] TLeitorCSOSNCadastro LeitorCSOSNConferido(TLeitorCSOSNCadastro csosns, TRevisaoCFOPLegado revisada);

// The conversion itself (also used directly for legacy coupons). The
// prepared and the new XML's identities are checked (ValidarRestauracaoNFCe,
// no protocol expected). crtSnapshot: the CRT of the sale's snapshot, or 0.
[[nodiscard]] TXMLPreparadoFiscal RegularizarCRTLegado(TKacNFe* componente, const TDocumentoFiscal& documento,
                                                       int crtAtual, Currency totalVenda, int crtSnapshot,
                                                       const TLeitorCSOSNCadastro& leitorCadastro,
                                                       const TLeitorAdRemGLP& adRem);

// The commercial regularisation of a queue NFC-e rejected 180 against the
// document's fiscal context. EArgumentNilException without a component.
[[nodiscard]] TXMLPreparadoFiscal PrepararRegularizacao180(TKacNFe* componente, const TDocumentoFiscal& documento,
                                                           const TDadosEmissaoNFCe& dados, int crtAtual,
                                                           Currency totalVenda, const TLeitorAdRemGLP& adRem);

} // namespace Kestro::PDV::Fiscal::Correcoes
