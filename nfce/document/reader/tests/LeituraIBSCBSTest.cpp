// The IBS/CBS/IS groups of the tax reform.
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "nfce/document/reader/tests/LeituraTeste.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

// The group goes in just before the closing imposto tag, after the taxes already there. The caller
// passes complete elements, wrapper included, which lets one test add IS beside IBSCBS.
QString ComIBSCBS(const QString &grupo) { return Trocar(NFCeLeitura(), "</imposto>", grupo + "</imposto>"); }

// Expected values go through the same decimal type as the model and compare by value, not by
// digits: D("0.1") equals the 0.1000 of the XML.
TDecimal D(const char *s) { return TDecimal::Parse(QString::fromLatin1(s)); }

TEST(LeituraIBSCBS, ValueGroupsOfCST000) {
    // The group is copied out of the temporary document. Keep it a value: a reference obtained
    // through Det[0] would dangle once the TNFe returned by Ler is destroyed at the end of the
    // statement.
    const TIBSCBS g = Ler(ComIBSCBS(QStringLiteral(
                              "<IBSCBS><CST>000</CST><cClassTrib>000001</cClassTrib><gIBSCBS><vBC>10.00</vBC>"
                              "<gIBSUF><pIBSUF>0.1000</pIBSUF><gDif><pDif>1.0000</pDif><vDif>0.01</vDif></gDif>"
                              "<gDevTrib><vDevTrib>0.02</vDevTrib></gDevTrib><gRed><pRedAliq>10.0000</pRedAliq>"
                              "<pAliqEfet>0.0900</pAliqEfet></gRed><vIBSUF>0.01</vIBSUF></gIBSUF>"
                              "<gIBSMun><pIBSMun>0.0000</pIBSMun><vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.01</vIBS>"
                              "<gCBS><pCBS>0.9000</pCBS><gALCZFMCBS><nProcSuframa>7</nProcSuframa></"
                              "gALCZFMCBS><vCBS>0.09</vCBS></gCBS>"
                              "</gIBSCBS></IBSCBS>")))
                          .Det[0]
                          .Imposto.IBSCBS;
    EXPECT_EQ(g.CST, cst000);
    EXPECT_EQ(g.cClassTrib, QStringLiteral("000001"));
    // indDoacao is not in the XML, and its absence gives tieNenhum instead of a yes or a no.
    EXPECT_EQ(g.indDoacao, tieNenhum);
    EXPECT_EQ(g.gIBSCBS.vBC, D("10"));
    EXPECT_EQ(g.gIBSCBS.gIBSUF.pIBSUF, D("0.1"));
    EXPECT_EQ(g.gIBSCBS.gIBSUF.gDif.vDif, D("0.01"));
    EXPECT_EQ(g.gIBSCBS.gIBSUF.gDevTrib.vDevTrib, D("0.02"));
    EXPECT_EQ(g.gIBSCBS.gIBSUF.gRed.pAliqEfet, D("0.09"));
    EXPECT_EQ(g.gIBSCBS.gCBS.vCBS, D("0.09"));
    EXPECT_EQ(g.gIBSCBS.vIBS, D("0.01"));
    // gALCZFMCBS without its type keeps the model's value.
    EXPECT_EQ(g.gIBSCBS.gCBS.gALCZFMCBS.tpALCZFMCBS, TgALCZFMCBS().tpALCZFMCBS);
    // The missing type does not stop the rest of the group from being read.
    EXPECT_EQ(g.gIBSCBS.gCBS.gALCZFMCBS.nProcSuframa, QStringLiteral("7"));

    // CST may be absent, which gives cstNenhum, but a code that is present must be in the table:
    // 999 fails the read.
    EXPECT_EQ(Ler(ComIBSCBS("<IBSCBS><cClassTrib>1</cClassTrib></IBSCBS>")).Det[0].Imposto.IBSCBS.CST, cstNenhum);
    EXPECT_EQ(ErroDaLeitura(ComIBSCBS("<IBSCBS><CST>999</CST></IBSCBS>")),
              QStringLiteral("Valor string inválido para TCSTIBSCBS: 999"));
}

