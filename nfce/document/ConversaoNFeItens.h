#pragma once
// Enumerations of the items (tax bases, exemptions, IPI and ISSQN, import,
// vehicle, weapon and fuel details), transport and payment of an NF-e,
// with their conversions (see ConversaoBase.h). The payment means and card
// brands are used far beyond the XML. The value 255 of the card brand, of
// modBCST and of motDesICMS is the empty code.
#include <QString>
#include <cstdint>

namespace Kestro::PDV::Fiscal::NFe {

// `modBC`
enum TDeterminacaoBaseIcms : std::uint8_t {
    dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum
};
// `modBCST`
enum TDeterminacaoBaseIcmsST : std::uint8_t {
    dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra, dbisMargemValorAgregado,
    dbisPauta, dbisValordaOperacao, dbisNenhum = 255
};
// `motDesICMS`, `motDesICMSST`
enum TMotivoDesoneracaoICMS : std::uint8_t {
    mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora, mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016, mdiSolicitadoFisco, mdiNenhum = 255
};
// `CST` of the IPI groups
enum TCstIpi : std::uint8_t {
    ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55
};
// `indTot`
enum TIndicadorTotal : std::uint8_t {
    itSomaTotalNFe, itNaoSomaTotalNFe
};
// `cSitTrib` of ISSQN
enum TISSQNcSitTrib : std::uint8_t {
    ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA
};
// `indISS`
enum TindISS : std::uint8_t {
    iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm
};
// `indSomaPISST`
enum TIndSomaPISST : std::uint8_t {
    ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe
};
// `indSomaCOFINSST`
enum TIndSomaCOFINSST : std::uint8_t {
    iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe
};
// `tpViaTransp` of an import declaration
enum TTipoViaTransp : std::uint8_t {
    tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque
};
// `tpIntermedio` of an import declaration
enum TTipoIntermedio : std::uint8_t {
    tiContaPropria, tiContaOrdem, tiEncomenda
};
// `tpOp` of a new vehicle
enum TTipoOperacao : std::uint8_t {
    toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros
};
// `condVeic`
enum TCondicaoVeiculo : std::uint8_t {
    cvAcabado, cvInacabado, cvSemiAcabado
};
// `tpArma`
enum TTipoArma : std::uint8_t {
    taUsoPermitido, taUsoRestrito
};
// `indEscala`
enum TIndEscala : std::uint8_t {
    ieRelevante, ieNaoRelevante, ieNenhum
};
// `modFrete`
enum TModalidadeFrete : std::uint8_t {
    mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario,
    mfSemFrete
};
// `indImport` of the fuel origin
enum TindImport : std::uint8_t {
    iiNacional, iiImportado
};
// `motRedAdRem` of single-phase ICMS
enum TmotRedAdRem : std::uint8_t {
    motTranspColetivo, motOutros
};
// `tPag`
enum TTipoPagamento : std::uint8_t {
    fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade, fpSemPagamento,
    fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico, fpCreditoEmLojaPorDevolucao,
    fpFalhaHardware, fpPagamentoPosterior, fpPagInstantaneoPIXAutomatico, fpTEFBookTransfer
};
// `tBand`
enum TBandeiraCartao : std::uint8_t {
    bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
    bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
    bcTicket, bcOutros, bcNenhum = 255
};
// `tpGuia` of the goods-in-transit guide
enum TtpGuia : std::uint8_t {
    tpgNenhum, tpgGTA, tpgTTA, tpgDTA, tpgATV, tpgPTV, tpgGTV, tpgGuiaFlorestal
};
// `cAtivSN` of the item
enum TcAtivSN : std::uint8_t {
    caNenhum, caRevendaMercadorias, caOperacoesSemIncidenciaICMS, caVendaMercadorias,
    caOperacoesIndustrializacaoZFM, caOperacoesNaoTributaveis
};
// `cIndOpCN` of the counter-note group
enum TcIndOpCN : std::uint8_t {
    iocnNenhum, iocnContraNotaFixacao, iocnContraNotaSimples, iocnNFeEntradaComplementacao,
    iocnNFeEntradaSemEmissaoNota, iocnNFeEntradaComEmissaoNota
};
// `indBemMovelUsado` of the item
enum TindBemMovelUsado : std::uint8_t {
    ibmuNenhum, ibmuAquisicao, ibmuVenda, ibmuRevenda
};
// `tpIdentProd` of the product identification
enum TtpIdentProd : std::uint8_t {
    tipNenhum, tipRENAVAM, tipTIE_PRPM, tipRAB, tipIMEI, tipNumSerie, tipNumeracao, tipOutra,
    tipSemControle
};
// Declared without conversions.
enum TindISSRet : std::uint8_t { iirSim, iirNao };

QString modBCToStr(TDeterminacaoBaseIcms v);
TDeterminacaoBaseIcms StrTomodBC(bool& ok, const QString& s);
QString modBCSTToStr(TDeterminacaoBaseIcmsST v);
TDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, const QString& s);
QString motDesICMSToStr(TMotivoDesoneracaoICMS v);
TMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, const QString& s);
QString CSTIPIToStr(TCstIpi v);
TCstIpi StrToCSTIPI(bool& ok, const QString& s);
QString indTotToStr(TIndicadorTotal v);
TIndicadorTotal StrToindTot(bool& ok, const QString& s);
QString ISSQNcSitTribToStr(TISSQNcSitTrib v);
TISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, const QString& s);
QString indISSToStr(TindISS v);
TindISS StrToindISS(bool& ok, const QString& s);
QString indSomaPISSTToStr(TIndSomaPISST v);
TIndSomaPISST StrToindSomaPISST(bool& ok, const QString& s);
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST v);
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, const QString& s);
QString tpViaTranspToStr(TTipoViaTransp v);
TTipoViaTransp StrTotpViaTransp(bool& ok, const QString& s);
QString tpIntermedioToStr(TTipoIntermedio v);
TTipoIntermedio StrTotpIntermedio(bool& ok, const QString& s);
QString tpOPToStr(TTipoOperacao v);
TTipoOperacao StrTotpOP(bool& ok, const QString& s);
QString condVeicToStr(TCondicaoVeiculo v);
TCondicaoVeiculo StrTocondVeic(bool& ok, const QString& s);
QString tpArmaToStr(TTipoArma v);
TTipoArma StrTotpArma(bool& ok, const QString& s);
QString indEscalaToStr(TIndEscala v);
TIndEscala StrToindEscala(bool& ok, const QString& s);
QString modFreteToStr(TModalidadeFrete v);
TModalidadeFrete StrTomodFrete(bool& ok, const QString& s);
QString indImportToStr(TindImport v);
TindImport StrToindImport(bool& ok, const QString& s);
QString motRedAdRemToStr(TmotRedAdRem v);
TmotRedAdRem StrTomotRedAdRem(bool& ok, const QString& s);
// Description of the means; for fpOutro with a payment text, that text.
QString FormaPagamentoToDescricao(TTipoPagamento v, const QString& xPag = {});
QString FormaPagamentoToStr(TTipoPagamento v);
TTipoPagamento StrToFormaPagamento(bool& ok, const QString& s);
QString BandeiraCartaoToStr(TBandeiraCartao v);
TBandeiraCartao StrToBandeiraCartao(bool& ok, const QString& s);
// Brand name ("Visa"); empty for bcNenhum.
QString BandeiraCartaoToDescStr(TBandeiraCartao v);
// Table conversions: exact reading, raising "Valor string inválido para <Tipo>: <texto>".
QString tpGuiaToStr(TtpGuia v);
TtpGuia StrTotpGuia(const QString& s);
QString cAtivSNToStr(TcAtivSN v);
TcAtivSN StrTocAtivSN(const QString& s);
QString cIndOpCNToStr(TcIndOpCN v);
TcIndOpCN StrTocIndOpCN(const QString& s);
QString indBemMovelUsadoToStr(TindBemMovelUsado v);
TindBemMovelUsado StrToindBemMovelUsado(const QString& s);
QString tpIdentProdToStr(TtpIdentProd v);
TtpIdentProd StrTotpIdentProd(const QString& s);

} // namespace Kestro::PDV::Fiscal::NFe
