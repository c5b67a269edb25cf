/*
 * Checks the rules that the sale's data types enforce by themselves, with no store or service
 * involved. Most tests build a valid value, break one thing in a copy and compare the exact
 * refusal text, which also fixes the order of the checks when two rules are broken at once. The
 * last test compares the payment state rules with a full table of from and to states.
 */
#include <gtest/gtest.h>

#include "sale/DadosVenda.h"
#include "testsupport/sale/VendaTesteUtil.h"

using namespace Kestro::PDV::Vendas;
using namespace Kestro::PDV::Vendas::Teste;

TEST(DadosVenda, GradeConfereEntradaPorEntrada) {
    TItemVenda item = Item(QStringLiteral("I1"), "3", "1");
    EXPECT_NO_THROW(item.ValidarGrade());  // no grid: never checked
    EXPECT_EQ(item.IdentidadeGrade(), QString());

    struct Caso { QList<TGradeItemVenda> grade; const char* mensagem; };
    const Caso casos[] = {
        {{{12, M("1.5")}, {14, M("1.4999")}}, "Soma da grade difere da quantidade do item"},
        {{{0, M("3")}}, "Grade do item invalida"},
        {{{12, M("0")}, {12, M("3")}}, "Grade do item invalida"},
        {{{12, M("1")}, {12, M("2")}}, "Grade repetida no item"},
        {{{12, M("-1")}, {14, M("4")}}, "Grade do item invalida"},
    };
    // The item's quantity is 3. The first grid adds up to 2.9999 and fails on the sum, so there is
    // no tolerance. The other four add up to exactly 3 and fail on their entries. In the third,
    // the zero quantity is reported before the repeated 12, so entries are checked before
    // repetition.
    for (const Caso& c : casos) {
        item.Grade = c.grade;
        EXPECT_RECUSA(item.ValidarGrade(), EVenda, c.mensagem);
    }
    // The quantity moves to 3.5 to match the new grid, 1.5 + 2.
    item.Quantidade = M("3.5");
    item.Grade = {{12, M("1.5")}, {14, M("2")}};
    // Every entry ends with a semicolon, the last one included. Changing this format would change
    // the identity of an unchanged grid.
    EXPECT_EQ(item.IdentidadeGrade(), QStringLiteral("12:1.5;14:2;"));
}

TEST(DadosVenda, VinculosComerciais) {
    TVinculosVenda v;
    v.DAV = 10;
    v.DAVsAdicionais = {101, 102};
    // This identity covers the additional numbers alone; the main DAV, 10, is not part of it.
    EXPECT_EQ(v.IdentidadeDAVs(), QStringLiteral("101:102:"));
    EXPECT_EQ(v.TodosDAVs(), (QList<int32_t>{10, 101, 102}));
    // Zero means that there is no main DAV, so it must not show up in the full list.
    v.DAV = 0;
    EXPECT_EQ(v.TodosDAVs(), (QList<int32_t>{101, 102}));

    struct Caso { TVinculosVenda vinculos; const char* mensagem; };
    TVinculosVenda comDAV;
    comDAV.DAV = 10;
    // The base is taken by value, so altering it leaves comDAV valid for the next case.
    const auto com = [](TVinculosVenda base, auto alterar) { alterar(base); return base; };
    const Caso casos[] = {
        {com(comDAV, [](auto& x) { x.DAVsAdicionais = {10}; }), "DAV adicional invalido ou repetido"},
        {com(comDAV, [](auto& x) { x.DAVsAdicionais = {0}; }), "DAV adicional invalido ou repetido"},
        {com(comDAV, [](auto& x) { x.DAVsAdicionais = {11, 11}; }), "DAV adicional repetido"},
        {com(comDAV, [](auto& x) { x.Integracao = QStringLiteral(" A1"); }), "Identificacao externa da venda invalida"},
        {com(comDAV, [](auto& x) { x.Integracao = QString(51, u'X'); }), "Identificacao externa da venda invalida"},
        {com(comDAV, [](auto& x) { x.Vendedor = -1; }), "Vinculos comerciais invalidos"},
        // The external order is checked first.
        {com(comDAV, [](auto& x) { x.PreVenda = -1; x.Integracao = QStringLiteral("A "); }),
         "Identificacao externa da venda invalida"},
    };
    // An additional number equal to the main one gets a different message from two equal
    // additional ones. An outer blank in the external identification is refused, not trimmed, and
    // 51 characters are too many.
    for (const Caso& c : casos) EXPECT_RECUSA(c.vinculos.Validar(), EVenda, c.mensagem);
}

