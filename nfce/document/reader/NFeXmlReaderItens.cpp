// The items (`det`) and their product groups.
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/document/reader/LeituraNFeInterna.h"
#include "nfce/document/reader/NFeXmlReader.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;

// Appends one item to the document and fills it from a `det` element. The nodes for prod, obsItem
// and gPagAntecipado are passed on even when absent, because the methods that take them return at
// once on a null node. impostoDevol has no method of its own, so it is tested here.
void TNFeXmlReader::Ler_det(const TNo &no) {
    // Added before Count is asked, so the count already includes it: the first `det` gets nItem 1
    // and the third gets 3, whatever number the XML gives them.
    TDetCollectionItem &item = FNFe->Det.New();
    // The position among the items read; the nItem attribute is not trusted.
    item.Prod.nItem = FNFe->Det.Count();
    item.infAdProd = Texto(no, "infAdProd");
    Ler_prod(item, Filho(no, "prod"));
    Ler_imposto(item, Filho(no, "imposto"));
    // Without impostoDevol both fields keep the values of a new item. The IPI value sits one level
    // deeper and has its own test, so a group that holds just pDevol still yields its percentage.
    if (const TNo devol = Filho(no, "impostoDevol")) {
        item.pDevol = Decimal(devol, "pDevol");
        if (const TNo ipi = Filho(devol, "IPI"))
            item.vIPIDevol = Decimal(ipi, "vIPIDevol");
    }
    Ler_obsItem(item, Filho(no, "obsItem"));
    item.vItem = Decimal(no, "vItem");
    for (const auto &ref : Filhos(no, "DFeReferenciado"))
        Ler_DFeReferenciadoLista(ref, item.DFeReferenciado);
    Ler_det_gPagAntecipado(item, Filho(no, "gPagAntecipado"));
}

// Copies the `prod` element into the item's product. Plain fields are overwritten, while repeated
// groups add one entry per element through New(), in the order of the file. A null node leaves the
// product as Ler_det made it, with its nItem.
void TNFeXmlReader::Ler_prod(TDetCollectionItem &item, const TNo &no) {
    if (no.IsNull())
        return;
    TProd &p = item.Prod;
    p.cProd = Texto(no, "cProd");
    p.cEAN = Texto(no, "cEAN");
    p.cBarra = Texto(no, "cBarra");
    p.xProd = Texto(no, "xProd");
    p.NCM = Texto(no, "NCM");
    p.CEST = Texto(no, "CEST");
    // These tags are taken from layout 4.00 on. In a 3.10 document they are skipped even if
    // present and the fields keep their defaults, so moving a field into or out of this block
    // changes what older files yield.
    if (Versao() >= 4.00) {
        p.indEscala = Leniente(StrToindEscala, Texto(no, "indEscala"));
        p.CNPJFab = Texto(no, "CNPJFab");
        p.cBenef = Texto(no, "cBenef");
        for (const auto &cred : Filhos(no, "gCred")) {
            TCredPresumidoCollectionItem &c = p.CredPresumido.New();
            c.cCredPresumido = Texto(cred, "cCredPresumido");
            c.pCredPresumido = Decimal(cred, "pCredPresumido");
            c.vCredPresumido = Decimal(cred, "vCredPresumido");
        }
    }
    // Called without Leniente, unlike indEscala above, so the converter's own answer to an unknown
    // text applies as it is. The same goes for cAtivSN and indBemMovelUsado below.
    p.tpCredPresIBSZFM = StrTotpCredPresIBSZFM(Texto(no, "tpCredPresIBSZFM"));
    p.EXTIPI = Texto(no, "EXTIPI");
    p.nDPI = Texto(no, "nDPI");
    p.CFOP = ObterConteudo(Filho(no, "CFOP"), tcEsp).Texto();
    p.uCom = Texto(no, "uCom");
    p.qCom = Decimal(no, "qCom");
    p.vUnCom = Decimal(no, "vUnCom");
    p.vProd = Decimal(no, "vProd");
    p.vUnComLiq = Decimal(no, "vUnComLiq");
    p.vProdLiq = Decimal(no, "vProdLiq");
    p.cEANTrib = Texto(no, "cEANTrib");
    p.cBarraTrib = Texto(no, "cBarraTrib");
    p.uTrib = Texto(no, "uTrib");
    p.qTrib = Decimal(no, "qTrib");
    p.vUnTrib = Decimal(no, "vUnTrib");
    p.vFrete = Decimal(no, "vFrete");
    p.vSeg = Decimal(no, "vSeg");
    p.vDesc = Decimal(no, "vDesc");
    p.vOutro = Decimal(no, "vOutro");
    // An exact "1" puts the item in the total; any other text, an empty one included, gives
    // itNaoSomaTotalNFe.
    p.IndTot = Texto(no, "indTot") == u"1" ? itSomaTotalNFe : itNaoSomaTotalNFe;
    p.xPed = Texto(no, "xPed");
    p.nItemPed = Texto(no, "nItemPed");
    p.nRECOPI = Texto(no, "nRECOPI");
    p.nFCI = Texto(no, "nFCI");
    // "0" and absence both mean no used movable good.
    const QString usado = Texto(no, "indBemMovelUsado");
    // "0" is settled here, but an empty text still goes to StrToindBemMovelUsado, so the rule for
    // absence depends on what that converter answers for it.
    p.indBemMovelUsado = usado == u"0" ? ibmuNenhum : StrToindBemMovelUsado(usado);
    p.cAtivSN = StrTocAtivSN(Texto(no, "cAtivSN"));
    // An NVE element carries its text directly, with no child tag, hence ObterConteudo on the node
    // itself and not Texto with a name.
    for (const auto &nve : Filhos(no, "NVE"))
        p.NVE.New().NVE = ObterConteudo(nve, tcStr).Texto();
    // Ler_DI appends, so the list is emptied first and ends up with exactly the groups of this
    // element. The lists detExport, rastro, med and arma below follow the same pattern.
    p.DI.Clear();
    for (const auto &di : Filhos(no, "DI"))
        Ler_DI(p, di);
    p.detExport.Clear();
    for (const auto &exp : Filhos(no, "detExport"))
        Ler_detExport(p, exp);
    p.rastro.Clear();
    for (const auto &r : Filhos(no, "rastro"))
        Ler_rastro(p, r);
    Ler_veicProd(p, Filho(no, "veicProd"));
    p.med.Clear();
    for (const auto &m : Filhos(no, "med"))
        Ler_med(p, m);
    p.arma.Clear();
    for (const auto &a : Filhos(no, "arma"))
        Ler_arma(p, a);
    Ler_comb(p, Filho(no, "comb"));
    Ler_identProd(p, Filho(no, "identProd"));
}

