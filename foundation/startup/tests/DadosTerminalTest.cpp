/*
 * Pins down the start-up's pure helpers: display masks, the day-change and closing-notice
 * decisions, the password check and the reading of exceptions. No database is involved, because
 * the functions take values or closures, and a closure also lets a test see whether it was called.
 * The decisions come back as small integers, whose meaning is fixed by the tables of cases.
 */
#include <gtest/gtest.h>

#include "foundation/config/Excecoes.h"
#include "foundation/core/SenhaArmazenada.h"
#include "foundation/startup/DadosTerminal.h"
#include "testsupport/environment/AmbienteTeste.h"

using namespace Kestro::PDV::Infraestrutura;

TEST(DadosTerminal, FormatarCodigoNCM) {
    // Dots are dropped before the digits are regrouped, so 2203.00.00 and 22030000 give the same
    // text. Seven digits end one group earlier. Five digits are padded with spaces to eight, nine
    // are cut to eight, and neither of these gets dots.
    const std::pair<const char*, const char*> casos[] = {
        {"2203.00.00", "22.03.00.0.0"}, {"22030000", "22.03.00.0.0"}, {"1234567", "12.34.56.7"},
        {"12345", "12345   "},         {"123456789", "12345678"},     {"", "        "},
    };
    for (const auto& [ncm, esperado] : casos) EXPECT_EQ(FormatarCodigoNCM(QString::fromLatin1(ncm)), QString::fromLatin1(esperado)) << ncm;
}

TEST(DadosTerminal, MascarasDeExibicao) {
    EXPECT_EQ(FormatarCEPExibicao(QStringLiteral(" 88010000 ")), QStringLiteral("88.010-000"));
    EXPECT_EQ(FormatarCEPExibicao(QStringLiteral("   ")), QString());
    EXPECT_EQ(FormatarCPFCNPJExibicao(QStringLiteral("12345678909")), QStringLiteral("123.456.789-09"));
    EXPECT_EQ(FormatarCPFCNPJExibicao(QStringLiteral("12345678000199")), QStringLiteral("12.345.678/0001-99"));
    // The length selects the mask: 11 digits give the first form and 14 the second, and 3 digits
    // fit neither, so they come back unchanged.
    EXPECT_EQ(FormatarCPFCNPJExibicao(QStringLiteral("123")), QStringLiteral("123"));
    // Digits fill the 9 positions from the left and the backslash marks a literal. With 48333, two
    // digits go inside the parentheses, three go after them, and the five unfilled positions show
    // the underscore given at the mask's end.
    EXPECT_EQ(AplicarMascara(QStringLiteral("\\(99\\) 9999\\.9999;0;_"), QStringLiteral("48333")), QStringLiteral("(48) 333_.____"));
}

TEST(DadosTerminal, DecisaoDaViradaDoMovimento) {
    const QDate hoje(2026, 12, 5);
    struct TCaso {
        bool aberto;
        QDate movimento;
        int esperado;
    };
    // A closed movement gives 0 whatever its date, and so does an open one dated today. An open
    // one from an earlier day gives 2. An open one whose date is in the future, invalid or
    // 1899-12-30 gives 1, so it is not treated as merely late.
    const TCaso casos[] = {
        {true, hoje, 0},           {false, hoje.addDays(-1), 0}, {true, hoje.addDays(-1), 2},
        {true, hoje.addDays(1), 1}, {true, QDate(), 1},          {true, QDate(1899, 12, 30), 1},
    };
    for (const TCaso& c : casos)
        EXPECT_EQ(AvaliarViradaMovimento(c.aberto, c.movimento, hoje), c.esperado) << c.aberto << " " << c.movimento.toString().toStdString();
}

TEST(DadosTerminal, DecisaoDoAvisoDeFechamento) {
    const auto sim = [] { return true; };
    const auto nao = [] { return false; };
    // Without a notice text the answer is 0 even though both closures say yes. With a text, one
    // yes from either closure gives 2, and two refusals give 1.
    EXPECT_EQ(DecidirAvisoFechamento(QString(), sim, sim), 0);
    EXPECT_EQ(DecidirAvisoFechamento(QStringLiteral("aviso"), sim, nao), 2);
    EXPECT_EQ(DecidirAvisoFechamento(QStringLiteral("aviso"), nao, sim), 2);
    EXPECT_EQ(DecidirAvisoFechamento(QStringLiteral("aviso"), nao, nao), 1);
}

TEST(DadosTerminal, ConferenciaDaSenhaIgnoraMaiusculas) {
    const QString forma = Kestro::FormaArmazenadaSenha(QStringLiteral("Abc123"));
    const auto guardada = [&forma] { return forma; };
    bool lida = false;
    // An unknown user gives 0 and the stored password is not even read, which the flag proves. For
    // a known user, 2 means the password matches and 1 that it does not.
    EXPECT_EQ(ConferirSenhaUsuario(
                  false,
                  [&lida] {
                      lida = true;
                      return QString();
                  },
                  QStringLiteral("Abc123")),
              0);
    EXPECT_FALSE(lida);
    EXPECT_EQ(ConferirSenhaUsuario(true, guardada, QStringLiteral("aBC123")), 2);
    EXPECT_EQ(ConferirSenhaUsuario(true, guardada, QStringLiteral("Abc12")), 1);
    EXPECT_EQ(ConferirSenhaUsuario(true, guardada, QString()), 1);
    // A value in clear is no longer a password.
    EXPECT_EQ(ConferirSenhaUsuario(
                  true, [] { return QStringLiteral("Abc123"); }, QStringLiteral("Abc123")),
              1);
}

TEST(DadosTerminal, NomeEMensagemDaExcecao) {
    const Kestro::EArgumentException e(QStringLiteral("Configure o numero do caixa antes de operar."));
    EXPECT_EQ(NomeClasseExcecao(e), QStringLiteral("EArgumentException"));
    EXPECT_EQ(MensagemExcecao(e), QStringLiteral("Configure o numero do caixa antes de operar."));
    // A plain std::exception is accepted as well, which the connection screen relies on: its catch
    // block passes whatever standard exception it receives.
    EXPECT_EQ(MensagemExcecao(std::runtime_error("falha")), QStringLiteral("falha"));
}
