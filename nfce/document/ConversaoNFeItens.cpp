/*
 * Converts the item, transport and payment codes of an NF-e between their XML text and the
 * enumerations, and gives readable names for payment means and card brands. Two kinds of constant
 * table do the work. List conversions pair each text with an enumerator and report an unknown text
 * through a flag, while table conversions hold texts alone, placed by enumerator value, and raise
 * on an unknown text. The public functions are mostly one-line calls into these tables, so a new
 * code is normally added in the enumeration and in its table together. Nothing here changes after
 * start-up, and no call depends on an earlier one.
 */
#include "nfce/document/ConversaoNFeItens.h"

#include "nfce/document/ConversaoBase.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

// Text and enumerator correspond by position across the two rows, so both must be edited together.
// The first pair is also the fallback for an unknown text: "7" gives dbiMargemValorAgregado with
// the flag false, so the flag has to be checked before the value is used. The empty text is an
// entry of its own and reads as dbiNenhum.
constexpr TListaConversao<TDeterminacaoBaseIcms, 5> lTDeterminacaoBaseIcms{
    {"0", "1", "2", "3", ""},
    {dbiMargemValorAgregado, dbiPauta, dbiPrecoTabelado, dbiValorOperacao, dbiNenhum}};
// dbisNenhum is 255, far from its position 7 in the list, so the explicit enumerator row is needed
// here; the position alone would not give the value.
constexpr TListaConversao<TDeterminacaoBaseIcmsST, 8> lTDeterminacaoBaseIcmsST{
    {"0", "1", "2", "3", "4", "5", "6", ""},
    {dbisPrecoTabelado, dbisListaNegativa, dbisListaPositiva, dbisListaNeutra, dbisMargemValorAgregado,
    dbisPauta, dbisValordaOperacao, dbisNenhum}};
// The codes leave gaps after "12", so a code is not simply the enumerator value plus one:
// mdiOlimpiadaRio2016 has value 12 but code "16", and mdiSolicitadoFisco has value 13 but code
// "90".
constexpr TListaConversao<TMotivoDesoneracaoICMS, 15> lTMotivoDesoneracaoICMS{
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "16", "90", ""},
    {mdiTaxi, mdiDeficienteFisico, mdiProdutorAgropecuario, mdiFrotistaLocadora, mdiDiplomaticoConsular,
    mdiAmazoniaLivreComercio, mdiSuframa, mdiVendaOrgaosPublicos, mdiOutros, mdiDeficienteCondutor,
    mdiDeficienteNaoCondutor, mdiOrgaoFomento, mdiOlimpiadaRio2016, mdiSolicitadoFisco, mdiNenhum}};
// The order follows the enumeration, which places 00, 49, 50 and 99 first. Enumerator values
// therefore do not sort like the codes: ipi99 is 3 and ipi01 is 4.
constexpr TListaConversao<TCstIpi, 14> lTCstIpi{
    {"00", "49", "50", "99", "01", "02", "03", "04", "05", "51", "52", "53", "54", "55"},
    {ipi00, ipi49, ipi50, ipi99, ipi01, ipi02, ipi03, ipi04, ipi05, ipi51, ipi52, ipi53, ipi54, ipi55}};
// The pairs run against the enumeration: itSomaTotalNFe has value 0 but code "1", and
// itNaoSomaTotalNFe has value 1 but code "0". Casting the value to a number would invert the
// meaning in the XML. An unknown text falls back to itNaoSomaTotalNFe, the first of the list, not
// to the enumerator of value 0.
constexpr TListaConversao<TIndicadorTotal, 2> lTIndicadorTotal{
    {"0", "1"},
    {itNaoSomaTotalNFe, itSomaTotalNFe}};
