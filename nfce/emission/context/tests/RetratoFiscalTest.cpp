// The product fiscal snapshot: its exact bytes, the round trip with and
// without a rule, older rules without the later members, the refusals, the
// register pendencies and how a rule is applied.
#include <gtest/gtest.h>

#include "nfce/emission/context/ProdutoFiscalNFCe.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal {
namespace {

using namespace Qt::Literals::StringLiterals;

// Takes the amount as text, so a rate such as 1.65 never passes through binary floating point in
// the test itself.
Currency M(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

// The tax rule, the ANP code and several texts and rates stay at their defaults, which the byte
// test expects as 0, empty text or "0". Tests that need a rule add it themselves.
TProdutoFiscalNFCe Produto() {
    TProdutoFiscalNFCe p;
    p.IDProduto = 10;
    p.EAN = u"7891000315507"_s;
    p.CFOP = u"5102"_s;
    p.NCM = u"09012100"_s;
    p.CST = u"000"_s;
    p.PISCST = u"01"_s;
    p.COFINSCST = u"01"_s;
    p.CClassTrib = u"000001"_s;
    p.UFConsumo = u"SP"_s;
    p.AliquotaICMS = M("18");
    p.AliquotaPIS = M("1.65");
    p.AliquotaCOFINS = M("7.6");
    p.AliquotaIBSUF = M("0.1");
    p.AliquotaCBS = M("0.9");
    return p;
}

// A single-phase rule with a CBS amount per unit but no IBS amount. The year tests below rely on
// that gap.
TRegraRTC RegraGLP() {
    TRegraRTC r;
    r.ID = u"5B1D2C3E-0000-4000-8000-000000000001"_s;
    r.Origem = u"R"_s;
    r.Classificacao = u"620001"_s;
    r.CST = u"620"_s;
    // Noon gives the stored date a fraction that is easy to check: half a day is .5.
    r.Inicio = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
    r.AliquotaUF = M("0.1");
    r.AliquotaCBS = M("0.9");
    // These flags tell a rate given as zero from one not given. The municipal rate stays 0 here
    // and still counts as informed.
    r.AliquotaUFInformada = r.AliquotaMunicipioInformada = r.AliquotaCBSInformada = true;
    r.Monofasico = true;
    r.UnidadeMonofasica = u"KG"_s;
    r.AdRemCBS = M("1.25");
    r.AdRemCBSInformado = true;
    return r;
}

TEST(RetratoFiscal, EscritoNosBytesDaVersao1) {
    TProdutoFiscalNFCe p = Produto();
    // Rates are written as quoted text without trailing zeros, "1.65" and "7.6", while the product
    // and ANP codes are plain numbers. Without a rule the text ends after ad_rem, with no rtc
    // member at all.
    EXPECT_EQ(p.ParaJSON(),
              u"{\"versao\":1,\"produto\":10,\"anp\":0,\"ean\":\"7891000315507\",\"cfop\":\"5102\",\"ncm\":"
              "\"09012100\",\"cst\":\"000\",\"csosn\":\"\",\"cest\":\"\",\"pis_cst\":\"01\",\"cofins_cst\":\"01\","
              "\"cclass\":\"000001\",\"gtin_trib\":\"\",\"unidade_trib\":\"\",\"anp_descricao\":\"\",\"uf_consumo\":"
              "\"SP\",\"icms\":\"18\",\"pis\":\"1.65\",\"cofins\":\"7.6\",\"ibs_uf\":\"0.1\",\"ibs_mun\":\"0\","
              "\"cbs\":\"0.9\",\"multiplicador\":\"0\",\"glp\":\"0\",\"gnn\":\"0\",\"gni\":\"0\",\"partida\":\"0\","
              "\"ad_rem\":\"0\"}"_s);

    p.RegraRTC = RegraGLP();
    const QString json = p.ParaJSON();
    // Rule dates are days since 1899-12-30 written as text: 2026-01-01 is day 46023 and noon adds
    // 0.5, hence "46023.5". An open end is "0" together with tem_fim false.
    EXPECT_TRUE(json.endsWith(
        u",\"rtc\":{\"id\":\"5B1D2C3E-0000-4000-8000-000000000001\",\"origem\":\"R\",\"classe\":\"620001\","
        "\"cst\":\"620\",\"inicio\":\"46023.5\",\"fim\":\"0\",\"tem_fim\":false,\"aliq_uf\":\"0.1\",\"aliq_mun\":"
        "\"0\",\"aliq_cbs\":\"0.9\",\"aliq_uf_informada\":true,\"aliq_mun_informada\":true,\"aliq_cbs_informada\":"
        "true,\"aliq_is\":\"0\",\"red_uf\":\"0\",\"red_mun\":\"0\",\"red_cbs\":\"0\",\"dif_uf\":\"0\",\"dif_mun\":"
        "\"0\",\"dif_cbs\":\"0\",\"dev_uf\":\"0\",\"dev_mun\":\"0\",\"dev_cbs\":\"0\",\"credito_ibs\":\"0\","
        "\"credito_cbs\":\"0\",\"cst_is\":\"\",\"classe_is\":\"\",\"codigo_credito\":\"\",\"monofasico\":true,"
        "\"cbs_pendente\":false,\"unidade_monofasica\":\"KG\",\"adrem_ibs\":\"0\",\"adrem_cbs\":\"1.25\","
        "\"adrem_ibs_informado\":false,\"adrem_cbs_informado\":true}}"_s))
        << json.toStdString();
}

TEST(RetratoFiscal, VoltaIgualDoTextoGuardado) {
    TProdutoFiscalNFCe p = Produto();
    // A text without the rtc member must read back as an empty rule, not as an error.
    const TProdutoFiscalNFCe semRegra = TProdutoFiscalNFCe::DeJSON(p.ParaJSON());
    EXPECT_EQ(semRegra, p);
    EXPECT_TRUE(semRegra.RegraRTC.ID.isEmpty());
    // The value was stored as "0.9", but the amount read back has four decimals again.
    EXPECT_EQ(semRegra.AliquotaCBS.TextoCompleto(), u"0.9000");

    p.RegraRTC = RegraGLP();
    p.RegraRTC.TemFim = true;
    // 23:59:59 is 86399/86400 of a day, which has no finite decimal form, so this checks that the
    // stored text is precise enough to give back the same second.
    p.RegraRTC.Fim = QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59));
    p.DescricaoANP = u"GLP – gás liquefeito"_s;
    EXPECT_EQ(TProdutoFiscalNFCe::DeJSON(p.ParaJSON()), p);

