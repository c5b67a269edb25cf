// The published rules the SEFAZ simulator applies, service by service,
// driven over TLS with NFC-e written by the project's writer and signed by
// its signing facade. Every answer is checked by xmllint against the
// return schema of its service.
#include "testsupport/sefaz_simulator/PedidosSefaz.h"
#include "testsupport/sefaz_simulator/SimuladorSefaz.h"

#include "nfce/sefaz/ssl/DFeSSL.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/certificates/CertificadosTeste.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <functional>
#include <latch>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

using namespace Kestro::Teste;

namespace {

// Both overloads exist so that test bodies can stream Qt strings into GoogleTest messages with one
// name. The QString one converts to UTF-8, while the QByteArray one keeps the bytes as they are.
std::string S(const QByteArray& b) { return b.toStdString(); }
std::string S(const QString& s) { return s.toStdString(); }

// xmllint as the independent oracle of the answers' layout.
QString ErrosDeSchema(const QByteArray& xml, const char* schema) {
    // xmllint reads from disk, so the fragment is first written to a file in a temporary folder.
    const QString arquivo = QDir(NovaPastaTemporaria(QStringLiteral("ret"))).filePath(QStringLiteral("ret.xml"));
    QFile f(arquivo);
    if (f.open(QIODevice::WriteOnly)) f.write(xml);
    // Closing flushes the buffered bytes. xmllint opens the same path in another process and would
    // otherwise see a truncated file.
    f.close();
    QProcess p;
    // xmllint writes its validation messages to standard error. Merging the channels lets readAll
    // return them as the failure text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("xmllint"),
            {QStringLiteral("--noout"), QStringLiteral("--schema"),
             QDir(PastaSchemas()).filePath(QString::fromLatin1(schema)), arquivo});
    p.waitForFinished(30000);
    // A null string means exit code 0, so callers test isEmpty() for success and print the text
    // otherwise.
    return p.exitCode() == 0 ? QString() : QString::fromUtf8(p.readAll());
}

// Describes how to call one service and read its answer. Nome goes into both the SOAP envelope and
// the URL, Retorno is the element cut out of the reply, and Schema is the file name looked up
// under PastaSchemas().
struct TServicoTeste {
    const char* Nome;
    const char* Retorno;
    const char* Schema;
};
const TServicoTeste kAutorizacao{"NFeAutorizacao4", "retEnviNFe", "retEnviNFe_v4.00.xsd"};
const TServicoTeste kRecibo{"NFeRetAutorizacao4", "retConsReciNFe", "retConsReciNFe_v4.00.xsd"};
const TServicoTeste kConsulta{"NFeConsultaProtocolo4", "retConsSitNFe", "retConsSitNFe_v4.00.xsd"};
const TServicoTeste kStatus{"NFeStatusServico4", "retConsStatServ", "retConsStatServ_v4.00.xsd"};
const TServicoTeste kInutilizacao{"NFeInutilizacao4", "retInutNFe", "retInutNFe_v4.00.xsd"};
// Events have their own layout version, 1.00, unlike the 4.00 of the other services. The
// reconciliation events below need further schemas, which their test supplies itself.
const TServicoTeste kEvento{"NFeRecepcaoEvento4", "retEnvEvento", "retEnvEvento_v1.00.xsd"};

// GoogleTest builds a new fixture object for each test, so each TEST_F starts with its own
// simulator: no documents, no queued answers and a clock that was not moved. That is why the tests
// may pick note numbers without regard to one another, but must avoid reusing one within a test by
// accident.
class SimuladorRegras : public ::testing::Test {
protected:
    std::unique_ptr<TSimuladorSefaz> Sefaz = std::make_unique<TSimuladorSefaz>();

    // The result element of the service's answer, valid against its schema.
    QByteArray Chamar(const TServicoTeste& s, const QByteArray& mensagem) {
        // The reply arrives as a whole SOAP envelope. Calls made here expect a normal service
        // answer; tests of dropped connections and SOAP faults call Enviar directly, since those
        // replies hold no result element.
        const QByteArray resposta =
            SSLPedidos().Enviar(EnvelopeSoap(QString::fromLatin1(s.Nome), mensagem), Sefaz->Url(QString::fromLatin1(s.Nome)),
                                QStringLiteral("acao"));
        const QByteArray r = ElementoXml(resposta, s.Retorno);
        // EXPECT is used rather than ASSERT because the ASSERT macros need a function returning
        // void. After a failure the method goes on and returns what it has.
        EXPECT_FALSE(r.isEmpty()) << S(resposta);
        const QString erros = ErrosDeSchema(r, s.Schema);
        EXPECT_TRUE(erros.isEmpty()) << s.Schema << ": " << S(erros) << "\n" << S(r);
        return r;
    }
    // infProt of a synchronous authorisation of one document.
    QByteArray Autorizar(const TDocumentoAssinado& d) {
        // Returns the document's result, not the batch's. A batch refused as a whole, as with 225
        // or 108, carries no protNFe, so tests of those cases call Chamar and read the code of the
        // batch.
        return ElementoXml(Chamar(kAutorizacao, EnviNFe({d.Xml})), "infProt");
    }
    QByteArray Consultar(const QString& chave) { return Chamar(kConsulta, ConsSitNFe(chave)); }
    QByteArray Inutilizar(const TInutilizacaoSimulada& p) { return ElementoXml(Chamar(kInutilizacao, InutNFe(p)), "infInut"); }
    // Returns the result of the single event sent. A batch refused before its events are looked at
    // has no retEvento, and this then yields nothing to read a code from.
    QByteArray Evento(const QByteArray& evento) { return ElementoXml(Chamar(kEvento, EnvEvento({evento})), "retEvento"); }
    // Uses sequence 1 on every call. A second call for a key whose cancellation was registered is
    // therefore the same event again and gets 573, while refused attempts can be repeated freely.
    QByteArray Cancelar(const QString& chave, const QByteArray& nProt) {
        return Evento(EventoNFe(chave, 110111, 1, DetalheCancelamento(QString::fromUtf8(nProt))));
    }
    // Yields the code of the outermost result when results are nested: an answer of 104 that holds
    // two protocols with 100 gives 104. To read an inner code, cut its element out with
    // ElementoXml first.
    static QByteArray CStat(const QByteArray& xml) { return ValorXml(xml, "cStat"); }
};

// The number is set before the hook runs, so a hook may override it along with other fields. An
// empty hook is accepted, which lets the case tables write {} for an unchanged note.
TNFCeSimulada Nota(int numero, const std::function<void(TNFCeSimulada&)>& ajustar = {}) {
    TNFCeSimulada n;
    n.Numero = numero;
    if (ajustar) ajustar(n);
    return n;
}

// Counts from the computer's real clock, not from the simulator's. Called inside a case's lambda
// it is evaluated when the note is built, so time spent on earlier cases does not age it. A test
// that moves the simulator's clock must pass the same offset here to stay in step.
QDateTime Daqui(qint64 segundos) { return QDateTime::currentDateTimeUtc().addSecs(segundos); }