// The empty code comes first, so an unknown letter also gives ISSQNcSitTribVazio, and only the
// flag tells the two apart. Letter case is ignored: "n" reads as ISSQNcSitTribNORMAL.
constexpr TListaConversao<TISSQNcSitTrib, 5> lTISSQNcSitTrib{
    {"", "N", "R", "S", "I"},
    {ISSQNcSitTribVazio, ISSQNcSitTribNORMAL, ISSQNcSitTribRETIDA, ISSQNcSitTribSUBSTITUTA,
    ISSQNcSitTribISENTA}};
constexpr TListaConversao<TindISS, 7> lTindISS{
    {"1", "2", "3", "4", "5", "6", "7"},
    {iiExigivel, iiNaoIncidencia, iiIsencao, iiExportacao, iiImunidade, iiExigSuspDecisaoJudicial,
    iiExigSuspProcessoAdm}};
// Because the empty code takes value 0, code "0" is value 1 and code "1" is value 2. "Absent" and
// "does not compose the total" thus stay distinct.
constexpr TListaConversao<TIndSomaPISST, 3> lTIndSomaPISST{
    {"", "0", "1"},
    {ispNenhum, ispPISSTNaoCompoe, ispPISSTCompoe}};
constexpr TListaConversao<TIndSomaCOFINSST, 3> lTIndSomaCOFINSST{
    {"", "0", "1"},
    {iscNenhum, iscCOFINSSTNaoCompoe, iscCOFINSSTCompoe}};
