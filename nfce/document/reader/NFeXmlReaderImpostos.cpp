// The item's taxes (`imposto`). The ICMS group holds one of many variants,
// each a subset of one union of fields: any variant is read with the whole
// field list, and the CSTs without a code of their own are derived from
// the variant's name.
#include <array>

#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/document/reader/LeituraNFeInterna.h"
#include "nfce/document/reader/NFeXmlReader.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;

namespace {

// Names of the ICMS variants looked up by Ler_imposto; a variant not listed here is not read. The
// size must follow the list: a smaller number does not compile, and a larger one fills the tail
// with null pointers that the loop would pass on as names. The order matters only if one item held
// several variants, since the later one in the table would overwrite the earlier.
constexpr std::array<const char *, 22> kGruposICMS{"ICMS00",    "ICMS02",
                                                   "ICMS10",    "ICMS15",
                                                   "ICMS20",    "ICMS30",
                                                   "ICMS40",    "ICMS51",
                                                   "ICMS53",    "ICMS60",
                                                   "ICMS61",    "ICMS70",
                                                   "ICMS90",    "ICMSSN101",
                                                   "ICMSSN102", "ICMSSN201",
                                                   "ICMSSN202", "ICMSSN500",
                                                   "ICMSSN900", "ICMSPart",
                                                   "ICMSST",    "ICMSPrevistoPagtoAntecip"};

} // namespace