// Each case departs from a valid note in one respect, and its result is checked twice: in the
// authorisation answer, and in a later query that shows whether the document was recorded.
TEST_F(SimuladorRegras, AutorizacaoRegrasDoDocumento) {
    struct TCaso {
        const char* Nome;
        std::function<void(TNFCeSimulada&)> Ajustar;
        const char* CStat;
    };
    const TCaso casos[] = {
        {"normal", {}, "100"},
        {"chave com digito errado", [](TNFCeSimulada& n) {
             n.AjustarXml = [](QByteArray& x) {
                 // The searched text is 7 characters long, so an offset of 7 is the first digit of
                 // the 44-digit key and 50 is the last one, the check digit.
                 const int p = x.indexOf("Id=\"NFe") + 50;
                 // Picks a digit sure to differ from the present one: 0 becomes 1 and anything
                 // else becomes 0.
                 x[p] = x[p] == '0' ? '1' : '0';
             };
         }, "236"},
        {"Id diverge de ide", [](TNFCeSimulada& n) {
             // The opening tag takes 5 characters and the code 8 digits, so the length stays the
             // same. The key in Id keeps the former code and no longer agrees with ide.
             n.AjustarXml = [](QByteArray& x) { x.replace(x.indexOf("<cNF>") + 5, 8, "99999999"); };
         }, "502"},
        {"ambiente de producao", [](TNFCeSimulada& n) { n.Ambiente = 1; }, "252"},
        {"NFC-e sem QR-Code", [](TNFCeSimulada& n) { n.QRCode = false; }, "394"},
        {"emissao 6 min no futuro", [](TNFCeSimulada& n) { n.Emissao = Daqui(6 * 60); }, "703"},
        {"emissao 6 min atrasada", [](TNFCeSimulada& n) { n.Emissao = Daqui(-6 * 60); }, "704"},
        {"emissao 4 min atrasada", [](TNFCeSimulada& n) { n.Emissao = Daqui(-4 * 60); }, "100"},
        {"contingencia atrasada", [](TNFCeSimulada& n) {
             n.TpEmis = 9;
             // The same 6 minutes that earn 704 in normal emission are accepted here, because a
             // contingency note is expected to arrive late.
             n.Emissao = Daqui(-6 * 60);
         }, "100"},
        {"contingencia sem justificativa", [](TNFCeSimulada& n) {
             n.TpEmis = 9;
             n.Justificativa.clear();
         }, "557"},
        {"entrada em contingencia depois do recebimento", [](TNFCeSimulada& n) {
             n.TpEmis = 9;
             // The contingency start lies two minutes after the moment of receipt, which is the
             // contradiction that 558 reports.
             n.Contingencia = Daqui(120);
         }, "558"},
        {"contingencia de mais de 24 horas", [](TNFCeSimulada& n) {
             n.TpEmis = 9;
             // Both instants move together, so the contingency does not start after the note was
             // issued. At 25 hours the note is one hour over the limit and is still authorised,
             // but with 150 in place of 100.
             n.Emissao = n.Contingencia = Daqui(-25 * 3600);
         }, "150"},
    };
    // Incremented before use, so the cases take numbers 2, 3, 4 and so on. With a shared number, a
    // note accepted in an earlier case would make the later ones fail as duplicates.
    int numero = 1;
    for (const auto& c : casos) {
        const TDocumentoAssinado d = NFCeAssinada(Nota(++numero, c.Ajustar));
        const QByteArray prot = Autorizar(d);
        EXPECT_EQ(CStat(prot), c.CStat) << c.Nome << "\n" << S(prot);
        // Both codes grant authorisation, so both must bring a 15-digit protocol and the digest.
        // Any other code must come without a protocol.
        const bool autorizado = CStat(prot) == "100" || CStat(prot) == "150";
        EXPECT_EQ(ValorXml(prot, "nProt").size(), autorizado ? 15 : 0) << c.Nome;
        if (autorizado) {
            EXPECT_EQ(ValorXml(prot, "digVal"), d.DigestValue) << c.Nome;
        }
        // Only what was authorised is on record.
        EXPECT_EQ(CStat(Consultar(d.Chave)), autorizado ? CStat(prot) : QByteArray("217")) << c.Nome;
    }
}

// What the authority checks in the QR code (against the state's published
// addresses and the issuer's CSC) and in the content, with the published texts.
TEST_F(SimuladorRegras, AutorizacaoQRCodeEConteudo) {
    // Builds a hook that swaps one piece of the note's XML. The searched text must match the
    // writer's output byte for byte, since a text that is not found leaves the note unchanged.
    // Capturing the pointers is sound because the callers pass string literals, which outlive the
    // lambda.
    const auto trocar = [](const char* de, const char* para) {
        return [=](TNFCeSimulada& n) { n.AjustarXml = [=](QByteArray& x) { x.replace(de, para); }; };
    };
    // Builds a hook that receives the QR code address and the address for lookup by key, both by
    // reference. In the case with another key, position 40 from the start of ?p= is digit 38 of
    // the key, as the digits begin at offset 3.
    const auto qr = [](std::function<void(QString&, QString&)> ajustar) {
        return [=](TNFCeSimulada& n) { n.AjustarQRCode = ajustar; };
    };
    // An offline version 2 code with one parameter changed and its hash
    // recomputed with the issuer's CSC, as a forger who knows it would.
    const auto offline = [](int campo, const QString& valor) {
        // Recomputing the hash is what lets the parameter checks be reached: with the old hash the
        // changed field would be answered with 464 and not with 921, 922 or 923.
        return [=](TNFCeSimulada& n) {
            n.TpEmis = 9;
            n.AjustarQRCode = [=](QString& q, QString&) {
                // The offset of 3 skips the text ?p= itself, leaving p at the first character of
                // the parameters.
                const qsizetype p = q.indexOf(QStringLiteral("?p=")) + 3;
                // Counting from zero, the fields used by the cases are 3 for the day, 4 for the
                // total and 5 for the digest. Field 7 holds the hash, and fields 0 to 6 are what
                // it covers.
                QStringList campos = q.mid(p).split(u'|');
                // Another day than the document's, whichever it is.
                campos[campo] = campo == 3 && campos[3] == valor ? QStringLiteral("02") : valor;
                // Taken after the change, so the new hash covers the altered value. The CSC is
                // appended directly to the joined text, with no separator.
                const QString texto = campos.mid(0, 7).join(u'|');
                campos[7] = QString::fromLatin1(
                    QCryptographicHash::hash((texto + QLatin1String(kCSCTeste)).toUtf8(), QCryptographicHash::Sha1)
                        .toHex()
                        .toUpper());
                q = q.left(p) + campos.join(u'|');
            };
        };
    };
    // Motivo is null where the code alone matters, and the text is then not compared.
    struct TCaso {
        const char* Nome;
        std::function<void(TNFCeSimulada&)> Ajustar;
        const char* CStat;
        const char* Motivo;
    };
    const TCaso casos[] = {
        {"hash de outro CSC", [](TNFCeSimulada& n) { n.CSC = QStringLiteral("FEDCBA9876543210FEDCBA9876543210"); },
         "464", "Rejeição: Código de Hash no QR-Code difere do calculado"},
        {"offline com hash de outro CSC",
         [](TNFCeSimulada& n) {
             n.TpEmis = 9;
             // An offline code hashes more fields than an online one, so the wrong CSC is tried in
             // both forms.
             n.CSC = QStringLiteral("FEDCBA9876543210FEDCBA9876543210");
         },
         "464", nullptr},
        {"QR de outra chave",
         qr([](QString& q, QString&) { q.replace(q.indexOf(QStringLiteral("?p=")) + 40, 1, u'9'); }), "397",
         "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (chAcesso)"},
        {"QR no endereco de outra UF", qr([](QString& q, QString&) {
             q.replace(QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode"),
                       QStringLiteral("http://homologacao.sefaz.mt.gov.br/nfce/consultanfce"));
         }),
         "395", "Rejeição: Endereço do site da UF da Consulta via QR-Code diverge do previsto"},
        {"urlChave de outra UF",
         qr([](QString&, QString& u) { u = QStringLiteral("www.sefaz.mt.gov.br/nfce/consulta"); }), "878",
         "Rejeição: Endereço do site da UF da Consulta por chave de acesso diverge do previsto"},
        {"versao 3 online", [](TNFCeSimulada& n) { n.VersaoQRCode = 3; }, "100", nullptr},
        {"versao 3 offline assinada",
         [](TNFCeSimulada& n) {
             n.VersaoQRCode = 3;
             n.TpEmis = 9;
             // The offline version 3 code is tried with an identified recipient, so that the
             // recipient is part of what is signed and checked.
             n.CpfDestinatario = QStringLiteral("12345678909");
         },
         "100", nullptr},
        {"versao 3 offline com assinatura de outro texto",
         [](TNFCeSimulada& n) {
             n.VersaoQRCode = 3;
             n.TpEmis = 9;
             // The hook alters the total after the code was signed, so the signature no longer
             // fits the text. This gives 464, whereas the version 2 case with another total has a
             // matching hash and gets as far as 922.
             n.AjustarQRCode = [](QString& q, QString&) {
                 q.replace(QStringLiteral("|10.00|"), QStringLiteral("|1.00|"));
             };
         },
         "464", nullptr},
        {"offline com o dia de outra data", offline(3, QStringLiteral("01")), "921",
         "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (dhEmi) (código do simulador)"},
        {"offline com outro vNF", offline(4, QStringLiteral("1.00")), "922",
         "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (vNF) (código do simulador)"},
        {"offline com o digest de outro documento", offline(5, QString(56, u'A')), "923",
         "Rejeição: Parâmetro do QR-Code divergente da Nota Fiscal (digVal) (código do simulador)"},
        {"IE invalida", trocar("<IE>110042490114</IE>", "<IE>110042490115</IE>"), "209",
         "Rejeição: IE do emitente inválida"},
        {"primeiro item sem o texto de homologacao",
         trocar("<xProd>NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL</xProd>",
                "<xProd>PRODUTO 1001</xProd>"),
         "373",
         "Rejeição: Descrição do primeiro item diferente de NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR "
         "FISCAL"},
        {"vNF que nao e a soma dos itens", trocar("<vNF>10.00</vNF>", "<vNF>10.01</vNF>"), "610",
         "Rejeição: Total da NF difere do somatório dos Valores compõe o valor Total da NF."},
        {"pagamentos abaixo de vNF", trocar("<vPag>10.00</vPag>", "<vPag>9.99</vPag>"), "865",
         "Rejeição: Total dos pagamentos menor que o total da nota"},
        {"pagamento posterior abaixo de vNF",
         trocar("<tPag>01</tPag><vPag>10.00</vPag>", "<tPag>91</tPag><vPag>0.00</vPag>"), "100", nullptr},
    };
    // Numbers start at 601 and go on rising after the loop, so the extra notes below do not
    // collide with those of the table.
    int numero = 600;
    for (const auto& c : casos) {
        const QByteArray prot = Autorizar(NFCeAssinada(Nota(++numero, c.Ajustar)));
        EXPECT_EQ(CStat(prot), c.CStat) << c.Nome << "\n" << S(prot);
        if (c.Motivo) {
            // Compared as decoded text, so the accented words of the published messages are
            // matched exactly and a mismatch prints legibly.
            EXPECT_EQ(QString::fromUtf8(ValorXml(prot, "xMotivo")), QString::fromUtf8(c.Motivo)) << c.Nome;
        }
    }

    // Another CSC id than the one on record fails the hash; without a CSC on
    // record for the issuer the hash is not checked.
    EXPECT_EQ(CStat(Autorizar(NFCeAssinada(Nota(++numero,
                                                [](TNFCeSimulada& n) {
                                                    n.AjustarQRCode = [](QString& q, QString&) {
                                                        q.replace(QStringLiteral("|1|"), QStringLiteral("|2|"));
                                                    };
                                                })))),
              "464");
    // An empty value clears the CSC record.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("csc=")), QStringLiteral("OK"));
    // Reuses the first case, which got 464 above with the same foreign CSC. Getting 100 now shows
    // that it is the missing record that turns the hash check off.
    EXPECT_EQ(CStat(Autorizar(NFCeAssinada(Nota(++numero, casos[0].Ajustar)))), "100");
    // The value is the issuer's CNPJ, the CSC id and the CSC, separated by colons.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("csc=11222333000181:1:") + QLatin1String(kCSCTeste)), QStringLiteral("OK"));
    // A malformed CNPJ is reported in the reply text. Comando itself does not throw for it, so
    // callers have to look at what it returns.
    EXPECT_TRUE(Sefaz->Comando(QStringLiteral("csc=123:1:X")).startsWith(u"ERRO"));
}

