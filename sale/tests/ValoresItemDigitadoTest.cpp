// Checks and values of a typed item, the product row's readers and the
// exact quotient behind weighed goods.
#include <gtest/gtest.h>

#include "foundation/commercial/ComercialModelos.h"
#include "sale/ProdutoCadastro.h"
#include "sale/Valores.h"
#include "sale/ValoresItemDigitado.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

namespace {

// Builds amounts from text, so a value such as 0.1235 is exact and never passes through a binary
// floating-point number.
Currency Q(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

// The expected messages contain amounts such as "10,00", so the tests depend on the default
// locale. It is process-wide state, set before each test and restored after it.
class ValoresItemDigitadoTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A default-constructed QLocale copies the current default, so this must happen before
        // setDefault.
        FAntes = QLocale();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override { QLocale::setDefault(FAntes); }
    QLocale FAntes;
};

TEST_F(ValoresItemDigitadoTest, LeituraDaBalanca) {
    const QLocale br;
    // With a positive weight the second callback, which supplies the failure code, is not needed
    // and may be empty.
    EXPECT_EQ(PrefixoPesoBalanca([] { return 1.25; }, {}, br), "1,25*");
    const struct {
        double Codigo;
        const char* Texto;
    } Falhas[] = {
        {0, "TimeOut!\r\nColoque o produto sobre a Balança!"},
        {-1, "Peso Instavel! \r\nTente Nova Leitura"},
        {-2, "Peso Negativo!"},
        {-9, "Peso não pode ser lido!\r\nTente Nova Leitura"},
        {-10, "Sobrepeso!"},
        {-3.5, "Erro desconhecido: -3,5"},
    };
    // A weight of 0 means the reading failed, and the code then selects the message. Codes outside
    // the known ones are shown as they are, with a decimal comma.
    for (const auto& f : Falhas)
        EXPECT_RECUSA((void)PrefixoPesoBalanca([] { return 0.0; }, [&] { return f.Codigo; }, br), Kestro::Exception,
                      f.Texto);
}

TEST_F(ValoresItemDigitadoTest, QuantidadeDigitada) {
    // A typed quantity other than 1 wins over the quantity in the fourth argument. When it is 1,
    // as in the next line, that argument decides and gives 2.
    EXPECT_EQ(ValidarQuantidadeDigitada(6, false, false, Q("2"), true), Q("6"));
    EXPECT_EQ(ValidarQuantidadeDigitada(1, false, false, Q("2"), true), Q("2"));
    // The last argument forbids fractions: 1.5 passes here with false and is refused below with
    // true.
    EXPECT_EQ(ValidarQuantidadeDigitada(1, false, false, Q("1.5"), false), Q("1.5"));
    // A piece-count product whose label field counts thousandths.
    EXPECT_EQ(ValidarQuantidadeDigitada(1, true, true, Q("0.005"), true), Q("5"));
    EXPECT_RECUSA((void)ValidarQuantidadeDigitada(1, false, false, Q("1.5"), true), EVenda,
                  "O produto não permite a venda fracionada.");
    // Zero is refused as not positive even where whole quantities are required, so the message is
    // about the amount and not about fractions.
    EXPECT_RECUSA((void)ValidarQuantidadeDigitada(1, false, false, Q("0"), true), EVenda,
                  "A quantidade vendida dever ser maior que 0(zero).");
    EXPECT_RECUSA((void)ValidarQuantidadeDigitada(1, false, false, Q("-2"), false), EVenda,
                  "A quantidade vendida dever ser maior que 0(zero).");
}

TEST_F(ValoresItemDigitadoTest, RecusasDoItem) {
    EXPECT_RECUSA(ValidarProdutoAtivo("N", "ARROZ", "10"), EVenda,
                  "Produto 10 ARROZ está INATIVO. Selecione outro produto ou peça ao responsável para conferir o "
                  "cadastro na retaguarda e atualizar a carga.");
    EXPECT_NO_THROW(ValidarProdutoAtivo("S", "ARROZ", "10"));
    // A discount equal to the item total is refused too; 9.99 on 10 is the closest accepted value
    // in cents.
    EXPECT_RECUSA(ValidarDescontoItem(Q("10"), Q("10")), EVenda,
                  "Valor do desconto \"10,00\" deve ser menor que o valor total da mercadoria \"10,00\".");
    EXPECT_NO_THROW(ValidarDescontoItem(Q("9.99"), Q("10")));
    // The stock is supplied by a callback. 2 requested against 1.5 available is refused, and the
    // message gives both amounts.
    EXPECT_RECUSA(ValidarEstoqueItem("10", "ARROZ", true, [] { return Q("1.5"); }, Q("2")), EVenda,
                  "Estoque insuficiente para 10 - ARROZ. Quantidade solicitada 2, disponível 1,5. Reduza a "
                  "quantidade ou confira o estoque na retaguarda.");
    // With the third argument false the stock is not enforced, so even a stock of 0 lets the item
    // through.
    EXPECT_NO_THROW(ValidarEstoqueItem("10", "ARROZ", false, [] { return Q("0"); }, Q("2")));
    EXPECT_RECUSA(ValidarPrecoItem("10", "ARROZ", Q("0")), EVenda,
                  "O produto 10 ARROZ está sem valor de venda válido (R$ 0,00). Confira o preço de venda no cadastro "
                  "da retaguarda e atualize a carga do PDV.");
    // With no id or description the message leaves them out instead of showing empty gaps.
    EXPECT_RECUSA(ValidarPrecoItem("", "", Q("0")), EVenda,
                  "O produto está sem valor de venda válido (R$ 0,00). Confira o preço de venda no cadastro da "
                  "retaguarda e atualize a carga do PDV.");
    // The kinds arrive padded with a space, so "S " must be recognised as a service; the message
    // repeats the text with its padding.
    EXPECT_RECUSA(ValidarItemServico("S ", "10", "CORTE", "S ", "5"), Kestro::Exception,
                  "O registro de SERVIÇOS não é permitido para o documento fiscal utilizado!\r\nProduto: 10 - "
                  "CORTE\r\nTributação: S \r\nAlíquota: 5");
    EXPECT_NO_THROW(ValidarItemServico("T ", "10", "ARROZ", "T ", "18"));
}

TEST_F(ValoresItemDigitadoTest, GradeEValoresDoItem) {
    TEntradaValoresItem e;
    e.IDProduto = "40";
    e.Descricao = "CAMISA";
    e.Quantidade = Q("2");
    // The catalogue price comes through a callback, and is used as long as no price is given in
    // ValorUnitarioInformado.
    e.ValorUnitarioProduto = [] { return Q("10"); };
    TValoresItemDigitado v = ResolverValoresItemDigitado(e);
    EXPECT_EQ(v.Quantidade, Q("2"));
    EXPECT_EQ(v.Unitario, Q("10"));
    EXPECT_TRUE(v.Grade.isEmpty());

    e.ValorUnitarioInformado = Q("7.5");
    EXPECT_EQ(ResolverValoresItemDigitado(e).Unitario, Q("7.5"));

    e.PossuiGrade = true;
    // The selection replaces the typed quantity of 2: the grid holds 2 + 1, so the item is sold
    // with 3.
    e.SelecionarGrade = [](TSelecaoGradeItemDigitado& s) {
        s.Quantidade = Q("3");
        s.Grade = {{401, Q("2")}, {402, Q("1")}};
    };
    v = ResolverValoresItemDigitado(e);
    EXPECT_EQ(v.Quantidade, Q("3"));
    EXPECT_EQ(v.Grade, (QList<TGradeItemVenda>{{401, Q("2")}, {402, Q("1")}}));
    // Leaving the selection untouched must not fall back to the typed quantity, since the sale
    // would then not know which variants were sold.
    e.SelecionarGrade = [](TSelecaoGradeItemDigitado&) {};  // the dialog was left without a grid
    EXPECT_RECUSA((void)ResolverValoresItemDigitado(e), EVenda,
                  "Produto possui grade, para continuar informe a quantidade de cada item que deseja vender na grade.");
}

TEST_F(ValoresItemDigitadoTest, EtiquetaDeProdutoPesado) {
    TEntradaValoresItem e;
    e.IDProduto = "123";
    e.Descricao = "QUEIJO";
    e.EtiquetaBalanca = true;
    e.VendaPorUnidade = false;
    e.Quantidade = Q("1");
    e.ValorUnitarioInformado = Q("99");  // a forced price does not apply to labels
    e.ValorUnitarioProduto = [] { return Q("24.69"); };
    // The label carries a total and not a weight, so the quantity is found by division: 123.45 /
    // 24.69 = 5. It replaces the quantity of 1 set above.
    e.ValorEtiqueta = [] { return Q("123.45"); };
    TValoresItemDigitado v = ResolverValoresItemDigitado(e);
    EXPECT_EQ(v.Quantidade, Q("5"));
    EXPECT_EQ(v.Unitario, Q("24.69"));
    // The exact quotient is rounded once: 10 / 3 = 3.3333... -> 3.333.
    e.ValorUnitarioProduto = [] { return Q("3"); };
    e.ValorEtiqueta = [] { return Q("10"); };
    EXPECT_EQ(ResolverValoresItemDigitado(e).Quantidade, Q("3.333"));
    // No total on the label: the typed (decoded) quantity stays.
    e.ValorEtiqueta = [] { return Q("0"); };
    EXPECT_EQ(ResolverValoresItemDigitado(e).Quantidade, Q("1"));
    // Without a price the label's total cannot be divided: the price refusal.
    e.ValorUnitarioProduto = [] { return Q("0"); };
    e.ValorEtiqueta = [] { return Q("45.60"); };
    EXPECT_RECUSA((void)ResolverValoresItemDigitado(e), EVenda,
                  "O produto 123 QUEIJO está sem valor de venda válido (R$ 0,00). Confira o preço de venda no cadastro "
                  "da retaguarda e atualize a carga do PDV.");
    // A product sold by unit keeps the label's quantity and the catalogue price.
    e.VendaPorUnidade = true;
    e.Quantidade = Q("5");
    e.ValorUnitarioProduto = [] { return Q("2"); };
    // ValorEtiqueta still returns 45.60 here. Dividing it by the price of 2 would give 22.8, so
    // the result of 5 shows that the label total is ignored.
    v = ResolverValoresItemDigitado(e);
    EXPECT_EQ(v.Quantidade, Q("5"));
    EXPECT_EQ(v.Unitario, Q("2"));
}

TEST_F(ValoresItemDigitadoTest, QuocienteArredondadoUmaVez) {
    // Half to even at the last kept decimal, from the exact quotient.
    EXPECT_EQ(QuocienteArredondado(Q("0.1235"), Q("1"), 3), Q("0.124"));
    // Both inputs lie exactly halfway: 0.1235 goes up to the even 4, while 0.1225 stays at the
    // even 2.
    EXPECT_EQ(QuocienteArredondado(Q("0.1225"), Q("1"), 3), Q("0.122"));
    EXPECT_EQ(QuocienteArredondado(Q("1"), Q("8"), 2), Q("0.12"));  // 0.125
    EXPECT_EQ(QuocienteArredondado(Q("3"), Q("8"), 2), Q("0.38"));  // 0.375
    // 0.12349999 would become 0.1235 at four decimals and then 0.124.
    EXPECT_EQ(QuocienteArredondado(Q("0.9999"), Q("8.0972"), 3), Q("0.123"));
    // Quantities keep three decimals under the same rule: 4.5605 is halfway and 4.560 already ends
    // in an even digit.
    EXPECT_EQ(ArredondarQuantidade(Q("4.5605")), Q("4.560"));
    // A zero divisor raises the value error of the sale module, so a missing price cannot turn
    // into a quantity.
    EXPECT_THROW((void)QuocienteArredondado(Q("1"), Q("0"), 2), EValorVenda);
}

// Follows one catalogue row into the commercial product: unit flags and tax rate are read first,
// then three calls fill the product in.
TEST_F(ValoresItemDigitadoTest, LinhaDoProduto) {
    TProdutoCadastro p;
    p.IDProduto = 10;
    p.Ativo = "S";
    p.Descricao = "AÇÚCAR";
    p.Unidade = " KG ";
    p.Departamento = "3";
    p.CFOP = 5102;
    p.Pesado = "S";
    p.Balanca = "S";
    p.Multiplicador = 1;
    p.Utiliza3Decimais = "S";
    p.TipoProducao = "T";
    p.ImprimeCopa = "N";
    p.ImprimeCozinha = "S";
    p.AliquotaTipo = "T ";
    p.AliquotaValor = Q("18.5");
    // Pesado is "S", so the product is sold by weight.
    EXPECT_FALSE(VendaPorUnidade(p));
    const TUnidadeVendaProduto u = LerUnidadeVendaProduto(p);
    EXPECT_FALSE(u.VendaPorUnidade);
    EXPECT_TRUE(u.Balanca);
    const TAliquotaCadastroProduto a = AliquotaCadastroProduto(p);
    // The text form follows the locale set by the fixture, hence the comma, while the numeric rate
    // stays 18.5.
    EXPECT_EQ(a.ValorTexto, "18,5");

    auto produto = PDV::Comercial::CriarProdutoComercial();
    PreencherIdentificacaoProduto(p, *produto);
    PreencherComplementoProduto(p, *produto);
    DefinirAliquotaProduto(a, *produto);
    EXPECT_EQ(produto->Codigo(), "10");
    // The description loses its accents and cedilla on the way, and the unit below loses its
    // surrounding spaces.
    EXPECT_EQ(produto->Descricao(), "ACUCAR");
    EXPECT_EQ(produto->Unidade(), "KG");
    EXPECT_EQ(produto->Departamento(), 3);
    EXPECT_TRUE(produto->TresDecimais());
    EXPECT_TRUE(produto->ImprimeCozinha());
    EXPECT_FALSE(produto->ImprimeCopa());
    EXPECT_EQ(produto->Producao(), PDV::Comercial::TTipoProducaoComercial::tpTerceiro);
    EXPECT_EQ(produto->Aliquota()->Aliquota(), Q("18.5"));
    // The rate of 18 is given and still discarded: the kind decides, so 18.5 from the previous
    // call becomes 0.
    DefinirAliquotaProduto({"FF", Q("18"), "18"}, *produto);  // kinds past the second carry no rate
    EXPECT_EQ(produto->Aliquota()->Aliquota(), Q("0"));

    // An empty optional means the lookup found no row; the typed code is passed along so the
    // message can show it.
    EXPECT_RECUSA((void)ExigirProdutoEncontrado(std::nullopt, "789"), EVenda,
                  "Código de produto \"789\" digitado não cadastrado.");
}

} // namespace