// Adds one entry to prod.DI for each call; emptying the list is the caller's job. The nested `adi`
// entries go into the new entry's own list, so appending them does not touch prod.DI while `di`
// refers into it.
void TNFeXmlReader::Ler_DI(TProd &prod, const TNo &no) {
    TDICollectionItem &di = prod.DI.New();
    di.nDi = Texto(no, "nDI");
    di.dDi = Data(no, "dDI");
    di.xLocDesemb = Texto(no, "xLocDesemb");
    di.UFDesemb = Texto(no, "UFDesemb");
    di.dDesemb = Data(no, "dDesemb");
    // Read as integers first, so "07" is the code 7.
    di.tpViaTransp = Leniente(StrTotpViaTransp, QString::number(Inteiro(no, "tpViaTransp")));
    di.vAFRMM = Decimal(no, "vAFRMM");
    di.tpIntermedio = Leniente(StrTotpIntermedio, QString::number(Inteiro(no, "tpIntermedio")));
    di.CNPJ = ObterCNPJCPF(no);
    di.UFTerceiro = Texto(no, "UFTerceiro");
    di.cExportador = Texto(no, "cExportador");
    di.adi.Clear();
    for (const auto &a : Filhos(no, "adi")) {
        TAdiCollectionItem &adi = di.adi.New();
        adi.nAdicao = Inteiro(a, "nAdicao");
        // The tag ends in a "c" that the field name lacks. The string must follow the XML, not the
        // member.
        adi.nSeqAdi = Inteiro(a, "nSeqAdic");
        adi.cFabricante = Texto(a, "cFabricante");
        adi.vDescDI = Decimal(a, "vDescDI");
        adi.nDraw = Texto(a, "nDraw");
    }
}