// Separates two notions of a repeated note: the same 44-digit key, answered with 204, and the same
// natural key under another access key, answered with 539. The order of the requests matters for
// the counts at the end.
TEST_F(SimuladorRegras, AutorizacaoChaveNaturalEDuplicidade) {
    const TDocumentoAssinado original = NFCeAssinada(Nota(10));
    const QByteArray prot = Autorizar(original);
    ASSERT_EQ(CStat(prot), "100");
    const QByteArray nProt = ValorXml(prot, "nProt");

    // The same document again: 204 with its original protocol.
    const QByteArray repetida = Autorizar(original);
    EXPECT_EQ(CStat(repetida), "204");
    EXPECT_TRUE(ValorXml(repetida, "xMotivo").contains("[nProt:" + nProt + "]")) << S(repetida);
    // The earlier protocol appears in the message text alone. The nProt element stays empty
    // because this request was granted nothing.
    EXPECT_TRUE(ValorXml(repetida, "nProt").isEmpty());
    // The database checks come after the field rules: resent 6 minutes later, 704.
    Sefaz->AvancarRelogio(6 * 60);
    EXPECT_EQ(CStat(Autorizar(original)), "704");
    // Puts the clock back. Left 6 minutes ahead, the next note in normal emission would get 704
    // before any duplicate check.
    Sefaz->AvancarRelogio(-6 * 60);

    // The same number with another numeric code: 539 naming the original key.
    const QByteArray outra = Autorizar(NFCeAssinada(Nota(10, [](TNFCeSimulada& n) { n.CodigoNumerico = 55555555; })));
    EXPECT_EQ(CStat(outra), "539");
    EXPECT_TRUE(ValorXml(outra, "xMotivo").contains(original.Chave.toUtf8())) << S(outra);

    // The natural key holds the emission type: the number offline is another document.
    EXPECT_EQ(CStat(Autorizar(NFCeAssinada(Nota(10, [](TNFCeSimulada& n) { n.TpEmis = 9; })))), "100");
    // The three are the first request, the repetition and the late one. Refused requests count as
    // well.
    EXPECT_EQ(Sefaz->RequisicoesAutorizacao(original.Chave), 3);
    // Counted by number instead of key, the note with the other numeric code and the offline note
    // join in: 3 + 1 + 1 = 5.
    EXPECT_EQ(Sefaz->RequisicoesAutorizacao(QString::fromLatin1(kCnpjTeste), 65, 1, 10), 5);
}

TEST_F(SimuladorRegras, AutorizacaoAssinaturaEFalhaDeSchema) {
    QByteArray adulterada = NFCeAssinada(Nota(20)).Xml;
    // Changed after signing, so the signed digest no longer matches. The new payment lies above
    // the total of 10.00, which keeps the rule on insufficient payments (865) out of the way.
    adulterada.replace("<vPag>10.00</vPag>", "<vPag>11.00</vPag>");
    // Autorizar reads nothing but the XML, so the other members can stay empty.
    EXPECT_EQ(CStat(Autorizar({adulterada, {}, {}, {}})), "297");

    // An empty NFe fails the schema, and that is answered for the batch as a whole. Hence the code
    // is read from the batch and no protNFe may be present.
    const QByteArray lote = Chamar(kAutorizacao, EnviNFe({"<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\"/>"}));
    EXPECT_EQ(CStat(lote), "225");
    EXPECT_TRUE(ElementoXml(lote, "protNFe").isEmpty());
}

// Contrasts a denial, which consumes the number, with rejections, which leave it free.
TEST_F(SimuladorRegras, DenegacaoERejeicoesQueNaoUsamONumero) {
    // 301 denies: the number is used, the document kept; a resend gets 205.
    const TDocumentoAssinado denegada = NFCeAssinada(Nota(30));
    // Queues one answer for the next authorisation request. The request after it is judged by the
    // normal rules, which is why the resend gets 205.
    Sefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("301")});
    const QByteArray prot = Autorizar(denegada);
    EXPECT_EQ(CStat(prot), "301");
    EXPECT_EQ(ValorXml(prot, "nProt").size(), 15);
    EXPECT_EQ(CStat(Autorizar(denegada)), "205");
    EXPECT_EQ(CStat(Consultar(denegada.Chave)), "301");
    TInutilizacaoSimulada faixa;
    faixa.Inicio = faixa.Fim = 30;
    // Voiding is refused because the denied note has used the number, just as an authorised one
    // would have.
    EXPECT_EQ(CStat(Inutilizar(faixa)), "241");

    // 302, 303 and 781 are plain rejections: nothing kept, the same document goes through later.
    int numero = 30;
    for (const char* codigo : {"302", "303", "781"}) {
        const TDocumentoAssinado d = NFCeAssinada(Nota(++numero));
        Sefaz->Programar(QStringLiteral("autorizacao"), {QString::fromLatin1(codigo)});
        const QByteArray rejeitada = Autorizar(d);
        EXPECT_EQ(CStat(rejeitada), codigo);
        EXPECT_TRUE(ValorXml(rejeitada, "xMotivo").startsWith("Rejeição: ")) << S(rejeitada);
        EXPECT_TRUE(ValorXml(rejeitada, "nProt").isEmpty());
        EXPECT_EQ(CStat(Consultar(d.Chave)), "217") << codigo;
        // The queued code was spent by the first attempt, and that attempt left no trace, so the
        // unchanged document is accepted at once. A leftover record would give 204 or 205 here.
        EXPECT_EQ(CStat(Autorizar(d)), "100") << codigo;
    }
}