TEST(DadosVenda, IdentidadeDoIntermediador) {
    TIdentidadeIntermediadorPagamento vazio;
    EXPECT_FALSE(vazio.PossuiDados());
    // An identity with no data at all is valid, since the intermediary is optional.
    EXPECT_NO_THROW(vazio.Validar());

    TIdentidadeIntermediadorPagamento so;
    // One filled field is enough to count as data, and from then on the whole identity is
    // required. The code is the first field missed.
    so.Revisao = 1;
    EXPECT_TRUE(so.PossuiDados());
    EXPECT_RECUSA(so.Validar(), EVenda, "Identidade do intermediador: codigo ausente ou invalido");

    TIdentidadeIntermediadorPagamento ok;
    ok.Codigo = QStringLiteral("MKT");
    ok.Nome = QStringLiteral("Marketplace");
    ok.CNPJ = QStringLiteral("12345678000199");
    ok.IdentificacaoEstabelecimento = QStringLiteral("LOJA-1");
    ok.Revisao = 2;
    // The base has to pass unchanged, or the refusals below would not prove which field caused
    // them.
    EXPECT_NO_THROW(ok.Validar());

    const auto com = [&ok](auto alterar) { auto x = ok; alterar(x); return x; };
    struct Caso { TIdentidadeIntermediadorPagamento i; const char* mensagem; };
    const Caso casos[] = {
        {com([](auto& x) { x.Codigo = QString(11, u'C'); }), "Identidade do intermediador: codigo ausente ou invalido"},
        {com([](auto& x) { x.Nome = QStringLiteral("   "); }), "Identidade do intermediador: nome ausente ou invalido"},
        {com([](auto& x) { x.Nome = QStringLiteral("A\tB"); }), "Identidade do intermediador: nome contem caractere de controle"},
        {com([](auto& x) { x.CNPJ = QStringLiteral("123"); }), "Identidade do intermediador: CNPJ ou revisao invalida"},
        {com([](auto& x) { x.Revisao = 0; }), "Identidade do intermediador: CNPJ ou revisao invalida"},
        {com([](auto& x) { x.IdentificacaoEstabelecimento.clear(); }),
         "Identidade do intermediador: identificacao do estabelecimento ausente ou invalido"},
    };
    // A name made of blanks counts as absent, while a tab inside a name has its own message. CNPJ
    // and revision share one message, so it does not tell which of them failed.
    for (const Caso& c : casos) EXPECT_RECUSA(c.i.Validar(), EVenda, c.mensagem);
}

TEST(DadosVenda, ResolverItemDaTela) {
    TDadosVenda d = VendaVazia();
    d.Itens = {Item(QStringLiteral("A"), "1", "1", 10), Item(QStringLiteral("B"), "1", "1", 20)};
    // Positions count from 1, so 2 is the second item. The product number must agree as well.
    EXPECT_EQ(d.ResolverItem(2, 20).ID, QStringLiteral("B"));
    EXPECT_RECUSA((void)d.ResolverItem(0, 10), EVenda, "Item selecionado nao pertence ao historico da venda");
    EXPECT_RECUSA((void)d.ResolverItem(3, 10), EVenda, "Item selecionado nao pertence ao historico da venda");
    // Position 1 exists but holds product 10, not 20. A stale screen is refused instead of acting
    // on the wrong item.
    EXPECT_RECUSA((void)d.ResolverItem(1, 20), EVenda, "Selecao diverge do produto persistido; atualize a tela");
}

TEST(Estados, TabelaDeTransicoesDePagamento) {
    // Rows: from; columns: to, in ordinal order (CRIADO .. CANCELADO).
    const char* tabela[7] = {
        "1100001",  // criado -> processando, cancelado
        "0111100",  // processando -> desconhecido, aprovado, recusado
        "0011111",  // desconhecido -> aprovado, recusado, cancelamento pendente, cancelado
        "0001010",  // aprovado -> cancelamento pendente
        "0000100",  // recusado: none
        "0000011",  // cancelamento pendente -> cancelado
        "0000001",  // cancelado: none
    };
    // The states are cast from their ordinals, so reordering the enumeration breaks this table.
    // The diagonal is all ones: repeating the current state is accepted, even for the final ones.
    for (int de = 0; de < 7; ++de)
        for (int para = 0; para < 7; ++para)
            EXPECT_EQ(TransicaoPagamentoValida(TEstadoPagamento(de), TEstadoPagamento(para)), tabela[de][para] == '1')
                << de << " -> " << para;
    // The message carries ordinals, not names: 4 is refused and 3 is approved.
    EXPECT_RECUSA(ValidarTransicaoPagamento(TEstadoPagamento::epRecusado, TEstadoPagamento::epAprovado),
                  ETransicaoInvalida, "Transicao de pagamento invalida: 4 -> 3");
}
