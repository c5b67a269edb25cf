// Item rules, sums of the item values, totals and payments.
#include "nfce/document/rules/NFeValidarRegras.h"

#include "nfce/document/TextoXml.h"
#include "nfce/document/ValidacoesCampo.h"
#include "nfce/document/model/NFe.h"
#include "nfce/document/rules/ComparacaoRegras.h"

namespace Kestro::PDV::Fiscal::NFe {

using namespace Regras;

// Sums and flags of one run.
struct TNFeValidarRegras::TSomas {
    // Except for vProd, which has a further condition, these grow only with items marked as part
    // of the total; see Somar.
    TDecimal vBC, vICMS, vBCST, vICMSST, vFCP, vFCPST, vFCPSTRet, vICMSMonoReten, vPISST, vCOFINSST, vProd;
    // PIS and COFINS are kept apart for goods and services, because the document carries a
    // separate total for each kind.
    TDecimal vPISICMS, vCOFINSICMS, vPISISSQN, vCOFINSISSQN;
    // These grow with each item, whether or not it is marked as part of the total.
    TDecimal vFrete, vSeg, vDesc, vOutro, vII, vIPI, vIPIDevol, vICMSDeson, vTotTrib;
    // Set by RegrasItemVersao4 alone, so it stays false for layouts before 4.00; when true, rule
    // 772 is skipped.
    bool UFConsumoDiferente = false;
    // One item with a CFOP beginning with 3 sets it, and rule 610 is then waived for the whole
    // document.
    bool Importacao = false;
    // One vehicle item billed directly sets it and takes the ST amounts, among others, out of the
    // expected document total.
    bool FaturamentoDireto = false;
};

namespace {

// The cProdANP value that rules 854, 461 and 855 take as GLP.
constexpr int kGLP = 210203001;

// CFOPs an NFC-e may carry (rule 725). "XXXX" stands in the authority's list
// and matches nothing.
constexpr QStringView kCFOPsNFCe = u"XXXX,5101,5102,5103,5104,5115,5405,5656,5667,5933,5949";
// CFOPs exempt from the medicine traceability rule 873.
constexpr QStringView kCFOPsSemRastroMedicamento[] = {u"5922", u"6922", u"5118", u"6118",
                                                      u"5119", u"6119", u"5120", u"6120"};

// Either sign is enough: NCM "00" or a filled service list code. The answer exempts the item from
// rule 777 and decides in Somar which PIS and COFINS sums it feeds, so a change here shifts the
// totals rules too.
bool ItemDeServico(const TDetCollectionItem& det) {
    return Iguais(det.Prod.NCM.trimmed(), u"00") || !VazioAparado(det.Imposto.ISSQN.cListServ);
}

// The whole code must be in the list: searching the digits as a substring
// would let "51" or "1" through.
bool CFOPPermitidoNFCe(const QString& cfop) {
    const QString digitos = ApenasNumeros(cfop);
    if (digitos.isEmpty())
        return false;
    for (const QStringView codigo : kCFOPsNFCe.tokenize(u','))
        if (codigo == digitos)
            return true;
    return false;
}

// Blank and "SEM GTIN" in any letter case both mean that no code was given. Rules 885 and 886 use
// this to demand that the commercial and the taxable unit either both carry a code or both lack
// one.
bool SemGTIN(const QString& gtin) {
    return VazioAparado(gtin) || Iguais(gtin.trimmed(), u"SEM GTIN");
}

bool ICMSDifereDoProduto(const TICMS& icms) {
    TDecimal esperado;
    // A product that cannot be computed exactly counts as a difference, so the item is reported
    // instead of passing unchecked.
    if (!PercentualExato(icms.vBC, icms.pICMS, esperado))
        return true;
    // One cent of rounding is accepted: a base of 100.00 at 18% expects 18.00, so 18.01 passes and
    // 18.02 fails.
    return Difere(icms.vICMS, esperado, TDecimal::FromScaled(1, 2));
}

} // namespace

void TNFeValidarRegras::RegrasItensTotaisPagamentos() {
    // Created anew on each run, so no sum carries over. RegrasItem and Somar both write to it,
    // hence the totals can be judged only after the loop has seen the last item.
    TSomas somas;
    for (const auto& det : NFe().Det) {
        RegrasItem(det, somas);
        Somar(det, somas);
    }
    RegrasTotais(somas);
    RegrasPagamento();
}

void TNFeValidarRegras::RegrasItem(const TDetCollectionItem& det, TSomas& somas) {
    const TNFe& n = NFe();
    const TProd& prod = det.Prod;
    const TImposto& imp = det.Imposto;
    const TICMS& icms = imp.ICMS;
    const int nItem = prod.nItem;

    // Only the length is tested here, so "22030000" passes and "2203" fails; service items are
    // exempt.
    RegraItem(!ItemDeServico(det) && prod.NCM.trimmed().size() < 8,
              u"777-Rejeição: Obrigatória a informação do NCM completo [nItem: ", nItem);

    // Groups and codes refused in an NFC-e. The groups are plain members that exist even when not
    // informed, so their presence is inferred from filled fields.
    if (n.Ide.modelo == 65) {
        const TCSOSNIcms csosn = icms.CSOSN;
        RegraItem(csosn == csosn101 || csosn == csosn201 || csosn == csosn202 || csosn == csosn203,
                  u"383-Rejeição: NFC-e Item com CSOSN indevido [nItem: ", nItem);
        const TCSTIcms cst = icms.CST;
        // CST 51 is also caught by rule 740 below, so such an item yields two messages.
        RegraItem(cst == cst10 || cst == cst30 || cst == cst50 || cst == cst51 || cst == cst70,
                  u"766-Rejeição: NFC-e Item com CST indevido [nItem: ", nItem);
        RegraItem(!CFOPPermitidoNFCe(prod.CFOP), u"725-Rejeição: NFC-e com CFOP inválido [nItem: ", nItem);
        RegraItem(prod.IndTot == itNaoSomaTotalNFe,
                  u"774-Rejeição: NFC-e com indicador de item não participante do total [nItem: ", nItem);
        RegraItem(!Vazio(prod.veicProd.chassi), u"736-Rejeição: NFC-e com grupo de Veículos novos [nItem: ", nItem);
        RegraItem(!prod.arma.IsEmpty(), u"738-Rejeição: NFC-e com grupo de Armamentos [nItem: ", nItem);
        RegraItem(!Vazio(prod.nRECOPI), u"348-Rejeição: NFC-e com grupo RECOPI [nItem: ", nItem);
        RegraItem(cst == cst51, u"740-Rejeição: NFC-e com CST 51-Diferimento [nItem: ", nItem);
        RegraItem(cst == cstPart10 || cst == cstPart90, u"741-Rejeição: NFC-e com Partilha de ICMS entre UF [nItem: ",
                  nItem);
        const TIPI& ipi = imp.IPI;
        // Zero has a tolerance but no sign, so a negative amount also marks the IPI group as
        // present. The II, PIS-ST and COFINS-ST tests below react to positive amounts only.
        RegraItem(!Vazio(ipi.cEnq) || !Zero(ipi.vBC) || !Zero(ipi.qUnid) || !Zero(ipi.vUnid) || !Zero(ipi.pIPI) ||
                      !Zero(ipi.vIPI),
                  u"742-Rejeição: NFC-e com grupo do IPI [nItem: ", nItem);
        const TII& ii = imp.II;
        // An import CFOP is enough for this rule, even with all II amounts at zero.
        RegraItem(MaiorQueZero(ii.vBc) || MaiorQueZero(ii.vDespAdu) || MaiorQueZero(ii.vII) || MaiorQueZero(ii.vIOF) ||
                      prod.CFOP.startsWith(u'3'),
                  u"743-Rejeição: NFC-e com grupo do II [nItem: ", nItem);
        const TPISST& pisst = imp.PISST;
        RegraItem(MaiorQueZero(pisst.vBc) || MaiorQueZero(pisst.pPis) || MaiorQueZero(pisst.qBCProd) ||
                      MaiorQueZero(pisst.vAliqProd) || MaiorQueZero(pisst.vPIS),
                  u"746-Rejeição: NFC-e com grupo do PIS-ST [nItem: ", nItem);
        const TCOFINSST& cofst = imp.COFINSST;
        RegraItem(MaiorQueZero(cofst.vBC) || MaiorQueZero(cofst.pCOFINS) || MaiorQueZero(cofst.qBCProd) ||
                      MaiorQueZero(cofst.vAliqProd) || MaiorQueZero(cofst.vCOFINS),
                  u"749-Rejeição: NFC-e com grupo da COFINS-ST [nItem: ", nItem);
    }

    const TCSTIcms cst = icms.CST;
    // The product is checked only for these CSTs and only in documents of normal purpose;
    // complementary, adjustment and return documents skip it.
    RegraItem((cst == cst00 || cst == cst10 || cst == cst20 || cst == cst70) && n.Ide.finNFe == fnNormal &&
                  ICMSDifereDoProduto(icms),
              u"528-Rejeição: Valor do ICMS difere do produto BC e Alíquota [nItem: ", nItem);
    RegraItem(icms.motDesICMS == mdiSuframa && Vazio(n.Dest.ISUF),
              u"625-Rejeição: Inscrição SUFRAMA deve ser informada na venda com isenção para ZFM [nItem: ", nItem);
    const TISSQN& issqn = imp.ISSQN;
    // Any single filled ISSQN field is enough to require the issuer's municipal registration.
    RegraItem(Vazio(n.Emit.IM) && (MaiorQueZero(issqn.vBC) || MaiorQueZero(issqn.vAliq) || MaiorQueZero(issqn.vISSQN) ||
                                   issqn.cMunFG > 0 || !Vazio(issqn.cListServ)),
              u"530-Rejeição: Operação com tributação de ISSQN sem informar a Inscrição Municipal [nItem: ", nItem);
    // A code of zero means not informed and is left alone.
    RegraItem(issqn.cMunFG > 0 && !ConferirDigitoMunicipio(issqn.cMunFG),
              u"287-Rejeição: Código Município do FG - ISSQN: dígito inválido [nItem: ", nItem);

    // Besides its own rules, this call records a differing state of consumption in somas, which
    // RegrasTotais reads later.
    if (Versao4())
        RegrasItemVersao4(det, somas);
}

void TNFeValidarRegras::RegrasItemVersao4(const TDetCollectionItem& det, TSomas& somas) {
    const TNFe& n = NFe();
    const TIde& ide = n.Ide;
    const TProd& prod = det.Prod;
    const int nItem = prod.nItem;

    // Only an actual code is checked. "SEM GTIN" is accepted as it stands, and a blank cEAN is
    // left to rule 889, so it is not reported twice.
    if (!VazioAparado(prod.cEAN) && !Iguais(prod.cEAN, u"SEM GTIN")) {
        RegraItem(!ConferirGTIN(prod.cEAN), u"611-Rejeição: GTIN (cEAN) inválido [nItem: ", nItem);
        RegraItem(!ConferirPrefixoGTIN(prod.cEAN), u"882-Rejeição: GTIN (cEAN) com prefixo inválido [nItem: ", nItem);
        RegraItem(SemGTIN(prod.cEANTrib),
                  u"885-Rejeição: GTIN informado, mas não informado o GTIN da unidade tributável [nItem: ", nItem);
    }
    // Mirrors the block above from the taxable unit's side. With one code given and the other
    // missing, exactly one of rules 885 and 886 speaks, according to which one is missing.
    if (!VazioAparado(prod.cEANTrib) && !Iguais(prod.cEANTrib, u"SEM GTIN")) {
        RegraItem(!ConferirGTIN(prod.cEANTrib),
                  u"612-Rejeição: GTIN da unidade tributável (cEANTrib) inválido [nItem: ", nItem);
        RegraItem(!ConferirPrefixoGTIN(prod.cEANTrib),
                  u"884-Rejeição: GTIN da unidade tributável (cEANTrib) com prefixo inválido [nItem: ", nItem);
        RegraItem(SemGTIN(prod.cEAN),
                  u"886-Rejeição: GTIN da unidade tributável informado, mas não informado o GTIN [nItem: ", nItem);
    }
    RegraItem(VazioAparado(prod.cEAN), u"889-Rejeição: Obrigatória a informação do GTIN para o produto [nItem: ",
              nItem);
    // The manufacturer's CNPJ is required only for the "not relevant" scale; once given, the next
    // rule checks it whatever the scale.
    RegraItem(prod.indEscala == ieNaoRelevante && Vazio(prod.CNPJFab),
              u"879-Rejeição: Informado item Produzido em Escala NÃO Relevante e não informado CNPJ do Fabricante "
              u"[nItem: ",
              nItem);
    RegraItem(!Vazio(prod.CNPJFab) && !ValidarCNPJ(prod.CNPJFab),
              u"489-Rejeição: CNPJFab informado inválido (DV ou zeros) [nItem: ", nItem);

    const TComb& comb = prod.comb;
    RegraItem(comb.cProdANP == kGLP && !Iguais(prod.uTrib, u"KG"),
              u"854-Rejeição: Unidade Tributável (tag:uTrib) incompatível com produto informado [nItem: ", nItem);
    // One item consumed in another state is enough for the whole document, so the flag is never
    // reset within a run.
    if (!somas.UFConsumoDiferente && !Vazio(comb.UFcons) && !Iguais(comb.UFcons, n.Emit.EnderEmit.UF))
        somas.UFConsumoDiferente = true;

    // Batch dates are calendar days, so the emission is put on the state's wall clock as well. A
    // batch made on the day of emission counts from midnight and passes; as an instant in UTC, the
    // emission could fall on another day.
    const qint64 emissao = RelogioUF(ide.dEmi);
    for (const auto& lote : prod.rastro) {
        RegraItem(Momento(lote.dFab) > emissao,
                  u"877-Rejeição: Data de fabricação maior que a data de processamento [nItem: ", nItem);
        // Two unset dates are equal and pass. A manufacturing date without a validity date fails,
        // since the unset one counts as 1899.
        RegraItem(Momento(lote.dVal) < Momento(lote.dFab),
                  u"870-Rejeição: Data de validade incompatível com data de fabricação [nItem: ", nItem);
    }

    // A full match with one of the listed CFOPs lifts the batch requirement.
    bool cfopSemRastro = false;
    for (const QStringView cfop : kCFOPsSemRastroMedicamento)
        cfopSemRastro = cfopSemRastro || prod.CFOP == cfop;
    // All the conditions must hold together: no batch given, one of three purposes, a sale neither
    // by internet nor by telephone, no exempt CFOP, and an outgoing document. Rule 873 then fails
    // for each medicine entry with an ANVISA code.
    const bool exigeRastro =
        prod.rastro.IsEmpty() && (ide.finNFe == fnNormal || ide.finNFe == fnCredito || ide.finNFe == fnDebito) &&
        ide.indPres != pcInternet && ide.indPres != pcTeleatendimento && !cfopSemRastro && ide.tpNF == tnSaida;
    for (const auto& med : prod.med)
        RegraItem(!Vazio(med.cProdANVISA) && exigeRastro,
                  u"873-Rejeição: Operação com medicamentos e não informado os campos de rastreabilidade [nItem: ",
                  nItem);

    const TDecimal zero;
    // These percentages are compared with zero exactly, without the tolerance of MaiorQueZero.
    RegraItem(comb.cProdANP != kGLP && (comb.pGLP > zero || comb.pGNn > zero || comb.pGNi > zero),
              u"461-Rejeição: Informado campos de percentual de GLP e/ou GLGNn e/ou GLGNi para produto diferente de "
              u"GLP [nItem: ",
              nItem);
    // No tolerance here either: 60 + 25 + 15 passes, while three shares of 33.33 add up to 99.99
    // and fail.
    RegraItem(comb.cProdANP == kGLP && comb.pGLP + comb.pGNn + comb.pGNi != TDecimal::FromInt(100),
              u"855-Rejeição: Somatório percentuais de GLP derivado do petróleo, GLGNn e GLGNi diferente de 100 "
              u"[nItem: ",
              nItem);
}

void TNFeValidarRegras::Somar(const TDetCollectionItem& det, TSomas& s) const {
    const TProd& prod = det.Prod;
    const TImposto& imp = det.Imposto;
    const TICMS& icms = imp.ICMS;
    const bool servico = ItemDeServico(det);

    // An item marked as outside the total contributes nothing to the sums in this block, but its
    // freight, discount, taxes and the other amounts below are still added.
    if (prod.IndTot == itSomaTotalNFe) {
        s.vBC += icms.vBC;
        s.vICMS += icms.vICMS;
        s.vBCST += icms.vBCST;
        s.vICMSST += icms.vICMSST;
        s.vFCP += icms.vFCP;
        s.vFCPST += icms.vFCPST;
        s.vFCPSTRet += icms.vFCPSTRet;
        s.vICMSMonoReten += icms.vICMSMonoReten;
        // PIS-ST and COFINS-ST enter only when the item declares that they are part of the total;
        // otherwise they would inflate the expected value in rule 610.
        if (imp.PISST.indSomaPISST == ispPISSTCompoe)
            s.vPISST += imp.PISST.vPIS;
        if (imp.COFINSST.indSomaCOFINSST == iscCOFINSSTCompoe)
            s.vCOFINSST += imp.COFINSST.vCOFINS;
        // A service's value is left out because it reaches the expected total through the
        // document's vServ; adding it here too would count it twice. Adjustment documents are the
        // exception and sum all marked items.
        if (!servico || NFe().Ide.finNFe == fnAjuste)
            s.vProd += prod.vProd;
    }
    (servico ? s.vPISISSQN : s.vPISICMS) += imp.PIS.vPIS;
    (servico ? s.vCOFINSISSQN : s.vCOFINSICMS) += imp.COFINS.vCOFINS;
    s.vFrete += prod.vFrete;
    s.vSeg += prod.vSeg;
    s.vDesc += prod.vDesc;
    s.vOutro += prod.vOutro;
    s.vII += imp.II.vII;
    s.vIPI += imp.IPI.vIPI;
    s.vIPIDevol += det.vIPIDevol;
    s.vICMSDeson += icms.vICMSDeson;
    s.vTotTrib += imp.vTotTrib;

    // Both flags only ever turn on, so the order of the items does not matter.
    s.Importacao = s.Importacao || prod.CFOP.startsWith(u'3');
    s.FaturamentoDireto = s.FaturamentoDireto || prod.veicProd.tpOP == toFaturamentoDireto;
}

void TNFeValidarRegras::RegrasTotais(const TSomas& s) {
    const TNFe& n = NFe();
    const TICMSTot& tot = n.Total.ICMSTot;
    const TISSQNtot& iss = n.Total.ISSQNtot;
    const bool modelo55 = n.Ide.modelo == 55;

    // Rule 772 needs all its conditions: an interstate operation, a recipient and a delivery place
    // in the issuer's own state, and a recipient other than the issuer. Consumption in another
    // state explains the interstate mark, so the rule is then skipped.
    if (!s.UFConsumoDiferente) {
        const QString& ufEmit = n.Emit.EnderEmit.UF;
        Regra(n.Ide.idDest == doInterestadual && Iguais(n.Dest.EnderDest.UF, ufEmit) &&
                  !Iguais(n.Dest.CNPJCPF, n.Emit.CNPJCPF) && Iguais(n.Entrega.UF, ufEmit),
              u"772-Rejeição: Operação Interestadual e UF de destino igual à UF do emitente");
    }

    // Products of 100.00 with a discount of 10.00 and freight of 5.00 give 95.00. The item sums
    // are used instead of the document's own totals, except for vServ, which is taken from the
    // ISSQN totals.
    TDecimal esperado = s.vProd - s.vDesc - s.vICMSDeson + s.vFrete + s.vSeg + s.vOutro + s.vII + s.vIPI + iss.vServ +
                        s.vPISST + s.vCOFINSST;
    // With direct billing, ICMS-ST, FCP-ST, returned IPI and the retained single-phase ICMS stay
    // out of the expected total.
    if (!s.FaturamentoDireto)
        esperado += s.vICMSST + s.vFCPST + s.vIPIDevol + s.vICMSMonoReten;

    // From here on each declared total is compared with its sum at the default tolerance of 0.001,
    // so a single cent of difference is a failure.
    Regra(Difere(s.vBC, tot.vBC), u"531-Rejeição: Total da BC ICMS difere do somatório dos itens");
    Regra(Difere(s.vICMS, tot.vICMS), u"532-Rejeição: Total do ICMS difere do somatório dos itens");
    Regra(Difere(s.vICMSDeson, tot.vICMSDeson),
          u"795-Rejeição: Total do ICMS desonerado difere do somatório dos itens");
    Regra(Difere(s.vBCST, tot.vBCST), u"533-Rejeição: Total da BC ICMS-ST difere do somatório dos itens");
    Regra(Difere(s.vICMSST, tot.vST), u"534-Rejeição: Total do ICMS-ST difere do somatório dos itens");
    Regra(Difere(s.vProd, tot.vProd), u"564-Rejeição: Total do Produto / Serviço difere do somatório dos itens");
    Regra(Difere(s.vFrete, tot.vFrete), u"535-Rejeição: Total do Frete difere do somatório dos itens");
    Regra(Difere(s.vSeg, tot.vSeg), u"536-Rejeição: Total do Seguro difere do somatório dos itens");
    Regra(Difere(s.vDesc, tot.vDesc), u"537-Rejeição: Total do Desconto difere do somatório dos itens");
    Regra(Difere(s.vII, tot.vII), u"601-Rejeição: Total do II difere do somatório dos itens");
    Regra(Difere(s.vIPI, tot.vIPI), u"538-Rejeição: Total do IPI difere do somatório dos itens");
    // Goods only; the share of service items is compared with the ISSQN totals in rules 608 and
    // 609.
    Regra(Difere(s.vPISICMS, tot.vPIS), u"602-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ICMS");
    Regra(Difere(s.vCOFINSICMS, tot.vCOFINS),
          u"603-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ICMS");
    Regra(Difere(s.vOutro, tot.vOutro), u"604-Rejeição: Total do vOutro difere do somatório dos itens");
    Regra(Difere(s.vPISISSQN, iss.vPIS), u"608-Rejeição: Total do PIS difere do somatório dos itens sujeitos ao ISSQN");
    Regra(Difere(s.vCOFINSISSQN, iss.vCOFINS),
          u"609-Rejeição: Total da COFINS difere do somatório dos itens sujeitos ao ISSQN");
    Regra(Difere(s.vFCP, tot.vFCP), u"861-Rejeição: Total do FCP difere do somatório dos itens");
    // This rule and the next two apply to model 55 only, so an NFC-e with such a difference gets
    // no message from them.
    Regra(modelo55 && Difere(s.vFCPST, tot.vFCPST), u"862-Rejeição: Total do FCP ST difere do somatório dos itens");
    Regra(modelo55 && Difere(s.vFCPSTRet, tot.vFCPSTRet), u"859-Rejeição: Total do FCP retido anteriormente por "
                                                          u"Substituição Tributária difere do somatório dos itens");
    Regra(modelo55 && Difere(s.vIPIDevol, tot.vIPIDevol),
          u"863-Rejeição: Total do IPI devolvido difere do somatório dos itens");
    // With 0.009 a gap of one cent still fails, while smaller rounding remainders pass.
    const TDecimal toleranciaNF = TDecimal::FromScaled(9, 3);
    // The total may be stated with the relieved ICMS deducted or not, so it fails only when it
    // matches neither. With products of 100.00 and relief of 18.00, both 82.00 and 100.00 pass and
    // 90.00 fails.
    Regra(!s.Importacao && Difere(tot.vNF, esperado, toleranciaNF) &&
              Difere(tot.vNF, esperado + s.vICMSDeson, toleranciaNF),
          u"610-Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF.");
    Regra(Difere(s.vTotTrib, tot.vTotTrib),
          u"685-Rejeição: Total do Valor Aproximado dos Tributos difere do somatório dos itens");
}

void TNFeValidarRegras::RegrasPagamento() {
    const TNFe& n = NFe();
    const TIde& ide = n.Ide;
    const TDecimal& vNF = n.Total.ICMSTot.vNF;
    TDecimal pago;
    bool semPagamento = false;
    bool pagamentoPosterior = false;
    // Gathers the paid sum and the two special payment kinds first, because the rules below judge
    // the payments as a whole.
    for (const auto& p : n.pag) {
        pago += p.vPag;
        semPagamento = semPagamento || p.tPag == fpSemPagamento;
        pagamentoPosterior = pagamentoPosterior || p.tPag == fpPagamentoPosterior;
    }

    // Before layout 4.00 there is no change to deduct, so an NFC-e's payments must equal the
    // total; other models of those layouts have no payment rule here.
    if (ide.modelo == 65 && !Versao4()) {
        Regra(Difere(pago, vNF), u"767-Rejeição: NFC-e com somatório dos pagamentos diferente do total da Nota Fiscal");
        return;
    }
    if (!Versao4())
        return;

    if (ide.finNFe == fnNormal || ide.finNFe == fnComplementar) {
        if (ide.modelo == 65) {
            Regra(semPagamento, u"899-Rejeição: Informado incorretamente o campo meio de pagamento");
            // A payment to be made later excuses a sum below the total, but only for this rule.
            Regra(!pagamentoPosterior && Menor(pago, vNF),
                  u"865-Rejeição: Total dos pagamentos menor que o total da nota");
        }
        const TDecimal& troco = n.pag.vTroco;
        // A total of 50.00 paid with 60.00 needs change. With none stated this rule fails; with
        // 10.00 stated, rule 869 finds 60.00 - 10.00 = 50.00 and passes.
        Regra(Zero(troco) && Maior(pago, vNF), u"866-Rejeição: Ausência de troco quando o valor dos pagamentos "
                                               u"informados for maior que o total da nota");
        Regra(MaiorQueZero(troco) && Difere(pago - troco, vNF), u"869-Rejeição: Valor do troco incorreto");
    } else if (ide.finNFe == fnDevolucao) {
        // A return may carry only the "no payment" kind. Each other entry adds its own message, so
        // two wrong entries give two lines.
        for (const auto& p : n.pag)
            Regra(p.tPag != fpSemPagamento,
                  u"871-Rejeição: O campo Meio de Pagamento deve ser preenchido com a opção Sem Pagamento");
    }

    // Applies to layout 4.00 documents of any purpose, including those that neither branch above
    // covers.
    for (const auto& p : n.pag)
        if ((p.tPag == fpSemPagamento || p.tPag == fpPagamentoPosterior) && Difere(p.vPag, TDecimal())) {
            Regra(true, u"904-Rejeição: Informado indevidamente campo valor de pagamento");
            // One message is enough however many entries carry a value they should not.
            break;
        }
}

} // namespace Kestro::PDV::Fiscal::NFe
