// The item's tax-reform groups: `IBSCBS` (value groups by model and CST,
// single-phase fuels, credits and adjustments, Simples Nacional) and the
// selective tax `IS`.
#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

namespace {

// The purchaser's declaration a presumed credit of codes 01 to 04 carries.
const QString kDeclaracaoCredPres = QStringLiteral(
    "Declaro, para fins de apropriacao do credito presumido solicitado, relativo a operacao registrada no documento "
    "fiscal eletronico: I - ja ter efetuado o pagamento integral do valor da operacao ao fornecedor, nos termos do "
    "art. 126, paragrafo 5o, II, da Lei Complementar no 214, de 16 de janeiro de 2025; II - estar ciente de que a "
    "prestacao de declaracao falsa sujeita-me as penalidades administrativas e sancoes penais previstas na "
    "legislacao, sem prejuizo do estorno do credito indevidamente apropriado com os acrescimos legais.");

constexpr QStringView kDescCST = u"Código da situação tributária ";
constexpr QStringView kDescClassTrib = u"Código de Classificação Tributária do IBS e CBS";
constexpr QStringView kDescCompetApur = u"Ano e mês referência do período de apuração (AAAA-MM)";

// Turns a date into year and month: 2026-03-15 becomes 2026-03, the 7 characters the callers ask
// for. An invalid date gives an empty string, and since the callers mark the field required, it is
// then written empty.
QString Competencia(const QDateTime& d) { return d.isValid() ? d.toString(u"yyyy-MM"_s) : QString(); }

// Writes the groups of one item's IBSCBS.
class TEscritaIBSCBS {
public:
    // Both arguments are kept as references, so an instance may live no longer than the writer and
    // the generator. Gerar_IBSCBS builds one on the stack for each item and drops it on return.
    TEscritaIBSCBS(TKacXmlWriter& e, const TGeradorImpostosNFe& estado) : E(e), S(estado) {}

    TKacXmlNode gIBSCBS(const TgIBSCBS& v);
    TKacXmlNode gIBSCBSMono(const TgIBSCBSMono& m);
    TKacXmlNode gTransfCred(const TgTransfCred& t);
    TKacXmlNode gAjusteCompet(const TgAjusteCompet& a);
    TKacXmlNode gTribSN(const TTribSN& sn);
    TKacXmlNode gEstornoCred(const TgEstornoCred& est);
    // Takes its argument non-const, unlike its neighbours, because writing the group can fill the
    // declaration text in the document model.
    TKacXmlNode gCredPresOper(TgCredPresOper& c);
    TKacXmlNode gCredPresIBSZFM(const TCredPresIBSZFM& z);

private:
    bool ModeloNFe() const { return S.ModelosDFe == mdfNFe; }
    bool ModeloABI() const { return S.ModelosDFe == mdfNFeABI; }

    // gDif, gDevTrib and gRed of a value group.
    void Subgrupos(TGrupo& g, const TgDif& dif, const TgDevTrib& dev, const TgRed& red);
    TKacXmlNode gIBSCBSCredPres(const QString& nome, const TgIBSCBSCredPres& c);