constexpr TListaConversao<TTipoViaTransp, 13> lTTipoViaTransp{
    {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13"},
    {tvMaritima, tvFluvial, tvLacustre, tvAerea, tvPostal, tvFerroviaria, tvRodoviaria, tvConduto,
    tvMeiosProprios, tvEntradaSaidaFicta, tvCourier, tvEmMaos, tvPorReboque}};
constexpr TListaConversao<TTipoIntermedio, 3> lTTipoIntermedio{
    {"1", "2", "3"},
    {tiContaPropria, tiContaOrdem, tiEncomenda}};
// toOutros has code "0" but stands last, as in the enumeration, so the fallback for an unknown
// text is toVendaConcessionaria.
constexpr TListaConversao<TTipoOperacao, 4> lTTipoOperacao{
    {"1", "2", "3", "0"},
    {toVendaConcessionaria, toFaturamentoDireto, toVendaDireta, toOutros}};
constexpr TListaConversao<TCondicaoVeiculo, 3> lTCondicaoVeiculo{
    {"1", "2", "3"},
    {cvAcabado, cvInacabado, cvSemiAcabado}};
constexpr TListaConversao<TTipoArma, 2> lTTipoArma{
    {"0", "1"},
    {taUsoPermitido, taUsoRestrito}};
// The empty text is last and reads as ieNenhum, while an unknown text gives ieRelevante with the
// flag false.
constexpr TListaConversao<TIndEscala, 3> lTIndEscala{
    {"S", "N", ""},
    {ieRelevante, ieNaoRelevante, ieNenhum}};
// The codes skip from "4" to "9", so mfSemFrete has value 5 but code "9".
constexpr TListaConversao<TModalidadeFrete, 6> lTModalidadeFrete{
    {"0", "1", "2", "3", "4", "9"},
    {mfContaEmitente, mfContaDestinatario, mfContaTerceiros, mfProprioRemetente, mfProprioDestinatario,
    mfSemFrete}};
constexpr TListaConversao<TindImport, 2> lTindImport{
    {"0", "1"},
    {iiNacional, iiImportado}};
constexpr TListaConversao<TmotRedAdRem, 2> lTmotRedAdRem{
    {"1", "9"},
    {motTranspColetivo, motOutros}};
// The pairs follow the enumeration and not the numeric order of the codes: "20" comes after "99"
// and is value 18. The descriptions further down are indexed by that same value, so inserting an
// enumerator in the middle would shift them.
constexpr TListaConversao<TTipoPagamento, 24> lTTipoPagamento{
    {"01", "02", "03", "04", "05", "10", "11", "12", "13", "14", "15", "16", "17", "18", "19", "90", "98",
    "99", "20", "21", "22", "91", "23", "24"},
    {fpDinheiro, fpCheque, fpCartaoCredito, fpCartaoDebito, fpCreditoLoja, fpValeAlimentacao,
    fpValeRefeicao, fpValePresente, fpValeCombustivel, fpDuplicataMercantil, fpBoletoBancario,
    fpDepositoBancario, fpPagamentoInstantaneo, fpTransfBancario, fpProgramaFidelidade, fpSemPagamento,
    fpRegimeEspecial, fpOutro, fpPagamentoInstantaneoEstatico, fpCreditoEmLojaPorDevolucao,
    fpFalhaHardware, fpPagamentoPosterior, fpPagInstantaneoPIXAutomatico, fpTEFBookTransfer}};
// Codes "01" to "27" are the enumerator value plus one; bcOutros, value 27, breaks the run with
// "99", and bcNenhum is 255 with the empty text. An unlisted code such as "28" comes back as
// bcVisa with the flag false.
constexpr TListaConversao<TBandeiraCartao, 29> lTBandeiraCartao{
    {"01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13", "14", "15", "16", "17",
    "18", "19", "20", "21", "22", "23", "24", "25", "26", "27", "99", ""},
    {bcVisa, bcMasterCard, bcAmericanExpress, bcSorocred, bcDinersClub, bcElo, bcHipercard, bcAura,
    bcCabal, bcAlelo, bcBanesCard, bcCalCard, bcCredz, bcDiscover, bcGoodCard, bcGreenCard, bcHiper,
    bcJcB, bcMais, bcMaxVan, bcPolicard, bcRedeCompras, bcSodexo, bcValeCard, bcVerocheque, bcVR,
    bcTicket, bcOutros, bcNenhum}};
// In these tables the position of a text is the enumerator value, so the order must match the
// enumeration exactly. The leading name is the type shown in the error message for an unknown
// text.
constexpr TTabelaConversao<TtpGuia, 8> tTtpGuia{"TtpGuia", {"", "1", "2", "3", "4", "5", "6", "7"}};
constexpr TTabelaConversao<TcAtivSN, 6> tTcAtivSN{"TcAtivSN", {"", "01", "02", "03", "04", "90"}};
constexpr TTabelaConversao<TcIndOpCN, 6> tTcIndOpCN{"TcIndOpCN", {"", "1", "2", "3", "4", "5"}};
// There is no "0" here; its reading function handles that text before consulting the table.
constexpr TTabelaConversao<TindBemMovelUsado, 4> tTindBemMovelUsado{"TindBemMovelUsado", {"", "1", "2", "3"}};
// Position and code part ways after "05": tipNumeracao is 6 with "90", tipOutra 7 with "91" and
// tipSemControle 8 with "99".
constexpr TTabelaConversao<TtpIdentProd, 9> tTtpIdentProd{"TtpIdentProd", {"", "01", "02", "03", "04", "05", "90", "91", "99"}};

// Indexed by the value of TTipoPagamento, not by its code: code "20" is value 18 and so "PIX -
// Estático". A text missing from the end would still compile and leave a null pointer, shown as an
// empty description.
constexpr std::array<const char*, 24> kDescricoesPagamento{
    "Dinheiro", "Cheque", "Cartão de Crédito", "Cartão de Débito", "Cartão da Loja (Private Label)",
    "Vale Alimentação", "Vale Refeição", "Vale Presente", "Vale Combustível", "Duplicata Mercantil",
    "Boleto Bancário", "Deposito Bancário", "PIX - Dinâmico", "Transferência Bancária", "Programa Fidelidade",
    "Sem Pagamento", "Regime Especial NFF", "Outro", "PIX - Estático", "Crédito em Loja",
    "Falha de hardware do sistema emissor", "Pagamento Posterior", "PIX - Automatico", "TEF - Book Transfer"};

// One entry fewer than the brand codes, since bcNenhum, at 255, has no name.
constexpr std::array<const char*, 28> kNomesBandeira{
    "Visa", "MasterCard", "AmericanExpress", "Sorocred", "Diners Club", "Elo", "Hipercard", "Aura", "Cabal",
    "Alelo", "BanesCard", "CalCard", "Credz", "Discover", "GoodCard", "GreenCard", "Hiper", "JcB", "Mais",
    "MaxVan", "Policard", "RedeCompras", "Sodexo", "ValeCard", "Verocheque", "VR", "Ticket", "Outros"};

} // namespace

