#include "foundation/core/RelogioPrograma.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTimeZone>
#include <gtest/gtest.h>

#include "testsupport/TesteUtil.h"

using namespace Kestro;

namespace {

// The state's wall clock of an instant, through the tz database.
QDateTime NoFuso(const char* zona, const QDateTime& instante) { return instante.toTimeZone(QTimeZone(zona)); }

} // namespace

// Under each computer zone, adopting the state makes every local moment its wall clock: the present, a
// moment built from a stored wall clock, and the date the plain date of a stored moment gives.
TEST(RelogioPrograma, AdotarOEstadoFazDoRelogioLocalODoEstado) {
    struct TCaso {
        const char* UF;
        const char* Zona;
    };
    const TCaso casos[] = {{"SP", "America/Sao_Paulo"}, {"am", "America/Manaus"}, {"AC", "America/Rio_Branco"}};
    for (const char* computador : Teste::ZonasDoComputador) {
        for (const TCaso& c : casos) {
            Teste::TFusoDoProcesso fuso(computador);
            ASSERT_TRUE(Relogio::AdotarFusoDoEstado(QString::fromLatin1(c.UF)) ||
                        QByteArray(computador) == QByteArray(c.Zona))
                << computador << " " << c.UF;
            EXPECT_EQ(Relogio::EstadoAdotado(), QString::fromLatin1(c.UF).toUpper());
            // 23:40 of 31 December on the state's clock, as the instant it is.
            const QDateTime instante = QDateTime(QDate(2026, 12, 31), QTime(23, 40), QTimeZone(c.Zona));
            const QDateTime local = instante.toLocalTime();
            EXPECT_EQ(local.date(), QDate(2026, 12, 31)) << computador << " " << c.UF;
            EXPECT_EQ(local.time(), QTime(23, 40)) << computador << " " << c.UF;
            // A stored wall clock read back is the same instant.
            EXPECT_EQ(QDateTime(local.date(), local.time()).toMSecsSinceEpoch(), instante.toMSecsSinceEpoch());
            const QDateTime agora = Relogio::Agora();
            EXPECT_EQ(agora.date(), NoFuso(c.Zona, agora).date());
            EXPECT_EQ(agora.time().hour(), NoFuso(c.Zona, agora).time().hour());
            EXPECT_EQ(Relogio::Hoje(), NoFuso(c.Zona, Relogio::AgoraUtc()).date());
            // Adopting it again changes nothing.
            EXPECT_FALSE(Relogio::AdotarFusoDoEstado(QString::fromLatin1(c.UF)));
        }
    }
}

TEST(RelogioPrograma, EstadoDesconhecidoDeixaOFusoDoComputador) {
    Teste::TFusoDoProcesso fuso("Asia/Tokyo");
    for (const char* uf : {"", "XX", "EX"}) {
        EXPECT_FALSE(Relogio::AdotarFusoDoEstado(QString::fromLatin1(uf))) << uf;
        EXPECT_EQ(QDateTime(QDate(2026, 7, 1), QTime(12, 0)).offsetFromUtc(), 9 * 3600) << uf;
    }
    EXPECT_TRUE(Relogio::ZonaDoEstado(QStringLiteral("XX")).isEmpty());
    EXPECT_EQ(Relogio::ZonaDoEstado(QStringLiteral(" mg ")), QByteArray("America/Sao_Paulo"));
    EXPECT_EQ(Relogio::OffsetPadraoDoEstado(QStringLiteral("AC")), -5 * 3600);
}

// A test's clock reads the instant it was set to and runs on; the invalid one brings the system's back.
TEST(RelogioPrograma, RelogioDeTesteCorreAPartirDoInstante) {
    Teste::TFusoDoProcesso fuso("America/Sao_Paulo");
    const QDateTime alvo(QDate(2026, 12, 31), QTime(23, 59, 58), QTimeZone("America/Sao_Paulo"));
    Relogio::AjustarRelogioParaTeste(alvo);
    const qint64 desvio = Relogio::AgoraMs() - alvo.toMSecsSinceEpoch();
    EXPECT_GE(desvio, 0);
    EXPECT_LT(desvio, 1000);
    EXPECT_EQ(Relogio::Hoje(), QDate(2026, 12, 31));
    EXPECT_EQ(Relogio::AgoraUtc().timeSpec(), Qt::UTC);
    Relogio::AjustarRelogioParaTeste(alvo.addSecs(3));
    EXPECT_EQ(Relogio::Hoje(), QDate(2027, 1, 1));
    EXPECT_EQ(Relogio::Agora().time().hour(), 0);
    Relogio::AjustarRelogioParaTeste({});
    EXPECT_LT(std::abs(Relogio::AgoraMs() - QDateTime::currentMSecsSinceEpoch()), 1000);
}

// KESTRO_RELOGIO in the environment sets the clock of a whole program from its first reading.
TEST(RelogioPrograma, RelogioDoAmbiente) {
    if (qEnvironmentVariableIsSet("KESTRO_RELOGIO")) {
        const QDateTime alvo = QDateTime::fromString(qEnvironmentVariable("KESTRO_RELOGIO"), Qt::ISODate);
        const qint64 desvio = Relogio::AgoraMs() - alvo.toMSecsSinceEpoch();
        EXPECT_GE(desvio, 0);
        EXPECT_LT(desvio, 5000);
        return;
    }
    QProcess filho;
    QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
    ambiente.insert(QStringLiteral("KESTRO_RELOGIO"), QStringLiteral("2026-12-31T23:40:00-04:00"));
    filho.setProcessEnvironment(ambiente);
    filho.setProcessChannelMode(QProcess::MergedChannels);
    filho.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=RelogioPrograma.RelogioDoAmbiente")});
    ASSERT_TRUE(filho.waitForFinished(60000));
    const QByteArray saida = filho.readAll();
    EXPECT_EQ(filho.exitCode(), 0) << saida.toStdString();
    EXPECT_TRUE(saida.contains("[  PASSED  ] 1 test")) << saida.toStdString();
}
