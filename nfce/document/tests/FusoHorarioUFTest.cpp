#include <gtest/gtest.h>

#include <QTimeZone>
#include <atomic>
#include <thread>

#include "nfce/document/CodigosUF.h"
#include "nfce/document/FusoHorarioUF.h"
#include "nfce/xml/KacExcecao.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;

namespace {
std::string Std(const QString& s) { return s.toStdString(); }
const TTimeZoneConf kPorUF{tzPCN, {}};
} // namespace

TEST(FusoHorarioUF, OffsetPorEstadoEModo) {
    const QDateTime julho(QDate(2024, 7, 15), QTime(12, 0));
    struct Caso { const char* uf; const char* offset; };
    for (const auto& c : {Caso{"SP", "-03:00"}, Caso{"AC", "-05:00"}, Caso{"am", "-04:00"}, Caso{"MT", "-04:00"},
                          Caso{"RR", "-04:00"}, Caso{"PE", "-03:00"}, Caso{"TO", "-03:00"}})
        EXPECT_EQ(Std(TimeZoneUF(kPorUF, QString::fromLatin1(c.uf), julho)), c.offset) << c.uf;
    const TTimeZoneConf manual{tzManual, QStringLiteral("-02:30")};
    EXPECT_EQ(Std(TimeZoneUF(manual, QStringLiteral("SP"), julho)), "-02:30");
    EXPECT_THROW(TimeZoneUF({tzManual, QStringLiteral("3h")}, QStringLiteral("SP"), julho), EKacException);
    EXPECT_EQ(Std(FormatarOffset(5 * 3600 + 45 * 60)), "+05:45");
    // The system mode follows the computer's zone.
    EXPECT_EQ(OffsetUF({}, QStringLiteral("AC"), julho), QDateTime(julho.date(), julho.time(), Qt::LocalTime).offsetFromUtc());
}

TEST(FusoHorarioUF, HorarioDeVeraoAntigoVemDaBaseDeFusos) {
    if (!QTimeZone(QByteArray("America/Sao_Paulo")).isValid())
        GTEST_SKIP() << "tz database not installed";
    // São Paulo observed summer time until 2019; Acre never did.
    EXPECT_EQ(Std(TimeZoneUF(kPorUF, QStringLiteral("SP"), QDateTime(QDate(2018, 1, 15), QTime(12, 0)))), "-02:00");
    EXPECT_EQ(Std(TimeZoneUF(kPorUF, QStringLiteral("AC"), QDateTime(QDate(2018, 1, 15), QTime(12, 0)))), "-05:00");
    const QDateTime instante(QDate(2018, 1, 15), QTime(15, 0), Qt::UTC);
    const QDateTime sp = DataHoraUF(kPorUF, QStringLiteral("SP"), instante);
    EXPECT_EQ(sp.time(), QTime(13, 0));
    EXPECT_EQ(sp.offsetFromUtc(), -2 * 3600);
}

// An instant in the computer's local time (the clock, a database column) is
// written on the state's clock, the same text in whatever zone the computer
// runs; summer time where the state kept it. The system mode writes the
// computer's zone, which the terminal no longer uses.
TEST(FusoHorarioUF, HoraDoComputadorEscritaNoRelogioDaUF) {
    if (!QTimeZone(QByteArray("America/Sao_Paulo")).isValid())
        GTEST_SKIP() << "tz database not installed";
    const QDateTime marco(QDate(2026, 3, 10), QTime(13, 30, 5), Qt::UTC);
    const QDateTime veraoDe2018(QDate(2018, 12, 3), QTime(13, 30, 5), Qt::UTC);
    struct Caso {
        const char* uf;
        QDateTime instante;
        const char* escrito;
    };
    const Caso casos[] = {
        {"SP", marco, "2026-03-10T10:30:05-03:00"},       {"AM", marco, "2026-03-10T09:30:05-04:00"},
        {"AC", marco, "2026-03-10T08:30:05-05:00"},       {"SP", veraoDe2018, "2018-12-03T11:30:05-02:00"},
        {"AC", veraoDe2018, "2018-12-03T08:30:05-05:00"},
    };
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        for (const Caso& c : casos) {
            const QDateTime local = c.instante.toLocalTime();
            ASSERT_EQ(local.timeSpec(), Qt::LocalTime);
            EXPECT_EQ(Std(DataHoraComFusoUF(kPorUF, QString::fromLatin1(c.uf), local)), c.escrito)
                << zona << " " << c.uf;
            EXPECT_EQ(NoRelogioUF(kPorUF, QString::fromLatin1(c.uf), local), c.instante) << zona << " " << c.uf;
        }
        // A plain clock and one with its own offset are written as they are.
        EXPECT_EQ(Std(DataHoraComFusoUF(kPorUF, QStringLiteral("AC"), QDateTime(marco.date(), marco.time(), Qt::UTC))),
                  "2026-03-10T13:30:05-05:00");
        EXPECT_EQ(Std(DataHoraComFusoUF(kPorUF, QStringLiteral("SP"), marco.toOffsetFromUtc(9 * 3600))),
                  "2026-03-10T22:30:05+09:00");
    }
    const Kestro::Teste::TFusoDoProcesso toquio("Asia/Tokyo");
    EXPECT_EQ(Std(DataHoraComFusoUF({}, QStringLiteral("SP"), marco.toLocalTime())), "2026-03-10T22:30:05+09:00");
}

