// Document totals (total, ICMSTot, ISSQNtot, retTrib) and billing (cobr, fat, dup).
#include <gtest/gtest.h>

#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

// Baseline of ICMSTot at layout 4.00 with every amount left at zero. The fields listed here are
// written even when zero; others, such as vFCPUFDest, qBCMono and vTotTrib, are missing because a
// zero leaves them out. It is a std::string so that the rows below can join it to literals with +.
const std::string kICMSTotZerado400 =
    "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
    "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><vProd>0.00</vProd><vFrete>0.00</vFrete>"
    "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
    "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot>";

} // namespace

// Checks which children of total survive when empty and where each one stands. ICMSTot is the only
// child written for a document without amounts; the second row fills at least one field in each of
// the other groups, so the expected text fixes their order. Setting vNFTot early in the row makes
// no difference: it still comes out last.
TEST(GruposTotal, OrdemEOmissoes) {
    ConferirCasos(
        {
            {"tudo zero: total só com ICMSTot", [](auto&) {}, "<total>" + kICMSTotZerado400 + "</total>", ""},
            {"líquido, ISSQNtot, retTrib, ISTot, IBSCBSTot e vNFTot em ordem",
             [](auto& c) {
                 auto& t = c.NFe.Total;
                 t.vProdLiqTot = D("90");
                 t.vNFTot = D("110.5");
                 t.ISSQNtot.vServ = D("10");
                 // The date is needed once vServ makes the group appear, since a missing one would
                 // add an alert and this row expects none. Only the day reaches the text.
                 t.ISSQNtot.dCompet = QDateTime(QDate(2025, 3, 1), QTime(0, 0));
                 // This regime value keeps cRegTrib out of the group.
                 t.ISSQNtot.cRegTrib = RTISSNenhum;
                 t.retTrib.vRetPIS = D("0.65");
                 t.ISTot.vIS = D("2.5");
                 t.IBSCBSTot.vBCIBSCBS = D("100");
                 // This flag is state of the generator, not of the document. The row sets it
                 // directly because the test calls only Gerar_total, with no item group generated
                 // before it.
                 c.Gerador.FpGerarGrupoIBSCBSTot = true;
             },
             "<total><vProdLiqTot>90.00</vProdLiqTot>" + kICMSTotZerado400 +
                 "<ISSQNtot><vServ>10.00</vServ><dCompet>2025-03-01</dCompet></ISSQNtot>"
                 "<retTrib><vRetPIS>0.65</vRetPIS></retTrib><ISTot><vIS>2.50</vIS></ISTot>"
                 "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS></IBSCBSTot><vNFTot>110.50</vNFTot></total>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_total()); });
}

// The same routine follows infNFe.Versao. Going from 4.00 to 3.10 drops vFCP, vFCPST, vFCPSTRet
// and vIPIDevol from the zero-filled fields, and 3.00 drops vICMSDeson as well. The first row also
// pins where the optional fields go: the share fields directly after vICMSDeson, the single-phase
// ones between vFCPSTRet and vProd, and vTotTrib at the end.
TEST(GruposTotal, ICMSTotPorVersao) {
    ConferirCasos(
        {
            {"4.00 com partilha, monofásico e tributos aproximados",
             [](auto& c) {
                 auto& t = c.NFe.Total.ICMSTot;
                 t.vBC = D("100");
                 t.vICMS = D("18");
                 t.vFCPUFDest = D("1");
                 t.vICMSUFRemet = D("2");
                 // Three decimals in a two-decimal field: 10.125 is written rounded as 10.13 and
                 // raises the alert expected below. The value is still written, so an alert does
                 // not stop the group.
                 t.qBCMono = D("10.125");
                 t.vICMSMono = D("12");
                 t.qBCMonoRet = D("3");
                 t.vProd = D("100");
                 t.vNF = D("100");
                 t.vTotTrib = D("31.45");
             },
             "<ICMSTot><vBC>100.00</vBC><vICMS>18.00</vICMS><vICMSDeson>0.00</vICMSDeson>"
             "<vFCPUFDest>1.00</vFCPUFDest><vICMSUFRemet>2.00</vICMSUFRemet><vFCP>0.00</vFCP><vBCST>0.00</vBCST>"
             "<vST>0.00</vST><vFCPST>0.00</vFCPST><vFCPSTRet>0.00</vFCPSTRet><qBCMono>10.13</qBCMono>"
             "<vICMSMono>12.00</vICMSMono><qBCMonoRet>3.00</qBCMonoRet><vProd>100.00</vProd><vFrete>0.00</vFrete>"
             "<vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI><vIPIDevol>0.00</vIPIDevol>"
             "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>100.00</vNF>"
             "<vTotTrib>31.45</vTotTrib></ICMSTot>",
             "W06b1/qBCMono(Quantidade tributada) - Numero máximo de casas decimais permitidas 2"},
            {"3.10 sem os campos da 4.00",
             [](auto& c) {
                 // The scenario's constructor has already run IniciarDocumento with 4.00. Changing
                 // the version afterwards is enough, because the routine looks at it when it
                 // writes the group.
                 c.NFe.infNFe.Versao = 3.10;
                 // A nonzero amount proves that the version leaves this field out; with zero it
                 // would be absent anyway. Dropping it raises no alert.
                 c.NFe.Total.ICMSTot.vICMSMono = D("12");
             },
             "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vICMSDeson>0.00</vICMSDeson><vBCST>0.00</vBCST>"
             "<vST>0.00</vST><vProd>0.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc>"
             "<vII>0.00</vII><vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
             "<vNF>0.00</vNF></ICMSTot>",
             ""},
            {"3.00 sem desoneração", [](auto& c) { c.NFe.infNFe.Versao = 3.00; },
             "<ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST><vProd>0.00</vProd>"
             "<vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII><vIPI>0.00</vIPI>"
             "<vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro><vNF>0.00</vNF></ICMSTot>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ICMSTot()); });
}

// Amounts decide whether each group exists. In the first row a tax regime alone does not bring
// ISSQNtot into being. In the last row vISS = 5 does, and from then on dCompet is required:
// without a date it is written empty, with an alert.
TEST(GruposTotal, ISSQNtotERetTrib) {
    ConferirCasos(
        {
            {"ISSQNtot zerado", [](auto& c) { c.NFe.Total.ISSQNtot.cRegTrib = RTISSMEEPP; }, "-", ""},
            {"ISSQNtot completo com regime ME/EPP",
             [](auto& c) {
                 auto& t = c.NFe.Total.ISSQNtot;
                 t.vServ = D("100"); t.vBC = D("100"); t.vISS = D("5"); t.vPIS = D("0.65"); t.vCOFINS = D("3");
                 // The 10:00 in this date must leave no trace, as dCompet is written as a plain
                 // date.
                 t.dCompet = QDateTime(QDate(2025, 3, 1), QTime(10, 0)); t.vDeducao = D("1"); t.vOutro = D("2");
                 // RTISSMEEPP is written as its code, 6, not as its name or its position in the
                 // enumeration.
                 t.vDescIncond = D("3"); t.vDescCond = D("4"); t.vISSRet = D("5"); t.cRegTrib = RTISSMEEPP;
             },
             "<ISSQNtot><vServ>100.00</vServ><vBC>100.00</vBC><vISS>5.00</vISS><vPIS>0.65</vPIS>"
             "<vCOFINS>3.00</vCOFINS><dCompet>2025-03-01</dCompet><vDeducao>1.00</vDeducao><vOutro>2.00</vOutro>"
             "<vDescIncond>3.00</vDescIncond><vDescCond>4.00</vDescCond><vISSRet>5.00</vISSRet>"
             "<cRegTrib>6</cRegTrib></ISSQNtot>",
             ""},
            {"ISSQNtot sem regime e sem data de competência",
             [](auto& c) { c.NFe.Total.ISSQNtot.vISS = D("5"); c.NFe.Total.ISSQNtot.cRegTrib = RTISSNenhum; },
             "<ISSQNtot><vISS>5.00</vISS><dCompet></dCompet></ISSQNtot>",
             "W22a/dCompet(Data da Prestação do Serviço) - Nenhum valor informado"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ISSQNtot()); });

    // A second table is needed because each call of ConferirCasos tests one routine. Every retTrib
    // field is optional: the filled row shows no trace of vRetPIS and the other amounts left at
    // zero.
    ConferirCasos(
        {
            {"retTrib zerado", [](auto&) {}, "-", ""},
            {"retTrib com IRRF e previdência",
             [](auto& c) {
                 auto& r = c.NFe.Total.retTrib;
                 r.vBCIRRF = D("1000"); r.vIRRF = D("15"); r.vBCRetPrev = D("1000"); r.vRetPrev = D("110");
             },
             "<retTrib><vBCIRRF>1000.00</vBCIRRF><vIRRF>15.00</vIRRF><vBCRetPrev>1000.00</vBCRetPrev>"
             "<vRetPrev>110.00</vRetPrev></retTrib>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_retTrib()); });
}

// Covers when cobr, fat and dup appear and which of their fields are required. With the default
// options a 4.00 invoice that has only a number still gets vOrig, vDesc and vLiq as 0.00. A number
// made of blanks counts as no number, so the whole cobr disappears.
TEST(GruposCobr, FaturaEDuplicatas) {
    // Adds n instalments that differ only in their number. The row captures this lambda by
    // reference, so it has to stay alive until ConferirCasos returns.
    auto dups = [](TCenarioImpostos& c, int n) {
        for (int i = 1; i <= n; ++i) {
            auto& d = c.NFe.Cobr.Dup.New();
            // Width 3, base 10, filled with zeros: 1 becomes "001".
            d.nDup = QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0'));
            d.dVenc = QDateTime(QDate(2025, 4, 10), QTime(0, 0));
            d.vDup = D("50");
        }
    };
    ConferirCasos(
        {
            {"sem fatura nem duplicatas", [](auto&) {}, "-", ""},
            {"só duplicatas", [&](auto& c) { dups(c, 2); },
             "<cobr><dup><nDup>001</nDup><dVenc>2025-04-10</dVenc><vDup>50.00</vDup></dup>"
             "<dup><nDup>002</nDup><dVenc>2025-04-10</dVenc><vDup>50.00</vDup></dup></cobr>",
             ""},
            {"só o número da fatura, campos obrigatórios",
             [](auto& c) { c.NFe.Cobr.Fat.nFat = QStringLiteral("F-1"); },
             "<cobr><fat><nFat>F-1</nFat><vOrig>0.00</vOrig><vDesc>0.00</vDesc><vLiq>0.00</vLiq></fat></cobr>", ""},
            {"só o número da fatura, campos opcionais",
             [](auto& c) { c.Opcoes().CamposFatObrigatorios = false; c.NFe.Cobr.Fat.nFat = QStringLiteral("F-1"); },
             "<cobr><fat><nFat>F-1</nFat></fat></cobr>", ""},
            {"fatura de número em branco conta como vazia",
             [](auto& c) { c.NFe.Cobr.Fat.nFat = QStringLiteral("  "); }, "-", ""},
            {"3.10: fatura e duplicata com campos opcionais",
             [](auto& c) {
                 // At 3.10 the missing invoice amounts, instalment number and due date are simply
                 // left out, without alerts, although CamposFatObrigatorios was not switched off.
                 // The next row gives the same kind of instalment at 4.00, where nDup and dVenc
                 // are written empty and each raises an alert.
                 c.NFe.infNFe.Versao = 3.10;
                 c.NFe.Cobr.Fat.vLiq = D("100");
                 c.NFe.Cobr.Dup.New().vDup = D("100");
             },
             "<cobr><fat><vLiq>100.00</vLiq></fat><dup><vDup>100.00</vDup></dup></cobr>", ""},
            {"4.00: duplicata sem número nem vencimento",
             [](auto& c) { c.NFe.Cobr.Dup.New().vDup = D("100"); },
             "<cobr><dup><nDup></nDup><dVenc></dVenc><vDup>100.00</vDup></dup></cobr>",
             "Y08/nDup(Número da duplicata) - Nenhum valor informado\n"
             "Y09/dVenc(Data de vencimento) - Nenhum valor informado"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_cobr()); });
}

// Checks both sides of the limit: 120 instalments pass in silence and 121 raise one alert.
TEST(GruposCobr, LimiteDeCentoEVinteDuplicatas) {
    for (const int n : {120, 121}) {
        SCOPED_TRACE(n);
        // A new scenario for each count, because instalments and alerts would otherwise carry over
        // from the 120 run into the 121 run.
        TCenarioImpostos c;
        for (int i = 0; i < n; ++i) {
            auto& d = c.NFe.Cobr.Dup.New();
            d.nDup = QString::number(i + 1);
            d.dVenc = QDateTime(QDate(2025, 4, 10), QTime(0, 0));
            d.vDup = D("1");
        }
        const TKacXmlNode cobr = c.Gerador.Gerar_cobr();
        // Passing the limit does not truncate: all 121 dup elements are still written, so the
        // alert is the only sign.
        EXPECT_EQ(static_cast<int>(cobr.FindAll(QStringLiteral("dup")).size()), n);
        EXPECT_EQ(c.Alertas(), n > 120 ? "Y07/dup(Numero do item) - Número de ocorrências maior que o máximo "
                                         "permitido - Máximo 120"
                                       : "");
    }
}
