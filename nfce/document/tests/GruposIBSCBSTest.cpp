// The item's IBSCBS group by model and CST, its sub-groups, and IS.
#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

// Returns a reference into the scenario's item, so cases change the very data the generator will
// read.
TIBSCBS& Ibs(TCenarioImpostos& c) { return c.Imposto().IBSCBS; }

// CST 000 with IBS of the state 0.1%, no municipal IBS and CBS 0.9% over 100.00.
void Cst000(TCenarioImpostos& c) {
    // The municipal part is left at zero, so vIBS equals the state part: 0.10 + 0.00 = 0.10. Cases
    // that need another CST or extra sub-groups call this first and then overwrite, because it
    // sets CST and cClassTrib itself.
    auto& b = Ibs(c);
    b.CST = cst000;
    b.cClassTrib = QStringLiteral("000001");
    auto& v = b.gIBSCBS;
    v.vBC = D("100");
    v.gIBSUF.pIBSUF = D("0.1");
    v.gIBSUF.vIBSUF = D("0.1");
    v.vIBS = D("0.1");
    v.gCBS.pCBS = D("0.9");
    v.gCBS.vCBS = D("0.9");
}

// Without this call a case runs as NFC-e. Note and generator each carry the model, and both must
// change for the NF-e rules to be exercised consistently.
void NFe55(TCenarioImpostos& c) {
    c.NFe.Ide.modelo = 55;
    c.Gerador.ModelosDFe = mdfNFe;
}

// Leaves IBSCBS open on purpose: each expected text adds its own sub-groups and then the closing
// tag.
const std::string kCabecalho000 = "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib>";
const std::string kUF = "<gIBSUF><pIBSUF>0.1000</pIBSUF><vIBSUF>0.10</vIBSUF></gIBSUF>";
// Cst000 sets nothing municipal, yet the group is expected with zeros; it is not optional inside
// gIBSCBS. Rates carry four decimals and amounts two.
const std::string kMun = "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun>";
const std::string kCBS = "<gCBS><pCBS>0.9000</pCBS><vCBS>0.90</vCBS></gCBS>";
// Built from the constants above at start-up. Strings in one source file are constructed in the
// order they are defined, so this one must stay below kUF, kMun and kCBS.
const std::string kGIBSCBS000 = "<gIBSCBS><vBC>100.00</vBC>" + kUF + kMun + "<vIBS>0.10</vIBS>" + kCBS + "</gIBSCBS>";

std::string GerarIBSCBS(TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_IBSCBS(0)); }

} // namespace

