#pragma once
// Enumerations of the NF-e/NFC-e document (identification, issuer regime,
// references, events) and of the NF-e component (model, layout versions,
// web-service layouts and their schemas), with their conversions. Most are
// list conversions (see ConversaoBase.h): reading ignores letter case and an
// unknown text gives the first value of the list with the flag false.
#include <QString>
#include <cstdint>

#include "nfce/document/ConversaoDFe.h"

namespace Kestro::PDV::Fiscal::NFe {

// `mod`; setting `ModeloDF`
enum TModeloDF : std::uint8_t { moNFe, moNFCe };
// setting `VersaoDF`, layout version
enum TVersaoDF : std::uint8_t { ve200, ve300, ve310, ve400 };
// setting `VersaoQRCode`
enum TVersaoQrCode : std::uint8_t { veqr000, veqr100, veqr200, veqr300 };
// `finNFe`
enum TFinalidadeNFe : std::uint8_t { fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito };
// `idDest`
enum TDestinoOperacao : std::uint8_t { doInterna, doInterestadual, doExterior };
// `indFinal`
enum TConsumidorFinal : std::uint8_t { cfNao, cfConsumidorFinal };
// `indPres`
enum TPresencaComprador : std::uint8_t {
    pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio,
    pcPresencialForaEstabelecimento, pcOutros
};
// `indIntermed`
enum TindIntermed : std::uint8_t { iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador };
// `CRT` of the issuer
enum TCRT : std::uint8_t { crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI };
// `mod` of `refECF`
enum TECFModRef : std::uint8_t { ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D };
// `indProc` of `procRef`
enum TIndicadorProcesso : std::uint8_t {
    ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros
};
// `tpAto` of `procRef`
enum TtpAto : std::uint8_t {
    taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS
};
// `tpAutor` of events
enum TTipoAutor : std::uint8_t {
    taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros, taEmpresaSucessora
};
// `tpAutorizacao` of the interested-actor event
enum TAutorizacao : std::uint8_t { taNaoPermite, taPermite, taNaoInformar };
// `tpMotivo` of the delivery-failure event
enum TtpMotivo : std::uint8_t { tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro };
// `indOp` of the CSC administration request
enum TIndOperacao : std::uint8_t { ioConsultaCSC, ioNovoCSC, ioRevogaCSC };
// `indPag` of the payment detail (table conversion).
enum TIndicadorPagamento : std::uint8_t { ipVista, ipPrazo, ipOutras, ipNenhum };

// Web-service layouts of the component.
enum TLayOut : std::uint8_t {
    LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
    LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
    LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
    LayNFCeEPEC, LayNFeURLQRCode, LayURLConsultaNFe, LayURLConsultaNFCe, LayNFCeListagemChaves,
    LayNFCeDownloadXML
};
// Schemas a request is validated against.
enum TSchemaNFe : std::uint8_t {
    schErro, schNfe, schcancNFe, schInutNFe, schEnvCCe, schEnvEventoCancNFe, schEnvConfRecebto,
    schEnvEPEC, schconsReciNFe, schconsSitNFe, schconsStatServ, schconsCad, schenvEvento, schconsNFeDest,
    schdownloadNFe, schretEnviNFe, schadmCscNFCe, schdistDFeInt, scheventoEPEC, schCancSubst,
    schPedProrrog1, schPedProrrog2, schCanPedProrrog1, schCanPedProrrog2, schManifDestConfirmacao,
    schManifDestCiencia, schManifDestDesconhecimento, schManifDestOperNaoRealizada, schCompEntrega,
    schCancCompEntrega, schAtorInteressadoNFe, schInsucessoEntregaNFe, schCancInsucessoEntregaNFe,
    schConcFinanceira, schCancConcFinanceira, schCancGenerico, schPagIntegLibCredPresAdq, schImporALCZFM,
    schPerecPerdaRouboFurtoTranspContratFornec, schFornecNaoRealizPagAntec, schSolicApropCredPres,
    schDestItemConsPessoal, schPerecPerdaRouboFurtoTranspContratAqu, schAceiteDebitoApuracaoNotaCredito,
    schImobilizacaoItem, schSolicApropCredCombustivel, schSolicApropCredBensServicos,
    schManifPedTransfCredIBSSucessao, schManifPedTransfCredCBSSucessao, schAtualizacaoDataPrevisaoEntrega,
    schevVincPgto, schnfceListagemChaves, schnfceDownloadXML
};
// Status of the NF-e component, reported to its status-change handler.
enum TStatusKacNFe : std::uint8_t {
    stIdle, stNFeStatusServico, stNFeRecepcao, stNFeRetRecepcao, stNFeConsulta, stNFeCancelamento,
    stNFeInutilizacao, stNFeRecibo, stNFeCadastro, stNFeEmail, stNFeCCe, stNFeEvento, stConsNFeDest,
    stDownloadNFe, stAdmCSCNFCe, stDistDFeInt, stEnvioWebService, stObterDFe
};
// Settings that force the writing of optional tags.
enum TForcarGeracaoTag : std::uint8_t { fgtNunca, fgtSomenteProducao, fgtSomenteHomologacao, fgtSempre };

QString ModeloDFToStr(TModeloDF v);
// Folder and file prefix: "NFe" or "NFCe".
QString ModeloDFToPrefixo(TModeloDF v);
TModeloDF StrToModeloDF(bool& ok, const QString& s);

QString VersaoDFToStr(TVersaoDF v);
double VersaoDFToDbl(TVersaoDF v);
// Below 3 ve200, below 3.1 ve300, below 4 ve310, else ve400; a NaN gives
// ve310 with the flag false.
TVersaoDF DblToVersaoDF(bool& ok, double versao);

QString VersaoQrCodeToStr(TVersaoQrCode v);
double VersaoQrCodeToDbl(TVersaoQrCode v);

QString FinNFeToStr(TFinalidadeNFe v);
TFinalidadeNFe StrToFinNFe(bool& ok, const QString& s);
QString DestinoOperacaoToStr(TDestinoOperacao v);
TDestinoOperacao StrToDestinoOperacao(bool& ok, const QString& s);
QString ConsumidorFinalToStr(TConsumidorFinal v);
TConsumidorFinal StrToConsumidorFinal(bool& ok, const QString& s);
QString PresencaCompradorToStr(TPresencaComprador v);
TPresencaComprador StrToPresencaComprador(bool& ok, const QString& s);
QString indIntermedToStr(TindIntermed v);
TindIntermed StrToindIntermed(bool& ok, const QString& s);
QString CRTToStr(TCRT v);
TCRT StrToCRT(bool& ok, const QString& s);
QString ECFModRefToStr(TECFModRef v);
TECFModRef StrToECFModRef(bool& ok, const QString& s);
QString indProcToStr(TIndicadorProcesso v);
QString indProcToDescrStr(TIndicadorProcesso v);
TIndicadorProcesso StrToindProc(bool& ok, const QString& s);
QString tpAtoToStr(TtpAto v);
TtpAto StrTotpAto(bool& ok, const QString& s);
QString TipoAutorToStr(TTipoAutor v);
TTipoAutor StrToTipoAutor(bool& ok, const QString& s);
QString AutorizacaoToStr(TAutorizacao v);
TAutorizacao StrToAutorizacao(bool& ok, const QString& s);
QString tpMotivoToStr(TtpMotivo v);
TtpMotivo StrTotpMotivo(bool& ok, const QString& s);
QString IndOperacaoToStr(TIndOperacao v);
TIndOperacao StrToIndOperacao(bool& ok, const QString& s);

QString IndpagToStr(TIndicadorPagamento v);
// Raises "Valor string inválido para TIndicadorPagamento: <texto>".
TIndicadorPagamento StrToIndpag(const QString& s);

// Service name, the key of the service-address table; empty for the URL layouts.
QString LayOutToServico(TLayOut v);
// "RecepcaoEvento" gives LayNFeCCe, the first of its three layouts.
TLayOut ServicoToLayOut(bool& ok, const QString& s);
TSchemaNFe LayOutToSchema(TLayOut v);
// Base name of the schema file: the identifier without "sch" ("consSitNFe").
QString SchemaNFeToStr(TSchemaNFe v);
// Base name of an event schema ("e110111"); empty for the other schemas.
QString SchemaEventoToStr(TSchemaNFe v);

// The event codes an NF-e may carry; an unknown code gives teNaoMapeado
// with the flag false. Registered for the kind "NFe".
TKacTipoEvento StrToTpEventoNFe(bool& ok, const QString& codigo);

// 100, 120 and 150: the answer confirms an authorised document.
bool CstatAutorizacaoConfirmada(int cStat);

} // namespace Kestro::PDV::Fiscal::NFe
