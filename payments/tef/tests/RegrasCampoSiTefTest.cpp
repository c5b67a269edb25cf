// The rules a field answer passes before it goes back to CliSiTef, as one
// table: each definition and answer with the message it is refused with,
// or none when it passes unchanged.
#include <gtest/gtest.h>

#include "payments/tef/RegrasCampoSiTef.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::TEF;
using Kestro::EArgumentException;

namespace {

using T = TKacTEFAPITiposEntrada;

// Builds a definition in which zero sizes, zero limits and an empty mask set no restriction, so
// each row of the table states only the rule it exercises.
TKacTEFAPIDefinicaoCampo Campo(T tipo, int minimo = 0, int maximo = 0, const QString& mascara = {},
                               uint32_t valorMinimo = 0, uint32_t valorMaximo = 0, bool oculto = false,
                               const QString& inicial = {}) {
    TKacTEFAPIDefinicaoCampo d;
    d.TipoDeEntrada = tipo;
    d.TamanhoMinimo = minimo;
    d.TamanhoMaximo = maximo;
    d.MascaraDeCaptura = mascara;
    d.ValorMinimo = valorMinimo;
    d.ValorMaximo = valorMaximo;
    d.OcultarDadosDigitados = oculto;
    d.ValorInicial = inicial;
    return d;
}

// One row: a definition, the answer typed for it and the expected refusal.
struct TCaso {
    const char* nome;
    TKacTEFAPIDefinicaoCampo definicao;
    QString resposta;
    const char* recusa; // nullptr: passes unchanged
};

} // namespace

TEST(RegrasCampoSiTef, TabelaDasRegras) {
    const QString real = QStringLiteral("R$ @@@@@@@,@@");
    // Some rows fix the order and the reach of the rules. A read-only "ABC" equal to its initial
    // value still fails a minimum of four, so equality does not excuse the size. A monetary answer
    // uses a point although the mask shows a comma: "24.5" passes and "24,50" does not. Hiding the
    // typed data removes the monetary treatment, and the point in "24.5" is then refused as not
    // being a digit. With a minimum of 10 and a maximum of zero, 100000 passes, because zero sets
    // no upper limit.
    const TCaso casos[] = {
        {"tamanho minimo", Campo(T::tedNumerico, 4), "123", "Confira o tamanho da resposta solicitada pelo TEF."},
        {"zeros a esquerda", Campo(T::tedNumerico, 4), "0012", nullptr},
        {"tamanho maximo", Campo(T::tedTodos, 0, 3), "abcd", "Confira o tamanho da resposta solicitada pelo TEF."},
        {"somente leitura igual", Campo(T::tedApenasLeitura, 0, 0, {}, 0, 0, false, "ABC 12"), "ABC 12", nullptr},
        {"somente leitura alterado", Campo(T::tedApenasLeitura, 0, 0, {}, 0, 0, false, "ABC"), "ABD",
         "Campo TEF somente leitura foi alterado."},
        {"somente leitura curto demais", Campo(T::tedApenasLeitura, 4, 0, {}, 0, 0, false, "ABC"), "ABC",
         "Confira o tamanho da resposta solicitada pelo TEF."},
        {"monetario", Campo(T::tedNumerico, 0, 0, real), "24.5", nullptr},
        {"monetario @,@@", Campo(T::tedTodos, 0, 0, "@@@,@@"), "1234", nullptr},
        {"tres casas", Campo(T::tedNumerico, 0, 0, real), "24.555", "Use ate duas casas decimais no valor TEF."},
        {"virgula", Campo(T::tedNumerico, 0, 0, real), "24,50", "Formato monetario TEF invalido."},
        {"dois pontos", Campo(T::tedNumerico, 0, 0, real), "1.2.3", "Formato monetario TEF invalido."},
        {"monetario vazio", Campo(T::tedNumerico, 0, 0, real), "", "Valor monetario TEF invalido."},
        {"mascarado e verificado por caractere", Campo(T::tedNumerico, 0, 0, real, 0, 0, true), "24.5",
         "Informe somente numeros."},
        {"numerico", Campo(T::tedNumerico), "12a", "Informe somente numeros."},
        {"numerico so 0-9", Campo(T::tedNumerico), QStringLiteral("١٢"), "Informe somente numeros."},
        {"alfabetico com acentos e espacos", Campo(T::tedAlfabetico), QStringLiteral("João da Conceição"), nullptr},
        {"alfabetico com digito", Campo(T::tedAlfabetico), "Joao 2", "Informe somente letras."},
        {"alfanumerico", Campo(T::tedAlfaNum), QStringLiteral("Ação 12"), nullptr},
        {"alfanumerico com hifen", Campo(T::tedAlfaNum), "AB-12", "Informe letras e numeros."},
        {"todos", Campo(T::tedTodos), "#@!? x", nullptr},
        {"intervalo abaixo", Campo(T::tedTodos, 0, 0, {}, 10), "9.99", "Valor fora do intervalo solicitado pelo TEF."},
        {"intervalo ilegivel", Campo(T::tedTodos, 0, 0, {}, 10), "abc", "Valor fora do intervalo solicitado pelo TEF."},
        {"intervalo minimo", Campo(T::tedTodos, 0, 0, {}, 10), "10", nullptr},
        {"intervalo sem maximo", Campo(T::tedTodos, 0, 0, {}, 10), "100000", nullptr},
        {"intervalo acima", Campo(T::tedNumerico, 0, 0, {}, 1, 12), "13",
         "Valor fora do intervalo solicitado pelo TEF."},
        {"intervalo monetario", Campo(T::tedNumerico, 0, 0, real, 0, 100), "100.01",
         "Valor fora do intervalo solicitado pelo TEF."},
    };
    for (const TCaso& c : casos) {
        // Adds the name of the row to a failure, which would otherwise show only the shared line
        // of the loop.
        SCOPED_TRACE(c.nome);
        if (!c.recusa) {
            // The answer must come back exactly as typed: "0012" keeps its zeros and "24.5" is not
            // completed to "24.50".
            EXPECT_EQ(ValidarRespostaCampoTEF(c.definicao, c.resposta), c.resposta);
            continue;
        }
        // The text is compared as well as the type, since the different rules raise the same
        // exception type and only the message tells them apart.
        EXPECT_RECUSA((void)ValidarRespostaCampoTEF(c.definicao, c.resposta), EArgumentException, c.recusa);
    }
}

// A field is monetary when its mask ends in a comma and two places, its type is numeric or free,
// and its data is not hidden. The currency symbol is not needed, and the number of places before
// the comma does not matter.
TEST(RegrasCampoSiTef, CampoMonetario) {
    EXPECT_TRUE(CampoMonetarioSiTef(Campo(T::tedNumerico, 0, 0, "R$ @@@,@@")));
    EXPECT_TRUE(CampoMonetarioSiTef(Campo(T::tedTodos, 0, 0, "@@@@@@@@@,@@")));
    // Without the decimal part the mask describes a plain number.
    EXPECT_FALSE(CampoMonetarioSiTef(Campo(T::tedNumerico, 0, 0, "@@@@")));
    // The same mask as the first case, so only the hidden data makes the difference.
    EXPECT_FALSE(CampoMonetarioSiTef(Campo(T::tedNumerico, 0, 0, "R$ @@@,@@", 0, 0, true)));
    // A read-only field is compared with its initial value, so its mask does not make it monetary.
    EXPECT_FALSE(CampoMonetarioSiTef(Campo(T::tedApenasLeitura, 0, 0, "R$ @@@,@@")));
}
