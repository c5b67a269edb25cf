// The SEFAZ simulator as a peer: what it answers, in the published layouts,
// to requests the facade signs and sends. The NFC-e come from the project's
// writer (the simulator refuses a document without its QR code or issued
// more than 5 minutes before it is sent).
#include "testsupport/nfce/SslTeste.h"
#include "testsupport/nfce/XmlFixtures.h"

#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::Teste;
using Kestro::Teste::TOpcoesSimulador;
using Kestro::Teste::TSimuladorSefaz;

namespace {

// An NFC-e of number nNF written by the writer and signed, sent at once.
Kestro::Teste::TDocumentoAssinado NFCeEscrita(int nNF) {
    Kestro::Teste::TNFCeSimulada n;
    n.Numero = nNF;
    return Kestro::Teste::NFCeAssinada(n);
}

// googletest builds a new fixture for each test, so a test starts with its own simulator and its
// own SSL facade. Commands, clock changes and authorised notes from one test therefore do not
// reach the next.
class SimuladorSefaz : public ::testing::Test {
protected:
    TSimuladorSefaz Sefaz;
    std::unique_ptr<TDFeSSL> Ssl = NovoSSL();

    // The service name chooses both the envelope and the simulator URL, so the two cannot
    // disagree. The SOAP action is a fixed placeholder text.
    QByteArray Chamar(const char* servico, const QByteArray& mensagem) {
        return Ssl->Enviar(EnvelopeSoap(servico, mensagem), Sefaz.Url(QString::fromLatin1(servico)), QStringLiteral("acao"));
    }

    // The result element, checked against its published schema.
    QByteArray Resultado(const QByteArray& resposta, const QByteArray& elemento, const char* schema) {
        const QByteArray r = Elemento(resposta, elemento);
        QString msg;
        // EXPECT is used because the ASSERT macros need a function returning void. A schema
        // failure is recorded with the reply text, and the test goes on with the element it got.
        EXPECT_TRUE(Ssl->Validar(r, QDir(Kestro::Teste::PastaSchemas()).filePath(QString::fromLatin1(schema)), msg))
            << schema << ": " << msg.toStdString() << "\n" << r.constData();
        return r;
    }

    // Wraps signed notes in a batch; sincrono chooses between indSinc 1 and 0. The XML declaration
    // is removed because one may stand only at the very start of a document. When two notes are
    // joined, the caller has to strip the second one itself.
    QByteArray EnviNFe(const QByteArray& nfe, bool sincrono = true) {
        return "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote><indSinc>" +
               QByteArray(sincrono ? "1" : "0") + "</indSinc>" + SemDeclaracao(nfe) + "</enviNFe>";
    }

    QByteArray ConsSit(const QByteArray& chave) {
        return "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
               "<xServ>CONSULTAR</xServ><chNFe>" + chave + "</chNFe></consSitNFe>";
    }

