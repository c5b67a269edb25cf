/*
 * Fills the ICMS fields of one item, generates its group and compares the XML and the alerts with
 * literal text. Most tests are tables: a case picks a CST or CSOSN, calls the helpers for own ICMS
 * and ST, overrides single fields, and GerarICMS then runs the generator on the result. Overrides
 * must come after the helpers, which assign the same fields again. The cases pin down which group
 * name a code leads to, which fields it lists at zero or drops, their order and decimal places,
 * and how layout version, state, tax regime and options change that. The last test looks at the
 * alerts alone.
 */
#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

// Passed to ConferirCasos as the step that produces the XML, so it has to run after a case has
// filled the document. Index 0 is the item the cases fill through Icms.
std::string GerarICMS(TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ICMS(0)); }

// A reference into the document, so that assignments made through it are what Gerar_ICMS reads.
TICMS& Icms(TCenarioImpostos& c) { return c.Imposto().ICMS; }

// Own ICMS of 18% over 100.00 by the value of the operation.
void Proprio(TICMS& i) {
    // Appears in the XML as modBC 3. The amounts agree with each other, 18% of 100.00 being 18.00,
    // but the generator writes fields as given, so a case may replace one without touching the
    // rest.
    i.modBC = dbiValorOperacao;
    i.vBC = D("100");
    i.pICMS = D("18");
    i.vICMS = D("18");
}

// ST of 18% over 140.00 by added margin.
void ST(TICMS& i) {
    // The numbers follow from Proprio: 100.00 plus a 40% margin gives 140.00; 18% of that is
    // 25.20, and taking off the own ICMS of 18.00 leaves 7.20.
    i.modBCST = dbisMargemValorAgregado;
    i.pMVAST = D("40");
    i.vBCST = D("140");
    i.pICMSST = D("18");
    i.vICMSST = D("7.2");
}

// Text that matches Proprio, with rates at four places and amounts at two. Cases that put a field
// between these, such as pRedBC or cBenefRBC, or that use layout 3.00, have to spell the block
// out.
const std::string kProprio = "<modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>";
// Text that matches ST with pMVAST at four places. The CST 90 groups write that margin with two,
// as 40.00, so their cases do not use this constant.
const std::string kST = "<modBCST>4</modBCST><pMVAST>40.0000</pMVAST><vBCST>140.00</vBCST>"
                        "<pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST>";

} // namespace

