// Tax-reform totals (IBSCBSTot, ISTot) and document groups (gCompraGov,
// gPgtoVinc, DFeReferenciado).
#include <gtest/gtest.h>

#include "nfce/document/ChaveAcesso.h"
#include "nfce/document/tests/GruposImpostosTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

// Returns a reference, so what a case writes here lands in the same document the generator later
// reads. A copy would leave the totals at zero.
TIBSCBSTot& Tot(TCenarioImpostos& c) { return c.NFe.Total.IBSCBSTot; }

// Totals of a document one of whose items wrote IBSCBS.
void ComItem(TCenarioImpostos& c) {
    // Gerar_IBSCBSTot is called on its own here, so no item has run to raise this flag. Without it
    // the group is left out even when totals are filled: the first case sets 100 and 0.9 and still
    // gets "-".
    c.Gerador.FpGerarGrupoIBSCBSTot = true;
    Tot(c).vBCIBSCBS = D("100");
}

// gCBS as written when vCBS = 0.9 is the one amount set: one nonzero value brings the zero fields
// with it. It fits the default model; the mdfCTe case has no presumed-credit fields and spells out
// its own text.
const std::string kGCBS09 = "<gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib><vCBS>0.90</vCBS>"
                            "<vCredPres>0.00</vCredPres><vCredPresCondSus>0.00</vCredPresCondSus></gCBS>";

// Date, CNPJ, series and code are fixed, so keys differ by numero alone and come out the same on
// each run. The tests use this helper for both input and expected text, so they check that the key
// is carried over, not how it is computed.
QString Chave(int numero) {
    return GerarChaveAcesso(35, QStringLiteral("11222333000181"), 1, QDateTime(QDate(2025, 3, 10), QTime(9, 0)),
                            numero, 1, 12345678, 65);
}

} // namespace