// The CST and the model together decide what follows the header: 510 carries values on an NF-e but
// not on an NFC-e, and 800 brings its transfer group on an NF-e only. With no CST or no
// classification not even the header is written, and the expected text is "-".
TEST(GruposIBSCBS, GrupoDeValoresPorModeloECST) {
    ConferirCasos(
        {
            {"NFC-e, CST 000", Cst000, kCabecalho000 + kGIBSCBS000 + "</IBSCBS>", ""},
            {"NFC-e, CST 000 sem o grupo de valores", [](auto& c) { Cst000(c); c.Gerador.GerargIBSCBS = false; },
             kCabecalho000 + "</IBSCBS>", ""},
            {"NFC-e, CST 200", [](auto& c) { Cst000(c); Ibs(c).CST = cst200; },
             "<IBSCBS><CST>200</CST><cClassTrib>000001</cClassTrib>" + kGIBSCBS000 + "</IBSCBS>", ""},
            {"NFC-e, CST 510: sem grupo de valores", [](auto& c) { Cst000(c); Ibs(c).CST = cst510; },
             "<IBSCBS><CST>510</CST><cClassTrib>000001</cClassTrib></IBSCBS>", ""},
            {"NF-e, CST 510: com grupo de valores", [](auto& c) { NFe55(c); Cst000(c); Ibs(c).CST = cst510; },
             "<IBSCBS><CST>510</CST><cClassTrib>000001</cClassTrib>" + kGIBSCBS000 + "</IBSCBS>", ""},
            {"NF-e, CST 800: transferência de crédito",
             [](auto& c) {
                 NFe55(c);
                 auto& b = Ibs(c);
                 b.CST = cst800; b.cClassTrib = QStringLiteral("800001");
                 // Only year and month reach the XML: 15 February 2026 becomes 2026-02. The
                 // adjustment case uses the 31st for the same reason, giving 2026-01.
                 b.gTransfCred.competApur = QDateTime(QDate(2026, 2, 15), QTime(0, 0));
                 b.gTransfCred.vIBS = D("1"); b.gTransfCred.vCBS = D("9");
             },
             "<IBSCBS><CST>800</CST><cClassTrib>800001</cClassTrib><gTransfCred><competApur>2026-02</competApur>"
             "<vIBS>1.00</vIBS><vCBS>9.00</vCBS></gTransfCred></IBSCBS>",
             ""},
            {"NF-e, CST 811: ajuste de competência",
             [](auto& c) {
                 NFe55(c);
                 auto& b = Ibs(c);
                 b.CST = cst811; b.cClassTrib = QStringLiteral("811001");
                 b.gAjusteCompet.competApur = QDateTime(QDate(2026, 1, 31), QTime(0, 0));
                 b.gAjusteCompet.vIBS = D("2"); b.gAjusteCompet.vCBS = D("3");
             },
             "<IBSCBS><CST>811</CST><cClassTrib>811001</cClassTrib><gAjusteCompet><competApur>2026-01</competApur>"
             "<vIBS>2.00</vIBS><vCBS>3.00</vCBS></gAjusteCompet></IBSCBS>",
             ""},
            {"NFC-e, CST 800: nada além do cabeçalho",
             [](auto& c) { Cst000(c); Ibs(c).CST = cst800; Ibs(c).gTransfCred.vIBS = D("1"); },
             "<IBSCBS><CST>800</CST><cClassTrib>000001</cClassTrib></IBSCBS>", ""},
            {"sem CST", [](auto& c) { Cst000(c); Ibs(c).CST = cstNenhum; }, "-", ""},
            {"sem classificação", [](auto& c) { Cst000(c); Ibs(c).cClassTrib.clear(); }, "-", ""},
        },
        GerarIBSCBS);
}

// One scenario is carried through the whole test, so the order of the steps matters: the flag is
// checked after an item that writes nothing, after one that writes the group, and after a new
// document starts.
TEST(GruposIBSCBS, TotalSoDepoisDeUmItemComGrupo) {
    TCenarioImpostos c;
    Ibs(c).CST = cst000;
    c.Gerador.Gerar_IBSCBS(0);
    EXPECT_FALSE(c.Gerador.FpGerarGrupoIBSCBSTot) << "sem cClassTrib o item não escreve o grupo";
    Cst000(c);
    // With the values switched off only CST and cClassTrib are written, which shows that the flag
    // follows the group itself and not its amounts.
    c.Gerador.GerargIBSCBS = false;
    c.Gerador.Gerar_IBSCBS(0);
    EXPECT_TRUE(c.Gerador.FpGerarGrupoIBSCBSTot) << "o grupo conta mesmo sem valores";
    // The flag lives in the generator and outlasts the item that raised it. Unless starting a
    // document cleared it, a note without the group would inherit it from the previous one.
    c.Gerador.IniciarDocumento();
    EXPECT_FALSE(c.Gerador.FpGerarGrupoIBSCBSTot);
}

