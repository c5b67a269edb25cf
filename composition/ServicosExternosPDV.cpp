/*
 * Supplies the module's default external services and computes a legacy coupon item's tax columns.
 * The taxes come from filling a scratch NFC-e item with the same assembly the document uses and
 * reading the figures back, so the coupon and the NFC-e follow one set of rules. The cancellation
 * adapter lets the sale store ask the fiscal register for a confirmation within the store's own
 * unit of work.
 */
#include "composition/ServicosExternosPDV.h"

#include "composition/Indisponivel.h"
#include "composition/ModuloPDV.h"
#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/model/NFe.h"
#include "nfce/emission/assembly/MontagemNFCe.h"
#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "nfce/regularization/cancelamento/CancelamentoNFCeKac.h"
#include "nfce/regularization/cancelamento/RegistroCancelamentoNFCeFireDAC.h"

namespace Kestro::PDV::Composicao {

namespace {

// The NFC-e cancellation register as the sale store's cancellation reads it:
// the proven confirmation, inside the store's unit of work and on its
// connection, read by the register's own answer reader.
class TRegistroCancelamentoComercial final : public Vendas::IRegistroCancelamentoNFCe {
public:
    Vendas::TConfirmacaoCancelamentoNFCe ObterConfirmacao(Vendas::TUnidadeTrabalho& unidade, const QString& pedido,
                                                          Vendas::ILeitorRetornoCancelamentoNFCe& leitor) override {
        // The unit of work owns the connection, so the deleter does nothing; a normal shared_ptr
        // would destroy a connection still in use. The objects built on it stay local to this
        // call.
        const std::shared_ptr<BancoDados::TConexao> conexao(&unidade.Conexao(), [](BancoDados::TConexao*) {});
        Fiscal::TConfirmacaoCancelamentoVendas confirmacao(
            std::make_shared<Fiscal::TRegistroCancelamentoNFCeFireDAC>(
                conexao, std::make_shared<Fiscal::TValidadorPedidoCancelamentoNFCe>()),
            std::make_shared<Fiscal::TLeitorRetornoCancelamentoNFCeKac>());
        return confirmacao.ObterConfirmacao(unidade, pedido, leitor);
    }
};

// The sale store's reader port carries nothing: the register reads with its own.
class TLeitorCancelamentoComercial final : public Vendas::ILeitorRetornoCancelamentoNFCe {};

} // namespace

Vendas::TTributosItemCupom PreencherTributosItemCupom(const Vendas::TItemVenda& item, const QDateTime& emissao,
                                                      bool mei, bool simplesNacional) {
    const Fiscal::TProdutoFiscalNFCe produto = Fiscal::TProdutoFiscalNFCe::DeJSON(item.DadosFiscais);
    // The draft only receives the calculation and is discarded on return. The references det, i
    // and g all point into it, so it has to live until the last column has been copied.
    Fiscal::NFe::TNFe rascunho;
    Fiscal::NFe::TDetCollectionItem& det = rascunho.Det.New();
    Fiscal::PreencherItemNFCe(det, item, produto, simplesNacional, mei, emissao);
    const Fiscal::NFe::TImposto& i = det.Imposto;
    const Fiscal::NFe::TgIBSCBS& g = i.IBSCBS.gIBSCBS;
    Vendas::TTributosItemCupom t;
    t.CFOP = det.Prod.CFOP;
    t.ICMSOrigem = Fiscal::NFe::OrigToStr(i.ICMS.orig);
    // Enumerated codes become their document text here, while bases, rates and values become
    // Currency, which holds four decimals.
    t.ICMSCST = Fiscal::NFe::CSTICMSToStr(i.ICMS.CST);
    t.ICMSBase = i.ICMS.vBC.ToCurrency();
    t.ICMSAliquota = i.ICMS.pICMS.ToCurrency();
    t.ICMSValor = i.ICMS.vICMS.ToCurrency();
    t.PISCST = Fiscal::NFe::CSTPISToStr(i.PIS.CST);
    t.PISBase = i.PIS.vBC.ToCurrency();
    t.PISAliquota = i.PIS.pPIS.ToCurrency();
    t.PISValor = i.PIS.vPIS.ToCurrency();
    t.COFINSCST = Fiscal::NFe::CSTCOFINSToStr(i.COFINS.CST);
    t.COFINSBase = i.COFINS.vBC.ToCurrency();
    t.COFINSAliquota = i.COFINS.pCOFINS.ToCurrency();
    t.COFINSValor = i.COFINS.vCOFINS.ToCurrency();
    t.ClassificacaoTributaria = i.IBSCBS.cClassTrib;
    t.BaseIBSCBS = g.vBC.ToCurrency();
    t.AliquotaIBSUF = g.gIBSUF.pIBSUF.ToCurrency();
    t.ValorIBSUF = g.gIBSUF.vIBSUF.ToCurrency();
    t.AliquotaIBSMun = g.gIBSMun.pIBSMun.ToCurrency();
    t.ValorIBSMun = g.gIBSMun.vIBSMun.ToCurrency();
    t.AliquotaCBS = g.gCBS.pCBS.ToCurrency();
    t.ValorCBS = g.gCBS.vCBS.ToCurrency();
    return t;
}

namespace {} // namespace

// The two scheduler factories, the certificate check, the numbering start and the item capture
// stay empty. Calling an empty std::function throws std::bad_function_call, so callers have to
// test these members first.
TServicosExternosPDV ServicosExternosPadrao() {
    TServicosExternosPDV s;
    s.ConfigurarNFe = [](TDtmPDV& pdv) {
        // Without the emission subsystem only the receipt printer is set up.
        RegistrarIndisponivel(QStringLiteral("Configuracao do componente NFC-e"));
        pdv.ConfigurarPosPrinter();
        // False tells the module that the components are not ready to emit, even though the
        // printer was set up.
        return false;
    };
    s.PreencherTributos = PreencherTributosItemCupom;
    s.RegistroCancelamento = std::make_shared<TRegistroCancelamentoComercial>();
    s.LeitorCancelamento = std::make_shared<TLeitorCancelamentoComercial>();
    s.SiTef = ServicosSiTefPDV();
    return s;
}

} // namespace Kestro::PDV::Composicao
