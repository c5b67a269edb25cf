// IBS, CBS and IS groups of an item and the document totals: the three paths
// (no back-office rule, back-office rule, monophasic LPG by year) and the
// rounding of ABNT NBR 5891.
#include <gtest/gtest.h>

#include "nfce/emission/assembly/ArredondamentoFiscal.h"
#include "nfce/emission/assembly/ImpostosIBSCBS.h"
#include "nfce/emission/assembly/tests/CenarioNFCe.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Teste;
using namespace NFe;

// Quantity is 1, so the unit price equals vProd. ICMS, PIS and COFINS stay at zero, which makes
// the tax base simply vProd less vDesc unless a test fills them in.
TDetCollectionItem Item(const char* vProd, const char* vDesc = "0") {
    TDetCollectionItem i;
    i.Prod.qCom = D("1");
    i.Prod.vUnCom = D(vProd);
    i.Prod.vProd = D(vProd);
    i.Prod.vDesc = D(vDesc);
    i.Prod.uCom = u"UN"_s;
    return i;
}

// Fills only the rule's ID, Origem and CST, enough to take the back-office path. Reductions,
// deferrals and credits stay at their defaults for each test to set, and the rates are still those
// of ProdutoTeste: 0.1 % state IBS and 0.9 % CBS.
TProdutoFiscalNFCe ComRegra(const char* classe, const char* cst) {
    TProdutoFiscalNFCe p = ProdutoTeste(10);
    p.CClassTrib = QString::fromLatin1(classe);
    p.RegraRTC.ID = u"R"_s;
    p.RegraRTC.Origem = u"R"_s;
    p.RegraRTC.CST = QString::fromLatin1(cst);
    return p;
}

// A fixed date keeps the results from depending on the day the tests run, since the fiscal date
// takes part in choosing the calculation.
const QDateTime Em2026(QDate(2026, 6, 1), QTime(10, 0));

TEST(Arredondamento, NBR5891) {
    struct TCaso {
        const char *Valor, *Esperado;
    };
    // An exact half goes to the even cent: 0.125 falls to 0.12, while 0.135 rises to 0.14.
    // Anything beyond the half decides by itself, so 0.1251 becomes 0.13. Negative values mirror
    // the positive ones.
    for (const TCaso& c :
         {TCaso{"0.125", "0.12"}, TCaso{"0.135", "0.14"}, TCaso{"0.1251", "0.13"}, TCaso{"0.1249", "0.12"},
          TCaso{"2.345", "2.34"}, TCaso{"-0.125", "-0.12"}, TCaso{"-0.135", "-0.14"}, TCaso{"7", "7"}})
        EXPECT_EQ(ArredondarNBR5891(M(c.Valor)), M(c.Esperado)) << c.Valor;
    // Within the tolerance of 0.00001 nothing follows the 5.
    const TValorExato quaseMeio{125000001, 9}; // 0.125000001
    EXPECT_EQ(quaseMeio.ArredondarNBR(2), M("0.12"));
    // The pair is digits and decimal places: 125001 with 6 places is 0.125001. That is 0.000001
    // over the half, inside the tolerance, so it still goes to the even cent.
    const TValorExato dentro{125001, 6}; // 0.125001
    EXPECT_EQ(dentro.ArredondarNBR(2), M("0.12"));
    // Here the excess over the half is 0.00002, twice the tolerance, so the value rounds up.
    const TValorExato acima{12502, 5}; // 0.12502
    EXPECT_EQ(acima.ArredondarNBR(2), M("0.13"));
    // The third argument is the number of decimal places kept. The last one is rounded, not cut: 2
    // / 3 at 4 places ends in 7.
    EXPECT_EQ(DividirDecimal(M("10"), M("3"), 10), D("3.3333333333"));
    EXPECT_EQ(DividirDecimal(M("2"), M("3"), 4), D("0.6667"));
}