TEST(LeituraIBSCBS, CompetenceMonths) {
    // Each group gets its own month, 03, 04 and 05, so a value read into the wrong group would
    // show up.
    const TIBSCBS t = Ler(ComIBSCBS("<IBSCBS><CST>000</CST><gTransfCred><competApur>2026-03</competApur>"
                                    "<vIBS>1.00</vIBS></gTransfCred><gAjusteCompet><competApur>2026-04</competApur>"
                                    "<vCBS>2.00</vCBS></gAjusteCompet><gCredPresIBSZFM><competApur>2026-05</competApur>"
                                    "<tpCredPresIBSZFM>1</tpCredPresIBSZFM></gCredPresIBSZFM></IBSCBS>"))
                          .Det[0]
                          .Imposto.IBSCBS;
    // A competence month has no day, and the model stores it as the first of that month: 2026-03
    // becomes 2026-03-01.
    EXPECT_EQ(t.gTransfCred.competApur.date(), QDate(2026, 3, 1));
    EXPECT_EQ(t.gTransfCred.vIBS, D("1"));
    EXPECT_EQ(t.gAjusteCompet.competApur.date(), QDate(2026, 4, 1));
    EXPECT_EQ(t.gCredPresIBSZFM.competApur.date(), QDate(2026, 5, 1));
    EXPECT_EQ(t.gCredPresIBSZFM.tpCredPresIBSZFM, tcpBensConsumoFinal);

    // Optional in gTransfCred, required in gAjusteCompet and gCredPresIBSZFM.
    EXPECT_FALSE(Ler(ComIBSCBS("<IBSCBS><gTransfCred><vIBS>1.00</vIBS></gTransfCred></IBSCBS>"))
                     .Det[0]
                     .Imposto.IBSCBS.gTransfCred.competApur.isValid());
    // vIBS is present, so the group itself is there and the error comes from the missing
    // competApur.
    EXPECT_THROW(Ler(ComIBSCBS("<IBSCBS><gAjusteCompet><vIBS>1.00</vIBS></gAjusteCompet></IBSCBS>")),
                 Kestro::EConvertError);
    EXPECT_THROW(Ler(ComIBSCBS("<IBSCBS><gCredPresIBSZFM><tpCredPresIBSZFM>1</tpCredPresIBSZFM></gCredPresIBSZFM>"
                               "</IBSCBS>")),
                 Kestro::EConvertError);
    // Optional covers only absence. A month that is present must be valid, so 13 fails even in
    // gTransfCred.
    EXPECT_THROW(Ler(ComIBSCBS("<IBSCBS><gTransfCred><competApur>2026-13</competApur></gTransfCred></IBSCBS>")),
                 Kestro::EConvertError);
}

TEST(LeituraIBSCBS, SinglePhaseCreditsAndSelectiveTax) {
    // The whole TImposto is taken here, because IS and IBSCBS are siblings under imposto and both
    // are checked from one read.
    const TImposto imp =
        Ler(ComIBSCBS(
                "<IS><CSTIS>000</CSTIS><cClassTribIS>X</cClassTribIS><vBCIS>10</vBCIS><vIS>1.50</vIS></IS>"
                "<IBSCBS><CST>620</CST><gIBSCBSMono><gIBSMonoAdValorem><gMonoPadrao><vBCMono>5</vBCMono></gMonoPadrao>"
                "<gpBioDiferenca><qBCBioComb>1</qBCBioComb></gpBioDiferenca></gIBSMonoAdValorem>"
                "<gCBSMonoAdRem><gpBioDiferenca><vCBSDiferenca>0.30</vCBSDiferenca></gpBioDiferenca></gCBSMonoAdRem>"
                "<vTotIBSMonoItem>0.40</vTotIBSMonoItem></gIBSCBSMono>"
                "<gEstornoCred><vIBSEstCred>0.10</vIBSEstCred><dPerda>2026-01-09</dPerda></gEstornoCred>"
                "<gCredPresOper><cCredPres>02</cCredPres><gCBSCredPres><vCredPres>0.20</vCredPres></gCBSCredPres>"
                "</gCredPresOper></IBSCBS>"))
            .Det[0]
            .Imposto;
    // CSTIS stays plain text in the model, leading zeros included, whereas the CST of IBSCBS is
    // turned into an enum value.
    EXPECT_EQ(imp.ISel.CSTIS, QStringLiteral("000"));
    EXPECT_EQ(imp.ISel.vIS, D("1.5"));
    EXPECT_EQ(imp.IBSCBS.CST, cst620);
    EXPECT_EQ(imp.IBSCBS.gIBSCBSMono.gIBSMonoAdValorem.gMonoPadrao.vBCMono, D("5"));
    // The ad valorem group has no biofuel difference to read.
    EXPECT_TRUE(imp.IBSCBS.gIBSCBSMono.gIBSMonoAdValorem.gpBioDiferenca.qBCBioComb.IsZero());
    // The same gpBioDiferenca tag is read here, under gCBSMonoAdRem. Together with the zero above,
    // this shows that the parent group decides whether it is read, not the tag alone.
    EXPECT_EQ(imp.IBSCBS.gIBSCBSMono.gCBSMonoAdRem.gpBioDiferenca.vCBSDiferenca, D("0.3"));
    EXPECT_EQ(imp.IBSCBS.gIBSCBSMono.vTotIBSMonoItem, D("0.4"));
    EXPECT_EQ(imp.IBSCBS.gEstornoCred.dPerda.date(), QDate(2026, 1, 9));
    EXPECT_EQ(imp.IBSCBS.gCredPresOper.cCredPres, cp02);
    EXPECT_EQ(imp.IBSCBS.gCredPresOper.gCBSCredPres.vCredPres, D("0.2"));
}

