/*
 * Copies the IBS, CBS and IS tax groups of a document, and some related document groups, from XML
 * nodes into the model's structures. A Ler_ method receives a group's node and its target, reads
 * the plain fields through the Leitura helpers and hands child nodes to the methods for nested
 * groups. A null node means the group is absent, and the target is then left as it was. Amounts
 * are stored as read; nothing is summed or checked against another field. The methods keep no
 * state between calls.
 */
#include "nfce/document/reader/DFeRTCXmlReader.h"

#include "nfce/document/reader/CamposLeitura.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;

namespace {

// "yyyy-MM" + "-01" read as a date: the competence month's first day.
QDateTime Competencia(const TKacXmlNode &no) { return DataDeTexto(Texto(no, "competApur") + QStringLiteral("-01")); }

} // namespace

// --- Item groups ---------------------------------------------------------------

void TDFeRTCXmlReader::Ler_IBSCBS(const TNo &no, TIBSCBS &g) {
    // This test is what makes the group optional, as the caller passes on whatever Filho found.
    // Without it, an absent group would overwrite the target with the values of empty text.
    if (no.IsNull())
        return;
    g.CST = StrToCSTIBSCBS(Texto(no, "CST"));
    g.cClassTrib = Texto(no, "cClassTrib");
    g.indDoacao = StrToIndicadorEx(Texto(no, "indDoacao"));
    // Every alternative group is tried, with no choice made by CST; those missing from the XML
    // arrive as null nodes and change nothing.
    Ler_gIBSCBS(Filho(no, "gIBSCBS"), g.gIBSCBS);
    Ler_gTribSN(Filho(no, "gTribSN"), g.gTribSN);
    Ler_gIBSCBSMono(Filho(no, "gIBSCBSMono"), g.gIBSCBSMono);
    Ler_gTransfCred(Filho(no, "gTransfCred"), g.gTransfCred);
    Ler_gAjusteCompet(Filho(no, "gAjusteCompet"), g.gAjusteCompet);
    Ler_gEstornoCred(Filho(no, "gEstornoCred"), g.gEstornoCred);
    Ler_gCredPresOper(Filho(no, "gCredPresOper"), g.gCredPresOper);
    Ler_gCredPresIBSZFM(Filho(no, "gCredPresIBSZFM"), g.gCredPresIBSZFM);
}

void TDFeRTCXmlReader::Ler_gIBSCBS(const TNo &no, TgIBSCBS &g) {
    if (no.IsNull())
        return;
    // A field missing from a group that is present becomes 0, whereas a missing group leaves its
    // target alone. An absent element causes no alert, so a misspelt tag here would read as 0
    // unnoticed.
    g.vOperacIndiv = Decimal(no, "vOperacIndiv");
    g.vTornaIndiv = Decimal(no, "vTornaIndiv");
    g.vRedAjusteIndiv = Decimal(no, "vRedAjusteIndiv");
    g.vRedSocialIndiv = Decimal(no, "vRedSocialIndiv");
    g.vBC = Decimal(no, "vBC");
    g.vIBS = Decimal(no, "vIBS");
    Ler_gIBSUF(Filho(no, "gIBSUF"), g.gIBSUF);
    Ler_gIBSMun(Filho(no, "gIBSMun"), g.gIBSMun);
    Ler_gCBS(Filho(no, "gCBS"), g.gCBS);
    Ler_gTribRegular(Filho(no, "gTribRegular"), g.gTribRegular);
    Ler_gTribCompraGov(Filho(no, "gTribCompraGov"), g.gTribCompraGov);
    Ler_gRedBC(Filho(no, "gRedBC"), g.gRedBC);
}

// gDif, gDevTrib and gRed have the same layout under gIBSUF, gIBSMun and gCBS, so one method for
// each serves all three parents; the node passed decides whose values are read.
void TDFeRTCXmlReader::Ler_gIBSUF(const TNo &no, TgIBSUFValores &g) {
    if (no.IsNull())
        return;
    g.pIBSUF = Decimal(no, "pIBSUF");
    Ler_gDif(Filho(no, "gDif"), g.gDif);
    Ler_gDevTrib(Filho(no, "gDevTrib"), g.gDevTrib);
    Ler_gRed(Filho(no, "gRed"), g.gRed);
    g.vIBSUF = Decimal(no, "vIBSUF");
}

