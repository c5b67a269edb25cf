// The groups of infNFe after the items: totals, transport, billing,
// payments and the closing groups.
#include "foundation/core/Excecao.h"
#include "nfce/document/reader/CamposLeitura.h"
#include "nfce/document/reader/LeituraNFeInterna.h"
#include "nfce/document/reader/NFeXmlReader.h"
#include "nfce/document/reader/ReferenciasCaracteres.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Leitura;

// Reads the `total` group into FNFe->Total. A null node returns at once, so the model's defaults
// stay. The three sub-groups are tested one by one because a document may carry any combination of
// them: a missing one leaves its own struct untouched, while inside a group that is present every
// listed field is overwritten, absent tags included.
void TNFeXmlReader::Ler_total(const TNo &no) {
    if (no.IsNull())
        return;
    TTotal &t = FNFe->Total;
    if (const TNo icms = Filho(no, "ICMSTot")) {
        TICMSTot &i = t.ICMSTot;
        i.vBC = Decimal(icms, "vBC");
        i.vICMS = Decimal(icms, "vICMS");
        i.vICMSDeson = Decimal(icms, "vICMSDeson");
        i.vFCPUFDest = Decimal(icms, "vFCPUFDest");
        i.vICMSUFDest = Decimal(icms, "vICMSUFDest");
        i.vICMSUFRemet = Decimal(icms, "vICMSUFRemet");
        i.vFCP = Decimal(icms, "vFCP");
        i.vBCST = Decimal(icms, "vBCST");
        i.vST = Decimal(icms, "vST");
        i.vFCPST = Decimal(icms, "vFCPST");
        i.vFCPSTRet = Decimal(icms, "vFCPSTRet");
        i.qBCMono = Decimal(icms, "qBCMono");
        i.vICMSMono = Decimal(icms, "vICMSMono");
        i.qBCMonoReten = Decimal(icms, "qBCMonoReten");
        i.vICMSMonoReten = Decimal(icms, "vICMSMonoReten");
        i.qBCMonoRet = Decimal(icms, "qBCMonoRet");
        i.vICMSMonoRet = Decimal(icms, "vICMSMonoRet");
        i.vProd = Decimal(icms, "vProd");
        i.vFrete = Decimal(icms, "vFrete");
        i.vSeg = Decimal(icms, "vSeg");
        i.vDesc = Decimal(icms, "vDesc");
        i.vII = Decimal(icms, "vII");
        i.vIPI = Decimal(icms, "vIPI");
        i.vIPIDevol = Decimal(icms, "vIPIDevol");
        i.vPIS = Decimal(icms, "vPIS");
        i.vCOFINS = Decimal(icms, "vCOFINS");
        i.vOutro = Decimal(icms, "vOutro");
        i.vNF = Decimal(icms, "vNF");
        i.vTotTrib = Decimal(icms, "vTotTrib");
    }
    if (const TNo iss = Filho(no, "ISSQNtot")) {
        TISSQNtot &s = t.ISSQNtot;
        s.vServ = Decimal(iss, "vServ");
        s.vBC = Decimal(iss, "vBC");
        s.vISS = Decimal(iss, "vISS");
        s.vPIS = Decimal(iss, "vPIS");
        s.vCOFINS = Decimal(iss, "vCOFINS");
        // These tags are read from version 3.00 up, so a 3.10 or 4.00 document fills them and a
        // 2.00 one leaves the model's values alone. The test relies on infNFe.Versao having been
        // set before the totals are read.
        if (Versao() >= 3.00) {
            s.dCompet = Data(iss, "dCompet");
            s.vDeducao = Decimal(iss, "vDeducao");
            s.vOutro = Decimal(iss, "vOutro");
            s.vDescIncond = Decimal(iss, "vDescIncond");
            s.vDescCond = Decimal(iss, "vDescCond");
            s.vISSRet = Decimal(iss, "vISSRet");
            const QString regime = Texto(iss, "cRegTrib");
            // An absent or empty cRegTrib is converted as "0", so the converter never receives
            // empty text from here. Any other text reaches it unchanged.
            s.cRegTrib = StrToRegTribISSQN(regime.isEmpty() ? QStringLiteral("0") : regime);
        }
    }
    if (const TNo ret = Filho(no, "retTrib")) {
        TretTrib &r = t.retTrib;
        r.vRetPIS = Decimal(ret, "vRetPIS");
        r.vRetCOFINS = Decimal(ret, "vRetCOFINS");
        r.vRetCSLL = Decimal(ret, "vRetCSLL");
        r.vBCIRRF = Decimal(ret, "vBCIRRF");
        r.vIRRF = Decimal(ret, "vIRRF");
        r.vBCRetPrev = Decimal(ret, "vBCRetPrev");
        r.vRetPrev = Decimal(ret, "vRetPrev");
    }
    // Unlike the groups above, these two nodes are handed on without a test, so both readers are
    // also called with a null node when the document lacks the group.
    Ler_ISTot(Filho(no, "ISTot"), t.ISTot);
    Ler_IBSCBSTot(Filho(no, "IBSCBSTot"), t.IBSCBSTot);
    // The last two totals are direct children of `total`, not of ICMSTot, hence the read from
    // `no`. They are assigned even when absent, which gives zero.
    t.vProdLiqTot = Decimal(no, "vProdLiqTot");
    t.vNFTot = Decimal(no, "vNFTot");
}

