// The building blocks of a sending round: the cash movement mapping and the
// order and failure rules of the step runners.
#include <gtest/gtest.h>

#include <QStringList>

#include "backoffice/RodadaEnvio.h"
#include "foundation/core/Excecao.h"

using namespace Kestro::PDV::IntegracaoRetaguarda;

// SG maps to S, a withdrawal, while SP and the unknown XX both map to E, so a code that isn't
// recognised is recorded as a supply. The date keeps only the day: 15:42:10.250 on 4 May 2026
// gives 4 May 2026.
TEST(MapearMovimentoCaixa, SangriaOuSuprimentoNoDiaDoMovimento) {
    const QDateTime as1542(QDate(2026, 5, 4), QTime(15, 42, 10, 250));
    struct {
        const char* tipo;
        const char* esperado;
        const char* observacao;
    } casos[] = {{"SG", "S", "Sangria do PDV"}, {"SP", "E", "Suprimento do PDV"}, {"XX", "E", "Suprimento do PDV"}};
    for (const auto& c : casos) {
        const auto m = MapearMovimentoCaixa(QString::fromLatin1(c.tipo), as1542);
        EXPECT_EQ(m.Tipo, QLatin1StringView(c.esperado)) << c.tipo;
        EXPECT_EQ(m.Observacao, QLatin1StringView(c.observacao)) << c.tipo;
        EXPECT_EQ(m.Data, QDate(2026, 5, 4)) << c.tipo;
    }
}

TEST(SolicitarEnvioDireto, ParaNaPrimeiraCondicaoQueFalhaEAbsorveAFalhaDoEnvio) {
    QStringList chamadas;
    // Each fake condition logs its name when called and returns the chosen answer, so the list
    // shows both which conditions were asked and in what order.
    const auto disponivel = [&](bool r) {
        return [&chamadas, r] {
            chamadas << "disponivel";
            return r;
        };
    };
    const auto emExecucao = [&](bool r) {
        return [&chamadas, r] {
            chamadas << "execucao";
            return r;
        };
    };
    // Runs the body at once on the same thread, so the list is complete when SolicitarEnvioDireto
    // returns.
    const auto iniciar = [&](std::function<void()> corpo) {
        chamadas << "iniciar";
        corpo();
    };
    const auto falha = [&](const QString& m) { chamadas << m; };

    // An empty send function ends the request before any condition is asked.
    SolicitarEnvioDireto({}, disponivel(true), emExecucao(false), falha, iniciar);
    EXPECT_TRUE(chamadas.isEmpty());
    SolicitarEnvioDireto([] {}, disponivel(false), emExecucao(false), falha, iniciar);
    EXPECT_EQ(chamadas, QStringList({"disponivel"}));
    chamadas.clear();
    // A round already in progress stops the request after the second condition, and nothing is
    // started.
    SolicitarEnvioDireto([] {}, disponivel(true), emExecucao(true), falha, iniciar);
    EXPECT_EQ(chamadas, QStringList({"disponivel", "execucao"}));
    chamadas.clear();
    // The exception thrown by the send doesn't reach the caller; its message goes to falha behind
    // the prefix "Envio direto pendente: ".
    SolicitarEnvioDireto([] { throw Kestro::EInvalidOpException(QStringLiteral("sem rede")); }, disponivel(true),
                         emExecucao(false), falha, iniciar);
    EXPECT_EQ(chamadas, QStringList({"disponivel", "execucao", "iniciar", "Envio direto pendente: sem rede"}));
}

