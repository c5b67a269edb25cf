// Answers whose elements carry namespace prefixes are read like plain ones,
// and receipt times keep their offset.
#include "nfce/sefaz/nfe/MensagensNFe.h"
#include "nfce/sefaz/nfe/RetConsSitNFe.h"
#include "nfce/sefaz/nfe/RetEnvEvento.h"

#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal::NFe;

namespace {

// State 35, year and month 2603, the CNPJ, model 65, series 001, number 41, emission type 1, an
// eight-digit code and the check digit: 44 digits.
const QString kChave = QStringLiteral("35260311222333000181650010000000411100000410");

// A cancellation event with its registration answer. %1 stands before each tag name, so "n:" gives
// n:evento and an empty prefix gives the plain tag. The event's time has offset -04:00 and its
// registration -03:00, so a reader that assumes one fixed offset gets one of them wrong.
QString Evento(const QString& p) {
    return QStringLiteral(
               "<%1procEventoNFe versao=\"1.00\"><%1evento versao=\"1.00\"><%1infEvento Id=\"ID110111%2" "01\">"
               "<%1cOrgao>35</%1cOrgao><%1tpAmb>2</%1tpAmb><%1CNPJ>11222333000181</%1CNPJ><%1chNFe>%2</%1chNFe>"
               "<%1dhEvento>2026-03-07T10:20:00-04:00</%1dhEvento><%1tpEvento>110111</%1tpEvento><%1nSeqEvento>1</%1nSeqEvento>"
               "<%1verEvento>1.00</%1verEvento><%1detEvento versao=\"1.00\"><%1descEvento>Cancelamento</%1descEvento>"
               "<%1nProt>135260000000001</%1nProt><%1xJust>Cliente desistiu da compra</%1xJust></%1detEvento></%1infEvento>"
               "</%1evento><%1retEvento versao=\"1.00\"><%1infEvento><%1tpAmb>2</%1tpAmb><%1verAplic>SP</%1verAplic>"
               "<%1cOrgao>35</%1cOrgao><%1cStat>135</%1cStat><%1xMotivo>Evento registrado</%1xMotivo><%1chNFe>%2</%1chNFe>"
               "<%1tpEvento>110111</%1tpEvento><%1nSeqEvento>1</%1nSeqEvento>"
               "<%1dhRegEvento>2026-03-07T10:20:01-03:00</%1dhRegEvento><%1nProt>135260000000002</%1nProt>"
               "</%1infEvento></%1retEvento></%1procEventoNFe>")
        .arg(p, kChave);
}

// The answer and the protocol inside it carry different values on purpose: cStat 101 against 100,
// and 10:21:00 against 10:15:31. A reader that takes the first cStat or dhRecbto it meets, at
// whatever depth, is caught. The four arguments go in with a single arg call, so the event text
// put in for %4 is not itself searched for markers.
QString ConsSit(const QString& p, const QString& decl) {
    return QStringLiteral("<%1retConsSitNFe %2 versao=\"4.00\"><%1tpAmb>2</%1tpAmb><%1verAplic>SP</%1verAplic>"
                          "<%1cStat>101</%1cStat><%1xMotivo>Cancelamento de NF-e homologado</%1xMotivo><%1cUF>35</%1cUF>"
                          "<%1dhRecbto>2026-03-07T10:21:00-03:00</%1dhRecbto><%1chNFe>%3</%1chNFe>"
                          "<%1protNFe versao=\"4.00\"><%1infProt><%1tpAmb>2</%1tpAmb><%1verAplic>SP</%1verAplic>"
                          "<%1chNFe>%3</%1chNFe><%1dhRecbto>2026-03-07T10:15:31-03:00</%1dhRecbto>"
                          "<%1nProt>135260000000001</%1nProt><%1digVal>kX8/+AbC=</%1digVal><%1cStat>100</%1cStat>"
                          "<%1xMotivo>Autorizado o uso da NF-e</%1xMotivo></%1infProt></%1protNFe>%4</%1retConsSitNFe>")
        .arg(p, decl, kChave, Evento(p));
}

TEST(LeitoresRetorno, ComESemPrefixoLidosIgual) {
    // Both passes must give the same values: first the default namespace with bare tags, then the
    // same namespace bound to n:. The prefix is printed on failure to tell which pass broke.
    for (auto [p, decl] : {std::pair{QString(), QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"")},
                           std::pair{QStringLiteral("n:"), QStringLiteral("xmlns:n=\"http://www.portalfiscal.inf.br/nfe\"")}}) {
        TRetConsSitNFe r(QStringLiteral("4.00"));
        r.XmlRetorno = ConsSit(p, decl);
        ASSERT_TRUE(r.LerXml()) << p.toStdString();
        EXPECT_EQ(r.cStat, 101);
        EXPECT_EQ(r.protNFe.nProt, QStringLiteral("135260000000001"));
        // 10:15:31-03:00 is 13:15:31 in UTC. Comparing in UTC keeps the result independent of the
        // computer's own zone.
        EXPECT_EQ(r.protNFe.dhRecbto.toUTC(), QDateTime(QDate(2026, 3, 7), QTime(13, 15, 31), Qt::UTC));
        // The namespace is declared just on the root, so the protocol cut out as a text of its own
        // has to carry the declaration along.
        EXPECT_TRUE(r.XMLprotNFe.contains(QStringLiteral("http://www.portalfiscal.inf.br/nfe"))) << "namespace kept";
        // Asserted, not expected, because the next line dereferences it; the count is asserted for
        // the same reason before index 0 is used.
        ASSERT_TRUE(r.procEventoNFe);
        ASSERT_EQ(r.procEventoNFe->Count(), 1);
        const TRetEventoNFe& ev = (*r.procEventoNFe)[0];
        EXPECT_EQ(ev.InfEvento.tpEvento, teCancelamento);
        EXPECT_EQ(ev.InfEvento.detEvento.xJust, QStringLiteral("Cliente desistiu da compra"));
        // The event's own offset is applied, not dropped.
        EXPECT_EQ(ev.InfEvento.dhEvento.toUTC(), QDateTime(QDate(2026, 3, 7), QTime(14, 20), Qt::UTC));
        // The registration's own protocol number ends in 2 and the cancelled note's in 1, so
        // mixing up the two levels shows.
        ASSERT_EQ(ev.retEvento.Count(), 1);
        EXPECT_EQ(ev.retEvento[0].cStat, 135);
        EXPECT_EQ(ev.retEvento[0].nProt, QStringLiteral("135260000000002"));

        // The batch answer holds one filled protNFe and one empty one. The empty element still
        // counts as an entry, so positions in ProtDFe match those in the answer, and its cStat
        // stays 0.
        TRetConsReciDFe rec(QStringLiteral("NFe"));
        rec.XmlRetorno = QStringLiteral("<%1retConsReciNFe %2 versao=\"4.00\"><%1tpAmb>2</%1tpAmb><%1verAplic>SP</%1verAplic>"
                                        "<%1nRec>351000000000001</%1nRec><%1cStat>104</%1cStat><%1xMotivo>Lote processado</%1xMotivo>"
                                        "<%1cUF>35</%1cUF><%1protNFe versao=\"4.00\"><%1infProt><%1tpAmb>2</%1tpAmb>"
                                        "<%1chNFe>%3</%1chNFe><%1cStat>100</%1cStat></%1infProt></%1protNFe>"
                                        "<%1protNFe versao=\"4.00\"/></%1retConsReciNFe>")
                             .arg(p, decl, kChave);
        ASSERT_TRUE(rec.LerXML());
        ASSERT_EQ(rec.ProtDFe.Count(), 2);
        EXPECT_EQ(rec.ProtDFe[0].chDFe, kChave);
        EXPECT_EQ(rec.ProtDFe[1].cStat, 0);
    }
}

// The valid environments are 1 and 2, so tpAmb 3 stops the reading. What came before it is kept
// (versao is 4.00), while the 107 that follows is not taken over and cStat stays 0.
TEST(LeitoresRetorno, AmbienteInvalidoFalhaALeitura) {
    TRetConsStatServ s;
    s.XmlRetorno = QStringLiteral("<retConsStatServ versao=\"4.00\"><tpAmb>3</tpAmb><cStat>107</cStat></retConsStatServ>");
    EXPECT_FALSE(s.LerXml());
    EXPECT_EQ(s.versao, QStringLiteral("4.00"));
    EXPECT_EQ(s.cStat, 0);
}

} // namespace