// Reads the `transp` group. Carrier, retention and vehicle are single optional groups and are
// written only when present; trailers and volumes are repeated elements, so their lists are
// emptied and rebuilt in document order.
void TNFeXmlReader::Ler_transp(const TNo &no) {
    if (no.IsNull())
        return;
    TTransp &t = FNFe->Transp;
    t.modFrete = Leniente(StrTomodFrete, Texto(no, "modFrete"));
    t.vagao = Texto(no, "vagao");
    t.balsa = Texto(no, "balsa");
    if (const TNo tr = Filho(no, "transporta")) {
        // The whole group node is passed rather than a tag name, because the carrier may be
        // identified by either a CNPJ or a CPF element.
        t.Transporta.CNPJCPF = ObterCNPJCPF(tr);
        // The name is the one text of this group that also goes through the character reference
        // decoder; address and city are stored as Texto returns them.
        t.Transporta.xNome = DecodificarReferenciasCaracteres(Texto(tr, "xNome"));
        t.Transporta.IE = Texto(tr, "IE");
        t.Transporta.xEnder = Texto(tr, "xEnder");
        t.Transporta.xMun = Texto(tr, "xMun");
        t.Transporta.UF = Texto(tr, "UF");
    }
    if (const TNo ret = Filho(no, "retTransp")) {
        t.retTransp.vServ = Decimal(ret, "vServ");
        t.retTransp.vBCRet = Decimal(ret, "vBCRet");
        t.retTransp.pICMSRet = Decimal(ret, "pICMSRet");
        t.retTransp.vICMSRet = Decimal(ret, "vICMSRet");
        t.retTransp.CFOP = Texto(ret, "CFOP");
        t.retTransp.cMunFG = Inteiro(ret, "cMunFG");
    }
    if (const TNo veic = Filho(no, "veicTransp")) {
        t.veicTransp.placa = Texto(veic, "placa");
        t.veicTransp.UF = Texto(veic, "UF");
        t.veicTransp.RNTC = Texto(veic, "RNTC");
    }
    // Clearing outside any condition means a `transp` without trailers ends with an empty list,
    // and a second read into the same TNFe does not append to the first.
    t.Reboque.Clear();
    for (const auto &r : Filhos(no, "reboque")) {
        TReboqueCollectionItem &item = t.Reboque.New();
        item.placa = Texto(r, "placa");
        item.UF = Texto(r, "UF");
        item.RNTC = Texto(r, "RNTC");
    }
    // Ler_vol only appends, so the list has to be emptied here, before the loop.
    t.Vol.Clear();
    for (const auto &v : Filhos(no, "vol"))
        Ler_vol(v);
}

// Adds one volume to Transp.Vol for the `vol` element given. It never clears that list, so calling
// it outside the loop of Ler_transp would add to whatever is already there.
void TNFeXmlReader::Ler_vol(const TNo &no) {
    TVolCollectionItem &v = FNFe->Transp.Vol.New();
    v.qVol = Inteiro(no, "qVol");
    v.esp = Texto(no, "esp");
    v.marca = Texto(no, "marca");
    v.nVol = Texto(no, "nVol");
    v.pesoL = Decimal(no, "pesoL");
    v.pesoB = Decimal(no, "pesoB");
    v.Lacres.Clear();
    // Each `lacres` element yields one seal, taken from its nLacre child: three `lacres` elements
    // give three entries. One without nLacre still adds an entry, with empty text.
    for (const auto &l : Filhos(no, "lacres"))
        v.Lacres.New().nLacre = Texto(l, "nLacre");
}

