// The NF-e services against the SEFAZ simulator over TLS with the shop's
// test certificate: status, authorisation, receipt polling, protocol query,
// and how transport failures are classed.
#include "Ferramentas.h"
#include "NFeComponenteTeste.h"

#include "nfce/document/model/NFe.h"
#include "nfce/sefaz/nfe/WebServicesNFe.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include <QDirIterator>
#include <functional>
#include <gtest/gtest.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::Teste;

namespace {

// Each test gets a fresh fixture, so a script or a document left in one test does not reach the
// next. Members are built in this order and destroyed in reverse: the simulator exists before the
// component is pointed at it and is still there when the component goes.
struct Servicos : ::testing::Test {
    TSimuladorSefaz Sefaz;
    QString Docs = NovaPastaTemporaria();
    TKacNFe Comp;
    // The waits the component asked for, in milliseconds and in call order.
    QList<unsigned> Esperas;
    void SetUp() override {
        // The simulator builds addresses per service, while the component wants the base. A
        // made-up name X is asked for, section drops the last segment and the slash is put back: a
        // path ending in "/a/X" becomes one ending in "/a/".
        ConfigurarComponente(Comp, Docs, Sefaz.Url(QStringLiteral("X")).section(u'/', 0, -2) + u'/');
        // Waits are recorded and not slept, so a test can check their lengths without taking that
        // time.
        Comp.Esperar = [this](unsigned ms) { Esperas << ms; };
    }
    // Searches the component's folder and its subfolders for a path ending in the suffix. The
    // directory order is not defined, so callers pass a suffix that holds the document's key; with
    // no match the answer is an empty string, which they assert against before reading.
    QString Achar(const QString& sufixo) {
        for (QDirIterator it(Docs, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString a = it.next();
            if (a.endsWith(sufixo)) return a;
        }
        return {};
    }
    QByteArray Ler(const QString& arq) {
        QFile f(arq);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // An NFC-e authorised at the simulator outside the component.
    TDocumentoAssinado Autorizada(int numero) {
        // Posts the signed document straight to the simulator and drops the answer, so the
        // component has no trace of it. The returned XML is the signed document alone, without
        // protocol data.
        TDocumentoAssinado d = NFCeAssinada(Nota(numero));
        SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({d.Xml})),
                            Sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        return d;
    }
};

TEST_F(Servicos, StatusDoServico) {
    EXPECT_TRUE(Comp.WebServices().StatusServico().Executar());
    EXPECT_EQ(Comp.WebServices().StatusServico().cStat, 107);
    EXPECT_EQ(Comp.Status(), stIdle);
}

// The program's status handler runs as the service ends, from a guard's
// destructor: its failure there (the local validation mode refuses the web
// service that way) is logged and the answer still comes back.
TEST_F(Servicos, FalhaDoTratadorDeStatusNoFimDoServicoNaoEncerraOPrograma) {
    int fins = 0;
    Comp.OnStatusChange = [&] {
        // The handler is called on each change of status; the one back to idle is the one under
        // test, so the others pass through.
        if (Comp.Status() != stIdle)
            return;
        ++fins;
        throw Kestro::EInvalidOpException(QStringLiteral("Webservice fiscal desativado na validacao local"));
    };
    EXPECT_TRUE(Comp.WebServices().StatusServico().Executar());
    EXPECT_EQ(Comp.WebServices().StatusServico().cStat, 107);
    // Without this count the test would also pass if the handler had never run and nothing had
    // been thrown.
    EXPECT_EQ(fins, 1);
    // The handler holds a reference to the local fins, and Comp outlives the test body. It is
    // removed before that local goes away.
    Comp.OnStatusChange = nullptr;
}

TEST_F(Servicos, EnviaAutorizaESalvaNfeProcValido) {
    // The same path is run for a normal document and for an offline one issued 25 hours (90000
    // seconds) ago. Both are accepted, but the late one is expected to come back with 150 and not
    // 100.
    struct TCaso {
        const char* nome;
        TNFCeSimulada nota;
        int cStat;
    } casos[] = {{"online", Nota(10), 100},
                 {"contingência de ontem",
                  Nota(11, 9, QDateTime::currentDateTimeUtc().addSecs(-25 * 3600)),
                  150}};
    for (const TCaso& c : casos) {
        Comp.NotasFiscais().Clear();
        // The emission type is set in the configuration before the document is added, and again on
        // the document itself, so the two agree when the XML is built and signed.
        Comp.Configuracoes().Geral().FormaEmissao = c.nota.TpEmis == 9 ? teOffLine : teNormal;
        NotaFiscal& n = AdicionarNFCe(Comp, c.nota);
        n.NFe().Ide.tpEmis = c.nota.TpEmis == 9 ? teOffLine : teNormal;
        EXPECT_TRUE(Comp.Enviar(QString::number(c.nota.Numero))) << c.nome;
        // This refers to the component's own service object, so it is read after Enviar and shows
        // the call just made.
        TNFeRecepcao& env = Comp.WebServices().Enviar();
        EXPECT_EQ(env.cStat, c.cStat) << c.nome << " " << env.xMotivo.toStdString();
        EXPECT_EQ(n.cStat(), c.cStat) << c.nome;
        EXPECT_FALSE(n.NFe().procNFe.nProt.isEmpty());
        // Acceptance replaces the document's XML with the nfeProc wrapper, which holds the
        // document and its protocol.
        EXPECT_TRUE(n.XMLOriginal().contains(QStringLiteral("<nfeProc")));
        const QString arq = Achar(n.NumID() + QStringLiteral("-nfe.xml"));
        ASSERT_FALSE(arq.isEmpty()) << c.nome;
        const QByteArray salvo = Ler(arq);
        // The file and the text in memory have to be identical, since the signature covers exact
        // content and either copy may be used later.
        EXPECT_EQ(QString::fromUtf8(salvo), n.XMLOriginal());
        const TSaida lint = Xmllint(salvo, QStringLiteral("procNFe_v4.00.xsd"));
        EXPECT_EQ(lint.Codigo, 0) << c.nome << lint.Texto.toStdString();
        // The signature is checked on the saved file, after wrapping: a change to namespaces or
        // white space inside the signed part would show here and not in the schema check.
        EXPECT_EQ(Xmlsec1(salvo).Codigo, 0) << c.nome;
    }
}

TEST_F(Servicos, EnviaRecusadoLevantaComOMotivo) {
    // The two refusals differ in shape: the answer with 110 carries a protocol for the document,
    // the one with 656 does not. The component has to raise for both.
    struct TCaso {
        const char* programado;
        int cStat;
        bool protocolo;
    } casos[] = {{"110", 110, true}, {"656", 656, false}};
    int numero = 20;
    for (const TCaso& c : casos) {
        Sefaz.Programar(QStringLiteral("autorizacao"), {QString::fromLatin1(c.programado)});
        Comp.NotasFiscais().Clear();
        // The number goes up before use, so the cases send 21 and 22 and the second is not a
        // repeat of the first.
        NotaFiscal& n = AdicionarNFCe(Comp, Nota(++numero));
        try {
            Comp.Enviar(QString::number(numero));
            ADD_FAILURE() << c.programado;
        } catch (const EKacDFeException& e) {
            const TNFeRecepcao& env = Comp.WebServices().Enviar();
            EXPECT_EQ(env.cStat, c.cStat);
            // The exception carries the authority's reason unchanged, and the service object keeps
            // the same text for whoever looks after the catch.
            EXPECT_EQ(e.Mensagem(), env.xMotivo);
            EXPECT_EQ(env.NFeRetornoSincrono().XMLprotNFe.isEmpty(), !c.protocolo);
            EXPECT_FALSE(env.RetWS.isEmpty());
        }
        // Even when the refusal came with a protocol, the document takes neither its status nor
        // the nfeProc wrapper, so it cannot be mistaken for an authorised one.
        EXPECT_EQ(n.cStat(), 0);
        EXPECT_FALSE(n.XMLOriginal().contains(QStringLiteral("<nfeProc")));
    }
}

TEST_F(Servicos, RetornoDoReciboConsultaAte104) {
    // An asynchronous batch of two documents gets a receipt.
    Sefaz.Comando(QStringLiteral("em-processamento=2"));
    // The batch goes out past the component, whose part in this test starts at the receipt. The
    // false argument is what makes the simulator answer with nRec and not with the protocols.
    const QByteArray lote = EnviNFe({NFCeAssinada(Nota(31)).Xml, NFCeAssinada(Nota(32)).Xml}, false);
    const QByteArray r = SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), lote),
                                             Sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
    const QString recibo = QString::fromUtf8(ValorXml(r, "nRec"));
    ASSERT_FALSE(recibo.isEmpty()) << r.toStdString();

