// The embedded engine runs in the program's process: its current_timestamp is
// the wall clock of the zone the program adopted, whatever zone it started in,
// so a lease it writes and a moment the program writes are on one clock.
#include <QTimeZone>
#include <gtest/gtest.h>

#include "foundation/core/RelogioPrograma.h"
#include "foundation/database/tests/ConexoesTeste.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro;
using namespace Kestro::BancoDados;
using namespace Kestro::BancoDados::Teste;

TEST(RelogioMotor, CurrentTimestampDoMotorEmbarcadoSegueOFusoAdotado) {
    const Kestro::Teste::TFusoDoProcesso computador("Asia/Tokyo");
    TConexao c = Aberta(NovoBanco(TModoConexao::Embarcado));
    const auto agoraNoMotor = [&c] {
        TTransacao tx = c.IniciarTransacao(TOpcoesTransacao::Leitura());
        return tx.ConsultarValor(QStringLiteral("select current_timestamp from RDB$DATABASE")).ComoDataHora();
    };
    for (const char* uf : {"AM", "SP", "AC"}) {
        Relogio::AdotarFusoDoEstado(QString::fromLatin1(uf));
        const QDateTime motor = agoraNoMotor();
        const QDateTime estado =
            Relogio::AgoraUtc().toTimeZone(QTimeZone(Relogio::ZonaDoEstado(QString::fromLatin1(uf))));
        // The stored wall clock, read back, is the state's.
        EXPECT_LT(std::abs(QDateTime(estado.date(), estado.time(), Qt::UTC)
                               .secsTo(QDateTime(motor.date(), motor.time(), Qt::UTC))),
                  5)
            << uf << " motor " << motor.toString(Qt::ISODate).toStdString() << " estado "
            << estado.toString(Qt::ISODate).toStdString();
    }
}
