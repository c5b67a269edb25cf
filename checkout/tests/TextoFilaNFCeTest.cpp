/*
 * Pins the exact wording and formatting the checkout shows: the NFC-e queue texts, the fiscal
 * indicator, decimals, server and printer probes. The queue tests fill one TResumoPendenciaFiscal
 * step by step and compare the whole string, so each assertion depends on the fields set above it
 * and cannot be reordered freely. The indicator and the probe harvest take callbacks, which lets
 * the tests make a source fail or count how often it is asked.
 */
#include <gtest/gtest.h>

#include "checkout/FormatacaoTela.h"
#include "checkout/SondasTelaPrincipal.h"
#include "checkout/TextoFilaNFCe.h"
#include "foundation/core/Excecao.h"

using namespace Kestro::PDV::Fiscal;
using Kestro::Currency;

namespace {

TEST(TextoFilaNFCe, TextoCurtoEDetalhe) {
    // A quantity of -1 stands for a queue that could not be read and wins over the mode text. Zero
    // shows the mode text even while the sending flag is set, and only a positive count gains the
    // "- enviando" suffix.
    EXPECT_EQ(TextoCurtoFilaNFCe(-1, false, QStringLiteral("Modo normal")), QStringLiteral("Sem leitura"));
    EXPECT_EQ(TextoCurtoFilaNFCe(0, true, QStringLiteral("Contingência")), QStringLiteral("Contingência"));
    EXPECT_EQ(TextoCurtoFilaNFCe(3, true, QString()), QStringLiteral("3 pend. - enviando"));
    EXPECT_EQ(TextoCurtoFilaNFCe(3, false, QString()), QStringLiteral("3 pend."));

    // The default locale is process-wide and stays set after this test. The expected day/month
    // dates below are in the Brazilian format.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    TResumoPendenciaFiscal r;
    EXPECT_EQ(DetalheFilaNFCe(r, false, {}), QStringLiteral("Fila NFC-e: sem pendencias"));
    r.UltimaAutorizacao = QDateTime(QDate(2026, 3, 20), QTime(9, 5));
    EXPECT_EQ(DetalheFilaNFCe(r, false, {}),
              QStringLiteral("Fila NFC-e: sem pendencias - ultima autorizacao 20/03 09:05"));
    r.Quantidade = 2;
    EXPECT_EQ(DetalheFilaNFCe(r, true, QStringLiteral("x")), QStringLiteral("Fila NFC-e: processando - 2 pendente(s)"));
    r.ProximaExecucao = QDateTime(QDate(2026, 3, 20), QTime(9, 30));
    r.UltimoErro = QString(200, QLatin1Char('e'));
    const QString detalhe = DetalheFilaNFCe(r, false, QStringLiteral("  \r\n "));
    EXPECT_EQ(detalhe, QStringLiteral("Fila NFC-e: 2 pendente(s) - proxima tentativa 20/03 09:30\r\nUltima falha: ") +
                           QString(107, QLatin1Char('e')) + QStringLiteral("..."))
        << "a blank processing error falls back to the last one, cut to 107 and an ellipsis";
    // The limit of 110 includes the ellipsis: the 200 characters above became 107 plus three dots,
    // while exactly 110 pass uncut. A processing error that is not blank also takes precedence
    // over r.UltimoErro, which is still set here.
    EXPECT_TRUE(DetalheFilaNFCe(r, false, QString(110, QLatin1Char('x'))).endsWith(QString(110, QLatin1Char('x'))))
        << "110 characters are kept whole";
    // A line break inside the error becomes a single space, so the failure keeps to one line of
    // the detail.
    EXPECT_TRUE(DetalheFilaNFCe(r, false, QStringLiteral("falha\r\nda rede"))
                    .endsWith(QStringLiteral("Ultima falha: falha da rede")));
    // A repeated rejection adds a line ahead of the queue line instead of replacing it, so the
    // pending count remains visible.
    r.CodigoRejeicaoRepetida = 539;
    r.VendasComRejeicaoRepetida = 12;
    EXPECT_TRUE(DetalheFilaNFCe(r, false, {})
                    .startsWith(QStringLiteral(
                        "Rejeicao 539 em 12 vendas nos ultimos 30 min. Abra a Manutencao de NFC-e.\r\nFila NFC-e: 2")));
}

TEST(TextoFilaNFCe, IndicadorComFilaIlegivelEResumoDoFechamento) {
    QStringList falhas;
    auto registrar = [&](const QString& m) { falhas << m; };
    // The reader's exception must not escape: it is turned into quantity -1 and its message goes
    // to registrar exactly once. The null error callback shows that this path does not call it.
    const TIndicadorFiscal ilegivel = MontarIndicadorFiscal(
        QStringLiteral("Modo normal"), true,
        []() -> TResumoPendenciaFiscal { throw Kestro::Exception(QStringLiteral("sem banco")); }, nullptr,
        [] { return false; }, registrar);
    EXPECT_EQ(ilegivel.Quantidade, -1);
    EXPECT_EQ(ilegivel.Texto, QStringLiteral("Sem leitura"));
    EXPECT_EQ(ilegivel.Detalhe, QStringLiteral("Fila NFC-e: indisponivel"));
    EXPECT_EQ(falhas, QStringList{QStringLiteral("sem banco")});

    TResumoPendenciaFiscal r;
    r.Quantidade = 4;
    r.CodigoRejeicaoRepetida = 778;
    r.VendasComRejeicaoRepetida = 3;
    int errosPedidos = 0;
    // The repeated rejection outranks the count: with 4 pending and sending in progress the short
    // text is still "Rej. 778 (3 vendas)", not "4 pend. - enviando".
    const TIndicadorFiscal rejeitada = MontarIndicadorFiscal(
        QStringLiteral("Modo normal"), true, [r] { return r; },
        [&] {
            ++errosPedidos;
            return QStringLiteral("Rejeicao 778");
        },
        [] { return true; }, registrar);
    EXPECT_EQ(rejeitada.Texto, QStringLiteral("Rej. 778 (3 vendas)"));
    EXPECT_EQ(errosPedidos, 0) << "the error is asked only while nothing is being sent";

    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The count comes from QuantidadeSemAutorizacao (2), not from Quantidade, which is still 4.
    // The value 1234.5 is grouped and padded to two decimals.
    r.QuantidadeSemAutorizacao = 2;
    r.ValorSemAutorizacao = Currency::Parse(u"1234.5");
    EXPECT_EQ(TextoNFCeSemAutorizacao(r), QStringLiteral("NFC-e sem autorizacao neste caixa: 2 | R$ 1.234,50"));
}

TEST(FormatacaoTela, ValoresExatosComAMascara) {
    const QLocale br(QLocale::Portuguese, QLocale::Brazil);
    using Kestro::PDV::Apresentacao::FormatarDecimalTela;
    struct Caso {
        const char* valor;
        int min, max;
        bool agrupar;
        const char* esperado;
    };
    // The two numbers are the minimum and maximum decimals. A half rounds away from zero (0.005
    // gives 0,01), a negative that rounds to zero loses its sign (-0.004 gives 0,00), a minimum of
    // 0 drops the separator, and 12.30 within 2 to 4 keeps just two decimals.
    const Caso casos[] = {{"1234567.891", 2, 2, true, "1.234.567,89"},
                          {"0.005", 2, 2, true, "0,01"},
                          {"-0.004", 2, 2, true, "0,00"},
                          {"2", 0, 3, true, "2"},
                          {"1.5", 3, 3, true, "1,500"},
                          {"12.3456", 2, 4, false, "12,3456"},
                          {"12.30", 2, 4, false, "12,30"},
                          {"-1234.5", 2, 2, true, "-1.234,50"}};
    for (const auto& c : casos)
        EXPECT_EQ(FormatarDecimalTela(Currency::Parse(QString::fromLatin1(c.valor)), c.min, c.max, c.agrupar, br),
                  QString::fromLatin1(c.esperado))
            << c.valor;
}

TEST(SondasTelaPrincipal, ServidorEStatusDaImpressora) {
    using namespace Kestro::PDV::Apresentacao;
    using namespace Kestro::PDV::Impressao;
    // A blank host and ports outside 1 to 65535 count as unreachable. The upper bound matters
    // because 70000 cut to 16 bits would be 4464, a usable port.
    EXPECT_FALSE(ServidorAcessivel(QStringLiteral("  "), 3050, 100));
    EXPECT_FALSE(ServidorAcessivel(QStringLiteral("127.0.0.1"), 0, 100));
    EXPECT_FALSE(ServidorAcessivel(QStringLiteral("127.0.0.1"), 70000, 100));
    // Several flags can be set together, so these cases fix which one is shown: write-only hides
    // the lack of paper, and an open cover outranks low paper. An open drawer alone leaves the
    // printer ready.
    EXPECT_EQ(TextoStatusImpressora({stApenasEscrita, stSemPapel}), QStringLiteral("Sem leitura"));
    EXPECT_EQ(TextoStatusImpressora({stErroLeitura}), QStringLiteral("Sem resposta"));
    EXPECT_EQ(TextoStatusImpressora({stPoucoPapel, stTampaAberta}), QStringLiteral("Tampa aberta"));
    EXPECT_EQ(TextoStatusImpressora({stImprimindo}), QStringLiteral("Imprimindo"));
    EXPECT_EQ(TextoStatusImpressora({stGavetaAberta}), QStringLiteral("Pronta"));

    std::optional<QFuture<bool>> consulta;
    bool valor = true;
    EXPECT_FALSE(ColherConsulta(consulta, valor, false)) << "no probe";
    QString falha;
    // This future is already finished, with an exception. Harvesting it returns true, passes the
    // message on and empties the optional, leaving room for another probe. valor starts as true,
    // so finding false afterwards proves that the failure overwrote it.
    consulta =
        QtFuture::makeExceptionalFuture<bool>(std::make_exception_ptr(Kestro::Exception(QStringLiteral("caiu"))));
    EXPECT_TRUE(ColherConsulta<bool>(consulta, valor, false, [&](const QString& m) { falha = m; }));
    EXPECT_FALSE(valor);
    EXPECT_EQ(falha, QStringLiteral("caiu"));
    EXPECT_FALSE(consulta.has_value());
}

} // namespace