    TWebServicesConf& ws = Comp.Configuracoes().WebServices();
    ws.SetTentativas(3);
    // The interval is set to 200 on purpose: the waits expected below are 1000, so a shorter
    // interval is raised to one second.
    ws.SetIntervaloTentativas(200);
    ws.AguardarConsultaRet = 1500;
    // The simulator's counter runs from its start and already includes the batch sent above, so
    // the difference is what counts.
    const int antes = Sefaz.Requisicoes();
    TNFeRetRecepcao& ret = Comp.WebServices().Retorno();
    ret.SetRecibo(recibo);
    ret.Executar();
    // Two answers still in processing and then the result make three queries.
    EXPECT_EQ(Sefaz.Requisicoes() - antes, 3);
    // The first wait is AguardarConsultaRet, taken before the first query; the other two are the
    // interval between attempts.
    EXPECT_EQ(Esperas, (QList<unsigned>{1500, 1000, 1000}));
    EXPECT_EQ(ret.NFeRetorno().cStat, 104);
    EXPECT_EQ(ret.NFeRetorno().ProtDFe.Count(), 2);

    // Always in processing: Tentativas + 1 calls, then false.
    Sefaz.Comando(QStringLiteral("em-processamento=100"));
    const QByteArray lote2 = EnviNFe({NFCeAssinada(Nota(33)).Xml, NFCeAssinada(Nota(34)).Xml}, false);
    const QString recibo2 = QString::fromUtf8(ValorXml(SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), lote2),
                                                                           Sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao")),
                                                       "nRec"));
    const int antes2 = Sefaz.Requisicoes();
    // The same service object is used again with a new receipt, so this also shows that the 104 of
    // the first run does not survive into the second.
    ret.SetRecibo(recibo2);
    EXPECT_FALSE(ret.Executar());
    EXPECT_EQ(Sefaz.Requisicoes() - antes2, 4);
    EXPECT_EQ(ret.cStat, 105);
}