// Reads billing and payments. It takes infNFe itself rather than a child group because `cobr` and
// `pag` are siblings there, and because before 4.00 `pag` repeats directly under infNFe, so a
// single node could not stand for all the payments.
void TNFeXmlReader::Ler_cobr_pag(const TNo &infNFe) {
    if (const TNo cobr = Filho(infNFe, "cobr")) {
        TCobr &c = FNFe->Cobr;
        if (const TNo fat = Filho(cobr, "fat")) {
            c.Fat.nFat = Texto(fat, "nFat");
            c.Fat.vOrig = Decimal(fat, "vOrig");
            c.Fat.vDesc = Decimal(fat, "vDesc");
            c.Fat.vLiq = Decimal(fat, "vLiq");
        }
        // This runs only when `cobr` is present. Without that group the instalments and the
        // invoice data in the model are not touched.
        c.Dup.Clear();
        for (const auto &d : Filhos(cobr, "dup")) {
            TDupCollectionItem &dup = c.Dup.New();
            dup.nDup = Texto(d, "nDup");
            dup.dVenc = Data(d, "dVenc");
            dup.vDup = Decimal(d, "vDup");
        }
    }

    // Below 3.00 the method ends before the Clear, so the payment list is left exactly as it was.
    // 3.00 and 4.00 are exact as doubles and 3.10 lies well between them, so these comparisons
    // carry no rounding risk.
    if (Versao() < 3.00)
        return;
    FNFe->pag.Clear();
    // The payments come in two shapes. In 4.00 one `pag` wraps repeated `detPag` elements; in 3.10
    // each `pag` is itself a payment. Two payments are therefore two `detPag` in one `pag`, or two
    // `pag` side by side, and both give two items in FNFe->pag.
    if (Versao() >= 4.00) {
        const TNo pag = Filho(infNFe, "pag");
        if (pag.IsNull())
            return;
        for (const auto &det : Filhos(pag, "detPag"))
            Ler_detPag(det);
        // The change belongs to the payment group as a whole, so it is read from `pag` and kept on
        // the collection, not on an item. The older shape has no wrapper to hold it, and that
        // branch leaves vTroco alone.
        FNFe->pag.vTroco = Decimal(pag, "vTroco");
    } else {
        for (const auto &p : Filhos(infNFe, "pag"))
            Ler_detPag(p);
    }
}

// Appends one payment, from a `detPag` in 4.00 or from a `pag` in the older shape. Both go through
// the same field list, and tags that the older shape lacks become empty values. Ler_cobr_pag must
// have emptied the list first.
void TNFeXmlReader::Ler_detPag(const TNo &no) {
    TpagCollectionItem &p = FNFe->pag.New();
    p.indPag = StrToIndpag(Texto(no, "indPag"));
    p.tPag = Leniente(StrToFormaPagamento, Texto(no, "tPag"));
    p.xPag = Texto(no, "xPag");
    p.vPag = Decimal(no, "vPag");
    p.dPag = Data(no, "dPag");
    p.CNPJPag = Texto(no, "CNPJPag");
    p.UFPag = Texto(no, "UFPag");
    // Without a `card` group these fields keep what New() gave them. The CNPJ stored here is the
    // one inside `card`; CNPJPag above comes from the payment itself, so the two must not be
    // swapped.
    if (const TNo card = Filho(no, "card")) {
        p.tpIntegra = StrTotpIntegra(Texto(card, "tpIntegra"));
        p.CNPJ = Texto(card, "CNPJ");
        p.tBand = Leniente(StrToBandeiraCartao, Texto(card, "tBand"));
        p.cAut = Texto(card, "cAut");
        p.CNPJReceb = Texto(card, "CNPJReceb");
        p.idTermPag = Texto(card, "idTermPag");
    }
}

void TNFeXmlReader::Ler_infIntermed(const TNo &no) {
    if (no.IsNull())
        return;
    FNFe->infIntermed.CNPJ = Texto(no, "CNPJ");
    FNFe->infIntermed.idCadIntTran = Texto(no, "idCadIntTran");
}