TEST(IBSCBSItem, SemRegraDaRetaguarda) {
    TDetCollectionItem i = Item("100.00");
    PreencherIBSCBSItem(i, ProdutoTeste(10), Em2026);
    const TIBSCBS& g = i.Imposto.IBSCBS;
    EXPECT_EQ(g.CST, cst000);
    EXPECT_EQ(g.cClassTrib, u"000001");
    EXPECT_EQ(g.gIBSCBS.vBC, D("100.00"));
    EXPECT_EQ(g.gIBSCBS.gIBSUF.vIBSUF, D("0.10"));
    EXPECT_TRUE(g.gIBSCBS.gIBSMun.vIBSMun.IsZero());
    EXPECT_EQ(g.gIBSCBS.gCBS.vCBS, D("0.90"));

    // 1 % of 12.50 is 0.125 and of 13.50 is 0.135.
    TProdutoFiscalNFCe umPorCento = ProdutoTeste(10);
    umPorCento.AliquotaIBSUF = M("1");
    TDetCollectionItem a = Item("12.50"), b = Item("13.50");
    PreencherIBSCBSItem(a, umPorCento, Em2026);
    PreencherIBSCBSItem(b, umPorCento, Em2026);
    // Both values are exact halves and go opposite ways. Rounding halves up would give 0.13 for
    // the first, so this pair tells the two methods apart.
    EXPECT_EQ(a.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, D("0.12"));
    EXPECT_EQ(b.Imposto.IBSCBS.gIBSCBS.gIBSUF.vIBSUF, D("0.14"));
}