// Reads all taxes of one item into item.Imposto. Each tax is an optional child of `imposto`, and a
// missing one leaves its struct at the defaults. The header must have been read before the items,
// because the IPI default below depends on Ide.tpNF.
void TNFeXmlReader::Ler_imposto(TDetCollectionItem &item, const TNo &no) {
    if (no.IsNull())
        return;
    TImposto &imp = item.Imposto;
    imp.vTotTrib = Decimal(no, "vTotTrib");

    if (const TNo icms = Filho(no, "ICMS")) {
        // The loop tries every name and does not stop at the first match. In a document that
        // follows the layout one variant is present, so Ler_GrupoICMS runs once and fills the
        // shared struct.
        for (const char *nome : kGruposICMS)
            if (const TNo grupo = Filho(icms, nome))
                Ler_GrupoICMS(imp.ICMS, grupo);
        // A reference, so the assignments below change the item's CST in place. This step must
        // follow the loop, because it refines the CST that Ler_GrupoICMS has just stored.
        TCSTIcms &cst = imp.ICMS.CST;
        // The same CST code means something different inside ICMSPart, and only the element name
        // tells them apart. CST 10 in ICMS10 stays cst10, whereas in ICMSPart it becomes
        // cstPart10, and 90 becomes cstPart90. Any other code is kept as read.
        if (Filho(icms, "ICMSPart")) {
            if (cst == cst10)
                cst = cstPart10;
            else if (cst == cst90)
                cst = cstPart90;
        } else if (Filho(icms, "ICMSPrevistoPagtoAntecip")) {
            // Here the variant alone decides: the value is set whatever CST was read from the
            // group.
            cst = cstICMSPrevisto;
        } else if (Filho(icms, "ICMSST")) {
            // CST 41 or 60 inside ICMSST becomes cstRep41 or cstRep60; the same codes read from
            // ICMS40 or ICMS60 remain cst41 and cst60. Code that compares CSTs has to handle both
            // forms.
            if (cst == cst41)
                cst = cstRep41;
            else if (cst == cst60)
                cst = cstRep60;
        }
    }

    if (const TNo uf = Filho(no, "ICMSUFDest")) {
        TICMSUFDest &d = imp.ICMSUFDest;
        d.vBCUFDest = Decimal(uf, "vBCUFDest");
        d.vBCFCPUFDest = Decimal(uf, "vBCFCPUFDest");
        d.pFCPUFDest = Decimal(uf, "pFCPUFDest");
        d.pICMSUFDest = Decimal(uf, "pICMSUFDest");
        d.pICMSInter = Decimal(uf, "pICMSInter");
        d.pICMSInterPart = Decimal(uf, "pICMSInterPart");
        d.vFCPUFDest = Decimal(uf, "vFCPUFDest");
        d.vICMSUFDest = Decimal(uf, "vICMSUFDest");
        d.vICMSUFRemet = Decimal(uf, "vICMSUFRemet");
    }

    if (const TNo ipi = Filho(no, "IPI")) {
        TIPI &i = imp.IPI;
        i.clEnq = Texto(ipi, "clEnq");
        i.CNPJProd = Texto(ipi, "CNPJProd");
        i.cSelo = Texto(ipi, "cSelo");
        i.qSelo = Inteiro(ipi, "qSelo");
        i.cEnq = Texto(ipi, "cEnq");
        // A starting value chosen by the direction of the document: ipi03 for an entry, ipi53
        // otherwise. It stands only when `IPI` has neither IPITrib nor IPINT, since both branches
        // below replace it. Assigning it after them would wipe out the code read.
        i.CST = FNFe->Ide.tpNF == tnEntrada ? ipi03 : ipi53;
        // IPITrib is looked for first and IPINT only in its absence. IPINT supplies nothing but a
        // CST, so the amounts then keep the model's defaults.
        if (const TNo trib = Filho(ipi, "IPITrib")) {
            i.CST = Leniente(StrToCSTIPI, Texto(trib, "CST"));
            i.vBC = Decimal(trib, "vBC");
            i.qUnid = Decimal(trib, "qUnid");
            i.vUnid = Decimal(trib, "vUnid");
            i.pIPI = Decimal(trib, "pIPI");
            i.vIPI = Decimal(trib, "vIPI");
        } else if (const TNo nt = Filho(ipi, "IPINT")) {
            i.CST = Leniente(StrToCSTIPI, Texto(nt, "CST"));
        }
    }

    if (const TNo ii = Filho(no, "II")) {
        // The field is vBc but the tag is vBC; PISST below has the same difference, and also pPis
        // against pPIS. The quoted names follow the document.
        imp.II.vBc = Decimal(ii, "vBC");
        imp.II.vDespAdu = Decimal(ii, "vDespAdu");
        imp.II.vII = Decimal(ii, "vII");
        imp.II.vIOF = Decimal(ii, "vIOF");
    }

    // PIS comes in one of four variants, each tested on its own. A variant writes only the fields
    // it has: PISAliq sets base and percentage and leaves qBCProd and vAliqProd alone, PISQtde
    // does the reverse, and PISNT gives just a CST.
    if (const TNo pis = Filho(no, "PIS")) {
        TPIS &p = imp.PIS;
        if (const TNo g = Filho(pis, "PISAliq")) {
            p.CST = StrToCSTPIS(Texto(g, "CST"));
            p.vBC = Decimal(g, "vBC");
            p.pPIS = Decimal(g, "pPIS");
            p.vPIS = Decimal(g, "vPIS");
        }
        if (const TNo g = Filho(pis, "PISQtde")) {
            p.CST = StrToCSTPIS(Texto(g, "CST"));
            p.qBCProd = Decimal(g, "qBCProd");
            p.vAliqProd = Decimal(g, "vAliqProd");
            p.vPIS = Decimal(g, "vPIS");
        }
        if (const TNo g = Filho(pis, "PISNT"))
            p.CST = StrToCSTPIS(Texto(g, "CST"));
        // PISOutr may be calculated by percentage or by quantity, so both pairs of fields are
        // read. The pair the document does not use comes out as zero.
        if (const TNo g = Filho(pis, "PISOutr")) {
            p.CST = StrToCSTPIS(Texto(g, "CST"));
            p.vBC = Decimal(g, "vBC");
            p.pPIS = Decimal(g, "pPIS");
            p.qBCProd = Decimal(g, "qBCProd");
            p.vAliqProd = Decimal(g, "vAliqProd");
            p.vPIS = Decimal(g, "vPIS");
        }
    }

    // PISST is a sibling of `PIS` under `imposto`, not one of its variants. It is read even when
    // `PIS` is absent, and it has its own struct with no CST.
    if (const TNo st = Filho(no, "PISST")) {
        TPISST &p = imp.PISST;
        p.vBc = Decimal(st, "vBC");
        p.pPis = Decimal(st, "pPIS");
        p.qBCProd = Decimal(st, "qBCProd");
        p.vAliqProd = Decimal(st, "vAliqProd");
        p.vPIS = Decimal(st, "vPIS");
        p.indSomaPISST = Leniente(StrToindSomaPISST, Texto(st, "indSomaPISST"));
    }

    // Follows the same scheme as PIS, variant by variant, so a change to one of the two blocks
    // usually has to be mirrored in the other.
    if (const TNo cofins = Filho(no, "COFINS")) {
        TCOFINS &c = imp.COFINS;
        if (const TNo g = Filho(cofins, "COFINSAliq")) {
            c.CST = StrToCSTCOFINS(Texto(g, "CST"));
            c.vBC = Decimal(g, "vBC");
            c.pCOFINS = Decimal(g, "pCOFINS");
            c.vCOFINS = Decimal(g, "vCOFINS");
        }
        if (const TNo g = Filho(cofins, "COFINSQtde")) {
            c.CST = StrToCSTCOFINS(Texto(g, "CST"));
            c.qBCProd = Decimal(g, "qBCProd");
            c.vAliqProd = Decimal(g, "vAliqProd");
            c.vCOFINS = Decimal(g, "vCOFINS");
        }
        if (const TNo g = Filho(cofins, "COFINSNT"))
            c.CST = StrToCSTCOFINS(Texto(g, "CST"));
        if (const TNo g = Filho(cofins, "COFINSOutr")) {
            c.CST = StrToCSTCOFINS(Texto(g, "CST"));
            c.vBC = Decimal(g, "vBC");
            c.pCOFINS = Decimal(g, "pCOFINS");
            c.qBCProd = Decimal(g, "qBCProd");
            c.vAliqProd = Decimal(g, "vAliqProd");
            c.vCOFINS = Decimal(g, "vCOFINS");
        }
    }

    // Like PISST, a separate child of `imposto` that is read whether or not `COFINS` is there.
    if (const TNo st = Filho(no, "COFINSST")) {
        TCOFINSST &c = imp.COFINSST;
        c.vBC = Decimal(st, "vBC");
        c.pCOFINS = Decimal(st, "pCOFINS");
        c.qBCProd = Decimal(st, "qBCProd");
        c.vAliqProd = Decimal(st, "vAliqProd");
        c.vCOFINS = Decimal(st, "vCOFINS");
        c.indSomaCOFINSST = Leniente(StrToindSomaCOFINSST, Texto(st, "indSomaCOFINSST"));
    }

    // No version test is made here, unlike for ISSQNtot in Ler_total: tags that the document's
    // version does not have are simply absent and read as empty values.
    if (const TNo iss = Filho(no, "ISSQN")) {
        TISSQN &s = imp.ISSQN;
        s.vBC = Decimal(iss, "vBC");
        s.vAliq = Decimal(iss, "vAliq");
        s.vISSQN = Decimal(iss, "vISSQN");
        s.cMunFG = Inteiro(iss, "cMunFG");
        s.cListServ = Texto(iss, "cListServ");
        s.cSitTrib = Leniente(StrToISSQNcSitTrib, Texto(iss, "cSitTrib"));
        s.vDeducao = Decimal(iss, "vDeducao");
        s.vOutro = Decimal(iss, "vOutro");
        s.vDescIncond = Decimal(iss, "vDescIncond");
        s.vDescCond = Decimal(iss, "vDescCond");
        s.vISSRet = Decimal(iss, "vISSRet");
        s.indISS = Leniente(StrToindISS, Texto(iss, "indISS"));
        s.cServico = Texto(iss, "cServico");
        s.cMun = Inteiro(iss, "cMun");
        s.cPais = Inteiro(iss, "cPais");
        s.nProcesso = Texto(iss, "nProcesso");
        s.indIncentivo = StrToindIncentivo(Texto(iss, "indIncentivo"));
    }

    // Both nodes are passed on untested, so these readers are called for every item that has an
    // `imposto`, with a null node where the group is missing.
    Ler_ISel(Filho(no, "IS"), imp.ISel);
    Ler_IBSCBS(Filho(no, "IBSCBS"), imp.IBSCBS);
}