// Voiding applies to the number in normal emission. The offline note has a different natural key,
// so number 40 can still be authorised there.
TEST_F(SimuladorRegras, NumeroInutilizadoSoImpedeEmissaoNormal) {
    TInutilizacaoSimulada faixa;
    faixa.Inicio = faixa.Fim = 40;
    ASSERT_EQ(CStat(Inutilizar(faixa)), "102");
    EXPECT_EQ(CStat(Autorizar(NFCeAssinada(Nota(40)))), "206");
    EXPECT_EQ(CStat(Autorizar(NFCeAssinada(Nota(40, [](TNFCeSimulada& n) { n.TpEmis = 9; })))), "100");
}

TEST_F(SimuladorRegras, LotesSincronoAssincronoERecibo) {
    const QByteArray a = NFCeAssinada(Nota(50)).Xml, b = NFCeAssinada(Nota(51)).Xml;
    // A synchronous batch may hold one note. Two of them are refused as a whole.
    EXPECT_EQ(CStat(Chamar(kAutorizacao, EnviNFe({a, b}))), "452");
    const QByteArray unica = Chamar(kAutorizacao, EnviNFe({a}, false));
    // The reverse mistake, an asynchronous batch with a single note, shares code 452, so the
    // message text is needed to tell the two apart.
    EXPECT_EQ(CStat(unica), "452");
    EXPECT_TRUE(ValorXml(unica, "xMotivo").contains("assíncrona")) << S(unica);

    // Both notes were in refused batches before. Their being accepted now shows that a batch
    // refusal records nothing.
    const QByteArray lote = Chamar(kAutorizacao, EnviNFe({a, b}, false));
    ASSERT_EQ(CStat(lote), "103");
    const QString nRec = QString::fromUtf8(ValorXml(lote, "nRec"));
    // The first query of a receipt is answered as still being processed and the second with the
    // result, so the order of these two calls is part of the test.
    EXPECT_EQ(CStat(Chamar(kRecibo, ConsReciNFe(nRec))), "105");
    const QByteArray fim = Chamar(kRecibo, ConsReciNFe(nRec));
    EXPECT_EQ(CStat(fim), "104");
    // The batch's own code is 104, so the two matches are the two protocols.
    EXPECT_EQ(fim.count("<cStat>100</cStat>"), 2) << S(fim);
    EXPECT_EQ(CStat(Chamar(kRecibo, ConsReciNFe(QStringLiteral("351000000000999")))), "106");
}

TEST_F(SimuladorRegras, RespostaPerdidaDescartadaEServicoParalisado) {
    // Dropped after receiving: recorded; the query finds it, a resend gets 204.
    const TDocumentoAssinado perdida = NFCeAssinada(Nota(60));
    Sefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("fechar")});
    // Sent without Chamar because the connection closes before an answer arrives and the client
    // throws. The simulator has recorded the note by then, which is the state a client faces when
    // an answer is lost.
    EXPECT_ANY_THROW(SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({perdida.Xml})),
                                         Sefaz->Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao")));
    EXPECT_EQ(CStat(Consultar(perdida.Chave)), "100");
    EXPECT_EQ(CStat(Autorizar(perdida)), "204");
    // Voiding the number whose answer was lost is refused: it was used.
    TInutilizacaoSimulada faixa;
    faixa.Inicio = faixa.Fim = 60;
    EXPECT_EQ(CStat(Inutilizar(faixa)), "241");

    // Dropped before processing: nothing recorded, yet counted as received.
    const TDocumentoAssinado descartada = NFCeAssinada(Nota(61));
    // Three behaviours are queued and used up in order: the request just below takes the first,
    // and the loop takes 108 and then 656.
    Sefaz->Programar(QStringLiteral("autorizacao"), {QStringLiteral("descartar"), QStringLiteral("108"),
                                                    QStringLiteral("656")});
    EXPECT_ANY_THROW(SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({descartada.Xml})),
                                         Sefaz->Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao")));
    // Queues are kept by service, so this query does not use up the 108 waiting for the next
    // authorisation.
    EXPECT_EQ(CStat(Consultar(descartada.Chave)), "217");
    // Paused service and excess use answer for the batch, without a protocol.
    for (const char* codigo : {"108", "656"}) {
        const QByteArray r = Chamar(kAutorizacao, EnviNFe({descartada.Xml}));
        EXPECT_EQ(CStat(r), codigo);
        EXPECT_TRUE(ElementoXml(r, "protNFe").isEmpty());
    }
    // Asks how many programmed answers remain. Zero confirms that the three were spent and that
    // the next request meets the normal rules.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("programados=autorizacao")), QStringLiteral("OK 0"));
    EXPECT_EQ(CStat(Autorizar(descartada)), "100");
    // The four are the dropped request, the two refused for the batch and the one that was
    // authorised.
    EXPECT_EQ(Sefaz->RequisicoesAutorizacao(descartada.Chave), 4);
    // A key that was not sent counts zero instead of being an error.
    EXPECT_EQ(Sefaz->RequisicoesAutorizacao(QString(44, u'9')), 0);
}

// Follows one note through its life, from unknown to authorised to cancelled, and checks at each
// stage that the SOAP query and the control line agree.
TEST_F(SimuladorRegras, ConsultaDeProtocolo) {
    EXPECT_EQ(CStat(Consultar(QString(44, u'1'))), "217");
    const TDocumentoAssinado d = NFCeAssinada(Nota(70));
    // The control line that tells a test what the authority holds of a key.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("situacao=") + d.Chave), QStringLiteral("OK 217"));
    const QByteArray nProt = ValorXml(Autorizar(d), "nProt");
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("situacao=") + d.Chave), QStringLiteral("OK 100"));
    const QByteArray sit = Consultar(d.Chave);
    EXPECT_EQ(CStat(sit), "100");
    // Cut down to infProt first, so that the protocol compared is the one of the authorisation.
    EXPECT_EQ(ValorXml(ElementoXml(sit, "infProt"), "nProt"), nProt);
    EXPECT_EQ(ValorXml(ElementoXml(sit, "infProt"), "digVal"), d.DigestValue);
    ASSERT_EQ(CStat(Cancelar(d.Chave, nProt)), "135");
    const QByteArray cancelada = Consultar(d.Chave);
    EXPECT_EQ(CStat(cancelada), "101");
    // The tag is searched without its closing bracket because it carries attributes.
    EXPECT_EQ(cancelada.count("<procEventoNFe"), 1);
    EXPECT_TRUE(ElementoXml(cancelada, "procEventoNFe").contains("<tpEvento>110111</tpEvento>"));
    // After the note's situation come the types of its registered events, here the cancellation.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("situacao=") + d.Chave), QStringLiteral("OK 101 110111"));
    // The argument must be a whole access key. A short one gets an error reply, not the 217 of an
    // unknown key.
    EXPECT_TRUE(Sefaz->Comando(QStringLiteral("situacao=123")).startsWith(u"ERRO"));
}