// One row per CST and variant under the normal regime. The layout is 4.00 unless a row sets
// Versao, and an empty last column demands that no alert was raised, so fields that do not belong
// to a group must be dropped silently.
TEST(GruposICMS, RegimeNormalPorCST) {
    ConferirCasos(
        {
            {"00 na versão 4.00", [](auto& c) { Icms(c).CST = cst00; Proprio(Icms(c)); },
             "<ICMS><ICMS00><orig>0</orig><CST>00</CST>" + kProprio + "</ICMS00></ICMS>", ""},
            {"00 com pFCP e vFCP zero na 4.00",
             [](auto& c) { Icms(c).CST = cst00; Proprio(Icms(c)); Icms(c).pFCP = D("2"); },
             "<ICMS><ICMS00><orig>0</orig><CST>00</CST>" + kProprio +
                 "<pFCP>2.0000</pFCP><vFCP>0.00</vFCP></ICMS00></ICMS>",
             ""},
            {"00 na 3.10: alíquota com 4 casas e sem FCP",
             [](auto& c) {
                 // FCP rate and amount are both filled, yet 3.10 has no place for them in this
                 // group. The ICMS rate already has four places here; in 3.00 it has two.
                 c.NFe.infNFe.Versao = 3.10;
                 Icms(c).CST = cst00; Proprio(Icms(c)); Icms(c).pFCP = D("2"); Icms(c).vFCP = D("2");
             },
             "<ICMS><ICMS00><orig>0</orig><CST>00</CST>" + kProprio + "</ICMS00></ICMS>", ""},
            {"00 na 3.00: alíquota com 2 casas",
             [](auto& c) { c.NFe.infNFe.Versao = 3.00; Icms(c).CST = cst00; Proprio(Icms(c)); },
             "<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.00</pICMS>"
             "<vICMS>18.00</vICMS></ICMS00></ICMS>",
             ""},
            {"10 sem partilha: sem pRedBC, pBCOp nem UFST",
             [](auto& c) { Icms(c).CST = cst10; Proprio(Icms(c)); ST(Icms(c)); Icms(c).pRedBC = D("10"); },
             "<ICMS><ICMS10><orig>0</orig><CST>10</CST>" + kProprio + kST + "</ICMS10></ICMS>", ""},
            {"10 com FCP, FCP-ST e ST desonerado",
             [](auto& c) {
                 auto& i = Icms(c);
                 i.CST = cst10; Proprio(i); ST(i);
                 // Own FCP belongs right after the own ICMS and before the ST block, which is why
                 // the expected text cannot simply join kProprio and kST.
                 i.vBCFCP = D("100"); i.pFCP = D("2"); i.vFCP = D("2");
                 // 2% of 140.00 is 2.80; less the own FCP of 2.00, 0.80 is left.
                 i.vBCFCPST = D("140"); i.pFCPST = D("2"); i.vFCPST = D("0.8");
                 // The ST relief closes the group. It has its own pair of fields, separate from
                 // vICMSDeson and motDesICMS.
                 i.vICMSSTDeson = D("3"); i.motDesICMSST = mdiOutros;
             },
             "<ICMS><ICMS10><orig>0</orig><CST>10</CST>" + kProprio +
                 "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>2.00</vFCP>" + kST +
                 "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                 "<vICMSSTDeson>3.00</vICMSSTDeson><motDesICMSST>9</motDesICMSST></ICMS10></ICMS>",
             ""},
            {"10 com UFST e pBCOp: sem pRedBC, pBCOp nem UFST, que são só do ICMSPart",
             [](auto& c) {
                 auto& i = Icms(c);
                 i.CST = cst10; Proprio(i); ST(i);
                 // Filling the sharing fields must not turn a plain CST 10 into ICMSPart. The enum
                 // value decides the group, and these three values are ignored.
                 i.pRedBC = D("10"); i.pBCOp = D("100"); i.UFST = QStringLiteral("RJ");
             },
             "<ICMS><ICMS10><orig>0</orig><CST>10</CST>" + kProprio + kST + "</ICMS10></ICMS>", ""},
            {"partilha do 10: pBCOp zero e UFST vazia exigidos",
             [](auto& c) { Icms(c).CST = cstPart10; Proprio(Icms(c)); ST(Icms(c)); },
             "<ICMS><ICMSPart><orig>0</orig><CST>10</CST>" + kProprio + kST +
                 "<pBCOp>0.0000</pBCOp><UFST></UFST></ICMSPart></ICMS>",
             "N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor informado"},
            {"partilha do 10 com redução de duas casas e desoneração",
             [](auto& c) {
                 auto& i = Icms(c);
                 i.CST = cstPart10; Proprio(i); ST(i);
                 // In this group pRedBC comes after vBC and has two places, 10.00. ICMS20 and
                 // ICMS70 put it before vBC with four.
                 i.pRedBC = D("10"); i.pBCOp = D("100"); i.UFST = QStringLiteral("RJ");
                 // The relief indicator is written as 1 for tieSim and follows the reason; in
                 // ICMSPart the whole relief block stands after UFST.
                 i.vICMSDeson = D("5"); i.motDesICMS = mdiOutros; i.indDeduzDeson = tieSim;
             },
             "<ICMS><ICMSPart><orig>0</orig><CST>10</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.00</pRedBC>"
             "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" +
                 kST +
                 "<pBCOp>100.0000</pBCOp><UFST>RJ</UFST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
                 "<indDeduzDeson>1</indDeduzDeson></ICMSPart></ICMS>",
             ""},
            {"partilha do 10 sem FCP nem ST desonerado, com FCP-ST e a desoneração após UFST",
             [](auto& c) {
                 auto& i = Icms(c);
                 i.CST = cstPart10; Proprio(i); ST(i);
                 i.pBCOp = D("100"); i.UFST = QStringLiteral("RJ");
                 // Own FCP is filled but must not appear: the sharing group of CST 10 has no place
                 // for it.
                 i.vBCFCP = D("100"); i.pFCP = D("2"); i.vFCP = D("2");
                 // FCP-ST, in contrast, is kept and goes between the ST block and pBCOp.
                 i.vBCFCPST = D("140"); i.pFCPST = D("2"); i.vFCPST = D("0.8");
                 // The ST relief is dropped, while the own relief on the next line is written. The
                 // two are decided independently of each other.
                 i.vICMSSTDeson = D("3"); i.motDesICMSST = mdiOutros;
                 i.vICMSDeson = D("5"); i.motDesICMS = mdiOutros;
             },
             "<ICMS><ICMSPart><orig>0</orig><CST>10</CST>" + kProprio + kST +
                 "<vBCFCPST>140.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.80</vFCPST>"
                 "<pBCOp>100.0000</pBCOp><UFST>RJ</UFST><vICMSDeson>5.00</vICMSDeson><motDesICMS>9</motDesICMS>"
                 "</ICMSPart></ICMS>",
             ""},
            {"20 com desoneração na 3.10 (sem indDeduzDeson)",
             [](auto& c) {
                 // Layout 3.10 already has the relief amount and its reason for CST 20 but not
                 // indDeduzDeson, so the tieSim set below leaves no trace.
                 c.NFe.infNFe.Versao = 3.10;
                 auto& i = Icms(c);
                 i.CST = cst20; Proprio(i); i.pRedBC = D("10"); i.vICMSDeson = D("1.8"); i.motDesICMS = mdiOutros;
                 i.indDeduzDeson = tieSim;
             },
             "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>"
             "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS><vICMSDeson>1.80</vICMSDeson><motDesICMS>9</motDesICMS>"
             "</ICMS20></ICMS>",
             ""},
            {"partilha do 20 na 3.10: grupo ICMS20, desoneração só a partir da 4.00",
             [](auto& c) {
                 // cstPart20 shares the ICMS20 group and writes CST 20, but is not treated like
                 // cst20: in this same version plain cst20 writes its relief and this one does
                 // not.
                 c.NFe.infNFe.Versao = 3.10;
                 auto& i = Icms(c);
                 i.CST = cstPart20; Proprio(i); i.pRedBC = D("10"); i.vICMSDeson = D("1.8");
             },
             "<ICMS><ICMS20><orig>0</orig><CST>20</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>"
             "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS></ICMS20></ICMS>",
             ""},
            {"30 com ST e desoneração",
             [](auto& c) {
                 auto& i = Icms(c);
                 // pMVAST is cleared after ST has set it to 40, to show that a zero margin is
                 // omitted while the rest of the block stays. In the opposite order the helper
                 // would put the 40 back.
                 i.CST = cst30; ST(i); i.pMVAST = TDecimal(); i.vICMSDeson = D("2"); i.motDesICMS = mdiSuframa;
             },
             "<ICMS><ICMS30><orig>0</orig><CST>30</CST><modBCST>4</modBCST><vBCST>140.00</vBCST>"
             "<pICMSST>18.0000</pICMSST><vICMSST>7.20</vICMSST><vICMSDeson>2.00</vICMSDeson>"
             "<motDesICMS>7</motDesICMS></ICMS30></ICMS>",
             ""},
            {"41 desonerado na 4.00",
             [](auto& c) {
                 auto& i = Icms(c);
                 // CST 40, 41 and 50 share the ICMS40 group, and the CST tag tells them apart.
                 // tieNao is written as 0, so an explicit "no" differs from an indicator that was
                 // not filled.
                 i.CST = cst41; i.vICMSDeson = D("5"); i.motDesICMS = mdiSuframa; i.indDeduzDeson = tieNao;
             },
             "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vICMSDeson>5.00</vICMSDeson><motDesICMS>7</motDesICMS>"
             "<indDeduzDeson>0</indDeduzDeson></ICMS40></ICMS>",
             ""},
            {"40 sem desoneração", [](auto& c) { Icms(c).CST = cst40; Icms(c).vICMS = D("3"); },
             "<ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40></ICMS>", ""},
            {"50 antes da 3.10: vICMS e motivo",
             [](auto& c) { c.NFe.infNFe.Versao = 3.00; Icms(c).CST = cst50; Icms(c).vICMS = D("3"); },
             "<ICMS><ICMS40><orig>0</orig><CST>50</CST><vICMS>3.00</vICMS><motDesICMS>1</motDesICMS></ICMS40></ICMS>",
             ""},
            {"51 em SP com tudo zero: tudo escrito",
             [](auto& c) { Icms(c).CST = cst51; },
             "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>0</modBC><pRedBC>0.0000</pRedBC><vBC>0.00</vBC>"
             "<pICMS>0.0000</pICMS><vICMSOp>0.00</vICMSOp><pDif>0.0000</pDif><vICMSDif>0.00</vICMSDif>"
             "<vICMS>0.00</vICMS></ICMS51></ICMS>",
             ""},
            {"51 em MG com tudo zero: só orig, CST e cBenefRBC",
             [](auto& c) {
                 // The state changes the rule for CST 51. With nothing filled, the SP case above
                 // writes the fields at zero, whereas MG omits them.
                 c.NFe.Ide.cUF = 31;
                 // modBC has to be emptied explicitly: left at its default it counts as a value,
                 // and the SP case shows it written as 0.
                 Icms(c).CST = cst51; Icms(c).modBC = dbiNenhum; Icms(c).cBenefRBC = QStringLiteral("MG123456");
             },
             "<ICMS><ICMS51><orig>0</orig><CST>51</CST><cBenefRBC>MG123456</cBenefRBC></ICMS51></ICMS>", ""},
            {"51 diferido com FCP diferido",
             [](auto& c) {
                 c.NFe.Ide.cUF = 31;
                 auto& i = Icms(c);
                 // 18.00 for the operation, 50% of it deferred, leaves 9.00 deferred and 9.00 due.
                 i.CST = cst51; Proprio(i); i.vICMSOp = D("18"); i.pDif = D("50"); i.vICMSDif = D("9");
                 // Replaces the 18 that Proprio put in vICMS. The deferred FCP is written even
                 // though no own FCP is filled.
                 i.vICMS = D("9"); i.pFCPDif = D("50"); i.vFCPDif = D("1");
             },
             "<ICMS><ICMS51><orig>0</orig><CST>51</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
             "<vICMSOp>18.00</vICMSOp><pDif>50.0000</pDif><vICMSDif>9.00</vICMSDif><vICMS>9.00</vICMS>"
             "<pFCPDif>50.0000</pFCPDif><vFCPDif>1.00</vFCPDif></ICMS51></ICMS>",
             ""},
            {"60 na 4.00 sem valores: só orig e CST", [](auto& c) { Icms(c).CST = cst60; },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", ""},
            {"60 com ST retido e FCP retido",
             [](auto& c) {
                 auto& i = Icms(c);
                 // 18% of the 50.00 withheld base gives 9.00. vICMSSubstituto is not filled and
                 // stays out of the text; the rejection 938 option is what brings it in at zero.
                 i.CST = cst60; i.vBCSTRet = D("50"); i.pST = D("18"); i.vICMSSTRet = D("9");
                 // Withheld FCP is a block of its own after the ST one: 2% of 50.00 is 1.00.
                 i.vBCFCPSTRet = D("50"); i.pFCPSTRet = D("2"); i.vFCPSTRet = D("1");
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><pST>18.0000</pST>"
             "<vICMSSTRet>9.00</vICMSSTRet><vBCFCPSTRet>50.00</vBCFCPSTRet><pFCPSTRet>2.0000</pFCPSTRet>"
             "<vFCPSTRet>1.00</vFCPSTRet></ICMS60></ICMS>",
             ""},
            {"60 antes da 2.00: vBCST e vICMSST",
             [](auto& c) { c.NFe.infNFe.Versao = 1.10; Icms(c).CST = cst60; Icms(c).vBCSTRet = D("50"); },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCST>0.00</vBCST><vICMSST>0.00</vICMSST></ICMS60></ICMS>",
             ""},
            {"70 com ST, desoneração e ST desonerado",
             [](auto& c) {
                 auto& i = Icms(c);
                 // CST 70 joins reduced own ICMS with ST. The reduction goes before vBC, so the
                 // own part is spelled out and only kST is reused.
                 i.CST = cst70; Proprio(i); ST(i); i.pRedBC = D("10");
                 // Both reliefs may be present at once: the own one comes first, then that of the
                 // ST.
                 i.vICMSDeson = D("1"); i.motDesICMS = mdiOutros; i.vICMSSTDeson = D("2"); i.motDesICMSST = mdiOutros;
             },
             "<ICMS><ICMS70><orig>0</orig><CST>70</CST><modBC>3</modBC><pRedBC>10.0000</pRedBC><vBC>100.00</vBC>"
             "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" +
                 kST +
                 "<vICMSDeson>1.00</vICMSDeson><motDesICMS>9</motDesICMS><vICMSSTDeson>2.00</vICMSSTDeson>"
                 "<motDesICMSST>9</motDesICMSST></ICMS70></ICMS>",
             ""},
            {"90 com ICMS próprio, diferimento e ST (pMVAST com 2 casas)",
             [](auto& c) {
                 auto& i = Icms(c);
                 // vICMS stays at the 18 from Proprio although 9 is deferred, and is expected as
                 // 18.00. The generator does not work out the amount due; whoever fills the
                 // document must do so.
                 i.CST = cst90; Proprio(i); ST(i); i.vICMSOp = D("18"); i.pDif = D("50"); i.vICMSDif = D("9");
             },
             "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pICMS>18.0000</pICMS>"
             "<vICMSOp>18.00</vICMSOp><pDif>50.0000</pDif><vICMSDif>9.00</vICMSDif><vICMS>18.00</vICMS>"
             "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
             "<vICMSST>7.20</vICMSST></ICMS90></ICMS>",
             ""},
            {"90 sem ICMS próprio nem ST: FCP, FCP diferido e FCP-ST sem lugar",
             [](auto& c) {
                 auto& i = Icms(c);
                 // FCP and deferred FCP are written within the own ICMS block. With no own ICMS
                 // filled that block is missing, and these values vanish without an alert.
                 i.CST = cst90; i.vBCFCP = D("100"); i.pFCP = D("2"); i.pFCPDif = D("50"); i.vFCPDif = D("1");
                 // The same holds for FCP-ST, which depends on the ST block.
                 i.vBCFCPST = D("140"); i.pFCPST = D("2"); i.vFCPST = D("0.8");
             },
             "<ICMS><ICMS90><orig>0</orig><CST>90</CST></ICMS90></ICMS>", ""},
            {"90 com FCP e FCP-ST em parte zero: os três campos de cada um escritos",
             [](auto& c) {
                 auto& i = Icms(c);
                 // One nonzero value writes the whole trio: vFCP is missing on the own side and
                 // goes out as 0.00, and on the ST side the rate alone brings in a zero base and a
                 // zero amount.
                 i.CST = cst90; Proprio(i); ST(i); i.vBCFCP = D("100"); i.pFCP = D("2"); i.pFCPST = D("2");
             },
             "<ICMS><ICMS90><orig>0</orig><CST>90</CST>" + kProprio +
                 "<vBCFCP>100.00</vBCFCP><pFCP>2.0000</pFCP><vFCP>0.00</vFCP>"
                 "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
                 "<vICMSST>7.20</vICMSST><vBCFCPST>0.00</vBCFCPST><pFCPST>2.0000</pFCPST><vFCPST>0.00</vFCPST>"
                 "</ICMS90></ICMS>",
             ""},
            {"90 com UFST e pBCOp: sem campos da partilha; FCP diferido e desonerações",
             [](auto& c) {
                 auto& i = Icms(c);
                 // cBenefRBC sits between vBC and pICMS, inside the own ICMS block, so kProprio
                 // does not fit here.
                 i.CST = cst90; Proprio(i); i.cBenefRBC = QStringLiteral("SP123456");
                 i.pFCPDif = D("50"); i.vFCPDif = D("1");
                 // As with CST 10, the sharing fields do not move a plain CST 90 to ICMSPart and
                 // are left out.
                 i.pBCOp = D("100"); i.UFST = QStringLiteral("RJ");
                 i.vICMSDeson = D("5"); i.motDesICMS = mdiOutros;
                 // No ST block is written in this case, yet the ST relief still appears: unlike
                 // FCP-ST it does not depend on that block.
                 i.vICMSSTDeson = D("3"); i.motDesICMSST = mdiOutros;
             },
             "<ICMS><ICMS90><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC>"
             "<cBenefRBC>SP123456</cBenefRBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>"
             "<pFCPDif>50.0000</pFCPDif><vFCPDif>1.00</vFCPDif><vICMSDeson>5.00</vICMSDeson>"
             "<motDesICMS>9</motDesICMS><vICMSSTDeson>3.00</vICMSSTDeson><motDesICMSST>9</motDesICMSST>"
             "</ICMS90></ICMS>",
             ""},
            {"partilha do 90: ST exigido, com pBCOp e UFST",
             [](auto& c) {
                 auto& i = Icms(c);
                 // ST is left unfilled on purpose. Plain CST 90 would omit the block; here its
                 // mode, base, rate and amount are required and go out at zero, while the optional
                 // pMVAST stays away.
                 i.CST = cstPart90; Proprio(i); i.pBCOp = D("100"); i.UFST = QStringLiteral("SP");
             },
             "<ICMS><ICMSPart><orig>0</orig><CST>90</CST>" + kProprio +
                 "<modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST><vICMSST>0.00</vICMSST>"
                 "<pBCOp>100.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
             ""},
            {"partilha do 90 com todos os campos: só os do grupo, desoneração após UFST",
             [](auto& c) {
                 auto& i = Icms(c);
                 // Starts filling nearly all that plain CST 90 can carry, to prove what the
                 // sharing group refuses. pRedBC is kept, after vBC and with four places;
                 // cBenefRBC is dropped.
                 i.CST = cstPart90; Proprio(i); ST(i); i.pRedBC = D("10"); i.cBenefRBC = QStringLiteral("SP123456");
                 // The deferral trio has no place in ICMSPart and must not appear.
                 i.vICMSOp = D("18"); i.pDif = D("50"); i.vICMSDif = D("9");
                 // Own FCP and deferred FCP are left out as well.
                 i.vBCFCP = D("100"); i.pFCP = D("2"); i.vFCP = D("2"); i.pFCPDif = D("50"); i.vFCPDif = D("1");
                 // FCP-ST is dropped too. This is a difference from the sharing of CST 10, which
                 // writes the same three values.
                 i.vBCFCPST = D("140"); i.pFCPST = D("2"); i.vFCPST = D("0.8");
                 i.vICMSSTDeson = D("3"); i.motDesICMSST = mdiOutros;
                 // The own relief is kept, after UFST, and its indicator goes out as 0.
                 i.vICMSDeson = D("5"); i.motDesICMS = mdiOutros; i.indDeduzDeson = tieNao;
                 i.pBCOp = D("100"); i.UFST = QStringLiteral("SP");
             },
             "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><modBC>3</modBC><vBC>100.00</vBC><pRedBC>10.0000</pRedBC>"
             "<pICMS>18.0000</pICMS><vICMS>18.00</vICMS>"
             "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
             "<vICMSST>7.20</vICMSST><pBCOp>100.0000</pBCOp><UFST>SP</UFST><vICMSDeson>5.00</vICMSDeson>"
             "<motDesICMS>9</motDesICMS><indDeduzDeson>0</indDeduzDeson></ICMSPart></ICMS>",
             ""},
            {"partilha do 90 sem valores: ICMS próprio, ST, pBCOp e UFST exigidos",
             [](auto& c) { Icms(c).CST = cstPart90; },
             "<ICMS><ICMSPart><orig>0</orig><CST>90</CST><modBC>0</modBC><vBC>0.00</vBC><pICMS>0.0000</pICMS>"
             "<vICMS>0.00</vICMS><modBCST>0</modBCST><vBCST>0.00</vBCST><pICMSST>0.0000</pICMSST>"
             "<vICMSST>0.00</vICMSST><pBCOp>0.0000</pBCOp><UFST></UFST></ICMSPart></ICMS>",
             "N24/UFST(UF para qual é devido o ICMS ST) - Nenhum valor informado"},
            {"partilha do 90 na 3.10: sem desoneração, que o grupo só tem a partir da 4.00",
             [](auto& c) {
                 // Same filling as a 4.00 document would have, but under 3.10 the relief set below
                 // is left out and the group ends at UFST.
                 c.NFe.infNFe.Versao = 3.10;
                 auto& i = Icms(c);
                 i.CST = cstPart90; Proprio(i); ST(i); i.pBCOp = D("100"); i.UFST = QStringLiteral("SP");
                 i.vICMSDeson = D("5"); i.motDesICMS = mdiOutros;
             },
             "<ICMS><ICMSPart><orig>0</orig><CST>90</CST>" + kProprio +
                 "<modBCST>4</modBCST><pMVAST>40.00</pMVAST><vBCST>140.00</vBCST><pICMSST>18.0000</pICMSST>"
                 "<vICMSST>7.20</vICMSST><pBCOp>100.0000</pBCOp><UFST>SP</UFST></ICMSPart></ICMS>",
             ""},
            {"repasse do 41", 
             [](auto& c) { Icms(c).CST = cstRep41; Icms(c).vBCSTRet = D("50"); Icms(c).vICMSSTRet = D("9"); },
             "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
             "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>",
             ""},
            {"repasse do 60 na 3.10: grupo ICMS60 com a lista do ICMSST",
             [](auto& c) {
                 // The version picks the group name for cstRep60: ICMS60 in 3.10, ICMSST in 4.00.
                 // The field list is that of ICMSST either way, so the vBCSTDest and vICMSSTDest
                 // pair is written even at zero.
                 c.NFe.infNFe.Versao = 3.10;
                 auto& i = Icms(c);
                 // vFCPSTRet is the one withheld FCP field filled, and it is written without base
                 // or rate.
                 i.CST = cstRep60; i.vBCSTRet = D("50"); i.vICMSSTRet = D("9"); i.vFCPSTRet = D("1");
                 // The effective-rate fields go together: the rate of 18 alone brings in the other
                 // three at zero.
                 i.pICMSEfet = D("18");
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>50.00</vBCSTRet><vICMSSTRet>9.00</vICMSSTRet>"
             "<vFCPSTRet>1.00</vFCPSTRet><vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest>"
             "<pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet><pICMSEfet>18.0000</pICMSEfet>"
             "<vICMSEfet>0.00</vICMSEfet></ICMS60></ICMS>",
             ""},
            {"repasse do 60 na 4.00", [](auto& c) { Icms(c).CST = cstRep60; },
             "<ICMS><ICMSST><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><vICMSSTRet>0.00</vICMSSTRet>"
             "<vBCSTDest>0.00</vBCSTDest><vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>",
             ""},
            {"ICMS previsto", [](auto& c) { Icms(c).CST = cstICMSPrevisto; Icms(c).vICMSPrevisto = D("10"); },
             "<ICMS><ICMSPrevistoPagtoAntecip><vICMSPrevisto>10.00</vICMSPrevisto></ICMSPrevistoPagtoAntecip></ICMS>",
             ""},
        },
        GerarICMS);
}

// Codes share groups: 102, 103 and 400 use ICMSSN102, and 203 uses ICMSSN202. An empty origin is
// simply omitted in ICMSSN102, but in ICMSSN101 it leaves an empty tag and an alert.
TEST(GruposICMS, SimplesNacionalPorCSOSN) {
    auto sn = [](TCenarioImpostos& c, TCSOSNIcms csosn) {
        // The regime is what makes CSOSN count: with it set, a CST of 00 is ignored.
        // cstICMSPrevisto is an exception and still takes its own group. The MEI case calls this
        // helper first and then replaces the CRT, which keeps the CSOSN route.
        c.NFe.Emit.CRT = crtSimplesNacional;
        Icms(c).CSOSN = csosn;
    };
    ConferirCasos(
        {
            {"101 com crédito",
             [&](auto& c) { sn(c, csosn101); Icms(c).pCredSN = D("1.25"); Icms(c).vCredICMSSN = D("1.25"); },
             "<ICMS><ICMSSN101><orig>0</orig><CSOSN>101</CSOSN><pCredSN>1.2500</pCredSN>"
             "<vCredICMSSN>1.25</vCredICMSSN></ICMSSN101></ICMS>",
             ""},
            {"101 de MEI sem origem: origem exigida",
             [&](auto& c) { sn(c, csosn101); c.NFe.Emit.CRT = crtMEI; Icms(c).orig = oeVazio; },
             "<ICMS><ICMSSN101><orig></orig><CSOSN>101</CSOSN><pCredSN>0.0000</pCredSN>"
             "<vCredICMSSN>0.00</vCredICMSSN></ICMSSN101></ICMS>",
             "N11/orig(Origem da mercadoria) - Nenhum valor informado"},
            {"103 sem origem: grupo 102, origem omitida",
             [&](auto& c) { sn(c, csosn103); Icms(c).orig = oeVazio; },
             "<ICMS><ICMSSN102><CSOSN>103</CSOSN></ICMSSN102></ICMS>", ""},
            {"400 com origem", [&](auto& c) { sn(c, csosn400); Icms(c).orig = oeEstrangeiraImportacaoDireta; },
             "<ICMS><ICMSSN102><orig>1</orig><CSOSN>400</CSOSN></ICMSSN102></ICMS>", ""},
            {"201 com ST, FCP-ST e crédito",
             [&](auto& c) {
                 // FCP-ST is given as an amount only, so its base and rate appear at zero, as in
                 // the CST groups.
                 sn(c, csosn201); ST(Icms(c)); Icms(c).vFCPST = D("1");
                 // The credit closes the group, after ST and FCP-ST.
                 Icms(c).pCredSN = D("2"); Icms(c).vCredICMSSN = D("2");
             },
             "<ICMS><ICMSSN201><orig>0</orig><CSOSN>201</CSOSN>" + kST +
                 "<vBCFCPST>0.00</vBCFCPST><pFCPST>0.0000</pFCPST><vFCPST>1.00</vFCPST>"
                 "<pCredSN>2.0000</pCredSN><vCredICMSSN>2.00</vCredICMSSN></ICMSSN201></ICMS>",
             ""},
            {"203 com ST: grupo 202", [&](auto& c) { sn(c, csosn203); ST(Icms(c)); },
             "<ICMS><ICMSSN202><orig>0</orig><CSOSN>203</CSOSN>" + kST + "</ICMSSN202></ICMS>", ""},
            {"500 com ST retido",
             [&](auto& c) { sn(c, csosn500); Icms(c).vBCSTRet = D("50"); Icms(c).vICMSSTRet = D("9"); },
             "<ICMS><ICMSSN500><orig>0</orig><CSOSN>500</CSOSN><vBCSTRet>50.00</vBCSTRet><pST>0.0000</pST>"
             "<vICMSSTRet>9.00</vICMSSTRet></ICMSSN500></ICMS>",
             ""},
            {"900 sem valores", [&](auto& c) { sn(c, csosn900); },
             "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN></ICMSSN900></ICMS>", ""},
            {"900 com ICMS, ST e crédito",
             [&](auto& c) {
                 // With nothing filled, 900 writes just origin and code; each block appears once
                 // it has values. pRedBC follows vBC here, with four places.
                 sn(c, csosn900); Proprio(Icms(c)); ST(Icms(c)); Icms(c).pRedBC = D("5");
                 Icms(c).pCredSN = D("2"); Icms(c).vCredICMSSN = D("2");
             },
             "<ICMS><ICMSSN900><orig>0</orig><CSOSN>900</CSOSN><modBC>3</modBC><vBC>100.00</vBC>"
             "<pRedBC>5.0000</pRedBC><pICMS>18.0000</pICMS><vICMS>18.00</vICMS>" +
                 kST + "<pCredSN>2.0000</pCredSN><vCredICMSSN>2.00</vCredICMSSN></ICMSSN900></ICMS>",
             ""},
            {"sem CST nem CSOSN: grupo ICMSSN com CSOSN vazio", [&](auto& c) { sn(c, csosnVazio); },
             "<ICMS><ICMSSN><orig>0</orig><CSOSN></CSOSN></ICMSSN></ICMS>",
             "N12a/CSOSN(Código de Situação da Operação – Simples Nacional) - Nenhum valor informado"},
            {"CST 00 não pesa no Simples Nacional", [&](auto& c) { sn(c, csosn102); Icms(c).CST = cst00; },
             "<ICMS><ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102></ICMS>", ""},
            {"ICMS previsto no Simples Nacional",
             [&](auto& c) { sn(c, csosn102); Icms(c).CST = cstICMSPrevisto; Icms(c).vICMSPrevisto = D("3"); },
             "<ICMS><ICMSPrevistoPagtoAntecip><vICMSPrevisto>3.00</vICMSPrevisto></ICMSPrevistoPagtoAntecip></ICMS>",
             ""},
        },
        GerarICMS);
}

// Fuel taxed by quantity: a fixed amount per unit replaces base and percentage, so quantities and
// ad rem rates have four places and the amounts two.
TEST(GruposICMS, MonofasicosDeCombustiveis) {
    ConferirCasos(
        {
            {"02",
             [](auto& c) {
                 auto& i = Icms(c);
                 // 10 units at 1.5000 each give 15.00.
                 i.CST = cst02; i.qBCMono = D("10"); i.adRemICMS = D("1.5"); i.vICMSMono = D("15");
             },
             "<ICMS><ICMS02><orig>0</orig><CST>02</CST><qBCMono>10.0000</qBCMono><adRemICMS>1.5000</adRemICMS>"
             "<vICMSMono>15.00</vICMSMono></ICMS02></ICMS>",
             ""},
            {"15 de emitente do Simples Nacional, com redução do ad rem",
             [](auto& c) {
                 // The issuer is under Simples Nacional, yet the CST decides the group: no CSOSN
                 // is set, and ICMS15 must still come out.
                 c.NFe.Emit.CRT = crtSimplesNacional;
                 auto& i = Icms(c);
                 // 100 units at 1.2345 give 123.45. The withheld trio is not filled and is written
                 // at zero, since ICMS15 requires it.
                 i.CST = cst15; i.qBCMono = D("100"); i.adRemICMS = D("1.2345"); i.vICMSMono = D("123.45");
                 // The reduction is written because there is an own quantity. In the next case
                 // qBCMono is zero and the same 10 is dropped, although a withheld quantity is
                 // present.
                 i.pRedAdRem = D("10"); i.motRedAdRem = motOutros;
             },
             "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>100.0000</qBCMono><adRemICMS>1.2345</adRemICMS>"
             "<vICMSMono>123.45</vICMSMono><qBCMonoReten>0.0000</qBCMonoReten>"
             "<adRemICMSReten>0.0000</adRemICMSReten><vICMSMonoReten>0.00</vICMSMonoReten>"
             "<pRedAdRem>10.00</pRedAdRem><motRedAdRem>9</motRedAdRem></ICMS15></ICMS>",
             ""},
            {"15 sem quantidade própria: sem redução do ad rem",
             [](auto& c) { Icms(c).CST = cst15; Icms(c).qBCMonoReten = D("5"); Icms(c).pRedAdRem = D("10"); },
             "<ICMS><ICMS15><orig>0</orig><CST>15</CST><qBCMono>0.0000</qBCMono><adRemICMS>0.0000</adRemICMS>"
             "<vICMSMono>0.00</vICMSMono><qBCMonoReten>5.0000</qBCMonoReten>"
             "<adRemICMSReten>0.0000</adRemICMSReten><vICMSMonoReten>0.00</vICMSMonoReten></ICMS15></ICMS>",
             ""},
            {"53 com diferimento total: pDif com 2 casas",
             [](auto& c) { Icms(c).CST = cst53; Icms(c).qBCMono = D("10"); Icms(c).pDif = D("100"); },
             "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono><pDif>100.00</pDif></ICMS53></ICMS>",
             ""},
            {"53 com diferimento parcial: pDif com 4 casas e opcionais",
             [](auto& c) {
                 auto& i = Icms(c);
                 // 10 units at 1.5 make 15.00 for the operation, the figure the deferral below
                 // divides.
                 i.CST = cst53; i.qBCMono = D("10"); i.adRemICMS = D("1.5"); i.vICMSMonoOp = D("15");
                 // 66.6667% of 15.00 is 10.00 after rounding, leaving 5.00 due; the same share of
                 // 10 units is 6.6667. A partial rate needs its four places, while a full deferral
                 // is written as 100.00.
                 i.pDif = D("66.6667"); i.vICMSMonoDif = D("10"); i.vICMSMono = D("5"); i.qBCMonoDif = D("6.6667");
                 i.adRemICMSDif = D("1.5");
             },
             "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono><adRemICMS>1.5000</adRemICMS>"
             "<vICMSMonoOp>15.00</vICMSMonoOp><pDif>66.6667</pDif><vICMSMonoDif>10.00</vICMSMonoDif>"
             "<vICMSMono>5.00</vICMSMono><qBCMonoDif>6.6667</qBCMonoDif><adRemICMSDif>1.5000</adRemICMSDif>"
             "</ICMS53></ICMS>",
             ""},
            {"53 sem diferimento: sem pDif", [](auto& c) { Icms(c).CST = cst53; Icms(c).qBCMono = D("10"); },
             "<ICMS><ICMS53><orig>0</orig><CST>53</CST><qBCMono>10.0000</qBCMono></ICMS53></ICMS>", ""},
            {"61",
             [](auto& c) {
                 auto& i = Icms(c);
                 // Tax already withheld uses its own Ret fields, not those of CST 02, with the
                 // same arithmetic: 10 times 1.5 is 15.
                 i.CST = cst61; i.qBCMonoRet = D("10"); i.adRemICMSRet = D("1.5"); i.vICMSMonoRet = D("15");
             },
             "<ICMS><ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>10.0000</qBCMonoRet>"
             "<adRemICMSRet>1.5000</adRemICMSRet><vICMSMonoRet>15.00</vICMSMonoRet></ICMS61></ICMS>",
             ""},
        },
        GerarICMS);
}

// These options write zero fields that would otherwise be omitted. The cases fill no amounts, so
// the zeros beyond origin and CST come from the option under test.
TEST(GruposICMS, ForcamentoDasRejeicoes938e906) {
    ConferirCasos(
        {
            {"938 só em homologação, documento de homologação",
             [](auto& c) {
                 // Option and environment have to agree. With this value and a homologation
                 // document, the four withheld ST fields are written at 0.00, vICMSSubstituto
                 // among them.
                 c.Opcoes().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao;
                 c.NFe.Ide.tpAmb = taHomologacao;
                 Icms(c).CST = cst60;
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
             "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet></ICMS60></ICMS>",
             ""},
            {"938 só em homologação, documento de produção",
             [](auto& c) {
                 c.Opcoes().ForcarGerarTagRejeicao938 = fgtSomenteHomologacao;
                 // Same option, other environment: nothing is forced, and CST 60 shrinks back to
                 // origin and code.
                 c.NFe.Ide.tpAmb = taProducao;
                 Icms(c).CST = cst60;
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", ""},
            {"938 no repasse: pST e vICMSSubstituto exigidos",
             [](auto& c) { c.Opcoes().ForcarGerarTagRejeicao938 = fgtSempre; Icms(c).CST = cstRep41; },
             "<ICMS><ICMSST><orig>0</orig><CST>41</CST><vBCSTRet>0.00</vBCSTRet><pST>0.0000</pST>"
             "<vICMSSubstituto>0.00</vICMSSubstituto><vICMSSTRet>0.00</vICMSSTRet><vBCSTDest>0.00</vBCSTDest>"
             "<vICMSSTDest>0.00</vICMSSTDest></ICMSST></ICMS>",
             ""},
            {"906 para consumidor final",
             [](auto& c) {
                 // The case does not set tpAmb, so it relies on the scenario's default environment
                 // being accepted as production. Changing that default would break this case.
                 c.Opcoes().ForcarGerarTagRejeicao906 = fgtSomenteProducao;
                 // The effective-rate fields also depend on the buyer: the sale has to be to a
                 // final consumer.
                 c.NFe.Ide.indFinal = cfConsumidorFinal;
                 Icms(c).CST = cst60;
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST><pRedBCEfet>0.0000</pRedBCEfet><vBCEfet>0.00</vBCEfet>"
             "<pICMSEfet>0.0000</pICMSEfet><vICMSEfet>0.00</vICMSEfet></ICMS60></ICMS>",
             ""},
            {"906 sem consumidor final: nada forçado",
             [](auto& c) {
                 // Even "always" covers only the environment condition; it does not lift the one
                 // on the final consumer.
                 c.Opcoes().ForcarGerarTagRejeicao906 = fgtSempre;
                 c.NFe.Ide.indFinal = cfNao;
                 Icms(c).CST = cst60;
             },
             "<ICMS><ICMS60><orig>0</orig><CST>60</CST></ICMS60></ICMS>", ""},
        },
        GerarICMS);
}

// Two outcomes are kept apart. No CST, or the group switched off, gives no XML and no alert, even
// with amounts filled. A CST that is set but not accepted still writes a group with origin and
// code and raises an alert, so the mistake stays visible.
TEST(GruposICMS, SemGrupoOuDesligado) {
    ConferirCasos(
        {
            {"regime normal sem CST: nenhum ICMS", [](auto& c) { Proprio(Icms(c)); }, "-", ""},
            {"ICMS desligado", [](auto& c) { c.Gerador.FpGerarGrupoICMS = false; Icms(c).CST = cst00; }, "-", ""},
            {"CST sem grupo no leiaute",
             [](auto& c) { Icms(c).CST = cst45; },
             "<ICMS><ICMS><orig>0</orig><CST>45</CST></ICMS></ICMS>",
             "N12/CST(Código da situação tributária) - Conteúdo inválido"},
            {"CST 81", [](auto& c) { Icms(c).CST = cst81; },
             "<ICMS><ICMS81><orig>0</orig><CST>81</CST></ICMS81></ICMS>",
             "N12/CST(Código da situação tributária) - Conteúdo inválido"},
        },
        GerarICMS);
}

// IDs appear only in alerts: an oversized value shows each block's own.
TEST(GruposICMS, IdsDosBlocosNosAlertas) {
    TCenarioImpostos c;
    auto& i = Icms(c);
    // CST 70 is used because it has both own ICMS and ST, so a single call reaches the own FCP and
    // the FCP-ST blocks.
    i.CST = cst70;
    // Fourteen digits before the decimal point exceed the size allowed for the amount. The alert
    // quotes the value as it was given, with one decimal.
    i.vBCFCP = D("12345678901234.5");
    i.pFCP = D("2");
    // Filling the amount alone is enough to get the FCP-ST block written, and with it the size
    // check under that block's own ID.
    i.vFCPST = D("12345678901234.5");
    // The XML is discarded on purpose; the call is made for the alerts it leaves in the scenario.
    c.Gerador.Gerar_ICMS(0);
    // Alerts are listed one per line in the order the fields are written, so the own FCP precedes
    // the ST one. Moving the blocks in the generator would change this text.
    EXPECT_EQ(c.Alertas(),
              "N17a/vBCFCP(Valor da Base de Cálculo do FCP) - Tamanho maior que o máximo permitido [12345678901234.5]\n"
              "N23d/vFCPST(Valor do FCP retido por Substituição Tributária) - Tamanho maior que o máximo permitido "
              "[12345678901234.5]");
}
