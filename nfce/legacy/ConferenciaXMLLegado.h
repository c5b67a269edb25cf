#pragma once
// The checks of a legacy NFC-e's XML against its coupon: total and payments
// of the document, the coupon's items against the XML's items, and the
// validation of an offered copy (one document of that day with items, a
// valid signature, the protocol's digest equal to the signature's, the
// coupon's items, total and payments).
//
// Thread: the caller's, with its own connection and NF-e component (the
// fiscal scheduler's for the legacy offline step, else the main thread's).
// Raise EDocumentoFiscal unless said otherwise; nothing is written.
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/legacy/CupomLegado.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;

// EArgumentNilException "NFe" without a document; EInvalidOpException
// "Total fiscal invalido; revise a origem comercial", "Total fiscal diverge
// da venda registrada; revise a origem sem alterar pagamentos", "Pagamento
// fiscal invalido", "Troco fiscal invalido", "Pagamentos e troco originais
// divergem da venda; confira os comprovantes antes de corrigir". Every value
// rounded to cents by ABNT NBR 5891.
void ConferirTotalEPagamentosNFe(const NFe::TNFe* nfe, Currency totalVenda);

// The CFOPs of the coupon's items in item order ("with lock" when asked).
[[nodiscard]] QList<int> ListarCFOPItensCupom(Vendas::TUnidadeTrabalho& unidade, const TDocumentoFiscal& documento,
                                              int terminal, const QDateTime& emissao, bool comTrava);
// The n-th XML item against the n-th coupon item (product, CFOP, quantity
// within 0.00001, price and discount within 0.001); the register CSOSN of each.
// "Dados da venda divergem do XML no item %d (produto %s)."; "A venda contem
// itens adicionais.".
[[nodiscard]] QStringList ConferirItensCupomComXML(BancoDados::TConexao& conexao, const TDocumentoFiscal& documento,
                                                   int terminal, const QDateTime& emissao, const NFe::TNFe& nfe);
// The same comparison without CFOP: "Os produtos, quantidades ou precos do
// XML divergem do cupom."; "O cupom contem itens adicionais.".
void ConferirXMLComItensCupom(BancoDados::TConexao& conexao, const TDocumentoFiscal& documento, int terminal,
                              const QDateTime& emissao, const NFe::TNFe& nfe);

// Validates an offered copy with the component (left without documents).
// `validarIdentidade` is the restoration identity check of the XML (CNPJ,
// environment, protocol, key, series, number); `conferirItens` the coupon's
// item check.
[[nodiscard]] TIdentidadeCopiaXMLLegada
ValidarCopiaXMLLegada(TKacNFe& componente, const TDocumentoFiscal& documento, const QString& xml, Currency totalVenda,
                      const std::function<void(const QString& xml)>& validarIdentidade,
                      const std::function<void(const NFe::TNFe&)>& conferirItens);

// Re-signs an offline legacy NFC-e with the component (left without
// documents): its prepared XML when the signature still verifies, else the
// re-signed XML, whose infNFe must be the original's character for
// character, then schema, rule and signature checks. Never changes what is
// stored. EInvalidOpException "XML original indisponivel para conferir a
// reassinatura", "A reassinatura exige a NFC-e offline original, com itens
// e sem protocolo", "O componente fiscal alterou o conteudo fiscal ao
// reassinar. O XML original foi preservado.", the rules' text, "Assinatura
// invalida apos a reassinatura: ...".
[[nodiscard]] QString ReassinarNFCeOfflineLegada(TKacNFe& componente, const TDocumentoFiscal& documento,
                                                 const std::function<void(const QString& xml)>& validarIdentidade,
                                                 const std::function<void(const NFe::TNFe&)>& conferirItens,
                                                 const QDateTime& emissao, Currency totalVenda);

// The copy validation of the data module's legacy operations over the
// interactive component: ValidarCopiaXMLLegada with the coupon's items
// (ConferirXMLComItensCupom), total and payments.
using TValidadorCopiaCupomLegado = std::function<TIdentidadeCopiaXMLLegada(
    BancoDados::TConexao&, const TDocumentoFiscal&, const TCupomLegadoConsulta&, const QString& xml)>;
[[nodiscard]] TValidadorCopiaCupomLegado
ValidadorCopiaXMLLegadaKac(TKacNFe& componente, std::function<void(const QString& xml)> validarIdentidade);

} // namespace Kestro::PDV::Fiscal
