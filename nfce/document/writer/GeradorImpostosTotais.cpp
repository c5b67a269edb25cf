// The document totals `total` (`ICMSTot`, `ISSQNtot`, `retTrib` and the
// tax-reform totals) and the billing group `cobr` with `fat` and `dup`.
#include "nfce/document/TextoXml.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

// Builds the totals group and the billing group from values already stored in the document;
// nothing is added up or checked against the items here. Gerar_total assembles the subgroups and
// Gerar_cobr joins the invoice with its instalments, each in the order of the calls. ICMSTot is
// written for every document, while ISSQNtot, retTrib, fat and cobr come back as empty nodes when
// they have nothing to show. The layout version decides which fields appear and, in the billing
// groups, which are required.
TKacXmlNode TGeradorImpostosNFe::Gerar_total() {
    const TTotal& t = FNFe.Total;
    TGrupo g(FEscritor, u"total"_s);
    g.Campo(tcDe2, "W60", "vProdLiqTot", 1, 15, O, t.vProdLiqTot,
            u"Valor Total Líquido dos Produtos ou Serviços (sem tributos)");
    // The subgroup results are passed on without a test, although Gerar_ISSQNtot and Gerar_retTrib
    // may return an empty node. The sequence of these calls is the sequence in the XML.
    g.Anexar(Gerar_ICMSTot());
    g.Anexar(Gerar_ISSQNtot());
    g.Anexar(Gerar_retTrib());
    g.Anexar(Gerar_ISTot());
    g.Anexar(Gerar_IBSCBSTot());
    g.Campo(tcDe2, "W60", "vNFTot", 1, 15, O, t.vNFTot,
            u"Valor Total da NF considerando os impostos por fora IBS, CBS e IS");
    return g.No();
}

