// The rule that lets a prepared event out once more: only on the journal's
// proof that the first send never reached the authority.
#include <gtest/gtest.h>

#include "nfce/regularization/ReenvioAposAusencia.h"

namespace Kestro::PDV::Fiscal {
namespace {

// Both texts that come back from the authority and the event sought are built on this one
// 44-character key, so they match unless a case changes the key on purpose.
const QString Chave = QStringLiteral("35261211222333000181650010000001231123456780");
// The middle value is the environment: it has to equal the tpAmb of the query answer, which
// RetConsSit sets to 2 by default.
const TEventoProcurado Cancelamento{Chave, 2, 110111};

// The first arg fills the batch status and the second inserts the event results. Since the events
// go in last, no later arg can replace text inside them. An empty text gives a batch answer with
// no event result at all.
QString RetEnvEvento(int lote, const QString& eventos) {
    return QStringLiteral(
               "<retEnvEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>"
               "<tpAmb>2</tpAmb><verAplic>SP_SIM</verAplic><cOrgao>35</cOrgao><cStat>%1</cStat>"
               "<xMotivo>x</xMotivo>%2</retEnvEvento>")
        .arg(lote)
        .arg(eventos);
}

QString RetEvento(int cstat) {
    return QStringLiteral("<retEvento versao=\"1.00\"><infEvento><tpAmb>2</tpAmb><verAplic>SP_SIM</verAplic>"
                          "<cOrgao>35</cOrgao><cStat>%1</cStat><xMotivo>x</xMotivo><chNFe>%2</chNFe>"
                          "<tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento></infEvento></retEvento>")
        .arg(cstat)
        .arg(Chave);
}

// One arg call fills every occurrence of its marker, so key and type are the same in the request
// half and in the result half of the event.
QString ProcEvento(int tipo) {
    return QStringLiteral("<procEventoNFe versao=\"1.00\"><evento versao=\"1.00\"><infEvento><chNFe>%1</chNFe>"
                          "<tpEvento>%2</tpEvento></infEvento></evento><retEvento versao=\"1.00\"><infEvento>"
                          "<cStat>135</cStat><chNFe>%1</chNFe><tpEvento>%2</tpEvento></infEvento></retEvento>"
                          "</procEventoNFe>")
        .arg(Chave)
        .arg(tipo);
}

// Only the outer cStat follows the parameter; the protocol inside keeps 100. RetConsSit(217)
// therefore shows that the protocol's 100 is no proof when the answer as a whole says something
// else. The last arg call takes key and events together, so the inserted events are not searched
// for markers.
QString RetConsSit(int cstat, const QString& eventos = {}, const QString& chave = Chave, int ambiente = 2) {
    return QStringLiteral("<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>%1"
                          "</tpAmb><verAplic>SP_SIM</verAplic><cStat>%2</cStat><xMotivo>x</xMotivo><cUF>35</cUF>"
                          "<dhRecbto>2026-03-20T10:00:00-03:00</dhRecbto><chNFe>%3</chNFe><protNFe versao=\"4.00\">"
                          "<infProt><tpAmb>%1</tpAmb><chNFe>%3</chNFe><nProt>135260000000123</nProt><cStat>100"
                          "</cStat></infProt></protNFe>%4</retConsSitNFe>")
        .arg(ambiente)
        .arg(cstat)
        .arg(chave, eventos);
}

// What counts is that an event result came back, not that it was favourable: 573 and 215 give true
// just as 135 does. A batch answer of 656 without a retEvento gives false, and a SOAP envelope
// around the answer changes nothing.
TEST(ReenvioAposAusencia, RespostaDoEnvioComResultadoDeEvento) {
    const struct {
        QString XML;
        bool Resultado;
    } casos[] = {
        {QString(), false},
        {RetEnvEvento(128, RetEvento(135)), true},
        {RetEnvEvento(128, RetEvento(573)), true},
        {RetEnvEvento(656, QString()), false},
        {QStringLiteral("<soap:Envelope xmlns:soap=\"http://www.w3.org/2003/05/soap-envelope\"><soap:Body>") +
             RetEnvEvento(128, RetEvento(215)) + QStringLiteral("</soap:Body></soap:Envelope>"),
         true},
        {QStringLiteral("<html>502 Bad Gateway</html>"), false},
        // Text that is not XML counts when it names an event result.
        {QStringLiteral("<retEnvEvento><retEvento><cStat>135"), true},
        {QStringLiteral("Connection reset by peer"), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(RespostaComResultadoEvento(c.XML), c.Resultado) << c.XML.toStdString();
}

// Proof needs one readable answer with status 100 or 150, for the same key and environment, that
// does not hold the event sought. The refused cases break one condition at a time: a key whose
// last digit is 1 instead of 0, environment 1 instead of 2, two answers glued together, and XML
// cut short.
TEST(ReenvioAposAusencia, ConsultaProvaAutorizadaSemOEvento) {
    const struct {
        QString XML;
        bool Prova;
    } casos[] = {
        {RetConsSit(100), true},
        {RetConsSit(150), true},
        // A correction letter is another event.
        {RetConsSit(100, ProcEvento(110110)), true},
        {RetConsSit(100, ProcEvento(110111)), false},
        {RetConsSit(101, ProcEvento(110111)), false},
        {RetConsSit(217), false},
        {RetConsSit(100, {}, Chave.left(43) + u'1'), false},
        {RetConsSit(100, {}, Chave, 1), false},
        {RetConsSit(100) + RetConsSit(100), false},
        {QString(), false},
        {QStringLiteral("<retConsSitNFe><cStat>100</cStat>"), false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ConsultaProvaAusenciaEvento(c.XML, Cancelamento), c.Prova) << c.XML.toStdString();
    // The type of the event sought decides what counts as present.
    EXPECT_TRUE(ConsultaProvaAusenciaEvento(RetConsSit(100, ProcEvento(110111)), {Chave, 2, 110112}));
}

// Each send reserves 120 seconds. With a send at 0, a query at 121 frees the resend, while one at
// 60 or at exactly 120 does not. The newest query decides: proof at 130 is overruled by status 101
// at 140. A result in the first or in the late answer blocks the resend for good.
TEST(ReenvioAposAusencia, SoUmaConsultaPosteriorAReservaLiberaOutroEnvio) {
    const QDateTime t0 = QDateTime(QDate(2026, 3, 20), QTime(10, 0));
    // Without further arguments this is a lost send: it ended after one second and left neither an
    // answer nor a late one.
    const auto envio = [&](int inicio, const QString& retorno = {}, const QString& tardio = {}) {
        return TTentativaEventoJornal{
            true, t0.addSecs(inicio), t0.addSecs(inicio + 120), t0.addSecs(inicio + 1), retorno, tardio};
    };
    const auto consulta = [&](int inicio, const QString& retorno = RetConsSit(100)) {
        return TTentativaEventoJornal{
            false, t0.addSecs(inicio), t0.addSecs(inicio + 120), t0.addSecs(inicio + 1), retorno, {}};
    };
    // This query keeps an answer that would prove absence and starts well after the reservation,
    // so the missing end time is what the open-attempt case puts to the test.
    TTentativaEventoJornal aberta = consulta(200);
    aberta.ConcluidaEm = {};
    const struct {
        const char* Caso;
        QList<TTentativaEventoJornal> Jornal;
        bool Reenviar;
    } casos[] = {
        {"envio perdido, consulta depois da reserva", {envio(0), consulta(121)}, true},
        {"em qualquer ordem", {consulta(121), envio(0)}, true},
        {"consulta durante a reserva", {envio(0), consulta(60)}, false},
        {"consulta no fim exato da reserva", {envio(0), consulta(120)}, false},
        {"ultima tentativa e o envio", {consulta(-60), envio(0)}, false},
        {"consulta mais nova nao prova", {envio(0), consulta(130), consulta(140, RetConsSit(101))}, false},
        {"consulta mais nova prova", {envio(0), consulta(90), consulta(140)}, true},
        {"envio respondido com evento", {envio(0, RetEnvEvento(128, RetEvento(573))), consulta(121)}, false},
        {"resposta tardia com evento", {envio(0, {}, RetEnvEvento(128, RetEvento(135))), consulta(121)}, false},
        {"lote recusado sem evento", {envio(0, RetEnvEvento(656, {})), consulta(121)}, true},
        {"segundo envio", {envio(0), consulta(121), envio(130), consulta(300)}, false},
        {"tentativa aberta", {envio(0), consulta(121), aberta}, false},
        {"nenhum envio", {consulta(121)}, false},
        {"nada", {}, false},
    };
    // The last argument is the limit on sends in the journal. With 2, the case holding sends at 0
    // and 130 is refused even though the query at 300 proves absence.
    for (const auto& c : casos)
        EXPECT_EQ(PodeReenviarAposAusencia(c.Jornal, Cancelamento, 2), c.Reenviar) << c.Caso;
    // A limit of three sends allows the second resend.
    EXPECT_TRUE(PodeReenviarAposAusencia({envio(0), consulta(121), envio(130), consulta(300)}, Cancelamento, 3));
}

} // namespace
} // namespace Kestro::PDV::Fiscal