// Rows hold a name, a preparation, the expected XML and the expected alerts; "-" stands for no
// group at all. Once an item has IBSCBS, vBCIBSCBS is written even at zero, while the subgroups
// depend on their own amounts, occurrences or flags.
TEST(GruposIBSCBSTot, SubgruposPorValoresEOcorrencias) {
    ConferirCasos(
        {
            {"nenhum item com IBSCBS: nada, mesmo com totais",
             [](auto& c) { Tot(c).vBCIBSCBS = D("100"); Tot(c).gCBS.vCBS = D("0.9"); }, "-", ""},
            {"itens com IBSCBS e totais zero", [](auto& c) { c.Gerador.FpGerarGrupoIBSCBSTot = true; },
             "<IBSCBSTot><vBCIBSCBS>0.00</vBCIBSCBS></IBSCBSTot>", ""},
            {"só CBS acima de zero: gCBS sem gIBS",
             [](auto& c) { ComItem(c); Tot(c).gCBS.vCBS = D("0.9"); Tot(c).gIBS.gIBSUFTot.vIBSUF = D("0.1"); },
             "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS>" + kGCBS09 + "</IBSCBSTot>", ""},
            {"gIBS forçado com zeros; gCBS nunca com ocorrência 2",
             [](auto& c) {
                 ComItem(c);
                 // Occurrence 1 makes gIBS appear with all its amounts at zero.
                 c.Gerador.NrOcorrgIBSTot = 1;
                 // Occurrence 2 works the other way: gCBS stays out although the next line gives
                 // it 0.90, an amount that opens the group in the case before.
                 c.Gerador.NrOcorrgCBSTot = 2;
                 Tot(c).gCBS.vCBS = D("0.9");
             },
             "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
             "<vIBSUF>0.00</vIBSUF></gIBSUF><gIBSMun><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
             "<vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.00</vIBS><vCredPres>0.00</vCredPres>"
             "<vCredPresCondSus>0.00</vCredPresCondSus></gIBS></IBSCBSTot>",
             ""},
            {"NFC-e completa: gTribSN por último",
             [](auto& c) {
                 ComItem(c);
                 c.Gerador.GerargIBSSN = true;
                 auto& t = Tot(c);
                 // vIBSUF alone does not open gIBS: the case with 0.1 there and no other IBS total
                 // writes gCBS only. With vIBS also at 0.1 the group appears, and the untouched
                 // fields go out as 0.00.
                 t.gIBS.gIBSUFTot.vIBSUF = D("0.1"); t.gIBS.vIBS = D("0.1"); t.gIBS.gIBSMunTot.vDif = D("0.01");
                 t.gCBS.vCBS = D("0.9");
                 // One nonzero monophase total is enough for gMono to list its six fields, five of
                 // them at 0.00.
                 t.gMono.vCBSMonoRet = D("3");
                 t.gEstornoCred.vIBSEstCred = D("123456.78");  // beyond 7 digits: no size alert
                 t.gTribSN.vIBSSN = D("0.2");
             },
             "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS><gIBS><gIBSUF><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
             "<vIBSUF>0.10</vIBSUF></gIBSUF><gIBSMun><vDif>0.01</vDif><vDevTrib>0.00</vDevTrib>"
             "<vIBSMun>0.00</vIBSMun></gIBSMun><vIBS>0.10</vIBS><vCredPres>0.00</vCredPres>"
             "<vCredPresCondSus>0.00</vCredPresCondSus></gIBS>" +
                 kGCBS09 +
                 "<gMono><vIBSMono>0.00</vIBSMono><vCBSMono>0.00</vCBSMono><vIBSMonoReten>0.00</vIBSMonoReten>"
                 "<vCBSMonoReten>0.00</vCBSMonoReten><vIBSMonoRet>0.00</vIBSMonoRet><vCBSMonoRet>3.00</vCBSMonoRet>"
                 "</gMono><gEstornoCred><vIBSEstCred>123456.78</vIBSEstCred><vCBSEstCred>0.00</vCBSEstCred></gEstornoCred>"
                 "<gTribSN><vIBSSN>0.20</vIBSSN><vCBSSN>0.00</vCBSSN></gTribSN></IBSCBSTot>",
             ""},
            {"outro modelo: gTribSN antes de gMono e sem créditos presumidos",
             [](auto& c) {
                 ComItem(c);
                 // The model changes both order and content: gTribSN moves ahead of gMono, and
                 // gCBS loses vCredPres and vCredPresCondSus.
                 c.Gerador.ModelosDFe = mdfCTe;
                 // No Simples Nacional amount is set in this case, so it is this flag that opens
                 // gTribSN, with both fields at 0.00.
                 c.Gerador.GerargCBSSN = true;
                 Tot(c).gCBS.vCBS = D("0.9");
                 Tot(c).gMono.vIBSMono = D("1");
             },
             "<IBSCBSTot><vBCIBSCBS>100.00</vBCIBSCBS><gCBS><vDif>0.00</vDif><vDevTrib>0.00</vDevTrib>"
             "<vCBS>0.90</vCBS></gCBS><gTribSN><vIBSSN>0.00</vIBSSN><vCBSSN>0.00</vCBSSN></gTribSN><gMono>"
             "<vIBSMono>1.00</vIBSMono><vCBSMono>0.00</vCBSMono><vIBSMonoReten>0.00</vIBSMonoReten>"
             "<vCBSMonoReten>0.00</vCBSMonoReten><vIBSMonoRet>0.00</vIBSMonoRet><vCBSMonoRet>0.00</vCBSMonoRet>"
             "</gMono></IBSCBSTot>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_IBSCBSTot()); });
}

// ISTot needs no item flag: its amount decides, and zero leaves the group out.
TEST(GruposIBSCBSTot, ImpostoSeletivoTotal) {
    ConferirCasos(
        {
            {"zero", [](auto&) {}, "-", ""},
            {"com valor", [](auto& c) { c.NFe.Total.ISTot.vIS = D("2.5"); }, "<ISTot><vIS>2.50</vIS></ISTot>", ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_ISTot()); });
}

// Checks state that outlives the call: the generator keeps the entity type and the reducer for the
// items, so the steps below run on one scenario and their order matters.
TEST(GruposIBSCBSTot, CompraGovernamentalPassaAosItens) {
    TCenarioImpostos c;
    auto& g = c.NFe.Ide.gCompraGov;
    // The entity type by itself, with reducer and operation still at their defaults, writes no
    // group, yet the generator's copy must be updated all the same.
    g.tpEnteGov = tcgMunicipios;
    EXPECT_EQ(Xml(c.Gerador.Gerar_gCompraGov()), "-");
    EXPECT_EQ(c.Gerador.FtpEnteGov, tcgMunicipios) << "copiado mesmo sem grupo";
    EXPECT_TRUE(c.Gerador.FpRedutor.IsZero());

    g.tpEnteGov = tcgUniao;
    g.pRedutor = D("10");
    g.tpOperGov = togFornecimento;
    // Two references must come out as two sibling refDFeAnt elements, in the order they were
    // added.
    g.refDFeAnt.New().refDFeChave = Chave(1);
    g.refDFeAnt.New().refDFeChave = Chave(2);
    EXPECT_EQ(Xml(c.Gerador.Gerar_gCompraGov()),
              "<gCompraGov><tpEnteGov>1</tpEnteGov><pRedutor>10.0000</pRedutor><tpOperGov>1</tpOperGov><refDFeAnt>" +
                  Chave(1).toStdString() + "</refDFeAnt><refDFeAnt>" + Chave(2).toStdString() +
                  "</refDFeAnt></gCompraGov>");
    EXPECT_EQ(c.Gerador.FpRedutor, D("10"));
    EXPECT_EQ(c.Gerador.FtpEnteGov, tcgUniao);

    // The document still holds the reducer of 10, so the zero checked next comes from the reset
    // itself. Without it, one document's reducer would still be in place when the next one starts.
    c.Gerador.IniciarDocumento();
    EXPECT_TRUE(c.Gerador.FpRedutor.IsZero());
    EXPECT_EQ(c.Gerador.FtpEnteGov, tcgNenhum);
    EXPECT_EQ(c.Alertas(), "");
}

TEST(GruposIBSCBSTot, PagamentosVinculados) {
    auto pagamentos = [](TCenarioImpostos& c, int n) {
        for (int i = 1; i <= n; ++i) {
            auto& p = c.NFe.pgtoVinc.pgto.New();
            p.nPag = i;
            p.idTransacao = QStringLiteral("TX%1").arg(i);
            p.tpMeioPgto = QStringLiteral("03");
            // Given with punctuation on purpose: the XML must carry the 14 digits only.
            p.CNPJReceb = QStringLiteral("11.222.333/0001-81");
            // Letters are kept here, unlike in a digits-only field: the dots go and the rest is
            // upper-cased, giving ABCDEFGH.
            p.CNPJBasePSP = QStringLiteral("ab.cde.fgh");
        }
    };
    // Expected text for payment i, built from the same number as the input, so a swapped or
    // repeated payment shows up in the comparison.
    auto um = [](int i) {
        const std::string n = std::to_string(i);
        return "<gPgto nPag=\"" + n + "\" idTransacao=\"TX" + n +
               "\"><tpMeioPgto>03</tpMeioPgto><CNPJReceb>11222333000181</CNPJReceb>"
               "<CNPJBasePSP>ABCDEFGH</CNPJBasePSP></gPgto>";
    };
    ConferirCasos(
        {
            {"sem pagamentos", [](auto&) {}, "-", ""},
            {"dois pagamentos", [&](auto& c) { pagamentos(c, 2); }, "<gPgtoVinc>" + um(1) + um(2) + "</gPgtoVinc>",
             ""},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_pgtoVinc()); });

    // Both sides of the limit: 100 payments are still all written, and the excess shows as an
    // alert, not as a shortened list.
    for (const int n : {99, 100}) {
        SCOPED_TRACE(n);
        // A new scenario per round, so the 99 payments of the first do not add to the 100 of the
        // second.
        TCenarioImpostos c;
        pagamentos(c, n);
        EXPECT_EQ(c.Gerador.Gerar_pgtoVinc().FindAll(QStringLiteral("gPgto")).size(), static_cast<std::size_t>(n));
        EXPECT_EQ(c.Alertas(),
                  n < 100 ? "" : "#42/pgto() - Número de ocorrências maior que o máximo permitido - Máximo 99");
    }
}

TEST(GruposIBSCBSTot, DocumentosReferenciadosDoItem) {
    ConferirCasos(
        {
            {"nenhum", [](auto&) {}, "-", ""},
            {"chave válida com item e tributo a estornar; chave inválida",
             [](auto& c) {
                 auto& r1 = c.Item().DFeReferenciado.New();
                 r1.chaveAcesso = Chave(7);
                 // The item number and the loss indicator are set on the first reference only; the
                 // second shows that both are left out when not filled.
                 r1.nItem = 2;
                 r1.indRefPerda = irpIBSCBS;
                 // Has the 44 digits of an access key but is not a valid one. The key is still
                 // written as given, and the problem is reported through the alert.
                 c.Item().DFeReferenciado.New().chaveAcesso = QString(44, u'1');
             },
             "<DFeReferenciado><chaveAcesso>" + Chave(7).toStdString() +
                 "</chaveAcesso><nItem>2</nItem><indRefPerda>1</indRefPerda></DFeReferenciado>"
                 "<DFeReferenciado><chaveAcesso>" + std::string(44, '1') + "</chaveAcesso></DFeReferenciado>",
             "VC02/chaveAcesso(Chave de acesso do DF-e referenciado) - Conteúdo inválido"},
        },
        [](TCenarioImpostos& c) { return Xml(c.Gerador.Gerar_DFeReferenciadoLista(0)); });
}