// The refused attempts below all use sequence 1, and the late cancellation still succeeds with
// that sequence. A refused event therefore does not take up its sequence; a registered one does,
// and then gives 573.
TEST_F(SimuladorRegras, CancelamentoRegrasEPrazos) {
    const TDocumentoAssinado d = NFCeAssinada(Nota(80));
    const QByteArray nProt = ValorXml(Autorizar(d), "nProt");
    EXPECT_EQ(CStat(Cancelar(QString(44, u'3'), nProt)), "494");
    EXPECT_EQ(CStat(Evento(EventoNFe(d.Chave, 110111, 1, DetalheCancelamento(QString::fromUtf8(nProt)), Daqui(6 * 60)))),
              "578");
    // The detail checked against its own schema: no justification.
    EXPECT_EQ(CStat(Evento(EventoNFe(d.Chave, 110111, 1,
                                     "<descEvento>Cancelamento</descEvento><nProt>" + nProt + "</nProt>"))),
              "215");
    // Well formed, but not the protocol of this note, so the mismatch is what is refused.
    EXPECT_EQ(CStat(Cancelar(d.Chave, "135260000099999")), "222");

    // 30 minutes for an NFC-e: refused after it, or accepted late (155) where the state allows.
    Sefaz->AvancarRelogio(31 * 60);
    EXPECT_EQ(CStat(Cancelar(d.Chave, nProt)), "501");
    ASSERT_EQ(Sefaz->Comando(QStringLiteral("cancelamento-tardio=MT")), QStringLiteral("OK"));
    // Allowing Mato Grosso changes nothing for a note issued in São Paulo. The next command sends
    // the whole list again with SP in it.
    EXPECT_EQ(CStat(Cancelar(d.Chave, nProt)), "501");
    ASSERT_EQ(Sefaz->Comando(QStringLiteral("cancelamento-tardio=SP,MT")), QStringLiteral("OK"));
    const QByteArray tardio = Cancelar(d.Chave, nProt);
    EXPECT_EQ(CStat(tardio), "155");
    EXPECT_EQ(ValorXml(tardio, "nProt").size(), 15);
    // A late cancellation leaves the note in situation 151, as distinct from the 101 of one made
    // in time.
    EXPECT_EQ(CStat(Consultar(d.Chave)), "151");

    // Again the same event: 573; cancelling the cancelled document with another event: 218.
    EXPECT_EQ(CStat(Cancelar(d.Chave, nProt)), "573");
    // The note names itself as its substitute, which would not pass the reference checks. Getting
    // 218 shows that the cancelled state is looked at first.
    const QByteArray outra = Evento(EventoNFe(d.Chave, 110112, 1, DetalheSubstituicao(QString::fromUtf8(nProt), d.Chave)));
    EXPECT_EQ(CStat(outra), "218");
    // The protocol quoted is the one of the cancellation, not the one that authorised the note.
    EXPECT_TRUE(ValorXml(outra, "xMotivo").contains("[nProt:" + ValorXml(tardio, "nProt") + "]")) << S(outra);
}

// Each case authorises an original and a substitute, then asks for cancellation by substitution.
// The substitute differs from a fitting one in one respect, so the code can be traced to that
// difference.
TEST_F(SimuladorRegras, CancelamentoPorSubstituicaoConfereAReferencia) {
    // The original in normal emission, its substitute offline, both authorised.
    struct TCaso {
        const char* Nome;
        std::function<void(TNFCeSimulada&)> Substituta;
        const char* CStat;
    };
    const TCaso casos[] = {
        {"substituta conforme", {}, "135"},
        {"substituta em emissao normal", [](TNFCeSimulada& n) { n.TpEmis = 1; }, "684"},
        {"outro destinatario", [](TNFCeSimulada& n) { n.CpfDestinatario = QStringLiteral("52998224725"); }, "687"},
        {"outro total", [](TNFCeSimulada& n) { n.PrecoSegundoItem = QStringLiteral("1.00"); }, "688"},
        {"outro ICMS", [](TNFCeSimulada& n) {
             // Rate and amount change together to stay consistent: 12% of 10.00 is 1.20. The note
             // is thus still authorised on its own, and the difference shows up in the comparison
             // with the original.
             n.AliquotaICMS = QStringLiteral("12.00");
             n.ValorICMS = QStringLiteral("1.20");
         }, "689"},
        {"outro primeiro item", [](TNFCeSimulada& n) { n.Produto = QStringLiteral("9999"); }, "692"},
        {"emitida 3 horas depois", [](TNFCeSimulada& n) { n.Emissao = n.Contingencia = Daqui(3 * 3600); }, "686"},
    };
    // Taken twice in each pass, with 500 added for the substitute: the first case uses 101 and
    // 602, the second 103 and 604. The two series do not meet within the seven cases.
    int numero = 100;
    for (const auto& c : casos) {
        const TDocumentoAssinado original = NFCeAssinada(Nota(++numero, [](TNFCeSimulada& n) {
            n.CpfDestinatario = QStringLiteral("12345678909");
        }));
        const QByteArray nProt = ValorXml(Autorizar(original), "nProt");
        ASSERT_EQ(nProt.size(), 15) << c.Nome;
        // Starts as a fitting substitute: offline and with the original's recipient. The case's
        // change is applied afterwards so that it can override either.
        TNFCeSimulada s = Nota(++numero + 500, [](TNFCeSimulada& n) {
            n.TpEmis = 9;
            n.CpfDestinatario = QStringLiteral("12345678909");
        });
        if (c.Substituta) c.Substituta(s);
        // The clock follows the substitute's emission, so it is authorised when issued.
        if (s.Emissao.isValid()) Sefaz->AjustarRelogio(s.Emissao);
        const TDocumentoAssinado substituta = NFCeAssinada(s);
        ASSERT_EQ(CStat(Autorizar(substituta)), "100") << c.Nome;
        const QByteArray r = Evento(EventoNFe(original.Chave, 110112, 1,
                                              DetalheSubstituicao(QString::fromUtf8(nProt), substituta.Chave),
                                              s.Emissao.isValid() ? s.Emissao : QDateTime()));
        EXPECT_EQ(CStat(r), c.CStat) << c.Nome << "\n" << S(r);
        // Undoes the shift before the next pass, whose original is issued at the real time and
        // would otherwise arrive 3 hours late.
        Sefaz->AjustarRelogio(QDateTime::currentDateTimeUtc());
    }

    // A reference that does not exist, and the 168-hour deadline.
    const TDocumentoAssinado original = NFCeAssinada(Nota(90));
    const QString nProt = QString::fromUtf8(ValorXml(Autorizar(original), "nProt"));
    const QByteArray inexistente = Evento(EventoNFe(original.Chave, 110112, 1, DetalheSubstituicao(nProt, QString(44, u'5'))));
    EXPECT_EQ(CStat(inexistente), "683");
    // One hour past the limit of 168. The events that follow are dated with the same offset, so
    // their date agrees with the moved clock.
    Sefaz->AvancarRelogio(169 * 3600);
    // The original is given as its own reference, though it is in normal emission and would be
    // unfit as a substitute. The answer of 501 shows that the deadline is checked before the
    // reference.
    EXPECT_EQ(CStat(Evento(EventoNFe(original.Chave, 110112, 1, DetalheSubstituicao(nProt, original.Chave),
                                     Daqui(169 * 3600)))),
              "501");
    // The detail without its reference fails its own schema.
    QByteArray semReferencia = DetalheSubstituicao(nProt, original.Chave);
    // Cuts everything from the reference onward. The deadline has also passed at this point, so
    // 215 shows that the schema check comes before it.
    semReferencia.truncate(semReferencia.indexOf("<chNFeRef>"));
    EXPECT_EQ(CStat(Evento(EventoNFe(original.Chave, 110112, 1, semReferencia, Daqui(169 * 3600)))), "215");
}

