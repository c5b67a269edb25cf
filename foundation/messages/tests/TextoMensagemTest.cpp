/*
 * Pins down how a message is split into description, guidance and details, and how the waiting
 * text estimates the time left. Both functions are checked by their return values alone, without a
 * window fixture.
 */
#include <gtest/gtest.h>

#include "foundation/messages/TextoMensagem.h"

using namespace Kestro::Mensagens;

TEST(TextoMensagem, DescricaoOrientacaoEDetalhes) {
    // The blank line is dropped and <br> counts as a line break, so three text lines fill the
    // three fields in order. The details keep their "Detalhes:" prefix.
    const TTextoMensagem t = DividirTextoMensagem(
        QStringLiteral("Primeira linha\r\n\r\nSegunda linha\r\nTerceira linha<br>Detalhes: motivo da falha"));
    EXPECT_EQ(t.Descricao, QStringLiteral("Primeira linha"));
    EXPECT_EQ(t.TituloOrientacao, QStringLiteral("Segunda linha"));
    EXPECT_EQ(t.TextoOrientacao, QStringLiteral("Terceira linha"));
    EXPECT_EQ(t.Detalhes, QStringLiteral("Detalhes: motivo da falha"));
}

TEST(TextoMensagem, DetalhesSoNoInicioDeLinhaOuAposQuebra) {
    struct Caso {
        const char* texto;
        const char* descricao;
        const char* detalhes;
    };
    // In the first row the marker sits in mid-line and splits nothing. The others show trailing
    // spaces trimmed, break tags accepted in any case and heading tags removed.
    const Caso casos[] = {
        {"Sem detalhes aqui: Detalhes: no meio", "Sem detalhes aqui: Detalhes: no meio", ""},
        {"Detalhes: tudo", "", "Detalhes: tudo"},
        {"Falha   \nDetalhes: x", "Falha", "Detalhes: x"},
        {"Falha<BR />Detalhes: y", "Falha", "Detalhes: y"},
        {"<h3>Titulo</h3><br/>texto", "Titulo\ntexto", ""},
    };
    for (const auto& c : casos) {
        const TTextoMensagem t = DividirTextoMensagem(QString::fromUtf8(c.texto));
        EXPECT_EQ(t.Descricao.toStdString(), c.descricao) << c.texto;
        EXPECT_EQ(t.Detalhes.toStdString(), c.detalhes) << c.texto;
    }
}

TEST(TextoMensagem, TempoDaEspera) {
    // Elapsed time is cut to whole seconds before the estimate: 30 s for 25 of 100 leaves 30 * 75
    // / 25 = 90, whereas 30.4 s would give 91.
    EXPECT_EQ(TextoTempoEspera(30400, 25, 100), QStringLiteral("Decorrido 30s - restante estimado 90s"));
    // With nothing done there is no rate to project, and with everything done nothing is left, so
    // both omit the estimate.
    EXPECT_EQ(TextoTempoEspera(30000, 0, 100), QStringLiteral("Decorrido 30s"));
    EXPECT_EQ(TextoTempoEspera(30000, 100, 100), QStringLiteral("Decorrido 30s"));
    EXPECT_EQ(TextoTempoEspera(999, 1, 0), QStringLiteral("Decorrido 0s"));
    // 5 s for 2 of 6: 10 s left; 3 s for 2 of 3: 1.5 -> 2 (halves to even).
    EXPECT_EQ(TextoTempoEspera(5000, 2, 6), QStringLiteral("Decorrido 5s - restante estimado 10s"));
    EXPECT_EQ(TextoTempoEspera(3000, 2, 3), QStringLiteral("Decorrido 3s - restante estimado 2s"));
    // 1 s for 2 of 3 leaves 0.5, which rounds to the even 0; the estimate is still shown.
    EXPECT_EQ(TextoTempoEspera(1000, 2, 3), QStringLiteral("Decorrido 1s - restante estimado 0s"));
}
