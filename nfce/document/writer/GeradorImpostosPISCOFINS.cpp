// The item's `IPI`, `II`, `PIS`, `PISST`, `COFINS` and `COFINSST` groups.
// PIS and COFINS share one algorithm; a table of names and IDs tells the
// two taxes apart.
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

namespace {

// Turns the taxes of one item into XML groups: each Gerar_ method picks the item by index, decides
// whether its group applies and returns either the finished node or an empty one. The PIS and
// COFINS methods hand their values and a name table to two shared routines, which choose between
// the percentage form (vBC and rate) and the quantity form (qBCProd and vAliqProd). IPI and II are
// written directly, without the tables. Conflicting values raise an alert on the writer but do not
// stop the output. Fields appear in the order of the Campo and Anexar calls.
constexpr QStringView kDescCST = u"Código da situação tributária ";
constexpr QStringView kDescVBC = u"Valor da BC do ICMS";
constexpr QStringView kDescQBCProd = u"BC da CIDE";
constexpr QStringView kDescVAliqProd = u"Valor da alíquota (em reais)";

// Names and IDs of the PIS or the COFINS groups.
struct TTributoPISCOFINS {
    // The views do not own their text. They stay valid because both tables point them at string
    // literals, which live as long as the program; a view of a temporary QString would dangle.
    QStringView Grupo, Aliq, Qtde, NT, Outr, ST;
    const char *TagAliquota, *TagValor, *TagIndSoma;
    QStringView DescAliquota, DescValor, DescIndSoma;
    const char *IdCST, *IdVBC, *IdAliquota, *IdValor, *IdQBCProd, *IdVAliqProd;
    const char* IdAlertaOutr;
    QStringView MsgConflito, DescAlertaOutr;
    const char *IdSTVBC, *IdSTAliquota, *IdSTQBCProd, *IdSTVAliqProd, *IdSTValor, *IdSTIndSoma, *IdAlertaST;
    QStringView DescAlertaST;
};

// Filled purely by position, with many neighbours of the same type, so two swapped entries still
// compile and show up only as a wrong tag, ID or text. A new field in the struct needs its entry
// at the same place in both tables.
const TTributoPISCOFINS kPIS{
    u"PIS", u"PISAliq", u"PISQtde", u"PISNT", u"PISOutr", u"PISST",
    "pPIS", "vPIS", "indSomaPISST",
    u"Alíquota do PIS (em percentual)", u"Valor do PIS", u"Indica se o valor do PIS ST compõe o valor total da NF-e",
    "Q06", "Q07", "Q08", "Q09", "Q10", "Q11",
    "Q05", u"As TAG <vBC> e <pPIS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
    u"Grupo PIS outras operações",
    "R02", "R03", "R04", "R05", "R06", "R07", "R01", u"Grupo PIS outras operações"};

// The IDs do not run in the same sequence as for PIS: the value has S11 here, after S09 and S10 of
// the quantity pair, whereas in kPIS it has Q09, before Q10 and Q11. They cannot be derived from
// one another by changing the letter.
const TTributoPISCOFINS kCOFINS{
    u"COFINS", u"COFINSAliq", u"COFINSQtde", u"COFINSNT", u"COFINSOutr", u"COFINSST",
    "pCOFINS", "vCOFINS", "indSomaCOFINSST",
    u"Alíquota da COFINS (em percentual)", u"Valor do COFINS",
    u"Indica se o valor da COFINS ST compõe o valor total da NF-e",
    "S06", "S07", "S08", "S11", "S09", "S10",
    "S05", u"As TAG <vBC> e <pCOFINS> não podem ser informadas em conjunto com as TAG <qBCProd> e <vAliqProd>",
    u"Grupo PIS outras operações",
    "T02", "T03", "T04", "T05", "T06", "T07", "T01", u"Grupo de COFINS Substituição Tributária"};

// The fields of one PIS or COFINS object, whatever its class.
struct TValoresPISCOFINS {
    // Held as int so that either enum fits; the branches compare it with the TCSTPis constants for
    // both taxes.
    int CST; // ordinal in the shared order of TCSTPis and TCSTCofins
    // The code as written in the XML. It travels with the ordinal because each enum has its own
    // conversion function, which the shared writer could not choose.
    QString CSTTexto;
    TDecimal vBC, aliquota, valor, qBCProd, vAliqProd;
};

// Ordinals of the shared CST order (pis01 .. pis99, then the empty value).
bool EntreCST(int cst, TCSTPis de, TCSTPis ate) { return cst >= de && cst <= ate; }

// The CST alone selects the child group for 01 to 09: 01 and 02 give Aliq, 03 gives Qtde, and 04
// to 09 give NT with nothing but the CST. Other codes go to Outr, where the filled values decide
// the form. The empty CST would also fall into Outr, so the callers reject it beforehand.
TKacXmlNode EscreverPISCOFINS(TKacXmlWriter& e, const TLeiaute& l, const TTributoPISCOFINS& t,
                              const TValoresPISCOFINS& v) {
    auto cst = [&](TGrupo& g) { g.Campo(tcStr, t.IdCST, "CST", 2, 2, R, v.CSTTexto, kDescCST); };
    // Writes the CST itself, so a branch calls either this or porQuantidade, and neither needs a
    // cst call before it.
    auto porValor = [&](TGrupo& g) {
        cst(g);
        g.Campo(tcDe2, t.IdVBC, "vBC", 1, 15, R, v.vBC, kDescVBC);
        g.Campo(l.Taxa, t.IdAliquota, t.TagAliquota, 1, l.MaxTaxa, R, v.aliquota, t.DescAliquota);
        g.Campo(tcDe2, t.IdValor, t.TagValor, 1, 15, R, v.valor, t.DescValor);
    };
    auto porQuantidade = [&](TGrupo& g) {
        cst(g);
        g.Campo(tcDe4, t.IdQBCProd, "qBCProd", 1, 16, R, v.qBCProd, kDescQBCProd);
        g.Campo(tcDe4, t.IdVAliqProd, "vAliqProd", 1, 15, R, v.vAliqProd, kDescVAliqProd);
        g.Campo(tcDe2, t.IdValor, t.TagValor, 1, 15, R, v.valor, t.DescValor);
    };

    TGrupo raiz(e, t.Grupo.toString());
    // The range tests work on ordinals, so a constant inserted between pis01 and pis09 would
    // silently join one of these branches.
    if (EntreCST(v.CST, pis01, pis02)) {
        TGrupo g(e, t.Aliq.toString());
        porValor(g);
        raiz.Anexar(g.No());
    } else if (v.CST == pis03) {
        TGrupo g(e, t.Qtde.toString());
        porQuantidade(g);
        raiz.Anexar(g.No());
    } else if (EntreCST(v.CST, pis04, pis09)) {
        TGrupo g(e, t.NT.toString());
        cst(g);
        raiz.Anexar(g.No());
    } else {
        // Sums are tested so that one filled field is enough: vBC 100.00 with a zero rate still
        // counts as the percentage form. If qBCProd is 2 as well, both flags are true, the alert
        // is raised and the quantity form is written without vBC and the rate.
        const bool temValor = Positivo(v.aliquota + v.vBC);
        const bool temQuantidade = Positivo(v.vAliqProd + v.qBCProd);
        if (temValor && temQuantidade)
            e.wAlerta(QString::fromLatin1(t.IdAlertaOutr), t.Outr.toString(), t.DescAlertaOutr.toString(),
                      t.MsgConflito.toString());
        TGrupo g(e, t.Outr.toString());
        // With neither pair filled, such as CST 99 with zeros throughout, the percentage form is
        // the fallback, so the group still has its fields.
        if (temQuantidade)
            porQuantidade(g);
        else
            porValor(g);
        raiz.Anexar(g.No());
    }
    return raiz.No();
}

// The ST groups have no CST, so the values alone decide whether a group exists and which form it
// takes. The five amounts share one type: a call with two of them swapped compiles, and only the
// parameter order here tells them apart.
TKacXmlNode EscreverPISCOFINSST(TKacXmlWriter& e, const TLeiaute& l, const TTributoPISCOFINS& t,
                                const TDecimal& vBC, const TDecimal& aliquota, const TDecimal& qBCProd,
                                const TDecimal& vAliqProd, const TDecimal& valor, const QString& indSoma) {
    if (!(Positivo(vBC) || Positivo(aliquota) || Positivo(qBCProd) || Positivo(vAliqProd) || Positivo(valor)))
        return {};
    const bool temValor = Positivo(aliquota + vBC);
    const bool temQuantidade = Positivo(vAliqProd + qBCProd);
    if (temValor && temQuantidade)
        e.wAlerta(QString::fromLatin1(t.IdAlertaST), t.ST.toString(), t.DescAlertaST.toString(),
                  t.MsgConflito.toString());
    // A tax value by itself is not enough: with valor 5.00 and the other four at zero the first
    // test passes, but neither form applies and no group is written.
    if (!temValor && !temQuantidade)
        return {};

    // The quantity form wins when both are filled.
    TGrupo g(e, t.ST.toString());
    if (temQuantidade) {
        g.Campo(tcDe4, t.IdSTQBCProd, "qBCProd", 1, 16, R, qBCProd, kDescQBCProd);
        g.Campo(tcDe4, t.IdSTVAliqProd, "vAliqProd", 1, 15, R, vAliqProd, kDescVAliqProd);
    } else {
        g.Campo(tcDe2, t.IdSTVBC, "vBC", 1, 15, R, vBC, kDescVBC);
        g.Campo(l.Taxa, t.IdSTAliquota, t.TagAliquota, 1, l.MaxTaxa, R, aliquota, t.DescAliquota);
    }
    g.Campo(tcDe2, t.IdSTValor, t.TagValor, 1, 15, R, valor, t.DescValor);
    // The indicator needs both the De400 layout and a non-empty text; in older layouts it is
    // dropped even when filled.
    if (l.De400 && !indSoma.isEmpty())
        g.Campo(tcStr, t.IdSTIndSoma, t.TagIndSoma, 1, 1, R, indSoma, t.DescIndSoma);
    return g.No();
}

// An NFC-e leaves out an all-zero PIS or COFINS unless its CST is one
// that is written without values (04 to 09, 49, 99).
bool OmitirNFCe(const TNFe& nfe, const TValoresPISCOFINS& v) {
    // Model 55 keeps its group even when every value is zero; the tests below apply to the other
    // models.
    if (nfe.Ide.modelo == 55)
        return false;
    if (EntreCST(v.CST, pis04, pis09) || v.CST == pis49 || v.CST == pis99)
        return false;
    // IsZero rather than Positivo: a single non-zero amount, even a negative one, keeps the group.
    // CST 01 with five zeros is left out, while the same CST with vBC 10.00 is written.
    return v.vBC.IsZero() && v.aliquota.IsZero() && v.valor.IsZero() && v.qBCProd.IsZero() && v.vAliqProd.IsZero();
}

} // namespace