TEST(IBSCBSItem, RegraDaRetaguarda) {
    TProdutoFiscalNFCe reducao = ComRegra("200001", "200");
    // A 60 % reduction leaves 40 % of each rate: CBS 0.9 becomes 0.36, state IBS 0.1 becomes 0.04
    // and municipal IBS 0.05 becomes 0.02. The nominal rate stays in pCBS, the effective one goes
    // to gRed, and the tax is charged on the effective one.
    reducao.RegraRTC.ReducaoUF = reducao.RegraRTC.ReducaoCBS = reducao.RegraRTC.ReducaoMunicipio = M("60");
    reducao.AliquotaIBSMun = M("0.05");
    TDetCollectionItem r = Item("100.00");
    PreencherIBSCBSItem(r, reducao, Em2026);
    const TgIBSCBS& v = r.Imposto.IBSCBS.gIBSCBS;
    EXPECT_EQ(r.Imposto.IBSCBS.CST, cst200);
    EXPECT_EQ(v.gCBS.pCBS, D("0.9"));
    EXPECT_EQ(v.gCBS.gRed.pRedAliq, D("60"));
    EXPECT_EQ(v.gCBS.gRed.pAliqEfet, D("0.36"));
    EXPECT_EQ(v.gCBS.vCBS, D("0.36"));
    EXPECT_EQ(v.gIBSUF.gRed.pAliqEfet, D("0.04"));
    EXPECT_EQ(v.gIBSMun.gRed.pAliqEfet, D("0.02"));

    // The base leaves out the discount, PIS, COFINS and ICMS, never below 0.
    TDetCollectionItem base = Item("100.00", "10.00");
    // PreencherIBSCBSItem reads these three values from the item, so they have to be in place
    // before it is called. 100.00 - 10.00 - 16.20 - 1.49 - 6.84 gives 65.47.
    base.Imposto.ICMS.vICMS = D("16.20");
    base.Imposto.PIS.vPIS = D("1.49");
    base.Imposto.COFINS.vCOFINS = D("6.84");
    PreencherIBSCBSItem(base, ComRegra("000001", "000"), Em2026);
    EXPECT_EQ(base.Imposto.IBSCBS.gIBSCBS.vBC, D("65.47"));
    // 10.00 - 10.00 - 1.80 would be -1.80; the base stops at zero.
    TDetCollectionItem negativa = Item("10.00", "10.00");
    negativa.Imposto.ICMS.vICMS = D("1.80");
    PreencherIBSCBSItem(negativa, ComRegra("000001", "000"), Em2026);
    EXPECT_TRUE(negativa.Imposto.IBSCBS.gIBSCBS.vBC.IsZero());

    TProdutoFiscalNFCe diferida = ComRegra("510001", "510");
    diferida.AliquotaIBSMun = M("0.05");
    // With everything deferred, the tax due is zero and the full amount moves to vDif: 0.10, 0.05
    // and 0.90 on a base of 100.00.
    diferida.RegraRTC.DiferimentoUF = diferida.RegraRTC.DiferimentoMunicipio = diferida.RegraRTC.DiferimentoCBS =
        M("100");
    TDetCollectionItem d = Item("100.00");
    PreencherIBSCBSItem(d, diferida, Em2026);
    const TgIBSCBS& dv = d.Imposto.IBSCBS.gIBSCBS;
    EXPECT_TRUE(dv.gIBSUF.vIBSUF.IsZero() && dv.gIBSMun.vIBSMun.IsZero() && dv.gCBS.vCBS.IsZero());
    EXPECT_EQ(dv.gIBSUF.gDif.vDif, D("0.10"));
    EXPECT_EQ(dv.gIBSMun.gDif.vDif, D("0.05"));
    EXPECT_EQ(dv.gCBS.gDif.vDif, D("0.90"));

    TProdutoFiscalNFCe isenta = ComRegra("400001", "400");
    // The selective tax (IS) does not depend on the IBS/CBS treatment: CST 400 leaves that base at
    // zero, yet 2 % of 50.00 is still charged as IS.
    isenta.RegraRTC.CSTIS = u"000"_s;
    isenta.RegraRTC.ClassificacaoIS = u"000001"_s;
    isenta.RegraRTC.AliquotaIS = M("2");
    TDetCollectionItem s = Item("50.00");
    PreencherIBSCBSItem(s, isenta, Em2026);
    EXPECT_EQ(s.Imposto.IBSCBS.CST, cst400);
    EXPECT_TRUE(s.Imposto.IBSCBS.gIBSCBS.vBC.IsZero());
    EXPECT_EQ(s.Imposto.ISel.vBCIS, D("50.00"));
    EXPECT_EQ(s.Imposto.ISel.vIS, D("1.00"));

    TProdutoFiscalNFCe credito = ComRegra("000001", "000");
    // The presumed credit has its own group and is worked out on the item's base: 1.5 % of 100.00
    // is 1.50.
    credito.RegraRTC.CodigoCredito = u"01"_s;
    credito.RegraRTC.CreditoCBS = M("1.5");
    TDetCollectionItem c = Item("100.00");
    PreencherIBSCBSItem(c, credito, Em2026);
    EXPECT_EQ(c.Imposto.IBSCBS.gCredPresOper.cCredPres, cp01);
    EXPECT_EQ(c.Imposto.IBSCBS.gCredPresOper.gCBSCredPres.vCredPres, D("1.50"));

    struct TRecusa {
        const char *Classe, *CST;
        // Points to the rule field that gets a value in this case; null means the class and CST
        // pair is refused by itself.
        Currency TRegraRTC::*Campo;
        const char* Mensagem;
    };
    for (const TRecusa& x : {
             TRecusa{"200001", "000", nullptr, "Classificacao RTC nao suportada para emissao: 200001"},
             TRecusa{"620001", "620", nullptr, "Classificacao RTC nao suportada para emissao: 620001"},
             TRecusa{"000001", "000", &TRegraRTC::ReducaoCBS, "A classificacao RTC nao permite reducao de aliquota."},
             TRecusa{"000001", "000", &TRegraRTC::DiferimentoUF, "A classificacao RTC nao permite diferimento."},
             TRecusa{"510001", "510", &TRegraRTC::DiferimentoUF,
                     "A biblioteca XML nao gera diferimento obrigatorio zerado."},
         }) {
        TProdutoFiscalNFCe p = ComRegra(x.Classe, x.CST);
        // Only one field is set. For CST 510 that leaves the municipal and CBS deferrals at zero,
        // while the accepted case above sets the three together.
        if (x.Campo)
            p.RegraRTC.*x.Campo = M("10");
        TDetCollectionItem i = Item("10.00");
        EXPECT_RECUSA(PreencherIBSCBSItem(i, p, Em2026), EArgumentException, x.Mensagem);
    }
}