TEST(GruposIBSCBS, SubgruposDosValores) {
    ConferirCasos(
        {
            {"compra governamental: gRed em todos e gTribCompraGov",
             [](auto& c) {
                 Cst000(c);
                 // A non-zero reducer makes gRed appear under the state, municipal and CBS parts
                 // alike. Its contents come from each part's own gRed fields, left at zero here,
                 // so the XML shows 0.0000 and not 10.
                 c.Gerador.FpRedutor = D("10");
                 // The government entity is what adds gTribCompraGov; the next case keeps the
                 // reducer, leaves this out and loses that group.
                 c.Gerador.FtpEnteGov = tcgUniao;
                 auto& g = Ibs(c).gIBSCBS.gTribCompraGov;
                 // Rates after a 10% cut: 0.1 becomes 0.09 and 0.9 becomes 0.81. Over a base of
                 // 100.00 the amounts have the same figures. The municipal fields are not set and
                 // still appear as zeros.
                 g.pAliqIBSUF = D("0.09"); g.vTribIBSUF = D("0.09"); g.pAliqCBS = D("0.81"); g.vTribCBS = D("0.81");
             },
             kCabecalho000 +
                 "<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>0.0000</pRedAliq>"
                 "<pAliqEfet>0.0000</pAliqEfet></gRed><vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun>"
                 "<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vIBSMun>0.00</vIBSMun>"
                 "</gIBSMun><vIBS>0.10</vIBS><gCBS><pCBS>0.9000</pCBS><gRed><pRedAliq>0.0000</pRedAliq>"
                 "<pAliqEfet>0.0000</pAliqEfet></gRed><vCBS>0.90</vCBS></gCBS><gTribCompraGov>"
                 "<pAliqIBSUF>0.0900</pAliqIBSUF><vTribIBSUF>0.09</vTribIBSUF><pAliqIBSMun>0.0000</pAliqIBSMun>"
                 "<vTribIBSMun>0.00</vTribIBSMun><pAliqCBS>0.8100</pAliqCBS><vTribCBS>0.81</vTribCBS>"
                 "</gTribCompraGov></gIBSCBS></IBSCBS>",
             ""},
            {"redutor sem ente: gRed sem gTribCompraGov",
             [](auto& c) { Cst000(c); c.Gerador.FpRedutor = D("10"); },
             kCabecalho000 +
                 "<gIBSCBS><vBC>100.00</vBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gRed><pRedAliq>0.0000</pRedAliq>"
                 "<pAliqEfet>0.0000</pAliqEfet></gRed><vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun>"
                 "<gRed><pRedAliq>0.0000</pRedAliq><pAliqEfet>0.0000</pAliqEfet></gRed><vIBSMun>0.00</vIBSMun>"
                 "</gIBSMun><vIBS>0.10</vIBS><gCBS><pCBS>0.9000</pCBS><gRed><pRedAliq>0.0000</pRedAliq>"
                 "<pAliqEfet>0.0000</pAliqEfet></gRed><vCBS>0.90</vCBS></gCBS></gIBSCBS></IBSCBS>",
             ""},
            {"diferimento, devolução, redução própria, base reduzida, tributação regular e doação",
             [](auto& c) {
                 Cst000(c);
                 auto& b = Ibs(c);
                 b.CST = cst200;
                 b.indDoacao = tieSim;
                 auto& v = b.gIBSCBS;
                 // Only the CBS reduction is filled in, and only vRedBCCBS is written; the group
                 // does not pad itself with zeros for the rest.
                 v.gRedBC.vRedBCCBS = D("10");
                 // Half of the 0.10 state tax is deferred, 0.05. The expected vIBSUF is still
                 // 0.10: the amount is written as the item gives it, with no deferral subtracted
                 // by the generator.
                 v.gIBSUF.gDif.pDif = D("50"); v.gIBSUF.gDif.vDif = D("0.05");
                 v.gIBSMun.gDevTrib.vDevTrib = D("0.02");
                 // No reducer is set on the generator, so this gRed comes from the item's own
                 // figures, and the state and municipal parts get none. The effective rate is 0.9
                 // less 60%, that is 0.36.
                 v.gCBS.gRed.pRedAliq = D("60"); v.gCBS.gRed.pAliqEfet = D("0.36");
                 // Only the CBS side of the regular taxation is given; the state and municipal
                 // rates and amounts are still expected, as zeros.
                 v.gTribRegular.CSTReg = cst000; v.gTribRegular.cClassTribReg = QStringLiteral("000001");
                 v.gTribRegular.pAliqEfetRegCBS = D("0.9"); v.gTribRegular.vTribRegCBS = D("0.9");
             },
             "<IBSCBS><CST>200</CST><cClassTrib>000001</cClassTrib><indDoacao>1</indDoacao><gIBSCBS><vBC>100.00</vBC>"
             "<gRedBC><vRedBCCBS>10.00</vRedBCCBS></gRedBC><gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>50.0000</pDif>"
             "<vDif>0.05</vDif></gDif><vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><pIBSMun>0.0000</pIBSMun><gDevTrib>"
             "<vDevTrib>0.02</vDevTrib></gDevTrib><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS><gCBS>"
             "<pCBS>0.9000</pCBS><gRed><pRedAliq>60.0000</pRedAliq><pAliqEfet>0.3600</pAliqEfet></gRed>"
             "<vCBS>0.90</vCBS></gCBS><gTribRegular><CSTReg>000</CSTReg><cClassTribReg>000001</cClassTribReg>"
             "<pAliqEfetRegIBSUF>0.0000</pAliqEfetRegIBSUF><vTribRegIBSUF>0.00</vTribRegIBSUF>"
             "<pAliqEfetRegIBSMun>0.0000</pAliqEfetRegIBSMun><vTribRegIBSMun>0.00</vTribRegIBSMun>"
             "<pAliqEfetRegCBS>0.9000</pAliqEfetRegCBS><vTribRegCBS>0.90</vTribRegCBS></gTribRegular></gIBSCBS>"
             "</IBSCBS>",
             ""},
            {"NFC-e: zona franca na CBS, sem indicador do artigo 408",
             [](auto& c) {
                 Cst000(c);
                 auto& cbs = Ibs(c).gIBSCBS.gCBS;
                 // Filled in to prove that it is left out: on an NFC-e the indicator is not
                 // written, while the free-zone group beside it is. The last case of this test
                 // sets the same field on an NF-e and expects it.
                 cbs.indTransicao408 = tieSim;
                 cbs.gALCZFMCBS.tpALCZFMCBS = tpALCZFMCBSOpInd;
                 cbs.gALCZFMCBS.nProcSuframa = QStringLiteral("12345678");
                 cbs.gALCZFMCBS.pAliqEfetRegCBS = D("0.9");
                 cbs.gALCZFMCBS.vTribRegCBS = D("0.9");
             },
             kCabecalho000 + "<gIBSCBS><vBC>100.00</vBC>" + kUF + kMun +
                 "<vIBS>0.10</vIBS><gCBS><pCBS>0.9000</pCBS><gALCZFMCBS><tpALCZFMCBS>2</tpALCZFMCBS>"
                 "<nProcSuframa>12345678</nProcSuframa><pAliqEfetRegCBS>0.9000</pAliqEfetRegCBS>"
                 "<vTribRegCBS>0.90</vTribRegCBS></gALCZFMCBS><vCBS>0.90</vCBS></gCBS></gIBSCBS></IBSCBS>",
             ""},
            {"NF-e: indicador do artigo 408",
             [](auto& c) { NFe55(c); Cst000(c); Ibs(c).gIBSCBS.gCBS.indTransicao408 = tieSim; },
             kCabecalho000 + "<gIBSCBS><vBC>100.00</vBC>" + kUF + kMun +
                 "<vIBS>0.10</vIBS><gCBS><pCBS>0.9000</pCBS><indTransicao408>1</indTransicao408><vCBS>0.90</vCBS>"
                 "</gCBS></gIBSCBS></IBSCBS>",
             ""},
        },
        GerarIBSCBS);
}

