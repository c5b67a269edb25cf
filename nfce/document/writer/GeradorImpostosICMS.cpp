// The item's `ICMS` group: one inner group chosen by the issuer's regime
// and the item's CST or CSOSN, built from the shared runs of fields (FCP,
// ST, DESON, RET, EFET…) that several groups repeat.
#include <QHash>

#include "nfce/document/model/NFe.h"
#include "nfce/document/writer/GeradorImpostos.h"
#include "nfce/document/writer/GeradorImpostosCampos.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Impostos;
using namespace Qt::Literals::StringLiterals;

namespace {

// Description of each tag in the alerts (trailing blanks are the layout's).
const QHash<QString, QString>& DescricoesICMS() {
    // Built on the first call and shared by all later ones. The table is const and lives until the
    // program ends, so the views `Desc` hands out stay valid without copying a string. A tag used
    // here and missing from the table is not an error: it goes out with a null description.
    static const QHash<QString, QString> d{
        {u"orig"_s, u"Origem da mercadoria"_s},
        {u"CST"_s, u"Código da situação tributária "_s},
        {u"CSOSN"_s, u"Código de Situação da Operação – Simples Nacional"_s},
        {u"modBC"_s, u"Modalidade de determinação da BC do ICMS"_s},
        {u"pRedBC"_s, u"Percentual da Redução de BC"_s},
        {u"cBenefRBC"_s, u"Código de Benefício Fiscal na UF aplicado ao item quando houver RBC."_s},
        {u"vBC"_s, u"Valor da BC do ICMS"_s},
        {u"pICMS"_s, u"Alíquota do imposto"_s},
        {u"vICMS"_s, u"Valor do ICMS"_s},
        {u"vICMSOp"_s, u"Valor do ICMS"_s},
        {u"vICMSDif"_s, u"Valor do ICMS"_s},
        {u"pDif"_s, u"Percentual do diferimento"_s},
        {u"vBCFCP"_s, u"Valor da Base de Cálculo do FCP"_s},
        {u"pFCP"_s, u"Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"_s},
        {u"vFCP"_s, u"Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"_s},
        {u"pFCPDif"_s, u"Percentual do diferimento do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"_s},
        {u"vFCPDif"_s, u"Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP) diferido"_s},
        {u"vFCPEfet"_s, u"Valor efetivo do ICMS relativo ao Fundo de Combate à Pobreza (FCP)"_s},
        {u"modBCST"_s, u"Modalidade de determinação da BC do ICMS ST"_s},
        {u"pMVAST"_s, u"Percentual da margem de valor Adicionado do ICMS ST"_s},
        {u"pRedBCST"_s, u"Percentual da Redução de BC do ICMS ST"_s},
        {u"vBCST"_s, u"Valor da BC do ICMS ST"_s},
        {u"pICMSST"_s, u"Alíquota do imposto do ICMS ST"_s},
        {u"vICMSST"_s, u"Valor do ICMS Substituição Tributaria"_s},
        {u"vBCFCPST"_s, u"Valor da Base de Cálculo do FCP por Substituição Tributária"_s},
        {u"pFCPST"_s, u"Percentual do FCP retido por Substituição Tributária"_s},
        {u"vFCPST"_s, u"Valor do FCP retido por Substituição Tributária"_s},
        {u"pBCOp"_s, u"Percentual da BC operação própria"_s},
        {u"UFST"_s, u"UF para qual é devido o ICMS ST"_s},
        {u"vICMSDeson"_s, u"Valor do ICMS Desoneração"_s},
        {u"motDesICMS"_s, u"Motivo da desoneração do ICMS"_s},
        {u"vICMSSTDeson"_s, u"Valor do ICMS- ST desonerado"_s},
        {u"motDesICMSST"_s, u"Motivo da desoneração do ICMS- ST"_s},
        {u"vBCSTRet"_s, u"Valor da BC do ICMS ST Retido"_s},
        {u"pST"_s, u"Alíquota suportada pelo Consumidor Final"_s},
        {u"vICMSSubstituto"_s, u"Valor do ICMS Substituto"_s},
        {u"vICMSSTRet"_s, u"Valor do ICMS Substituição Tributaria Retido"_s},
        {u"vBCFCPSTRet"_s, u"Valor da Base de Cálculo do FCP por Substituição Tributária"_s},
        {u"pFCPSTRet"_s, u"Percentual do FCP retido anteriormente por Substituição Tributária"_s},
        {u"vFCPSTRet"_s, u"Valor do FCP retido por Substituição Tributária"_s},
        {u"pRedBCEfet"_s, u"Percentual de redução da base de cálculo efetiva"_s},
        {u"vBCEfet"_s, u"Valor da base de cálculo efetiva"_s},
        {u"pICMSEfet"_s, u"Alíquota do ICMS efetiva"_s},
        {u"vICMSEfet"_s, u"Valor do ICMS efetivo"_s},
        {u"vBCSTDest"_s, u"BC do ICMS ST da UF de destino"_s},
        {u"vICMSSTDest"_s, u"Valor do ICMS Substituição Tributaria da UF de Destino"_s},
        {u"pCredSN"_s, u"Alíquota aplicável de cálculo do crédito (Simples Nacional)."_s},
        {u"vCredICMSSN"_s,
         u"Valor crédito do ICMS que pode ser aproveitado nos termos do art. 23 da LC 123 (Simples Nacional)"_s},
        {u"vICMSPrevisto"_s, u"Valor do ICMS Previsto"_s},
        {u"qBCMono"_s, u"Quantidade tributada"_s},
        {u"adRemICMS"_s, u"Alíquota ad rem do imposto"_s},
        {u"vICMSMono"_s, u"Valor do ICMS próprio"_s},
        {u"qBCMonoReten"_s, u"Quantidade tributada sujeita a retenção"_s},
        {u"adRemICMSReten"_s, u"Alíquota ad rem do imposto com retenção "_s},
        {u"vICMSMonoReten"_s, u"Valor do ICMS com retenção"_s},
        {u"pRedAdRem"_s, u"Percentual de redução do valor da alíquota adrem do ICMS"_s},
        {u"motRedAdRem"_s, u"Motivo da redução do adrem"_s},
        {u"vICMSMonoOp"_s, u"Valor do ICMS da operação"_s},
        {u"vICMSMonoDif"_s, u"Valor do ICMS diferido"_s},
        {u"qBCMonoDif"_s, u"Quantidade tributada diferida"_s},
        {u"adRemICMSDif"_s, u"Alíquota ad rem do imposto diferido"_s},
        {u"qBCMonoRet"_s, u"Quantidade tributada retida anteriormente"_s},
        {u"adRemICMSRet"_s, u"Alíquota ad rem do imposto retido anteriormente"_s},
        {u"vICMSMonoRet"_s, u"Valor do ICMS retido anteriormente"_s},
    };
    return d;
}

// Turns a "force this tag" option into a yes or no for the environment of the document.
// `fgtSempre` ignores the environment; `fgtSomenteProducao` gives true with `taProducao` and false
// with `taHomologacao`, and `fgtSomenteHomologacao` the reverse. Any other option value gives
// false.
bool Forcar(TForcarGeracaoTag opcao, TKacTipoAmbiente tpAmb) {
    return opcao == fgtSempre || (opcao == fgtSomenteProducao && tpAmb == taProducao) ||
           (opcao == fgtSomenteHomologacao && tpAmb == taHomologacao);
}

// Writes the inner group of one item's ICMS.
class TEscritaICMS {
public:
    // The two force flags depend on the document and the options, not on a tax value, so they are
    // settled once here. The 906 flag also needs an issue to a final consumer; the option alone
    // does not raise it. The writer and the item's ICMS are held by reference, so both must
    // outlive this object, which `Gerar_ICMS` uses within a single call.
    TEscritaICMS(TKacXmlWriter& escritor, const TNFe& nfe, const TICMS& icms, const TOpcoesImpostosNFe& opcoes)
        : FEscritor(escritor), I(icms), L(nfe.infNFe.Versao), FcUF(nfe.Ide.cUF),
          F938(Forcar(opcoes.ForcarGerarTagRejeicao938, nfe.Ide.tpAmb)),
          F906(nfe.Ide.indFinal == cfConsumidorFinal && Forcar(opcoes.ForcarGerarTagRejeicao906, nfe.Ide.tpAmb)) {}