    TKacXmlWriter& E;
    // Generation state read while writing: FpRedutor and FtpEnteGov come from Gerar_gCompraGov,
    // which therefore has to run before the items are written.
    const TGeradorImpostosNFe& S;
};

// Appends to the caller's group, and an element's place in the XML is the place of its append
// call. The callers run this after the rate and before the tax amount, so these groups land
// between the two.
void TEscritaIBSCBS::Subgrupos(TGrupo& g, const TgDif& dif, const TgDevTrib& dev, const TgRed& red) {
    // Positivo is strict, so a zero or negative percentage leaves the group out. Once it is in,
    // both fields are required and a zero vDif is still written.
    if (Positivo(dif.pDif) && !ModeloABI()) {
        TGrupo d(E, u"gDif"_s);
        d.Campo(tcDe4, "#10", "pDif", 1, 7, R, dif.pDif, u"Percentual de diferimento");
        d.Campo(tcDe2, "#11", "vDif", 1, 15, R, dif.vDif, u"Valor do Diferimento");
        g.Anexar(d.No());
    }
    // The amount decides here, not the percentage. With pDevTrib 5 and vDevTrib 0 nothing is
    // written; with pDevTrib 0 and vDevTrib 3.10 the group holds vDevTrib alone, since pDevTrib is
    // optional.
    if (Positivo(dev.vDevTrib) && !ModeloABI()) {
        TGrupo d(E, u"gDevTrib"_s);
        d.Campo(tcDe4, "#12", "pDevTrib", 1, 7, O, dev.pDevTrib, u"Percentual de devolução do IBS");
        d.Campo(tcDe2, "#13", "vDevTrib", 1, 15, R, dev.vDevTrib, u"Valor do tributo devolvido");
        g.Anexar(d.No());
    }
    // A government purchase reduces every rate, so it forces the group.
    if (Positivo(red.pRedAliq) || Positivo(red.pAliqEfet) || Positivo(S.FpRedutor)) {
        // Both fields are required, so an item with no reduction of its own in a purchase with
        // FpRedutor 10 still gets the group, with both values at zero. The mdfNFeABI test of the
        // two groups above does not apply here.
        TGrupo d(E, u"gRed"_s);
        d.Campo(tcDe4, "#15", "pRedAliq", 1, 7, R, red.pRedAliq, u"Percentual da redução de alíquota");
        d.Campo(tcDe4, "#16", "pAliqEfet", 1, 7, R, red.pAliqEfet,
                u"Aliquota Efetiva do IBS de competência das UF que será aplicada a Base de Cálculo");
        g.Anexar(d.No());
    }
}

// Builds the value group in a fixed sequence: base, state IBS, municipal IBS, IBS total, CBS, then
// the optional regular-taxation and government-purchase groups. Nothing is computed; amounts come
// from the model as they are, so they must be filled and consistent beforehand.
TKacXmlNode TEscritaIBSCBS::gIBSCBS(const TgIBSCBS& v) {
    // The empty node stands for "no group". Gerar_IBSCBS appends the result without looking at it,
    // so it relies on AppendChild taking an empty node as nothing to add.
    if (!S.GerargIBSCBS)
        return {};
    TGrupo g(E, u"gIBSCBS"_s);
    g.Campo(tcDe2, "#4", "vBC", 1, 15, R, v.vBC, u"Valor da Base de Calculo IBS/CBS");
    // One positive reduction is enough to open the group, and each field is then optional: with
    // vRedBCIBS 10 and vRedBCCBS 0 only vRedBCIBS appears.
    if ((S.ModelosDFe == mdfNFe || S.ModelosDFe == mdfNFCe) &&
        (Positivo(v.gRedBC.vRedBCIBS) || Positivo(v.gRedBC.vRedBCCBS))) {
        TGrupo r(E, u"gRedBC"_s);
        r.Campo(tcDe2, "#4", "vRedBCIBS", 1, 15, O, v.gRedBC.vRedBCIBS, u"Valor da Redução da base de cálculo do IBS");
        r.Campo(tcDe2, "#4", "vRedBCCBS", 1, 15, O, v.gRedBC.vRedBCCBS, u"Valor da Redução da base de cálculo do CBS");
        g.Anexar(r.No());
    }

    TGrupo uf(E, u"gIBSUF"_s);
    uf.Campo(tcDe4, "#6", "pIBSUF", 1, 7, R, v.gIBSUF.pIBSUF, u"Alíquota do IBS de competência das UF");
    Subgrupos(uf, v.gIBSUF.gDif, v.gIBSUF.gDevTrib, v.gIBSUF.gRed);
    uf.Campo(tcDe2, "#23", "vIBSUF", 1, 15, R, v.gIBSUF.vIBSUF, u"Valor do IBS de competência da UF");
    g.Anexar(uf.No());

    TGrupo mun(E, u"gIBSMun"_s);
    mun.Campo(tcDe4, "#6", "pIBSMun", 1, 7, R, v.gIBSMun.pIBSMun, u"Alíquota do IBS de competência do Município");
    Subgrupos(mun, v.gIBSMun.gDif, v.gIBSMun.gDevTrib, v.gIBSMun.gRed);
    mun.Campo(tcDe2, "#23", "vIBSMun", 1, 15, R, v.gIBSMun.vIBSMun, u"Valor do IBS de competência do Município");
    g.Anexar(mun.No());

    g.Campo(tcDe2, "#26a", "vIBS", 1, 15, R, v.vIBS, u"Valor da IBS");

    const TgCBSValores& c = v.gCBS;
    TGrupo cbs(E, u"gCBS"_s);
    cbs.Campo(tcDe4, "#44", "pCBS", 1, 7, R, c.pCBS, u"Alíquota da CBS");
    // Written for mdfNFe only, and before Subgrupos, which fixes its position right after pCBS.
    // The literal 1 is never empty, so the optional mark cannot drop it; a "no" is expressed by
    // leaving the element out.
    if (ModeloNFe() && c.indTransicao408 == tieSim)
        cbs.Campo(tcStr, "#56a", "indTransicao408", 1, 1, O, u"1"_s,
                  u"Indicador de que o fornecimento se enquadra na situação do Artigo 408 da LC 214/25");
    Subgrupos(cbs, c.gDif, c.gDevTrib, c.gRed);
    // A positive rate or a positive amount opens the group, and both are then written, the other
    // one as zero if need be. A filled tpALCZFMCBS or nProcSuframa alone does not open it.
    if (Positivo(c.gALCZFMCBS.pAliqEfetRegCBS) || Positivo(c.gALCZFMCBS.vTribRegCBS)) {
        const TgALCZFMCBS& z = c.gALCZFMCBS;
        TGrupo zfm(E, u"gALCZFMCBS"_s);
        if (S.ModelosDFe == mdfNFe || S.ModelosDFe == mdfNFeABI || S.ModelosDFe == mdfNFCe) {
            zfm.Campo(tcStr, "UB66b", "tpALCZFMCBS", 1, 1, R, tpALCZFMCBSToStr(z.tpALCZFMCBS),
                      u"Tipo de aplicação da alíquota zero da CBS");
            zfm.Campo(tcStr, "UB66c", "nProcSuframa", 8, 12, O, z.nProcSuframa,
                      u"Número do processo na Suframa para o item comercializado");
        }
        zfm.Campo(tcDe4, "UB66d", "pAliqEfetRegCBS", 1, 7, R, z.pAliqEfetRegCBS, u"Percentual efetivo sem a redução");
        zfm.Campo(tcDe2, "UB66e", "vTribRegCBS", 1, 15, R, z.vTribRegCBS, u"Valor efetivo sem a redução");
        cbs.Anexar(zfm.No());
    }
    cbs.Campo(tcDe2, "#61", "vCBS", 1, 15, R, c.vCBS, u"Valor da CBS");
    g.Anexar(cbs.No());

    const TgTribRegular& reg = v.gTribRegular;
    // Any CST other than cstNenhum makes all eight fields required, so zero rates and amounts show
    // up as zeros.
    if (reg.CSTReg != cstNenhum) {
        TGrupo r(E, u"gTribRegular"_s);
        r.Campo(tcStr, "#56", "CSTReg", 3, 3, R, CSTIBSCBSToStr(reg.CSTReg), kDescCST);
        r.Campo(tcStr, "#57", "cClassTribReg", 6, 6, R, reg.cClassTribReg, kDescClassTrib);
        r.Campo(tcDe4, "#58", "pAliqEfetRegIBSUF", 1, 7, R, reg.pAliqEfetRegIBSUF, u"Valor da alíquota");
        r.Campo(tcDe2, "#59", "vTribRegIBSUF", 1, 15, R, reg.vTribRegIBSUF, u"Valor do Tributo");
        r.Campo(tcDe4, "#60", "pAliqEfetRegIBSMun", 1, 7, R, reg.pAliqEfetRegIBSMun, u"Valor da alíquota");
        r.Campo(tcDe2, "#61", "vTribRegIBSMun", 1, 15, R, reg.vTribRegIBSMun, u"Valor do Tributo");
        r.Campo(tcDe4, "#62", "pAliqEfetRegCBS", 1, 7, R, reg.pAliqEfetRegCBS, u"Valor da alíquota");
        r.Campo(tcDe2, "#63", "vTribRegCBS", 1, 15, R, reg.vTribRegCBS, u"Valor do Tributo");
        g.Anexar(r.No());
    }

    // Needs the buyer type as well as the reduction, while gRed in Subgrupos looks at the
    // reduction only. With FpRedutor 10 and tcgNenhum the item therefore gets gRed groups but no
    // gTribCompraGov.
    if (Positivo(S.FpRedutor) && S.FtpEnteGov != tcgNenhum) {
        const TgTribCompraGov& gov = v.gTribCompraGov;
        TGrupo r(E, u"gTribCompraGov"_s);
        r.Campo(tcDe4, "#1", "pAliqIBSUF", 1, 7, R, gov.pAliqIBSUF, u"Aliquota do IBS UF");
        r.Campo(tcDe2, "#1", "vTribIBSUF", 1, 15, R, gov.vTribIBSUF, u"Valor da Tributação do IBS UF");
        r.Campo(tcDe4, "#1", "pAliqIBSMun", 1, 7, R, gov.pAliqIBSMun, u"Aliquota do IBS Municipal");
        r.Campo(tcDe2, "#1", "vTribIBSMun", 1, 15, R, gov.vTribIBSMun, u"Valor da Tributação do IBS Municipal");
        r.Campo(tcDe4, "#1", "pAliqCBS", 1, 7, R, gov.pAliqCBS, u"Aliquota do CBS");
        r.Campo(tcDe2, "#1", "vTribCBS", 1, 15, R, gov.vTribCBS, u"Valor da Tributação do CBS");
        g.Anexar(r.No());
    }
    return g.No();
}

// --- Single-phase fuels -------------------------------------------------------

// The fields of one sub-group: tag, ID, type, sizes, occurrence, value, description.
struct TCampoMono {
    const char* Tag;
    const char* Id;
    TKacTipoCampo Tipo;
    int Max;
    int Occ;
    // A reference, not a copy: it must point into the model or at another value that outlives the
    // SubgrupoMono call. The braced lists below name model fields, which do.
    const TDecimal& Valor;
    QStringView Descricao;
};

// Writes the fields in list order, so the order of the braces is the order in the XML. The minimum
// size is always 1, and the group is attached even if every field in it was left out, so the test
// for a positive value belongs to the caller.
void SubgrupoMono(TKacXmlWriter& e, TGrupo& familia, const QString& nome, std::initializer_list<TCampoMono> campos) {
    TGrupo g(e, nome);
    for (const TCampoMono& c : campos)
        g.Campo(c.Tipo, c.Id, c.Tag, 1, c.Max, c.Occ, c.Valor, c.Descricao);
    familia.Anexar(g.No());
}

constexpr QStringView kDescBio = u"Quantidade de Biocombustível (EAC) a recolher ou a ressarcir";

// Ad rem taxation works on a quantity and a fixed amount per unit, hence qBCMono and adRemIBS
// instead of a money base and a percentage. Each sub-group has its own test, so one item may carry
// several of them.
TKacXmlNode IBSMonoAdRem(TKacXmlWriter& e, const TgIBSMonoAdRem& f) {
    TGrupo g(e, u"gIBSMonoAdRem"_s);
    // qBCMono is optional in the list, but the test has already shown it to be above zero, so it
    // is written. The rate and the amount are required and appear even at zero.
    if (Positivo(f.gMonoPadrao.qBCMono))
        SubgrupoMono(e, g, u"gMonoPadrao"_s,
                     {{"qBCMono", "UB85", tcDe4, 15, O, f.gMonoPadrao.qBCMono, u"Quantidade tributada"},
                      {"adRemIBS", "UB86", tcDe4, 7, R, f.gMonoPadrao.adRemIBS, u"Alíquota ad rem do IBS"},
                      {"vIBSMono", "UB88", tcDe2, 15, R, f.gMonoPadrao.vIBSMono, u"Valor do IBS monofásico"}});
    if (Positivo(f.gMonoReten.qBCMonoReten))
        SubgrupoMono(e, g, u"gMonoReten"_s,
                     {{"qBCMonoReten", "UB91", tcDe4, 15, O, f.gMonoReten.qBCMonoReten,
                       u"Quantidade tributada sujeita a retenção"},
                      {"adRemIBSReten", "UB92", tcDe4, 7, R, f.gMonoReten.adRemIBSReten,
                       u"Alíquota ad rem do imposto sujeito a retenção"},
                      {"vIBSMonoReten", "UB93", tcDe2, 15, R, f.gMonoReten.vIBSMonoReten,
                       u"Valor do IBS monofásico sujeito a retenção"}});
    // This sub-group has no quantity, so the amount withheld earlier is its own test.
    if (Positivo(f.gMonoRet.vIBSMonoRet))
        SubgrupoMono(e, g, u"gMonoRet"_s,
                     {{"vIBSMonoRet", "UB93", tcDe2, 15, R, f.gMonoRet.vIBSMonoRet,
                       u"Valor do IBS monofásico retido anteriormente"}});
    if (Positivo(f.gpBioDiferenca.qBCBioComb))
        SubgrupoMono(e, g, u"gpBioDiferenca"_s,
                     {{"qBCBioComb", "UB93", tcDe4, 15, R, f.gpBioDiferenca.qBCBioComb, kDescBio},
                      {"vIBSDiferenca", "UB93", tcDe2, 15, R, f.gpBioDiferenca.vIBSDiferenca,
                       u"Valor do IBS correspondente a diferença em relação ao pBioObrigatorio"}});
    return g.No();
}

// Ad valorem counterpart: the base is money, so vBCMono goes out as tcDe2 where the ad rem
// quantity uses tcDe4.
TKacXmlNode IBSMonoAdValorem(TKacXmlWriter& e, const TgIBSMonoAdValorem& f) {
    TGrupo g(e, u"gIBSMonoAdValorem"_s);
    const TgMonoPadraoIBSAliq& p = f.gMonoPadrao;
    // The money base opens the sub-group. State rate and amount come first, then the municipal
    // pair, then vIBSMono; all five are required, so a municipality with rate zero still shows its
    // pair.
    if (Positivo(p.vBCMono))
        SubgrupoMono(e, g, u"gMonoPadrao"_s,
                     {{"vBCMono", "UB85", tcDe2, 15, O, p.vBCMono, u"Valor tributado na monofasia"},
                      {"pAliqMonoUF", "UB86", tcDe4, 7, R, p.pAliqMonoUF, u"Alíquota ad valorem do IBS Estadual"},
                      {"vIBSMonoUF", "UB88", tcDe2, 15, R, p.vIBSMonoUF, u"Valor do IBS monofásico Estadual"},
                      {"pAliqMonoMun", "UB88", tcDe4, 15, R, p.pAliqMonoMun, u"Alíquota ad valorem do IBS Municipal"},
                      {"vIBSMonoMun", "UB88", tcDe2, 15, R, p.vIBSMonoMun, u"Valor do IBS monofásico do Municipal"},
                      {"vIBSMono", "UB88", tcDe2, 15, R, p.vIBSMono, u"Valor do IBS monofásico"}});
    if (Positivo(f.gMonoReten.vBCMonoReten))
        SubgrupoMono(e, g, u"gMonoReten"_s,
                     {{"vBCMonoReten", "UB91", tcDe2, 15, O, f.gMonoReten.vBCMonoReten,
                       u"Valor tributado sujeito à retenção na monofasia"},
                      {"pAliqMonoReten", "UB92", tcDe4, 7, R, f.gMonoReten.pAliqMonoReten,
                       u"Alíquota ad valorem do IBS sujeito à retenção"},
                      {"vIBSMonoReten", "UB93", tcDe2, 15, R, f.gMonoReten.vIBSMonoReten,
                       u"Valor do IBS monofásico sujeito a retenção"}});
    if (Positivo(f.gMonoRet.vIBSMonoRet))
        SubgrupoMono(e, g, u"gMonoRet"_s,
                     {{"vIBSMonoRet", "UB93", tcDe2, 15, R, f.gMonoRet.vIBSMonoRet,
                       u"Valor do IBS monofásico retido anteriormente"}});
    // Even in this family the biofuel difference is measured by quantity, so the test is on
    // qBCBioComb.
    if (Positivo(f.gpBioDiferenca.qBCBioComb))
        SubgrupoMono(e, g, u"gpBioDiferenca"_s,
                     {{"qBCBioComb", "UB93", tcDe4, 15, R, f.gpBioDiferenca.qBCBioComb, kDescBio},
                      {"vIBSDiferenca", "UB93", tcDe2, 15, R, f.gpBioDiferenca.vIBSDiferenca,
                       u"Valor do IBS correspondente a diferença em relação ao pBioObrigatorio"}});
    return g.No();
}

// Mirrors IBSMonoAdRem with the CBS rates and amounts. The tests that open the first three
// sub-groups must stay in step with cbsAdRem in gIBSCBSMono; otherwise a sub-group could be lost,
// or the family attached with nothing in it.
TKacXmlNode CBSMonoAdRem(TKacXmlWriter& e, const TgCBSMonoAdRem& f) {
    TGrupo g(e, u"gCBSMonoAdRem"_s);
    if (Positivo(f.gMonoPadrao.qBCMono))
        SubgrupoMono(e, g, u"gMonoPadrao"_s,
                     {{"qBCMono", "UB85", tcDe4, 15, O, f.gMonoPadrao.qBCMono, u"Quantidade tributada"},
                      {"adRemCBS", "UB86", tcDe4, 7, R, f.gMonoPadrao.adRemCBS, u"Alíqutoa ad rem da CBS"},
                      {"vCBSMono", "UB88", tcDe2, 15, R, f.gMonoPadrao.vCBSMono, u"Valor da CBS monofásica"}});
    if (Positivo(f.gMonoReten.qBCMonoReten))
        SubgrupoMono(e, g, u"gMonoReten"_s,
                     {{"qBCMonoReten", "UB91", tcDe4, 15, O, f.gMonoReten.qBCMonoReten,
                       u"Quantidade tributada sujeita a retenção"},
                      {"adRemCBSReten", "UB92", tcDe4, 7, R, f.gMonoReten.adRemCBSReten,
                       u"Alíquota ad rem da CBS sujeita à retenção"},
                      {"vCBSMonoReten", "UB93", tcDe2, 15, R, f.gMonoReten.vCBSMonoReten,
                       u"Valor total da CBS monofásica sujeita a retenção"}});
    if (Positivo(f.gMonoRet.vCBSMonoRet))
        SubgrupoMono(e, g, u"gMonoRet"_s,
                     {{"vCBSMonoRet", "UB93", tcDe2, 15, R, f.gMonoRet.vCBSMonoRet,
                       u"Valor da CBS monofásica retida anteriormente"}});
    if (Positivo(f.gpBioDiferenca.qBCBioComb))
        SubgrupoMono(e, g, u"gpBioDiferenca"_s,
                     {{"qBCBioComb", "UB93", tcDe4, 15, R, f.gpBioDiferenca.qBCBioComb, kDescBio},
                      {"vCBSDiferenca", "UB93", tcDe2, 15, R, f.gpBioDiferenca.vCBSDiferenca,
                       u"Valor da CBS correspondente a diferença em relação ao pBioObrigatorio"}});
    return g.No();
}

// CBS has one rate, so gMonoPadrao holds base, pAliqMonoCBS and amount, without the state and
// municipal pairs of IBSMonoAdValorem.
TKacXmlNode CBSMonoAdValorem(TKacXmlWriter& e, const TgCBSMonoAdValorem& f) {
    TGrupo g(e, u"gCBSMonoAdValorem"_s);
    if (Positivo(f.gMonoPadrao.vBCMono))
        SubgrupoMono(e, g, u"gMonoPadrao"_s,
                     {{"vBCMono", "UB85", tcDe2, 15, O, f.gMonoPadrao.vBCMono, u"Valor tributado na monofasia"},
                      {"pAliqMonoCBS", "UB86", tcDe4, 7, R, f.gMonoPadrao.pAliqMonoCBS, u"Alíquota ad valorem da CBS"},
                      {"vCBSMono", "UB88", tcDe2, 15, R, f.gMonoPadrao.vCBSMono, u"Valor da CBS monofásica"}});
    if (Positivo(f.gMonoReten.vBCMonoReten))
        SubgrupoMono(e, g, u"gMonoReten"_s,
                     {{"vBCMonoReten", "UB91", tcDe2, 15, O, f.gMonoReten.vBCMonoReten,
                       u"Valor tributado sujeito à retenção na monofasia"},
                      {"pAliqMonoReten", "UB92", tcDe4, 7, R, f.gMonoReten.pAliqMonoReten,
                       u"Alíquota ad valorem do IBS sujeito à retenção"},
                      {"vCBSMonoReten", "UB93", tcDe2, 15, R, f.gMonoReten.vCBSMonoReten,
                       u"Valor total da CBS monofásica sujeita a retenção"}});
    if (Positivo(f.gMonoRet.vCBSMonoRet))
        SubgrupoMono(e, g, u"gMonoRet"_s,
                     {{"vCBSMonoRet", "UB93", tcDe2, 15, R, f.gMonoRet.vCBSMonoRet,
                       u"Valor da CBS monofásica retida anteriormente"}});
    if (Positivo(f.gpBioDiferenca.qBCBioComb))
        SubgrupoMono(e, g, u"gpBioDiferenca"_s,
                     {{"qBCBioComb", "UB93", tcDe4, 15, R, f.gpBioDiferenca.qBCBioComb, kDescBio},
                      {"vCBSDiferenca", "UB93", tcDe2, 15, R, f.gpBioDiferenca.vCBSDiferenca,
                       u"Valor da CBS correspondente a diferença em relação ao pBioObrigatorio"}});
    return g.No();
}

// Decides which fuel families exist before creating any element. Each flag repeats the opening
// tests of that family's first three sub-groups, so a family that is attached has at least one
// sub-group in it.
TKacXmlNode TEscritaIBSCBS::gIBSCBSMono(const TgIBSCBSMono& m) {
    // A biofuel difference alone never makes a family appear.
    const bool ibsAdRem = Positivo(m.gIBSMonoAdRem.gMonoPadrao.qBCMono) ||
                          Positivo(m.gIBSMonoAdRem.gMonoReten.qBCMonoReten) ||
                          Positivo(m.gIBSMonoAdRem.gMonoRet.vIBSMonoRet);
    const bool ibsAdValorem = Positivo(m.gIBSMonoAdValorem.gMonoPadrao.vBCMono) ||
                              Positivo(m.gIBSMonoAdValorem.gMonoReten.vBCMonoReten) ||
                              Positivo(m.gIBSMonoAdValorem.gMonoRet.vIBSMonoRet);
    const bool cbsAdRem = Positivo(m.gCBSMonoAdRem.gMonoPadrao.qBCMono) ||
                          Positivo(m.gCBSMonoAdRem.gMonoReten.qBCMonoReten) ||
                          Positivo(m.gCBSMonoAdRem.gMonoRet.vCBSMonoRet);
    const bool cbsAdValorem = Positivo(m.gCBSMonoAdValorem.gMonoPadrao.vBCMono) ||
                              Positivo(m.gCBSMonoAdValorem.gMonoReten.vBCMonoReten) ||
                              Positivo(m.gCBSMonoAdValorem.gMonoRet.vCBSMonoRet);
    // With no family at all the totals are skipped too, so a CST 620 item without positive values
    // gets its codes but no gIBSCBSMono.
    if (!ibsAdRem && !ibsAdValorem && !cbsAdRem && !cbsAdValorem)
        return {};
    TGrupo g(E, u"gIBSCBSMono"_s);
    // Ad rem wins if both IBS families have values: with qBCMono 100 and vBCMono 500 only
    // gIBSMonoAdRem is written. The else keeps the two from appearing side by side.
    if (ibsAdRem)
        g.Anexar(IBSMonoAdRem(E, m.gIBSMonoAdRem));
    else if (ibsAdValorem)
        g.Anexar(IBSMonoAdValorem(E, m.gIBSMonoAdValorem));
    // The CBS choice is independent of the IBS one, so an item can carry ad rem IBS next to ad
    // valorem CBS, or only one of the taxes.
    if (cbsAdRem)
        g.Anexar(CBSMonoAdRem(E, m.gCBSMonoAdRem));
    else if (cbsAdValorem)
        g.Anexar(CBSMonoAdValorem(E, m.gCBSMonoAdValorem));
    // Both totals are required, so an item with IBS only still writes vTotCBSMonoItem, as zero
    // when the model holds zero. They are read from the model, not summed from the families.
    g.Campo(tcDe2, "UB104", "vTotIBSMonoItem", 1, 15, R, m.vTotIBSMonoItem, u"Total de IBS Monofásico.");
    g.Campo(tcDe2, "UB105", "vTotCBSMonoItem", 1, 15, R, m.vTotCBSMonoItem, u"Total da CBS Monofásica");
    return g.No();
}

// --- Credits, adjustments, Simples Nacional ------------------------------------

TKacXmlNode TEscritaIBSCBS::gTransfCred(const TgTransfCred& t) {
    TGrupo g(E, u"gTransfCred"_s);
    if (ModeloNFe())
        g.Campo(tcStr, "UB106a", "competApur", 7, 7, R, Competencia(t.competApur), kDescCompetApur);
    g.Campo(tcDe2, "UB85", "vIBS", 1, 15, R, t.vIBS, u"Valor da IBS");
    g.Campo(tcDe2, "UB86", "vCBS", 1, 15, R, t.vCBS, u"Valor da CBS");
    return g.No();
}

// No test inside: the group is written in full whenever this is called, which Gerar_IBSCBS does
// for CST 811 on mdfNFe.
TKacXmlNode TEscritaIBSCBS::gAjusteCompet(const TgAjusteCompet& a) {
    TGrupo g(E, u"gAjusteCompet"_s);
    g.Campo(tcStr, "UB112", "competApur", 7, 7, R, Competencia(a.competApur));
    g.Campo(tcDe2, "UB113", "vIBS", 1, 15, R, a.vIBS, u"Valor da IBS");
    g.Campo(tcDe2, "UB114", "vCBS", 1, 15, R, a.vCBS, u"Valor da CBS");
    return g.No();
}

TKacXmlNode TEscritaIBSCBS::gTribSN(const TTribSN& sn) {
    // Two switches of the generator decide here, not the values. With GerargIBSSN alone the group
    // holds gIBSSN only, zeros included; with neither the result is an empty node, so no bare
    // gTribSN is left behind.
    if (!S.GerargIBSSN && !S.GerargCBSSN)
        return {};
    TGrupo g(E, u"gTribSN"_s);
    if (S.GerargIBSSN) {
        TGrupo ibs(E, u"gIBSSN"_s);
        ibs.Campo(tcDe4, "#4", "pIBSSN", 1, 15, R, sn.gIBSSN.pIBSSN, u"Aliquota do IBS SN");
        ibs.Campo(tcDe2, "#4", "vIBSSN", 1, 15, R, sn.gIBSSN.vIBSSN, u"Valor total de IBS SN");
        g.Anexar(ibs.No());
    }
    if (S.GerargCBSSN) {
        TGrupo cbs(E, u"gCBSSN"_s);
        cbs.Campo(tcDe4, "#4", "pCBSSN", 1, 15, R, sn.gCBSSN.pCBSSN, u"Aliquota do CBS SN");
        cbs.Campo(tcDe2, "#4", "vCBSSN", 1, 15, R, sn.gCBSSN.vCBSSN, u"Valor total da CBS SN");
        g.Anexar(cbs.No());
    }
    return g.No();
}

// Also reached with both amounts at zero, when the debit type is tdPerdaEmEstoque; being required,
// they are then written as zeros.
TKacXmlNode TEscritaIBSCBS::gEstornoCred(const TgEstornoCred& est) {
    TGrupo g(E, u"gEstornoCred"_s);
    g.Campo(tcDe2, "#1", "vIBSEstCred", 1, 15, R, est.vIBSEstCred, u"Valor do IBS a ser estornado");
    g.Campo(tcDe2, "#1", "vCBSEstCred", 1, 15, R, est.vCBSEstCred, u"Valor do CBS a ser estornado");
    if (ModeloNFe())
        g.Campo(tcDat, "#1", "dPerda", 10, 10, O, est.dPerda,
                u"Data da ocorrência do perecimento, perda, roubo ou furto");
    return g.No();
}

// The rate comes first and exactly one amount follows it. With vCredPresCondSus 5.00 and vCredPres
// 8.00 only the 5.00 goes out; with both zero, vCredPres is written as zero.
TKacXmlNode TEscritaIBSCBS::gIBSCBSCredPres(const QString& nome, const TgIBSCBSCredPres& c) {
    TGrupo g(E, nome);
    g.Campo(tcDe4, "UB57", "pCredPres", 1, 7, R, c.pCredPres, u"Percentual do Crédito Presumido");
    // A credit under suspensive condition replaces the plain one.
    if (Positivo(c.vCredPresCondSus))
        g.Campo(tcDe2, "UB59", "vCredPresCondSus", 1, 15, R, c.vCredPresCondSus,
                u"Valor do Crédito Presumido em condição suspensiva.");
    else
        g.Campo(tcDe2, "UB58", "vCredPres", 1, 15, R, c.vCredPres, u"Valor do Crédito Presumido");
    return g.No();
}

TKacXmlNode TEscritaIBSCBS::gCredPresOper(TgCredPresOper& c) {
    TGrupo g(E, u"gCredPresOper"_s);
    g.Campo(tcDe2, "#1", "vBCCredPres", 1, 15, R, c.vBCCredPres,
            u"Valor da Base de Cálculo do Crédito Presumido da Operação ");
    g.Campo(tcStr, "#1", "cCredPres", 2, 2, R, cCredPresToStr(c.cCredPres), u"Valor do CBS a ser estornado");
    // The range test works on enum order, so cp01 to cp04 must stay consecutive in the enum, with
    // no other code between them.
    if (c.cCredPres >= cp01 && c.cCredPres <= cp04) {
        // The document keeps the declaration once written.
        if (c.xDecPag.isEmpty())
            c.xDecPag = kDeclaracaoCredPres;
        g.Campo(tcStr, "#1", "xDecPag", 521, 529, O, c.xDecPag);
    }
    // The percentage opens the group; an amount with pCredPres at zero is not written.
    if (Positivo(c.gIBSCredPres.pCredPres))
        g.Anexar(gIBSCBSCredPres(u"gIBSCredPres"_s, c.gIBSCredPres));
    if (Positivo(c.gCBSCredPres.pCredPres))
        g.Anexar(gIBSCBSCredPres(u"gCBSCredPres"_s, c.gCBSCredPres));
    return g.No();
}

// Writes its three fields as required, with no test of its own; Gerar_IBSCBS has already made sure
// that tpCredPresIBSZFM is not tcpNenhum.
TKacXmlNode TEscritaIBSCBS::gCredPresIBSZFM(const TCredPresIBSZFM& z) {
    TGrupo g(E, u"gCredPresIBSZFM"_s);
    g.Campo(tcStr, "UB132", "competApur", 7, 7, R, Competencia(z.competApur), kDescCompetApur);
    g.Campo(tcStr, "UB133", "tpCredPresIBSZFM", 1, 15, R, tpCredPresIBSZFMToStr(z.tpCredPresIBSZFM),
            u"Classificação de acordo com o art. 450, § 1º, da LC 214/25 para o cálculo do crédito presumido na ZFM");
    g.Campo(tcDe2, "UB134", "vCredPresIBSZFM", 1, 15, R, z.vCredPresIBSZFM,
            u"Valor do crédito presumido calculado sobre o saldo devedor apurado");
    return g.No();
}

} // namespace

