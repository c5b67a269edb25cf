/*
 * Checks the commercial value objects through their factories and public functions: rounding and
 * cutting, product defaults and totals, tax codes in both directions, and the text forms of
 * operator and customer. Amounts are built from decimal text, so expected values are compared
 * exactly. Several tests change one object step by step, so the order of their statements matters
 * and later checks rely on state set earlier.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "foundation/commercial/ComercialModelos.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Comercial;

namespace {

Kestro::Currency M(const char* texto) { return Kestro::Currency::Parse(QString::fromLatin1(texto)); }

} // namespace

// The pairs cover ties with an even and an odd last cent, values just beside a tie, negative
// amounts and a value that needs no rounding. In 12345.675 the cent count 1234567 is odd, so the
// tie goes up to 12345.68.
TEST(ComercialModelos, ArredondamentoABNT) {
    struct Caso { const char* valor; const char* esperado; };
    const Caso casos[] = {
        {"2.345", "2.34"}, {"2.355", "2.36"}, {"2.3451", "2.35"}, {"2.346", "2.35"}, {"2.344", "2.34"},
        {"2.3449", "2.34"}, {"0.005", "0"},   {"0.015", "0.02"},  {"-2.355", "-2.36"}, {"-2.345", "-2.34"},
        {"12345.675", "12345.68"}, {"7", "7"},
    };
    for (const Caso& c : casos) EXPECT_EQ(ArredondarABNT(M(c.valor)), M(c.esperado)) << c.valor;

    EXPECT_EQ(TruncarDecimais(3, M("1.2345")), M("1.234"));
    // A binary double would give 0.28 here, because 0.29 x 100 comes out slightly below 29.
    EXPECT_EQ(TruncarDecimais(2, M("0.29")), M("0.29"));
    // A negative amount is cut towards zero, so it does not become -1.24.
    EXPECT_EQ(TruncarDecimais(2, M("-1.239")), M("-1.23"));
    EXPECT_EQ(TruncarDecimais(0, M("9.99")), M("9"));
}

TEST(ComercialModelos, ProdutoGuardaFormasNormalizadas) {
    auto p = CriarProdutoComercial();
    EXPECT_EQ(p->Departamento(), 1);
    // A tax object on its own starts as alTributado; this value shows that the product's
    // constructor has cleared it.
    EXPECT_EQ(p->Aliquota()->Tipo(), TTipoAliquotaComercial::alIsentoICMS);
    EXPECT_EQ(p->Desconto()->Tipo(), TTipoValorComercial::tvValor);
    EXPECT_EQ(p->Arredondamento(), TTipoArredondamentoComercial::taTruncar);
    EXPECT_EQ(p->Producao(), TTipoProducaoComercial::tpTerceiro);

    p->SetDescricao(QStringLiteral("Pão de Açúcar ÃÕÑ"));
    EXPECT_EQ(p->Descricao(), QStringLiteral("Pao de Acucar AON"));
    p->SetUnidade(QStringLiteral("  UNID "));
    EXPECT_EQ(p->Unidade(), QStringLiteral("UN"));
    p->SetUnidade(QStringLiteral("KG"));
    EXPECT_EQ(p->Unidade(), QStringLiteral("KG"));
    p->SetQuantidade(M("1.2349"));
    EXPECT_EQ(p->Quantidade(), M("1.234"));
}

TEST(ComercialModelos, TotalDoProdutoComArredondamentoOuTruncamento) {
    auto p = CriarProdutoComercial();
    p->SetValorUnitario(M("3.333"));
    p->SetQuantidade(M("3"));
    // The gross is 9.999, so the default cut gives 9.99 and rounding the same product gives 10.00.
    EXPECT_EQ(p->ValorTotalProduto(), M("9.99"));
    p->SetArredondamento(TTipoArredondamentoComercial::taArredondar);
    EXPECT_EQ(p->ValorTotalProduto(), M("10.00"));

    auto q = CriarProdutoComercial();
    q->SetQuantidade(M("2"));
    q->SetValorUnitario(M("5"));
    q->Desconto()->SetTipo(TTipoValorComercial::tvPercentual);
    q->Desconto()->SetValor(M("10"));
    // 10 % of 2 x 5.
    EXPECT_EQ(q->ValorDesconto(), M("1.00"));
    EXPECT_EQ(q->ValorTotalProduto(), M("9.00"));
    q->Desconto()->SetTipo(TTipoValorComercial::tvValor);
    q->Desconto()->SetValor(M("1.50"));
    EXPECT_EQ(q->ValorDesconto(), M("1.50"));
    // Raising the quantity shows that a fixed amount stays at 1.50, where a percentage would have
    // grown with the gross.
    q->SetQuantidade(M("7"));
    EXPECT_EQ(q->ValorDesconto(), M("1.50"));

    // 7 % of 3 x 3.333 = 0.69993: exact, then rounded once at the end.
    auto r = CriarProdutoComercial();
    r->SetQuantidade(M("3"));
    r->SetValorUnitario(M("3.333"));
    r->SetArredondamento(TTipoArredondamentoComercial::taArredondar);
    r->Acrescimo()->SetTipo(TTipoValorComercial::tvPercentual);
    r->Acrescimo()->SetValor(M("7"));
    // The surcharge shown by itself has four decimals, while the total below still uses all of
    // 0.69993.
    EXPECT_EQ(r->ValorAcrescimo(), M("0.6999"));
    EXPECT_EQ(r->ValorTotalProduto(), M("10.70"));  // 10.69893
    r->SetArredondamento(TTipoArredondamentoComercial::taTruncar);
    EXPECT_EQ(r->ValorTotalProduto(), M("10.69"));
}

TEST(ComercialModelos, CodigosDeAliquota) {
    using A = TTipoAliquotaComercial;
    // Listed in the enum's numeric order, since the loop turns each position into a type. This
    // ties the array in TipoToStr to the enum, and the second check proves that each code can be
    // read back.
    const QStringList textos{"T ", "S ", "II", "FF", "NN", "SI", "SF", "SN"};
    for (int i = 0; i < textos.size(); ++i) {
        EXPECT_EQ(TipoToStr(A(i)), textos[i]);
        EXPECT_EQ(StrToTipo(textos[i]), A(i)) << i;
    }
    EXPECT_EQ(StrToTipo("ff"), A::alSubstituicaoICMS);
    // The leading blank is expected in the message, which quotes the text before trimming.
    EXPECT_RECUSA((void)StrToTipo(" X"), EModeloComercial, "Situação tributária desconhecida \" X\"");

    auto a = CriarAliquotaComercial();
    a->SetTipo(A::alTributado);
    a->SetIndice(1);
    a->SetAliquota(M("18"));
    a->SetValorBase(M("10.25"));
    EXPECT_EQ(a->AliquotaToStr(), QStringLiteral("18.00T"));
    EXPECT_EQ(a->GetCodigoTotalizador(), QStringLiteral("01T1800"));
    EXPECT_EQ(a->ValorImpostoAliquota(), M("1.84"));  // 1.845 -> ABNT to the even cent
    // The expected text is built from the same default locale, so the check holds whichever
    // decimal separator the machine uses.
    EXPECT_EQ(a->GetDescricaoAliquota(), QStringLiteral("T") + QLocale().toString(18) + QLocale().decimalPoint() +
                                             QStringLiteral("00"));
    a->SetTipo(A::alServico);
    a->SetAliquota(M("2.5"));
    EXPECT_EQ(a->AliquotaToStr(), QStringLiteral("2.50S"));
    // 2.5 becomes 250 hundredths and is padded to four digits.
    EXPECT_EQ(a->GetCodigoTotalizador(), QStringLiteral("01S0250"));
    a->SetTipo(A::alSubstituicaoISSQN);
    a->SetIndice(3);
    EXPECT_EQ(a->GetCodigoTotalizador(), QStringLiteral("FS3"));
    EXPECT_EQ(a->AliquotaToStr(), QStringLiteral("SF"));
    // The rate of 2.5 and the base of 10.25 are still set here; the type alone makes the tax zero.
    EXPECT_TRUE(a->ValorImpostoAliquota().IsZero());
    a->SetTipo(A::alIsentoICMS);
    EXPECT_EQ(a->GetCodigoTotalizador(), QStringLiteral("I3"));

    EXPECT_EQ(StrToArredondamento("a"), TTipoArredondamentoComercial::taArredondar);
    EXPECT_EQ(ArredondamentoToStr(TTipoArredondamentoComercial::taTruncar), QStringLiteral("T"));
    EXPECT_RECUSA((void)StrToArredondamento("X"), EModeloComercial,
                  "Tipo de arredondamento desconhecido \"X\", escolha \"A\" ou \"T\"");
    EXPECT_EQ(StrToProducao("p"), TTipoProducaoComercial::tpProprio);
    EXPECT_RECUSA((void)StrToProducao("Q"), EModeloComercial,
                  "Tipo de produção desconhecido \"Q\", escolha \"P\" ou \"T\"");
}

TEST(ComercialModelos, OperadorClienteEContas) {
    auto o = CriarOperadorComercial();
    EXPECT_EQ(o->GetDescricaoCompleta(), QString());
    o->SetCodigo(7);
    o->SetNome("ANA");
    EXPECT_EQ(o->GetDescricaoCompleta(), QStringLiteral("007 ANA"));
    // Three digits is a minimum width, so a longer code is shown whole.
    o->SetCodigo(1234);
    o->SetNome("JOAO");
    EXPECT_EQ(o->GetDescricaoCompleta(), QStringLiteral("1234 JOAO"));

    auto c = CriarClienteComercial();
    c->SetSituacao("liberado é");
    EXPECT_EQ(c->Situacao(), QStringLiteral("LIBERADO É"));
    c->SetCEP("88000-000");
    // Even when the postal code is the only part, the text keeps its leading blank.
    EXPECT_EQ(c->GetEnderecoCompleto(), QStringLiteral(" CEP: 88000-000"));
    c->SetEndereco("Rua A, 10");
    // A district of blanks must be skipped without leaving extra spaces between street and city.
    c->SetBairro("  ");
    c->SetCidade("Itajaí");
    EXPECT_EQ(c->GetEnderecoCompleto(), QStringLiteral(" Rua A, 10 Itajaí CEP: 88000-000"));
    c->SetCodigo(5);
    c->Clear();
    EXPECT_EQ(c->Codigo(), -1);
    EXPECT_EQ(c->GetEnderecoCompleto(), QString());
    // The status set at the start outlives Clear, unlike the address parts.
    EXPECT_EQ(c->Situacao(), QStringLiteral("LIBERADO É"));

    auto r = CriarRestauranteComercial();
    r->SetMesa(4);
    r->SetImprimir(true);
    r->Clear();
    EXPECT_EQ(r->Mesa(), 0);
    EXPECT_FALSE(r->Imprimir());

    auto v = CriarDescontoComercial();
    // Set explicitly to an amount, so the percentage found afterwards can only come from Clear.
    v->SetTipo(TTipoValorComercial::tvValor);
    v->SetFixar(true);
    v->Clear();
    EXPECT_EQ(v->Tipo(), TTipoValorComercial::tvPercentual);
    EXPECT_FALSE(v->Fixar());
}
