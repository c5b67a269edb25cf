#pragma once
// The taxation review of a rejected NFC-e: the item and field a rejection
// message names against the product register, and the proposal, supervisor
// confirmation and re-signed XML of rejections 382 (CFOP), 532 (ICMS total),
// 778 (NCM) and 806 (CEST). Each preparation works on the caller's NF-e
// component (left as it was found: no documents, its emission form back) and
// ends with the comparison guards; nothing is written to the database.
//
// Thread: the caller's, with its own component and connection (the main
// thread for the maintenance screen, the fiscal scheduler's for the 532
// recalculation of the legacy offline step). No state between calls.
#include <QList>
#include <QString>
#include <functional>

#include "foundation/core/Currency.h"
#include "foundation/database/Conexao.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/DocumentosFiscais.h"
#include "nfce/legacy/ConsultaFiscalNFCe.h"

namespace Kestro::PDV::Fiscal {
class TKacNFe;
}

namespace Kestro::PDV::Fiscal::Correcoes {

// One XML item of a proposal.
struct TItemRevisaoCFOP {
    int Numero = 0; // nItem
    QString Codigo; // cProd
    QString CFOPOriginal;
    QString CSOSNOriginal;
    QString CSOSNProposto;
    QString CSTOriginal;
    QString CSTProposto;
    QString NCMOriginal;
    int CFOPVenda = 0; // the CFOP of the coupon's item

    // 5405 sold with CSOSN 500, or 5102 with CSOSN 102.
    [[nodiscard]] bool Comprovado() const;
    bool operator==(const TItemRevisaoCFOP&) const = default;
};

// A proposal: CFOP (382), classification (778/806) or CRT (180/386).
struct TRevisaoCFOPLegado {
    QList<TItemRevisaoCFOP> Itens;
    bool RegimeCompativel = false;
    bool ItensCorrespondem = false;
    int CRTOriginal = 0;
    int CRTProposto = 0;
    int ItemClassificacao = 0;
    QString CampoClassificacao; // "NCM" or "CEST"; empty for a CFOP or CRT proposal
    QString ValorClassificacaoOriginal;
    QString ValorClassificacaoProposto;

    [[nodiscard]] bool PodeCorrigir() const;
    [[nodiscard]] bool RevisaoClassificacaoValida() const;
    // The proposal the supervisor reviewed still holds in every value.
    [[nodiscard]] bool Corresponde(const TRevisaoCFOPLegado& outra) const;
};

struct TDiagnosticoItemNFCe {
    TSituacaoItemNFCe Situacao = siSemItem;
    int Rejeicao = 0;
    QString Campo; // "NCM", or "CEST" for 806
    QString NumeroItem;
    QString CodigoProduto;
    QString ValorOriginal;
    QString ValorCadastro;
    bool CadastroLocalizado = false;
};

// Product id, field name ("NCM" or "CEST"), out value: true when found.
using TConsultarCampoProdutoNFCe = std::function<bool(int produto, const QString& campo, QString& valor)>;
// The XML item reader of the maintenance support (LerProdutoDoItemXML).
using TLeitorItemXMLNFCe = std::function<TSituacaoItemNFCe(const QString& xml, const QString& item,
                                                           const QString& elemento, QString& produto, QString& valor)>;
// The coupon's item check against the loaded XML; raises to refuse.
using TConferirItensCupomNFCe = std::function<void(const NFe::TNFe&)>;

struct TOperacoesCorrecaoTributaria {
    // The CFOPs of the coupon's items, in item order.
    std::function<QList<int>()> LerCFOP;
    // Takes the rebuilt proposal and raises to refuse it (the data module:
    // "A proposta fiscal mudou. Revise novamente os itens antes de
    // confirmar." unless it corresponds to the reviewed one).
    std::function<void(const TRevisaoCFOPLegado&)> ConferirProposta;
    TConsultarCampoProdutoNFCe ConsultarCadastro;
};

// NCM or CEST of TB_PRODUTO trimmed; false when the product is not there.
// EArgumentException for another field name.
[[nodiscard]] bool LerCampoFiscalProduto(BancoDados::TConexao& conexao, int produto, const QString& campo,
                                         QString& valor);

// The item named by "nItem: <n>" in the message, its product and the field's
// XML value, and the register's value of that product.
[[nodiscard]] TDiagnosticoItemNFCe DiagnosticarItemRejeitado(int rejeicao, const QString& mensagem, const QString& xml,
                                                             const TConsultarCampoProdutoNFCe& cadastro,
                                                             const TLeitorItemXMLNFCe& leitor = LerProdutoDoItemXML);

// The proposal of a 382, 778 or 806 without changing anything
// (EArgumentException "Revisao exige rejeicao 382, 778 ou 806"). The
// prepared XML's identity is checked first (ValidarRestauracaoNFCe, no
// protocol expected); `conferirItens` is the coupon item check. Other
// refusals raise EInvalidOpException.
[[nodiscard]] TRevisaoCFOPLegado ExaminarRevisaoTributaria(TKacNFe& componente, const TDocumentoFiscal& documento,
                                                           const TConferirItensCupomNFCe& conferirItens,
                                                           Currency totalVenda,
                                                           const TOperacoesCorrecaoTributaria& operacoes);

// Builds the proposal, confirms it (operacoes.ConferirProposta), applies it,
// re-signs and proves the result; returns the signed XML. 532 needs no
// proposal. EInvalidOpException; EArgumentNilException "Conferencia dos
// itens da venda obrigatoria para esta rejeicao" without an item check
// (except 778 and 806).
[[nodiscard]] QString PrepararCorrecaoTributaria(TKacNFe& componente, const TDocumentoFiscal& documento,
                                                 const TConferirItensCupomNFCe& conferirItens, Currency totalVenda,
                                                 const TOperacoesCorrecaoTributaria& operacoes);

// The legacy offline step's 532 recalculation over the fiscal scheduler's
// component: the coupon's items checked against the XML
// (ConferirXMLComItensCupom) on the step's connection.
[[nodiscard]] std::function<QString(BancoDados::TConexao&, int terminal, const TDocumentoFiscal&, Currency total)>
PreparadorCorrecao532Legada(TKacNFe& componente);

} // namespace Kestro::PDV::Fiscal::Correcoes