    // A rule written before the ad rem and unit members existed.
    QString antigo = p.ParaJSON();
    // The fixture had the CBS amount 1.25 with its flag set, so the false flags checked below come
    // from the reader's defaults and not from leftover values.
    antigo.replace(u",\"unidade_monofasica\":\"KG\",\"adrem_ibs\":\"0\",\"adrem_cbs\":\"1.25\","
                   "\"adrem_ibs_informado\":false,\"adrem_cbs_informado\":true"_s,
                   QString());
    const TRegraRTC lida = TProdutoFiscalNFCe::DeJSON(antigo).RegraRTC;
    EXPECT_TRUE(lida.AdRemIBS.IsZero());
    EXPECT_FALSE(lida.AdRemIBSInformado);
    EXPECT_FALSE(lida.AdRemCBSInformado);
    EXPECT_TRUE(lida.UnidadeMonofasica.isEmpty());
}

// Leniency towards missing members is limited to the later ones of the rule. A product member such
// as cest is required even when its value is empty.
TEST(RetratoFiscal, TextoRecusado) {
    QString versao2 = Produto().ParaJSON();
    versao2.replace(u"\"versao\":1"_s, u"\"versao\":2"_s);
    QString semCest = Produto().ParaJSON();
    semCest.remove(u"\"cest\":\"\","_s);
    QString icmsNumero = Produto().ParaJSON();
    // A rate written as a bare JSON number is refused; it has to be text.
    icmsNumero.replace(u"\"icms\":\"18\""_s, u"\"icms\":18"_s);
    struct TCaso {
        QString Texto;
        const char* Mensagem;
    };
    for (const TCaso& c :
         {TCaso{u"[]"_s, "Retrato fiscal invalido"}, TCaso{u"nao"_s, "Retrato fiscal invalido"},
          TCaso{versao2, "Versao do retrato fiscal nao suportada"}, TCaso{semCest, "Campo obrigatorio ausente: cest"},
          TCaso{icmsNumero, "Valor invalido no campo icms"}})
        EXPECT_RECUSA((void)TProdutoFiscalNFCe::DeJSON(c.Texto), EConvertError, c.Mensagem);
}