// 23:40 of 31 December on the state's clock is that day there, however the
// moment comes: as the computer's local time (a stored column), with another
// offset or as the state's plain wall clock; the state's day begins at its own
// midnight, whatever zone the computer runs in.
TEST(FusoHorarioUF, MomentoEDiaNaUFEmQualquerFusoDoComputador) {
    if (!QTimeZone(QByteArray("America/Sao_Paulo")).isValid())
        GTEST_SKIP() << "tz database not installed";
    struct Caso {
        const char* uf;
        int offset;
    };
    for (const char* zona : Kestro::Teste::ZonasDoComputador) {
        const Kestro::Teste::TFusoDoProcesso fuso(zona);
        for (const Caso c : {Caso{"SP", -3 * 3600}, Caso{"AM", -4 * 3600}}) {
            SCOPED_TRACE(std::string(zona) + " " + c.uf);
            const QString uf = QString::fromLatin1(c.uf);
            const QDateTime instante(QDate(2026, 12, 31), QTime(23, 40), Qt::OffsetFromUTC, c.offset);
            for (const QDateTime& forma :
                 {instante.toLocalTime(), instante.toOffsetFromUtc(9 * 3600), instante.toTimeZone(QTimeZone::utc()),
                  QDateTime(QDate(2026, 12, 31), QTime(23, 40), Qt::UTC)}) {
                const QDateTime naUF = MomentoNaUF(uf, forma);
                EXPECT_EQ(naUF, instante);
                EXPECT_EQ(naUF.offsetFromUtc(), c.offset);
                EXPECT_EQ(naUF.time(), QTime(23, 40));
                EXPECT_EQ(DiaNaUF(uf, forma), QDate(2026, 12, 31));
            }
            const QDateTime inicio = InicioDoDiaNaUF(uf, QDate(2027, 1, 1));
            EXPECT_EQ(inicio.toUTC(), QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC).addSecs(-c.offset));
            EXPECT_LT(instante, inicio);
            EXPECT_EQ(DiaNaUF(uf, inicio.toLocalTime()), QDate(2027, 1, 1));
        }
    }
    EXPECT_FALSE(MomentoNaUF(QStringLiteral("SP"), QDateTime()).isValid());
    EXPECT_FALSE(DiaNaUF(QStringLiteral("SP"), QDateTime()).isValid());
}

TEST(FusoHorarioUF, DuasThreadsDoisEstadosSemEstadoGlobal) {
    // Each call takes its settings as given: the fiscal queue asking for AC
    // never changes what the checkout sees for SP, and the reverse.
    std::atomic<int> erros{0};
    auto rodar = [&](const char* uf, int esperado) {
        for (int i = 0; i < 2000; ++i) {
            const QDateTime agora = DataHoraAtualUF(kPorUF, QString::fromLatin1(uf));
            if (agora.offsetFromUtc() != esperado ||
                agora.toUTC().secsTo(QDateTime::currentDateTimeUtc()) > 5)
                ++erros;
        }
    };
    std::thread a(rodar, "SP", -3 * 3600);
    std::thread b(rodar, "AC", -5 * 3600);
    a.join();
    b.join();
    EXPECT_EQ(erros.load(), 0);
}

TEST(CodigosUF, SiglasECodigos) {
    EXPECT_EQ(UFtoCUF(QStringLiteral("SP")), 35);
    EXPECT_EQ(UFtoCUF(QStringLiteral(" rs ")), 43);
    EXPECT_EQ(UFtoCUF(QStringLiteral("EX")), 0);
    EXPECT_EQ(Std(CUFtoUF(53)), "DF");
    EXPECT_EQ(Std(CUFtoUF(91)), "");
    EXPECT_EQ(SiglasUF().size(), 27);
    for (const QString& uf : SiglasUF())
        EXPECT_EQ(CUFtoUF(UFtoCUF(uf)), uf);
}
