// The tax-regime regularisation guard: the permitted ICMS transitions per
// item, the single-phase LPG group of a CRT 1 to 3 conversion and the ICMS
// totals.
#include <gtest/gtest.h>

#include <QStringList>
#include <functional>

#include "foundation/core/Excecao.h"
#include "testsupport/TesteUtil.h"
#include "nfce/corrections/GuardasCorrecaoXML.h"

namespace Kestro::PDV::Fiscal::Correcoes {
namespace {

using Kestro::Teste::MensagemDaFalha;

// Checks which ICMS groups may replace others when the tax regime of an NFC-e is put right. Tests
// describe a note as a TNotaCRT with a list of TItem, and Xml() writes the original and the
// corrected text that go to ValidarRegularizacaoCRT180 with the rejection code. The first test
// converts CRT 1 to 3 with an LPG item and its single-phase totals; the second keeps the CRT equal
// and varies the item's group, then looks at the ICMS totals and the emission mode. An empty
// expected text means the change is allowed.
struct TItem {
    QString CFOP;
    QString Prod; // extra prod children
    QString ICMS; // the group
};

struct TNotaCRT {
    QString TpEmis = "1";
    QString CRT = "3";
    std::vector<TItem> Itens;
    // Raw children of ICMSTot, so a case can append the single-phase totals. Xml() writes vNF
    // after them with a fixed 26.00, which keeps the note's value equal on both sides.
    QString Totais = "<vBC>0.00</vBC><vICMS>0.00</vICMS>";