TEST(RetratoFiscal, PendenciasDoCadastro) {
    struct TCaso {
        // The four codes come first, then the answer of the NCM table lookup, then the expected
        // messages in their exact order: NCM, CFOP, CST, CEST.
        const char *NCM, *CFOP, *CST, *CEST;
        bool NCMExiste;
        QStringList Esperado;
    };
    // CFOP 5101, 5102 and 5405 pass, while 5106 and the short 510 do not. CST needs three digits,
    // so "00" is incomplete. An empty CEST is accepted with CST 000 but not with 060, and a CEST
    // that is given needs seven digits: "123" fails and "0300100" passes.
    const TCaso casos[] = {
        {"09012100", "5102", "000", "", true, {}},
        {"09012100", "5101", "000", "", true, {}},
        {"0901210",
         "5106",
         "00",
         "123",
         true,
         {u"NCM deve conter oito digitos"_s, u"CFOP nao permitido para NFC-e"_s, u"CST incompleto ou invalido"_s,
          u"CEST deve conter sete digitos"_s}},
        {"09012100",
         "510",
         "060",
         "",
         false,
         {u"NCM nao encontrado na tabela IBPT"_s, u"CFOP nao permitido para NFC-e"_s,
          u"CEST obrigatorio para o CST informado"_s}},
        {"09012100", "5405", "061", "0300100", true, {}},
    };
    for (const TCaso& c : casos) {
        TProdutoFiscalNFCe p;
        p.NCM = QString::fromLatin1(c.NCM);
        p.CFOP = QString::fromLatin1(c.CFOP);
        p.CST = QString::fromLatin1(c.CST);
        p.CEST = QString::fromLatin1(c.CEST);
        // The lookup is passed in as a function, so the test needs no tax table. In the third case
        // it answers true, which leaves the wrong length as the only NCM complaint.
        EXPECT_EQ(p.PendenciasCadastroNFCe([&c](const QString&) { return c.NCMExiste; }), c.Esperado)
            << c.NCM << " " << c.CFOP << " " << c.CST;
    }
}

// The amounts per unit become mandatory by year: CBS from 2027 and IBS from 2029. Each limit is
// checked on both sides.
TEST(RetratoFiscal, RegraMonofasicaPorAno) {
    TRegraRTC r = RegraGLP();
    // Clearing the flag is enough: the amount 1.25 is still in the rule but no longer counts as
    // informed.
    r.AdRemCBSInformado = false;
    EXPECT_FALSE(r.FaltaAdRemCBS(2026));
    EXPECT_TRUE(r.FaltaAdRemCBS(2027));
    EXPECT_FALSE(r.FaltaAdRemIBS(2028));
    EXPECT_TRUE(r.FaltaAdRemIBS(2029));

    TProdutoFiscalNFCe p = Produto();
    p.CodigoANP = CodigoANPGLP;
    // The product's taxable unit equals the unit of the rule, so no unit mismatch can add to the
    // messages expected below.
    p.UnidadeTrib = u"KG"_s;
    p.RegraRTC = r;
    EXPECT_EQ(p.PendenciasMonofasicas(2026), QStringList{});
    // By 2029 both limits have passed, so both messages are due, CBS before IBS.
    EXPECT_EQ(p.PendenciasMonofasicas(2029), (QStringList{u"aliquota monofasica ad rem da CBS nao informada"_s,
                                                          u"aliquota monofasica ad rem do IBS nao informada"_s}));

    // A refused rule leaves the product as it was.
    const TProdutoFiscalNFCe antes = p;
    EXPECT_RECUSA(p.AplicarRTCRetaguarda(r, 2027), EArgumentException,
                  "Configure na retaguarda a aliquota monofasica ad rem da CBS para este codigo ANP.");
    EXPECT_EQ(p, antes);
    // The complete fixture passes in 2027 although it has no IBS amount, because that one is not
    // required before 2029.
    p.AplicarRTCRetaguarda(RegraGLP(), 2027);
    EXPECT_EQ(p.AliquotaCBS, M("0.9"));
    EXPECT_EQ(p.RegraRTC, RegraGLP());

    // This rule carries only an ID and an origin. The single-phase flag and the unit seen
    // afterwards are therefore set while the rule is applied, and the product's class code 000001
    // gives way to 620001.
    TRegraRTC web;
    web.ID = u"W1"_s;
    web.Origem = u"W"_s;
    TProdutoFiscalNFCe w = Produto();
    w.CodigoANP = CodigoANPGLP;
    w.UnidadeTrib = u"KG"_s;
    w.AplicarRTCWeb(web, u"620001"_s, M("0.1"), M("0"), M("0.9"), 2026);
    EXPECT_TRUE(w.RegraRTC.Monofasico);
    EXPECT_EQ(w.RegraRTC.UnidadeMonofasica, u"KG");
    EXPECT_EQ(w.CClassTrib, u"620001");
    // The same call that passed for 2026 fails for 2027: the rule brings no CBS amount per unit,
    // which is mandatory by then.
    EXPECT_RECUSA(w.AplicarRTCWeb(web, u"620001"_s, M("0.1"), M("0"), M("0.9"), 2027), EArgumentException,
                  "O JSON atual do webservice nao informa as aliquotas ad rem necessarias para esta regra "
                  "monofasica RTC.");
    // Class 620006 is refused even in 2026, so this refusal does not depend on the year limits.
    EXPECT_RECUSA(w.AplicarRTCWeb(web, u"620006"_s, M("0.1"), M("0"), M("0.9"), 2026), EArgumentException,
                  "GLP 620006 exige valores de IBS e CBS retidos anteriormente, ausentes no JSON de venda atual.");
}

} // namespace
} // namespace Kestro::PDV::Fiscal
