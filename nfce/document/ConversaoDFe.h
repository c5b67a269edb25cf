#pragma once
// Enumerations shared by every electronic fiscal document (the "DFe"
// level) and their conversions to and from the code text of the XML.
// Conventions (see ConversaoBase.h): XxxToStr gives the code; StrToXxx with
// a bool& flag reads it without raising; StrToXxx without the flag raises
// EKacException "Valor string inválido para <Tipo>: <texto>".
// All functions are pure and may be called from any thread.
#include <QString>
#include <cstdint>

#include "nfce/document/ConversaoBase.h"

namespace Kestro::PDV::Fiscal::NFe {

// `tpImp`
enum TKacTipoImpressao : std::uint8_t {
    tiSemGeracao, tiRetrato, tiPaisagem, tiSimplificado, tiNFCe, tiMsgEletronica, tiSimplificadoTipo2
};
// `tpEmis`
enum TKacTipoEmissao : std::uint8_t {
    teNormal, teContingencia, teSCAN, teDPEC, teFSDA, teSVCAN, teSVCRS, teSVCSP, teOffLine
};
// `tpAmb`
enum TKacTipoAmbiente : std::uint8_t { taProducao, taHomologacao };
// `procEmi`
enum TKacProcessoEmissao : std::uint8_t {
    peAplicativoContribuinte, peAvulsaFisco, peAvulsaContribuinte, peContribuinteAplicativoFisco,
    peProvedorAssinaturaAutorizacao
};
// transport modal of other document kinds
enum TModal : std::uint8_t { mdRodoviario, mdAereo, mdAquaviario, mdFerroviario, mdDutoviario, mdMultimodal };
// `indDeduzDeson`, `indDoacao`, `indTransicao408`, `indAutomotor`
enum TIndicadorEx : std::uint8_t { tieNenhum, tieSim, tieNao };
// situation of a document in distribution summaries
enum TSituacaoDFe : std::uint8_t { snAutorizado, snDenegado, snCancelado, snEncerrado };
// `tpNF`
enum TTipoNFe : std::uint8_t { tnEntrada, tnSaida };
// `orig`
enum TOrigemMercadoria : std::uint8_t {
    oeNacional, oeEstrangeiraImportacaoDireta, oeEstrangeiraAdquiridaBrasil,
    oeNacionalConteudoImportacaoSuperior40, oeNacionalProcessosBasicos,
    oeNacionalConteudoImportacaoInferiorIgual40, oeEstrangeiraImportacaoDiretaSemSimilar,
    oeEstrangeiraAdquiridaBrasilSemSimilar, oeNacionalConteudoImportacaoSuperior70,
    oeReservadoParaUsoFuturo, oeVazio
};
// `CSOSN`
enum TCSOSNIcms : std::uint8_t {
    csosnVazio, csosn101, csosn102, csosn103, csosn201, csosn202, csosn203, csosn300, csosn400, csosn500,
    csosn900
};
// `tpIntegra`
enum TtpIntegra : std::uint8_t { tiNaoInformado, tiPagIntegrado, tiPagNaoIntegrado };
// `indIEDest`
enum TindIEDest : std::uint8_t { inContribuinte, inIsento, inNaoContribuinte };
// `cRegTrib`
enum TRegTribISSQN : std::uint8_t {
    RTISSMicroempresaMunicipal, RTISSEstimativa, RTISSSociedadeProfissionais, RTISSCooperativa, RTISSMEI,
    RTISSMEEPP, RTISSNenhum
};
// `indIncentivo`
enum TindIncentivo : std::uint8_t { iiSim, iiNao };
// `tpNFDebito`
enum TtpNFDebito : std::uint8_t {
    tdNenhum, tdTransferenciaCreditoCooperativa, tdAnulacao, tdDebitosNaoProcessadas, tdMultaJuros,
    tdTransferenciaCreditoSucessao, tdPagamentoAntecipado, tdPerdaEmEstoque, tdDesenquadramentodoSN,
    tdRetornoRecusaParcial
};
// `tpNFCredito`
enum TtpNFCredito : std::uint8_t {
    tcNenhum, tcMultaJuros, tcApropriacaoCreditoPresumido, tcRetorno, tcReducaoValores,
    tcTransferenciaCreditoSucessao, tcRetornoRecusaParcial
};
// `tpEnteGov`
enum TtpEnteGov : std::uint8_t {
    tcgNenhum, tcgUniao, tcgEstados, tcgDistritoFederal, tcgMunicipios, tcgConsorcioPublico,
    tcgComiteGestorIBS
};
// `tpOperGov`
enum TtpOperGov : std::uint8_t {
    togNenhum, togFornecimento, togRecebimentoPag, togFornecimentoPagRealizado,
    togRecebimentoPagFornecPosterior
};
// `CST` and `CSTReg` of the IBS/CBS groups
enum TCSTIBSCBS : std::uint8_t {
    cstNenhum, cst000, cst010, cst011, cst200, cst220, cst221, cst222, cst400, cst410, cst510, cst515,
    cst550, cst620, cst800, cst810, cst811, cst820, cst830
};
// `indAceitacao` of the debit-acceptance event
enum TIndAceitacao : std::uint8_t { iaNaoAceite, iaAceite };
// `tpCredPresIBSZFM`
enum TTpCredPresIBSZFM : std::uint8_t {
    tcpNenhum, tcpSemCredito, tcpBensConsumoFinal, tcpBensCapital, tcpBensIntermediarios,
    tcpBensInformaticaOutros
};
// `tpALCZFMCBS`
enum TtpALCZFMCBS : std::uint8_t { tpALCZFMCBSnOpInd, tpALCZFMCBSOpInd };
// `tpRegimeIBSCBS` of the issuer
enum TtpRegimeIBSCBS : std::uint8_t {
    trNenhum, trSNRegimeRegular, trNormalPendenteCRT1SemRegimeRegular,
    trNormalPendenteCRT2SemRegimeRegular, trNormalPendenteCRT12RegimeRegular
};
// `indRefPerda`
enum TindRefPerda : std::uint8_t { irpNenhum, irpIBSCBS, irpICMS, irpIBSCBSICMS };

// `CST` of the ICMS groups. Written and read through two tables: the
// partition and repasse variants are written with their base code, and a
// base code always reads back as the plain value.
enum TCSTIcms : std::uint8_t {
    cstVazio, cst00, cst10, cst20, cst30, cst40, cst41, cst45, cst50, cst51, cst60, cst70, cst80, cst81,
    cst90, cstICMSOutraUF, cstICMSSN, cstPart10, cstPart90, cstRep41, cstRep60, cst02, cst15, cst53,
    cst61, cst01, cst12, cst13, cst14, cst21, cst72, cst73, cst74, cstPart20, cstICMSPrevisto
};
// `CST` of the PIS groups; `pisVazio` is the empty code.
enum TCSTPis : std::uint8_t {
    pis01, pis02, pis03, pis04, pis05, pis06, pis07, pis08, pis09, pis49, pis50, pis51, pis52, pis53,
    pis54, pis55, pis56, pis60, pis61, pis62, pis63, pis64, pis65, pis66, pis67, pis70, pis71, pis72,
    pis73, pis74, pis75, pis98, pis99, pisVazio
};
// `CST` of the COFINS groups; `cofVazio` is the empty code.
enum TCSTCofins : std::uint8_t {
    cof01, cof02, cof03, cof04, cof05, cof06, cof07, cof08, cof09, cof49, cof50, cof51, cof52, cof53,
    cof54, cof55, cof56, cof60, cof61, cof62, cof63, cof64, cof65, cof66, cof67, cof70, cof71, cof72,
    cof73, cof74, cof75, cof98, cof99, cofVazio
};
// `cCredPres`
enum TcCredPres : std::uint8_t { cpNenhum, cp01, cp02, cp03, cp04, cp05, cp06, cp07, cp08, cp09, cp10, cp11, cp12, cp13 };

// `tpEvento`: the event types of every document kind. A code is unique only
// within one kind ("110112" is both teEncerramento and teCancSubst).
enum TKacTipoEvento : std::uint8_t {
    teNaoMapeado, teCCe, teCancelamento, teManifDestConfirmacao, teManifDestCiencia,
    teManifDestDesconhecimento, teManifDestOperNaoRealizada, teEncerramento, teEPEC, teInclusaoCondutor,
    teMultiModal, teRegistroPassagem, teRegistroPassagemBRId, teEPECNFe, teRegistroCTe,
    teRegistroPassagemNFeCancelado, teRegistroPassagemNFeRFID, teCTeCancelado, teMDFeCancelado,
    teVistoriaSuframa, tePedProrrog1, tePedProrrog2, teCanPedProrrog1, teCanPedProrrog2, teEventoFiscoPP1,
    teEventoFiscoPP2, teEventoFiscoCPP1, teEventoFiscoCPP2, teRegistroPassagemNFe, teConfInternalizacao,
    teCTeAutorizado, teMDFeAutorizado, tePrestDesacordo, teGTV, teMDFeAutorizado2, teNaoEmbarque,
    teMDFeCancelado2, teMDFeAutorizadoComCTe, teRegPasNfeProMDFe, teRegPasNfeProMDFeCte,
    teRegPasAutMDFeComCte, teCancelamentoMDFeAutComCTe, teAverbacaoExportacao, teAutCteComplementar,
    teCancCteComplementar, teCTeSubstituicao, teCTeAnulacao, teLiberacaoEPEC, teLiberacaoPrazoCanc,
    teAutorizadoRedespacho, teautorizadoRedespIntermed, teAutorizadoSubcontratacao,
    teautorizadoServMultimodal, teCancSubst, teAlteracaoPoltrona, teComprEntrega, teCancComprEntrega,
    teInclusaoDFe, teAutorizadoSubstituicao, teAutorizadoAjuste, teLiberacaoPrazoCancelado,
    tePagamentoOperacao, teExcessoBagagem, teEncerramentoFisco, teComprEntregaNFe, teCancComprEntregaNFe,
    teAtorInteressadoNFe, teComprEntregaCTe, teCancComprEntregaCTe, teConfirmaServMDFe,
    teAlteracaoPagtoServMDFe, teCancPrestDesacordo, teInsucessoEntregaCTe, teCancInsucessoEntregaCTe,
    teInsucessoEntregaNFe, teCancInsucessoEntregaNFe, teConcFinanceira, teCancConcFinanceira,
    teRegistroPassagemMDFe, teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
    tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec, teSolicApropCredPres,
    teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu, teAceiteDebitoApuracaoNotaCredito,
    teImobilizacaoItem, teSolicApropCredCombustivel, teSolicApropCredBensServicos,
    teManifPedTransfCredIBSSucessao, teManifPedTransfCredCBSSucessao, teAtualizacaoDataPrevisaoEntrega,
    teVinculoPgto, teCancVinculoPgto, teApropCredIndNFeABI, teDesfazAlienacNFeABI,
    teSolicEstornoApropCredPres,
};

// Declared at this level without conversions.
enum TModelosDFe : std::uint8_t {
    mdfBPe, mdfBPeTM, mdfBPeTA, mdfCTe, mdfCTeOS, mdfCTeSimp, mdfGTVe, mdfNF3e, mdfNFAg, mdfNFCom, mdfNFe,
    mdfNFeABI, mdfNFCe, mdfNFGas
};
// Field formats of the XML writer and reader engines.
enum TKacTipoCampo : std::uint8_t {
    tcStr, tcInt, tcInt64, tcDat, tcDatHor, tcEsp, tcDe1, tcDe2, tcDe3, tcDe4, tcDe5, tcDe6, tcDe7, tcDe8,
    tcDe10, tcHor, tcDatCFe, tcHorCFe, tcDatVcto, tcDatHorCFe, tcBool, tcStrOrig, tcNumStr, tcDatUSA,
    tcBoolStr, tcDatBol
};
// When the writer emits the signature group.
enum TKacTagAssinatura : std::uint8_t { taSempre, taNunca, taSomenteSeAssinada, taSomenteParaNaoAssinada };
// Writer option for the IBS/CBS groups of Simples Nacional issuers.
enum TGerargIBSCBSEgTribSN : std::uint8_t { fggNunca, fggSempre, fggPelasRegrasNT, fggSomentegIBSCBS };
enum TKacObterTipo : std::uint8_t { aotNenhum, aotListaChaves, aotDownloadXml };
// Schemas of distributed documents; read from a schema name only.
enum TSchemaDFe : std::uint8_t {
    schresNFe, schresEvento, schprocNFe, schprocEventoNFe, schresCTe, schprocCTe, schprocCTeOS,
    schprocEventoCTe, schresMDFe, schprocMDFe, schprocEventoMDFe, schresBPe, schprocBPe, schprocEventoBPe,
    schprocGTVe, schprocCTeSimp
};

// --- Table conversions ---------------------------------------------------
QString TipoImpressaoToStr(TKacTipoImpressao v);
TKacTipoImpressao StrToTipoImpressao(bool& ok, const QString& s);
TKacTipoImpressao StrToTipoImpressao(const QString& s);

QString TipoEmissaoToStr(TKacTipoEmissao v);
TKacTipoEmissao StrToTipoEmissao(bool& ok, const QString& s);
TKacTipoEmissao StrToTipoEmissao(const QString& s);

QString TipoAmbienteToStr(TKacTipoAmbiente v);
TKacTipoAmbiente StrToTipoAmbiente(bool& ok, const QString& s);
TKacTipoAmbiente StrToTipoAmbiente(const QString& s);

QString ProcessoEmissaoToStr(TKacProcessoEmissao v);
TKacProcessoEmissao StrToProcessoEmissao(bool& ok, const QString& s);
TKacProcessoEmissao StrToProcessoEmissao(const QString& s);

TModal StrToModal(bool& ok, const QString& s);
TModal StrToModal(const QString& s);

QString IndicadorExToStr(TIndicadorEx v);
TIndicadorEx StrToIndicadorEx(bool& ok, const QString& s);
TIndicadorEx StrToIndicadorEx(const QString& s);

TSituacaoDFe StrToSituacaoDFe(bool& ok, const QString& s);
TSituacaoDFe StrToSituacaoDFe(const QString& s);

QString tpNFToStr(TTipoNFe v);
TTipoNFe StrTotpNF(bool& ok, const QString& s);
TTipoNFe StrTotpNF(const QString& s);

QString OrigToStr(TOrigemMercadoria v);
TOrigemMercadoria StrToOrig(bool& ok, const QString& s);
TOrigemMercadoria StrToOrig(const QString& s);

// Writes with the writing table, reads with the reading table.
QString CSTICMSToStr(TCSTIcms v);
TCSTIcms StrToCSTICMS(bool& ok, const QString& s);
TCSTIcms StrToCSTICMS(const QString& s);

QString CSOSNIcmsToStr(TCSOSNIcms v);
// The code naming the Simples Nacional group ("ICMSSN" + code).
QString CSOSNIcmsToStrTagSN(TCSOSNIcms v);
inline QString SufixoGrupoICMSSN(TCSOSNIcms v) { return CSOSNIcmsToStrTagSN(v); }
TCSOSNIcms StrToCSOSNIcms(bool& ok, const QString& s);
TCSOSNIcms StrToCSOSNIcms(const QString& s);

QString CSTPISToStr(TCSTPis v);
TCSTPis StrToCSTPIS(bool& ok, const QString& s);
TCSTPis StrToCSTPIS(const QString& s);

QString CSTCOFINSToStr(TCSTCofins v);
TCSTCofins StrToCSTCOFINS(bool& ok, const QString& s);
TCSTCofins StrToCSTCOFINS(const QString& s);

QString tpIntegraToStr(TtpIntegra v);
TtpIntegra StrTotpIntegra(bool& ok, const QString& s);
TtpIntegra StrTotpIntegra(const QString& s);

QString indIEDestToStr(TindIEDest v);
TindIEDest StrToindIEDest(bool& ok, const QString& s);
TindIEDest StrToindIEDest(const QString& s);

QString RegTribISSQNToStr(TRegTribISSQN v);
TRegTribISSQN StrToRegTribISSQN(bool& ok, const QString& s);
TRegTribISSQN StrToRegTribISSQN(const QString& s);

QString indIncentivoToStr(TindIncentivo v);
TindIncentivo StrToindIncentivo(bool& ok, const QString& s);
TindIncentivo StrToindIncentivo(const QString& s);

QString tpNFDebitoToStr(TtpNFDebito v);
TtpNFDebito StrTotpNFDebito(const QString& s);

QString tpNFCreditoToStr(TtpNFCredito v);
TtpNFCredito StrTotpNFCredito(const QString& s);

QString tpEnteGovToStr(TtpEnteGov v);
TtpEnteGov StrTotpEnteGov(bool& ok, const QString& s);
TtpEnteGov StrTotpEnteGov(const QString& s);

QString tpOperGovToStr(TtpOperGov v);
TtpOperGov StrTotpOperGov(bool& ok, const QString& s);
TtpOperGov StrTotpOperGov(const QString& s);

QString CSTIBSCBSToStr(TCSTIBSCBS v);
TCSTIBSCBS StrToCSTIBSCBS(bool& ok, const QString& s);
TCSTIBSCBS StrToCSTIBSCBS(const QString& s);

QString cCredPresToStr(TcCredPres v);
TcCredPres StrTocCredPres(bool& ok, const QString& s);
TcCredPres StrTocCredPres(const QString& s);

QString IndAceitacaoToStr(TIndAceitacao v);
TIndAceitacao StrToIndAceitacao(bool& ok, const QString& s);
TIndAceitacao StrToIndAceitacao(const QString& s);

QString tpCredPresIBSZFMToStr(TTpCredPresIBSZFM v);
TTpCredPresIBSZFM StrTotpCredPresIBSZFM(const QString& s);

QString tpALCZFMCBSToStr(TtpALCZFMCBS v);
TtpALCZFMCBS StrTotpALCZFMCBS(bool& ok, const QString& s);
TtpALCZFMCBS StrTotpALCZFMCBS(const QString& s);

QString tpRegimeIBSCBSToStr(TtpRegimeIBSCBS v);
TtpRegimeIBSCBS StrTotpRegimeIBSCBS(const QString& s);

QString indRefPerdaToStr(TindRefPerda v);
TindRefPerda StrToindRefPerda(const QString& s);

// --- Events --------------------------------------------------------------

// The event code ("110111"; "-99999" for teNaoMapeado).
QString TpEventoToStr(TKacTipoEvento v);
// The short name, used as folder name of stored events ("Cancelamento").
QString TpEventoToDescStr(TKacTipoEvento v);

// Resolver of one document kind: event code to event type, flag false
// when the code is not one of that kind.
using TStrToTpEvento = TKacTipoEvento (*)(bool& ok, const QString& codigo);
struct TStrToTpEventoDFe {
    TStrToTpEvento StrToTpEvento = nullptr;
    QString NomeDFe; // upper case
};
// Registers a resolver under the kind's name (upper-cased); a kind already
// registered keeps its first resolver. The NF-e resolver is registered
// under "NFE" before any lookup. Safe from any thread.
void RegistrarStrToTpEventoDFe(TStrToTpEvento resolver, const QString& nomeDFe);
// Resolves a code for a document kind (any letter case). A kind without a
// resolver gives teNaoMapeado and leaves the flag as the caller set it.
TKacTipoEvento StrToTpEventoDFe(bool& ok, const QString& codigo, const QString& nomeDFe);

// --- Schemas -------------------------------------------------------------

// "resNFe_v1.01.xsd" and "procNFe" give schresNFe and schprocNFe; raises
// EKacException "\"<nome>\" não é um valor TSchemaDFe válido." otherwise.
TSchemaDFe StrToSchemaDFe(const QString& s);

// --- Kept for the component settings -------------------------------------

QString TpEmisToStrLegado(TKacTipoEmissao v);
QString TpAmbToStrLegado(TKacTipoAmbiente v);
// As TpEventoToDescStr, but empty for fourteen later event types.
QString TpEventoToDescStrLegado(TKacTipoEvento v);

} // namespace Kestro::PDV::Fiscal::NFe
