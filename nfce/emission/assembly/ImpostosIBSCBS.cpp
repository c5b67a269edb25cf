/*
 * Fills one item's IBS, CBS and selective-tax groups, then adds the groups of the items into the
 * document totals. PreencherIBSCBSItem picks one of three paths: the monophasic one by its flag,
 * the full rule for origin "R", and plain rates for the rest. The paths read amounts already
 * written in the item, such as discount, PIS, COFINS and ICMS, so those must be final by then.
 * Products stay exact until an amount is stored, and CalcularTotaisIBSCBS later sums the stored
 * amounts without going back to the rates. A refusal can leave the item partly filled, so the
 * caller has to drop it.
 */
#include "nfce/emission/assembly/ImpostosIBSCBS.h"

#include "foundation/core/RelogioPrograma.h"
#include "nfce/emission/assembly/ArredondamentoFiscal.h"

namespace Kestro::PDV::Fiscal {

using namespace NFe;

namespace {

[[noreturn]] void Recusar(const QString& texto) { throw EArgumentException(texto); }

// "515" is in this list and in the deferral list, so a rule with it must pass both sets of checks
// in PreencherRetaguarda.
bool CSTComReducao(const QString& cst) { return cst == u"011" || cst == u"200" || cst == u"515"; }
bool CSTComDiferimento(const QString& cst) { return cst == u"510" || cst == u"515"; }
bool CSTSemValores(const QString& cst) { return cst == u"400" || cst == u"410" || cst == u"820"; }

// The conversion reports an unknown code through its flag, not by raising, so the flag must be
// tested before the value is used.
TCSTIBSCBS CSTDe(const QString& texto) {
    bool ok = false;
    const TCSTIBSCBS cst = StrToCSTIBSCBS(ok, texto);
    if (!ok)
        Recusar(QStringLiteral("Classificacao RTC nao suportada para emissao: ") + texto);
    return cst;
}

// One of the three taxes of path 2: its values from the base.
struct TTributoRTC {
    // Percentages given by the caller; the next four fields are results of Calcular.
    // PreencherRetaguarda initialises the struct by position, and since the fields share one type,
    // a new order here would swap rates without any compile error.
    Currency Aliquota, Reducao, Diferimento, Devolucao;
    Currency Efetiva, Valor, ValorDif, ValorDev;

