/*
 * Converts the coded fields of fiscal documents between enumerations and the text carried in XML.
 * Most pairs of functions are generated by macros over constant tables indexed by enumerator
 * ordinal, so table order and enumeration order must agree. Event codes are read differently: a
 * mutex-protected registry maps a document name to a resolver function, because one code can
 * belong to several events. Schema names have their own parser, and the functions ending in Legado
 * give separate written forms for a few types.
 */
#include "nfce/document/ConversaoDFe.h"

#include <mutex>
#include <vector>

#include "nfce/document/ConversaoBase.h"
#include "nfce/document/ConversaoNFe.h"

namespace Kestro::PDV::Fiscal::NFe {

// Both values go into one arg call, so a "%1" or "%2" inside the offending text is not itself
// replaced.
void ErroValorInvalido(const char* tipo, const QString& texto) {
    throw EKacException(QStringLiteral("Valor string inválido para %1: %2").arg(QString::fromUtf8(tipo), texto));
}

namespace {

// In every table below, the position of a code is the ordinal of its enumerator. A new enumerator
// needs its code inserted at the same place, or each later value shifts to its neighbour's code. A
// forgotten entry still compiles: std::array fills the tail with null pointers, which convert to
// empty text.
constexpr TTabelaConversao<TKacTipoImpressao, 7> tTKacTipoImpressao{"TKacTipoImpressao",
    {"0", "1", "2", "3", "4", "5", "6"}};
constexpr TTabelaConversao<TKacTipoEmissao, 9> tTKacTipoEmissao{"TKacTipoEmissao",
    {"1", "2", "3", "4", "5", "6", "7", "8", "9"}};
constexpr TTabelaConversao<TKacTipoAmbiente, 2> tTKacTipoAmbiente{"TKacTipoAmbiente", {"1", "2"}};
constexpr TTabelaConversao<TKacProcessoEmissao, 5> tTKacProcessoEmissao{"TKacProcessoEmissao",
    {"0", "1", "2", "3", "4"}};
constexpr TTabelaConversao<TModal, 6> tTModal{"TModal", {"01", "02", "03", "04", "05", "06"}};
// The empty first entry makes an absent value readable: empty text gives ordinal 0 with the flag
// true. In tables without such an entry, empty text counts as unknown. Note also that "1" comes
// before "0", so the ordinal is not the number in the code.
constexpr TTabelaConversao<TIndicadorEx, 3> tTIndicadorEx{"TIndicadorEx", {"", "1", "0"}};
constexpr TTabelaConversao<TSituacaoDFe, 4> tTSituacaoDFe{"TSituacaoDFe", {"1", "2", "3", "4"}};
constexpr TTabelaConversao<TTipoNFe, 2> tTTipoNFe{"TTipoNFe", {"0", "1"}};
// The empty code sits last here, which lets "0" to "9" coincide with their ordinals. Unknown text
// still falls back to ordinal 0, the value written as "0", so the flag has to be checked.
constexpr TTabelaConversao<TOrigemMercadoria, 11> tTOrigemMercadoria{"TOrigemMercadoria",
    {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", ""}};
constexpr TTabelaConversao<TCSOSNIcms, 11> tTCSOSNIcms{"TCSOSNIcms",
    {"", "101", "102", "103", "201", "202", "203", "300", "400", "500", "900"}};
constexpr TTabelaConversao<TtpIntegra, 3> tTtpIntegra{"TtpIntegra", {"", "1", "2"}};
// "9" is at ordinal 2, so a code must go through the table and cannot simply be cast to the
// enumeration.
constexpr TTabelaConversao<TindIEDest, 3> tTindIEDest{"TindIEDest", {"1", "2", "9"}};
// "0" comes last, at ordinal 6, after "1" to "6".
constexpr TTabelaConversao<TRegTribISSQN, 7> tTRegTribISSQN{"TRegTribISSQN",
    {"1", "2", "3", "4", "5", "6", "0"}};
constexpr TTabelaConversao<TindIncentivo, 2> tTindIncentivo{"TindIncentivo", {"1", "2"}};
constexpr TTabelaConversao<TtpNFDebito, 10> tTtpNFDebito{"TtpNFDebito",
    {"", "01", "02", "03", "04", "05", "06", "07", "08", "09"}};
constexpr TTabelaConversao<TtpNFCredito, 7> tTtpNFCredito{"TtpNFCredito",
    {"", "01", "02", "03", "04", "05", "06"}};
constexpr TTabelaConversao<TtpEnteGov, 7> tTtpEnteGov{"TtpEnteGov", {"", "1", "2", "3", "4", "5", "6"}};
constexpr TTabelaConversao<TtpOperGov, 5> tTtpOperGov{"TtpOperGov", {"", "1", "2", "3", "4"}};
// Leading zeros are part of the code, since reading compares text: "010" matches and "10" does
// not.
constexpr TTabelaConversao<TCSTIBSCBS, 19> tTCSTIBSCBS{"TCSTIBSCBS",
    {"", "000", "010", "011", "200", "220", "221", "222", "400", "410", "510", "515", "550", "620", "800",
     "810", "811", "820", "830"}};
constexpr TTabelaConversao<TIndAceitacao, 2> tTIndAceitacao{"TIndAceitacao", {"0", "1"}};
constexpr TTabelaConversao<TTpCredPresIBSZFM, 6> tTTpCredPresIBSZFM{"TTpCredPresIBSZFM",
    {"", "0", "1", "2", "3", "4"}};
constexpr TTabelaConversao<TtpALCZFMCBS, 2> tTtpALCZFMCBS{"TtpALCZFMCBS", {"1", "2"}};
constexpr TTabelaConversao<TtpRegimeIBSCBS, 5> tTtpRegimeIBSCBS{"TtpRegimeIBSCBS", {"", "1", "2", "3", "4"}};
constexpr TTabelaConversao<TindRefPerda, 4> tTindRefPerda{"TindRefPerda", {"", "1", "2", "3"}};

// ICMS needs one table for writing and one for reading, because several enumerators share a
// written code. Ordinals 2 and 17 are both written as "10", and likewise 14, 15 and 18 are all
// written as "90".
constexpr TTabelaConversao<TCSTIcms, 35> tCSTIcmsEscrita{
    "TCSTIcms", {"", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90",
                 "90", "SN", "10", "90", "41", "60", "02", "15", "53", "61", "01", "12", "13", "14", "21",
                 "72", "73", "74", "20", "IP"}};
// Here each enumerator has its own text, so the variants can be told apart: "10part" gives ordinal
// 17 and "10" gives ordinal 2. A variant written with the other table therefore does not come back
// as itself: ordinal 17 is written as "10" and reads back as ordinal 2. Both tables must be
// extended together.
constexpr TTabelaConversao<TCSTIcms, 35> tCSTIcmsLeitura{
    "TCSTIcms", {"", "00", "10", "20", "30", "40", "41", "45", "50", "51", "60", "70", "80", "81", "90",
                 "91", "SN", "10part", "90part", "41rep", "60rep", "02", "15", "53", "61", "01", "12",
                 "13", "14", "21", "72", "73", "74", "20part", "IP"}};

// One list serves PIS and COFINS, so their enumerations must keep the same order. It is a macro
// because each table needs it as a braced initialiser. The empty code is last, at ordinal 33, and
// unknown text falls back to "01" with the flag false.
#define CODIGOS_PIS_COFINS                                                                                   \
    {"01", "02", "03", "04", "05", "06", "07", "08", "09", "49", "50", "51", "52", "53", "54", "55", "56", \
     "60", "61", "62", "63", "64", "65", "66", "67", "70", "71", "72", "73", "74", "75", "98", "99", ""}
constexpr TTabelaConversao<TCSTPis, 34> tTCSTPis{"TCSTPIS", CODIGOS_PIS_COFINS};
constexpr TTabelaConversao<TCSTCofins, 34> tTCSTCofins{"TCSTCofins", CODIGOS_PIS_COFINS};
#undef CODIGOS_PIS_COFINS

constexpr TTabelaConversao<TcCredPres, 14> tTcCredPres{
    "TcCredPres", {"", "01", "02", "03", "04", "05", "06", "07", "08", "09", "10", "11", "12", "13"}};

// Indexed by the event's ordinal, in parallel with kNomesEvento. Some codes appear more than once:
// "110112" stands at ordinal 7 (Encerramento) and at ordinal 53 (CancelamentoPorSubstituicao).
// Writing is therefore unambiguous, but a search of this table by code would not be, and
// StrToTpEventoDFe asks for the document name instead.
constexpr std::array<const char*, 99> kCodigosEvento{
    "-99999", "110110", "110111", "210200", "210210", "210220", "210240", "110112", "110113", "110114",
    "110160", "310620", "510620", "110140", "610600", "610501", "610550", "610601", "610611", "990900",
    "111500", "111501", "111502", "111503", "411500", "411501", "411502", "411503", "610500", "990910",
    "000000", "610610", "610110", "110170", "310610", "110115", "310611", "610614", "610510", "610514",
    "610554", "610615", "790700", "240130", "240131", "240140", "240150", "240160", "240170", "440130",
    "440140", "440150", "440160", "110112", "110116", "110180", "110181", "110115", "240140", "240150",
    "240170", "110116", "110117", "310112", "110130", "110131", "110150", "610130", "610131", "110117",
    "110118", "610111", "110190", "110191", "110192", "110193", "110750", "110751", "510630", "110001",
    "112110", "112120", "112130", "112140", "211110", "211120", "211124", "211128", "211130", "211140",
    "211150", "212110", "212120", "112150", "110300", "110301", "211310", "112320", "211111",
};
// Must have the same length and order as kCodigosEvento; an entry added to only one of them would
// pair later events with the wrong name.
constexpr std::array<const char*, 99> kNomesEvento{
    "NaoMapeado", "CCe", "Cancelamento", "ManifDestConfirmacao", "ManifDestCiencia",
    "ManifDestDesconhecimento", "ManifDestOperNaoRealizada", "Encerramento", "EPEC", "InclusaoCondutor",
    "MultiModal", "RegistroPassagem", "RegistroPassagemBRId", "EPECNFe", "RegistroCTe",
    "RegistroPassagemNFeCancelado", "RegistroPassagemNFeRFID", "CTeCancelado", "MDFeCancelado",
    "VistoriaSuframa", "PedProrrog1", "PedProrrog2", "CanPedProrrog1", "CanPedProrrog2", "EventoFiscoPP1",
    "EventoFiscoPP2", "EventoFiscoCPP1", "EventoFiscoCPP2", "RegistroPassagemNFe", "ConfInternalizacao",
    "CTeAutorizado", "MDFeAutorizado", "PrestDesacordo", "GTV", "MDFeAutorizado2", "NaoEmbarque",
    "MDFeCancelado2", "MDFeAutorizadoComCTe", "RegPasNfeProMDFe", "RegPasNfeProMDFeCte",
    "RegPasAutMDFeComCte", "CancelamentoMDFeAutComCTe", "AverbacaoExportacao", "AutCteComplementar",
    "CancCteComplementar", "CTeSubstituicao", "CTeAnulacao", "LiberacaoEPEC", "LiberacaoPrazoCanc",
    "AutorizadoRedespacho", "AutorizadoRedespIntermed", "AutorizadoSubcontratacao",
    "AutorizadoServMultimodal", "CancelamentoPorSubstituicao", "AlteracaoPoltrona", "ComprEntrega",
    "CancComprEntrega", "InclusaoDFe", "AutorizadoSubstituicao", "AutorizadoAjuste",
    "LiberacaoPrazoCancelado", "PagamentoOperacao", "ExcessoBagagem", "EncerramentoFisco", "ComprEntregaNFe",
    "CancComprEntregaNFe", "AtorInteressadoNFe", "ComprEntregaCTe", "CancComprEntregaCTe", "ConfirmaServMDFe",
    "AlteracaoPagtoServMDFe", "CancPrestDesacordo", "InsucessoEntregaCTe", "CancInsucessoEntregaCTe",
    "InsucessoEntregaNFe", "CancInsucessoEntregaNFe", "ConcFinanceira", "CancConcFinanceira",
    "RegistroPassagemMDFe", "CancGenerico", "PagIntegLibCredPresAdq", "ImporALCZFM",
    "PerecPerdaRouboFurtoTranspContratFornec", "FornecNaoRealizPagAntec", "SolicApropCredPres",
    "DestItemConsPessoal", "PerecPerdaRouboFurtoTranspContratAqu", "AceiteDebitoApuracaoNotaCredito",
    "ImobilizacaoItem", "SolicApropCredCombustivel", "SolicApropCredBensServicos",
    "ManifPedTransfCredIBSSucessao", "ManifPedTransfCredCBSSucessao", "AtualizacaoDataPrevisaoEntrega",
    "VinculoPagamento", "CancVinculoPgto", "ApropCredIndNFeABI", "DesfazAlienacNFeABI",
    "SolicEstornoApropCredPres",
};

} // namespace

// Produces three functions per type: one that writes, one that reads and reports through a flag,
// and one that reads and raises EKacException on unknown text.
#define CONVERSAO_TABELA(Tipo, Tabela, NomeToStr, NomeStrTo)                         \
    QString NomeToStr(Tipo v) { return Tabela.ToStr(v); }                             \
    Tipo NomeStrTo(bool& ok, const QString& s) { return Tabela.StrTo(ok, s); }        \
    Tipo NomeStrTo(const QString& s) { return Tabela.StrTo(s); }
// Leaves out the flag form, so for these types reading an unknown code always ends in an
// exception.
#define CONVERSAO_TABELA_ESTRITA(Tipo, Tabela, NomeToStr, NomeStrTo)                  \
    QString NomeToStr(Tipo v) { return Tabela.ToStr(v); }                             \
    Tipo NomeStrTo(const QString& s) { return Tabela.StrTo(s); }

// The function names are spelled out in full in this list, so a text search for a conversion
// function leads here and not to a separate body.
CONVERSAO_TABELA(TKacTipoImpressao, tTKacTipoImpressao, TipoImpressaoToStr, StrToTipoImpressao)
CONVERSAO_TABELA(TKacTipoEmissao, tTKacTipoEmissao, TipoEmissaoToStr, StrToTipoEmissao)
CONVERSAO_TABELA(TKacTipoAmbiente, tTKacTipoAmbiente, TipoAmbienteToStr, StrToTipoAmbiente)
CONVERSAO_TABELA(TKacProcessoEmissao, tTKacProcessoEmissao, ProcessoEmissaoToStr, StrToProcessoEmissao)
CONVERSAO_TABELA(TIndicadorEx, tTIndicadorEx, IndicadorExToStr, StrToIndicadorEx)
CONVERSAO_TABELA(TTipoNFe, tTTipoNFe, tpNFToStr, StrTotpNF)
CONVERSAO_TABELA(TOrigemMercadoria, tTOrigemMercadoria, OrigToStr, StrToOrig)
CONVERSAO_TABELA(TCSOSNIcms, tTCSOSNIcms, CSOSNIcmsToStr, StrToCSOSNIcms)
CONVERSAO_TABELA(TCSTPis, tTCSTPis, CSTPISToStr, StrToCSTPIS)
CONVERSAO_TABELA(TCSTCofins, tTCSTCofins, CSTCOFINSToStr, StrToCSTCOFINS)
CONVERSAO_TABELA(TtpIntegra, tTtpIntegra, tpIntegraToStr, StrTotpIntegra)
CONVERSAO_TABELA(TindIEDest, tTindIEDest, indIEDestToStr, StrToindIEDest)
CONVERSAO_TABELA(TRegTribISSQN, tTRegTribISSQN, RegTribISSQNToStr, StrToRegTribISSQN)
CONVERSAO_TABELA(TindIncentivo, tTindIncentivo, indIncentivoToStr, StrToindIncentivo)
CONVERSAO_TABELA_ESTRITA(TtpNFDebito, tTtpNFDebito, tpNFDebitoToStr, StrTotpNFDebito)
CONVERSAO_TABELA_ESTRITA(TtpNFCredito, tTtpNFCredito, tpNFCreditoToStr, StrTotpNFCredito)
CONVERSAO_TABELA(TtpEnteGov, tTtpEnteGov, tpEnteGovToStr, StrTotpEnteGov)
CONVERSAO_TABELA(TtpOperGov, tTtpOperGov, tpOperGovToStr, StrTotpOperGov)
CONVERSAO_TABELA(TCSTIBSCBS, tTCSTIBSCBS, CSTIBSCBSToStr, StrToCSTIBSCBS)
CONVERSAO_TABELA(TcCredPres, tTcCredPres, cCredPresToStr, StrTocCredPres)
CONVERSAO_TABELA(TIndAceitacao, tTIndAceitacao, IndAceitacaoToStr, StrToIndAceitacao)
CONVERSAO_TABELA_ESTRITA(TTpCredPresIBSZFM, tTTpCredPresIBSZFM, tpCredPresIBSZFMToStr, StrTotpCredPresIBSZFM)
CONVERSAO_TABELA(TtpALCZFMCBS, tTtpALCZFMCBS, tpALCZFMCBSToStr, StrTotpALCZFMCBS)
CONVERSAO_TABELA_ESTRITA(TtpRegimeIBSCBS, tTtpRegimeIBSCBS, tpRegimeIBSCBSToStr, StrTotpRegimeIBSCBS)
CONVERSAO_TABELA_ESTRITA(TindRefPerda, tTindRefPerda, indRefPerdaToStr, StrToindRefPerda)
#undef CONVERSAO_TABELA
#undef CONVERSAO_TABELA_ESTRITA

TModal StrToModal(bool& ok, const QString& s) { return tTModal.StrTo(ok, s); }
// TModal and TSituacaoDFe are converted in the reading direction only, so they are written out by
// hand instead of through the macros, which would also create a writer.
TModal StrToModal(const QString& s) { return tTModal.StrTo(s); }
TSituacaoDFe StrToSituacaoDFe(bool& ok, const QString& s) { return tTSituacaoDFe.StrTo(ok, s); }
TSituacaoDFe StrToSituacaoDFe(const QString& s) { return tTSituacaoDFe.StrTo(s); }

// Writes with one table while both readers below use the other; swapping them would put texts such
// as "10part" into the output.
QString CSTICMSToStr(TCSTIcms v) { return tCSTIcmsEscrita.ToStr(v); }
TCSTIcms StrToCSTICMS(bool& ok, const QString& s) { return tCSTIcmsLeitura.StrTo(ok, s); }
TCSTIcms StrToCSTICMS(const QString& s) { return tCSTIcmsLeitura.StrTo(s); }

// Returns the code of the group a CSOSN belongs to, not its own: 300 gives "102" here, while
// CSOSNIcmsToStr gives "300". The same goes for 203, which gives "202".
QString CSOSNIcmsToStrTagSN(TCSOSNIcms v) {
    switch (v) {
    case csosn101: return QStringLiteral("101");
    case csosn102:
    case csosn103:
    case csosn300:
    case csosn400: return QStringLiteral("102");
    case csosn201: return QStringLiteral("201");
    case csosn202:
    case csosn203: return QStringLiteral("202");
    case csosn500: return QStringLiteral("500");
    case csosn900: return QStringLiteral("900");
    // The empty value leaves the switch and gives empty text. With no default branch, a compiler
    // that checks switches over enumerations can point out a new enumerator that was not placed in
    // a group.
    case csosnVazio: break;
    }
    return {};
}

QString TpEventoToStr(TKacTipoEvento v) {
    // A negative value becomes a very large unsigned one, so the single comparison below covers
    // both ends of the range. Values outside give empty text, whereas the first entry gives
    // "-99999".
    const auto i = std::size_t(v);
    return i < kCodigosEvento.size() ? QString::fromLatin1(kCodigosEvento[i]) : QString();
}

QString TpEventoToDescStr(TKacTipoEvento v) {
    const auto i = std::size_t(v);
    return i < kNomesEvento.size() ? QString::fromLatin1(kNomesEvento[i]) : QString();
}

namespace {
// Trava guards Itens, and both functions that touch the list take it first. The constructor enters
// the NF-e resolver, so that document works without any registration.
struct TRegistroEventos {
    std::mutex Trava;
    std::vector<TStrToTpEventoDFe> Itens;
    // Stored in capitals because registration and lookup both turn the requested name into
    // capitals before comparing.
    TRegistroEventos() { Itens.push_back({&StrToTpEventoNFe, QStringLiteral("NFE")}); }
};

TRegistroEventos& RegistroEventos() {
    // A local static is created on the first call, so a registration made while other static
    // objects are still being initialised finds the registry ready.
    static TRegistroEventos registro;
    return registro;
}
} // namespace

// The first registration of a name wins and later ones are ignored without notice, so the built-in
// "NFE" resolver cannot be replaced. Letter case does not make a different name. Search and
// insertion happen under one lock, which keeps two threads from adding the same name twice.
void RegistrarStrToTpEventoDFe(TStrToTpEvento resolver, const QString& nomeDFe) {
    const QString nome = nomeDFe.toUpper();
    auto& r = RegistroEventos();
    std::lock_guard trava(r.Trava);
    for (const auto& item : r.Itens)
        if (item.NomeDFe == nome)
            return;
    r.Itens.push_back({resolver, nome});
}

TKacTipoEvento StrToTpEventoDFe(bool& ok, const QString& codigo, const QString& nomeDFe) {
    const QString nome = nomeDFe.toUpper();
    // The matching functions are copied under the lock and called after it is released. A resolver
    // may then use the registry itself; with the lock still held, that would block on a mutex that
    // is not recursive.
    std::vector<TStrToTpEvento> resolvedores;
    {
        auto& r = RegistroEventos();
        std::lock_guard trava(r.Trava);
        for (const auto& item : r.Itens)
            if (item.NomeDFe == nome && item.StrToTpEvento)
                resolvedores.push_back(item.StrToTpEvento);
    }
    // The result when no resolver matches the document name. Names are unique in the registry, so
    // the loop below runs at most once.
    TKacTipoEvento resultado = teNaoMapeado;
    for (auto resolver : resolvedores)
        resultado = resolver(ok, codigo);
    return resultado;
}

namespace {
// The position of a name is cast to TSchemaDFe, so the order must follow that enumeration.
constexpr std::array<const char*, 16> kNomesSchemaDFe{
    "schresNFe",  "schresEvento",     "schprocNFe", "schprocEventoNFe", "schresCTe",  "schprocCTe",
    "schprocCTeOS", "schprocEventoCTe", "schresMDFe", "schprocMDFe",      "schprocEventoMDFe",
    "schresBPe",  "schprocBPe",       "schprocEventoBPe", "schprocGTVe", "schprocCTeSimp"};
} // namespace

// Accepts a schema file name as well as a bare schema name. "procNFe_v4.00.xsd" is cut at the
// first underscore to "procNFe", gains the prefix to become "schprocNFe", and matches index 2.
TSchemaDFe StrToSchemaDFe(const QString& s) {
    QString nome = s;
    const auto sub = nome.indexOf(u'_');
    if (sub >= 0)
        nome = nome.left(sub);
    if (!nome.startsWith(u"sch"))
        nome.prepend(u"sch");
    for (std::size_t i = 0; i < kNomesSchemaDFe.size(); ++i)
        if (QString::compare(nome, QString::fromLatin1(kNomesSchemaDFe[i]), Qt::CaseInsensitive) == 0)
            return static_cast<TSchemaDFe>(i);
    // The message quotes the name after cutting and prefixing, not the text received; empty input
    // is reported as "sch".
    throw EKacException(QStringLiteral("\"%1\" não é um valor TSchemaDFe válido.").arg(nome));
}

// Pairs each code with a named enumerator instead of relying on ordinals, so it does not depend on
// the order of the enumeration. A value missing from the list gives empty text.
QString TpEmisToStrLegado(TKacTipoEmissao v) {
    static constexpr std::array<const char*, 9> codigos{"1", "2", "3", "4", "5", "6", "7", "8", "9"};
    static constexpr std::array<TKacTipoEmissao, 9> valores{teNormal, teContingencia, teSCAN,  teDPEC,   teFSDA,
                                                            teSVCAN,  teSVCRS,        teSVCSP, teOffLine};
    return EnumeradoToStr<TKacTipoEmissao>(v, codigos, valores);
}

// Works by the same pairing as TpEmisToStrLegado; both arrays must stay equally long, since pairs
// beyond the shorter one are ignored.
QString TpAmbToStrLegado(TKacTipoAmbiente v) {
    static constexpr std::array<const char*, 2> codigos{"1", "2"};
    static constexpr std::array<TKacTipoAmbiente, 2> valores{taProducao, taHomologacao};
    return EnumeradoToStr<TKacTipoAmbiente>(v, codigos, valores);
}

// The events listed give an empty description, although TpEventoToDescStr has a name for them. Any
// other event, including one added later, falls through to that function, so a new event that must
// stay blank here has to be listed.
QString TpEventoToDescStrLegado(TKacTipoEvento v) {
    switch (v) {
    case teComprEntrega:
    case teCancComprEntrega:
    case teInclusaoDFe:
    case teAutorizadoSubstituicao:
    case teAutorizadoAjuste:
    case teLiberacaoPrazoCancelado:
    case tePagamentoOperacao:
    case teConfirmaServMDFe:
    case teAlteracaoPagtoServMDFe:
    case teInsucessoEntregaNFe:
    case teCancInsucessoEntregaNFe:
    case teApropCredIndNFeABI:
    case teDesfazAlienacNFeABI:
    case teSolicEstornoApropCredPres: return {};
    default: return TpEventoToDescStr(v);
    }
}

} // namespace Kestro::PDV::Fiscal::NFe