    // `Gerar_ICMS` calls one of these four for each item. Each returns a finished inner group that
    // the caller still has to hang under `ICMS`.
    TKacXmlNode RegimeNormal();
    TKacXmlNode SimplesNacional();
    TKacXmlNode Monofasico();
    TKacXmlNode Previsto();

private:
    // Field kinds of the layout tables.
    void Codigo(TGrupo& g, const char* id, const char* tag, int min, int max, int occ, const QString& texto,
                bool semDescricao = false) {
        // `semDescricao` is for `indDeduzDeson`, the tag that has no entry in the table.
        g.Campo(tcStr, id, tag, min, max, occ, texto, semDescricao ? QString() : Desc(tag));
    }
    void Valor(TGrupo& g, const char* id, const char* tag, int occ, const TDecimal& v, QStringView desc = {}) {
        // Only a null `desc` falls back to the table, which lets `ICMSST` give its own wording to
        // tags that other groups also write. An empty but non-null text would be kept as it is.
        g.Campo(tcDe2, id, tag, 1, 15, occ, v, desc.isNull() ? Desc(tag) : desc);
    }
    void Taxa(TGrupo& g, const char* id, const char* tag, int occ, const TDecimal& v, QStringView desc = {}) {
        // Field type and maximum length come from the layout version, so the same rate may be
        // written differently from one version to another.
        g.Campo(L.Taxa, id, tag, 1, L.MaxTaxa, occ, v, desc.isNull() ? Desc(tag) : desc);
    }
    void Taxa2(TGrupo& g, const char* id, const char* tag, int occ, const TDecimal& v) {
        // For rates that keep two decimals whatever the layout says: the `pRedBC` of the CST 10
        // partition, the `pMVAST` of groups built by `ICMS90`, and `pRedAdRem`.
        g.Campo(tcDe2, id, tag, 1, 5, occ, v, Desc(tag));
    }
    void Qtde(TGrupo& g, const char* id, const char* tag, int occ, const TDecimal& v) {
        g.Campo(tcDe4, id, tag, 1, 15, occ, v, Desc(tag));
    }
    void AdRem(TGrupo& g, const char* id, const char* tag, int occ, const TDecimal& v) {
        g.Campo(tcDe4, id, tag, 1, 7, occ, v, Desc(tag));
    }
    static QStringView Desc(const char* tag) {
        // Returns a view into the static table, or a null view when the tag is unknown. The tags
        // are plain ASCII, so reading them as Latin-1 gives the same key.
        const auto& d = DescricoesICMS();
        const auto it = d.constFind(QLatin1StringView(tag));
        return it == d.cend() ? QStringView() : QStringView(*it);
    }