TEST(GruposIBSCBS, SimplesNacionalEstornoECreditosPresumidos) {
    ConferirCasos(
        {
            {"NFC-e com os dois grupos do Simples Nacional",
             [](auto& c) {
                 Cst000(c);
                 // Switching the ordinary values off leaves only the header and the group under
                 // test in the expected text. The other cases of this test do the same.
                 c.Gerador.GerargIBSCBS = false;
                 // The two Simples Nacional groups have a switch each, separate from the one for
                 // the ordinary values; both are on here.
                 c.Gerador.GerargIBSSN = true;
                 c.Gerador.GerargCBSSN = true;
                 auto& sn = Ibs(c).gTribSN;
                 sn.gIBSSN.pIBSSN = D("0.1"); sn.gIBSSN.vIBSSN = D("0.1");
                 sn.gCBSSN.pCBSSN = D("0.9"); sn.gCBSSN.vCBSSN = D("0.9");
             },
             kCabecalho000 + "<gTribSN><gIBSSN><pIBSSN>0.1000</pIBSSN><vIBSSN>0.10</vIBSSN></gIBSSN><gCBSSN>"
                             "<pCBSSN>0.9000</pCBSSN><vCBSSN>0.90</vCBSSN></gCBSSN></gTribSN></IBSCBS>",
             ""},
            {"NFC-e com estorno de crédito, sem data da perda",
             [](auto& c) {
                 Cst000(c);
                 c.Gerador.GerargIBSCBS = false;
                 // One non-zero amount is enough for the group, and the other is then written as
                 // 0.00.
                 Ibs(c).gEstornoCred.vCBSEstCred = D("2");
                 // Present in the data but absent from the XML; the NF-e stock-loss case below
                 // uses the same date and does write it.
                 Ibs(c).gEstornoCred.dPerda = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
             },
             kCabecalho000 + "<gEstornoCred><vIBSEstCred>0.00</vIBSEstCred><vCBSEstCred>2.00</vCBSEstCred>"
                             "</gEstornoCred></IBSCBS>",
             ""},
            {"NF-e de perda em estoque: estorno com data mesmo zerado",
             [](auto& c) {
                 NFe55(c);
                 Cst000(c);
                 c.Gerador.GerargIBSCBS = false;
                 // The debit type is set on the generator, not on the note's Ide as in the tests
                 // of the imposto groups. It makes the reversal group appear even with both
                 // amounts at zero, and adds the loss date, written in full as 2026-03-02.
                 c.Gerador.tpNFDebito = tdPerdaEmEstoque;
                 Ibs(c).gEstornoCred.dPerda = QDateTime(QDate(2026, 3, 2), QTime(0, 0));
             },
             kCabecalho000 + "<gEstornoCred><vIBSEstCred>0.00</vIBSEstCred><vCBSEstCred>0.00</vCBSEstCred>"
                             "<dPerda>2026-03-02</dPerda></gEstornoCred></IBSCBS>",
             ""},
            {"NF-e, crédito presumido 05 sem declaração; condição suspensiva no lugar do valor",
             [](auto& c) {
                 NFe55(c);
                 Cst000(c);
                 c.Gerador.GerargIBSCBS = false;
                 auto& p = Ibs(c).gCredPresOper;
                 // Code 05 calls for no buyer's declaration, so no xDecPag is expected; code 02,
                 // tested further down, does produce one.
                 p.vBCCredPres = D("100"); p.cCredPres = cp05;
                 p.gIBSCredPres.pCredPres = D("1"); p.gIBSCredPres.vCredPres = D("1");
                 // Once the amount under a suspensive condition is filled in it takes the place of
                 // vCredPres: both are 1 here and only vCredPresCondSus is written.
                 p.gIBSCredPres.vCredPresCondSus = D("1");
                 // An amount with its percentage still at zero; the expected text has no
                 // gCBSCredPres.
                 p.gCBSCredPres.vCredPres = D("2");
                 // Only the type is given, with no period or amount, next to a filled
                 // gCredPresOper. The free-zone group is not expected here; the next case fills it
                 // alone and gets it.
                 Ibs(c).gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensCapital;
             },
             kCabecalho000 + "<gCredPresOper><vBCCredPres>100.00</vBCCredPres><cCredPres>05</cCredPres>"
                             "<gIBSCredPres><pCredPres>1.0000</pCredPres><vCredPresCondSus>1.00</vCredPresCondSus>"
                             "</gIBSCredPres></gCredPresOper></IBSCBS>",
             ""},
            {"NF-e, crédito presumido da Zona Franca",
             [](auto& c) {
                 NFe55(c);
                 Cst000(c);
                 c.Gerador.GerargIBSCBS = false;
                 auto& z = Ibs(c).gCredPresIBSZFM;
                 z.competApur = QDateTime(QDate(2026, 5, 1), QTime(0, 0));
                 z.tpCredPresIBSZFM = tcpBensCapital;
                 z.vCredPresIBSZFM = D("7");
             },
             kCabecalho000 + "<gCredPresIBSZFM><competApur>2026-05</competApur><tpCredPresIBSZFM>2</tpCredPresIBSZFM>"
                             "<vCredPresIBSZFM>7.00</vCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>",
             ""},
            {"NFC-e não leva crédito presumido",
             [](auto& c) {
                 Cst000(c);
                 c.Gerador.GerargIBSCBS = false;
                 // Both presumed credits have data and neither appears, nor is anything put in
                 // their place: on an NFC-e the header closes at once.
                 Ibs(c).gCredPresOper.cCredPres = cp05;
                 Ibs(c).gCredPresIBSZFM.tpCredPresIBSZFM = tcpBensCapital;
             },
             kCabecalho000 + "</IBSCBS>", ""},
        },
        GerarIBSCBS);
}

