// Events and number voiding against the SEFAZ simulator over TLS with the
// shop's test certificate: cancellation, cancellation by substitution,
// financial reconciliation and its cancellation, the batch and per-event
// outcomes, what is refused before anything is sent, and the voiding of a
// range with its record.
#include "Ferramentas.h"
#include "NFeComponenteTeste.h"

#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/nfe/EnvEventoNFe.h"
#include "nfce/sefaz/nfe/InutNFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::Teste;

namespace {

// What an event needs to know about an authorised note: cancelling it takes both the key and the
// protocol.
struct TAutorizada {
    QString Chave, Protocolo;
};

// Each test gets its own simulator, folder and component, so registrations and files do not pass
// from one test to the next. Members are destroyed in reverse order, so the simulator, declared
// first, is still there while the component goes away.
struct Eventos : ::testing::Test {
    TSimuladorSefaz Sefaz;
    QString Docs = NovaPastaTemporaria();
    TKacNFe Comp;
    void SetUp() override {
        ConfigurarComponente(Comp, Docs, Sefaz.Url(QStringLiteral("X")).section(u'/', 0, -2) + u'/');
        // Needed by the checks that look for the saved event file.
        Comp.Configuracoes().Arquivos().SalvarEvento = true;
        // The component's waits are replaced by nothing, so they take no time in the tests.
        Comp.Esperar = [](unsigned) {};
    }
    // Searches all subfolders and returns the first file whose path ends in the suffix, or an
    // empty string. The order of the search is not fixed, so where several files could match, the
    // suffix must include the id.
    QString Achar(const QString& sufixo) {
        for (QDirIterator it(Docs, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString a = it.next();
            if (a.endsWith(sufixo)) return a;
        }
        return {};
    }
    static QByteArray Ler(const QString& arq) {
        QFile f(arq);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // How many requests the simulator has received for one service. The first three characters of
    // its reply are skipped and the rest is read as the number.
    int Pedidos(const char* servico) {
        return Sefaz.Comando(QStringLiteral("requisicoes=") + QString::fromLatin1(servico)).mid(3).toInt();
    }
    // An NFC-e authorised at the simulator outside the component.
    TAutorizada Autorizada(const TNFCeSimulada& nota) {
        // Signed and sent with the test tools and not through Comp, so the component has no note
        // loaded afterwards. The tests rely on this to send events for notes it does not hold.
        const TDocumentoAssinado d = NFCeAssinada(nota);
        const QByteArray r = SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({d.Xml})),
                                                 Sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        return {d.Chave, QString::fromUtf8(ValorXml(r, "nProt"))};
    }
    // Adds an event to the component's batch with the fields common to all types; the caller
    // completes the detail. It does not clear the batch, so a test that sends twice must clear it
    // in between, and references returned earlier end with that.
    TInfEvento& NovoEvento(TKacTipoEvento tipo, const QString& chave) {
        TInfEvento& ev = Comp.EventoNFe().Evento.New().InfEvento;
        ev.tpEvento = tipo;
        ev.tpAmb = taHomologacao;
        ev.nSeqEvento = 1;
        ev.chNFe = chave;
        ev.CNPJ = QString::fromLatin1(kCnpjTeste);
        ev.dhEvento = QDateTime::currentDateTime();
        ev.detEvento.verAplic = QStringLiteral("Kestro PDV");
        return ev;
    }
    // The saved procEventoNFe: the one of the event's return, valid against
    // its schema, its signature verified by xmlsec1.
    void ConferirProcEvento(const TInfEventoCollectionItem& item, const QString& schema) {
        // The file name is the id without its "ID": type, key and sequence, as in 110111, the key
        // and 01.
        const QString arq = Achar(item.InfEvento.id.mid(2) + QStringLiteral("-procEventoNFe.xml"));
        // A failed ASSERT leaves this helper, not the test that called it, which goes on with its
        // next line.
        ASSERT_FALSE(arq.isEmpty()) << item.InfEvento.id.toStdString();
        EXPECT_EQ(item.RetInfEvento.NomeArquivo, arq);
        const QByteArray salvo = Ler(arq);
        // File and memory must agree byte for byte, since a change to the text after signing could
        // break the signature.
        EXPECT_EQ(salvo, item.RetInfEvento.XML);
        const TSaida lint = Xmllint(salvo, schema);
        EXPECT_EQ(lint.Codigo, 0) << lint.Texto.toStdString();
        // Without --id-attr, xmlsec1 does not know that Id on infEvento is an identifier and
        // cannot resolve the signature's "#ID..." reference. The certificate authority of the
        // tests is given as the root to accept.
        const TSaida sec = Rodar(QStringLiteral("xmlsec1"),
                                 {"--verify", "--trusted-pem", CertificadosTeste().AcPem, "--id-attr:Id",
                                  QStringLiteral("http://www.portalfiscal.inf.br/nfe:infEvento"), GravarTemp(salvo)});
        EXPECT_EQ(sec.Codigo, 0) << sec.Texto.toStdString();
    }
};

// Goes through the whole life of a cancellation: authorise, cancel, check the saved record, ask
// the authority for the note's state, then cancel again and see the second attempt refused.
TEST_F(Eventos, CancelamentoRegistradoEDepoisDuplicado573) {
    NotaFiscal& n = AdicionarNFCe(Comp, Nota(10));
    ASSERT_TRUE(Comp.Enviar(QStringLiteral("10")));
    const QString chave = n.NumID();
    // Kept from before the cancellation, so that the second attempt can load the note as it was
    // when authorised.
    const QString autorizado = n.XMLOriginal();

    EXPECT_TRUE(Comp.Cancelamento(QStringLiteral("Cliente desistiu da compra"), 1));
    const TInfEventoCollectionItem& item = Comp.EventoNFe().Evento[0];
    EXPECT_EQ(item.RetInfEvento.cStat, 135) << item.RetInfEvento.xMotivo.toStdString();
    EXPECT_EQ(item.InfEvento.id, QStringLiteral("ID110111") + chave + QStringLiteral("01"));
    // Cancelamento receives just the justification and the batch number; the protocol comes from
    // the loaded note.
    EXPECT_EQ(item.InfEvento.detEvento.nProt, n.NFe().procNFe.nProt);
    // Signed once per evento, on its infEvento.
    const QByteArray pedido = Comp.WebServices().EnvEvento().DadosMsg;
    EXPECT_EQ(pedido.count("</Signature>"), 1);
    // The reference inside the signature names the id of this infEvento, so the signature covers
    // that element.
    EXPECT_TRUE(pedido.contains("URI=\"#" + item.InfEvento.id.toUtf8() + "\""));
    ConferirProcEvento(item, QStringLiteral("procEventoCancNFe_v1.00.xsd"));
    // The query succeeds for a cancelled note as well; its state is in cStat, where 101 means
    // cancelled.
    EXPECT_TRUE(Comp.Consultar(chave));
    EXPECT_EQ(Comp.WebServices().Consulta().cStat, 101);

    // Once more: the batch is processed, the event refused, nothing composed.
    ASSERT_TRUE(Comp.NotasFiscais().LoadFromString(autorizado));
    // The record of the first cancellation, noted before the second attempt. It is deleted at the
    // end, and finding no other shows that the refused event left no file.
    const QString salvo = Achar(QStringLiteral("-procEventoNFe.xml"));
    EXPECT_FALSE(Comp.Cancelamento(QStringLiteral("Cliente desistiu da compra"), 2));
    const TRetInfEvento& ret = Comp.EventoNFe().Evento[0].RetInfEvento;
    // Two levels of answer: 128 says that the batch was processed, while the outcome of the event
    // is the 573 in its own return. The result of the call follows the event and is false here.
    EXPECT_EQ(Comp.WebServices().EnvEvento().cStat, 128);
    EXPECT_EQ(ret.cStat, 573);
    EXPECT_FALSE(ret.xMotivo.isEmpty());
    EXPECT_TRUE(ret.XML.isEmpty());
    EXPECT_TRUE(ret.NomeArquivo.isEmpty());
    QFile::remove(salvo);
    EXPECT_TRUE(Achar(QStringLiteral("-procEventoNFe.xml")).isEmpty());
}

// Three sends in a row, each building on notes or protocols obtained before: the substitution
// needs the substitute already authorised, and the last event cancels the registration made by the
// second.
TEST_F(Eventos, SubstituicaoConciliacaoESeuCancelamento) {
    const QDateTime agora = QDateTime::currentDateTimeUtc();
    const TAutorizada original = Autorizada(Nota(20));
    // Issued with type 9, offline contingency, and dated ten minutes back.
    const TAutorizada substituta = Autorizada(Nota(21, 9, agora.addSecs(-600)));
    const TAutorizada paga = Autorizada(Nota(22));

    TInfEvento& subst = NovoEvento(teCancSubst, original.Chave);
    subst.detEvento.cOrgaoAutor = 35;
    subst.detEvento.nProt = original.Protocolo;
    subst.detEvento.xJust = QStringLiteral("Substituida pela emitida em contingencia");
    // The note that stays valid; the event's own chNFe is the one cancelled.
    subst.detEvento.chNFeRef = substituta.Chave;
    EXPECT_TRUE(Comp.EnviarEvento(1));
    EXPECT_EQ(Comp.EventoNFe().Evento[0].RetInfEvento.cStat, 135) << Comp.EventoNFe().Evento[0].RetInfEvento.xMotivo.toStdString();
    ConferirProcEvento(Comp.EventoNFe().Evento[0], QStringLiteral("procEventoCancSubst_v1.00.xsd"));

    // Without this the next send would carry the substitution again. It also ends the life of
    // subst.
    Comp.EventoNFe().Evento.Clear();
    TInfEvento& econf = NovoEvento(teConcFinanceira, paga.Chave);
    TdetPagEventoItem& p = econf.detEvento.detPag.New();
    p.tPag = fpDinheiro;
    p.vPag = TDecimal::Parse(u"10.00");
    p.dPag = QDate::currentDate();
    EXPECT_TRUE(Comp.EnviarEvento(2));
    // A copy and not a reference, because the batch is cleared before its protocol is used for the
    // next event.
    const TRetInfEvento conciliacao = Comp.EventoNFe().Evento[0].RetInfEvento;
    EXPECT_EQ(conciliacao.cStat, 135) << conciliacao.xMotivo.toStdString();
    ConferirProcEvento(Comp.EventoNFe().Evento[0], QStringLiteral("procEventoEConf_v1.00.xsd"));

    Comp.EventoNFe().Evento.Clear();
    // Points to the protocol of the reconciliation event, not to that of the note.
    NovoEvento(teCancConcFinanceira, paga.Chave).detEvento.nProtEvento = conciliacao.nProt;
    EXPECT_TRUE(Comp.EnviarEvento(3));
    EXPECT_EQ(Comp.EventoNFe().Evento[0].RetInfEvento.cStat, 135) << Comp.EventoNFe().Evento[0].RetInfEvento.xMotivo.toStdString();
    ConferirProcEvento(Comp.EventoNFe().Evento[0], QStringLiteral("procEventoCancEConf_v1.00.xsd"));
}

// Each case prepares a batch the component must refuse by itself with an exception. The count of
// requests at the end shows that neither these nor the failed cancellation reached the event
// service.
TEST_F(Eventos, RecusadosAntesDeEnviar) {
    const TAutorizada a = Autorizada(Nota(30));
    // preparar runs after both lists are cleared. mensagem is the beginning of the text expected,
    // since the component may add details after it.
    struct TCaso {
        const char* nome;
        std::function<void()> preparar;
        QString mensagem;
    } casos[] = {
        {"sequência 100: Id de 55 caracteres",
         [&] {
             TInfEvento& ev = NovoEvento(teCancelamento, a.Chave);
             // Three digits make the Id 2 + 6 + 44 + 3 = 55 characters, one more than the schema
             // takes, so the local validation stops it.
             ev.nSeqEvento = 100;
             ev.detEvento.nProt = a.Protocolo;
             ev.detEvento.xJust = QStringLiteral("Cliente desistiu da compra");
         },
         QStringLiteral("Falha na validação da Mensagem do Evento: ")},
        {"21 eventos",
         [&] {
             // One more than the 20 a batch may hold; each event is otherwise complete, so the
             // count is what gets refused.
             for (int i = 0; i < 21; ++i) {
                 TInfEvento& ev = NovoEvento(teCancelamento, a.Chave);
                 ev.detEvento.nProt = a.Protocolo;
                 ev.detEvento.xJust = QStringLiteral("Cliente desistiu da compra");
             }
         },
         QStringLiteral("ERRO: Conjunto de Eventos transmitidos (máximo de 20) excedido. Quantidade atual: 21")},
        {"chave não carregada",
         [&] {
             // Note 31 is loaded while the event is about note 30. The other two cases run with no
             // note loaded and are refused for other reasons, so this check needs at least one
             // note in the list.
             AdicionarNFCe(Comp, Nota(31));
             NovoEvento(teCancelamento, a.Chave);
         },
         QStringLiteral("Não existe NFe com a chave [") + a.Chave + QStringLiteral("] carregada")},
    };
    for (const TCaso& c : casos) {
        Comp.EventoNFe().Evento.Clear();
        Comp.NotasFiscais().Clear();
        c.preparar();
        try {
            Comp.EnviarEvento(1);
            // Reached only if the call above did not throw.
            ADD_FAILURE() << c.nome;
        } catch (const EKacDFeException& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(c.mensagem)) << c.nome << ": " << e.Mensagem().toStdString();
        }
    }
    // A cancellation whose query fails sends no event.
    Comp.NotasFiscais().Clear();
    // Written but never sent, so the simulator does not know it. The cancellation first queries
    // the note, gets 217 and throws before making an event.
    AdicionarNFCe(Comp, Nota(32)).GerarXML();
    EXPECT_THROW(Comp.Cancelamento(QStringLiteral("Cliente desistiu da compra")), EKacDFeException);
    EXPECT_EQ(Comp.WebServices().Consulta().cStat, 217);
    EXPECT_EQ(Pedidos("evento"), 0);
}

// A transport in front of the simulator, as the component lets one be set:
// the exchange is real; only what a peer would change is changed.
void Repassar(TKacNFe& comp, std::function<void(QByteArray&)> pedido, std::function<void(QByteArray&)> resposta) {
    // Either function may be empty, and then that direction passes unchanged. Both are captured by
    // value, because the component keeps this handler after Repassar has returned.
    comp.OnTransmit = [pedido, resposta](const QByteArray& dados, const QString& url, const QString& acao, const QString&,
                                         QByteArray& r, int& http, int& interno) {
        QByteArray d = dados;
        // Requests to other services go through as they are.
        const bool evento = url.contains(QStringLiteral("RecepcaoEvento"));
        if (evento && pedido) pedido(d);
        r = SSLPedidos().Enviar(d, url, acao);
        if (evento && resposta) resposta(r);
        // Tells the component that the transport itself worked, so what it sees of the outcome
        // comes from the reply.
        http = 200;
        interno = 0;
    };
}

TEST_F(Eventos, LoteRecusado215EhFalsoERetornoComPrefixoEhLido) {
    const TAutorizada a = Autorizada(Nota(40));
    // A request the authority's schema refuses (the batch number spoilt on the way).
    Repassar(Comp, [](QByteArray& d) { d.replace("<idLote>7</idLote>", "<idLote>X</idLote>"); }, {});
    TInfEvento& ev = NovoEvento(teCancelamento, a.Chave);
    ev.detEvento.nProt = a.Protocolo;
    ev.detEvento.xJust = QStringLiteral("Cliente desistiu da compra");
    // Must be 7, the text the replacement above looks for; with another number the request would
    // go out unspoilt and be accepted.
    Comp.WebServices().EnvEvento().idLote = 7;
    // A refused batch is reported by the result, without an exception. There is no answer for the
    // event itself, so its status stays 0 and no record is saved.
    EXPECT_FALSE(Comp.WebServices().EnvEvento().Executar());
    EXPECT_EQ(Comp.WebServices().EnvEvento().cStat, 215);
    EXPECT_EQ(Comp.EventoNFe().Evento[0].RetInfEvento.cStat, 0);
    EXPECT_TRUE(Achar(QStringLiteral("-procEventoNFe.xml")).isEmpty());

    // The same event answered with prefixed elements: read, composed and saved alike.
    Repassar(Comp, {}, [](QByteArray& r) {
        const qsizetype i = r.indexOf("<retEnvEvento");
        // 15 is the length of the closing tag, so f is the position just after it.
        const qsizetype f = r.indexOf("</retEnvEvento>") + 15;
        QString trecho = QString::fromUtf8(r.mid(i, f - i));
        // Puts a prefix on opening and closing tags: <cStat> becomes <ns2:cStat> and </cStat>
        // becomes </ns2:cStat>. A "<" not followed by a letter or a slash and a letter is left
        // alone.
        trecho.replace(QRegularExpression(QStringLiteral("<(/?)([A-Za-z])")), QStringLiteral("<\\1ns2:\\2"));
        // The default namespace becomes the one bound to ns2, so the prefixed elements keep the
        // namespace they had.
        trecho.replace(QStringLiteral("xmlns="), QStringLiteral("xmlns:ns2="));
        // Only the return is exchanged; the SOAP envelope around it stays as received.
        r = r.left(i) + trecho.toUtf8() + r.mid(f);
    });
    // The batch was not cleared, so this is the event already sent. The first send was refused as
    // a whole and registered nothing, hence 135 and not a duplicate.
    EXPECT_TRUE(Comp.EnviarEvento(8));
    // Makes sure the prefixes really were in the reply; otherwise the checks below would prove
    // nothing about them.
    ASSERT_TRUE(Comp.WebServices().EnvEvento().RetWS.contains("ns2:retEvento"));
    EXPECT_EQ(Comp.EventoNFe().Evento[0].RetInfEvento.cStat, 135);
    ConferirProcEvento(Comp.EventoNFe().Evento[0], QStringLiteral("procEventoCancNFe_v1.00.xsd"));
}

// Three answers in turn on the same service object: a range voided, the same range again, and a
// number already used. The first two leave a record and the third does not.
TEST_F(Eventos, InutilizacaoGravaRegistroE563E241) {
    // São Paulo voids NFC-e numbers only before 01/11/2026.
    const QDateTime outubro(QDate(2026, 10, 20), QTime(13, 0), Qt::UTC);
    Sefaz.AjustarRelogio(outubro);
    // The component's own service object, so its fields show the latest call; values of an earlier
    // call must be checked before the next one.
    TNFeInutilizacao& inu = Comp.WebServices().Inutilizacao();
    const QString just = QStringLiteral("Falha & salto na numeracao");
    // Punctuated CNPJ and a four-digit year are accepted here; the checks below find the digits
    // alone and the year 26.
    EXPECT_TRUE(Comp.Inutilizar(QStringLiteral("11.222.333/0001-81"), just, 2026, 1, 900, 901));
    EXPECT_EQ(inu.cStat, 102);
    EXPECT_EQ(inu.CNPJ, QString::fromLatin1(kCnpjTeste));
    // 2 for "ID", then 2 state, 2 year, 14 document, 2 model, 3 series and 9 for each end of the
    // range: 43.
    EXPECT_EQ(inu.ID.size(), 43);
    EXPECT_FALSE(inu.Protocolo.isEmpty());
    const QString arq = Achar(inu.ID.mid(2) + QStringLiteral("-procInutNFe.xml"));
    ASSERT_FALSE(arq.isEmpty());
    EXPECT_EQ(inu.NomeArquivo, arq);
    const QByteArray registro = Ler(arq);
    const TSaida lint = Xmllint(registro, QStringLiteral("procInutNFe_v4.00.xsd"));
    EXPECT_EQ(lint.Codigo, 0) << lint.Texto.toStdString();
    // As for events, but the signed element whose Id must be declared is infInut.
    const TSaida sec = Rodar(QStringLiteral("xmlsec1"), {"--verify", "--trusted-pem", CertificadosTeste().AcPem, "--id-attr:Id",
                                                        QStringLiteral("http://www.portalfiscal.inf.br/nfe:infInut"),
                                                        GravarTemp(registro)});
    EXPECT_EQ(sec.Codigo, 0) << sec.Texto.toStdString();
    // The record holds both the request and the answer, and one read fills the two parts.
    TinutNFe lido;
    ASSERT_TRUE(lido.LerXMLFromString(QString::fromUtf8(registro)));
    EXPECT_EQ(lido.ID, inu.ID);
    // The ampersand was escaped on writing and comes back as itself.
    EXPECT_EQ(lido.xJust, just);
    EXPECT_EQ(lido.nNFIni, 900);
    EXPECT_EQ(lido.nNFFin, 901);
    EXPECT_EQ(lido.ano, 26);
    EXPECT_EQ(lido.Versao, QStringLiteral("4.00"));
    EXPECT_EQ(lido.RetInutNFe.cStat, 102);
    EXPECT_EQ(lido.RetInutNFe.nProt, inu.Protocolo);
    EXPECT_FALSE(lido.signature.SignatureValue.isEmpty());

    // The same range again: reported, and its record kept all the same.
    QFile::remove(arq);
    EXPECT_THROW(Comp.Inutilizar(QString::fromLatin1(kCnpjTeste), just, 26, 1, 900, 901), EKacDFeException);
    // The call throws for 563 but composes and saves the record first. The file was deleted just
    // before, so finding it again shows it was written by this call.
    EXPECT_EQ(inu.cStat, 563);
    EXPECT_FALSE(inu.XML_ProcInutNFe.isEmpty());
    EXPECT_TRUE(QFile::exists(arq));

    // A number already used.
    Autorizada(Nota(905, 1, outubro));
    try {
        // Number 905 belongs to the note just authorised, so the range of that single number is
        // refused.
        Comp.Inutilizar(QString::fromLatin1(kCnpjTeste), just, 26, 1, 905, 905);
        ADD_FAILURE();
    } catch (const EKacDFeException& e) {
        EXPECT_EQ(inu.cStat, 241);
        EXPECT_EQ(e.Mensagem(), inu.xMotivo);
        // Unlike 563, this refusal composes no record.
        EXPECT_TRUE(inu.XML_ProcInutNFe.isEmpty());
    }
}

TEST_F(Eventos, InutilizacaoRecusadaAntesDeEnviar) {
    // Lengths are judged after trimming: three blanks count as no justification, and the 18
    // characters of the second case come down to 14, one short. The last CNPJ has a wrong check
    // digit, 82 where 81 is right.
    struct TCaso {
        const char *cnpj, *just, *mensagem;
    } casos[] = {
        {"11222333000181", "   ", "Informar uma Justificativa para Inutilização de numeração da Nota Fiscal Eletronica"},
        {"11222333000181", "  12345678901234  ",
         "A Justificativa para Inutilização de numeração da Nota Fiscal Eletronica deve ter no minimo 15 caracteres"},
        {"11222333000182", "Numeracao pulada por falha", "CNPJ: 11222333000182, inválido."},
    };
    for (const TCaso& c : casos) {
        try {
            Comp.Inutilizar(QString::fromUtf8(c.cnpj), QString::fromUtf8(c.just), 26, 1, 10, 10);
            ADD_FAILURE() << c.mensagem;
        } catch (const EKacDFeException& e) {
            // Compared in full, since here the messages have no variable tail.
            EXPECT_EQ(e.Mensagem(), QString::fromUtf8(c.mensagem));
        }
    }
    EXPECT_EQ(Pedidos("inutilizacao"), 0);
    TNFeInutilizacao& inu = Comp.WebServices().Inutilizacao();
    // Exactly 15 characters once trimmed: the shortest justification accepted.
    inu.SetJustificativa(QStringLiteral("  123456789012345  "));
    EXPECT_EQ(inu.Justificativa(), QStringLiteral("123456789012345"));
}

TEST(MensagensInutilizacao, IdentificadorPorUFAnoEDocumento) {
    // The last two rows hold the same eleven-digit CPF. For state 51 it is filled with zeros to 14
    // digits in the id and written in a CPF element; for state 35 it goes into the id as it is and
    // into a CNPJ element.
    struct TCaso {
        int cUF, ano;
        const char* doc;
        const char *id, *elemento;
    } casos[] = {
        // "ID", UF, year, document, model, series, first and last number.
        {35, 2026, "11.222.333/0001-81", "ID" "35" "26" "11222333000181" "65" "001" "000000010" "000000012", "<CNPJ>11222333000181</CNPJ>"},
        {35, 26, "11222333000181", "ID" "35" "26" "11222333000181" "65" "001" "000000010" "000000012", "<CNPJ>11222333000181</CNPJ>"},
        {51, 2026, "123.456.789-09", "ID" "51" "26" "00012345678909" "65" "001" "000000010" "000000012", "<CPF>12345678909</CPF>"},
        {35, 2026, "12345678909", "ID" "35" "26" "12345678909" "65" "001" "000000010" "000000012", "<CNPJ>12345678909</CNPJ>"},
    };
    for (const TCaso& c : casos) {
        TinutNFe p;
        p.cUF = c.cUF;
        p.ano = c.ano;
        p.CNPJ = QString::fromUtf8(c.doc);
        p.modelo = 65;
        p.serie = 1;
        p.nNFIni = 10;
        p.nNFFin = 12;
        p.Versao = QStringLiteral("4.00");
        // Contains the characters XML reserves, so the comparison after reading shows that they
        // are escaped and restored.
        p.xJust = QStringLiteral("Salto <de> numeracao & falha");
        // Writing also changes the object: it sets ID and brings the year down to two digits, so
        // 2026 and 26 both end as 26.
        const QString xml = p.GerarXML();
        EXPECT_EQ(p.ID.toStdString(), c.id) << c.doc;
        EXPECT_EQ(p.ano, 26);
        EXPECT_TRUE(xml.contains(QString::fromUtf8(c.elemento))) << xml.toStdString();
        TinutNFe lido;
        ASSERT_TRUE(lido.LerXMLFromString(xml));
        EXPECT_EQ(lido.xJust, p.xJust);
        // The text is a request with no answer, so the status stays 0. The justification is copied
        // to the return part all the same.
        EXPECT_EQ(lido.RetInutNFe.cStat, 0);
        EXPECT_EQ(lido.RetInutNFe.xJust, p.xJust);
    }
}

} // namespace