// Builds one item's group from the model: CST and class, the donation mark, at most one value
// group picked by document model and CST, then the Simples Nacional, reversal and presumed credit
// groups. The item is held by non-const reference because gCredPresOper may write to it.
TKacXmlNode TGeradorImpostosNFe::Gerar_IBSCBS(int indice) {
    TIBSCBS& b = FNFe.Det.Items(indice).Imposto.IBSCBS;
    // Both codes are needed. The return comes before the flag is set, so an item skipped here does
    // not cause a total group.
    if (b.CST == cstNenhum || b.cClassTrib.isEmpty())
        return {};
    // Gerar_IBSCBSTot reads this flag and writes nothing while it is false, so the items have to
    // be written before the totals. One item with IBSCBS is enough, and nothing here clears it
    // again.
    FpGerarGrupoIBSCBSTot = true;

    TEscritaIBSCBS escrita(FEscritor, *this);
    TGrupo g(FEscritor, u"IBSCBS"_s);
    g.Campo(tcStr, "#1", "CST", 3, 3, R, CSTIBSCBSToStr(b.CST), kDescCST);
    g.Campo(tcStr, "#2", "cClassTrib", 6, 6, R, b.cClassTrib, kDescClassTrib);
    if (b.indDoacao == tieSim && ModelosDFe != mdfNFeABI)
        g.Campo(tcStr, "#3", "indDoacao", 1, 1, O, u"1"_s, u"Informar quando doação");

    // Value group: the NFC-e accepts only CST 000, 200 and 620. Other
    // document models are not written by this program and get none.
    const TCSTIBSCBS cst = b.CST;
    // At most one value group per item. CST 000 leads to gIBSCBS, 620 to gIBSCBSMono, 800 to
    // gTransfCred and 811 to gAjusteCompet; a CST outside the lists leaves only the codes and
    // whatever the later groups add.
    if (ModelosDFe == mdfNFe) {
        if (cst == cst000 || cst == cst200 || cst == cst510 || cst == cst515 || cst == cst550 || cst == cst830)
            g.Anexar(escrita.gIBSCBS(b.gIBSCBS));
        else if (cst == cst620)
            g.Anexar(escrita.gIBSCBSMono(b.gIBSCBSMono));
        else if (cst == cst800)
            g.Anexar(escrita.gTransfCred(b.gTransfCred));
        else if (cst == cst811)
            g.Anexar(escrita.gAjusteCompet(b.gAjusteCompet));
    } else if (ModelosDFe == mdfNFCe) {
        if (cst == cst000 || cst == cst200)
            g.Anexar(escrita.gIBSCBS(b.gIBSCBS));
        else if (cst == cst620)
            g.Anexar(escrita.gIBSCBSMono(b.gIBSCBSMono));
    }

    // The first comparison uses the order of the enum, so inserting a document model before
    // mdfGTVe would bring it into the range. Whether anything is written is decided inside
    // gTribSN, which gives an empty node when both switches are off.
    if (ModelosDFe <= mdfGTVe || ModelosDFe == mdfNFCom || ModelosDFe == mdfNFe || ModelosDFe == mdfNFCe)
        g.Anexar(escrita.gTribSN(b.gTribSN));
    // A positive amount opens the group in any model; a stock-loss debit note in mdfNFe gets it
    // even with zero amounts.
    if (Positivo(b.gEstornoCred.vIBSEstCred) || Positivo(b.gEstornoCred.vCBSEstCred) ||
        (ModelosDFe == mdfNFe && tpNFDebito == tdPerdaEmEstoque))
        g.Anexar(escrita.gEstornoCred(b.gEstornoCred));
    // The two presumed credits exclude each other. If both are filled, gCredPresOper wins and
    // gCredPresIBSZFM is left out.
    if (ModelosDFe == mdfNFe) {
        if (b.gCredPresOper.cCredPres != cpNenhum)
            g.Anexar(escrita.gCredPresOper(b.gCredPresOper));
        else if (b.gCredPresIBSZFM.tpCredPresIBSZFM != tcpNenhum)
            g.Anexar(escrita.gCredPresIBSZFM(b.gCredPresIBSZFM));
    }
    return g.No();
}