    // The event is signed on its own, over infEvento, before it is wrapped. The envEvento around
    // it is not covered by the signature, so adding it afterwards leaves the digest intact.
    QByteArray Cancelamento(const QByteArray& chave, const QByteArray& nProt) {
        const QByteArray evento = Ssl->Assinar(Evento(chave, nProt), QStringLiteral("evento"), QStringLiteral("infEvento"));
        return "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>1</idLote>" +
               SemDeclaracao(evento) + "</envEvento>";
    }
};

TEST_F(SimuladorSefaz, AutorizacaoSincronaConsultaECancelamento) {
    const auto doc = NFCeEscrita(1);
    const QByteArray nfe = doc.Xml;
    const QByteArray chave = doc.Chave.toUtf8();
    const QByteArray ret = Resultado(Chamar("NFeAutorizacao4", EnviNFe(nfe)), "retEnviNFe", "retEnviNFe_v4.00.xsd");
    // The reply carries two levels of status: 104 for the batch and, inside infProt, 100 for the
    // note. An accepted batch does not by itself mean an accepted note, so both are read.
    EXPECT_EQ(Valor(ret, "cStat"), "104");
    const QByteArray prot = Elemento(ret, "infProt");
    EXPECT_EQ(Valor(prot, "cStat"), "100") << prot.constData();
    EXPECT_EQ(Valor(prot, "chNFe"), chave);
    // The protocol repeats the digest from the note's signature, which ties the authorisation to
    // exactly the content that was sent.
    EXPECT_EQ(Valor(prot, "digVal"), Valor(nfe, "DigestValue"));
    // Kept for the rest of the test: the query must return this same number, and the cancellation
    // has to quote it.
    const QByteArray nProt = Valor(prot, "nProt");
    EXPECT_EQ(nProt.size(), 15);

    // The same bytes sent again get 204 in infProt instead of a second authorisation.
    const QByteArray repetida = Chamar("NFeAutorizacao4", EnviNFe(nfe));
    EXPECT_EQ(Valor(Elemento(repetida, "infProt"), "cStat"), "204");

    const QByteArray sit = Resultado(Chamar("NFeConsultaProtocolo4", ConsSit(chave)), "retConsSitNFe", "retConsSitNFe_v4.00.xsd");
    EXPECT_EQ(Valor(sit, "cStat"), "100");
    EXPECT_EQ(Valor(Elemento(sit, "infProt"), "nProt"), nProt);

    const QByteArray ev = Resultado(Chamar("NFeRecepcaoEvento4", Cancelamento(chave, nProt)), "retEnvEvento", "retEnvEvento_v1.00.xsd");
    // Here too the batch status, 128, is separate from the status of the event itself, 135, found
    // in retEvento.
    EXPECT_EQ(Valor(ev, "cStat"), "128");
    EXPECT_EQ(Valor(Elemento(ev, "retEvento"), "cStat"), "135");
    // The same event again is a duplicate; the query then shows the cancellation.
    const QByteArray dup = Chamar("NFeRecepcaoEvento4", Cancelamento(chave, nProt));
    EXPECT_EQ(Valor(Elemento(dup, "retEvento"), "cStat"), "573");

    // The same query that gave 100 before the cancellation now gives 101 and includes the event.
    const QByteArray cancelada = Resultado(Chamar("NFeConsultaProtocolo4", ConsSit(chave)), "retConsSitNFe", "retConsSitNFe_v4.00.xsd");
    EXPECT_EQ(Valor(cancelada, "cStat"), "101");
    EXPECT_TRUE(cancelada.contains("<procEventoNFe"));

    // Number 999 was never sent. The query answers 217 and the cancellation 494, although the
    // cancellation quotes a protocol number that exists for another note.
    const QByteArray naoExiste = Chamar("NFeConsultaProtocolo4", ConsSit(ChaveNFCe(999)));
    EXPECT_EQ(Valor(Elemento(Chamar("NFeRecepcaoEvento4", Cancelamento(ChaveNFCe(999), nProt)), "retEvento"), "cStat"),
              "494");
    EXPECT_EQ(Valor(Elemento(naoExiste, "retConsSitNFe"), "cStat"), "217");
}

TEST_F(SimuladorSefaz, RespostaPerdidaDepoisSeAchaPelaConsulta) {
    // The simulator takes the request in and closes the connection without answering, so the
    // client cannot tell whether the note was processed.
    ASSERT_EQ(Sefaz.Comando(QStringLiteral("fechar-apos-receber=1")), QStringLiteral("OK"));
    const auto doc = NFCeEscrita(2);
    EXPECT_THROW(Chamar("NFeAutorizacao4", EnviNFe(doc.Xml)), EKacDFeException);
    EXPECT_EQ(Ssl->InternalErrorCode(), 12030);
    ASSERT_EQ(Sefaz.Comando(QStringLiteral("normal")), QStringLiteral("OK"));
    // The query finds the note authorised even though sending it threw. After a lost reply the
    // access key is what recovers the result; sending again would count as a duplicate.
    const QByteArray sit = Chamar("NFeConsultaProtocolo4", ConsSit(doc.Chave.toUtf8()));
    EXPECT_EQ(Valor(Elemento(sit, "retConsSitNFe"), "cStat"), "100") << sit.constData();
}

TEST_F(SimuladorSefaz, LoteAssincronoComRecibo) {
    // An asynchronous batch of a single NFC-e is refused (452): two go together.
    const QByteArray unica = NFCeEscrita(3).Xml;
    EXPECT_EQ(Valor(Resultado(Chamar("NFeAutorizacao4", EnviNFe(unica, false)), "retEnviNFe", "retEnviNFe_v4.00.xsd"),
                    "cStat"),
              "452");
    // EnviNFe strips the declaration from the start of the joined text, so the second note is
    // stripped here before it is appended.
    const QByteArray ret = Resultado(Chamar("NFeAutorizacao4", EnviNFe(unica + SemDeclaracao(NFCeEscrita(8).Xml), false)),
                                     "retEnviNFe", "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Valor(ret, "cStat"), "103");
    // An asynchronous batch returns a receipt number instead of protocols, and the results are
    // fetched with it.
    const QByteArray nRec = Valor(ret, "nRec");
    const QByteArray consulta = "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb><nRec>" +
                                nRec + "</nRec></consReciNFe>";
    // The first query gets 105 and the second, identical one gets 104 with the results. The two
    // calls are a polling sequence, so removing the first would break the checks that follow.
    EXPECT_EQ(Valor(Resultado(Chamar("NFeRetAutorizacao4", consulta), "retConsReciNFe", "retConsReciNFe_v4.00.xsd"), "cStat"), "105");
    const QByteArray fim = Resultado(Chamar("NFeRetAutorizacao4", consulta), "retConsReciNFe", "retConsReciNFe_v4.00.xsd");
    EXPECT_EQ(Valor(fim, "cStat"), "104");
    EXPECT_EQ(Valor(Elemento(fim, "infProt"), "cStat"), "100");
    // One protocol for each of the two notes in the batch.
    EXPECT_EQ(fim.count("<protNFe"), 2);
}

TEST_F(SimuladorSefaz, RejeicoesDeAssinaturaSchemaEEscolhida) {
    QByteArray adulterada = NFCeEscrita(4).Xml;
    // The total changes after signing, so the digest no longer matches and the note is refused
    // with 297. This relies on the writer producing a total of 10.00; with another value the
    // replacement would change nothing.
    adulterada.replace("<vNF>10.00</vNF>", "<vNF>1.00</vNF>");
    EXPECT_EQ(Valor(Elemento(Chamar("NFeAutorizacao4", EnviNFe(adulterada)), "infProt"), "cStat"), "297");

    // This note comes from the fixtures and carries no signature. The refusal, 225, appears on the
    // batch reply itself, not in an infProt for the note.
    const QByteArray semAssinatura = EnviNFe(NFCe(5));
    const QByteArray schema = Chamar("NFeAutorizacao4", semAssinatura);
    EXPECT_EQ(Valor(Elemento(schema, "retEnviNFe"), "cStat"), "225") << schema.constData();

    // The command names the service, the status and the text to answer with, separated by colons.
    // The note sent next is properly signed, so its refusal with 539 comes from the command.
    ASSERT_EQ(Sefaz.Comando(QStringLiteral("rejeitar=autorizacao:539:Rejeição: Duplicidade de NF-e com diferença na Chave")),
              QStringLiteral("OK"));
    const QByteArray r = Resultado(Chamar("NFeAutorizacao4", EnviNFe(NFCeEscrita(6).Xml)), "retEnviNFe", "retEnviNFe_v4.00.xsd");
    EXPECT_EQ(Valor(Elemento(r, "infProt"), "cStat"), "539");
    // A refused note gets no protocol number.
    EXPECT_TRUE(Valor(Elemento(r, "infProt"), "nProt").isEmpty());
}

TEST_F(SimuladorSefaz, StatusEInutilizacao) {
    const QByteArray status = "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
                              "<cUF>35</cUF><xServ>STATUS</xServ></consStatServ>";
    EXPECT_EQ(Valor(Resultado(Chamar("NFeStatusServico4", status), "retConsStatServ", "retConsStatServ_v4.00.xsd"), "cStat"), "107");

    // São Paulo voids NFC-e numbers only before 01/11/2026.
    Sefaz.AjustarRelogio(QDateTime(QDate(2026, 10, 20), QTime(13, 0), Qt::UTC));
    // Signed once and sent twice: the first request voids the range with 102 and a 15-digit
    // protocol, and the repeat is refused with 563.
    const QByteArray inut = Ssl->Assinar(InutNFe(), QStringLiteral("inutNFe"), QStringLiteral("infInut"));
    const QByteArray r = Resultado(Chamar("NFeInutilizacao4", inut), "retInutNFe", "retInutNFe_v4.00.xsd");
    EXPECT_EQ(Valor(r, "cStat"), "102");
    EXPECT_EQ(Valor(r, "nProt").size(), 15);
    EXPECT_EQ(Valor(Elemento(Chamar("NFeInutilizacao4", inut), "retInutNFe"), "cStat"), "563");
}

// Uses plain TEST because it needs simulators started with a state file and with lifetimes it
// controls itself.
TEST(SimuladorSefazEstado, GuardaOQueAutorizouEntreExecucoes) {
    const QString estado = QDir(Kestro::Teste::NovaPastaTemporaria()).filePath(QStringLiteral("estado.json"));
    auto ssl = NovoSSL();
    const auto doc = NFCeEscrita(7);
    const QByteArray nfe = doc.Xml;
    TOpcoesSimulador o;
    o.ArquivoEstado = estado;
    {
        // The inner scope ends this simulator before the second one starts, so the authorisation
        // can reach the second through the state file alone.
        TSimuladorSefaz sefaz(o);
        (void)ssl->Enviar(EnvelopeSoap("NFeAutorizacao4", "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                          "<idLote>1</idLote><indSinc>1</indSinc>" + SemDeclaracao(nfe) + "</enviNFe>"),
                          sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
    }
    TSimuladorSefaz sefaz(o);
    const QByteArray sit = ssl->Enviar(EnvelopeSoap("NFeConsultaProtocolo4",
                                                    "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">"
                                                    "<tpAmb>2</tpAmb><xServ>CONSULTAR</xServ><chNFe>" + doc.Chave.toUtf8() +
                                                        "</chNFe></consSitNFe>"),
                                       sefaz.Url(QStringLiteral("NFeConsultaProtocolo4")), QStringLiteral("acao"));
    // The second simulator never received the note, yet it reports 100 for its key.
    EXPECT_EQ(Valor(Elemento(sit, "retConsSitNFe"), "cStat"), "100");
}

} // namespace