TEST(IBSCBSItem, GLPMonofasicoPorAno) {
    TProdutoFiscalNFCe glp = ProdutoTeste(30);
    // The ANP code matters: class 620001 with CST 620 is refused above for a product without it.
    glp.CodigoANP = CodigoANPGLP;
    glp.CClassTrib = u"620001"_s;
    TRegraRTC& r = glp.RegraRTC;
    r.ID = u"R-620"_s;
    r.Origem = u"R"_s;
    r.Classificacao = u"620001"_s;
    r.CST = u"620"_s;
    r.Monofasico = true;
    r.UnidadeMonofasica = u"KG"_s;
    r.AliquotaUF = M("0.1");
    r.AliquotaMunicipio = M("0.05");
    r.AliquotaCBS = M("0.9");
    // These flags say that a rate was configured, separately from its value; the last case of this
    // test shows the flag deciding.
    r.AliquotaUFInformada = r.AliquotaMunicipioInformada = r.AliquotaCBSInformada = true;
    r.AdRemIBS = M("0.11");
    r.AdRemCBS = M("0.2");
    r.AdRemIBSInformado = r.AdRemCBSInformado = true;
    // 13 kg at 7.00 give 91.00. Ad valorem groups use that amount as their base and ad rem groups
    // use the 13 kg of qTrib, so the asserts show which base was taken.
    const auto item = [] {
        TDetCollectionItem i = Item("91.00");
        i.Prod.qCom = D("13");
        i.Prod.vUnCom = D("7");
        i.Prod.uCom = u"KG"_s;
        i.Prod.qTrib = D("13");
        return i;
    };

    // In 2026 both taxes are a percentage of the value. The item's IBS total adds the parts
    // already rounded: 0.09 + 0.05 = 0.14.
    TDetCollectionItem a = item();
    PreencherIBSCBSItem(a, glp, QDateTime(QDate(2026, 5, 1), QTime()));
    const TgIBSCBSMono& m26 = a.Imposto.IBSCBS.gIBSCBSMono;
    EXPECT_EQ(a.Imposto.IBSCBS.CST, cst620);
    EXPECT_EQ(m26.gIBSMonoAdValorem.gMonoPadrao.vBCMono, D("91.00"));
    EXPECT_EQ(m26.gIBSMonoAdValorem.gMonoPadrao.vIBSMonoUF, D("0.09"));  // 0.091
    EXPECT_EQ(m26.gIBSMonoAdValorem.gMonoPadrao.vIBSMonoMun, D("0.05")); // 0.0455
    EXPECT_EQ(m26.gCBSMonoAdValorem.gMonoPadrao.vCBSMono, D("0.82"));    // 0.819
    EXPECT_EQ(m26.vTotIBSMonoItem, D("0.14"));

    // From 2027 the CBS is charged per kg, 13 x 0.20 = 2.60, while the IBS is still a percentage.
    TDetCollectionItem b = item();
    PreencherIBSCBSItem(b, glp, QDateTime(QDate(2027, 5, 1), QTime()));
    const TgIBSCBSMono& m27 = b.Imposto.IBSCBS.gIBSCBSMono;
    EXPECT_FALSE(m27.gIBSMonoAdValorem.gMonoPadrao.vBCMono.IsZero());
    EXPECT_TRUE(m27.gCBSMonoAdValorem.gMonoPadrao.vBCMono.IsZero());
    EXPECT_EQ(m27.gCBSMonoAdRem.gMonoPadrao.qBCMono, D("13"));
    EXPECT_EQ(m27.gCBSMonoAdRem.gMonoPadrao.vCBSMono, D("2.60"));

    // By 2029 the IBS is per kg as well, 13 x 0.11 = 1.43, in a single amount with no state and
    // municipal split.
    TDetCollectionItem c = item();
    PreencherIBSCBSItem(c, glp, QDateTime(QDate(2029, 5, 1), QTime()));
    const TgIBSCBSMono& m29 = c.Imposto.IBSCBS.gIBSCBSMono;
    EXPECT_TRUE(m29.gIBSMonoAdValorem.gMonoPadrao.vBCMono.IsZero());
    EXPECT_EQ(m29.gIBSMonoAdRem.gMonoPadrao.vIBSMono, D("1.43"));
    EXPECT_EQ(m29.gCBSMonoAdRem.gMonoPadrao.vCBSMono, D("2.60"));

    // The per-kg rates hold for the rule's unit only, so another taxable unit is refused instead
    // of converted. It is refused in 2026 too, when the tax is still a percentage.
    TDetCollectionItem outraUnidade = item();
    outraUnidade.Prod.uTrib = u"M3"_s;
    EXPECT_RECUSA(PreencherIBSCBSItem(outraUnidade, glp, QDateTime(QDate(2026, 5, 1), QTime())), EArgumentException,
                  "Unidade tributavel do GLP (M3) difere da unidade configurada na regra RTC (KG).");
    // AdRemCBS still holds 0.2, so the refusal comes from the flag alone. The date is in 2027
    // because the CBS is per kg that year.
    glp.RegraRTC.AdRemCBSInformado = false;
    TDetCollectionItem semAdRem = item();
    EXPECT_RECUSA(PreencherIBSCBSItem(semAdRem, glp, QDateTime(QDate(2027, 5, 1), QTime())), EArgumentException,
                  "Aliquota ad rem da CBS nao configurada para o codigo ANP do GLP.");
}