TEST_F(Servicos, ConsultaAutorizadaCanceladaEDesconhecida) {
    const TDocumentoAssinado a = Autorizada(41);
    // Cancel it outside the component.
    const QByteArray sit = SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeConsultaProtocolo4"), ConsSitNFe(a.Chave)),
                                               Sefaz.Url(QStringLiteral("NFeConsultaProtocolo4")), QStringLiteral("acao"));
    // The cancellation event has to quote the authorisation's protocol number, and Autorizada does
    // not return it, so it is read from a query. It is also what tells the two protocols apart
    // further down.
    const QString nProt = QString::fromUtf8(ValorXml(sit, "nProt"));
    SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeRecepcaoEvento4"),
                                     EnvEvento({EventoNFe(a.Chave, 110111, 1, DetalheCancelamento(nProt))})),
                        Sefaz.Url(QStringLiteral("NFeRecepcaoEvento4")), QStringLiteral("acao"));
    const TDocumentoAssinado b = Autorizada(42);

    // A key: 100 for b.
    EXPECT_TRUE(Comp.Consultar(b.Chave));
    EXPECT_EQ(Comp.WebServices().Consulta().cStat, 100);
    EXPECT_FALSE(Comp.WebServices().Consulta().Protocolo.isEmpty());

    // 101 with the cancelled document loaded, with and without AtualizarXMLCancelado.
    for (bool atualizar : {false, true}) {
        Comp.Configuracoes().Geral().AtualizarXMLCancelado = atualizar;
        Comp.NotasFiscais().Clear();
        // What is loaded is the signed XML without a protocol, loaded anew in each round. Whatever
        // procNFe holds afterwards therefore came from the query.
        ASSERT_TRUE(Comp.NotasFiscais().LoadFromString(QString::fromUtf8(a.Xml)));
        EXPECT_TRUE(Comp.Consultar());
        const TNFeConsulta& c = Comp.WebServices().Consulta();
        EXPECT_EQ(c.cStat, 101);
        // The service reports 101 in both rounds; the option decides which protocol ends up in the
        // document.
        const TProcDFe& p = Comp.NotasFiscais()[0].NFe().procNFe;
        if (atualizar) {
            EXPECT_EQ(p.cStat, 101);
            EXPECT_EQ(p.nProt, c.Protocolo); // the cancellation's
            EXPECT_NE(p.nProt, nProt);
        } else {
            EXPECT_EQ(p.cStat, 100); // the authorisation's protocol data
            EXPECT_EQ(p.nProt, nProt);
        }
    }

    // 217: false, no exception, document unchanged.
    const TNFCeSimulada nunca = Nota(43);
    // Signed but never sent, so the simulator does not know its key.
    const TDocumentoAssinado d = NFCeAssinada(nunca);
    Comp.NotasFiscais().Clear();
    ASSERT_TRUE(Comp.NotasFiscais().LoadFromString(QString::fromUtf8(d.Xml)));
    const QString antes = Comp.NotasFiscais()[0].XMLOriginal();
    EXPECT_FALSE(Comp.Consultar());
    EXPECT_EQ(Comp.WebServices().Consulta().cStat, 217);
    EXPECT_EQ(Comp.NotasFiscais()[0].XMLOriginal(), antes);
}