void TDFeRTCXmlReader::Ler_gIBSMun(const TNo &no, TgIBSMunValores &g) {
    if (no.IsNull())
        return;
    g.pIBSMun = Decimal(no, "pIBSMun");
    Ler_gDif(Filho(no, "gDif"), g.gDif);
    Ler_gDevTrib(Filho(no, "gDevTrib"), g.gDevTrib);
    Ler_gRed(Filho(no, "gRed"), g.gRed);
    g.vIBSMun = Decimal(no, "vIBSMun");
}

void TDFeRTCXmlReader::Ler_gCBS(const TNo &no, TgCBSValores &g) {
    if (no.IsNull())
        return;
    g.pCBS = Decimal(no, "pCBS");
    g.indTransicao408 = StrToIndicadorEx(Texto(no, "indTransicao408"));
    Ler_gDif(Filho(no, "gDif"), g.gDif);
    Ler_gDevTrib(Filho(no, "gDevTrib"), g.gDevTrib);
    Ler_gRed(Filho(no, "gRed"), g.gRed);
    Ler_gALCZFMCBS(Filho(no, "gALCZFMCBS"), g.gALCZFMCBS);
    g.vCBS = Decimal(no, "vCBS");
}

void TDFeRTCXmlReader::Ler_gDif(const TNo &no, TgDif &g) {
    if (no.IsNull())
        return;
    g.pDif = Decimal(no, "pDif");
    g.vDif = Decimal(no, "vDif");
}

void TDFeRTCXmlReader::Ler_gDevTrib(const TNo &no, TgDevTrib &g) {
    if (no.IsNull())
        return;
    g.pDevTrib = Decimal(no, "pDevTrib");
    g.vDevTrib = Decimal(no, "vDevTrib");
}

void TDFeRTCXmlReader::Ler_gRed(const TNo &no, TgRed &g) {
    if (no.IsNull())
        return;
    g.pRedAliq = Decimal(no, "pRedAliq");
    g.pAliqEfet = Decimal(no, "pAliqEfet");
}

void TDFeRTCXmlReader::Ler_gALCZFMCBS(const TNo &no, TgALCZFMCBS &g) {
    if (no.IsNull())
        return;
    // An absent or empty type leaves tpALCZFMCBS at its earlier value, so empty text never reaches
    // the conversion. The other fields are read with or without a type.
    const QString tipo = Texto(no, "tpALCZFMCBS");
    if (!tipo.isEmpty())
        g.tpALCZFMCBS = StrTotpALCZFMCBS(tipo);
    g.nProcSuframa = Texto(no, "nProcSuframa");
    g.pAliqEfetRegCBS = Decimal(no, "pAliqEfetRegCBS");
    g.vTribRegCBS = Decimal(no, "vTribRegCBS");
}

void TDFeRTCXmlReader::Ler_gTribRegular(const TNo &no, TgTribRegular &g) {
    if (no.IsNull())
        return;
    g.CSTReg = StrToCSTIBSCBS(Texto(no, "CSTReg"));
    g.cClassTribReg = Texto(no, "cClassTribReg");
    g.pAliqEfetRegIBSUF = Decimal(no, "pAliqEfetRegIBSUF");
    g.vTribRegIBSUF = Decimal(no, "vTribRegIBSUF");
    g.pAliqEfetRegIBSMun = Decimal(no, "pAliqEfetRegIBSMun");
    g.vTribRegIBSMun = Decimal(no, "vTribRegIBSMun");
    g.pAliqEfetRegCBS = Decimal(no, "pAliqEfetRegCBS");
    g.vTribRegCBS = Decimal(no, "vTribRegCBS");
}