TEST(LeituraIBSCBS, DocumentGroupsTotalsAndPaymentLinks) {
    // The three replacements build on one another, each taking the previous result, so a single
    // document ends up with groups in ide, in total and after pag.
    QString xml = Trocar(NFCeLeitura(), "</ide>",
                         "<gCompraGov><tpEnteGov>1</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>2</tpOperGov>"
                         "</gCompraGov></ide>");
    xml = Trocar(xml, "</ICMSTot>",
                 "</ICMSTot><IBSCBSTot><vBCIBSCBS>10.00</vBCIBSCBS><gIBS><gIBSUF><vIBSUF>0.01</vIBSUF></gIBSUF>"
                 "<vIBS>0.01</vIBS></gIBS><gCBS><vCBS>0.09</vCBS></gCBS></IBSCBSTot>");
    // The three gPgto entries cover padded attributes, a number that does not parse, and an
    // element with no attributes at all.
    xml = Trocar(xml, "</pag>",
                 "</pag><gPgtoVinc><gPgto nPag=\" 2 \" idTransacao=\" T1 \"><tpMeioPgto>1</tpMeioPgto></gPgto>"
                 "<gPgto nPag=\"x\"/><gPgto/></gPgtoVinc>");
    const TNFe nfe = Ler(xml);
    EXPECT_EQ(nfe.Ide.gCompraGov.tpEnteGov, tcgUniao);
    EXPECT_EQ(nfe.Ide.gCompraGov.tpOperGov, togRecebimentoPag);
    EXPECT_EQ(nfe.Ide.gCompraGov.pRedutor, D("10"));
    EXPECT_EQ(nfe.Total.IBSCBSTot.vBCIBSCBS, D("10"));
    // The gIBSUF tag of the totals lands in a member named gIBSUFTot, so tag and member names
    // differ here.
    EXPECT_EQ(nfe.Total.IBSCBSTot.gIBS.gIBSUFTot.vIBSUF, D("0.01"));
    EXPECT_EQ(nfe.Total.IBSCBSTot.gCBS.vCBS, D("0.09"));
    // The bare gPgto counts too: an element without content still makes an entry.
    ASSERT_EQ(nfe.pgtoVinc.pgto.Count(), 3);
    // Attribute values are trimmed before use, so " 2 " gives 2 and " T1 " gives T1.
    EXPECT_EQ(nfe.pgtoVinc.pgto[0].nPag, 2);
    EXPECT_EQ(nfe.pgtoVinc.pgto[0].idTransacao, QStringLiteral("T1"));
    // nPag is lenient: "x" gives 0 and the read goes on.
    EXPECT_EQ(nfe.pgtoVinc.pgto[1].nPag, 0);

    // pgto wins over gPgto when both are there.
    const TNFe misto = Ler(Trocar(xml, "<gPgto/>", "<pgto><tpMeioPgto>9</tpMeioPgto></pgto>"));
    ASSERT_EQ(misto.pgtoVinc.pgto.Count(), 1);
    EXPECT_EQ(misto.pgtoVinc.pgto[0].tpMeioPgto, QStringLiteral("9"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