    // Opens a group with the two fields that head every CST group. The `CST` written comes from
    // the item, not from the group's name, so one group can serve several codes, as `ICMS40` does
    // for 40, 41 and 50. `Previsto` and `SimplesNacional` open their groups themselves, since they
    // have other opening fields.
    TGrupo Inicio(const QString& nome) {
        TGrupo g(FEscritor, nome);
        Codigo(g, "N11", "orig", 1, 1, R, OrigToStr(I.orig));
        Codigo(g, "N12", "CST", 2, 2, R, CSTICMSToStr(I.CST));
        return g;
    }

    // Shared runs of fields.
    void BlocoFCP(TGrupo& g);
    void BlocoST(TGrupo& g, bool pMVASTDuasCasas = false);
    void BlocoFCPST(TGrupo& g);
    void BlocoDESON(TGrupo& g);
    void BlocoSTDESON(TGrupo& g);
    void BlocoPART(TGrupo& g);
    void BlocoRET(TGrupo& g);
    void BlocoFCPRET(TGrupo& g);
    void BlocoEFET(TGrupo& g);
    // One positive value is enough to ask for the whole run. `F906` asks for it even when the four
    // are zero: with a final consumer and `fgtSempre`, an item without effective values still gets
    // the four fields at zero.
    bool GatilhoEFET() const {
        return Positivo(I.pRedBCEfet) || Positivo(I.vBCEfet) || Positivo(I.pICMSEfet) || Positivo(I.vICMSEfet) ||
               F906;
    }
    // Writes without testing anything, so callers check `GatilhoEFET` first. All four are
    // required, which keeps the run complete once it is opened.
    void EFET(TGrupo& g) {
        Taxa(g, "N34", "pRedBCEfet", R, I.pRedBCEfet);
        Valor(g, "N35", "vBCEfet", R, I.vBCEfet);
        Taxa(g, "N36", "pICMSEfet", R, I.pICMSEfet);
        Valor(g, "N37", "vICMSEfet", R, I.vICMSEfet);
    }
    void BlocoFCPDIF(TGrupo& g);

    // Groups.
    TKacXmlNode ICMS00();
    TKacXmlNode ICMS10(const QString& nome);
    TKacXmlNode ICMS20();
    TKacXmlNode ICMS30();
    TKacXmlNode ICMS40();
    TKacXmlNode ICMS51();
    TKacXmlNode ICMS60();
    TKacXmlNode ICMS70();
    TKacXmlNode ICMS90(const QString& nome);
    TKacXmlNode ICMSST(const QString& nome);
    TKacXmlNode SemGrupo(const QString& nome);

