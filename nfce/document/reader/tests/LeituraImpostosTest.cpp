// The item taxes: every ICMS variant, the derived CSTs, and the other taxes.
#include <gtest/gtest.h>

#include "nfce/document/reader/tests/LeituraTeste.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

// Has to agree with the sample text, because ComImposto searches for it. Tests also pass it back
// in as deICMS when they want to keep this ICMS and vary the other taxes.
const QString kICMS00 =
    QStringLiteral("<ICMS><ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                   "<vICMS>1.80</vICMS></ICMS00></ICMS>");

// The text replaced is the whole run of ICMS, PIS and COFINS, so whatever a test leaves out of
// resto is gone from the item. ComImposto(kICMS00, ipi), for example, reads an item with ICMS and
// IPI but without PIS or COFINS.
TNFe ComImposto(const QString &deICMS, const QString &resto = {}) {
    return Ler(
        Trocar(NFCeLeitura(),
               kICMS00 + "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>",
               deICMS + resto));
}

TEST(LeituraImpostos, EveryICMSVariantAndTheDerivedCSTs) {
    struct TCaso {
        // Used both as the element name and to choose the tag that holds the code.
        const char *grupo;
        const char *codigo; // CST or, for the ICMSSN groups, CSOSN
        // Each row expects one of the two enums to be set and the other to be at its empty value,
        // so a row also catches a code that ends up on the wrong side.
        TCSTIcms cst;
        TCSOSNIcms csosn;
    };
    // The code alone does not settle the CST: 10 gives cst10 in ICMS10 but cstPart10 in ICMSPart,
    // 41 gives cst41 in ICMS40 but cstRep41 in ICMSST, and 00 under ICMSPrevistoPagtoAntecip gives
    // cstICMSPrevisto. A new row needs the group and code pair, not just the code.
    const TCaso casos[] = {
        {"ICMS00", "00", cst00, csosnVazio},       {"ICMS02", "02", cst02, csosnVazio},
        {"ICMS10", "10", cst10, csosnVazio},       {"ICMS15", "15", cst15, csosnVazio},
        {"ICMS20", "20", cst20, csosnVazio},       {"ICMS30", "30", cst30, csosnVazio},
        {"ICMS40", "40", cst40, csosnVazio},       {"ICMS40", "41", cst41, csosnVazio},
        {"ICMS40", "50", cst50, csosnVazio},       {"ICMS51", "51", cst51, csosnVazio},
        {"ICMS53", "53", cst53, csosnVazio},       {"ICMS60", "60", cst60, csosnVazio},
        {"ICMS61", "61", cst61, csosnVazio},       {"ICMS70", "70", cst70, csosnVazio},
        {"ICMS90", "90", cst90, csosnVazio},       {"ICMSPart", "10", cstPart10, csosnVazio},
        {"ICMSPart", "90", cstPart90, csosnVazio}, {"ICMSST", "41", cstRep41, csosnVazio},
        {"ICMSST", "60", cstRep60, csosnVazio},    {"ICMSPrevistoPagtoAntecip", "00", cstICMSPrevisto, csosnVazio},
        {"ICMSSN101", "101", cstVazio, csosn101},  {"ICMSSN102", "102", cstVazio, csosn102},
        {"ICMSSN102", "103", cstVazio, csosn103},  {"ICMSSN102", "300", cstVazio, csosn300},
        {"ICMSSN102", "400", cstVazio, csosn400},  {"ICMSSN201", "201", cstVazio, csosn201},
        {"ICMSSN202", "202", cstVazio, csosn202},  {"ICMSSN202", "203", cstVazio, csosn203},
        {"ICMSSN500", "500", cstVazio, csosn500},  {"ICMSSN900", "900", cstVazio, csosn900},
    };
    for (const auto &c : casos) {
        const QString grupo = QString::fromLatin1(c.grupo);
        // The prefix has to be ICMSSN in full, because ICMSST shares its first five letters and
        // carries a CST.
        const QString tagCodigo = grupo.startsWith(u"ICMSSN") ? QStringLiteral("CSOSN") : QStringLiteral("CST");
        // Every row gets the same orig and vICMSSTRet, whether or not the group would normally
        // hold them, because the reader is expected to look for the same fields in all variants.
        const QString xml =
            QStringLiteral("<ICMS><%1><orig>2</orig><%2>%3</%2><vICMSSTRet>4.56</vICMSSTRet></%1></ICMS>")
                .arg(grupo, tagCodigo, QString::fromLatin1(c.codigo));
        const TICMS icms = ComImposto(xml).Det[0].Imposto.ICMS;
        // The group and code are added to the failure message, since all rows share these lines
        // and the line number would not tell which one broke.
        EXPECT_EQ(icms.CST, c.cst) << c.grupo << " " << c.codigo;
        EXPECT_EQ(icms.CSOSN, c.csosn) << c.grupo << " " << c.codigo;
        EXPECT_EQ(icms.orig, oeEstrangeiraAdquiridaBrasil) << c.grupo;
        EXPECT_EQ(icms.vICMSSTRet, TDecimal::Parse(u"4.56")) << c.grupo;
    }
    // A variant outside the list is ignored; a CST outside the table fails the read.
    EXPECT_EQ(ComImposto("<ICMS><ICMS99><CST>00</CST></ICMS99></ICMS>").Det[0].Imposto.ICMS.CST, cstVazio);
    EXPECT_EQ(ErroDaLeitura(Trocar(NFCeLeitura(), "<CST>00</CST>", "<CST>77</CST>")),
              QStringLiteral("Valor string inválido para TCSTIcms: 77"));
}

TEST(LeituraImpostos, AVariantReadsTheWholeUnionSoAbsentFieldsAreEmpty) {
    const TICMS icms = ComImposto(kICMS00).Det[0].Imposto.ICMS;
    EXPECT_EQ(icms.modBC, dbiValorOperacao);
    EXPECT_EQ(icms.vICMS, TDecimal::Parse(u"1.80"));
    // ICMS00 holds none of these fields. Absent codes become the none values of their enums and
    // absent amounts become zero, without an error.
    EXPECT_EQ(icms.modBCST, dbisNenhum);
    EXPECT_EQ(icms.motDesICMS, mdiNenhum);
    EXPECT_EQ(icms.indDeduzDeson, tieNenhum);
    EXPECT_TRUE(icms.vBCST.IsZero());

    // motRedAdRem only with a reduction; indDeduzDeson by its two codes.
    const TICMS semReducao = ComImposto("<ICMS><ICMS15><orig>0</orig><CST>15</CST><pRedAdRem>0.00</pRedAdRem>"
                                        "<motRedAdRem>9</motRedAdRem><indDeduzDeson>1</indDeduzDeson></ICMS15></ICMS>")
                                 .Det[0]
                                 .Imposto.ICMS;
    // The reason code 9 is in the XML, but with a pRedAdRem of 0.00 it is skipped and the field
    // keeps its default. Comparing with a fresh TICMS avoids repeating that default here.
    EXPECT_EQ(semReducao.motRedAdRem, TICMS().motRedAdRem);
    EXPECT_EQ(semReducao.indDeduzDeson, tieSim);
    const TICMS comReducao = ComImposto("<ICMS><ICMS15><orig>0</orig><CST>15</CST><pRedAdRem>5.00</pRedAdRem>"
                                        "<motRedAdRem>9</motRedAdRem><indDeduzDeson>0</indDeduzDeson></ICMS15></ICMS>")
                                 .Det[0]
                                 .Imposto.ICMS;
    // The same markup with a reduction of 5.00 lets the 9 through as motOutros. indDeduzDeson is
    // switched to 0 as well, and that must give tieNao, not the tieNenhum of an absent tag.
    EXPECT_EQ(comReducao.motRedAdRem, motOutros);
    EXPECT_EQ(comReducao.indDeduzDeson, tieNao);
}

TEST(LeituraImpostos, IPIPISCOFINSAndISSQN) {
    // IPI without a sub-group takes its CST from the direction of the document.
    const QString ipiSemGrupo = QStringLiteral("<IPI><cEnq>999</cEnq></IPI>");
    // The sample has tpNF 1, which gives ipi53; the next check switches it to 0 and expects ipi03.
    // Neither CST is written in the XML.
    EXPECT_EQ(ComImposto(kICMS00, ipiSemGrupo).Det[0].Imposto.IPI.CST, ipi53);
    // ComImposto cannot change tpNF, so the sample is edited directly. The closing bracket in the
    // search text keeps it from matching PISNT.
    EXPECT_EQ(Ler(Trocar(Trocar(NFCeLeitura(), "<tpNF>1</tpNF>", "<tpNF>0</tpNF>"), "<PIS>", ipiSemGrupo + "<PIS>"))
                  .Det[0]
                  .Imposto.IPI.CST,
              ipi03);
    // With IPITrib present its own CST of 50 is used instead of the derived one, while cEnq is
    // still read from the level above.
    const TIPI trib = ComImposto(kICMS00, "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>10.00</vBC>"
                                          "<pIPI>5.00</pIPI><vIPI>0.50</vIPI></IPITrib></IPI>")
                          .Det[0]
                          .Imposto.IPI;
    EXPECT_EQ(trib.CST, ipi50);
    EXPECT_EQ(trib.vIPI, TDecimal::Parse(u"0.50"));
    EXPECT_EQ(trib.cEnq, QStringLiteral("999"));

    // PISST stands beside PIS, not inside it, and its vBC is written with a decimal comma to check
    // that 1,5 gives 1.5 here too.
    const TImposto pis = ComImposto(kICMS00, "<PIS><PISAliq><CST>01</CST><vBC>10.00</vBC><pPIS>1.65</pPIS>"
                                             "<vPIS>0.17</vPIS></PISAliq></PIS><PISST><vBC>1,5</vBC>"
                                             "<indSomaPISST>1</indSomaPISST></PISST>"
                                             "<COFINS><COFINSOutr><CST>99</CST><vBC>10.00</vBC><pCOFINS>7.60</pCOFINS>"
                                             "<vCOFINS>0.76</vCOFINS></COFINSOutr></COFINS>")
                             .Det[0]
                             .Imposto;
    EXPECT_EQ(pis.PIS.CST, pis01);
    EXPECT_EQ(pis.PIS.vPIS, TDecimal::Parse(u"0.17"));
    EXPECT_EQ(pis.PISST.vBc, TDecimal::Parse(u"1.5"));
    EXPECT_EQ(pis.PISST.indSomaPISST, ispPISSTCompoe);
    EXPECT_EQ(pis.COFINS.CST, cof99);
    EXPECT_EQ(pis.COFINS.vCOFINS, TDecimal::Parse(u"0.76"));
    // PISNT has a CST and no amounts, so vPIS must come out as zero.
    const TImposto nt = ComImposto(kICMS00, "<PIS><PISNT><CST>07</CST></PISNT></PIS>").Det[0].Imposto;
    EXPECT_EQ(nt.PIS.CST, pis07);
    EXPECT_TRUE(nt.PIS.vPIS.IsZero());

    const QString issqn = QStringLiteral("<ISSQN><vBC>100.00</vBC><vAliq>5.00</vAliq><vISSQN>5.00</vISSQN>"
                                         "<cMunFG>3550308</cMunFG><cListServ>01.01</cListServ><indISS>1</indISS>"
                                         "<indIncentivo>2</indIncentivo></ISSQN>");
    const TISSQN iss = ComImposto(kICMS00, issqn).Det[0].Imposto.ISSQN;
    EXPECT_EQ(iss.vISSQN, TDecimal::FromInt(5));
    EXPECT_EQ(iss.indIncentivo, iiNao);
    EXPECT_EQ(iss.cListServ, QStringLiteral("01.01"));
    // indIncentivo is required once ISSQN is there: a missing tag is looked up as empty text,
    // hence the message that ends right after the colon. The QString copy is needed because remove
    // changes the string in place and issqn is const.
    EXPECT_EQ(ErroDaLeitura(Trocar(NFCeLeitura(), "<PIS>",
                                   QString(issqn).remove(QStringLiteral("<indIncentivo>2</indIncentivo>")) + "<PIS>")),
              QStringLiteral("Valor string inválido para TindIncentivo: "));
}

TEST(LeituraItens, ItemsAreNumberedByPositionAndProductGroupsRead) {
    const QString prod = QStringLiteral(
        "<indTot>1</indTot><DI><nDI>123</nDI><dDI>2026-01-02</dDI><tpViaTransp>07</tpViaTransp>"
        "<adi><nAdicao>1</nAdicao><nSeqAdic>2</nSeqAdic></adi></DI>"
        "<rastro><nLote>L1</nLote><qLote>2.5</qLote><dFab>2025-12-01</dFab><dVal>2026-12-01</dVal></rastro>"
        "<comb><cProdANP>210203001</cProdANP><qMixGN>0.5</qMixGN><descANP>GLP</descANP><UFCons>SP</UFCons>"
        "<ICMSCons><vBCICMSSTCons>1</vBCICMSSTCons><UFCons>RJ</UFCons></ICMSCons></comb></prod>");
    // The search text includes the closing prod tag, so the new groups land inside the product,
    // right after indTot.
    QString xml = Trocar(NFCeLeitura(), "<indTot>1</indTot></prod>", prod);
    // The second argument of mid is a length, so it is the end position minus the start, plus 6
    // for the characters of the closing det tag. The space in the opening search text keeps it
    // from matching detPag.
    const QString det = xml.mid(xml.indexOf(QStringLiteral("<det ")),
                                xml.indexOf(QStringLiteral("</det>")) + 6 - xml.indexOf(QStringLiteral("<det ")));
    QString tres = det;
    // The copies are numbered 5, 7 and 9 so that no attribute agrees with the position of its
    // item.
    tres.replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"5\""));
    tres += QString(det).replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"7\""));
    // The third copy also loses its indTot, to check what an absent tag gives.
    tres += QString(det)
                .replace(QStringLiteral("nItem=\"1\""), QStringLiteral("nItem=\"9\""))
                .replace(QStringLiteral("<indTot>1</indTot>"), QString());
    xml.replace(det, tres);
    const TNFe nfe = Ler(xml);
    ASSERT_EQ(nfe.Det.Count(), 3);
    // The nItem attributes 5, 7 and 9 are ignored and the items come out as 1, 2 and 3.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(nfe.Det[i].Prod.nItem, i + 1);
    const TProd &p = nfe.Det[0].Prod;
    EXPECT_EQ(p.IndTot, itSomaTotalNFe);
    // A missing indTot means that the item does not count towards the total, the opposite of the
    // code 1 in the other two.
    EXPECT_EQ(nfe.Det[2].Prod.IndTot, itNaoSomaTotalNFe);
    ASSERT_EQ(p.DI.Count(), 1);
    EXPECT_EQ(p.DI[0].tpViaTransp, tvRodoviaria);
    // Tag and member names differ in places: nSeqAdic fills nSeqAdi, and qMixGN further down fills
    // pMixGN.
    EXPECT_EQ(p.DI[0].adi[0].nSeqAdi, 2);
    EXPECT_EQ(p.rastro[0].dVal.date(), QDate(2026, 12, 1));
    EXPECT_EQ(p.comb.pMixGN, TDecimal::Parse(u"0.5"));
    // UFCons occurs both in comb and in its nested ICMSCons. The different states, SP and RJ, show
    // that neither lookup picks up the tag of the other level.
    EXPECT_EQ(p.comb.UFcons, QStringLiteral("SP"));
    EXPECT_EQ(p.comb.ICMSCons.UFcons, QStringLiteral("RJ"));

    // 3.10 leaves the 4.00 product tags alone.
    const TNFe v310 = Ler(Trocar(Trocar(NFCeLeitura(), "versao=\"4.00\"", "versao=\"3.10\""), "<NCM>09012100</NCM>",
                                 "<NCM>09012100</NCM><indEscala>S</indEscala><gCred><cCredPresumido>X</cCredPresumido>"
                                 "</gCred>"));
    // Both tags are in the XML with real content, so the empty results come from the version check
    // and not from missing data.
    EXPECT_EQ(v310.Det[0].Prod.indEscala, ieNenhum);
    EXPECT_TRUE(v310.Det[0].Prod.CredPresumido.IsEmpty());
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