// Generating the XML also changes the item: when the credit code requires a declaration and the
// item has none, the default text is stored back into xDecPag. Code that reads the document
// afterwards sees the same text as the XML.
TEST(GruposIBSCBS, DeclaracaoDoAdquirenteFicaNoDocumento) {
    TCenarioImpostos c;
    NFe55(c);
    Cst000(c);
    c.Gerador.GerargIBSCBS = false;
    Ibs(c).gCredPresOper.cCredPres = cp02;
    // Has to run before the field is read, since it is this call that fills it in.
    const std::string xml = GerarIBSCBS(c);

    const QString declaracao = Ibs(c).gCredPresOper.xDecPag;
    // The exact length guards the legal wording against accidental edits; the lines below check
    // its beginning and that the XML carries the same string whole.
    EXPECT_EQ(declaracao.size(), 529);
    EXPECT_TRUE(declaracao.startsWith(QStringLiteral("Declaro, para fins de apropriacao do credito presumido")));
    EXPECT_NE(xml.find("<xDecPag>" + declaracao.toStdString() + "</xDecPag>"), std::string::npos);
    EXPECT_EQ(c.Alertas(), "");

    // A declaration of the issuer's own is kept as written.
    Ibs(c).gCredPresOper.xDecPag = QString(521, u'x');
    EXPECT_NE(GerarIBSCBS(c).find("<xDecPag>" + std::string(521, 'x') + "</xDecPag>"), std::string::npos);
}