// Reads the additional information. The three lists are rebuilt whenever the group is present, so
// they hold just the entries of this document, in its order.
void TNFeXmlReader::Ler_infAdic(const TNo &no) {
    if (no.IsNull())
        return;
    TInfAdic &a = FNFe->InfAdic;
    a.infAdFisco = Texto(no, "infAdFisco");
    a.infCpl = Texto(no, "infCpl");
    a.obsCont.Clear();
    for (const auto &o : Filhos(no, "obsCont")) {
        TobsContCollectionItem &item = a.obsCont.New();
        // xCampo is an attribute of the element while xTexto is a child element, hence the two
        // ways of reading. When the attribute is missing the item keeps its initial xCampo.
        if (TemAtributo(o, "xCampo"))
            item.xCampo = Atributo(o, "xCampo");
        item.xTexto = Texto(o, "xTexto");
    }
    a.obsFisco.Clear();
    for (const auto &o : Filhos(no, "obsFisco")) {
        TobsFiscoCollectionItem &item = a.obsFisco.New();
        if (TemAtributo(o, "xCampo"))
            item.xCampo = Atributo(o, "xCampo");
        item.xTexto = Texto(o, "xTexto");
    }
    a.procRef.Clear();
    for (const auto &r : Filhos(no, "procRef")) {
        TprocRefCollectionItem &item = a.procRef.New();
        item.nProc = Texto(r, "nProc");
        item.indProc = Leniente(StrToindProc, Texto(r, "indProc"));
        item.tpAto = Leniente(StrTotpAto, Texto(r, "tpAto"));
    }
}

void TNFeXmlReader::Ler_exporta(const TNo &no) {
    if (no.IsNull())
        return;
    TExporta &e = FNFe->exporta;
    // The tag is UFEmbarq and the field UFembarq. XML names are case-sensitive, so the string must
    // keep the spelling of the document, not that of the field.
    e.UFembarq = Texto(no, "UFEmbarq");
    e.xLocEmbarq = Texto(no, "xLocEmbarq");
    e.UFSaidaPais = Texto(no, "UFSaidaPais");
    e.xLocExporta = Texto(no, "xLocExporta");
    e.xLocDespacho = Texto(no, "xLocDespacho");
}

void TNFeXmlReader::Ler_compra(const TNo &no) {
    if (no.IsNull())
        return;
    FNFe->compra.xNEmp = Texto(no, "xNEmp");
    FNFe->compra.xPed = Texto(no, "xPed");
    FNFe->compra.xCont = Texto(no, "xCont");
}

// Reads the sugar cane supply group: the season totals, then the daily deliveries and the
// deductions, each list emptied before it is filled.
void TNFeXmlReader::Ler_cana(const TNo &no) {
    if (no.IsNull())
        return;
    Tcana &c = FNFe->cana;
    c.safra = Texto(no, "safra");
    c.ref = Texto(no, "ref");
    c.qTotMes = Decimal(no, "qTotMes");
    c.qTotAnt = Decimal(no, "qTotAnt");
    c.qTotGer = Decimal(no, "qTotGer");
    c.vFor = Decimal(no, "vFor");
    c.vTotDed = Decimal(no, "vTotDed");
    c.vLiqFor = Decimal(no, "vLiqFor");
    c.fordia.Clear();
    for (const auto &f : Filhos(no, "forDia")) {
        // The day is mandatory: a missing or non-numeric one stops the read
        // rather than inventing a day.
        bool ok = false;
        const QString dia = Atributo(f, "dia").trimmed();
        // toInt returns 0 on failure, which could pass for a value, so the flag decides and not
        // the number. " 5 " is trimmed and gives 5; empty text or "5a" sets ok to false.
        const int d = dia.toInt(&ok);
        if (!ok)
            throw Kestro::EConvertError(QStringLiteral("'%1' não é um valor inteiro válido").arg(dia));
        // The item is created only after its day has converted. A bad day thus adds no half-filled
        // entry, though the days read before it stay in the list when the exception leaves.
        TForDiaCollectionItem &item = c.fordia.New();
        item.dia = d;
        item.qtde = Decimal(f, "qtde");
    }
    c.deduc.Clear();
    for (const auto &d : Filhos(no, "deduc")) {
        TDeducCollectionItem &item = c.deduc.New();
        item.xDed = Texto(d, "xDed");
        item.vDed = Decimal(d, "vDed");
    }
}

void TNFeXmlReader::Ler_infRespTec(const TNo &no) {
    if (no.IsNull())
        return;
    TinfRespTec &r = FNFe->infRespTec;
    r.CNPJ = Texto(no, "CNPJ");
    r.xContato = Texto(no, "xContato");
    r.email = Texto(no, "email");
    r.fone = Texto(no, "fone");
    // The identifier is read as a number, so "01" is held as 1, while the hash below stays text
    // exactly as read.
    r.idCSRT = Inteiro(no, "idCSRT");
    r.hashCSRT = Texto(no, "hashCSRT");
}

} // namespace Kestro::PDV::Fiscal::NFe