TEST_F(Servicos, DigestDiferenteGuardaRetornoAntesDoErro) {
    const TDocumentoAssinado a = Autorizada(51);
    Comp.Configuracoes().Geral().Salvar = false; // stored anyway: it is the evidence
    ASSERT_TRUE(Comp.NotasFiscais().LoadFromString(QString::fromUtf8(a.Xml)));
    // The digest is changed in the loaded document alone, while the simulator's protocol keeps the
    // digest of what it authorised. The query succeeds and the comparison fails.
    Comp.NotasFiscais()[0].NFe().signature.DigestValue = QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    try {
        Comp.Consultar();
        ADD_FAILURE();
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("DigestValue do documento %1 não confere.").arg(a.Chave));
    }
    // The exception has already been raised at this point, so finding the file proves that the
    // answer was stored before the comparison.
    const QString arq = Achar(a.Chave + QStringLiteral("-sit.xml"));
    ASSERT_FALSE(arq.isEmpty());
    EXPECT_TRUE(Ler(arq).contains("<nProt>"));
    // A document whose digest does not match takes no status from the answer.
    EXPECT_EQ(Comp.NotasFiscais()[0].cStat(), 0);
}

TEST_F(Servicos, FalhaDepoisDeEnviadoEResultadoIncerto) {
    // Dropped after the simulator took the request: unknown outcome, and a
    // query shows the document was authorised.
    Sefaz.Programar(QStringLiteral("autorizacao"), {QStringLiteral("fechar")});
    NotaFiscal& n = AdicionarNFCe(Comp, Nota(61));
    EXPECT_THROW(Comp.Enviar(QStringLiteral("61")), EKacDFeExceptionSemResposta);
    EXPECT_EQ(Comp.WebServices().Enviar().cStat, 0);
    // The key is taken from the document still loaded: after a lost answer it is the one handle
    // for asking what happened.
    const QString chave = n.NumID();
    EXPECT_TRUE(Comp.Consultar(chave));
    EXPECT_EQ(Comp.WebServices().Consulta().cStat, 100);

    // The answer comes too late: a time-out, the same class.
    Comp.Configuracoes().WebServices().SetTimeOut(1000);
    Sefaz.Programar(QStringLiteral("autorizacao"), {QStringLiteral("atraso-3000")});
    AdicionarNFCe(Comp, Nota(62));
    EXPECT_THROW(Comp.Enviar(QStringLiteral("62")), EKacDFeExceptionTimeOut);
}