    // Example: base 100.00, rate 10, reduction 60, deferral 50 and no return give an effective
    // rate of 10 x 40 / 100 = 4, a gross of 4.00, 2.00 deferred and 2.00 due.
    void Calcular(Currency base) {
        // Effective rate to four decimals; the gross value stays exact.
        Efetiva = TValorExato::De(Aliquota).Vezes(Currency::FromInt(100) - Reducao).Centesimo().ArredondarNBR(4);
        const TValorExato bruto = TValorExato::De(base).Percentual(Efetiva);
        ValorDif = bruto.Percentual(Diferimento).ArredondarNBR(2);
        ValorDev = bruto.Percentual(Devolucao).ArredondarNBR(2);
        // The net is a difference of rounded amounts, so net, deferred and returned add up to the
        // rounded gross. Example: base 33.33 at 1 with 50 deferred has a gross of 0.3333, so 0.33
        // - 0.17 = 0.16; rounding the net by itself would give 0.17 and a sum of 0.34.
        Valor = bruto.ArredondarNBR(2) - ValorDif - ValorDev;
    }
};

// Serves the state, municipal and CBS groups alike because they name these subgroups the same way.
// The rate and the net value have a different name in each group, so the caller writes them.
template <typename TGrupo>
void Preencher(TGrupo& g, const TTributoRTC& t, bool reducao) {
    g.gDif.pDif = Dec(t.Diferimento);
    g.gDif.vDif = Dec(t.ValorDif);
    g.gDevTrib.pDevTrib = Dec(t.Devolucao);
    g.gDevTrib.vDevTrib = Dec(t.ValorDev);
    if (reducao) {
        g.gRed.pRedAliq = Dec(t.Reducao);
        g.gRed.pAliqEfet = Dec(t.Efetiva);
    }
}

// The year chooses how each tax is charged. In 2026 IBS and CBS are both a percentage of the
// value; in 2027 and 2028 the IBS still is, while the CBS goes by quantity; from 2029 both go by
// quantity.
void PreencherMonofasico(TDetCollectionItem& item, const TProdutoFiscalNFCe& produto, const QDateTime& dataFiscal) {
    const TRegraRTC& r = produto.RegraRTC;
    const TProd& prod = item.Prod;
    if (r.Classificacao.trimmed() != ClassificacaoGLPPadrao || produto.CodigoANP != CodigoANPGLP)
        Recusar(QStringLiteral("A regra monofasica RTC nao possui suporte para este produto no PDV."));
    const int ano = dataFiscal.isValid() ? dataFiscal.date().year() : Kestro::Relogio::Hoje().year();
    if (ano < 2026)
        Recusar(QStringLiteral("Ano fiscal nao habilitado para a tributacao monofasica RTC."));
    // A blank taxable unit falls back to the commercial one, so the comparison below has a unit to
    // work with whenever the item has either.
    const QString unidade = prod.uTrib.trimmed().isEmpty() ? prod.uCom.trimmed() : prod.uTrib.trimmed();
    if (r.Origem == u"R" && unidade.compare(r.UnidadeMonofasica, Qt::CaseInsensitive) != 0)
        Recusar(QStringLiteral("Unidade tributavel do GLP (%1) difere da unidade configurada na regra RTC (%2).")
                    .arg(unidade, r.UnidadeMonofasica));
    // The taxable quantity already in the item wins; the multiplier is used only when that
    // quantity is not positive. Example: 2 sold with multiplier 13 give 26.
    Currency quantidade = Moeda(prod.qTrib);
    if (quantidade <= Currency() && produto.MultiplicadorTrib > Currency())
        quantidade = TValorExato::De(Moeda(prod.qCom)).Vezes(produto.MultiplicadorTrib).ArredondarNBR(4);
    const TImposto& imp = item.Imposto;
    // Starts from quantity times unit price, not from vProd as the other two paths do, and also
    // counts the import tax and the ICMSUFDest amounts.
    Currency base = TValorExato::De(Moeda(prod.qCom)).Vezes(Moeda(prod.vUnCom)).ArredondarNBR(2);
    base += Moeda(prod.vFrete) + Moeda(prod.vSeg) + Moeda(prod.vOutro) + Moeda(imp.II.vII);
    base -= Moeda(prod.vDesc) + Moeda(imp.PIS.vPIS) + Moeda(imp.COFINS.vCOFINS) + Moeda(imp.ICMS.vICMS) +
            Moeda(imp.ICMSUFDest.vICMSUFDest) + Moeda(imp.ICMSUFDest.vFCPUFDest);
    // Rounding comes before the test for a positive base, so a remainder such as 0.004 becomes
    // zero and is refused.
    base = ArredondarNBR5891(base);
    if (base <= Currency() || quantidade <= Currency())
        Recusar(QStringLiteral("Base e quantidade tributavel devem ser positivas para o GLP monofasico."));
    if (r.Origem == u"W" && ano != 2026)
        Recusar(QStringLiteral("O JSON atual do webservice nao informa os valores ad rem necessarios para a "
                               "tributacao monofasica deste ano."));
    // These checks use the same year limits as the branches that fill the groups, so a limit must
    // change in both places. They look at the "informed" flags and not at the rates, so a rate
    // given as zero is accepted.
    if (ano > 2026 && !r.AdRemCBSInformado)
        Recusar(QStringLiteral("Aliquota ad rem da CBS nao configurada para o codigo ANP do GLP."));
    if (ano >= 2029 && !r.AdRemIBSInformado)
        Recusar(QStringLiteral("Aliquota ad rem do IBS nao configurada para o codigo ANP do GLP."));
    if (ano < 2029 && (!r.AliquotaUFInformada || !r.AliquotaMunicipioInformada))
        Recusar(QStringLiteral("Aliquotas ad valorem do IBS nao configuradas para o codigo ANP do GLP."));
    if (ano == 2026 && !r.AliquotaCBSInformada)
        Recusar(QStringLiteral("Aliquota ad valorem da CBS nao configurada para o codigo ANP do GLP."));

    TIBSCBS& g = item.Imposto.IBSCBS;
    TgIBSCBSMono& mono = g.gIBSCBSMono;
    Currency vIBS, vCBS;
    if (ano < 2029) {
        TgMonoPadraoIBSAliq& p = mono.gIBSMonoAdValorem.gMonoPadrao;
        const Currency uf = PercentualNBR(base, r.AliquotaUF);
        const Currency mun = PercentualNBR(base, r.AliquotaMunicipio);
        // Adds the two parts after rounding, so the IBS written equals the sum of the state and
        // municipal values written beside it.
        vIBS = uf + mun;
        p.vBCMono = Dec(base);
        p.pAliqMonoUF = Dec(r.AliquotaUF);
        p.vIBSMonoUF = Dec(uf);
        p.pAliqMonoMun = Dec(r.AliquotaMunicipio);
        p.vIBSMonoMun = Dec(mun);
        p.vIBSMono = Dec(vIBS);
    } else {
        TgMonoPadraoIBSQtde& p = mono.gIBSMonoAdRem.gMonoPadrao;
        // Example: 26 units at 0.1234 make 3.2084, stored as 3.21.
        vIBS = TValorExato::De(quantidade).Vezes(r.AdRemIBS).ArredondarNBR(2);
        p.qBCMono = Dec(quantidade);
        p.adRemIBS = Dec(r.AdRemIBS);
        p.vIBSMono = Dec(vIBS);
    }
    if (ano == 2026) {
        TgMonoPadraoCBSAliq& p = mono.gCBSMonoAdValorem.gMonoPadrao;
        vCBS = PercentualNBR(base, r.AliquotaCBS);
        p.vBCMono = Dec(base);
        p.pAliqMonoCBS = Dec(r.AliquotaCBS);
        p.vCBSMono = Dec(vCBS);
    } else {
        TgMonoPadraoCBSQtde& p = mono.gCBSMonoAdRem.gMonoPadrao;
        vCBS = TValorExato::De(quantidade).Vezes(r.AdRemCBS).ArredondarNBR(2);
        p.qBCMono = Dec(quantidade);
        p.adRemCBS = Dec(r.AdRemCBS);
        p.vCBSMono = Dec(vCBS);
    }
    g.CST = cst620;
    g.cClassTrib = produto.CClassTrib;
    // CalcularTotaisIBSCBS reads only these two item totals for the monophasic tax, so they must
    // be set whichever branch ran above.
    mono.vTotIBSMonoItem = Dec(vIBS);
    mono.vTotCBSMonoItem = Dec(vCBS);
}

// The rule is checked against its CST before anything is written. The selective-tax class and the
// credit code are checked further down, when part of the item is already filled.
void PreencherRetaguarda(TDetCollectionItem& item, const TProdutoFiscalNFCe& produto) {
    const TRegraRTC& r = produto.RegraRTC;
    const QString cst = r.CST;
    static const QStringList suportados{QStringLiteral("000"), QStringLiteral("011"), QStringLiteral("200"),
                                        QStringLiteral("400"), QStringLiteral("410"), QStringLiteral("510"),
                                        QStringLiteral("515"), QStringLiteral("820")};
    // The rule and the product must agree: a rule with CST "200" needs a product class that starts
    // with "200".
    if (cst != produto.CClassTrib.left(3) || !suportados.contains(cst))
        Recusar(QStringLiteral("Classificacao RTC nao suportada para emissao: ") + produto.CClassTrib);
    const bool reducao = !r.ReducaoUF.IsZero() || !r.ReducaoMunicipio.IsZero() || !r.ReducaoCBS.IsZero();
    const bool diferimento =
        !r.DiferimentoUF.IsZero() || !r.DiferimentoMunicipio.IsZero() || !r.DiferimentoCBS.IsZero();
    if (reducao && !CSTComReducao(cst))
        Recusar(QStringLiteral("A classificacao RTC nao permite reducao de aliquota."));
    if (diferimento && !CSTComDiferimento(cst))
        Recusar(QStringLiteral("A classificacao RTC nao permite diferimento."));
    // Each of the three taxes needs a reduction or a rate other than zero. A state reduction of 0
    // with a rate of 0.1 passes; 0 with a rate of 0 is refused.
    if (CSTComReducao(cst) && ((r.ReducaoUF.IsZero() && produto.AliquotaIBSUF.IsZero()) ||
                               (r.ReducaoMunicipio.IsZero() && produto.AliquotaIBSMun.IsZero()) ||
                               (r.ReducaoCBS.IsZero() && produto.AliquotaCBS.IsZero())))
        Recusar(QStringLiteral("A biblioteca XML nao gera grupo de reducao obrigatorio zerado."));
    // Stricter than the reduction check: one zero deferral among the three is enough to refuse,
    // whatever the rates are.
    if (CSTComDiferimento(cst) &&
        (r.DiferimentoUF.IsZero() || r.DiferimentoMunicipio.IsZero() || r.DiferimentoCBS.IsZero()))
        Recusar(QStringLiteral("A biblioteca XML nao gera diferimento obrigatorio zerado."));

    TIBSCBS& g = item.Imposto.IBSCBS;
    g.CST = CSTDe(cst);
    g.cClassTrib = produto.CClassTrib;

    const TProd& prod = item.Prod;
    const TImposto& imp = item.Imposto;
    // Example: product 100.00, discount 10.00, PIS 1.48, COFINS 6.84 and ICMS 16.20 leave a base
    // of 65.48.
    Currency base = Moeda(prod.vProd) + Moeda(prod.vFrete) + Moeda(prod.vSeg) + Moeda(prod.vOutro) - Moeda(prod.vDesc) -
                    Moeda(imp.PIS.vPIS) - Moeda(imp.COFINS.vCOFINS) - Moeda(imp.ICMS.vICMS);
    base = ArredondarNBR5891(base);
    // A negative base counts as zero here, while the monophasic path refuses it.
    if (base.IsNegative())
        base = Currency();

    // Comes before the return for CSTs without values, so such an item can still carry the
    // selective tax. The tax is not added to the IBS and CBS base.
    if (!r.CSTIS.isEmpty()) {
        if (r.ClassificacaoIS.isEmpty())
            Recusar(QStringLiteral("Regra RTC com classificacao de imposto seletivo ausente."));
        TgIS& is = item.Imposto.ISel;
        is.CSTIS = r.CSTIS;
        is.cClassTribIS = r.ClassificacaoIS;
        is.vBCIS = Dec(base);
        is.pIS = Dec(r.AliquotaIS);
        is.vIS = Dec(PercentualNBR(base, r.AliquotaIS));
    }
    if (CSTSemValores(cst))
        return;

    TTributoRTC uf{produto.AliquotaIBSUF, r.ReducaoUF, r.DiferimentoUF, r.DevolucaoUF, {}, {}, {}, {}};
    TTributoRTC mun{
        produto.AliquotaIBSMun, r.ReducaoMunicipio, r.DiferimentoMunicipio, r.DevolucaoMunicipio, {}, {}, {}, {}};
    TTributoRTC cbs{produto.AliquotaCBS, r.ReducaoCBS, r.DiferimentoCBS, r.DevolucaoCBS, {}, {}, {}, {}};
    uf.Calcular(base);
    mun.Calcular(base);
    cbs.Calcular(base);

    TgIBSCBS& v = g.gIBSCBS;
    const bool comReducao = CSTComReducao(cst);
    v.vBC = Dec(base);
    v.gIBSUF.pIBSUF = Dec(uf.Aliquota);
    v.gIBSMun.pIBSMun = Dec(mun.Aliquota);
    v.gCBS.pCBS = Dec(cbs.Aliquota);
    Preencher(v.gIBSUF, uf, comReducao);
    Preencher(v.gIBSMun, mun, comReducao);
    Preencher(v.gCBS, cbs, comReducao);
    v.gIBSUF.vIBSUF = Dec(uf.Valor);
    v.gIBSMun.vIBSMun = Dec(mun.Valor);
    v.vIBS = Dec(uf.Valor + mun.Valor);
    v.gCBS.vCBS = Dec(cbs.Valor);

    // The credit is taken on the whole base, without reduction or deferral, and does not lower the
    // IBS or CBS values above. An empty code means no credit.
    if (!r.CodigoCredito.isEmpty()) {
        TgCredPresOper& c = g.gCredPresOper;
        bool ok = false;
        c.cCredPres = StrTocCredPres(ok, r.CodigoCredito);
        if (!ok)
            Recusar(QStringLiteral("Codigo de credito RTC invalido na classificacao %1.").arg(produto.CClassTrib));
        c.vBCCredPres = Dec(base);
        c.gIBSCredPres.pCredPres = Dec(r.CreditoIBS);
        c.gIBSCredPres.vCredPres = Dec(PercentualNBR(base, r.CreditoIBS));
        c.gCBSCredPres.pCredPres = Dec(r.CreditoCBS);
        c.gCBSCredPres.vCredPres = Dec(PercentualNBR(base, r.CreditoCBS));
    }
}

// The base is vProd alone, and no reduction, deferral, selective tax or credit is written.
void PreencherSemRegraRetaguarda(TDetCollectionItem& item, const TProdutoFiscalNFCe& produto) {
    TIBSCBS& g = item.Imposto.IBSCBS;
    g.CST = CSTDe(produto.CClassTrib.left(3));
    g.cClassTrib = produto.CClassTrib;
    const Currency vProd = Moeda(item.Prod.vProd);
    const Currency uf = PercentualNBR(vProd, produto.AliquotaIBSUF);
    const Currency mun = PercentualNBR(vProd, produto.AliquotaIBSMun);
    TgIBSCBS& v = g.gIBSCBS;
    v.vBC = Dec(vProd);
    v.gIBSUF.pIBSUF = Dec(produto.AliquotaIBSUF);
    v.gIBSUF.vIBSUF = Dec(uf);
    v.gIBSMun.pIBSMun = Dec(produto.AliquotaIBSMun);
    v.gIBSMun.vIBSMun = Dec(mun);
    v.vIBS = Dec(uf + mun);
    v.gCBS.pCBS = Dec(produto.AliquotaCBS);
    v.gCBS.vCBS = Dec(PercentualNBR(vProd, produto.AliquotaCBS));
}

// Rounding each item before adding makes the total a sum of cents: 0.125 twice gives 0.12 + 0.12 =
// 0.24, not 0.25.
TDecimal Arredondado(const TDecimal& v) { return Dec(ArredondarNBR5891(Moeda(v))); }

} // namespace

void PreencherIBSCBSItem(TDetCollectionItem& item, const TProdutoFiscalNFCe& produto, const QDateTime& dataFiscal) {
    // The flag is tested before the origin, so a monophasic rule of origin "R" takes this path and
    // not the full one.
    if (produto.RegraRTC.Monofasico)
        PreencherMonofasico(item, produto, dataFiscal);
    else if (produto.RegraRTC.Origem == u"R")
        PreencherRetaguarda(item, produto);
    else
        PreencherSemRegraRetaguarda(item, produto);
}

void CalcularTotaisIBSCBS(TNFe& nfe) {
    TIBSCBSTot& t = nfe.Total.IBSCBSTot;
    // Starting from empty totals lets the function run again on the same document without doubling
    // them. An item fills either the regular or the monophasic group, and the one left at its
    // defaults adds nothing.
    t = TIBSCBSTot{};
    nfe.Total.ISTot = TISTot{};
    for (const TDetCollectionItem& item : nfe.Det) {
        const TIBSCBS& g = item.Imposto.IBSCBS;
        const TgIBSCBS& v = g.gIBSCBS;
        nfe.Total.ISTot.vIS += item.Imposto.ISel.vIS;
        t.vBCIBSCBS += Arredondado(v.vBC);
        t.gIBS.gIBSUFTot.vDif += v.gIBSUF.gDif.vDif;
        t.gIBS.gIBSUFTot.vDevTrib += v.gIBSUF.gDevTrib.vDevTrib;
        t.gIBS.gIBSUFTot.vIBSUF += v.gIBSUF.vIBSUF;
        t.gIBS.gIBSMunTot.vDif += v.gIBSMun.gDif.vDif;
        t.gIBS.gIBSMunTot.vDevTrib += v.gIBSMun.gDevTrib.vDevTrib;
        t.gIBS.gIBSMunTot.vIBSMun += v.gIBSMun.vIBSMun;
        t.gIBS.vIBS += Arredondado(v.vIBS);
        t.gIBS.vCredPres += g.gCredPresOper.gIBSCredPres.vCredPres;
        t.gCBS.vDif += v.gCBS.gDif.vDif;
        t.gCBS.vDevTrib += v.gCBS.gDevTrib.vDevTrib;
        t.gCBS.vCBS += Arredondado(v.gCBS.vCBS);
        t.gCBS.vCredPres += g.gCredPresOper.gCBSCredPres.vCredPres;
        t.gMono.vIBSMono += Arredondado(g.gIBSCBSMono.vTotIBSMonoItem);
        t.gMono.vCBSMono += Arredondado(g.gIBSCBSMono.vTotCBSMonoItem);
    }
}

} // namespace Kestro::PDV::Fiscal