// Returns the IPI group with one child, IPITrib for the taxed codes 00, 49, 50 and 99 or IPINT for
// the others. Only model 55 gets it, and not when tpImp is tiSimplificadoTipo2.
TKacXmlNode TGeradorImpostosNFe::Gerar_IPI(int indice) {
    const TIde& ide = FNFe.Ide;
    if (ide.modelo != 55 || ide.tpImp == tiSimplificadoTipo2)
        return {};
    // Not const, because the default framing code is stored back into the item further down.
    TIPI& ipi = FNFe.Det.Items(indice).Imposto.IPI;
    const bool tributado = ipi.CST == ipi00 || ipi.CST == ipi49 || ipi.CST == ipi50 || ipi.CST == ipi99;
    if (!FOpcoes.GerarTagIPIparaNaoTributado && !tributado)
        return {};
    // An untouched IPI object looks like CST 00 with nothing filled, so it is taken as "no IPI".
    // This has to run before cEnq gets its default, since afterwards the isEmpty test could no
    // longer succeed.
    if (ipi.cEnq.isEmpty() && ipi.CST == ipi00 && ipi.vBC.IsZero() && ipi.qUnid.IsZero() && ipi.vUnid.IsZero() &&
        ipi.pIPI.IsZero() && ipi.vIPI.IsZero())
        return {};

    const TLeiaute l(FNFe.infNFe.Versao);
    TGrupo g(FEscritor, u"IPI"_s);
    if (!l.De400)
        g.Campo(tcStr, "O02", "clEnq", 1, 5, O, ipi.clEnq, u"Classe de enquadramento do IPI para Cigarros e Bebidas");
    g.Campo(tcStr, "O03", "CNPJProd", 14, 14, O, ipi.CNPJProd,
            u"CNPJ do produtor da mercadoria, quando diferente do emitente");
    g.Campo(tcStr, "O04", "cSelo", 1, 60, O, ipi.cSelo, u"Código do selo");
    g.Campo(tcInt, "O05", "qSelo", 1, 12, O, ipi.qSelo, u"Quantidade de selo de controle");
    // The layout's "other" framing code; the document keeps it.
    if (ipi.cEnq.isEmpty())
        ipi.cEnq = u"999"_s;
    g.Campo(tcStr, "O06", "cEnq", 3, 3, R, ipi.cEnq, u"Código de Enquadramento Legal do IPI");

    // Reached only when GerarTagIPIparaNaoTributado is on, as the earlier test has already
    // returned for these codes otherwise.
    if (!tributado) {
        TGrupo nt(FEscritor, u"IPINT"_s);
        nt.Campo(tcStr, "O09", "CST", 2, 2, R, CSTIPIToStr(ipi.CST), kDescCST);
        return g.Anexar(nt.No()).No();
    }
    // The quantity pair wins, as in the PIS and COFINS groups: qUnid 3 together with vBC 50.00
    // raises the alert and writes qUnid and vUnid, not vBC and pIPI.
    const bool porQuantidade = Positivo(ipi.vUnid + ipi.qUnid);
    if (Positivo(ipi.pIPI + ipi.vBC) && porQuantidade)
        FEscritor.wAlerta(u"O07"_s, u"IPITrib"_s, u"IPI Tributável"_s,
                          u"As TAG <vBC> e <pIPI> não podem ser informadas em conjunto com as TAG <qUnid> e <vUnid>"_s);
    TGrupo trib(FEscritor, u"IPITrib"_s);
    trib.Campo(tcStr, "O09", "CST", 2, 2, R, CSTIPIToStr(ipi.CST), kDescCST);
    if (porQuantidade) {
        trib.Campo(tcDe4, "O11", "qUnid", 1, 16, R, ipi.qUnid,
                   u"Quantidade total na unidade padrão para tributação (somente para os produtos tributados por unidade)");
        trib.Campo(tcDe4, "O12", "vUnid", 1, 15, R, ipi.vUnid, u"Valor por Unidade Tributável");
    } else {
        trib.Campo(tcDe2, "O10", "vBC", 1, 15, R, ipi.vBC, kDescVBC);
        trib.Campo(l.Taxa, "O13", "pIPI", 1, l.MaxTaxa, R, ipi.pIPI, u"Alíquota do IPI");
    }
    trib.Campo(tcDe2, "O14", "vIPI", 1, 15, R, ipi.vIPI, u"Valor do Imposto sobre Produtos Industrializados");
    return g.Anexar(trib.No()).No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_II(int indice) {
    const TDetCollectionItem& item = FNFe.Det.Items(indice);
    const TII& ii = item.Imposto.II;
    // An import CFOP always carries the group, even at zero.
    const bool importacao = item.Prod.CFOP.startsWith(u'3');
    // CFOP 3102 gets the group with all four amounts at zero; CFOP 5102 gets it only if at least
    // one of them is positive.
    if (!importacao && !Positivo(ii.vBc) && !Positivo(ii.vDespAdu) && !Positivo(ii.vII) && !Positivo(ii.vIOF))
        return {};
    TGrupo g(FEscritor, u"II"_s);
    g.Campo(tcDe2, "P02", "vBC", 1, 15, R, ii.vBc, kDescVBC);
    g.Campo(tcDe2, "P03", "vDespAdu", 1, 15, R, ii.vDespAdu, u"Valor das despesas aduaneiras");
    g.Campo(tcDe2, "P04", "vII", 1, 15, R, ii.vII, u"Valor do Imposto de Importação");
    g.Campo(tcDe2, "P04", "vIOF", 1, 15, R, ii.vIOF, u"Valor do Imposto sobre operações Financeiras");
    return g.No();
}

// Leaves the group out when the switch is off, when the CST is the empty value or when OmitirNFCe
// says so; otherwise the shared routine writes it with the PIS table.
TKacXmlNode TGeradorImpostosNFe::Gerar_PIS(int indice) {
    const TPIS& pis = FNFe.Det.Items(indice).Imposto.PIS;
    if (!FpGerarGrupoPIS || pis.CST == pisVazio)
        return {};
    // Initialised by position: the order must stay CST, text, base, rate, value, quantity, rate
    // per unit. The five decimals would compile in any order.
    const TValoresPISCOFINS v{pis.CST, CSTPISToStr(pis.CST), pis.vBC, pis.pPIS, pis.vPIS, pis.qBCProd, pis.vAliqProd};
    if (OmitirNFCe(FNFe, v))
        return {};
    return EscreverPISCOFINS(FEscritor, TLeiaute(FNFe.infNFe.Versao), kPIS, v);
}

// There are no conditions here; EscreverPISCOFINSST returns the empty node when the ST values are
// not filled.
TKacXmlNode TGeradorImpostosNFe::Gerar_PISST(int indice) {
    const TPISST& st = FNFe.Det.Items(indice).Imposto.PISST;
    return EscreverPISCOFINSST(FEscritor, TLeiaute(FNFe.infNFe.Versao), kPIS, st.vBc, st.pPis, st.qBCProd,
                               st.vAliqProd, st.vPIS, indSomaPISSTToStr(st.indSomaPISST));
}

// Mirrors Gerar_PIS with its own switch and empty CST constant, so a change to the conditions of
// one usually belongs in the other too.
TKacXmlNode TGeradorImpostosNFe::Gerar_COFINS(int indice) {
    const TCOFINS& cofins = FNFe.Det.Items(indice).Imposto.COFINS;
    if (!FpGerarGrupoCOFINS || cofins.CST == cofVazio)
        return {};
    // TCSTCofins has the values of TCSTPis in the same order.
    const TValoresPISCOFINS v{static_cast<int>(cofins.CST), CSTCOFINSToStr(cofins.CST), cofins.vBC, cofins.pCOFINS,
                              cofins.vCOFINS, cofins.qBCProd, cofins.vAliqProd};
    if (OmitirNFCe(FNFe, v))
        return {};
    return EscreverPISCOFINS(FEscritor, TLeiaute(FNFe.infNFe.Versao), kCOFINS, v);
}

// Takes the ST values in the parameter order of EscreverPISCOFINSST, where the tax value comes
// last of the five amounts.
TKacXmlNode TGeradorImpostosNFe::Gerar_COFINSST(int indice) {
    const TCOFINSST& st = FNFe.Det.Items(indice).Imposto.COFINSST;
    return EscreverPISCOFINSST(FEscritor, TLeiaute(FNFe.infNFe.Versao), kCOFINS, st.vBC, st.pCOFINS, st.qBCProd,
                               st.vAliqProd, st.vCOFINS, indSomaCOFINSSTToStr(st.indSomaCOFINSST));
}

} // namespace Kestro::PDV::Fiscal::NFe