// A plain test without the fixture, because the fixture's simulator would be listening and
// trusted.
TEST(ServicosSemServidor, FalhaAntesDeEnviarEErroDeTransporte) {
    // Nothing listens: refused before any byte went out.
    const QString docs = NovaPastaTemporaria();
    TKacNFe comp;
    ConfigurarComponente(comp, docs);
    AdicionarNFCe(comp);
    // SemResposta is caught ahead of the general class, so that an uncertain outcome fails the
    // test and does not pass as a plain transport error.
    try {
        comp.Enviar(QStringLiteral("1"));
        ADD_FAILURE();
    } catch (const EKacDFeExceptionSemResposta&) {
        ADD_FAILURE() << "tomado como resultado incerto";
    } catch (const EKacDFeException& e) {
        // TDFeHttpCurl gives this code when no connection could be made.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("12029"))) << e.Mensagem().toStdString();
    }
    // A server nobody trusts: the TLS handshake fails, nothing was sent.
    TOpcoesSimulador opcoes;
    opcoes.Certificado = TCertificadoServidor::NaoConfiavel;
    TSimuladorSefaz naoConfiavel(opcoes);
    TKacNFe comp2;
    ConfigurarComponente(comp2, docs, naoConfiavel.Url(QStringLiteral("X")).section(u'/', 0, -2) + u'/');
    AdicionarNFCe(comp2, Nota(2));
    try {
        comp2.Enviar(QStringLiteral("2"));
        ADD_FAILURE();
    } catch (const EKacDFeExceptionSemResposta&) {
        ADD_FAILURE() << "tomado como resultado incerto";
    } catch (const EKacDFeException& e) {
        // The code for a chain that ends in an authority not in the trusted store.
        EXPECT_TRUE(e.Mensagem().contains(QStringLiteral("12045"))) << e.Mensagem().toStdString();
    }
    // The simulator counts no request, which confirms from the server's side that nothing of the
    // document left.
    EXPECT_EQ(naoConfiavel.Requisicoes(), 0);
}