QString modBCToStr(TDeterminacaoBaseIcms v) { return lTDeterminacaoBaseIcms.ToStr(v); }
TDeterminacaoBaseIcms StrTomodBC(bool& ok, const QString& s) { return lTDeterminacaoBaseIcms.StrTo(ok, s); }
QString modBCSTToStr(TDeterminacaoBaseIcmsST v) { return lTDeterminacaoBaseIcmsST.ToStr(v); }
TDeterminacaoBaseIcmsST StrTomodBCST(bool& ok, const QString& s) { return lTDeterminacaoBaseIcmsST.StrTo(ok, s); }
QString motDesICMSToStr(TMotivoDesoneracaoICMS v) { return lTMotivoDesoneracaoICMS.ToStr(v); }
TMotivoDesoneracaoICMS StrTomotDesICMS(bool& ok, const QString& s) { return lTMotivoDesoneracaoICMS.StrTo(ok, s); }
QString CSTIPIToStr(TCstIpi v) { return lTCstIpi.ToStr(v); }
TCstIpi StrToCSTIPI(bool& ok, const QString& s) { return lTCstIpi.StrTo(ok, s); }
QString indTotToStr(TIndicadorTotal v) { return lTIndicadorTotal.ToStr(v); }
TIndicadorTotal StrToindTot(bool& ok, const QString& s) { return lTIndicadorTotal.StrTo(ok, s); }
QString ISSQNcSitTribToStr(TISSQNcSitTrib v) { return lTISSQNcSitTrib.ToStr(v); }
TISSQNcSitTrib StrToISSQNcSitTrib(bool& ok, const QString& s) { return lTISSQNcSitTrib.StrTo(ok, s); }
QString indISSToStr(TindISS v) { return lTindISS.ToStr(v); }
TindISS StrToindISS(bool& ok, const QString& s) { return lTindISS.StrTo(ok, s); }
QString indSomaPISSTToStr(TIndSomaPISST v) { return lTIndSomaPISST.ToStr(v); }
TIndSomaPISST StrToindSomaPISST(bool& ok, const QString& s) { return lTIndSomaPISST.StrTo(ok, s); }
QString indSomaCOFINSSTToStr(TIndSomaCOFINSST v) { return lTIndSomaCOFINSST.ToStr(v); }
TIndSomaCOFINSST StrToindSomaCOFINSST(bool& ok, const QString& s) { return lTIndSomaCOFINSST.StrTo(ok, s); }
QString tpViaTranspToStr(TTipoViaTransp v) { return lTTipoViaTransp.ToStr(v); }
TTipoViaTransp StrTotpViaTransp(bool& ok, const QString& s) { return lTTipoViaTransp.StrTo(ok, s); }
QString tpIntermedioToStr(TTipoIntermedio v) { return lTTipoIntermedio.ToStr(v); }
TTipoIntermedio StrTotpIntermedio(bool& ok, const QString& s) { return lTTipoIntermedio.StrTo(ok, s); }
QString tpOPToStr(TTipoOperacao v) { return lTTipoOperacao.ToStr(v); }
TTipoOperacao StrTotpOP(bool& ok, const QString& s) { return lTTipoOperacao.StrTo(ok, s); }
QString condVeicToStr(TCondicaoVeiculo v) { return lTCondicaoVeiculo.ToStr(v); }
TCondicaoVeiculo StrTocondVeic(bool& ok, const QString& s) { return lTCondicaoVeiculo.StrTo(ok, s); }
QString tpArmaToStr(TTipoArma v) { return lTTipoArma.ToStr(v); }
TTipoArma StrTotpArma(bool& ok, const QString& s) { return lTTipoArma.StrTo(ok, s); }
QString indEscalaToStr(TIndEscala v) { return lTIndEscala.ToStr(v); }
TIndEscala StrToindEscala(bool& ok, const QString& s) { return lTIndEscala.StrTo(ok, s); }
QString modFreteToStr(TModalidadeFrete v) { return lTModalidadeFrete.ToStr(v); }
TModalidadeFrete StrTomodFrete(bool& ok, const QString& s) { return lTModalidadeFrete.StrTo(ok, s); }
QString indImportToStr(TindImport v) { return lTindImport.ToStr(v); }
TindImport StrToindImport(bool& ok, const QString& s) { return lTindImport.StrTo(ok, s); }
QString motRedAdRemToStr(TmotRedAdRem v) { return lTmotRedAdRem.ToStr(v); }
TmotRedAdRem StrTomotRedAdRem(bool& ok, const QString& s) { return lTmotRedAdRem.StrTo(ok, s); }
QString FormaPagamentoToStr(TTipoPagamento v) { return lTTipoPagamento.ToStr(v); }
TTipoPagamento StrToFormaPagamento(bool& ok, const QString& s) { return lTTipoPagamento.StrTo(ok, s); }
QString BandeiraCartaoToStr(TBandeiraCartao v) { return lTBandeiraCartao.ToStr(v); }
TBandeiraCartao StrToBandeiraCartao(bool& ok, const QString& s) { return lTBandeiraCartao.StrTo(ok, s); }
QString tpGuiaToStr(TtpGuia v) { return tTtpGuia.ToStr(v); }
// The table readers take no flag: an unknown text raises, so callers must be ready for the
// exception.
TtpGuia StrTotpGuia(const QString& s) { return tTtpGuia.StrTo(s); }
QString cAtivSNToStr(TcAtivSN v) { return tTcAtivSN.ToStr(v); }
TcAtivSN StrTocAtivSN(const QString& s) { return tTcAtivSN.StrTo(s); }
QString cIndOpCNToStr(TcIndOpCN v) { return tTcIndOpCN.ToStr(v); }
TcIndOpCN StrTocIndOpCN(const QString& s) { return tTcIndOpCN.StrTo(s); }
QString indBemMovelUsadoToStr(TindBemMovelUsado v) { return tTindBemMovelUsado.ToStr(v); }
TindBemMovelUsado StrToindBemMovelUsado(const QString& s) {
    // "0" is accepted as a second spelling of ibmuNenhum, since the table would raise on it. It
    // does not survive a round trip: writing ibmuNenhum gives the empty text.
    return s == u"0" ? ibmuNenhum : tTindBemMovelUsado.StrTo(s);
}
QString tpIdentProdToStr(TtpIdentProd v) { return tTtpIdentProd.ToStr(v); }
TtpIdentProd StrTotpIdentProd(const QString& s) { return tTtpIdentProd.StrTo(s); }

// The free text counts only for fpOutro; with any other means it is ignored, and fpOutro without
// it gives "Outro".
QString FormaPagamentoToDescricao(TTipoPagamento v, const QString& xPag) {
    if (v == fpOutro && !xPag.isEmpty())
        return xPag;
    const auto i = std::size_t(v);
    // The bound check keeps a value cast from outside the enumeration from reading past the array;
    // such a value gives an empty string. The accented texts need decoding as UTF-8.
    return i < kDescricoesPagamento.size() ? QString::fromUtf8(kDescricoesPagamento[i]) : QString();
}

QString BandeiraCartaoToDescStr(TBandeiraCartao v) {
    const auto i = std::size_t(v);
    // This check is also what handles bcNenhum: 255 is beyond the 28 names, so the result is
    // empty, while bcOutros, at 27, is the last one found.
    return i < kNomesBandeira.size() ? QString::fromUtf8(kNomesBandeira[i]) : QString();
}

} // namespace Kestro::PDV::Fiscal::NFe