TEST(ExecutarRodadaEnvio, FalhaInterrompeARodadaERegistraSoComALocalAberta) {
    for (const bool localAberta : {true, false}) {
        QStringList chamadas;
        TPassosRodadaEnvio p;
        p.Verificar = [&] { chamadas << "verificar"; };
        // Failing in the coupon step shows that the round stops there: "movimentos" appears in
        // neither expected list.
        p.EnviarCupons = [&] {
            chamadas << "cupons";
            throw Kestro::Exception(QStringLiteral("quebrou"));
        };
        p.EnviarMovimentos = [&] { chamadas << "movimentos"; };
        p.EnvioComFalha = [] { return false; };
        p.LocalConectada = [&] { return localAberta; };
        p.RegistrarVerificacao = [&](bool s) { chamadas << (s ? "ok" : "falhou"); };
        p.RegistrarFalha = [&](const QString& m) { chamadas << m; };
        ExecutarRodadaEnvio(p);
        // With the local database open, the failed check is recorded first and the message second.
        // With it closed, RegistrarVerificacao is skipped and only the message is reported.
        if (localAberta)
            EXPECT_EQ(chamadas, QStringList({"verificar", "cupons", "falhou", "quebrou"}));
        else
            EXPECT_EQ(chamadas, QStringList({"verificar", "cupons", "quebrou"}));
    }
    QStringList chamadas;
    TPassosRodadaEnvio p;
    p.Verificar = p.EnviarCupons = p.EnviarMovimentos = [] {};
    // Here no step throws, but EnvioComFalha reports a failed send. The round then records the
    // check as failed and has no message to pass to RegistrarFalha.
    p.EnvioComFalha = [] { return true; };
    p.LocalConectada = [] { return true; };
    p.RegistrarVerificacao = [&](bool s) { chamadas << (s ? "ok" : "falhou"); };
    p.RegistrarFalha = [&](const QString& m) { chamadas << m; };
    ExecutarRodadaEnvio(p);
    EXPECT_EQ(chamadas, QStringList({"falhou"}));
}

// The check for an existing record comes after the start and decides only whether to write.
// Confirming and marking happen either way, which lets a send whose mark was lost be completed
// without a second record.
TEST(EnviarSemDuplicar, JaRegistradoAindaConfirmaEMarca) {
    for (const bool registrado : {false, true}) {
        QStringList chamadas;
        EnviarSemDuplicar([&] { chamadas << "iniciar"; }, [&] { return registrado; }, [&] { chamadas << "gravar"; },
                          [&] { chamadas << "confirmar"; }, [&] { chamadas << "marcar"; });
        if (registrado)
            EXPECT_EQ(chamadas, QStringList({"iniciar", "confirmar", "marcar"}));
        else
            EXPECT_EQ(chamadas, QStringList({"iniciar", "gravar", "confirmar", "marcar"}));
    }
    QStringList chamadas;
    // When the write throws, the exception reaches the caller and neither confirm nor mark runs,
    // so the item isn't marked as sent.
    EXPECT_THROW(EnviarSemDuplicar([] {}, [] { return false; }, [] { throw Kestro::Exception(QStringLiteral("x")); },
                                   [&] { chamadas << "confirmar"; }, [&] { chamadas << "marcar"; }),
                 Kestro::Exception);
    EXPECT_TRUE(chamadas.isEmpty());
}

TEST(ExecutarComDesfazer, DesfazAntesDeRelatarEDeixaPassarOQueNaoEExcecao) {
    QStringList chamadas;
    // The undo step runs before the message is reported, and the exception goes no further than
    // ExecutarComDesfazer.
    ExecutarComDesfazer([] { throw Kestro::Exception(QStringLiteral("falhou")); }, [&] { chamadas << "desfazer"; },
                        [&](const QString& m) { chamadas << m; });
    EXPECT_EQ(chamadas, QStringList({"desfazer", "falhou"}));
    chamadas.clear();
    // A thrown int isn't a Kestro::Exception, so it passes straight through to the caller with
    // neither undo nor report being called.
    EXPECT_THROW(ExecutarComDesfazer([] { throw 42; }, [&] { chamadas << "desfazer"; },
                                     [&](const QString& m) { chamadas << m; }),
                 int);
    EXPECT_TRUE(chamadas.isEmpty());
}