    TKacXmlWriter& FEscritor;
    const TICMS& I;
    const TLeiaute L;
    const int FcUF;
    const bool F938;
    const bool F906;
};

// The three fields go together or not at all. With `pFCP` at 2 and the other two at zero, all
// three are still written, the base and the amount as zeros. The layout test is inside, so callers
// need none of their own.
void TEscritaICMS::BlocoFCP(TGrupo& g) {
    if (!L.De400 || !(Positivo(I.vBCFCP) || Positivo(I.pFCP) || Positivo(I.vFCP)))
        return;
    Valor(g, "N17a", "vBCFCP", R, I.vBCFCP);
    Taxa(g, "N17b", "pFCP", R, I.pFCP);
    Valor(g, "N17c", "vFCP", R, I.vFCP);
}

// Has no trigger: whoever calls it has already decided that the group carries ST. Margin and base
// reduction are optional, the other four fields are required. `pMVASTDuasCasas` fixes `pMVAST` at
// two decimals instead of the layout's rate format; `ICMS90` is the one caller that sets it.
void TEscritaICMS::BlocoST(TGrupo& g, bool pMVASTDuasCasas) {
    Codigo(g, "N18", "modBCST", 1, 1, R, modBCSTToStr(I.modBCST));
    if (pMVASTDuasCasas)
        Taxa2(g, "N19", "pMVAST", O, I.pMVAST);
    else
        Taxa(g, "N19", "pMVAST", O, I.pMVAST);
    Taxa(g, "N20", "pRedBCST", O, I.pRedBCST);
    Valor(g, "N21", "vBCST", R, I.vBCST);
    Taxa(g, "N22", "pICMSST", R, I.pICMSST);
    Valor(g, "N23", "vICMSST", R, I.vICMSST);
}

// Has its own trigger, apart from that of the ST run: an item with ST but no FCP-ST values gets
// `BlocoST` and nothing from here.
void TEscritaICMS::BlocoFCPST(TGrupo& g) {
    if (!L.De400 || !(Positivo(I.vBCFCPST) || Positivo(I.pFCPST) || Positivo(I.vFCPST)))
        return;
    Valor(g, "N23a", "vBCFCPST", R, I.vBCFCPST);
    Taxa(g, "N23b", "pFCPST", R, I.pFCPST);
    Valor(g, "N23d", "vFCPST", R, I.vFCPST);
}

// The exempted amount is the switch. A reason code filled in without an amount is not written, and
// an amount brings the reason with it as a required field. Only the deduction indicator is tied to
// layout 4.00 here; whether the run fits the group in older layouts is for each caller to test.
void TEscritaICMS::BlocoDESON(TGrupo& g) {
    if (!Positivo(I.vICMSDeson))
        return;
    Valor(g, "N27a", "vICMSDeson", R, I.vICMSDeson);
    Codigo(g, "N28", "motDesICMS", 1, 2, R, motDesICMSToStr(I.motDesICMS));
    if (L.De400)
        Codigo(g, "N28b", "indDeduzDeson", 1, 1, O, IndicadorExToStr(I.indDeduzDeson), true);
}

// Unlike `BlocoDESON`, this one carries its own layout test, so callers may call it
// unconditionally.
void TEscritaICMS::BlocoSTDESON(TGrupo& g) {
    if (!L.De400 || !Positivo(I.vICMSSTDeson))
        return;
    Valor(g, "N33a", "vICMSSTDeson", R, I.vICMSSTDeson);
    Codigo(g, "N33b", "motDesICMSST", 1, 2, R, motDesICMSToStr(I.motDesICMSST));
}

// Only ICMSPart has them, and it always does.
void TEscritaICMS::BlocoPART(TGrupo& g) {
    // The percentage goes before the state although its id, N25, is the higher one: the sequence
    // of elements counts, not the order of the ids.
    Taxa(g, "N25", "pBCOp", R, I.pBCOp);
    Codigo(g, "N24", "UFST", 2, 2, R, I.UFST);
}

// `F938` opens the run even when the four values are zero, so that base and amount appear as zeros
// instead of being absent. Without the flag, an item with no retained values gets none of these
// fields.
void TEscritaICMS::BlocoRET(TGrupo& g) {
    if (!(Positivo(I.vBCSTRet) || Positivo(I.pST) || Positivo(I.vICMSSubstituto) || Positivo(I.vICMSSTRet) || F938))
        return;
    Valor(g, "N26", "vBCSTRet", R, I.vBCSTRet);
    if (L.De400) {
        Taxa(g, "N26.1", "pST", R, I.pST);
        // With the flag up this field becomes required too, so a zero is kept; otherwise it may be
        // dropped while its neighbours stay.
        Valor(g, "N26b", "vICMSSubstituto", F938 ? R : O, I.vICMSSubstituto);
    }
    Valor(g, "N27", "vICMSSTRet", R, I.vICMSSTRet);
}

// `F938` has no part in this trigger. A retained ST run forced at zero can therefore stand without
// the FCP fields after it.
void TEscritaICMS::BlocoFCPRET(TGrupo& g) {
    if (!L.De400 || !(Positivo(I.vBCFCPSTRet) || Positivo(I.pFCPSTRet) || Positivo(I.vFCPSTRet)))
        return;
    Valor(g, "N27a", "vBCFCPSTRet", R, I.vBCFCPSTRet);
    Taxa(g, "N27b", "pFCPSTRet", R, I.pFCPSTRet);
    Valor(g, "N27d", "vFCPSTRet", R, I.vFCPSTRet);
}

void TEscritaICMS::BlocoEFET(TGrupo& g) {
    if (L.De400 && GatilhoEFET())
        EFET(g);
}

// Any of the three opens the run, but only the percentage and the deferred amount are required. If
// just `vFCPEfet` is positive, the first two go out as zeros ahead of it.
void TEscritaICMS::BlocoFCPDIF(TGrupo& g) {
    if (!L.De400 || !(Positivo(I.pFCPDif) || Positivo(I.vFCPDif) || Positivo(I.vFCPEfet)))
        return;
    Taxa(g, "N17d", "pFCPDif", R, I.pFCPDif);
    Valor(g, "N17e", "vFCPDif", R, I.vFCPDif);
    Valor(g, "N17f", "vFCPEfet", O, I.vFCPEfet);
}

TKacXmlNode TEscritaICMS::ICMS00() {
    TGrupo g = Inicio(u"ICMS00"_s);
    Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
    Valor(g, "N15", "vBC", R, I.vBC);
    Taxa(g, "N16", "pICMS", R, I.pICMS);
    Valor(g, "N17", "vICMS", R, I.vICMS);
    // `BlocoFCP` does not fit here because this group takes the rate and the amount but not
    // `vBCFCP`. For the same reason, a positive base alone does not open the pair.
    if (L.De400 && (Positivo(I.pFCP) || Positivo(I.vFCP))) {
        Taxa(g, "N17b", "pFCP", R, I.pFCP);
        Valor(g, "N17c", "vFCP", R, I.vFCP);
    }
    return g.No();
}

// ICMS10, and ICMSPart for the partition of CST 10. The schema gives
// pRedBC and the partition fields to ICMSPart only, and FCP and the ST
// exemption to ICMS10 only: a field the group has no place for is left out.
TKacXmlNode TEscritaICMS::ICMS10(const QString& nome) {
    // The choice rests on the item's CST while the tag comes from `nome`, and nothing here checks
    // that the two agree. `RegimeNormal` passes them in matching pairs; a new caller must do the
    // same.
    const bool partilha = I.CST == cstPart10;
    TGrupo g = Inicio(nome);
    Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
    Valor(g, "N15", "vBC", R, I.vBC);
    // In the partition group the reduction follows `vBC`, while in `ICMS20` and `ICMS70` it comes
    // before it. The position is part of the layout, so the runs cannot be merged into one helper
    // as they stand.
    if (partilha)
        Taxa2(g, "N14", "pRedBC", O, I.pRedBC);
    Taxa(g, "N16", "pICMS", R, I.pICMS);
    Valor(g, "N17", "vICMS", R, I.vICMS);
    if (!partilha)
        BlocoFCP(g);
    BlocoST(g);
    BlocoFCPST(g);
    if (partilha) {
        BlocoPART(g);
        if (L.De400)
            BlocoDESON(g);
    } else {
        BlocoSTDESON(g);
    }
    return g.No();
}

// ICMS20, also for the partition of CST 20: the layout has no partition
// group holding these fields, and ICMS20 is the group whose list they are.
TKacXmlNode TEscritaICMS::ICMS20() {
    TGrupo g = Inicio(u"ICMS20"_s);
    Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
    Taxa(g, "N14", "pRedBC", R, I.pRedBC);
    Valor(g, "N15", "vBC", R, I.vBC);
    Taxa(g, "N16", "pICMS", R, I.pICMS);
    Valor(g, "N17", "vICMS", R, I.vICMS);
    BlocoFCP(g);
    // The exemption came to the two codes at different versions. A CST 20 item in layout 3.10 with
    // a positive `vICMSDeson` gets it; a CST 20 partition with the same values gets it only from
    // 4.00.
    if ((I.CST == cst20 && L.De310) || (I.CST == cstPart20 && L.De400))
        BlocoDESON(g);
    return g.No();
}

// This group has no fields for the issuer's own ICMS: after the opening pair come the ST run, its
// FCP and, from 3.10, the exemption.
TKacXmlNode TEscritaICMS::ICMS30() {
    TGrupo g = Inicio(u"ICMS30"_s);
    BlocoST(g);
    BlocoFCPST(g);
    if (L.De310)
        BlocoDESON(g);
    return g.No();
}

// Serves CST 40, 41 and 50. An item without an exempted amount is valid here and yields just
// `orig` and `CST`.
TKacXmlNode TEscritaICMS::ICMS40() {
    TGrupo g = Inicio(u"ICMS40"_s);
    if (L.De310) {
        // Same fields and conditions as `BlocoDESON`, but this group has its own ids (N13a to N13c
        // instead of N27a to N28b), so the shared run is not called.
        if (Positivo(I.vICMSDeson)) {
            Valor(g, "N13a", "vICMSDeson", R, I.vICMSDeson);
            Codigo(g, "N13b", "motDesICMS", 1, 2, R, motDesICMSToStr(I.motDesICMS));
            if (L.De400)
                Codigo(g, "N13c", "indDeduzDeson", 1, 1, O, IndicadorExToStr(I.indDeduzDeson), true);
        }
    } else {
        // Older layouts have no `vICMSDeson` here; the amount goes in `vICMS`, and the reason code
        // is offered only when that amount is positive.
        Valor(g, "N17", "vICMS", O, I.vICMS);
        if (Positivo(I.vICMS))
            Codigo(g, "N28", "motDesICMS", 1, 1, O, motDesICMSToStr(I.motDesICMS));
    }
    return g.No();
}

TKacXmlNode TEscritaICMS::ICMS51() {
    // Rio de Janeiro, São Paulo and Paraná want every field, even at zero.
    const int o = (FcUF == 33 || FcUF == 35 || FcUF == 41) ? R : O;
    // `o` sets the occurrence of most fields below. With `FcUF` 35 it is `R`, so a zero `vBC`
    // stays in the group; with 31 it is `O`, and the zero may be left out.
    TGrupo g = Inicio(u"ICMS51"_s);
    // `dbiNenhum` leaves the tag out in every state, since the test comes before `o` is used.
    if (I.modBC != dbiNenhum)
        Codigo(g, "N13", "modBC", 1, 1, o, modBCToStr(I.modBC));
    Taxa(g, "N14", "pRedBC", o, I.pRedBC);
    // Stays optional in the three states as well: an absent benefit code has no zero that could
    // stand in for it.
    Codigo(g, "N14a", "cBenefRBC", 8, 10, O, I.cBenefRBC);
    Valor(g, "N15", "vBC", o, I.vBC);
    Taxa(g, "N16", "pICMS", o, I.pICMS);
    Valor(g, "N16a", "vICMSOp", o, I.vICMSOp);
    Taxa(g, "N16b", "pDif", o, I.pDif);
    Valor(g, "N16c", "vICMSDif", o, I.vICMSDif);
    Valor(g, "N17", "vICMS", o, I.vICMS);
    // The two FCP runs follow their own triggers and not `o`, so they are absent at zero in every
    // state.
    BlocoFCP(g);
    BlocoFCPDIF(g);
    return g.No();
}

TKacXmlNode TEscritaICMS::ICMS60() {
    TGrupo g = Inicio(u"ICMS60"_s);
    // Each of the three runs has its own trigger, so a CST 60 item with no retained or effective
    // values ends up with `orig` and `CST` alone. Layouts before 2.00 carry the amounts in the
    // plain ST tags instead, both required.
    if (L.Versao >= 2.00) {
        BlocoRET(g);
        BlocoFCPRET(g);
        BlocoEFET(g);
    } else {
        Valor(g, "N21", "vBCST", R, I.vBCST);
        Valor(g, "N23", "vICMSST", R, I.vICMSST);
    }
    return g.No();
}

// CST 70 joins a reduced base with ST, so the fields of `ICMS20` come first, with the reduction
// required, and the ST runs follow.
TKacXmlNode TEscritaICMS::ICMS70() {
    TGrupo g = Inicio(u"ICMS70"_s);
    Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
    Taxa(g, "N14", "pRedBC", R, I.pRedBC);
    Valor(g, "N15", "vBC", R, I.vBC);
    Taxa(g, "N16", "pICMS", R, I.pICMS);
    Valor(g, "N17", "vICMS", R, I.vICMS);
    BlocoFCP(g);
    BlocoST(g);
    BlocoFCPST(g);
    if (L.Versao >= 3.00)
        BlocoDESON(g);
    BlocoSTDESON(g);
    return g.No();
}

// ICMS90, and ICMSPart for the partition of CST 90, as the schema has them:
//  - ICMS90: the own ICMS run (with FCP and deferred FCP inside it) and the
//    ST run (with FCP-ST inside it) only when they have values, then the
//    exemptions; no partition fields. FCP and FCP-ST are written whole,
//    zeros included: the schema wants their three fields together;
//  - ICMSPart: the own ICMS and the ST always, then the partition fields
//    and the exemption; no benefit code, deferral, FCP or ST exemption.
// A field the group has no place for is left out.
TKacXmlNode TEscritaICMS::ICMS90(const QString& nome) {
    // As in `ICMS10`, the CST decides the contents and `nome` only the tag; the two must be passed
    // as a pair.
    const bool eh90 = I.CST == cst90;
    TGrupo g = Inicio(nome);
    // For CST 90 the base or the amount opens the run, and a rate alone does not: `pICMS` at 18
    // with both others at zero writes nothing here. The partition skips the test and writes its
    // zeros.
    if (!eh90 || Positivo(I.vBC) || Positivo(I.vICMS)) {
        Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
        Valor(g, "N15", "vBC", R, I.vBC);
        Taxa(g, "N14", "pRedBC", O, I.pRedBC);
        if (eh90)
            Codigo(g, "N14a", "cBenefRBC", 8, 10, O, I.cBenefRBC);
        Taxa(g, "N16", "pICMS", R, I.pICMS);
        // Nested in the own ICMS run, so a deferral shows only if that run is open. A full
        // deferral still passes: with `vBC` at 100.00, `pDif` at 100 and `vICMS` at zero, the base
        // opens the run and these three fields are written.
        if (eh90 && L.De400 && (Positivo(I.vICMSOp) || Positivo(I.pDif) || Positivo(I.vICMSDif))) {
            Valor(g, "N16b", "vICMSOp", R, I.vICMSOp);
            Taxa(g, "N16c", "pDif", R, I.pDif);
            Valor(g, "N16d", "vICMSDif", R, I.vICMSDif);
        }
        Valor(g, "N17", "vICMS", R, I.vICMS);
        if (eh90) {
            BlocoFCP(g);
            BlocoFCPDIF(g);
        }
    }
    // Here the ST rate counts as a trigger too, unlike the own rate above. A CST 90 item with only
    // `pICMSST` filled gets the ST run with a zero base and amount.
    if (!eh90 || Positivo(I.vBCST) || Positivo(I.vICMSST) || Positivo(I.pICMSST)) {
        BlocoST(g, true);
        if (eh90)
            BlocoFCPST(g);
    }
    if (eh90) {
        if (L.De310)
            BlocoDESON(g);
        BlocoSTDESON(g);
    } else {
        BlocoPART(g);
        if (L.De400)
            BlocoDESON(g);
    }
    return g.No();
}

// ICMSST (repasse of CST 41 and 60); before layout 4.00 CST 60 names it ICMS60.
TKacXmlNode TEscritaICMS::ICMSST(const QString& nome) {
    // The retained amounts and those of the destination state are required, so an item with
    // nothing filled in still shows all four as zeros.
    TGrupo g = Inicio(nome);
    Valor(g, "N26", "vBCSTRet", R, I.vBCSTRet, u"BC do ICMS ST retido");
    if (L.De400) {
        // `F938` turns both fields from optional into required, which keeps their zeros.
        Taxa(g, "N26a", "pST", F938 ? R : O, I.pST);
        Valor(g, "N26b", "vICMSSubstituto", F938 ? R : O, I.vICMSSubstituto);
    }
    Valor(g, "N27", "vICMSSTRet", R, I.vICMSSTRet);
    // One positive value opens the run, but each field is optional, so the zeros among them may be
    // left out, unlike in `BlocoFCPRET`.
    if (Positivo(I.vBCFCPSTRet) || Positivo(I.pFCPSTRet) || Positivo(I.vFCPSTRet)) {
        Valor(g, "N27a", "vBCFCPSTRet", O, I.vBCFCPSTRet, u"Valor da Base de Cálculo do FCP");
        Taxa(g, "N27b", "pFCPSTRet", O, I.pFCPSTRet,
             u"Percentual do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
        Valor(g, "N27c", "vFCPSTRet", O, I.vFCPSTRet, u"Valor do ICMS relativo ao Fundo de Combate à Pobreza (FCP)");
    }
    Valor(g, "N31", "vBCSTDest", R, I.vBCSTDest);
    Valor(g, "N32", "vICMSSTDest", R, I.vICMSSTDest);
    if (GatilhoEFET())
        EFET(g);
    return g.No();
}

// A CST the layout gives no group of its own: `orig` and `CST` only, and
// an alert, so the document is not taken for a sound one.
TKacXmlNode TEscritaICMS::SemGrupo(const QString& nome) {
    TGrupo g = Inicio(nome);
    // Only raises an alert: the group is still returned, so the item keeps its `ICMS` element and
    // the writing of the document goes on.
    FEscritor.wAlerta(u"N12"_s, u"CST"_s, Desc("CST").toString(), u"Conteúdo inválido"_s);
    return g.No();
}

TKacXmlNode TEscritaICMS::RegimeNormal() {
    // The partition and repasse codes are separate values of the CST type because each leads to
    // another group than the plain code does. The single-phase codes 02, 15, 53 and 61 have no
    // case since `Gerar_ICMS` takes them out first; one that did arrive would end in `SemGrupo`.
    switch (I.CST) {
    case cst00: return ICMS00();
    case cst10: return ICMS10(u"ICMS10"_s);
    case cstPart10: return ICMS10(u"ICMSPart"_s);
    case cst20:
    case cstPart20: return ICMS20();
    case cst30: return ICMS30();
    case cst40:
    case cst41:
    case cst50: return ICMS40();
    case cst51: return ICMS51();
    case cst60: return ICMS60();
    case cst70: return ICMS70();
    case cst80: return SemGrupo(u"ICMS80"_s);
    case cst81: return SemGrupo(u"ICMS81"_s);
    case cst90: return ICMS90(u"ICMS90"_s);
    case cstPart90: return ICMS90(u"ICMSPart"_s);
    case cstRep41: return ICMSST(u"ICMSST"_s);
    // Only the tag changes with the layout; the contents come from `ICMSST` either way, not from
    // the function `ICMS60`.
    case cstRep60: return ICMSST(L.De400 ? u"ICMSST"_s : u"ICMS60"_s);
    case cstICMSPrevisto: return Previsto();
    default: return SemGrupo(u"ICMS"_s);
    }
}

TKacXmlNode TEscritaICMS::Previsto() {
    // This group has neither `orig` nor `CST`, hence no `Inicio`. Both regimes can reach it:
    // `RegimeNormal` through its switch, the others straight from `Gerar_ICMS`.
    TGrupo g(FEscritor, u"ICMSPrevistoPagtoAntecip"_s);
    Valor(g, "N31", "vICMSPrevisto", R, I.vICMSPrevisto);
    return g.No();
}

TKacXmlNode TEscritaICMS::SimplesNacional() {
    // The tag and the contents both follow the CSOSN. The item's CST plays no part here, which is
    // why `Inicio` cannot open the group.
    TGrupo g(FEscritor, u"ICMSSN"_s + SufixoGrupoICMSSN(I.CSOSN));
    // For these five codes the origin may be omitted; for the others it is required.
    const bool origOpcional =
        I.CSOSN == csosn102 || I.CSOSN == csosn103 || I.CSOSN == csosn300 || I.CSOSN == csosn400 || I.CSOSN == csosn900;
    Codigo(g, "N11", "orig", 1, 1, origOpcional ? O : R, OrigToStr(I.orig));
    Codigo(g, "N12a", "CSOSN", 3, 3, R, CSOSNIcmsToStr(I.CSOSN));
    // The credit pair is shared by 101, 201 and 900. It goes last in the groups that have ST, so
    // the cases below call it after the ST runs.
    auto credito = [&] {
        Taxa(g, "N29", "pCredSN", R, I.pCredSN);
        Valor(g, "N30", "vCredICMSSN", R, I.vCredICMSSN);
    };
    switch (I.CSOSN) {
    case csosn101: credito(); break;
    case csosn201:
        BlocoST(g);
        BlocoFCPST(g);
        credito();
        break;
    case csosn202:
    case csosn203:
        BlocoST(g);
        BlocoFCPST(g);
        break;
    // The counterpart of CST 60: the same three runs in the same order, each with its own trigger.
    case csosn500:
        BlocoRET(g);
        BlocoFCPRET(g);
        BlocoEFET(g);
        break;
    case csosn900:
        // In 900 each run is tested separately, so a group with only its opening fields is
        // possible. As in `ICMS90`, the base or the amount opens the own run, and the reduction
        // follows the base.
        if (Positivo(I.vBC) || Positivo(I.vICMS)) {
            Codigo(g, "N13", "modBC", 1, 1, R, modBCToStr(I.modBC));
            Valor(g, "N15", "vBC", R, I.vBC);
            Taxa(g, "N14", "pRedBC", O, I.pRedBC);
            Taxa(g, "N16", "pICMS", R, I.pICMS);
            Valor(g, "N17", "vICMS", R, I.vICMS);
        }
        if (Positivo(I.vBCST) || Positivo(I.vICMSST))
            BlocoST(g);
        BlocoFCPST(g);
        // The rate is the switch for the credit: a `vCredICMSSN` filled in without `pCredSN` is
        // not written.
        if (Positivo(I.pCredSN))
            credito();
        break;
    default: break; // 102, 103, 300, 400 and the empty CSOSN: nothing more
    }
    return g.No();
}

// Expects one of the four single-phase codes. Anything other than 02, 15 and 53 falls into the
// default and is written as `ICMS61`, so a code added to the test in `Gerar_ICMS` needs its own
// case here.
TKacXmlNode TEscritaICMS::Monofasico() {
    switch (I.CST) {
    case cst02: {
        TGrupo g = Inicio(u"ICMS02"_s);
        Qtde(g, "N15", "qBCMono", R, I.qBCMono);
        AdRem(g, "N15", "adRemICMS", R, I.adRemICMS);
        Valor(g, "N17", "vICMSMono", R, I.vICMSMono);
        return g.No();
    }
    case cst15: {
        TGrupo g = Inicio(u"ICMS15"_s);
        Qtde(g, "N15", "qBCMono", R, I.qBCMono);
        AdRem(g, "N15", "adRemICMS", R, I.adRemICMS);
        Valor(g, "N17", "vICMSMono", R, I.vICMSMono);
        Qtde(g, "N15", "qBCMonoReten", R, I.qBCMonoReten);
        AdRem(g, "N15", "adRemICMSReten", R, I.adRemICMSReten);
        Valor(g, "N17", "vICMSMonoReten", R, I.vICMSMonoReten);
        // The reduction depends on the item's own quantity, not on the retained one. With
        // `qBCMono` at zero and `qBCMonoReten` at 500, neither the percentage nor its reason is
        // written.
        if (!I.qBCMono.IsZero()) {
            Taxa2(g, "N15", "pRedAdRem", R, I.pRedAdRem);
            Codigo(g, "N33b", "motRedAdRem", 1, 1, R, motRedAdRemToStr(I.motRedAdRem));
        }
        return g.No();
    }
    case cst53: {
        TGrupo g = Inicio(u"ICMS53"_s);
        // Only the quantity is required; the remaining fields may be dropped when they are zero.
        Qtde(g, "N15", "qBCMono", R, I.qBCMono);
        AdRem(g, "N15", "adRemICMS", O, I.adRemICMS);
        Valor(g, "N15", "vICMSMonoOp", O, I.vICMSMonoOp);
        // A full deferral is written 100.00, any other rate with four decimals.
        const TKacTipoCampo formatoAliq4ou2 = I.pDif == TDecimal::FromInt(100) ? tcDe2 : tcDe4;
        // The change of format keeps the text within the maximum of 7 passed here: 100.0000 would
        // take eight characters, 100.00 takes six, and a rate such as 33.3300 takes seven.
        g.Campo(formatoAliq4ou2, "N15", "pDif", 1, 7, O, I.pDif, Desc("pDif"));
        Valor(g, "N43", "vICMSMonoDif", O, I.vICMSMonoDif);
        Valor(g, "N39", "vICMSMono", O, I.vICMSMono);
        Qtde(g, "N15", "qBCMonoDif", O, I.qBCMonoDif);
        AdRem(g, "N15", "adRemICMSDif", O, I.adRemICMSDif);
        return g.No();
    }
    default: { // cst61
        TGrupo g = Inicio(u"ICMS61"_s);
        Qtde(g, "N15", "qBCMonoRet", R, I.qBCMonoRet);
        AdRem(g, "N15", "adRemICMSRet", R, I.adRemICMSRet);
        Valor(g, "N17", "vICMSMonoRet", R, I.vICMSMonoRet);
        return g.No();
    }
    }
}

} // namespace

// Returns an empty node when there is nothing to write, either because the group is switched off
// or because a normal-regime item has no CST.
TKacXmlNode TGeradorImpostosNFe::Gerar_ICMS(int indice) {
    if (!FpGerarGrupoICMS)
        return {};
    const TICMS& icms = FNFe.Det.Items(indice).Imposto.ICMS;
    const TCRT crt = FNFe.Emit.CRT;
    // Any regime other than these two is handled as Simples Nacional below, including a value that
    // is none of the known ones.
    const bool regimeNormal = crt == crtSimplesExcessoReceita || crt == crtRegimeNormal;
    // An empty CST ends the matter only in the normal regime. For the others it is the usual
    // state, since their items are classified by CSOSN.
    if (icms.CST == cstVazio && regimeNormal)
        return {};

    TKacXmlNode raiz = FEscritor.CreateElement(u"ICMS"_s);
    TEscritaICMS escrita(FEscritor, FNFe, icms, FOpcoes);
    TKacXmlNode grupo;
    // Tested before the regime on purpose: the single-phase codes lead to the same groups for
    // every issuer, so a Simples Nacional item with CST 61 gets `ICMS61` and not a CSOSN group.
    if (icms.CST == cst02 || icms.CST == cst15 || icms.CST == cst53 || icms.CST == cst61)
        grupo = escrita.Monofasico();
    else if (regimeNormal)
        grupo = escrita.RegimeNormal();
    else if (icms.CST == cstICMSPrevisto)
        grupo = escrita.Previsto();
    else
        grupo = escrita.SimplesNacional();
    raiz.AppendChild(grupo);
    return raiz;
}

} // namespace Kestro::PDV::Fiscal::NFe