// Covers event 110750 and its cancellation 110751. They travel through the ordinary event service
// but have their own schemas, for the request, for the answer and for the form in which a query
// lists them.
TEST_F(SimuladorRegras, ConciliacaoFinanceiraValidadaPeloSeuSchema) {
    // Same service and result element as kEvento, but another schema, so that Chamar validates the
    // answer against the one for reconciliations.
    const TServicoTeste kEventoEConf{"NFeRecepcaoEvento4", "retEnvEvento", "retEventoEConf_v1.00.xsd"};
    const auto conciliacao = [&](const QString& chave, int sequencia, const QByteArray& detalhe, int ambiente = 2) {
        return Chamar(kEventoEConf, EnvEvento({EventoNFe(chave, 110750, sequencia, detalhe, {}, ambiente)}));
    };
    const QByteArray detalhe = DetalheConciliacao(QStringLiteral("10.00"), QDate::currentDate());
    const TDocumentoAssinado d = NFCeAssinada(Nota(95));
    ASSERT_EQ(CStat(Autorizar(d)), "100");
    const QByteArray ok = ElementoXml(conciliacao(d.Chave, 1, detalhe), "retEvento");
    EXPECT_EQ(CStat(ok), "135");
    EXPECT_EQ(ValorXml(ok, "nProt").size(), 15);
    EXPECT_TRUE(ValorXml(ok, "dhRegEvento").endsWith("-03:00")) << S(ok);
    // The lot is checked against the reconciliation's own envelope schema.
    const QByteArray semPagamento =
        conciliacao(d.Chave, 2, "<descEvento>ECONF</descEvento><verAplic>Kestro 1.0</verAplic>");
    EXPECT_EQ(CStat(semPagamento), "215");
    // The refusal belongs to the batch, so there is no result for the event itself.
    EXPECT_FALSE(semPagamento.contains("<retEvento"));
    // Sent again with sequence 1, the one already registered. The malformed request in between had
    // sequence 2 and does not matter here.
    EXPECT_EQ(CStat(ElementoXml(conciliacao(d.Chave, 1, detalhe), "retEvento")), "573");
    // A fresh sequence rules out 573, so the production environment is what is refused.
    EXPECT_EQ(CStat(ElementoXml(conciliacao(d.Chave, 3, detalhe, 1), "retEvento")), "252");
    // Counts requests of this event type, including refused ones: the registered one, the one
    // without payment, the repetition and the one for production.
    EXPECT_EQ(Sefaz->Comando(QStringLiteral("requisicoes=evento:110750")), QStringLiteral("OK 4"));

    // A programmed 136 registers the event too.
    const TDocumentoAssinado semVinculo = NFCeAssinada(Nota(96));
    ASSERT_EQ(CStat(Autorizar(semVinculo)), "100");
    Sefaz->Programar(QStringLiteral("evento"), {QStringLiteral("136")});
    const QByteArray r136 = ElementoXml(conciliacao(semVinculo.Chave, 1, detalhe), "retEvento");
    EXPECT_EQ(CStat(r136), "136");
    EXPECT_EQ(ValorXml(r136, "nProt").size(), 15);
    // The repetition being refused as a duplicate is the proof that the 136 was recorded.
    EXPECT_EQ(CStat(ElementoXml(conciliacao(semVinculo.Chave, 1, detalhe), "retEvento")), "573");

    // The protocol query lists it as its procEventoNFe, also after the NFC-e is cancelled.
    const QByteArray sit = Consultar(d.Chave);
    EXPECT_EQ(CStat(sit), "100");
    const QByteArray proc = ElementoXml(sit, "procEventoNFe");
    EXPECT_TRUE(proc.contains("<tpEvento>110750</tpEvento>")) << S(sit);
    EXPECT_TRUE(ErrosDeSchema(proc, "procEventoEConf_v1.00.xsd").isEmpty())
        << S(ErrosDeSchema(proc, "procEventoEConf_v1.00.xsd"));
    // The query's answer also holds the reconciliation's protocol. The first nProt in it is the
    // authorisation's, which is the one a cancellation must name.
    ASSERT_EQ(CStat(Cancelar(d.Chave, ValorXml(Consultar(d.Chave), "nProt"))), "135");
    const QByteArray cancelada = Consultar(d.Chave);
    EXPECT_EQ(CStat(cancelada), "101");
    EXPECT_EQ(cancelada.count("<procEventoNFe"), 2);
    // ElementoXml returns the first match, so this also checks that events are listed in the order
    // they were registered.
    EXPECT_TRUE(ElementoXml(cancelada, "procEventoNFe").contains("<tpEvento>110750</tpEvento>"));

    // Its cancellation names the reconciliation's protocol.
    const QByteArray semProtocolo = "<descEvento>Cancelamento Conciliação Financeira</descEvento><verAplic>Kestro 1.0</verAplic>";
    // A lot of 110751 answers to its own envelope schema, at the lot.
    EXPECT_EQ(CStat(Chamar(kEvento, EnvEvento({EventoNFe(semVinculo.Chave, 110751, 1, semProtocolo)}))), "215");
    // The protocol comes from the event answered with 136, so an event registered that way can be
    // cancelled too.
    const QByteArray comProtocolo = semProtocolo + "<nProtEvento>" + ValorXml(r136, "nProt") + "</nProtEvento>";
    // Chamar has already checked this answer against the general event schema. It is kept so that
    // it can be checked again, further down, against the schema specific to this cancellation.
    const QByteArray lote =
        ElementoXml(Chamar(kEvento, EnvEvento({EventoNFe(semVinculo.Chave, 110751, 1, comProtocolo)})), "retEnvEvento");
    EXPECT_EQ(CStat(ElementoXml(lote, "retEvento")), "135");
    EXPECT_TRUE(ErrosDeSchema(lote, "retEventoCancEConf_v1.00.xsd").isEmpty())
        << S(ErrosDeSchema(lote, "retEventoCancEConf_v1.00.xsd"));
    // Listed beside the reconciliation it cancels.
    const QByteArray ambos = Consultar(semVinculo.Chave);
    // An ASSERT, because the lines below cut out the second event and would be meaningless without
    // it.
    ASSERT_EQ(ambos.count("<procEventoNFe"), 2) << S(ambos);
    // ElementoXml finds the first match, so the text is cut at the last opening tag to reach the
    // second event.
    const QByteArray procCanc = ElementoXml(ambos.mid(ambos.lastIndexOf("<procEventoNFe")), "procEventoNFe");
    EXPECT_TRUE(procCanc.contains("<tpEvento>110751</tpEvento>")) << S(procCanc);
    EXPECT_TRUE(ErrosDeSchema(procCanc, "procEventoCancEConf_v1.00.xsd").isEmpty())
        << S(ErrosDeSchema(procCanc, "procEventoCancEConf_v1.00.xsd"));
    // Cancelled once: again under another sequence, or an unknown protocol, gets the simulator's own code.
    EXPECT_EQ(CStat(Evento(EventoNFe(semVinculo.Chave, 110751, 2, comProtocolo))), "901");
    // The same event again stays a plain duplicate even though its reconciliation is already
    // cancelled, so the duplicate check comes before the simulator's own rule.
    EXPECT_EQ(CStat(Evento(EventoNFe(semVinculo.Chave, 110751, 1, comProtocolo))), "573");
    EXPECT_EQ(CStat(Evento(EventoNFe(d.Chave, 110751, 1, semProtocolo + "<nProtEvento>135260000000001</nProtEvento>"))),
              "901");
}

TEST_F(SimuladorRegras, InutilizacaoDeFaixas) {
    // Occupies number 205, which the overlapping ranges below are built around.
    const TDocumentoAssinado autorizada = NFCeAssinada(Nota(205));
    ASSERT_EQ(CStat(Autorizar(autorizada)), "100");
    auto faixa = [](int inicio, int fim) {
        TInutilizacaoSimulada p;
        p.Inicio = inicio;
        p.Fim = fim;
        return p;
    };
    const QByteArray primeira = Inutilizar(faixa(210, 215));
    ASSERT_EQ(CStat(primeira), "102");
    EXPECT_EQ(ValorXml(primeira, "nProt").size(), 15);
    // The same range again: 563 with the earlier protocol and receipt time.
    Sefaz->AvancarRelogio(600);
    const QByteArray repetida = Inutilizar(faixa(210, 215));
    EXPECT_EQ(CStat(repetida), "563");
    EXPECT_EQ(ValorXml(repetida, "nProt"), ValorXml(primeira, "nProt"));
    EXPECT_EQ(ValorXml(repetida, "dhRecbto"), ValorXml(primeira, "dhRecbto"));
    // With 205 authorised and 210 to 215 voided, 213-220 overlaps the voided range. So does
    // 200-210, which also contains 205, and its 256 shows that voided numbers are checked first.
    // 201-206 meets 205 alone, and 230-225 is reversed. 216-220 passes, which shows that the
    // refused 213-220 voided nothing.
    const struct {
        int Inicio, Fim;
        const char* CStat;
    } casos[] = {{213, 220, "256"}, {200, 210, "256"}, {201, 206, "241"}, {230, 225, "224"}, {216, 220, "102"}};
    for (const auto& c : casos)
        EXPECT_EQ(CStat(Inutilizar(faixa(c.Inicio, c.Fim))), c.CStat) << c.Inicio << "-" << c.Fim;

    // São Paulo voids NFC-e numbers until 31/10/2026 and no more from 01/11/2026;
    // an NF-e's numbers still.
    auto sp = [&](int inicio, int modelo) {
        // Voids a single number, with state and model given explicitly because the rule depends on
        // both.
        TInutilizacaoSimulada p = faixa(inicio, inicio);
        p.CUF = 35;
        p.Modelo = modelo;
        return Inutilizar(p);
    };
    // Ten seconds before midnight in São Paulo's clock, which leaves time for the request to be
    // handled on the last permitted day.
    Sefaz->AjustarRelogio(QDateTime::fromString(QStringLiteral("2026-10-31T23:59:50-03:00"), Qt::ISODate));
    EXPECT_EQ(CStat(sp(300, 65)), "102");
    // The first instant of the new rule. Both instants carry an explicit offset, so the time zone
    // of the computer running the test has no influence.
    Sefaz->AjustarRelogio(QDateTime::fromString(QStringLiteral("2026-11-01T00:00:00-03:00"), Qt::ISODate));
    const QByteArray recusada = sp(301, 65);
    EXPECT_EQ(CStat(recusada), "999");
    EXPECT_EQ(QString::fromUtf8(ValorXml(recusada, "xMotivo")),
              QStringLiteral("Rejeição: Inutilização de numeração de NFC-e não se aplica em SP desde 01/11/2026"));
    EXPECT_TRUE(ValorXml(recusada, "nProt").isEmpty());
    EXPECT_EQ(CStat(sp(302, 55)), "102");
}