// nRE, chNFe and qExport are children of exportInd, not of detExport itself. When exportInd is
// absent the new entry keeps their defaults and may hold just nDraw.
void TNFeXmlReader::Ler_detExport(TProd &prod, const TNo &no) {
    TdetExportCollectionItem &e = prod.detExport.New();
    e.nDraw = Texto(no, "nDraw");
    if (const TNo ind = Filho(no, "exportInd")) {
        e.nRE = Texto(ind, "nRE");
        e.chNFe = Texto(ind, "chNFe");
        e.qExport = Decimal(ind, "qExport");
    }
}

void TNFeXmlReader::Ler_rastro(TProd &prod, const TNo &no) {
    TRastroCollectionItem &r = prod.rastro.New();
    r.nLote = Texto(no, "nLote");
    r.qLote = Decimal(no, "qLote");
    r.dFab = Data(no, "dFab");
    r.dVal = Data(no, "dVal");
    r.cAgreg = Texto(no, "cAgreg");
}

// An item has one veicProd, so this fills the existing member instead of adding to a list. Fields
// read with Texto keep leading zeros, such as "02" in tpComb, while those read with Inteiro lose
// them: "06" in tpVeic becomes 6.
void TNFeXmlReader::Ler_veicProd(TProd &prod, const TNo &no) {
    if (no.IsNull())
        return;
    TveicProd &v = prod.veicProd;
    v.tpOP = Leniente(StrTotpOP, Texto(no, "tpOp"));
    v.chassi = Texto(no, "chassi");
    v.cCor = Texto(no, "cCor");
    v.xCor = Texto(no, "xCor");
    v.pot = Texto(no, "pot");
    v.Cilin = Texto(no, "cilin");
    v.pesoL = Texto(no, "pesoL");
    v.pesoB = Texto(no, "pesoB");
    v.nSerie = Texto(no, "nSerie");
    v.tpComb = Texto(no, "tpComb");
    v.nMotor = Texto(no, "nMotor");
    v.CMT = Texto(no, "CMT");
    v.dist = Texto(no, "dist");
    v.anoMod = Inteiro(no, "anoMod");
    v.anoFab = Inteiro(no, "anoFab");
    v.tpPint = Texto(no, "tpPint");
    v.tpVeic = Inteiro(no, "tpVeic");
    v.espVeic = Inteiro(no, "espVeic");
    v.VIN = Texto(no, "VIN");
    v.condVeic = Leniente(StrTocondVeic, Texto(no, "condVeic"));
    v.cMod = Texto(no, "cMod");
    v.cCorDENATRAN = Texto(no, "cCorDENATRAN");
    v.lota = Inteiro(no, "lota");
    v.tpRest = Inteiro(no, "tpRest");
}

void TNFeXmlReader::Ler_med(TProd &prod, const TNo &no) {
    TMedCollectionItem &m = prod.med.New();
    m.cProdANVISA = Texto(no, "cProdANVISA");
    m.xMotivoIsencao = Texto(no, "xMotivoIsencao");
    m.nLote = Texto(no, "nLote");
    m.qLote = Decimal(no, "qLote");
    m.dFab = Data(no, "dFab");
    m.dVal = Data(no, "dVal");
    m.vPMC = Decimal(no, "vPMC");
}

void TNFeXmlReader::Ler_arma(TProd &prod, const TNo &no) {
    TArmaCollectionItem &a = prod.arma.New();
    a.tpArma = Leniente(StrTotpArma, Texto(no, "tpArma"));
    a.nSerie = Texto(no, "nSerie");
    a.nCano = Texto(no, "nCano");
    a.descr = Texto(no, "descr");
}