void TDFeRTCXmlReader::Ler_gTribCompraGov(const TNo &no, TgTribCompraGov &g) {
    if (no.IsNull())
        return;
    g.pAliqIBSUF = Decimal(no, "pAliqIBSUF");
    g.vTribIBSUF = Decimal(no, "vTribIBSUF");
    g.pAliqIBSMun = Decimal(no, "pAliqIBSMun");
    g.vTribIBSMun = Decimal(no, "vTribIBSMun");
    g.pAliqCBS = Decimal(no, "pAliqCBS");
    g.vTribCBS = Decimal(no, "vTribCBS");
}

void TDFeRTCXmlReader::Ler_gRedBC(const TNo &no, TgRedBC &g) {
    if (no.IsNull())
        return;
    g.vRedBCIBS = Decimal(no, "vRedBCIBS");
    g.vRedBCCBS = Decimal(no, "vRedBCCBS");
}

void TDFeRTCXmlReader::Ler_gTribSN(const TNo &no, TTribSN &g) {
    if (no.IsNull())
        return;
    Ler_gIBSSN(Filho(no, "gIBSSN"), g.gIBSSN);
    Ler_gCBSSN(Filho(no, "gCBSSN"), g.gCBSSN);
}

void TDFeRTCXmlReader::Ler_gIBSSN(const TNo &no, TgIBSSN &g) {
    if (no.IsNull())
        return;
    g.pIBSSN = Decimal(no, "pIBSSN");
    g.vIBSSN = Decimal(no, "vIBSSN");
}

void TDFeRTCXmlReader::Ler_gCBSSN(const TNo &no, TgCBSSN &g) {
    if (no.IsNull())
        return;
    g.pCBSSN = Decimal(no, "pCBSSN");
    g.vCBSSN = Decimal(no, "vCBSSN");
}

// The ad rem and ad valorem groups are both tried for each tax, and a document holding both has
// both read. The two item totals come from their own tags and are not added up from these groups.
void TDFeRTCXmlReader::Ler_gIBSCBSMono(const TNo &no, TgIBSCBSMono &g) {
    if (no.IsNull())
        return;
    Ler_gIBSMonoAdRem(Filho(no, "gIBSMonoAdRem"), g.gIBSMonoAdRem);
    Ler_gIBSMonoAdValorem(Filho(no, "gIBSMonoAdValorem"), g.gIBSMonoAdValorem);
    Ler_gCBSMonoAdRem(Filho(no, "gCBSMonoAdRem"), g.gCBSMonoAdRem);
    Ler_gCBSMonoAdValorem(Filho(no, "gCBSMonoAdValorem"), g.gCBSMonoAdValorem);
    g.vTotIBSMonoItem = Decimal(no, "vTotIBSMonoItem");
    g.vTotCBSMonoItem = Decimal(no, "vTotCBSMonoItem");
}

// The tags gMonoPadrao, gMonoReten and gMonoRet recur under all four groups of Ler_gIBSCBSMono
// with different content, so the method must suit the parent: the Qtde methods read a quantity and
// an adRem tag, the Aliq methods a vBC and a pAliq tag.
void TDFeRTCXmlReader::Ler_gIBSMonoAdRem(const TNo &no, TgIBSMonoAdRem &g) {
    if (no.IsNull())
        return;
    Ler_gMonoPadraoIBSQtde(Filho(no, "gMonoPadrao"), g.gMonoPadrao);
    Ler_gMonoRetenIBSQtde(Filho(no, "gMonoReten"), g.gMonoReten);
    Ler_gMonoRetIBS(Filho(no, "gMonoRet"), g.gMonoRet);
    Ler_gpBioDiferencaIBS(Filho(no, "gpBioDiferenca"), g.gpBioDiferenca);
}