// State 11 shows whose clock counts: its own local time is -04:00, but the shared service that
// answers for it reports -03:00.
TEST_F(SimuladorRegras, RelogioDoAutorizador) {
    // The state's own service keeps its clock; the shared one (SVRS) keeps Rio Grande do Sul's.
    const struct {
        int CUF;
        const char* VerAplic;
        const char* Offset;
    } casos[] = {{35, "SP", "-03:00"}, {51, "MT", "-04:00"}, {11, "SVRS", "-03:00"}, {50, "MS", "-04:00"}};
    for (const auto& c : casos) {
        const QByteArray r = Chamar(kStatus, ConsStatServ(c.CUF));
        EXPECT_EQ(CStat(r), "107");
        EXPECT_TRUE(ValorXml(r, "verAplic").startsWith(c.VerAplic)) << S(r);
        EXPECT_TRUE(ValorXml(r, "dhRecbto").endsWith(c.Offset)) << S(r);
    }
    // An NFC-e of Mato Grosso: receipt time in Cuiabá's clock, at the simulator's instant.
    const QDateTime instante = QDateTime::currentDateTimeUtc().addSecs(-90);
    Sefaz->AjustarRelogio(instante);
    const QByteArray prot = Autorizar(NFCeAssinada(Nota(300, [&](TNFCeSimulada& n) {
        n.CUF = 51;
        n.Emissao = instante;
    })));
    ASSERT_EQ(CStat(prot), "100") << S(prot);
    const QDateTime recebido = QDateTime::fromString(QString::fromUtf8(ValorXml(prot, "dhRecbto")), Qt::ISODate);
    EXPECT_TRUE(ValorXml(prot, "dhRecbto").endsWith("-04:00")) << S(prot);
    // secsTo compares instants whatever their offsets, so -04:00 against UTC does not matter. The
    // 5 seconds allow for signing and sending, and stay well below the 90 that separate the two
    // clocks.
    EXPECT_LE(std::abs(recebido.secsTo(instante)), 5);
    // The second and third digits of a protocol are the state's code, hence 151 for state 51.
    EXPECT_EQ(ValorXml(prot, "nProt").left(3), "151");
}

// The main check is hidden in Chamar, which validates each answer against its schema. An answer
// that copied a bad state code, key or batch id from the request would fail there even with the
// right code.
TEST_F(SimuladorRegras, PedidosMalformadosTemRespostaValida) {
    // Invalid values are never echoed: every answer still passes its schema.
    const struct {
        const TServicoTeste* Servico;
        QByteArray Mensagem;
        const char* CStat;
    } casos[] = {
        {&kStatus, "<consStatServ xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>7</tpAmb>"
                   "<cUF>99</cUF><xServ>STATUS</xServ></consStatServ>", "215"},
        {&kAutorizacao, "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>x</idLote>"
                        "<indSinc>1</indSinc><NFe><infNFe><ide><cUF>99</cUF><tpAmb>9</tpAmb></ide></infNFe></NFe></enviNFe>",
         "225"},
        {&kRecibo, "<consReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>0</tpAmb>"
                   "<nRec>12 &lt;x&gt;</nRec></consReciNFe>", "215"},
        {&kConsulta, "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb></tpAmb>"
                     "<xServ>CONSULTAR</xServ><chNFe>35abc</chNFe></consSitNFe>", "215"},
        {&kInutilizacao, "<inutNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><infInut Id=\"x\">"
                         "<tpAmb>3</tpAmb><cUF>00</cUF><ano>2026</ano><CNPJ>1</CNPJ><mod>99</mod><serie>-1</serie>"
                         "<nNFIni>0</nNFIni><nNFFin>x</nNFFin></infInut></inutNFe>", "215"},
        {&kEvento, "<envEvento xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><idLote>abc</idLote>"
                   "<evento versao=\"1.00\"><infEvento><cOrgao>00</cOrgao><chNFe>1</chNFe><tpEvento>1</tpEvento>"
                   "</infEvento></evento></envEvento>", "215"},
    };
    // Codes are read at the level of the whole answer, since malformed requests are refused before
    // single notes or events are judged.
    for (const auto& c : casos) EXPECT_EQ(CStat(Chamar(*c.Servico, c.Mensagem)), c.CStat) << c.Servico->Nome;
}

// Covers SOAP faults, which have no result element, so Enviar is called directly. Passing false as
// its last argument makes it return the body of an HTTP 500, which is what gets inspected here.
TEST_F(SimuladorRegras, EnvelopeComNamespaceDeOutroServicoEhFalhaDoCliente) {
    auto& ssl = SSLPedidos();
    // The envelope names the status service while the address is that of the protocol query, so
    // the namespace contradicts the address.
    QByteArray envelope = EnvelopeSoap(QStringLiteral("NFeStatusServico4"), ConsStatServ());
    const QByteArray corpo = ssl.Enviar(envelope, Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")),
                                        QStringLiteral("acao"), {}, {}, false);
    EXPECT_EQ(ssl.HTTPResultCode(), 500);
    EXPECT_TRUE(corpo.contains("<soap:Value>soap:Sender</soap:Value>")) << S(corpo);
    EXPECT_TRUE(corpo.contains("Namespace de nfeDadosMsg")) << S(corpo);
    // A message of another service in the right namespace: also the client's.
    envelope = EnvelopeSoap(QStringLiteral("NFeConsultaProtocolo4"), ConsStatServ());
    EXPECT_TRUE(ssl.Enviar(envelope, Sefaz->Url(QStringLiteral("NFeConsultaProtocolo4")), QStringLiteral("acao"), {}, {}, false)
                    .contains("soap:Sender"));
    // The service's own failure is the receiver's.
    Sefaz->Programar(QStringLiteral("status"), {QStringLiteral("http500")});
    EXPECT_TRUE(ssl.Enviar(EnvelopeSoap(QStringLiteral("NFeStatusServico4"), ConsStatServ()), Sefaz->Url(),
                           QStringLiteral("acao"), {}, {}, false)
                    .contains("soap:Receiver"));
}