// Has no emptiness test: a document full of zeros still gets this group. Most amounts are marked R
// (required), and those marked O are optional.
TKacXmlNode TGeradorImpostosNFe::Gerar_ICMSTot() {
    const TICMSTot& t = FNFe.Total.ICMSTot;
    const TLeiaute l(FNFe.infNFe.Versao);
    TGrupo g(FEscritor, u"ICMSTot"_s);
    // All fields here share the type and the size of 1 to 15, so only the ID, tag, occurrence,
    // value and description vary. The occurrence is a parameter because this group mixes R and O;
    // the helpers in the next two methods fix it at O.
    auto valor = [&](const char* id, const char* tag, int occ, const TDecimal& v, QStringView desc) {
        g.Campo(tcDe2, id, tag, 1, 15, occ, v, desc);
    };
    valor("W03", "vBC", R, t.vBC, u"Valor da BC do ICMS");
    valor("W04", "vICMS", R, t.vICMS, u"Valor do ICMS");
    if (l.De310) {
        valor("W04a", "vICMSDeson", R, t.vICMSDeson, u"Valor do ICMS Desoneração");
        valor("W04c", "vFCPUFDest", O, t.vFCPUFDest, u"Valor do ICMS");
        valor("W04e", "vICMSUFDest", O, t.vICMSUFDest, u"Valor do ICMS");
        valor("W04g", "vICMSUFRemet", O, t.vICMSUFRemet, u"Valor do ICMS");
    }
    // The De400 fields are spread over three separate tests because each must sit at its own place
    // among the older fields. Merging the tests would change the element order.
    if (l.De400)
        valor("W04h", "vFCP", R, t.vFCP, u"Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    valor("W05", "vBCST", R, t.vBCST, u"Valor da BC do ICMS ST");
    valor("W06", "vST", R, t.vST, u"Valor TOTAL Icms substituição Tributária");
    if (l.De400) {
        valor("W06a", "vFCPST", R, t.vFCPST, u"Valor do FCP retido por Substituição Tributária");
        valor("W06b", "vFCPSTRet", R, t.vFCPSTRet, u"Valor do FCP retido por Substituição Tributária");
        // The quantities are written with two decimals, like the amounts.
        valor("W06b1", "qBCMono", O, t.qBCMono, u"Quantidade tributada");
        valor("W06c", "vICMSMono", O, t.vICMSMono, u"Valor do ICMS próprio");
        valor("W06c1", "qBCMonoReten", O, t.qBCMonoReten, u"Quantidade tributada sujeita a retenção");
        valor("W06d", "vICMSMonoReten", O, t.vICMSMonoReten, u"Valor do ICMS com retenção");
        valor("W06d1", "qBCMonoRet", O, t.qBCMonoRet, u"Quantidade tributada retida anteriormente");
        valor("W06e", "vICMSMonoRet", O, t.vICMSMonoRet, u"Valor do ICMS retido anteriormente");
    }
    valor("W07", "vProd", R, t.vProd, u"Valor Total Bruto dos Produtos ou Serviços");
    valor("W08", "vFrete", R, t.vFrete, u"Valor Total do Frete");
    valor("W09", "vSeg", R, t.vSeg, u"Valor Total do Seguro");
    valor("W10", "vDesc", R, t.vDesc, u"Valor do desconto");
    valor("W11", "vII", R, t.vII, u"Valor do Imposto de Importação");
    valor("W12", "vIPI", R, t.vIPI, u"Valor do Imposto sobre Produtos Industrializados");
    if (l.De400)
        valor("W12a", "vIPIDevol", R, t.vIPIDevol, u"Valor do IPI Devolvido");
    valor("W13", "vPIS", R, t.vPIS, u"Valor do PIS");
    valor("W14", "vCOFINS", R, t.vCOFINS, u"Valor do COFINS");
    valor("W15", "vOutro", R, t.vOutro, u"Outras Despesas Acessórias");
    valor("W16", "vNF", R, t.vNF, u"Valor Total do DF-e");
    valor("W16a", "vTotTrib", O, t.vTotTrib, u"Valor Aproximado Total de Tributos");
    return g.No();
}

// Five amounts decide whether the group exists, but more fields are written. A document with only
// vISSRet at 5.00 therefore gets no ISSQNtot, while one with vServ 100.00 gets the group and
// vISSRet along with it.
TKacXmlNode TGeradorImpostosNFe::Gerar_ISSQNtot() {
    const TISSQNtot& t = FNFe.Total.ISSQNtot;
    if (!Positivo(t.vServ) && !Positivo(t.vBC) && !Positivo(t.vISS) && !Positivo(t.vPIS) && !Positivo(t.vCOFINS))
        return {};
    const TLeiaute l(FNFe.infNFe.Versao);
    TGrupo g(FEscritor, u"ISSQNtot"_s);
    auto valor = [&](const char* id, const char* tag, const TDecimal& v, QStringView desc) {
        g.Campo(tcDe2, id, tag, 1, 15, O, v, desc);
    };
    valor("W18", "vServ", t.vServ,
          u"Valor total dos Serviços sob não incidência ou não Tributados pelo ICMS  / Valor do Serviço");
    valor("W19", "vBC", t.vBC, u"Valor da BC do ICMS");
    valor("W20", "vISS", t.vISS, u"Valor do Imposto sobre Serviço");
    valor("W21", "vPIS", t.vPIS, u"Valor do PIS");
    valor("W22", "vCOFINS", t.vCOFINS, u"Valor do COFINS");
    if (l.De310) {
        // The one required field of the group: once any of the five amounts is positive, the De310
        // layouts expect the date too.
        g.Campo(tcDat, "W22a", "dCompet", 10, 10, R, t.dCompet, u"Data da Prestação do Serviço");
        valor("W22b", "vDeducao", t.vDeducao, u"Valor da Dedução");
        valor("W22c", "vOutro", t.vOutro, u"Valor Outras Deduções");
        valor("W22d", "vDescIncond", t.vDescIncond, u"Valor Desconto Incondicionado");
        valor("W22e", "vDescCond", t.vDescCond, u"Valor Desconto Condicionado");
        valor("W22f", "vISSRet", t.vISSRet, u"Valor Retenção ISS");
        // RTISSNenhum stands for "no special regime", so the field is skipped instead of being
        // converted to text.
        if (t.cRegTrib != RTISSNenhum)
            g.Campo(tcStr, "W22g", "cRegTrib", 1, 1, O, RegTribISSQNToStr(t.cRegTrib),
                    u"Código do Regime Especial de Tributação");
    }
    return g.No();
}

// Here the test covers exactly the seven amounts that are written, so a field added below also
// belongs in the condition; otherwise it would be lost when it is the only one filled.
TKacXmlNode TGeradorImpostosNFe::Gerar_retTrib() {
    const TretTrib& t = FNFe.Total.retTrib;
    if (!Positivo(t.vRetPIS) && !Positivo(t.vRetCOFINS) && !Positivo(t.vRetCSLL) && !Positivo(t.vBCIRRF) &&
        !Positivo(t.vIRRF) && !Positivo(t.vBCRetPrev) && !Positivo(t.vRetPrev))
        return {};
    TGrupo g(FEscritor, u"retTrib"_s);
    auto valor = [&](const char* id, const char* tag, const TDecimal& v, QStringView desc) {
        g.Campo(tcDe2, id, tag, 1, 15, O, v, desc);
    };
    valor("W24", "vRetPIS", t.vRetPIS, u"Valor Retido do PIS");
    valor("W25", "vRetCOFINS", t.vRetCOFINS, u"Valor Retido do COFINS");
    valor("W26", "vRetCSLL", t.vRetCSLL, u"Valor Retido da CONTRIBUIÇÃO SOCIAL SOBRE O LUCRO LÍQUIDO");
    valor("W27", "vBCIRRF", t.vBCIRRF, u"Base de Cálculo do IRRF");
    valor("W28", "vIRRF", t.vIRRF, u"Valor do Imposto de Renda Retido na Fonte");
    valor("W29", "vBCRetPrev", t.vBCRetPrev, u"Base de Cálculo da Retenção da Previdência Social");
    valor("W30", "vRetPrev", t.vRetPrev, u"Valor da Retenção da Previdência Social");
    return g.No();
}

// The group exists if there is an invoice or at least one instalment. With instalments alone, fat
// is an empty node and is still passed to Anexar.
TKacXmlNode TGeradorImpostosNFe::Gerar_cobr() {
    const TCobr& c = FNFe.Cobr;
    TKacXmlNode fat = Gerar_fat();
    if (fat.IsNull() && c.Dup.IsEmpty())
        return {};
    TGrupo g(FEscritor, u"cobr"_s);
    g.Anexar(fat);
    // Gerar_dup is called once and its vector stays alive for the whole loop. A second call, for
    // instance to count the nodes first, would also raise its alerts twice.
    for (const TKacXmlNode& dup : Gerar_dup())
        g.Anexar(dup);
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_fat() {
    const TFat& f = FNFe.Cobr.Fat;
    // The number is trimmed just for this test: an nFat of blanks counts as empty, but the text
    // goes to Campo as it stands. One positive amount is enough to write the group without a
    // number.
    if (Aparar(f.nFat).isEmpty() && !Positivo(f.vOrig) && !Positivo(f.vDesc) && !Positivo(f.vLiq))
        return {};
    const TLeiaute l(FNFe.infNFe.Versao);
    // The condition groups as (option and De400) ? R : O, so the option has no effect on older
    // layouts. The choice applies to all four fields together.
    const int occ = FOpcoes.CamposFatObrigatorios && l.De400 ? R : O;
    TGrupo g(FEscritor, u"fat"_s);
    g.Campo(tcStr, "Y03", "nFat", 1, 60, occ, f.nFat, u"Número da fatura");
    g.Campo(tcDe2, "Y04", "vOrig", 1, 15, occ, f.vOrig, u"Valor Original da Fatura");
    g.Campo(tcDe2, "Y05", "vDesc", 1, 15, occ, f.vDesc, u"Valor do desconto");
    g.Campo(tcDe2, "Y06", "vLiq", 1, 15, occ, f.vLiq, u"Valor Líquido da Fatura");
    return g.No();
}

// Returns one node per instalment in document order, or an empty vector; Gerar_cobr attaches them.
// The number and the due date become required with De400, while the amount is required in every
// layout.
std::vector<TKacXmlNode> TGeradorImpostosNFe::Gerar_dup() {
    const TDupCollection& dups = FNFe.Cobr.Dup;
    const TLeiaute l(FNFe.infNFe.Versao);
    const int occ = l.De400 ? R : O;
    std::vector<TKacXmlNode> lista;
    lista.reserve(static_cast<std::size_t>(dups.Count()));
    for (const TDupCollectionItem& d : dups) {
        TGrupo g(FEscritor, u"dup"_s);
        g.Campo(tcStr, "Y08", "nDup", 1, 60, occ, d.nDup, u"Número da duplicata");
        g.Campo(tcDat, "Y09", "dVenc", 10, 10, occ, d.dVenc, u"Data de vencimento");
        g.Campo(tcDe2, "Y10", "vDup", 1, 15, R, d.vDup, u"Valor da duplicata");
        lista.push_back(g.No());
    }
    // The limit only warns: 120 instalments pass silently, 121 raise one alert and all 121 are
    // still in the returned list.
    if (dups.Count() > 120)
        AlertaOcorrencias(FEscritor, "Y07", "dup", u"Numero do item", 120);
    return lista;
}

} // namespace Kestro::PDV::Fiscal::NFe