TEST(IBSCBSTotais, SomaDosItens) {
    TNFe nfe;
    TProdutoFiscalNFCe diferida = ComRegra("510001", "510");
    diferida.AliquotaIBSMun = M("0.05");
    diferida.RegraRTC.DiferimentoUF = diferida.RegraRTC.DiferimentoMunicipio = diferida.RegraRTC.DiferimentoCBS =
        M("50");
    // The first item has no rule and gives 0.10 of state IBS and 0.90 of CBS. The second, on
    // 200.00 with half deferred, gives 0.10 due and 0.10 deferred for the state, 0.05 and 0.05 for
    // the municipality, 0.90 and 0.90 for the CBS. The totals add tax due and deferred tax
    // separately.
    nfe.Det.New() = Item("100.00");
    PreencherIBSCBSItem(nfe.Det[0], ProdutoTeste(10), Em2026);
    nfe.Det.New() = Item("200.00");
    PreencherIBSCBSItem(nfe.Det[1], diferida, Em2026);
    CalcularTotaisIBSCBS(nfe);
    const TIBSCBSTot& t = nfe.Total.IBSCBSTot;
    EXPECT_EQ(t.vBCIBSCBS, D("300.00"));
    EXPECT_EQ(t.gIBS.gIBSUFTot.vIBSUF, D("0.20")); // 0.10 + (0.20 - 0.10 deferred)
    EXPECT_EQ(t.gIBS.gIBSUFTot.vDif, D("0.10"));
    EXPECT_EQ(t.gIBS.gIBSMunTot.vIBSMun, D("0.05"));
    EXPECT_EQ(t.gIBS.vIBS, D("0.25"));
    EXPECT_EQ(t.gCBS.vCBS, D("1.80"));
    EXPECT_EQ(t.gCBS.vDif, D("0.90"));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
