// The typed line: quantity and code, the key filter, the label test, the
// description terms and the classification of the products a code matches.
#include <gtest/gtest.h>

#include "sale/CriterioBuscaProduto.h"
#include "sale/TextoValores.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::PDV::Vendas;

namespace {

// The locale decides how a typed quantity is read: the comma is the decimal sign here, so
// "2,5*789" gives 2.5 while "2.5*789" falls back to quantity 1.
const QLocale Brasil(QLocale::Portuguese, QLocale::Brazil);

Currency Q(const char* t) { return Currency::Parse(QString::fromLatin1(t)); }

TEST(CriterioBuscaProduto, DecomporQuantidade) {
    const struct {
        const char* Linha;
        const char* Codigo;
        const char* Quantidade;
    } Casos[] = {
        {"2,5*789", "789", "2.5"},       {"x*789", "789", "1"},   {"789", "789", "1"},
        {"  3*789 ", "789", "3"},        {"3* 789", " 789", "3"}, {"*789", "789", "1"},
        {"1,23455*7", "7", "1.2346"},     // a fifth decimal rounds half to even
        {"1,23445*7", "7", "1.2344"},     {"2.5*789", "789", "1"},  // the decimal sign is the format's
        {"3*78*9", "78*9", "3"},
    };
    // The first asterisk splits the line, so "3*78*9" keeps "78*9" as its code. Blanks around the
    // whole line go away, but one right after the asterisk stays in the code: "3* 789" gives "
    // 789". A quantity that is empty or unreadable becomes 1 and is not refused.
    for (const auto& c : Casos) {
        const TDecomposicaoQuantidade d = DecomporQuantidade(QString::fromLatin1(c.Linha), Brasil);
        EXPECT_EQ(d.Codigo, QString::fromLatin1(c.Codigo)) << c.Linha;
        EXPECT_EQ(d.Quantidade, Q(c.Quantidade)) << c.Linha;
    }
    EXPECT_EQ(NumeroSeInteiro("00123"), 123);
    // One above the largest 32-bit integer. Overflow, empty text and letters share the answer -1,
    // so a caller must not use -1 as a product number.
    EXPECT_EQ(NumeroSeInteiro("2147483648"), -1);
    EXPECT_EQ(NumeroSeInteiro(""), -1);
    EXPECT_EQ(NumeroSeInteiro("12a"), -1);
    // Empty text holds no non-digit, yet NumeroSeInteiro still refuses it. The two checks are not
    // interchangeable for an empty line.
    EXPECT_FALSE(ContemNaoDigito(""));
}

TEST(CriterioBuscaProduto, FiltroDeTeclas) {
    const struct {
        const char* Linha;
        char Tecla;
        bool Resultado;
        char Depois;  // 0: swallowed
    } Casos[] = {
        {"ARROZ", '.', false, '.'}, {"ARROZ", '+', false, '+'}, {"3*ARR", '/', false, '/'},
        {"2", '.', true, ','},      {"2", ',', true, ','},      {"2,5", ',', true, 0},
        {"2,5", '.', true, 0},      {"2*", '*', true, 0},       {"2", '*', true, '*'},
        {"", '+', true, '+'},       {"789", '-', true, '-'},    {"arroz", 'a', true, 'a'},
    };
    // The key goes in by reference and may be rewritten, so each case starts from a fresh copy.
    // The result and the key are separate answers: a second decimal sign in "2,5" returns true and
    // leaves character 0, while an operator typed after letters returns false with the key
    // untouched.
    for (const auto& c : Casos) {
        QChar tecla = QChar(c.Tecla);
        EXPECT_EQ(FiltrarTeclaDigitacao(QString::fromLatin1(c.Linha), Brasil, tecla), c.Resultado) << c.Linha;
        EXPECT_EQ(tecla, QChar(c.Depois)) << c.Linha << " " << c.Tecla;
    }
}

TEST(CriterioBuscaProduto, EtiquetaDeBalanca) {
    // Records the codes looked up, so the test can check the cost of a refusal as well as its
    // answer.
    QStringList consultados;
    const auto cadastrado = [&](const QString& codigo) {
        consultados << codigo;
        // This registered code also has 13 digits and starts with 2, so the lookup alone can tell
        // it apart from a scale label.
        return codigo == u"2000000000008";
    };
    const auto prefixo = [] { return QStringLiteral("2"); };
    EXPECT_TRUE(EtiquetaBalancaDigitada("2012300045601", cadastrado, prefixo));
    EXPECT_FALSE(EtiquetaBalancaDigitada("2000000000008", cadastrado, prefixo));  // a registered EAN
    EXPECT_FALSE(EtiquetaBalancaDigitada("201230004560", cadastrado, prefixo));   // 12 characters
    EXPECT_FALSE(EtiquetaBalancaDigitada("7891234567895", cadastrado, prefixo));  // another prefix
    EXPECT_FALSE(EtiquetaBalancaDigitada("1*201230004560", cadastrado, prefixo));
    // Thirteen characters with the right prefix, but the comma rules it out before the lookup.
    EXPECT_FALSE(EtiquetaBalancaDigitada("2012300045,01", cadastrado, prefixo));
    // Only a line that could be a label costs a query.
    EXPECT_EQ(consultados, QStringList({"2012300045601", "2000000000008"}));
}

TEST(CriterioBuscaProduto, TermosEResultadoDaBuscaPorDescricao) {
    // A term needs three characters, counted after the quantity and the outer blanks are removed:
    // "3* ar" leaves "ar" and gives no search. A line of digits gives none either, being a code.
    EXPECT_EQ(TermoBuscaDescricao("arr", Brasil), "arr");
    EXPECT_EQ(TermoBuscaDescricao("ar", Brasil), "");
    EXPECT_EQ(TermoBuscaDescricao("7891234", Brasil), "");
    EXPECT_EQ(TermoBuscaDescricao("3*arr ", Brasil), "arr");
    EXPECT_EQ(TermoBuscaDescricao("3* ar", Brasil), "");
    // The term survives with the first flag true and the second false; the other two combinations
    // tried give an empty term.
    EXPECT_EQ(TermoBuscaDescricaoAtivo("arroz", Brasil, true, true), "");
    EXPECT_EQ(TermoBuscaDescricaoAtivo("arroz", Brasil, false, false), "");
    EXPECT_EQ(TermoBuscaDescricaoAtivo("arroz", Brasil, true, false), "arroz");

    // 1 means the result belongs to the current term, ignoring case; 2 means the term has changed
    // since; 0 means there is no current term or the flag is off.
    EXPECT_EQ(SituacaoResultadoBusca("arr", "ARR", true), 1);
    EXPECT_EQ(SituacaoResultadoBusca("arr", "arro", true), 2);
    EXPECT_EQ(SituacaoResultadoBusca("arr", "", true), 0);
    EXPECT_EQ(SituacaoResultadoBusca("arr", "arr", false), 0);

    // The selection stops at both ends and does not wrap. From -1, nothing selected, moving up
    // enters at the last row and moving down at the first; an empty list stays at -1.
    EXPECT_EQ(MoverSelecaoSugestao(0, 5, false), 0);
    EXPECT_EQ(MoverSelecaoSugestao(4, 5, true), 4);
    EXPECT_EQ(MoverSelecaoSugestao(-1, 5, false), 4);
    EXPECT_EQ(MoverSelecaoSugestao(-1, 5, true), 0);
    EXPECT_EQ(MoverSelecaoSugestao(2, 5, true), 3);
    EXPECT_EQ(MoverSelecaoSugestao(0, 0, true), -1);

    const QList<TProdutoSugestaoDigitacao> s{{10, "ARROZ", {}}, {25, "ARROZ INTEGRAL", {}}};
    // Index 1 is the product with ID 25. It replaces the typed term and the "3*" before it is
    // kept.
    EXPECT_EQ(LinhaComSugestao("3*arr", s, 1, true), "3*25");
    EXPECT_EQ(LinhaComSugestao("arr", s, 0, true), "10");
    EXPECT_EQ(LinhaComSugestao("arr", s, 0, false), "arr");
    // Two suggestions end at index 1, so index 2 leaves the line as typed.
    EXPECT_EQ(LinhaComSugestao("arr", s, 2, true), "arr");
    EXPECT_EQ(MarcarCodigoExato(" 789 ", true), "~CODIGO_EXATO~789");
    EXPECT_EQ(MarcarCodigoExato(" 789 ", false), "789");
    // Blank text stays empty even when marking is asked for, so a marker without a code is not
    // produced.
    EXPECT_EQ(MarcarCodigoExato("  ", true), "");
}

TEST(CriterioBuscaProduto, CandidatosDoCodigo) {
    using L = QList<TCandidatoCodigoProduto>;
    const struct {
        L Candidatos;
        int Resultado;
        int32_t ID;
    } Casos[] = {
        {{}, rcNaoEncontrado, 0},
        {{{"10", true}, {"20", false}}, rcPorEAN, 10},  // EAN wins over a reference
        {{{"10", true}, {"10", true}}, rcPorEAN, 10},
        {{{"10", true}, {"11", true}}, rcAmbiguo, 0},
        {{{"20", false}, {"30", false}}, rcAmbiguo, 0},
        {{{"20", false}, {"20", false}}, rcPorID, 20},  // reference and code of one product
    };
    for (const auto& c : Casos) {
        int32_t id = 0;
        EXPECT_EQ(ClassificarCandidatos(c.Candidatos, id), c.Resultado);
        // The ID has no defined value for an ambiguous result, so it is not compared there.
        if (c.Resultado != rcAmbiguo) {
            EXPECT_EQ(id, c.ID);
        }
    }

    const auto consultar = [](const QString& codigo, int32_t id) {
        // The lookup receives the code both as text and as a number; for "REF" the number is -1.
        EXPECT_EQ(id, NumeroSeInteiro(codigo));
        return L{{"20", false}, {"30", false}};
    };
    bool cancelado = false;
    int32_t id = -5;
    // With two candidates and no chooser, the search counts as cancelled and finds nothing.
    EXPECT_EQ(ResolverCandidatosCodigo("REF", consultar, {}, cancelado, id), rcNaoEncontrado);
    EXPECT_TRUE(cancelado);
    QString perguntado;
    const auto escolher30 = [&](const QString& codigo, QString& escolhido) {
        perguntado = codigo;
        escolhido = "30";
        return true;
    };
    EXPECT_EQ(ResolverCandidatosCodigo("REF", consultar, escolher30, cancelado, id), rcPorID);
    // The flag was left true by the call before, so this proves that each resolution sets it
    // again.
    EXPECT_FALSE(cancelado);
    EXPECT_EQ(id, 30);
    EXPECT_EQ(perguntado, "REF");
    const auto escolherTexto = [](const QString&, QString& escolhido) {
        escolhido = "X";
        return true;
    };
    // A chosen text that is not a number also finds nothing, but the operator did answer, so it is
    // not reported as cancelled.
    EXPECT_EQ(ResolverCandidatosCodigo("REF", consultar, escolherTexto, cancelado, id), rcNaoEncontrado);
    EXPECT_FALSE(cancelado);
}

TEST(TextoValores, MascarasDasTelas) {
    const struct {
        const char* Valor;
        int Min, Max;
        bool Milhar;
        const char* Texto;
    } Casos[] = {
        {"1234.5", 2, 2, true, "1.234,50"}, {"0.005", 2, 2, true, "0,01"},  // half away from zero
        {"-0.004", 2, 2, true, "0,00"},     {"-1234567.125", 2, 2, true, "-1.234.567,13"},
        {"1.5", 3, 3, true, "1,500"},       {"3", 0, 4, true, "3"},
        {"2.125", 0, 4, false, "2,125"},    {"1000", 0, 4, true, "1.000"},
    };
    // A value that rounds to zero loses its minus sign: -0.004 prints "0,00". With a minimum of 0
    // decimals, trailing zeros are dropped, so 3 prints "3" and 2.125 prints "2,125".
    for (const auto& c : Casos)
        EXPECT_EQ(FormatarNumero(Q(c.Valor), c.Min, c.Max, c.Milhar, Brasil), QString::fromLatin1(c.Texto)) << c.Valor;
    EXPECT_EQ(FormatarMoeda(Q("1234.5"), Brasil), "R$ 1.234,50");
    // The minus sign goes before the currency symbol, not next to the digits.
    EXPECT_EQ(FormatarMoeda(Q("-5"), Brasil), "-R$ 5,00");
}

} // namespace