TEST(GruposIBSCBS, MonofasicoDeCombustiveis) {
    // Sets just the header, leaving every single-phase amount at zero, so each case shows which
    // fields bring in which groups. All of them run on an NFC-e.
    auto com620 = [](TCenarioImpostos& c) {
        Ibs(c).CST = cst620;
        Ibs(c).cClassTrib = QStringLiteral("620001");
    };
    ConferirCasos(
        {
            {"só a diferença de biocombustível: nenhum grupo",
             [&](auto& c) {
                 com620(c);
                 // A biofuel difference does not open a group by itself. With nothing else filled
                 // in, the whole of gIBSCBSMono is omitted, totals included.
                 Ibs(c).gIBSCBSMono.gIBSMonoAdRem.gpBioDiferenca.qBCBioComb = D("5");
                 Ibs(c).gIBSCBSMono.gCBSMonoAdValorem.gpBioDiferenca.qBCBioComb = D("5");
             },
             "<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib></IBSCBS>", ""},
            {"IBS ad rem com retenção e bio; CBS ad valorem; ad rem vence ad valorem",
             [&](auto& c) {
                 com620(c);
                 auto& m = Ibs(c).gIBSCBSMono;
                 m.gIBSMonoAdRem.gMonoPadrao.qBCMono = D("100");
                 // 100 units at 0.1 each give 10.00. Here the base is a quantity, written with
                 // four decimals; the ad valorem base further down is money, written with two.
                 m.gIBSMonoAdRem.gMonoPadrao.adRemIBS = D("0.1");
                 m.gIBSMonoAdRem.gMonoPadrao.vIBSMono = D("10");
                 // A quantity alone is enough for the retention group; its rate and amount are
                 // written as zeros.
                 m.gIBSMonoAdRem.gMonoReten.qBCMonoReten = D("50");
                 m.gIBSMonoAdRem.gpBioDiferenca.qBCBioComb = D("5");
                 m.gIBSMonoAdRem.gpBioDiferenca.vIBSDiferenca = D("0.5");
                 // A decoy: with ad rem data present for IBS, this base must not show up in the
                 // XML. The choice is made per tax, so CBS can still go ad valorem in the same
                 // item.
                 m.gIBSMonoAdValorem.gMonoPadrao.vBCMono = D("999");
                 m.gCBSMonoAdValorem.gMonoPadrao.vBCMono = D("500");
                 // 0.9% of 500.00 is 4.50, the amount set on the next line and repeated in the
                 // item's total.
                 m.gCBSMonoAdValorem.gMonoPadrao.pAliqMonoCBS = D("0.9");
                 m.gCBSMonoAdValorem.gMonoPadrao.vCBSMono = D("4.5");
                 m.gCBSMonoAdValorem.gMonoRet.vCBSMonoRet = D("1");
                 m.vTotIBSMonoItem = D("10");
                 m.vTotCBSMonoItem = D("4.5");
             },
             "<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gIBSMonoAdRem><gMonoPadrao>"
             "<qBCMono>100.0000</qBCMono><adRemIBS>0.1000</adRemIBS><vIBSMono>10.00</vIBSMono></gMonoPadrao>"
             "<gMonoReten><qBCMonoReten>50.0000</qBCMonoReten><adRemIBSReten>0.0000</adRemIBSReten>"
             "<vIBSMonoReten>0.00</vIBSMonoReten></gMonoReten><gpBioDiferenca><qBCBioComb>5.0000</qBCBioComb>"
             "<vIBSDiferenca>0.50</vIBSDiferenca></gpBioDiferenca></gIBSMonoAdRem><gCBSMonoAdValorem><gMonoPadrao>"
             "<vBCMono>500.00</vBCMono><pAliqMonoCBS>0.9000</pAliqMonoCBS><vCBSMono>4.50</vCBSMono></gMonoPadrao>"
             "<gMonoRet><vCBSMonoRet>1.00</vCBSMonoRet></gMonoRet></gCBSMonoAdValorem>"
             "<vTotIBSMonoItem>10.00</vTotIBSMonoItem><vTotCBSMonoItem>4.50</vTotCBSMonoItem></gIBSCBSMono>"
             "</IBSCBS>",
             ""},
            {"IBS ad valorem estadual e municipal; CBS ad rem retido",
             [&](auto& c) {
                 com620(c);
                 auto& m = Ibs(c).gIBSCBSMono;
                 auto& p = m.gIBSMonoAdValorem.gMonoPadrao;
                 // 200.00 at 0.1% for the state is 0.20 and at 0.05% for the municipality is 0.10,
                 // which add up to the 0.30 of vIBSMono.
                 p.vBCMono = D("200"); p.pAliqMonoUF = D("0.1"); p.vIBSMonoUF = D("0.2");
                 p.pAliqMonoMun = D("0.05"); p.vIBSMonoMun = D("0.1"); p.vIBSMono = D("0.3");
                 // The item totals are not set, and the expected text has them as 0.00 although
                 // the groups hold 0.30 and 3.00. The generator copies totals and does not add
                 // them up, so they must be filled in before it runs.
                 m.gCBSMonoAdRem.gMonoRet.vCBSMonoRet = D("3");
             },
             "<IBSCBS><CST>620</CST><cClassTrib>620001</cClassTrib><gIBSCBSMono><gIBSMonoAdValorem><gMonoPadrao>"
             "<vBCMono>200.00</vBCMono><pAliqMonoUF>0.1000</pAliqMonoUF><vIBSMonoUF>0.20</vIBSMonoUF>"
             "<pAliqMonoMun>0.0500</pAliqMonoMun><vIBSMonoMun>0.10</vIBSMonoMun><vIBSMono>0.30</vIBSMono>"
             "</gMonoPadrao></gIBSMonoAdValorem><gCBSMonoAdRem><gMonoRet><vCBSMonoRet>3.00</vCBSMonoRet>"
             "</gMonoRet></gCBSMonoAdRem><vTotIBSMonoItem>0.00</vTotIBSMonoItem>"
             "<vTotCBSMonoItem>0.00</vTotCBSMonoItem></gIBSCBSMono></IBSCBS>",
             ""},
        },
        GerarIBSCBS);
}