TEST_F(SimuladorRegras, MisturaSemeadaEhReprodutivel) {
    auto sequencia = [&](quint32 semente) {
        // The numbers are weights: out of every four draws, on average two are normal, one is 108
        // and one is 656. Setting the mix again with the same seed starts the sequence over, which
        // the comparison below relies on.
        Sefaz->Misturar(QStringLiteral("status"),
                        {{QStringLiteral("normal"), 2}, {QStringLiteral("108"), 1}, {QStringLiteral("656"), 1}}, semente);
        QByteArrayList codigos;
        for (int i = 0; i < 12; ++i) codigos << CStat(Chamar(kStatus, ConsStatServ()));
        return codigos;
    };
    const QByteArrayList primeira = sequencia(7);
    EXPECT_EQ(sequencia(7), primeira);
    // Guards against a trivial match of two uniform sequences. Whether all three codes turn up in
    // 12 draws depends on the seed; a code of weight 1 is absent in about 3% of sequences, so
    // another seed has to be tried out.
    EXPECT_TRUE(primeira.contains("107") && primeira.contains("108") && primeira.contains("656"))
        << S(primeira.join(' '));
    // A queued behaviour comes before the mix; "normal" ends both.
    Sefaz->Programar(QStringLiteral("status"), {QStringLiteral("109")});
    EXPECT_EQ(CStat(Chamar(kStatus, ConsStatServ())), "109");
    ASSERT_EQ(Sefaz->Comando(QStringLiteral("normal")), QStringLiteral("OK"));
    // Repeated because a mix that was still active would answer normally half the time. Four in a
    // row would then happen by chance once in 16.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CStat(Chamar(kStatus, ConsStatServ())), "107");
    // An unknown behaviour is refused when it is programmed, so a misspelt name cannot pass as
    // normal service.
    EXPECT_THROW(Sefaz->Programar(QStringLiteral("status"), {QStringLiteral("talvez")}), std::runtime_error);
}

TEST(SimuladorEstado, DocumentosRecibosEContadoresSobrevivemAoReinicio) {
    TOpcoesSimulador o;
    // Both simulators of the test are given this same path, and it is the one thing that links
    // them.
    o.ArquivoEstado = QDir(NovaPastaTemporaria()).filePath(QStringLiteral("estado.json"));
    const TDocumentoAssinado a = NFCeAssinada(Nota(400)), b = NFCeAssinada(Nota(401)), c = NFCeAssinada(Nota(402));
    auto enviar = [](TSimuladorSefaz& s, const char* servico, const QByteArray& msg) {
        return SSLPedidos().Enviar(EnvelopeSoap(QString::fromLatin1(servico), msg), s.Url(QString::fromLatin1(servico)),
                                   QStringLiteral("acao"));
    };
    QString nRec;
    {
        // Lives in its own block so that it is destroyed before the second simulator starts on the
        // same state file.
        TSimuladorSefaz sefaz(o);
        (void)enviar(sefaz, "NFeAutorizacao4", EnviNFe({a.Xml}));
        nRec = QString::fromUtf8(ValorXml(enviar(sefaz, "NFeAutorizacao4", EnviNFe({b.Xml, c.Xml}, false)), "nRec"));
        ASSERT_EQ(nRec.size(), 15);
    }
    TSimuladorSefaz sefaz(o);
    EXPECT_EQ(ValorXml(enviar(sefaz, "NFeConsultaProtocolo4", ConsSitNFe(a.Chave)), "cStat"), "100");
    // The receipt had not been queried before the restart, so the first query still finds it in
    // process and the second gets the result.
    EXPECT_EQ(ValorXml(enviar(sefaz, "NFeRetAutorizacao4", ConsReciNFe(nRec)), "cStat"), "105");
    EXPECT_EQ(ValorXml(enviar(sefaz, "NFeRetAutorizacao4", ConsReciNFe(nRec)), "cStat"), "104");
    EXPECT_EQ(ValorXml(ElementoXml(enviar(sefaz, "NFeAutorizacao4", EnviNFe({a.Xml})), "infProt"), "cStat"), "204");
    // One request before the restart and the repetition after it, so the counter goes on from its
    // saved value.
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(a.Chave), 2);
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(b.Chave), 1);
}

// A way out's process reaches the test's simulator through its control
// socket: the same record and switches, and letting go of it stops nothing.
TEST(SimuladorEstado, OutroProcessoControlaPeloSocket) {
    TOpcoesSimulador o;
    // The control socket has to be asked for. Without this option Controle() is empty, as the end
    // of the test shows.
    o.ControleLocal = true;
    TSimuladorSefaz sefaz(o);
    const TDocumentoAssinado a = NFCeAssinada(Nota(410));
    (void)SSLPedidos().Enviar(EnvelopeSoap(QStringLiteral("NFeAutorizacao4"), EnviNFe({a.Xml})),
                              sefaz.Url(QStringLiteral("NFeAutorizacao4")), QStringLiteral("acao"));
    {
        // Attaches to the running simulator instead of starting one. Leaving the block destroys
        // this handle, and the checks after it confirm that the simulator still runs.
        const std::unique_ptr<TSimuladorSefaz> outro = TSimuladorSefaz::Existente(sefaz.Porta(), sefaz.Controle());
        EXPECT_EQ(outro->RequisicoesAutorizacao(a.Chave), 1);
        EXPECT_EQ(outro->Situacao(a.Chave), QStringLiteral("100"));
        outro->Programar(QStringLiteral("consulta"), {QStringLiteral("http500")});
        // The refusal crosses the socket and is raised on the caller's side, just as with a
        // simulator owned by the test. The valid behaviour queued before it stays in place.
        EXPECT_THROW(outro->Programar(QStringLiteral("consulta"), {QStringLiteral("talvez")}), std::runtime_error);
    }
    // What it programmed holds for the simulator's next query.
    auto& ssl = SSLPedidos();
    (void)ssl.Enviar(EnvelopeSoap(QStringLiteral("NFeConsultaProtocolo4"), ConsSitNFe(a.Chave)),
                     sefaz.Url(QStringLiteral("NFeConsultaProtocolo4")), QStringLiteral("acao"), {}, {}, false);
    EXPECT_EQ(ssl.HTTPResultCode(), 500);
    // The query does not count as an authorisation, and the counter is still there after the other
    // handle is gone.
    EXPECT_EQ(sefaz.RequisicoesAutorizacao(a.Chave), 1);
    // A simulator started without the socket cannot be reached so.
    TSimuladorSefaz fechado;
    EXPECT_TRUE(fechado.Controle().isEmpty());
    EXPECT_THROW((void)TSimuladorSefaz::Existente(fechado.Porta(), fechado.Controle())->Requisicoes(),
                 std::runtime_error);
}

} // namespace

// The soak's two schedulers sign their notes at the same moment, each on its
// own thread, through the one signing facade of the process; the first
// signatures also load its certificate. Each signature must still verify.
TEST(PedidosSefaz, NotasAssinadasAoMesmoTempoPorVariasThreads) {
    constexpr int Threads = 8, Notas = 6;
    // Holds the threads until all have started, so that their first signatures, and with them the
    // loading of the certificate, coincide.
    std::latch largada(Threads);
    // Sized before the threads start and not resized while they run. Each thread writes to its own
    // slot, so neither this vector nor the one for errors needs a lock.
    std::vector<std::vector<TDocumentoAssinado>> assinados(Threads);
    std::vector<std::string> erros(Threads);
    std::vector<std::thread> threads;
    // The index is captured by value. By reference, a thread could read it after the loop had
    // moved on and write to another thread's slot.
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            largada.arrive_and_wait();
            // An exception that leaves a thread's function ends the whole process. It is kept as
            // text instead and reported by the main thread.
            try {
                for (int n = 0; n < Notas; ++n) {
                    TNFCeSimulada nota;
                    // Gives each thread its own block of six numbers: thread 0 signs 1 to 6 and
                    // thread 7 signs 43 to 48.
                    nota.Numero = 1 + t * Notas + n;
                    assinados[t].push_back(NFCeAssinada(nota));
                }
            } catch (const std::exception& e) {
                erros[t] = e.what();
            }
        });
    // All threads must be finished before their slots are read, as nothing else synchronises that
    // access.
    for (auto& th : threads) th.join();
    QSet<QString> chaves;
    for (int t = 0; t < Threads; ++t) {
        EXPECT_EQ(erros[t], std::string()) << "thread " << t;
        for (const TDocumentoAssinado& d : assinados[t]) chaves.insert(d.Chave);
        // A thread that failed on its first note has nothing to verify, and back() on an empty
        // vector is undefined. Its error was already reported above.
        if (assinados[t].empty()) continue;
        // xmlsec1 serves as the independent judge of the signature. It is run on the last note of
        // each thread, which keeps the number of external processes at eight.
        const auto v = VerificarComXmlsec1(assinados[t].back().Xml, QStringLiteral("infNFe"));
        EXPECT_EQ(v.Codigo, 0) << "thread " << t << ": " << S(v.Saida);
    }
    // All 48 notes must have been signed, and with distinct keys. A note lost to an error or mixed
    // up between threads would lower the count.
    EXPECT_EQ(chaves.size(), Threads * Notas);
}