TKacXmlNode TGeradorImpostosNFe::Gerar_ISel(int indice) {
    // No test guards this group: a call always produces an IS element with CSTIS and cClassTribIS,
    // even when they are empty, so the decision to write it belongs to the caller.
    const TgIS& is = FNFe.Det.Items(indice).Imposto.ISel;
    TGrupo g(FEscritor, u"IS"_s);
    g.Campo(tcStr, "UB03", "CSTIS", 3, 3, R, is.CSTIS, kDescCST);
    g.Campo(tcStr, "UB04", "cClassTribIS", 6, 6, R, is.cClassTribIS, kDescClassTrib);
    // Any one of these makes the value block appear; with all of them empty or zero the group ends
    // after the two codes.
    if (Positivo(is.vBCIS) || Positivo(is.pIS) || Positivo(is.qTrib) || Positivo(is.vIS) || !is.uTrib.isEmpty()) {
        g.Campo(tcDe2, "UB06", "vBCIS", 1, 15, R, is.vBCIS, u"Valor da Base de Cálculo do Imposto Seletivo");
        g.Campo(tcDe4, "UB07", "pIS", 1, 7, R, is.pIS, u"Alíquota do Imposto Seletivo (percentual)");
        g.Campo(tcDe4, "UB08", "adRemIS", 1, 5, O, is.adRemIS, u"Alíquota do Imposto Seletivo (por valor)");
        // Unit and quantity go together. With only the quantity filled, uTrib is still written,
        // empty, because it is required; with only the unit filled, the zero qTrib is left out.
        if (!is.uTrib.isEmpty() || Positivo(is.qTrib)) {
            g.Campo(tcStr, "UB09", "uTrib", 1, 6, R, is.uTrib, u"Unidade Tributável");
            g.Campo(tcDe4, "UB10", "qTrib", 1, 15, O, is.qTrib, u"Quantidade Tributável");
        }
        g.Campo(tcDe2, "UB11", "vIS", 1, 15, R, is.vIS, u"Valor do Imposto Seletivo");
    }
    return g.No();
}

} // namespace Kestro::PDV::Fiscal::NFe