TEST(GruposIBSCBS, ImpostoSeletivo) {
    // A consistent base case: 2.5% of 100.00 is 2.50. The other cases apply it first and then
    // change or add fields.
    auto seletivo = [](TgIS& is) {
        is.CSTIS = QStringLiteral("000");
        is.cClassTribIS = QStringLiteral("000001");
        is.vBCIS = D("100");
        is.pIS = D("2.5");
        is.vIS = D("2.5");
    };
    ConferirCasos(
        {
            {"por percentual", [&](auto& c) { seletivo(c.Imposto().ISel); },
             "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>100.00</vBCIS><pIS>2.5000</pIS>"
             "<vIS>2.50</vIS></IS>",
             ""},
            {"com unidade, quantidade e alíquota por valor",
             [&](auto& c) {
                 auto& is = c.Imposto().ISel;
                 seletivo(is);
                 // Rate by value, unit and quantity go between pIS and vIS. The amount stays 2.50,
                 // since it is written as given and not worked out again from 2 units at 1.25.
                 is.adRemIS = D("1.25"); is.uTrib = QStringLiteral("LT"); is.qTrib = D("2");
             },
             "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>100.00</vBCIS><pIS>2.5000</pIS>"
             "<adRemIS>1.2500</adRemIS><uTrib>LT</uTrib><qTrib>2.0000</qTrib><vIS>2.50</vIS></IS>",
             ""},
            // The layout admits rates up to 999.9999: a 25% rate is no size breach.
            {"aliquota de dois digitos",
             [&](auto& c) {
                 seletivo(c.Imposto().ISel);
                 // Only the rate changes, so vIS stays at 2.50 instead of the 25.00 that 25% of
                 // the base would give. The case is about the width of the rate, not the
                 // arithmetic.
                 c.Imposto().ISel.pIS = D("25");
             },
             "<IS><CSTIS>000</CSTIS><cClassTribIS>000001</cClassTribIS><vBCIS>100.00</vBCIS><pIS>25.0000</pIS>"
             "<vIS>2.50</vIS></IS>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ISel(0)); });
}
