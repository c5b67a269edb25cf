#include "nfce/document/ConversaoNFe.h"

#include <cmath>

#include "nfce/document/ConversaoBase.h"

namespace Kestro::PDV::Fiscal::NFe {

namespace {

constexpr TListaConversao<TModeloDF, 2> lTModeloDF{
    {"55", "65"},
    {moNFe, moNFCe}};
constexpr TListaConversao<TVersaoDF, 4> lTVersaoDF{
    {"2.00", "3.00", "3.10", "4.00"},
    {ve200, ve300, ve310, ve400}};
constexpr TListaConversao<TVersaoQrCode, 4> lTVersaoQrCode{
    {"0", "1", "2", "3"},
    {veqr000, veqr100, veqr200, veqr300}};
constexpr TListaConversao<TFinalidadeNFe, 6> lTFinalidadeNFe{
    {"1", "2", "3", "4", "5", "6"},
    {fnNormal, fnComplementar, fnAjuste, fnDevolucao, fnCredito, fnDebito}};
constexpr TListaConversao<TDestinoOperacao, 3> lTDestinoOperacao{
    {"1", "2", "3"},
    {doInterna, doInterestadual, doExterior}};
constexpr TListaConversao<TConsumidorFinal, 2> lTConsumidorFinal{
    {"0", "1"},
    {cfNao, cfConsumidorFinal}};
constexpr TListaConversao<TPresencaComprador, 7> lTPresencaComprador{
    {"0", "1", "2", "3", "4", "5", "9"},
    {pcNao, pcPresencial, pcInternet, pcTeleatendimento, pcEntregaDomicilio, pcPresencialForaEstabelecimento, pcOutros}};
constexpr TListaConversao<TindIntermed, 3> lTindIntermed{
    {"", "0", "1"},
    {iiSemOperacao, iiOperacaoSemIntermediador, iiOperacaoComIntermediador}};
constexpr TListaConversao<TCRT, 5> lTCRT{
    {"", "1", "2", "3", "4"},
    {crtRegimeNormal, crtSimplesNacional, crtSimplesExcessoReceita, crtRegimeNormal, crtMEI}};
constexpr TListaConversao<TECFModRef, 4> lTECFModRef{
    {"", "2B", "2C", "2D"},
    {ECFModRefVazio, ECFModRef2B, ECFModRef2C, ECFModRef2D}};
constexpr TListaConversao<TIndicadorProcesso, 6> lTIndicadorProcesso{
    {"0", "1", "2", "3", "4", "9"},
    {ipSEFAZ, ipJusticaFederal, ipJusticaEstadual, ipSecexRFB, ipCONFAZ, ipOutros}};
constexpr TListaConversao<TtpAto, 6> lTtpAto{
    {"", "08", "10", "12", "14", "15"},
    {taNenhum, taTermoAcordo, taRegimeEspecial, taAutorizacaoEspecifica, taAjusteSNIEF, taConvenioICMS}};
constexpr TListaConversao<TTipoAutor, 7> lTTipoAutor{
    {"1", "2", "3", "5", "6", "9", "8"},
    {taEmpresaEmitente, taEmpresaDestinataria, taEmpresa, taFisco, taRFB, taOutros, taEmpresaSucessora}};
constexpr TListaConversao<TAutorizacao, 3> lTAutorizacao{
    {"0", "1", ""},
    {taNaoPermite, taPermite, taNaoInformar}};
constexpr TListaConversao<TtpMotivo, 4> lTtpMotivo{
    {"1", "2", "3", "4"},
    {tmNaoEncontrado, tmRecusa, tmInexistente, tmOutro}};
constexpr TListaConversao<TIndOperacao, 3> lTIndOperacao{
    {"1", "2", "3"},
    {ioConsultaCSC, ioNovoCSC, ioRevogaCSC}};

constexpr TListaConversao<TLayOut, 19> lServicos{
    {
     "NfeRecepcao", "NfeRetRecepcao", "NfeCancelamento", "NfeInutilizacao", "NfeConsultaProtocolo",
     "NfeStatusServico", "NfeConsultaCadastro", "RecepcaoEvento", "RecepcaoEvento", "RecepcaoEvento",
     "NfeConsultaDest", "NfeDownloadNF", "NfeAutorizacao", "NfeRetAutorizacao", "AdministrarCSCNFCe",
     "NFeDistribuicaoDFe", "EventoEPEC", "NFCeListagemChaves", "NFCeDownloadXML"},
    {
     LayNfeRecepcao, LayNfeRetRecepcao, LayNfeCancelamento, LayNfeInutilizacao, LayNfeConsulta,
     LayNfeStatusServico, LayNfeCadastro, LayNFeCCe, LayNFeEvento, LayNFeEventoAN, LayNFeConsNFeDest,
     LayNFeDownloadNFe, LayNfeAutorizacao, LayNfeRetAutorizacao, LayAdministrarCSCNFCe, LayDistDFeInt,
     LayNFCeEPEC, LayNFCeListagemChaves, LayNFCeDownloadXML}};

constexpr std::array<const char*, 53> kNomesSchemaNFe{
    "schErro", "schNfe", "schcancNFe", "schInutNFe", "schEnvCCe", "schEnvEventoCancNFe",
    "schEnvConfRecebto", "schEnvEPEC", "schconsReciNFe", "schconsSitNFe", "schconsStatServ", "schconsCad",
    "schenvEvento", "schconsNFeDest", "schdownloadNFe", "schretEnviNFe", "schadmCscNFCe", "schdistDFeInt",
    "scheventoEPEC", "schCancSubst", "schPedProrrog1", "schPedProrrog2", "schCanPedProrrog1",
    "schCanPedProrrog2", "schManifDestConfirmacao", "schManifDestCiencia", "schManifDestDesconhecimento",
    "schManifDestOperNaoRealizada", "schCompEntrega", "schCancCompEntrega", "schAtorInteressadoNFe",
    "schInsucessoEntregaNFe", "schCancInsucessoEntregaNFe", "schConcFinanceira", "schCancConcFinanceira",
    "schCancGenerico", "schPagIntegLibCredPresAdq", "schImporALCZFM",
    "schPerecPerdaRouboFurtoTranspContratFornec", "schFornecNaoRealizPagAntec", "schSolicApropCredPres",
    "schDestItemConsPessoal", "schPerecPerdaRouboFurtoTranspContratAqu",
    "schAceiteDebitoApuracaoNotaCredito", "schImobilizacaoItem", "schSolicApropCredCombustivel",
    "schSolicApropCredBensServicos", "schManifPedTransfCredIBSSucessao",
    "schManifPedTransfCredCBSSucessao", "schAtualizacaoDataPrevisaoEntrega", "schevVincPgto",
    "schnfceListagemChaves", "schnfceDownloadXML"};

constexpr TListaConversao<TSchemaNFe, 35> lSchemasEvento{
    {
     "e110001", "e110110", "e110111", "e110112", "e110140", "e111500", "e111501", "e111502", "e111503",
     "e210200", "e210210", "e210220", "e210240", "e110130", "e110131", "e110150", "e110192", "e110193",
     "e110750", "e110751", "e112110", "e112120", "e112130", "e112140", "e211110", "e211120", "e211124",
     "e211128", "e211130", "e211140", "e211150", "e212110", "e212120", "e112150", "e110300"},
    {
     schCancGenerico, schEnvCCe, schcancNFe, schCancSubst, schEnvEPEC, schPedProrrog1, schPedProrrog2,
     schCanPedProrrog1, schCanPedProrrog2, schManifDestConfirmacao, schManifDestCiencia,
     schManifDestDesconhecimento, schManifDestOperNaoRealizada, schCompEntrega, schCancCompEntrega,
     schAtorInteressadoNFe, schInsucessoEntregaNFe, schCancInsucessoEntregaNFe, schConcFinanceira,
     schCancConcFinanceira, schPagIntegLibCredPresAdq, schImporALCZFM,
     schPerecPerdaRouboFurtoTranspContratFornec, schFornecNaoRealizPagAntec, schSolicApropCredPres,
     schDestItemConsPessoal, schPerecPerdaRouboFurtoTranspContratAqu, schAceiteDebitoApuracaoNotaCredito,
     schImobilizacaoItem, schSolicApropCredCombustivel, schSolicApropCredBensServicos,
     schManifPedTransfCredIBSSucessao, schManifPedTransfCredCBSSucessao,
     schAtualizacaoDataPrevisaoEntrega, schevVincPgto}};

constexpr TListaConversao<TKacTipoEvento, 53> lEventosNFe{
    {
     "-99999", "110110", "110111", "110112", "110140", "111500", "111501", "111502", "111503", "210200",
     "210210", "210220", "210240", "610600", "610614", "790700", "990900", "990910", "110180", "610554",
     "610510", "610615", "610610", "110130", "110131", "110150", "610130", "610131", "610601", "110192",
     "110193", "610514", "610500", "110750", "110751", "510630", "110001", "112110", "112120", "112130",
     "112140", "211110", "211120", "211124", "211128", "211130", "211140", "211150", "212110", "212120",
     "112150", "110300", "110301"},
    {
     teNaoMapeado, teCCe, teCancelamento, teCancSubst, teEPECNFe, tePedProrrog1, tePedProrrog2,
     teCanPedProrrog1, teCanPedProrrog2, teManifDestConfirmacao, teManifDestCiencia,
     teManifDestDesconhecimento, teManifDestOperNaoRealizada, teRegistroCTe, teMDFeAutorizadoComCTe,
     teAverbacaoExportacao, teVistoriaSuframa, teConfInternalizacao, teComprEntrega,
     teRegPasAutMDFeComCte, teRegPasNfeProMDFe, teCancelamentoMDFeAutComCTe, teMDFeAutorizado,
     teComprEntregaNFe, teCancComprEntregaNFe, teAtorInteressadoNFe, teComprEntregaCTe,
     teCancComprEntregaCTe, teCTeCancelado, teInsucessoEntregaNFe, teCancInsucessoEntregaNFe,
     teRegPasNfeProMDFeCte, teRegistroPassagemNFe, teConcFinanceira, teCancConcFinanceira,
     teRegistroPassagemMDFe, teCancGenerico, tePagIntegLibCredPresAdq, teImporALCZFM,
     tePerecPerdaRouboFurtoTranspContratFornec, teFornecNaoRealizPagAntec, teSolicApropCredPres,
     teDestItemConsPessoal, tePerecPerdaRouboFurtoTranspContratAqu, teAceiteDebitoApuracaoNotaCredito,
     teImobilizacaoItem, teSolicApropCredCombustivel, teSolicApropCredBensServicos,
     teManifPedTransfCredIBSSucessao, teManifPedTransfCredCBSSucessao, teAtualizacaoDataPrevisaoEntrega,
     teVinculoPgto, teCancVinculoPgto}};

constexpr TTabelaConversao<TIndicadorPagamento, 4> tIndicadorPagamento{"TIndicadorPagamento", {"0", "1", "2", ""}};

} // namespace

QString ModeloDFToStr(TModeloDF v) { return lTModeloDF.ToStr(v); }
TModeloDF StrToModeloDF(bool& ok, const QString& s) { return lTModeloDF.StrTo(ok, s); }
QString VersaoDFToStr(TVersaoDF v) { return lTVersaoDF.ToStr(v); }
QString VersaoQrCodeToStr(TVersaoQrCode v) { return lTVersaoQrCode.ToStr(v); }
QString FinNFeToStr(TFinalidadeNFe v) { return lTFinalidadeNFe.ToStr(v); }
TFinalidadeNFe StrToFinNFe(bool& ok, const QString& s) { return lTFinalidadeNFe.StrTo(ok, s); }
QString DestinoOperacaoToStr(TDestinoOperacao v) { return lTDestinoOperacao.ToStr(v); }
TDestinoOperacao StrToDestinoOperacao(bool& ok, const QString& s) { return lTDestinoOperacao.StrTo(ok, s); }
QString ConsumidorFinalToStr(TConsumidorFinal v) { return lTConsumidorFinal.ToStr(v); }
TConsumidorFinal StrToConsumidorFinal(bool& ok, const QString& s) { return lTConsumidorFinal.StrTo(ok, s); }
QString PresencaCompradorToStr(TPresencaComprador v) { return lTPresencaComprador.ToStr(v); }
TPresencaComprador StrToPresencaComprador(bool& ok, const QString& s) { return lTPresencaComprador.StrTo(ok, s); }
QString indIntermedToStr(TindIntermed v) { return lTindIntermed.ToStr(v); }
TindIntermed StrToindIntermed(bool& ok, const QString& s) { return lTindIntermed.StrTo(ok, s); }
QString CRTToStr(TCRT v) { return lTCRT.ToStr(v); }
TCRT StrToCRT(bool& ok, const QString& s) { return lTCRT.StrTo(ok, s); }
QString ECFModRefToStr(TECFModRef v) { return lTECFModRef.ToStr(v); }
TECFModRef StrToECFModRef(bool& ok, const QString& s) { return lTECFModRef.StrTo(ok, s); }
QString indProcToStr(TIndicadorProcesso v) { return lTIndicadorProcesso.ToStr(v); }
TIndicadorProcesso StrToindProc(bool& ok, const QString& s) { return lTIndicadorProcesso.StrTo(ok, s); }
QString tpAtoToStr(TtpAto v) { return lTtpAto.ToStr(v); }
TtpAto StrTotpAto(bool& ok, const QString& s) { return lTtpAto.StrTo(ok, s); }
QString TipoAutorToStr(TTipoAutor v) { return lTTipoAutor.ToStr(v); }
TTipoAutor StrToTipoAutor(bool& ok, const QString& s) { return lTTipoAutor.StrTo(ok, s); }
QString AutorizacaoToStr(TAutorizacao v) { return lTAutorizacao.ToStr(v); }
TAutorizacao StrToAutorizacao(bool& ok, const QString& s) { return lTAutorizacao.StrTo(ok, s); }
QString tpMotivoToStr(TtpMotivo v) { return lTtpMotivo.ToStr(v); }
TtpMotivo StrTotpMotivo(bool& ok, const QString& s) { return lTtpMotivo.StrTo(ok, s); }
QString IndOperacaoToStr(TIndOperacao v) { return lTIndOperacao.ToStr(v); }
TIndOperacao StrToIndOperacao(bool& ok, const QString& s) { return lTIndOperacao.StrTo(ok, s); }

QString ModeloDFToPrefixo(TModeloDF v) { return v == moNFCe ? QStringLiteral("NFCe") : QStringLiteral("NFe"); }

double VersaoDFToDbl(TVersaoDF v) {
    switch (v) {
    case ve200: return 2.0;
    case ve300: return 3.0;
    case ve310: return 3.1;
    case ve400: return 4.0;
    }
    return 0.0;
}

TVersaoDF DblToVersaoDF(bool& ok, double versao) {
    ok = true;
    if (versao == 2.0 || versao < 3.0)
        return ve200;
    if (versao >= 3.0 && versao < 3.1)
        return ve300;
    if (versao >= 3.1 && versao < 4.0)
        return ve310;
    if (versao >= 4.0)
        return ve400;
    ok = false; // not a number
    return ve310;
}

double VersaoQrCodeToDbl(TVersaoQrCode v) { return double(static_cast<int>(v)); }

QString indProcToDescrStr(TIndicadorProcesso v) {
    switch (v) {
    case ipSEFAZ: return QStringLiteral("SEFAZ");
    case ipJusticaFederal: return QStringLiteral("JUSTIÇA FEDERAL");
    case ipJusticaEstadual: return QStringLiteral("JUSTIÇA ESTADUAL");
    case ipSecexRFB: return QStringLiteral("SECEX / RFB");
    case ipCONFAZ: return QStringLiteral("CONFAZ");
    case ipOutros: return QStringLiteral("OUTROS");
    }
    return {};
}

QString IndpagToStr(TIndicadorPagamento v) { return tIndicadorPagamento.ToStr(v); }
TIndicadorPagamento StrToIndpag(const QString& s) { return tIndicadorPagamento.StrTo(s); }

QString LayOutToServico(TLayOut v) { return lServicos.ToStr(v); }

TLayOut ServicoToLayOut(bool& ok, const QString& s) {
    // Several layouts share "RecepcaoEvento": the first pair wins on reading.
    return lServicos.StrTo(ok, s);
}

TSchemaNFe LayOutToSchema(TLayOut v) {
    switch (v) {
    case LayNfeRecepcao:
    case LayNfeAutorizacao: return schNfe;
    case LayNfeRetRecepcao: return schconsReciNFe;
    case LayNfeCancelamento: return schcancNFe;
    case LayNfeInutilizacao: return schInutNFe;
    case LayNfeConsulta: return schconsSitNFe;
    case LayNfeStatusServico: return schconsStatServ;
    case LayNfeCadastro: return schconsCad;
    case LayNFeCCe:
    case LayNFeEvento:
    case LayNFeEventoAN: return schenvEvento;
    case LayNFeConsNFeDest: return schconsNFeDest;
    case LayNFeDownloadNFe: return schdownloadNFe;
    case LayNfeRetAutorizacao: return schretEnviNFe;
    case LayAdministrarCSCNFCe: return schadmCscNFCe;
    case LayDistDFeInt: return schdistDFeInt;
    case LayNFCeEPEC: return scheventoEPEC;
    case LayNFCeListagemChaves: return schnfceListagemChaves;
    case LayNFCeDownloadXML: return schnfceDownloadXML;
    case LayNFeURLQRCode:
    case LayURLConsultaNFe:
    case LayURLConsultaNFCe: return schErro;
    }
    return schErro;
}

QString SchemaNFeToStr(TSchemaNFe v) {
    const auto i = std::size_t(v);
    return i < kNomesSchemaNFe.size() ? QString::fromLatin1(kNomesSchemaNFe[i]).mid(3) : QString();
}

QString SchemaEventoToStr(TSchemaNFe v) { return lSchemasEvento.ToStr(v); }

TKacTipoEvento StrToTpEventoNFe(bool& ok, const QString& codigo) { return lEventosNFe.StrTo(ok, codigo); }

bool CstatAutorizacaoConfirmada(int cStat) { return cStat == 100 || cStat == 120 || cStat == 150; }

} // namespace Kestro::PDV::Fiscal::NFe
