/*
 * Checks the tables that turn enumerated values into the codes of the fiscal documents and back.
 * Tables that are one to one go through a generic round trip, while those with shared codes,
 * fallbacks or separate read and write forms get literal cases. Reading comes in two forms: one
 * reports through a bool passed first, the other raises EKacException with the type name and the
 * offending text. Many failed reads still return a usable-looking value, so the flag has to be
 * checked along with the value.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ConversaoNFe.h"
#include "nfce/document/ConversaoNFeItens.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// Gives UTF-8, so accented messages compare with the literals only while this source is saved as
// UTF-8.
std::string Std(const QString& s) { return s.toStdString(); }

// Every value writes a code that reads back as itself, and no two values
// share a code: catches a table that lost or shifted an entry.
template <typename E, typename ToStr, typename StrTo>
void IdaEVolta(const char* tipo, int n, ToStr toStr, StrTo strTo) {
    // Holds the codes written so far; a failed insert means two values share one.
    std::set<QString> vistos;
    for (int i = 0; i < n; ++i) {
        // Relies on the ordinals running from 0 to n - 1 without gaps. The count is given by hand,
        // so a value added to an enum is not covered until its count is raised.
        const E v = static_cast<E>(i);
        const QString codigo = toStr(v);
        EXPECT_TRUE(vistos.insert(codigo).second) << tipo << " código repetido " << Std(codigo);
        // Starts false for each value, so a reader that never sets the flag is caught.
        bool ok = false;
        EXPECT_EQ(strTo(ok, codigo), v) << tipo << " ordinal " << i << " código " << Std(codigo);
        EXPECT_TRUE(ok) << tipo << " " << Std(codigo);
    }
}

// Runs the call and returns the text of its exception, so a test can compare the whole message in
// one line. Exceptions of other types pass through and fail the test.
template <typename F>
std::string MensagemDe(F f) {
    try {
        f();
    } catch (const EKacException& e) {
        return Std(e.Mensagem());
    }
    // Reached when nothing was raised; the marker differs from the expected messages, so the
    // comparison fails visibly.
    return "<nada>";
}

// The lambdas are needed because the reading functions are overloaded, with and without the flag,
// and an overloaded name cannot be deduced as a template argument. The type is also turned into
// text for the failure messages.
#define IDA_E_VOLTA(Tipo, n, ToStr, StrTo)                                                              \
    IdaEVolta<Tipo>(#Tipo, n, [](Tipo v) { return ToStr(v); },                                        \
                    [](bool& ok, const QString& s) { return StrTo(ok, s); })

} // namespace

// The number beside each type is how many ordinals are tried, from 0 up.
TEST(ConversaoDFe, TodasAsTabelasVaoEVoltam) {
    IDA_E_VOLTA(TKacTipoImpressao, 7, TipoImpressaoToStr, StrToTipoImpressao);
    IDA_E_VOLTA(TKacTipoEmissao, 9, TipoEmissaoToStr, StrToTipoEmissao);
    IDA_E_VOLTA(TKacTipoAmbiente, 2, TipoAmbienteToStr, StrToTipoAmbiente);
    IDA_E_VOLTA(TKacProcessoEmissao, 5, ProcessoEmissaoToStr, StrToProcessoEmissao);
    IDA_E_VOLTA(TIndicadorEx, 3, IndicadorExToStr, StrToIndicadorEx);
    IDA_E_VOLTA(TTipoNFe, 2, tpNFToStr, StrTotpNF);
    IDA_E_VOLTA(TOrigemMercadoria, 11, OrigToStr, StrToOrig);
    IDA_E_VOLTA(TCSOSNIcms, 11, CSOSNIcmsToStr, StrToCSOSNIcms);
    IDA_E_VOLTA(TCSTPis, 34, CSTPISToStr, StrToCSTPIS);
    IDA_E_VOLTA(TCSTCofins, 34, CSTCOFINSToStr, StrToCSTCOFINS);
    IDA_E_VOLTA(TtpIntegra, 3, tpIntegraToStr, StrTotpIntegra);
    IDA_E_VOLTA(TindIEDest, 3, indIEDestToStr, StrToindIEDest);
    IDA_E_VOLTA(TRegTribISSQN, 7, RegTribISSQNToStr, StrToRegTribISSQN);
    IDA_E_VOLTA(TindIncentivo, 2, indIncentivoToStr, StrToindIncentivo);
    IDA_E_VOLTA(TtpEnteGov, 7, tpEnteGovToStr, StrTotpEnteGov);
    IDA_E_VOLTA(TtpOperGov, 5, tpOperGovToStr, StrTotpOperGov);
    IDA_E_VOLTA(TCSTIBSCBS, 19, CSTIBSCBSToStr, StrToCSTIBSCBS);
    IDA_E_VOLTA(TcCredPres, 14, cCredPresToStr, StrTocCredPres);
    IDA_E_VOLTA(TIndAceitacao, 2, IndAceitacaoToStr, StrToIndAceitacao);
    IDA_E_VOLTA(TtpALCZFMCBS, 2, tpALCZFMCBSToStr, StrTotpALCZFMCBS);
    // The strict-only tables read through their raising form.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(StrTotpNFDebito(tpNFDebitoToStr(TtpNFDebito(i))), TtpNFDebito(i));
    // A shared code would show here too, since one text cannot read back as two values, and an
    // unknown code raises and fails the test.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(StrTotpNFCredito(tpNFCreditoToStr(TtpNFCredito(i))), TtpNFCredito(i));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(StrTotpCredPresIBSZFM(tpCredPresIBSZFMToStr(TTpCredPresIBSZFM(i))), TTpCredPresIBSZFM(i));
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(StrTotpRegimeIBSCBS(tpRegimeIBSCBSToStr(TtpRegimeIBSCBS(i))), TtpRegimeIBSCBS(i));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(StrToindRefPerda(indRefPerdaToStr(TindRefPerda(i))), TindRefPerda(i));
}

TEST(ConversaoDFe, LeituraEstritaETextoDaFalha) {
    EXPECT_EQ(StrToTipoAmbiente(QStringLiteral("1")), taProducao);
    EXPECT_EQ(MensagemDe([] { StrToTipoAmbiente(QStringLiteral("3")); }),
              "Valor string inválido para TKacTipoAmbiente: 3");
    // Set to true first, so the false below can only come from the call.
    bool ok = true;
    StrToTipoAmbiente(ok, QStringLiteral("3"));
    EXPECT_FALSE(ok);
    ok = true;
    StrToTipoAmbiente(ok, QString());
    EXPECT_FALSE(ok);
    // The empty code is an ordinary code: it reads where a table has it.
    EXPECT_EQ(StrToCSOSNIcms(QString()), csosnVazio);
    EXPECT_EQ(StrToCSTPIS(QString()), pisVazio);
    EXPECT_EQ(MensagemDe([] { StrToindIEDest(QString()); }), "Valor string inválido para TindIEDest: ");
    EXPECT_EQ(MensagemDe([] { StrToCSTPIS(QStringLiteral("48")); }), "Valor string inválido para TCSTPIS: 48");
    EXPECT_EQ(MensagemDe([] { StrTotpNF(QStringLiteral("9")); }), "Valor string inválido para TTipoNFe: 9");
    EXPECT_EQ(MensagemDe([] { StrToindRefPerda(QStringLiteral("4")); }),
              "Valor string inválido para TindRefPerda: 4");
    // Letter case counts in tables.
    EXPECT_EQ(StrToCSTICMS(QStringLiteral("SN")), cstICMSSN);
    // Lower case is refused here, unlike in the list functions, which accept "b" for "B" or "2c"
    // for ECFModRef2C.
    EXPECT_EQ(MensagemDe([] { StrToCSTICMS(QStringLiteral("sn")); }), "Valor string inválido para TCSTIcms: sn");
    EXPECT_EQ(StrToModal(QStringLiteral("06")), mdMultimodal);
    EXPECT_EQ(StrToSituacaoDFe(QStringLiteral("4")), snEncerrado);
}

// This type cannot use the generic round trip, because several values write the same code: cst90,
// cstICMSOutraUF and cstPart90 all write "90". Reading tells them apart by longer or different
// texts, such as "91" and "90part".
TEST(ConversaoDFe, CSTIcmsTemTabelasDeEscritaELeitura) {
    // The written and the read text are kept apart; for cstPart10 they are "10" and "10part".
    struct Caso { TCSTIcms valor; const char* escrito; const char* lido; };
    const Caso casos[] = {
        {cstVazio, "", ""},           {cst00, "00", "00"},           {cst90, "90", "90"},
        {cstICMSOutraUF, "90", "91"}, {cstICMSSN, "SN", "SN"},       {cstPart10, "10", "10part"},
        {cstPart90, "90", "90part"},  {cstRep41, "41", "41rep"},     {cstRep60, "60", "60rep"},
        {cst61, "61", "61"},          {cst74, "74", "74"},           {cstPart20, "20", "20part"},
        {cstICMSPrevisto, "IP", "IP"},
    };
    for (const auto& c : casos) {
        EXPECT_EQ(Std(CSTICMSToStr(c.valor)), c.escrito) << int(c.valor);
        EXPECT_EQ(StrToCSTICMS(QString::fromLatin1(c.lido)), c.valor) << c.lido;
    }
    // A base code always reads as the plain value.
    EXPECT_EQ(StrToCSTICMS(QStringLiteral("10")), cst10);
    // Writing and reading back loses the distinction: cstICMSOutraUF goes out as "90" and returns
    // as cst90. Code that must keep the value cannot rely on the written text.
    EXPECT_EQ(StrToCSTICMS(CSTICMSToStr(cstICMSOutraUF)), cst90);
    struct CasoSN { TCSOSNIcms v; const char* grupo; };
    // Several codes share one group, so the result is a group name and not the code itself: 103,
    // 300 and 400 all give "102", and 203 gives "202". The empty value gives empty text.
    for (const auto& c : {CasoSN{csosn101, "101"}, CasoSN{csosn103, "102"}, CasoSN{csosn300, "102"},
                          CasoSN{csosn400, "102"}, CasoSN{csosn203, "202"}, CasoSN{csosn900, "900"},
                          CasoSN{csosnVazio, ""}})
        EXPECT_EQ(Std(CSOSNIcmsToStrTagSN(c.v)), c.grupo);
}

TEST(ConversaoDFe, ListasGenericas) {
    const std::array<const char*, 3> codigos{"A", "B", "C"};
    // The 7 appears twice on purpose, paired with "A" and with "C", to show which pair is used
    // when writing.
    const std::array<int, 3> valores{7, 8, 7};
    EXPECT_EQ(Std(EnumeradoToStr<int>(7, codigos, valores)), "C"); // the last pair wins
    EXPECT_EQ(Std(EnumeradoToStr<int>(9, codigos, valores)), "");
    bool ok = false;
    // Letter case is ignored here, so "b" finds "B".
    EXPECT_EQ(StrToEnumerado<int>(ok, QStringLiteral("b"), codigos, valores), 8);
    EXPECT_TRUE(ok);
    // An unknown text still returns a value from the list, 7, and only the flag tells this from a
    // real match.
    EXPECT_EQ(StrToEnumerado<int>(ok, QStringLiteral("x"), codigos, valores), 7);
    EXPECT_FALSE(ok);
}

// The meaning of an event code depends on the kind of document, so reading goes through a resolver
// registered per kind, and the kind is matched without regard to letter case.
TEST(ConversaoDFe, EventosPorTipoDeDocumento) {
    bool ok = false;
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("nfe")), teCancelamento);
    EXPECT_TRUE(ok);
    // Must be true before the call, because the check below is that it was left alone. For a kind
    // without resolver the flag says nothing, and only teNaoMapeado shows that the code was not
    // understood.
    ok = true;
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110111"), QStringLiteral("CTe")), teNaoMapeado);
    EXPECT_TRUE(ok); // untouched for a kind without resolver
    // Here the kind has a resolver but the code is unknown to it, so the flag is cleared.
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110113"), QStringLiteral("NFe")), teNaoMapeado);
    EXPECT_FALSE(ok);
    // The first registration of a kind stays.
    RegistrarStrToTpEventoDFe([](bool& f, const QString&) { f = true; return teCCe; }, QStringLiteral("nfe"));
    // Had the second registration replaced the first, this would give teCCe.
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("110112"), QStringLiteral("NFe")), teCancSubst);
    // A new kind is accepted at run time, and its resolver answers for whatever code is asked,
    // here "1". Nothing in the test removes it again.
    RegistrarStrToTpEventoDFe([](bool& f, const QString&) { f = true; return teEPEC; }, QStringLiteral("mdfe"));
    EXPECT_EQ(StrToTpEventoDFe(ok, QStringLiteral("1"), QStringLiteral("MDFe")), teEPEC);

    EXPECT_EQ(Std(TpEventoToStr(teCancSubst)), "110112");
    // The same code as teCancSubst above, which is why a code cannot be read without its kind of
    // document.
    EXPECT_EQ(Std(TpEventoToStr(teEncerramento)), "110112");
    EXPECT_EQ(Std(TpEventoToStr(teNaoMapeado)), "-99999");
    EXPECT_EQ(Std(TpEventoToStr(teSolicEstornoApropCredPres)), "211111"); // the 99th
    EXPECT_EQ(Std(TpEventoToStr(teConcFinanceira)), "110750");
    EXPECT_EQ(Std(TpEventoToDescStr(teCancelamento)), "Cancelamento");
    EXPECT_EQ(Std(TpEventoToDescStr(teCancSubst)), "CancelamentoPorSubstituicao");
    EXPECT_EQ(Std(TpEventoToDescStr(teautorizadoRedespIntermed)), "AutorizadoRedespIntermed");
    // Descriptions do not always follow the name of the value: Pgto is written out as Pagamento.
    EXPECT_EQ(Std(TpEventoToDescStr(teVinculoPgto)), "VinculoPagamento");
    EXPECT_EQ(Std(TpEventoToDescStr(teInsucessoEntregaNFe)), "InsucessoEntregaNFe");
    // The older table does not know this event and gives empty text, while the current one above
    // describes it.
    EXPECT_EQ(Std(TpEventoToDescStrLegado(teInsucessoEntregaNFe)), "");
    EXPECT_EQ(Std(TpEventoToDescStrLegado(teCancConcFinanceira)), "CancConcFinanceira");
    EXPECT_EQ(Std(TpEmisToStrLegado(teOffLine)), "9");
    EXPECT_EQ(Std(TpAmbToStrLegado(taHomologacao)), "2");
}

TEST(ConversaoDFe, SchemasPorNome) {
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("procNFe")), schprocNFe);
    // The name ends at the underscore, so version and extension do not matter.
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("resNFe_v1.01.xsd")), schresNFe);
    EXPECT_EQ(StrToSchemaDFe(QStringLiteral("PROCEVENTONFE_v1.00")), schprocEventoNFe);
    // The message shows the name as it was looked up, with "sch" in front and the version cut off.
    EXPECT_EQ(MensagemDe([] { StrToSchemaDFe(QStringLiteral("nada_v1.00")); }),
              "\"schnada\" não é um valor TSchemaDFe válido.");
}

// These lists do not raise on an unknown code: they return a default and clear the flag, as with
// "57", which gives moNFe.
TEST(ConversaoNFe, ListasDeIdentificacao) {
    bool ok = false;
    EXPECT_EQ(StrToModeloDF(ok, QStringLiteral("65")), moNFCe);
    EXPECT_TRUE(ok);
    EXPECT_EQ(StrToModeloDF(ok, QStringLiteral("57")), moNFe);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Std(ModeloDFToPrefixo(moNFCe)), "NFCe");
    EXPECT_EQ(StrToPresencaComprador(ok, QStringLiteral("9")), pcOutros);
    EXPECT_EQ(StrToPresencaComprador(ok, QStringLiteral("6")), pcNao);
    EXPECT_FALSE(ok);
    // Empty text counts as a valid answer here and leaves the flag true.
    EXPECT_EQ(StrToindIntermed(ok, QString()), iiSemOperacao);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Std(CRTToStr(crtRegimeNormal)), "3");
    EXPECT_EQ(StrToCRT(ok, QString()), crtRegimeNormal);
    EXPECT_TRUE(ok);
    // The value is the same as for empty text above; only the flag separates a missing code from a
    // wrong one.
    EXPECT_EQ(StrToCRT(ok, QStringLiteral("7")), crtRegimeNormal);
    EXPECT_FALSE(ok);
    EXPECT_EQ(Std(TipoAutorToStr(taEmpresaSucessora)), "8");
    EXPECT_EQ(Std(TipoAutorToStr(taOutros)), "9");
    EXPECT_EQ(StrToTipoAutor(ok, QStringLiteral("8")), taEmpresaSucessora);
    EXPECT_EQ(Std(AutorizacaoToStr(taNaoInformar)), "");
    EXPECT_EQ(StrToECFModRef(ok, QStringLiteral("2c")), ECFModRef2C);
    EXPECT_EQ(Std(tpAtoToStr(taConvenioICMS)), "15");
    EXPECT_EQ(Std(indProcToDescrStr(ipJusticaFederal)), "JUSTIÇA FEDERAL");
    EXPECT_EQ(Std(VersaoDFToStr(ve400)), "4.00");
    EXPECT_EQ(Std(VersaoQrCodeToStr(veqr200)), "2");
    EXPECT_EQ(Std(IndpagToStr(ipNenhum)), "");
    EXPECT_EQ(StrToIndpag(QStringLiteral("2")), ipOutras);
    EXPECT_EQ(MensagemDe([] { StrToIndpag(QStringLiteral("3")); }),
              "Valor string inválido para TIndicadorPagamento: 3");
}

// A version falls into a range: below 3 gives ve200, from 3 to below 3.1 ve300, from 3.1 to below
// 4 ve310, and 4 or more ve400. So 3.05 is still ve300 and 1 is already ve200.
TEST(ConversaoNFe, VersaoPorFaixa) {
    struct Caso { double versao; TVersaoDF esperado; };
    for (const auto& c : {Caso{1, ve200}, Caso{2, ve200}, Caso{2.99, ve200}, Caso{3, ve300}, Caso{3.05, ve300},
                          Caso{3.1, ve310}, Caso{3.99, ve310}, Caso{4, ve400}, Caso{4.1, ve400}}) {
        bool ok = false;
        EXPECT_EQ(DblToVersaoDF(ok, c.versao), c.esperado) << c.versao;
        EXPECT_TRUE(ok);
    }
    bool ok = true;
    // NaN makes every ordered comparison false, so it fits no range; the result is ve310 with the
    // flag cleared.
    EXPECT_EQ(DblToVersaoDF(ok, std::nan("")), ve310);
    EXPECT_FALSE(ok);
    EXPECT_DOUBLE_EQ(VersaoDFToDbl(ve310), 3.1);
}

TEST(ConversaoNFe, ServicosESchemas) {
    EXPECT_EQ(Std(LayOutToServico(LayNfeConsulta)), "NfeConsultaProtocolo");
    for (auto l : {LayNFeCCe, LayNFeEvento, LayNFeEventoAN})
        EXPECT_EQ(Std(LayOutToServico(l)), "RecepcaoEvento");
    // A layout that has no service gives empty text.
    EXPECT_EQ(Std(LayOutToServico(LayURLConsultaNFCe)), "");
    bool ok = false;
    // Three layouts write this service, so reading it can return just one of them, LayNFeCCe; the
    // round trip does not hold for the other two.
    EXPECT_EQ(ServicoToLayOut(ok, QStringLiteral("RecepcaoEvento")), LayNFeCCe);
    EXPECT_EQ(ServicoToLayOut(ok, QStringLiteral("NFCeDownloadXML")), LayNFCeDownloadXML);
    EXPECT_TRUE(ok);
    EXPECT_EQ(LayOutToSchema(LayNfeAutorizacao), schNfe);
    EXPECT_EQ(LayOutToSchema(LayNfeRetAutorizacao), schretEnviNFe);
    // A layout without schema gives schErro instead of raising.
    EXPECT_EQ(LayOutToSchema(LayNFeURLQRCode), schErro);
    EXPECT_EQ(Std(SchemaNFeToStr(schconsSitNFe)), "consSitNFe");
    EXPECT_EQ(Std(SchemaNFeToStr(schnfceDownloadXML)), "nfceDownloadXML"); // the last one
    EXPECT_EQ(Std(SchemaNFeToStr(LayOutToSchema(LayNfeStatusServico))), "consStatServ");
    // A schema that is not an event gives empty text; for events the result is "e" followed by the
    // event code.
    EXPECT_EQ(Std(SchemaEventoToStr(schNfe)), "");
    EXPECT_EQ(Std(SchemaEventoToStr(schevVincPgto)), "e110300");
    EXPECT_EQ(Std(SchemaEventoToStr(schcancNFe)), "e110111");
    EXPECT_EQ(StrToTpEventoNFe(ok, QStringLiteral("110112")), teCancSubst);
    EXPECT_EQ(StrToTpEventoNFe(ok, QStringLiteral("110751")), teCancConcFinanceira);
    // Returns teNaoMapeado and clears the flag, as the lookup by kind of document does.
    EXPECT_EQ(StrToTpEventoNFe(ok, QStringLiteral("110113")), teNaoMapeado);
    EXPECT_FALSE(ok);
    for (int c : {100, 120, 150})
        EXPECT_TRUE(CstatAutorizacaoConfirmada(c));
    // 101, 110 and 135 are status codes too, but they do not confirm an authorisation.
    for (int c : {0, 101, 110, 135})
        EXPECT_FALSE(CstatAutorizacaoConfirmada(c));
}

TEST(ConversaoNFeItens, PagamentosEBandeiras) {
    // Codes do not follow the ordinals: the 24 values reach up to "99" with gaps, "06" being one
    // of them.
    EXPECT_EQ(Std(FormaPagamentoToStr(fpPagamentoInstantaneoEstatico)), "20");
    EXPECT_EQ(Std(FormaPagamentoToStr(fpPagamentoPosterior)), "91");
    EXPECT_EQ(Std(FormaPagamentoToStr(fpTEFBookTransfer)), "24");
    bool ok = false;
    EXPECT_EQ(StrToFormaPagamento(ok, QStringLiteral("91")), fpPagamentoPosterior);
    EXPECT_TRUE(ok);
    // An unknown code comes back as fpDinheiro, so a caller that ignores the flag would record
    // cash.
    EXPECT_EQ(StrToFormaPagamento(ok, QStringLiteral("06")), fpDinheiro);
    EXPECT_FALSE(ok);
    for (int i = 0; i < 24; ++i) {
        const auto v = TTipoPagamento(i);
        EXPECT_EQ(StrToFormaPagamento(ok, FormaPagamentoToStr(v)), v);
        EXPECT_FALSE(FormaPagamentoToDescricao(v).isEmpty());
    }
    // The free text replaces the description only for fpOutro, and only when it is given; for
    // fpDinheiro below it is ignored.
    EXPECT_EQ(Std(FormaPagamentoToDescricao(fpOutro, QStringLiteral("Vale da casa"))), "Vale da casa");
    EXPECT_EQ(Std(FormaPagamentoToDescricao(fpOutro)), "Outro");
    EXPECT_EQ(Std(FormaPagamentoToDescricao(fpDinheiro, QStringLiteral("x"))), "Dinheiro");
    EXPECT_EQ(Std(FormaPagamentoToDescricao(fpTEFBookTransfer)), "TEF - Book Transfer");

    EXPECT_EQ(StrToBandeiraCartao(ok, QString()), bcNenhum);
    EXPECT_TRUE(ok);
    // Lies far outside the ordinals 0 to 27 tried in the loop below, so it must never index a
    // table directly, and its conversions are checked one by one.
    EXPECT_EQ(int(bcNenhum), 255);
    EXPECT_EQ(Std(BandeiraCartaoToStr(bcNenhum)), "");
    EXPECT_EQ(Std(BandeiraCartaoToStr(bcOutros)), "99");
    EXPECT_EQ(Std(BandeiraCartaoToStr(bcTicket)), "27");
    EXPECT_EQ(Std(BandeiraCartaoToDescStr(bcDinersClub)), "Diners Club");
    EXPECT_EQ(Std(BandeiraCartaoToDescStr(bcNenhum)), "");
    for (int i = 0; i < 28; ++i)
        EXPECT_EQ(StrToBandeiraCartao(ok, BandeiraCartaoToStr(TBandeiraCartao(i))), TBandeiraCartao(i));
}

// Samples the smaller lists at their edges: empty text, lower case, last entries and codes just
// past the end.
TEST(ConversaoNFeItens, ListasETabelasDosItens) {
    bool ok = false;
    EXPECT_EQ(StrToindEscala(ok, QStringLiteral("s")), ieRelevante);
    EXPECT_EQ(StrToindEscala(ok, QString()), ieNenhum);
    EXPECT_EQ(StrTomodBC(ok, QStringLiteral("3")), dbiValorOperacao);
    // One past the last code: the fallback is dbiMargemValorAgregado, and the flag must be false.
    EXPECT_EQ(StrTomodBC(ok, QStringLiteral("4")), dbiMargemValorAgregado);
    EXPECT_FALSE(ok);
    EXPECT_EQ(StrTomodBCST(ok, QString()), dbisNenhum);
    EXPECT_EQ(Std(motDesICMSToStr(mdiOlimpiadaRio2016)), "16");
    EXPECT_EQ(Std(motDesICMSToStr(mdiSolicitadoFisco)), "90");
    EXPECT_EQ(StrTomotDesICMS(ok, QString()), mdiNenhum);
    EXPECT_EQ(Std(indTotToStr(itSomaTotalNFe)), "1");
    EXPECT_EQ(Std(CSTIPIToStr(ipi55)), "55");
    EXPECT_EQ(Std(tpOPToStr(toOutros)), "0");
    EXPECT_EQ(Std(ISSQNcSitTribToStr(ISSQNcSitTribISENTA)), "I");
    EXPECT_EQ(Std(tpViaTranspToStr(tvPorReboque)), "13");
    EXPECT_EQ(Std(modFreteToStr(mfSemFrete)), "9");
    // "0" and empty text both mean ibmuNenhum, while other unknown codes such as "4" raise.
    EXPECT_EQ(StrToindBemMovelUsado(QStringLiteral("0")), ibmuNenhum);
    EXPECT_EQ(StrToindBemMovelUsado(QString()), ibmuNenhum);
    EXPECT_EQ(MensagemDe([] { StrToindBemMovelUsado(QStringLiteral("4")); }),
              "Valor string inválido para TindBemMovelUsado: 4");
    EXPECT_EQ(StrTotpIdentProd(QStringLiteral("99")), tipSemControle);
    EXPECT_EQ(Std(cAtivSNToStr(caOperacoesNaoTributaveis)), "90");
    EXPECT_EQ(StrTotpGuia(QStringLiteral("7")), tpgGuiaFlorestal);
    EXPECT_EQ(MensagemDe([] { StrTocIndOpCN(QStringLiteral("6")); }), "Valor string inválido para TcIndOpCN: 6");
}