    QString Xml() const {
        QString itens;
        // Items are numbered from 1 in list order; this is the number the guard quotes when it
        // refuses an item.
        int n = 0;
        for (const auto& i : Itens)
            itens += QString("<det nItem=\"%1\"><prod><CFOP>%2</CFOP>%3</prod><imposto><ICMS>%4</ICMS></imposto></det>")
                         .arg(++n)
                         .arg(i.CFOP, i.Prod, i.ICMS);
        return QString("<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"><infNFe Id=\"NFe1\" versao=\"4.00\">"
                       "<ide><mod>65</mod><tpEmis>%1</tpEmis></ide><emit><CRT>%2</CRT></emit>%3"
                       "<total><ICMSTot>%4<vNF>26.00</vNF></ICMSTot></total></infNFe></NFe>")
            .arg(TpEmis, CRT, itens, Totais);
    }
};

const QString SN500 = "<ICMSSN500><orig>0</orig><CSOSN>500</CSOSN></ICMSSN500>";
const QString CST60 = "<ICMS60><orig>0</orig><CST>60</CST></ICMS60>";
const QString CST40 = "<ICMS40><orig>0</orig><CST>40</CST></ICMS40>";
// Product data of the LPG item. Its 13.0000 KG is the quantity that the single-phase base has to
// repeat.
const QString GLP = "<uTrib>KG</uTrib><qTrib>13.0000</qTrib><comb><cProdANP>210203001</cProdANP></comb>";

// Base and rate are fixed and the value is the caller's: 13.0000 x 1.4000 = 18.20 is the matching
// one.
QString Monofasico(const char* valor) {
    return QString("<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>13.0000</qBCMonoRet>"
                   "<adRemICMSRet>1.4000</adRemICMSRet><vICMSMonoRet>%1</vICMSMonoRet></ICMS61>")
        .arg(valor);
}

TEST(RegularizacaoCRT, ConversaoDeCRT1Para3ComGLP) {
    TNotaCRT original;
    original.CRT = "1";
    // Both items start in the same SN500 group. What sets the second apart is CFOP 5656 and the
    // LPG data, so it must become CST 61 while the first becomes CST 60.
    original.Itens = {{"5405", "", SN500}, {"5656", GLP, SN500}};
    // The 18.206 row repeats that value in the total, so item and total agree and the 0.006 over
    // the product is the cause. In the next row the item is right and the total of 18.21 is a cent
    // away.
    const struct {
        const char* Caso;
        QString ICMSGLP;
        QString TotaisMono;
        QString Erro;
    } casos[] = {
        {"13 x 1.4 = 18.20", Monofasico("18.20"), "<qBCMonoRet>13.00</qBCMonoRet><vICMSMonoRet>18.20</vICMSMonoRet>", {}},
        {"valor 0.006 acima", Monofasico("18.206"), "<qBCMonoRet>13.00</qBCMonoRet><vICMSMonoRet>18.206</vICMSMonoRet>",
         "Base ou valor monofasico diverge do produto."},
        {"total monofasico diverge", Monofasico("18.20"), "<qBCMonoRet>13.00</qBCMonoRet><vICMSMonoRet>18.21</vICMSMonoRet>",
         "Conversao para CRT 3 alterou campos protegidos ou totais monofasicos."},
        {"campo fora da revisao",
         "<ICMS61><orig>0</orig><CST>61</CST><qBCMonoRet>13</qBCMonoRet><adRemICMSRet>1.4</adRemICMSRet>"
         "<vICMSMonoRet>18.20</vICMSMonoRet><pFCP>1</pFCP></ICMS61>",
         "", "Grupo monofasico contem campo fora da revisao."},
        {"GLP como CST 60", CST60, "", "A conversao monofasica exige GLP, CFOP 5656 e CST 61."},
    };
    for (const auto& c : casos) {
        TNotaCRT corrigida = original;
        corrigida.CRT = "3";
        // The first item makes a permitted move in every row, leaving the LPG group and the totals
        // to decide the result.
        corrigida.Itens = {{"5405", "", CST60}, {"5656", GLP, c.ICMSGLP}};
        corrigida.Totais = original.Totais + c.TotaisMono;
        EXPECT_EQ(MensagemDaFalha([&] { ValidarRegularizacaoCRT180(original.Xml(), corrigida.Xml(), 180); }), c.Erro) << c.Caso;
    }
}

TEST(RegularizacaoCRT, TransicoesDasRejeicoes180E386) {
    // The changed item is the second of the note, hence the number in the text.
    const QString proibida = "Regularizacao CRT 180 encontrou alteracao tributaria nao permitida no item 2";
    // The ICMSSN102 group can carry different CSOSN values: here 102, and in one of the 386 rows
    // 300. Rejection 386 looks at the value and not just at the group's name.
    const QString SN102 = "<ICMSSN102><orig>0</orig><CSOSN>102</CSOSN></ICMSSN102>";
    const struct {
        const char* Caso;
        QString TpEmis;
        QString Antes, Depois;
        int Rejeicao;
        QString Erro;
    } casos[] = {
        {"60 para SN500", "1", CST60, SN500, 180, {}},
        {"40 para SN102 offline", "9", CST40, SN102, 180, {}},
        {"40 para SN102 normal", "1", CST40, SN102, 180, proibida},
        {"60 para SN500 mudando a origem", "1", CST60, "<ICMSSN500><orig>1</orig><CSOSN>500</CSOSN></ICMSSN500>", 180, proibida},
        {"386 de SN102/300 para SN500", "1", "<ICMSSN102><orig>0</orig><CSOSN>300</CSOSN></ICMSSN102>", SN500, 386, {}},
        {"386 sem CSOSN 300", "1", SN102, SN500, 386, "A rejeicao 386 exige revisao do CSOSN original."},
        {"dois grupos", "1", CST60, SN500 + SN102, 180, "Regularizacao CRT 180 encontrou mais de um grupo ICMS"},
    };
    for (const auto& c : casos) {
        TNotaCRT original, corrigida;
        // Both notes get the same emission mode, because a difference in it is refused on its own,
        // as the last check of this test shows.
        original.TpEmis = corrigida.TpEmis = c.TpEmis;
        original.Itens = {{"5405", "", CST60}, {"5102", "", c.Antes}};
        corrigida.Itens = {{"5405", "", CST60}, {"5102", "", c.Depois}};
        EXPECT_EQ(MensagemDaFalha([&] { ValidarRegularizacaoCRT180(original.Xml(), corrigida.Xml(), c.Rejeicao); }), c.Erro) << c.Caso;
    }

    // An ICMS00 item lets the ICMS totals drop to zero, and only to zero.
    TNotaCRT original;
    // Offline emission is used because the table accepts a move to SN102 in that mode.
    original.TpEmis = "9";
    // The item's tax of 10.00 x 18% = 1.80 equals the total declared below, so the original is
    // consistent.
    original.Itens = {{"5102", "", "<ICMS00><orig>0</orig><CST>00</CST><modBC>3</modBC><vBC>10.00</vBC><pICMS>18.00</pICMS>"
                                   "<vICMS>1.80</vICMS></ICMS00>"}};
    original.Totais = "<vBC>10.00</vBC><vICMS>1.80</vICMS>";
    TNotaCRT corrigida = original;
    corrigida.Itens = {{"5102", "", SN102}};
    corrigida.Totais = "<vBC>0.00</vBC><vICMS>0.00</vICMS>";
    EXPECT_EQ(MensagemDaFalha([&] { ValidarRegularizacaoCRT180(original.Xml(), corrigida.Xml(), 180); }), QString());
    // Half the original base with zero tax is refused: once the taxed item is gone, an
    // intermediate value has nothing to support it.
    corrigida.Totais = "<vBC>5.00</vBC><vICMS>0.00</vICMS>";
    EXPECT_EQ(MensagemDaFalha([&] { ValidarRegularizacaoCRT180(original.Xml(), corrigida.Xml(), 180); }),
              "A conversao de CRT alterou indevidamente os totais do ICMS.");
    // The zero totals accepted before are put back so that the emission mode is the one thing
    // wrong.
    corrigida.Totais = "<vBC>0.00</vBC><vICMS>0.00</vICMS>";
    corrigida.TpEmis = "1";
    EXPECT_EQ(MensagemDaFalha([&] { ValidarRegularizacaoCRT180(original.Xml(), corrigida.Xml(), 180); }),
              "Regularizacao CRT 180 nao pode alterar a modalidade de emissao");
}

} // namespace
} // namespace Kestro::PDV::Fiscal::Correcoes
