/*
 * Checks the JSON text of a historical conclusion character by character, its way back through
 * DeJSON, and the refusals for incomplete records and unreadable text. Both tests start from
 * Exemplo and change one thing at a time, so the expected message can come only from that change.
 */
#include <gtest/gtest.h>

#include "foundation/core/Excecao.h"
#include "sale/origens/ConclusaoHistorica.h"
#include "testsupport/TesteUtil.h"

using namespace Kestro::PDV::Vendas;

namespace {
TConclusaoHistorica Exemplo() {
    TConclusaoHistorica c;
    c.Pedido = QStringLiteral("0F8B2C4E-0000-4000-8000-000000000001");
    c.PedidoHash = QString(64, u'a');
    c.ComercialHash = QString(64, u'b');
    c.ResolucaoHash = QString(64, u'c');
    c.FiscalTentativa = QStringLiteral("0F8B2C4E-0000-4000-8000-000000000002");
    c.FiscalHash = QString(64, u'd');
    c.Operador = 3;
    // Zero is an accepted shift, while the refusal test shows that a zero operator is not.
    c.Turno = 0;
    c.PreVenda = 77;
    // The 250 milliseconds are there so that a conversion that drops fractions of a second fails
    // the comparison.
    c.ConcluidaEm = QDateTime(QDate(2026, 12, 27), QTime(10, 30, 15, 250));
    return c;
}
} // namespace

TEST(ConclusaoHistorica, JsonNaOrdemFixaEIdaEVolta) {
    const TConclusaoHistorica c = Exemplo();
    const QString json = c.ParaJSON();
    // 46383 days from 30/12/1899 to 27/12/2026, plus 10:30:15.250.
    const qint64 ms = 46383LL * 86400000LL + (10 * 3600 + 30 * 60 + 15) * 1000LL + 250;
    // The instant is written as milliseconds since 30/12/1899, here 4007529015250, and numbers are
    // quoted like text. Field order counts, because the whole string is compared.
    EXPECT_EQ(json, QStringLiteral("{\"versao\":\"1\",\"pedido\":\"%1\",\"pedidoHash\":\"%2\",\"comercialHash\":\"%3\","
                                   "\"resolucaoHash\":\"%4\",\"fiscalTentativa\":\"%5\",\"fiscalHash\":\"%6\","
                                   "\"operador\":\"3\",\"turno\":\"0\",\"preVenda\":\"77\",\"concluida\":\"%7\"}")
                        .arg(c.Pedido, c.PedidoHash, c.ComercialHash, c.ResolucaoHash, c.FiscalTentativa,
                             c.FiscalHash, QString::number(ms)));
    EXPECT_EQ(TConclusaoHistorica::DeJSON(json), c);
    EXPECT_EQ(HashConclusaoHistorica(json).size(), 64);
}

TEST(ConclusaoHistorica, RecusasDeRegistroETexto) {
    TConclusaoHistorica c = Exemplo();
    c.Operador = 0;
    EXPECT_RECUSA((void)c.ParaJSON(), Kestro::EArgumentException, "Conclusao historica incompleta");
    EXPECT_RECUSA((void)TConclusaoHistorica::DeJSON(QStringLiteral("[1]")), Kestro::EConvertError, "Conclusao historica ilegivel");
    QString outra = Exemplo().ParaJSON();
    outra.replace(QStringLiteral("\"versao\":\"1\""), QStringLiteral("\"versao\":\"2\""));
    EXPECT_RECUSA((void)TConclusaoHistorica::DeJSON(outra), Kestro::EConvertError, "Versao de conclusao historica desconhecida");
    // A missing field is refused as unreadable and does not become zero, although zero would be a
    // valid shift.
    QString semTurno = Exemplo().ParaJSON();
    semTurno.replace(QStringLiteral("\"turno\":\"0\","), QString());
    EXPECT_RECUSA((void)TConclusaoHistorica::DeJSON(semTurno), Kestro::EConvertError, "Conclusao historica ilegivel");
}