// Fills the product's single fuel group. Its nested groups are optional and tested one by one, so
// an absent CIDE or encerrante leaves that part at its defaults and does not stop the reading of
// what follows.
void TNFeXmlReader::Ler_comb(TProd &prod, const TNo &no) {
    if (no.IsNull())
        return;
    TComb &c = prod.comb;
    c.cProdANP = Inteiro(no, "cProdANP");
    c.pMixGN = Decimal(no, "qMixGN");
    c.descANP = Texto(no, "descANP");
    c.pGLP = Decimal(no, "pGLP");
    c.pGNn = Decimal(no, "pGNn");
    c.pGNi = Decimal(no, "pGNi");
    c.vPart = Decimal(no, "vPart");
    c.CODIF = Texto(no, "CODIF");
    c.qTemp = Decimal(no, "qTemp");
    c.UFcons = Texto(no, "UFCons");
    c.ICMSCons.UFcons = Texto(no, "UFcons");
    if (const TNo cide = Filho(no, "CIDE")) {
        c.CIDE.qBCProd = Decimal(cide, "qBCProd");
        c.CIDE.vAliqProd = Decimal(cide, "vAliqProd");
        c.CIDE.vCIDE = Decimal(cide, "vCIDE");
    }
    if (const TNo enc = Filho(no, "encerrante")) {
        c.encerrante.nBico = Inteiro(enc, "nBico");
        c.encerrante.nBomba = Inteiro(enc, "nBomba");
        c.encerrante.nTanque = Inteiro(enc, "nTanque");
        c.encerrante.vEncIni = Decimal(enc, "vEncIni");
        c.encerrante.vEncFin = Decimal(enc, "vEncFin");
    }
    c.pBio = Decimal(no, "pBio");
    for (const auto &o : Filhos(no, "origComb")) {
        TorigCombCollectionItem &orig = c.origComb.New();
        orig.indImport = Leniente(StrToindImport, Texto(o, "indImport"));
        orig.cUFOrig = Inteiro(o, "cUFOrig");
        orig.pOrig = Decimal(o, "pOrig");
    }
    if (const TNo icms = Filho(no, "ICMSComb")) {
        c.ICMS.vBCICMS = Decimal(icms, "vBCICMS");
        c.ICMS.vICMS = Decimal(icms, "vICMS");
        c.ICMS.vBCICMSST = Decimal(icms, "vBCICMSST");
        c.ICMS.vICMSST = Decimal(icms, "vICMSST");
    }
    if (const TNo inter = Filho(no, "ICMSInter")) {
        c.ICMSInter.vBCICMSSTDest = Decimal(inter, "vBCICMSSTDest");
        c.ICMSInter.vICMSSTDest = Decimal(inter, "vICMSSTDest");
    }
    if (const TNo cons = Filho(no, "ICMSCons")) {
        c.ICMSCons.vBCICMSSTCons = Decimal(cons, "vBCICMSSTCons");
        c.ICMSCons.vICMSSTCons = Decimal(cons, "vICMSSTCons");
        c.ICMSCons.UFcons = Texto(cons, "UFCons");
    }
}

void TNFeXmlReader::Ler_identProd(TProd &prod, const TNo &no) {
    if (no.IsNull())
        return;
    TidentProd &id = prod.identProd;
    id.tpIdentProd = StrTotpIdentProd(Texto(no, "tpIdentProd"));
    // Emptied once the group is known to exist, then filled with one entry per cIdentProd element,
    // whose text is the identifier itself.
    id.cIdentProdLista.Clear();
    for (const auto &c : Filhos(no, "cIdentProd"))
        id.cIdentProdLista.New().cIdentProd = ObterConteudo(c, tcStr).Texto();
    id.indAutomotor = StrToIndicadorEx(Texto(no, "indAutomotor"));
}

void TNFeXmlReader::Ler_obsItem(TDetCollectionItem &item, const TNo &no) {
    if (no.IsNull())
        return;
    // obsCont and obsFisco have the same shape, an xCampo attribute and an xTexto child, so one
    // lambda reads both. Either may be missing without affecting the other.
    auto ler = [](const TNo &obs, TobsItem &alvo) {
        if (obs.IsNull())
            return;
        // Tested first so that a missing attribute leaves xCampo untouched; xTexto is read in both
        // cases.
        if (TemAtributo(obs, "xCampo"))
            alvo.xCampo = Atributo(obs, "xCampo");
        alvo.xTexto = Texto(obs, "xTexto");
    };
    ler(Filho(no, "obsCont"), item.obsCont);
    ler(Filho(no, "obsFisco"), item.obsFisco);
}

void TNFeXmlReader::Ler_det_gPagAntecipado(TDetCollectionItem &item, const TNo &no) {
    if (no.IsNull())
        return;
    // Each gRefNFe holds its key in a refNFe child, so three groups give three entries. An absent
    // gPagAntecipado returns before this line and leaves the list alone.
    item.gPagAntecipado.gRefNFe.Clear();
    for (const auto &ref : Filhos(no, "gRefNFe"))
        item.gPagAntecipado.gRefNFe.New().refNFe = Texto(ref, "refNFe");
}

} // namespace Kestro::PDV::Fiscal::NFe