// The rejections the terminal can decide before sending: the local rule
// check refuses the signed document with the code the simulator answers for
// the very same XML.
TEST_F(Servicos, RegrasLocaisRecusamComOCodigoDaSefaz) {
    // Builds an edit that replaces each occurrence of one text by another. The two pointers are
    // captured by value, which is enough because they point to string literals.
    const auto texto = [](const char* de, const char* para) {
        return [=](QString& xml) { xml.replace(QLatin1String(de), QString::fromUtf8(para)); };
    };
    // Documento changes the model before signing, so the signature covers the change. Xml changes
    // the text after signing and is used for the QR and urlChave fields, where the expected answer
    // is the code of their own rule and not one about the signature.
    struct TCaso {
        const char* Nome;
        std::function<void(TNFe&)> Documento;
        std::function<void(QString&)> Xml;
        int CStat;
    };
    const TCaso casos[] = {
        {"sem alteracao", {}, {}, 100},
        {"QR no endereco de outra UF",
         {},
         texto("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=",
               "http://homologacao.sefaz.mt.gov.br/nfce/consultanfce?p="),
         395},
        {"QR de outra chave",
         {},
         [](QString& xml) {
             // Skips the three characters of "?p=" and 37 digits of the key, landing on its 38th.
             // A 9 becomes 8 and anything else becomes 9, so the digit is sure to differ.
             const qsizetype p = xml.indexOf(QStringLiteral("?p=")) + 40;
             xml[p] = xml[p] == u'9' ? u'8' : u'9';
         },
         397},
        {"hash que nao e o do CSC",
         {},
         [](QString& xml) {
             // The last character before the closing tag is the end of the hash; swapping it this
             // way always changes it.
             const qsizetype p = xml.indexOf(QStringLiteral("</qrCode>")) - 1;
             xml[p] = xml[p] == u'0' ? u'1' : u'0';
         },
         464},
        {"urlChave de outra UF",
         {},
         texto("<urlChave>https://www.homologacao.nfce.fazenda.sp.gov.br/consulta</urlChave>",
               "<urlChave>www.sefaz.mt.gov.br/nfce/consulta</urlChave>"),
         878},
        {"IE invalida", [](TNFe& n) { n.Emit.IE = QStringLiteral("110042490115"); }, {}, 209},
        {"vNF que nao e a soma dos itens",
         [](TNFe& n) {
             n.Total.ICMSTot.vNF = TDecimal::Parse(u"10.01");
             // The payment follows the altered total, otherwise the payment rule would fail as
             // well and blur which rule is being tested.
             n.pag[0].vPag = n.Total.ICMSTot.vNF;
         },
         {},
         610},
        {"pagamentos abaixo de vNF", [](TNFe& n) { n.pag[0].vPag = TDecimal::Parse(u"9.99"); }, {}, 865},
    };
    // The cases use 701, 702 and so on, so each sends a document with a key of its own.
    int numero = 700;
    for (const TCaso& c : casos) {
        Comp.NotasFiscais().Clear();
        NotaFiscal& n = AdicionarNFCe(Comp, Nota(++numero));
        // The empty braces in the table give an empty function, which tests as false: no change
        // for that stage.
        if (c.Documento)
            c.Documento(n.NFe());
        n.Assinar();
        QString xml = n.XMLAssinado();
        if (c.Xml)
            c.Xml(xml);

        // The edited text is loaded back, so that the local rules judge exactly what the simulator
        // will receive. The reference n belongs to the cleared list and must not be used from here
        // on.
        Comp.NotasFiscais().Clear();
        ASSERT_TRUE(Comp.NotasFiscais().LoadFromString(xml)) << c.Nome;
        NotaFiscal& lida = Comp.NotasFiscais()[0];
        const bool aceita = lida.ValidarRegrasdeNegocios();
        QStringList codigos;
        // The first line of the error text is a heading and is skipped. Each following line starts
        // with its code up to the first hyphen: "395-..." gives "395".
        for (const QString& linha :
             lida.ErroRegrasdeNegocios().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1))
            codigos << linha.section(u'-', 0, 0);
        EXPECT_EQ(aceita, c.CStat == 100) << c.Nome << ": " << lida.ErroRegrasdeNegocios().toStdString();
        // The authority answers the first rule that fails; the terminal lists them all
        // (a QR of another key fails its hash too).
        if (c.CStat != 100) {
            // value(0) gives an empty string for an empty list, so a rule that did not fire is a
            // failed comparison and not an access out of range.
            EXPECT_EQ(codigos.value(0), QString::number(c.CStat)) << c.Nome << ": " << codigos.join(u' ').toStdString();
        }

        // The XML declaration is removed because the document goes inside a batch element, and a
        // declaration is allowed only at the very start of a text.
        const QByteArray resposta =
            SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({SemDeclaracao(xml.toUtf8())})),
                                Sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
        // The answer has a cStat for the batch as well; the document's own is the one inside
        // infProt.
        EXPECT_EQ(ValorXml(ElementoXml(resposta, "infProt"), "cStat"), QByteArray::number(c.CStat))
            << c.Nome << "\n"
            << resposta.toStdString();
    }
}

} // namespace