// Reads any ICMS variant with the complete field list. Tags the variant does not have become zero
// or empty text, so nearly every field is overwritten on each call. The CST left here is the plain
// code; Ler_imposto adjusts it afterwards for the variants that reuse a code. A new ICMS tag needs
// one line here, whatever variant it belongs to.
void TNFeXmlReader::Ler_GrupoICMS(TICMS &icms, const TNo &g) {
    icms.orig = StrToOrig(Texto(g, "orig"));
    // A variant carries either a CST or a CSOSN: ICMS00 has the first and ICMSSN102 the second.
    // Both converters are called regardless, so one of them receives empty text.
    icms.CST = StrToCSTICMS(Texto(g, "CST"));
    icms.CSOSN = StrToCSOSNIcms(Texto(g, "CSOSN"));
    icms.modBC = Leniente(StrTomodBC, Texto(g, "modBC"));
    icms.pRedBC = Decimal(g, "pRedBC");
    icms.vBC = Decimal(g, "vBC");
    icms.pICMS = Decimal(g, "pICMS");
    icms.vICMSOp = Decimal(g, "vICMSOp");
    icms.pDif = Decimal(g, "pDif");
    icms.vICMSDif = Decimal(g, "vICMSDif");
    icms.vICMS = Decimal(g, "vICMS");
    icms.vBCFCP = Decimal(g, "vBCFCP");
    icms.pFCP = Decimal(g, "pFCP");
    icms.vFCP = Decimal(g, "vFCP");

    icms.modBCST = Leniente(StrTomodBCST, Texto(g, "modBCST"));
    icms.pMVAST = Decimal(g, "pMVAST");
    icms.pRedBCST = Decimal(g, "pRedBCST");
    icms.vBCST = Decimal(g, "vBCST");
    icms.pICMSST = Decimal(g, "pICMSST");
    icms.vICMSST = Decimal(g, "vICMSST");
    icms.vBCFCPST = Decimal(g, "vBCFCPST");
    icms.pFCPST = Decimal(g, "pFCPST");
    icms.vFCPST = Decimal(g, "vFCPST");
    icms.UFST = Texto(g, "UFST");
    icms.pBCOp = Decimal(g, "pBCOp");
    icms.vBCSTRet = Decimal(g, "vBCSTRet");
    icms.vICMSSTRet = Decimal(g, "vICMSSTRet");
    icms.vICMSDeson = Decimal(g, "vICMSDeson");
    icms.vBCFCPSTRet = Decimal(g, "vBCFCPSTRet");
    icms.pFCPSTRet = Decimal(g, "pFCPSTRet");
    icms.vFCPSTRet = Decimal(g, "vFCPSTRet");
    icms.pST = Decimal(g, "pST");

    icms.motDesICMS = Leniente(StrTomotDesICMS, Texto(g, "motDesICMS"));
    icms.pCredSN = Decimal(g, "pCredSN");
    icms.vCredICMSSN = Decimal(g, "vCredICMSSN");
    icms.vBCSTDest = Decimal(g, "vBCSTDest");
    icms.vICMSSTDest = Decimal(g, "vICMSSTDest");
    icms.pRedBCEfet = Decimal(g, "pRedBCEfet");
    icms.vBCEfet = Decimal(g, "vBCEfet");
    icms.pICMSEfet = Decimal(g, "pICMSEfet");
    icms.vICMSEfet = Decimal(g, "vICMSEfet");
    icms.vICMSSubstituto = Decimal(g, "vICMSSubstituto");
    icms.vICMSSTDeson = Decimal(g, "vICMSSTDeson");

    // The reason for the ST relief uses the same code table as motDesICMS, hence the same
    // converter.
    icms.motDesICMSST = Leniente(StrTomotDesICMS, Texto(g, "motDesICMSST"));
    icms.pFCPDif = Decimal(g, "pFCPDif");
    icms.vFCPDif = Decimal(g, "vFCPDif");
    icms.vFCPEfet = Decimal(g, "vFCPEfet");
    icms.adRemICMS = Decimal(g, "adRemICMS");
    icms.vICMSMono = Decimal(g, "vICMSMono");
    icms.adRemICMSReten = Decimal(g, "adRemICMSReten");
    icms.vICMSMonoReten = Decimal(g, "vICMSMonoReten");
    icms.vICMSMonoDif = Decimal(g, "vICMSMonoDif");
    icms.adRemICMSRet = Decimal(g, "adRemICMSRet");
    icms.vICMSMonoRet = Decimal(g, "vICMSMonoRet");
    icms.qBCMono = Decimal(g, "qBCMono");
    icms.qBCMonoReten = Decimal(g, "qBCMonoReten");
    icms.pRedAdRem = Decimal(g, "pRedAdRem");
    // The reason is read only when there is a reduction. With pRedAdRem absent or 0, a motRedAdRem
    // in the document is ignored and the field keeps its previous value.
    if (!icms.pRedAdRem.IsZero())
        icms.motRedAdRem = Leniente(StrTomotRedAdRem, Texto(g, "motRedAdRem"));

    icms.qBCMonoRet = Decimal(g, "qBCMonoRet");
    icms.vICMSMonoOp = Decimal(g, "vICMSMonoOp");
    icms.qBCMonoDif = Decimal(g, "qBCMonoDif");
    icms.adRemICMSDif = Decimal(g, "adRemICMSDif");
    const QString deduz = Texto(g, "indDeduzDeson");
    // Three results, so that a missing tag is not mistaken for a "no": "1" gives tieSim, "0" gives
    // tieNao, and anything else, whether absent or a text such as "2", gives tieNenhum without
    // raising an error.
    icms.indDeduzDeson = deduz == u"1" ? tieSim : deduz == u"0" ? tieNao : tieNenhum;
    icms.cBenefRBC = Texto(g, "cBenefRBC");
    icms.vICMSPrevisto = Decimal(g, "vICMSPrevisto");
}

} // namespace Kestro::PDV::Fiscal::NFe
