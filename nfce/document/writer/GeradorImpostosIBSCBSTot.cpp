// Tax-reform totals (`IBSCBSTot`, `ISTot`) and the document-level groups
// of the reform: the government purchase of `ide`, the payments linked to
// the document and the documents an item refers to.
#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/TextoXml.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

namespace {

// 1 forces a total sub-group, 0 writes it when a value is above zero.
bool GerarSubtotal(int nrOcorrencias, std::initializer_list<const TDecimal*> valores) {
    // A count of 1 writes the group whatever the amounts. Any value other than 1 and 0 suppresses
    // it: 2 gives false even if an amount is 12.50.
    if (nrOcorrencias == 1)
        return true;
    if (nrOcorrencias != 0)
        return false;
    // With 0, one amount strictly above zero is enough; zeros and negatives do not count, and an
    // empty list gives false. The pointers are only read during the call.
    for (const TDecimal* v : valores)
        if (Positivo(*v))
            return true;
    return false;
}

} // namespace

// Builds the totals from FNFe.Total without adding anything up, so the amounts must be there
// already. It has to run after the items, since the flag tested first is set by Gerar_IBSCBS.
TKacXmlNode TGeradorImpostosNFe::Gerar_IBSCBSTot() {
    if (!FpGerarGrupoIBSCBSTot)
        return {};
    const TIBSCBSTot& t = FNFe.Total.IBSCBSTot;
    // True for the NFC-e as well as mdfNFe, despite the short name. It controls the presumed
    // credit fields and the place of gTribSN.
    const bool nfe = ModelosDFe == mdfNFe || ModelosDFe == mdfNFCe;
    // Every total goes out as a required tcDe2 field, so a group that is written shows all its
    // amounts, zeros included. The writing order below is the element order.
    auto valor = [](TGrupo& g, const char* id, const char* tag, const TDecimal& v, QStringView desc, int max = 15) {
        g.Campo(tcDe2, id, tag, 1, max, R, v, desc);
    };
    constexpr QStringView kDif = u"Valor do Diferimento";
    constexpr QStringView kDevTrib = u"Valor do tributo devolvido";
    constexpr QStringView kCredPres = u"Valor do Crédito Presumido";
    constexpr QStringView kCondSus = u"Valor do Crédito Presumido em condição suspensiva.";

    TGrupo g(FEscritor, u"IBSCBSTot"_s);
    valor(g, "#1", "vBCIBSCBS", t.vBCIBSCBS, u"Total da Base de cálculo do IBS/CBS");

    const TgIBS& ibs = t.gIBS;
    if (GerarSubtotal(NrOcorrgIBSTot, {&ibs.vIBS, &ibs.gIBSUFTot.vDif, &ibs.gIBSUFTot.vDevTrib, &ibs.gIBSMunTot.vDif,
                                       &ibs.gIBSMunTot.vDevTrib, &ibs.vCredPres, &ibs.vCredPresCondSus})) {
        TGrupo gi(FEscritor, u"gIBS"_s);
        TGrupo uf(FEscritor, u"gIBSUF"_s);
        valor(uf, "#4", "vDif", ibs.gIBSUFTot.vDif, kDif);
        valor(uf, "#5", "vDevTrib", ibs.gIBSUFTot.vDevTrib, kDevTrib);
        valor(uf, "#7", "vIBSUF", ibs.gIBSUFTot.vIBSUF, u"Valor do IBS de competência da UF");
        gi.Anexar(uf.No());
        TGrupo mun(FEscritor, u"gIBSMun"_s);
        valor(mun, "#9", "vDif", ibs.gIBSMunTot.vDif, kDif);
        valor(mun, "#10", "vDevTrib", ibs.gIBSMunTot.vDevTrib, kDevTrib);
        valor(mun, "#12", "vIBSMun", ibs.gIBSMunTot.vIBSMun, u"Valor do IBS de competência do Município");
        gi.Anexar(mun.No());
        valor(gi, "#15", "vIBS", ibs.vIBS, u"Total do IBS (IBS UF + IBS Mun)");
        if (nfe) {
            valor(gi, "#15", "vCredPres", ibs.vCredPres, kCredPres);
            valor(gi, "#15", "vCredPresCondSus", ibs.vCredPresCondSus, kCondSus);
        }
        g.Anexar(gi.No());
    }

    const TgCBS& cbs = t.gCBS;
    // Decided separately from gIBS: with NrOcorrgIBSTot 1 and NrOcorrgCBSTot 0, a document without
    // CBS amounts gets gIBS alone.
    if (GerarSubtotal(NrOcorrgCBSTot, {&cbs.vCBS, &cbs.vDif, &cbs.vDevTrib, &cbs.vCredPres, &cbs.vCredPresCondSus})) {
        TGrupo gc(FEscritor, u"gCBS"_s);
        valor(gc, "#17", "vDif", cbs.vDif, kDif);
        valor(gc, "#18", "vDevTrib", cbs.vDevTrib, kDevTrib);
        valor(gc, "#21", "vCBS", cbs.vCBS, u"Valor da CBS");
        if (nfe) {
            valor(gc, "#15", "vCredPres", cbs.vCredPres, kCredPres);
            valor(gc, "#15", "vCredPresCondSus", cbs.vCredPresCondSus, kCondSus);
        }
        g.Anexar(gc.No());
    }

    // Kept as a lambda because its place depends on the model; it captures g by reference and
    // appends to it, so the moment of the call sets the position. Both amounts are written even
    // when only one of the switches is on.
    auto tribSN = [&] {
        if (!GerargIBSSN && !GerargCBSSN)
            return;
        TGrupo sn(FEscritor, u"gTribSN"_s);
        valor(sn, "#1", "vIBSSN", t.gTribSN.vIBSSN, u"Valor total de IBS SN");
        valor(sn, "#1", "vCBSSN", t.gTribSN.vCBSSN, u"Valor total da CBS SN");
        g.Anexar(sn.No());
    };
    // Other models carry gTribSN before gMono; for mdfNFe and mdfNFCe the call at the end puts it
    // after gEstornoCred. The two tests are opposites, so it is appended at most once.
    if (!nfe)
        tribSN();

    const TgMono& mono = t.gMono;
    // With count 0, a vIBSMonoRet of 3.00 alone opens the group, and the other five amounts are
    // then written as zeros.
    if (GerarSubtotal(NrOcorrgMonoTot, {&mono.vIBSMono, &mono.vCBSMono, &mono.vIBSMonoReten, &mono.vCBSMonoReten,
                                        &mono.vIBSMonoRet, &mono.vCBSMonoRet})) {
        TGrupo gm(FEscritor, u"gMono"_s);
        valor(gm, "W58", "vIBSMono", mono.vIBSMono, u"Valor do IBS monofásico");
        valor(gm, "W59", "vCBSMono", mono.vCBSMono, u"Valor da CBS monofásica");
        valor(gm, "W58", "vIBSMonoReten", mono.vIBSMonoReten, u"Valor do IBS monofásico sujeito a retenção");
        valor(gm, "W59", "vCBSMonoReten", mono.vCBSMonoReten, u"Valor total da CBS monofásica sujeita a retenção");
        valor(gm, "W58", "vIBSMonoRet", mono.vIBSMonoRet, u"Valor do IBS monofásico retido anteriormente");
        valor(gm, "W59", "vCBSMonoRet", mono.vCBSMonoRet, u"Valor da CBS monofásica retida anteriormente");
        g.Anexar(gm.No());
    }

    const TgEstornoCred& est = t.gEstornoCred;
    if (Positivo(est.vIBSEstCred) || Positivo(est.vCBSEstCred)) {
        TGrupo ge(FEscritor, u"gEstornoCred"_s);
        valor(ge, "#1", "vIBSEstCred", est.vIBSEstCred, u"Valor do IBS a ser estornado");
        valor(ge, "#1", "vCBSEstCred", est.vCBSEstCred, u"Valor do CBS a ser estornado");
        g.Anexar(ge.No());
    }

    if (nfe)
        tribSN();
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_ISTot() {
    const TISTot& t = FNFe.Total.ISTot;
    // Without a positive total the whole element is left out, not written as zero.
    if (!Positivo(t.vIS))
        return {};
    TGrupo g(FEscritor, u"ISTot"_s);
    g.Campo(tcDe2, "W35", "vIS", 1, 15, R, t.vIS, u"Valor Total do Imposto Seletivo");
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_gCompraGov() {
    const TgCompraGov& c = FNFe.Ide.gCompraGov;
    // The items written afterwards read the reduction, group or not.
    FpRedutor = c.pRedutor;
    // gIBSCBS and Subgrupos depend on these stored values, so this method runs before
    // Gerar_IBSCBS. Storing ahead of the return also replaces values left from an earlier call
    // when this document has no reduction.
    FtpEnteGov = c.tpEnteGov;
    if (!Positivo(c.pRedutor))
        return {};
    TGrupo g(FEscritor, u"gCompraGov"_s);
    g.Campo(tcStr, "B32", "tpEnteGov", 1, 1, R, tpEnteGovToStr(c.tpEnteGov), u"Tipo de Ente governamental");
    g.Campo(tcDe4, "B33", "pRedutor", 1, 7, R, c.pRedutor,
            u"Percentual de redução de aliquota em compra governamental");
    g.Campo(tcStr, "B34", "tpOperGov", 1, 1, R, tpOperGovToStr(c.tpOperGov),
            u"Tipo de Operação com o ente governamental");
    // One refDFeAnt element per earlier document, as siblings at the end of the group; an empty
    // list adds none.
    for (const TDFErefCollectionItem& ref : c.refDFeAnt)
        g.Campo(tcStr, "B35", "refDFeAnt", 44, 44, R, ref.refDFeChave, u"Chave do DFe");
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_pgtoVinc() {
    const TpgtoCollection& pagamentos = FNFe.pgtoVinc.pgto;
    if (pagamentos.IsEmpty())
        return {};
    TGrupo g(FEscritor, u"gPgtoVinc"_s);
    for (const TpgtoCollectionItem& p : pagamentos) {
        TGrupo e(FEscritor, u"gPgto"_s);
        // No() returns the node by value, so the attributes reach the XML only if copies of
        // TKacXmlNode refer to the same element.
        e.No().SetAttribute(u"nPag"_s, QString::number(p.nPag));
        e.No().SetAttribute(u"idTransacao"_s, p.idTransacao);
        e.Campo(tcStr, "#44", "tpMeioPgto", 2, 2, R, p.tpMeioPgto, u"Meio de pagamento utilizado");
        e.Campo(tcStr, "#44", "CNPJReceb", 14, 14, R, ApenasLetrasENumeros(p.CNPJReceb).toUpper(),
                u"CNPJ do recebedor do pagamento");
        e.Campo(tcStr, "#44", "CNPJBasePSP", 8, 8, R, ApenasLetrasENumeros(p.CNPJBasePSP).toUpper(),
                u"CNPJ base da instituição financeira");
        g.Anexar(e.No());
    }
    // The alert comes after the loop and removes nothing: 99 payments pass silently, 100 are all
    // written and one alert is recorded with the limit 99.
    if (pagamentos.Count() >= 100)
        AlertaOcorrencias(FEscritor, "#42", "pgto", {}, 99);
    return g.No();
}

// Returns one node per reference, in collection order, for the caller to attach; no references
// give an empty vector.
std::vector<TKacXmlNode> TGeradorImpostosNFe::Gerar_DFeReferenciadoLista(int indice) {
    const TDFeReferenciadoCollection& refs = FNFe.Det.Items(indice).DFeReferenciado;
    std::vector<TKacXmlNode> lista;
    lista.reserve(static_cast<std::size_t>(refs.Count()));
    for (const TDFeReferenciadoCollectionItem& r : refs) {
        TGrupo g(FEscritor, u"DFeReferenciado"_s);
        g.Campo(tcStr, "VC02", "chaveAcesso", 44, 44, R, r.chaveAcesso, u"Chave de acesso do DF-e referenciado");
        // An invalid key is only reported through wAlerta; the field is already in the group and
        // the reference stays in the list.
        if (!ValidarChave(r.chaveAcesso))
            FEscritor.wAlerta(u"VC02"_s, u"chaveAcesso"_s, u"Chave de acesso do DF-e referenciado"_s,
                              u"Conteúdo inválido"_s);
        g.Campo(tcInt, "VC03", "nItem", 1, 3, O, r.nItem, u"Numero do item");
        g.Campo(tcStr, "VC04", "indRefPerda", 1, 1, O, indRefPerdaToStr(r.indRefPerda),
                u"Indicador do tributo a ser estornado do DF-e referenciado");
        lista.push_back(g.No());
    }
    return lista;
}

} // namespace Kestro::PDV::Fiscal::NFe