// gpBioDiferenca is read only in the ad rem groups; such a child here would be passed over without
// an alert.
void TDFeRTCXmlReader::Ler_gIBSMonoAdValorem(const TNo &no, TgIBSMonoAdValorem &g) {
    if (no.IsNull())
        return;
    Ler_gMonoPadraoIBSAliq(Filho(no, "gMonoPadrao"), g.gMonoPadrao);
    Ler_gMonoRetenIBSAliq(Filho(no, "gMonoReten"), g.gMonoReten);
    Ler_gMonoRetIBS(Filho(no, "gMonoRet"), g.gMonoRet);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdRem(const TNo &no, TgCBSMonoAdRem &g) {
    if (no.IsNull())
        return;
    Ler_gMonoPadraoCBSQtde(Filho(no, "gMonoPadrao"), g.gMonoPadrao);
    Ler_gMonoRetenCBSQtde(Filho(no, "gMonoReten"), g.gMonoReten);
    Ler_gMonoRetCBS(Filho(no, "gMonoRet"), g.gMonoRet);
    Ler_gpBioDiferencaCBS(Filho(no, "gpBioDiferenca"), g.gpBioDiferenca);
}

void TDFeRTCXmlReader::Ler_gCBSMonoAdValorem(const TNo &no, TgCBSMonoAdValorem &g) {
    if (no.IsNull())
        return;
    Ler_gMonoPadraoCBSAliq(Filho(no, "gMonoPadrao"), g.gMonoPadrao);
    Ler_gMonoRetenCBSAliq(Filho(no, "gMonoReten"), g.gMonoReten);
    Ler_gMonoRetCBS(Filho(no, "gMonoRet"), g.gMonoRet);
}

// With qBCMono 100, adRemIBS 0.50 and vIBSMono 49.99 in the XML, the amount stays 49.99; the
// product of 50.00 is not worked out.
void TDFeRTCXmlReader::Ler_gMonoPadraoIBSQtde(const TNo &no, TgMonoPadraoIBSQtde &g) {
    if (no.IsNull())
        return;
    g.qBCMono = Decimal(no, "qBCMono");
    g.adRemIBS = Decimal(no, "adRemIBS");
    g.vIBSMono = Decimal(no, "vIBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSQtde(const TNo &no, TgMonoRetenIBSQtde &g) {
    if (no.IsNull())
        return;
    g.qBCMonoReten = Decimal(no, "qBCMonoReten");
    g.adRemIBSReten = Decimal(no, "adRemIBSReten");
    g.vIBSMonoReten = Decimal(no, "vIBSMonoReten");
}

// Serves the ad rem and the ad valorem group alike, because it reads an amount only, with no
// quantity or rate.
void TDFeRTCXmlReader::Ler_gMonoRetIBS(const TNo &no, TgMonoRetIBS &g) {
    if (!no.IsNull())
        g.vIBSMonoRet = Decimal(no, "vIBSMonoRet");
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaIBS(const TNo &no, TgpBioDiferencaIBS &g) {
    if (no.IsNull())
        return;
    g.qBCBioComb = Decimal(no, "qBCBioComb");
    g.vIBSDiferenca = Decimal(no, "vIBSDiferenca");
}

// One base carries separate UF and Mun rates and amounts, and vIBSMono is read from its own tag:
// with parts of 3.00 and 2.00, a written total of 5.01 is kept as 5.01.
void TDFeRTCXmlReader::Ler_gMonoPadraoIBSAliq(const TNo &no, TgMonoPadraoIBSAliq &g) {
    if (no.IsNull())
        return;
    g.vBCMono = Decimal(no, "vBCMono");
    g.pAliqMonoUF = Decimal(no, "pAliqMonoUF");
    g.vIBSMonoUF = Decimal(no, "vIBSMonoUF");
    g.pAliqMonoMun = Decimal(no, "pAliqMonoMun");
    g.vIBSMonoMun = Decimal(no, "vIBSMonoMun");
    g.vIBSMono = Decimal(no, "vIBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenIBSAliq(const TNo &no, TgMonoRetenIBSAliq &g) {
    if (no.IsNull())
        return;
    g.vBCMonoReten = Decimal(no, "vBCMonoReten");
    g.pAliqMonoReten = Decimal(no, "pAliqMonoReten");
    g.vIBSMonoReten = Decimal(no, "vIBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gMonoPadraoCBSQtde(const TNo &no, TgMonoPadraoCBSQtde &g) {
    if (no.IsNull())
        return;
    g.qBCMono = Decimal(no, "qBCMono");
    g.adRemCBS = Decimal(no, "adRemCBS");
    g.vCBSMono = Decimal(no, "vCBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSQtde(const TNo &no, TgMonoRetenCBSQtde &g) {
    if (no.IsNull())
        return;
    g.qBCMonoReten = Decimal(no, "qBCMonoReten");
    g.adRemCBSReten = Decimal(no, "adRemCBSReten");
    g.vCBSMonoReten = Decimal(no, "vCBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gMonoRetCBS(const TNo &no, TgMonoRetCBS &g) {
    if (!no.IsNull())
        g.vCBSMonoRet = Decimal(no, "vCBSMonoRet");
}

void TDFeRTCXmlReader::Ler_gpBioDiferencaCBS(const TNo &no, TgpBioDiferencaCBS &g) {
    if (no.IsNull())
        return;
    g.qBCBioComb = Decimal(no, "qBCBioComb");
    g.vCBSDiferenca = Decimal(no, "vCBSDiferenca");
}

// CBS has a single rate, so there is no UF and Mun pair to read as in the IBS variant.
void TDFeRTCXmlReader::Ler_gMonoPadraoCBSAliq(const TNo &no, TgMonoPadraoCBSAliq &g) {
    if (no.IsNull())
        return;
    g.vBCMono = Decimal(no, "vBCMono");
    g.pAliqMonoCBS = Decimal(no, "pAliqMonoCBS");
    g.vCBSMono = Decimal(no, "vCBSMono");
}

void TDFeRTCXmlReader::Ler_gMonoRetenCBSAliq(const TNo &no, TgMonoRetenCBSAliq &g) {
    if (no.IsNull())
        return;
    g.vBCMonoReten = Decimal(no, "vBCMonoReten");
    g.pAliqMonoReten = Decimal(no, "pAliqMonoReten");
    g.vCBSMonoReten = Decimal(no, "vCBSMonoReten");
}

void TDFeRTCXmlReader::Ler_gTransfCred(const TNo &no, TgTransfCred &g) {
    if (no.IsNull())
        return;
    // The month is optional in this group: an absent or empty one leaves the field as it was. Text
    // that is present but wrong, such as "2026-13", still raises EConvertError before the amounts
    // are read.
    if (!Texto(no, "competApur").isEmpty())
        g.competApur = Competencia(no);
    g.vIBS = Decimal(no, "vIBS");
    g.vCBS = Decimal(no, "vCBS");
}

void TDFeRTCXmlReader::Ler_gAjusteCompet(const TNo &no, TgAjusteCompet &g) {
    if (no.IsNull())
        return;
    // The month is required here: without it the text to convert is just "-01", which raises
    // EConvertError. "2026-03" gives 1 March 2026. The exception passes through Ler_IBSCBS, so the
    // groups that come after this one there are not read.
    g.competApur = Competencia(no);
    g.vIBS = Decimal(no, "vIBS");
    g.vCBS = Decimal(no, "vCBS");
}

void TDFeRTCXmlReader::Ler_gEstornoCred(const TNo &no, TgEstornoCred &g) {
    if (no.IsNull())
        return;
    g.vIBSEstCred = Decimal(no, "vIBSEstCred");
    g.vCBSEstCred = Decimal(no, "vCBSEstCred");
    // An absent dPerda gives an invalid date, while text that is no date raises EConvertError; the
    // two amounts above are already set by then.
    g.dPerda = Data(no, "dPerda");
}

void TDFeRTCXmlReader::Ler_gCredPresOper(const TNo &no, TgCredPresOper &g) {
    if (no.IsNull())
        return;
    g.vBCCredPres = Decimal(no, "vBCCredPres");
    g.cCredPres = StrTocCredPres(Texto(no, "cCredPres"));
    g.xDecPag = Texto(no, "xDecPag");
    // Both halves have the same type, so only the tag and the target on these two lines keep IBS
    // and CBS apart; swapped targets would still compile.
    Ler_gIBSCredPres(Filho(no, "gIBSCredPres"), g.gIBSCredPres);
    Ler_gCBSCredPres(Filho(no, "gCBSCredPres"), g.gCBSCredPres);
}

void TDFeRTCXmlReader::Ler_gIBSCredPres(const TNo &no, TgIBSCBSCredPres &g) {
    if (no.IsNull())
        return;
    g.pCredPres = Decimal(no, "pCredPres");
    g.vCredPres = Decimal(no, "vCredPres");
    g.vCredPresCondSus = Decimal(no, "vCredPresCondSus");
}

// The tags inside are the same for both taxes, so a change to Ler_gIBSCredPres changes the CBS
// reading as well.
void TDFeRTCXmlReader::Ler_gCBSCredPres(const TNo &no, TgIBSCBSCredPres &g) { Ler_gIBSCredPres(no, g); }

void TDFeRTCXmlReader::Ler_gCredPresIBSZFM(const TNo &no, TCredPresIBSZFM &g) {
    if (no.IsNull())
        return;
    // Required, as in Ler_gAjusteCompet; a bad month leaves the type and the amount untouched.
    g.competApur = Competencia(no);
    g.tpCredPresIBSZFM = StrTotpCredPresIBSZFM(Texto(no, "tpCredPresIBSZFM"));
    g.vCredPresIBSZFM = Decimal(no, "vCredPresIBSZFM");
}

void TDFeRTCXmlReader::Ler_ISel(const TNo &no, TgIS &g) {
    if (no.IsNull())
        return;
    // Kept as text, with no conversion such as CST gets in Ler_IBSCBS. Of pIS and adRemIS, one
    // that is missing becomes 0.
    g.CSTIS = Texto(no, "CSTIS");
    g.cClassTribIS = Texto(no, "cClassTribIS");
    g.vBCIS = Decimal(no, "vBCIS");
    g.pIS = Decimal(no, "pIS");
    g.adRemIS = Decimal(no, "adRemIS");
    g.uTrib = Texto(no, "uTrib");
    g.qTrib = Decimal(no, "qTrib");
    g.vIS = Decimal(no, "vIS");
}

// --- Totals ----------------------------------------------------------------------

void TDFeRTCXmlReader::Ler_IBSCBSTot(const TNo &no, TIBSCBSTot &g) {
    // The totals reuse element names of the item groups, such as gCBS and gTribSN, with other
    // content. They therefore have methods of their own, ending in Tot.
    if (no.IsNull())
        return;
    g.vBCIBSCBS = Decimal(no, "vBCIBSCBS");
    Ler_gIBSTot(Filho(no, "gIBS"), g.gIBS);
    Ler_gCBSTot(Filho(no, "gCBS"), g.gCBS);
    Ler_gTribSNTot(Filho(no, "gTribSN"), g.gTribSN);
    Ler_gMonoTot(Filho(no, "gMono"), g.gMono);
    Ler_gEstornoCredTot(Filho(no, "gEstornoCred"), g.gEstornoCred);
}

void TDFeRTCXmlReader::Ler_gIBSTot(const TNo &no, TgIBS &g) {
    if (no.IsNull())
        return;
    // The element is gIBSUF but the field is gIBSUFTot, and likewise for gIBSMun. A search for the
    // field's name would find nothing and leave the totals untouched.
    Ler_gIBSUFTot(Filho(no, "gIBSUF"), g.gIBSUFTot);
    Ler_gIBSMunTot(Filho(no, "gIBSMun"), g.gIBSMunTot);
    g.vIBS = Decimal(no, "vIBS");
    g.vCredPres = Decimal(no, "vCredPres");
    g.vCredPresCondSus = Decimal(no, "vCredPresCondSus");
}

// vDif and vDevTrib are direct children here, whereas an item has them one level down, in gDif and
// gDevTrib.
void TDFeRTCXmlReader::Ler_gIBSUFTot(const TNo &no, TgIBSUFTot &g) {
    if (no.IsNull())
        return;
    g.vDif = Decimal(no, "vDif");
    g.vDevTrib = Decimal(no, "vDevTrib");
    g.vIBSUF = Decimal(no, "vIBSUF");
}

void TDFeRTCXmlReader::Ler_gIBSMunTot(const TNo &no, TgIBSMunTot &g) {
    if (no.IsNull())
        return;
    g.vDif = Decimal(no, "vDif");
    g.vDevTrib = Decimal(no, "vDevTrib");
    g.vIBSMun = Decimal(no, "vIBSMun");
}

void TDFeRTCXmlReader::Ler_gCBSTot(const TNo &no, TgCBS &g) {
    if (no.IsNull())
        return;
    g.vDif = Decimal(no, "vDif");
    g.vDevTrib = Decimal(no, "vDevTrib");
    g.vCBS = Decimal(no, "vCBS");
    g.vCredPres = Decimal(no, "vCredPres");
    g.vCredPresCondSus = Decimal(no, "vCredPresCondSus");
}

void TDFeRTCXmlReader::Ler_gTribSNTot(const TNo &no, TgTribSN &g) {
    if (no.IsNull())
        return;
    g.vIBSSN = Decimal(no, "vIBSSN");
    g.vCBSSN = Decimal(no, "vCBSSN");
}

// The Reten and Ret tags differ by two letters only, so check tag and field together when changing
// a line.
void TDFeRTCXmlReader::Ler_gMonoTot(const TNo &no, TgMono &g) {
    if (no.IsNull())
        return;
    g.vIBSMono = Decimal(no, "vIBSMono");
    g.vCBSMono = Decimal(no, "vCBSMono");
    g.vIBSMonoReten = Decimal(no, "vIBSMonoReten");
    g.vCBSMonoReten = Decimal(no, "vCBSMonoReten");
    g.vIBSMonoRet = Decimal(no, "vIBSMonoRet");
    g.vCBSMonoRet = Decimal(no, "vCBSMonoRet");
}

// Fills the same type as Ler_gEstornoCred but does not read dPerda, so that field keeps whatever
// it held.
void TDFeRTCXmlReader::Ler_gEstornoCredTot(const TNo &no, TgEstornoCred &g) {
    if (no.IsNull())
        return;
    g.vIBSEstCred = Decimal(no, "vIBSEstCred");
    g.vCBSEstCred = Decimal(no, "vCBSEstCred");
}

void TDFeRTCXmlReader::Ler_ISTot(const TNo &no, TISTot &g) {
    if (!no.IsNull())
        g.vIS = Decimal(no, "vIS");
}

// --- Document groups -----------------------------------------------------------

void TDFeRTCXmlReader::Ler_gCompraGov(const TNo &no, TgCompraGov &g) {
    if (no.IsNull())
        return;
    g.tpEnteGov = StrTotpEnteGov(Texto(no, "tpEnteGov"));
    g.pRedutor = Decimal(no, "pRedutor");
    g.tpOperGov = StrTotpOperGov(Texto(no, "tpOperGov"));
    // Emptied only once the group is known to be present: a second reading into the same g
    // replaces the old references, while an absent group keeps them.
    g.refDFeAnt.Clear();
    // The reference is the element's own text, hence ObterConteudo on the node itself; Texto would
    // look for a child. An element without text still adds an item.
    for (const auto &ref : Filhos(no, "refDFeAnt"))
        g.refDFeAnt.New().refDFeChave = ObterConteudo(ref, tcStr).Texto();
}

void TDFeRTCXmlReader::Ler_gCompraGovReduzido(const TNo &no, TgCompraGovReduzido &g) {
    if (no.IsNull())
        return;
    g.tpEnteGov = StrTotpEnteGov(Texto(no, "tpEnteGov"));
    g.pRedutor = Decimal(no, "pRedutor");
    g.tpOperGov = StrTotpOperGov(Texto(no, "tpOperGov"));
    g.refDFe.Clear();
    // The names cross over: the element is refDFeAnt in both forms, but here the list is refDFe
    // and its items' field is refDFeAnt, while Ler_gCompraGov fills the list refDFeAnt and the
    // field refDFeChave.
    for (const auto &ref : Filhos(no, "refDFeAnt"))
        g.refDFe.New().refDFeAnt = ObterConteudo(ref, tcStr).Texto();
}

void TDFeRTCXmlReader::Ler_pgtoVinc(const TNo &no, TpgtoVinc &g) {
    if (no.IsNull())
        return;
    // gPgto is tried only when there is no pgto at all; in a group holding both, the gPgto
    // elements are not read. The payments are added to g.pgto without emptying it first.
    auto pagamentos = Filhos(no, "pgto");
    if (pagamentos.empty())
        pagamentos = Filhos(no, "gPgto");
    for (const auto &p : pagamentos)
        Ler_pgto(p, g.pgto);
}

void TDFeRTCXmlReader::Ler_pgto(const TNo &no, TpgtoCollection &lista) {
    if (no.IsNull())
        return;
    // The item enters the list before its fields are read, so an element without content still
    // counts as a payment.
    TpgtoCollectionItem &item = lista.New();
    bool ok = false;
    // An attribute does not go through Inteiro, so a bad number gives no alert: "2" gives 2, while
    // "x" or a missing attribute gives 0. Atributo returns the text untrimmed, hence the trimming
    // here and below.
    const int nPag = Atributo(no, "nPag").trimmed().toInt(&ok);
    item.nPag = ok ? nPag : 0;
    item.idTransacao = Atributo(no, "idTransacao").trimmed();
    item.tpMeioPgto = Texto(no, "tpMeioPgto");
    item.CNPJReceb = Texto(no, "CNPJReceb");
    item.CNPJBasePSP = Texto(no, "CNPJBasePSP");
}

// Reads one element and adds one item, so a caller with several elements calls it once for each.
void TDFeRTCXmlReader::Ler_DFeReferenciadoLista(const TNo &no, TDFeReferenciadoCollection &lista) {
    if (no.IsNull())
        return;
    TDFeReferenciadoCollectionItem &item = lista.New();
    item.chaveAcesso = Texto(no, "chaveAcesso");
    item.nItem = Inteiro(no, "nItem");
    item.indRefPerda = StrToindRefPerda(Texto(no, "indRefPerda"));
}

// Fills a single structure in place, where Ler_DFeReferenciadoLista adds an item; a second call
// overwrites the first. indRefPerda is not read here.
void TDFeRTCXmlReader::Ler_DFeReferenciado(const TNo &no, TDFeReferenciado &g) {
    if (no.IsNull())
        return;
    g.chaveAcesso = Texto(no, "chaveAcesso");
    g.nItem = Inteiro(no, "nItem");
}

void TDFeRTCXmlReader::Ler_gIBSCBSSemProcJur(const TNo &no, TgIBSCBSSemProcJud &g) {
    if (no.IsNull())
        return;
    g.vBC = Decimal(no, "vBC");
    g.vIBSUF = Decimal(no, "vIBSUF");
    g.vIBSMun = Decimal(no, "vIBSMun");
    g.vCBS = Decimal(no, "vCBS");
}

void TDFeRTCXmlReader::Ler_gPagAntecipadoIde(const TNo &no, TgPagAntecipado &g) {
    if (no.IsNull())
        return;
    // The tag may repeat here, and each element adds an item to refNFe, which is not emptied
    // first. Ler_gPagAntecipadoProd reads the same tag as a single field, so there only the first
    // element counts.
    for (const auto &ch : Filhos(no, "chDFePagAnt"))
        g.refNFe.New().refDFEChave = ObterConteudo(ch, tcStr).Texto();
}

void TDFeRTCXmlReader::Ler_gPagAntecipadoProd(const TNo &no, TgPagAntecipadoProd &g) {
    if (no.IsNull())
        return;
    g.chDFePagAnt = Texto(no, "chDFePagAnt");
    // An absent number reads as 0 and cannot be told from a written 0.
    g.nItemPagAnt = Inteiro(no, "nItemPagAnt");
}

} // namespace Kestro::PDV::Fiscal::NFe
