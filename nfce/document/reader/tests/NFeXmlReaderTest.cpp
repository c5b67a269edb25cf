// The document frame, the authorised forms, the refusals and the header.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>

#include "foundation/core/Excecao.h"
#include "nfce/document/reader/tests/LeituraTeste.h"
#include "testsupport/TesteUtil.h"

namespace Kestro::PDV::Fiscal::NFe {
namespace {

using namespace Teste;

// Holds only the content of infProt, since Processado adds the element around it. It carries the
// same key as the document.
const QString kInfProt =
    QStringLiteral("<tpAmb>2</tpAmb><verAplic>SP_NFCE_1.0</verAplic><chNFe>%1</chNFe>"
                   "<dhRecbto>2026-01-10T10:16:01-03:00</dhRecbto><nProt>135260000000001</nProt>"
                   "<digVal>abc=</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>")
        .arg(kChave);

// Each XML case breaks one rule of a document that otherwise reads, so the message can only come
// from that change. The texts are compared whole, accents and final spaces included: an absent
// strict code ends its message with nothing after the colon.
TEST(LeituraNFeFrame, RefusesWhatIsNotADocumentWithItsExactMessage) {
    struct TCaso {
        const char *nome;
        QString xml;
        QString mensagem;
    };
    const QString nfce = NFCeLeitura();
    const TCaso casos[] = {
        {"empty text", QString(), QStringLiteral("Arquivo xml da Nfe não carregado.")},
        {"root that is not a document",
         Trocar(Trocar(nfce, "<NFe xmlns", "<enviNFe><NFe xmlns"), "</NFe>", "</NFe></enviNFe>"),
         QStringLiteral("Arquivo xml incorreto.")},
        {"infNFe without Id", Trocar(nfce, QStringLiteral(" Id=\"NFe%1\"").arg(kChave), ""),
         QStringLiteral("Não encontrei o atributo: Id")},
        {"infNFe without versao", Trocar(nfce, " versao=\"4.00\"", ""),
         QStringLiteral("Não encontrei o atributo: versao")},
        {"infProt without tpAmb", Processado("nfeProc", nfce, Trocar(kInfProt, "<tpAmb>2</tpAmb>", "")),
         QStringLiteral("A tag <tpAmb> está ausente no grupo <infProt> do XML carregado.")},
        {"strict code outside its table", Trocar(nfce, "<tpNF>1</tpNF>", "<tpNF>9</tpNF>"),
         QStringLiteral("Valor string inválido para TTipoNFe: 9")},
        {"required strict code absent", Trocar(nfce, "<tpEmis>1</tpEmis>", ""),
         QStringLiteral("Valor string inválido para TKacTipoEmissao: ")},
        {"dest without indIEDest", Trocar(nfce, "</emit>", "</emit><dest><CPF>12345678909</CPF></dest>"),
         QStringLiteral("Valor string inválido para TindIEDest: ")},
    };
    // ErroDaLeitura returns an empty string when the read succeeds, and no case expects one, so a
    // document accepted by mistake fails here too.
    for (const auto &c : casos)
        EXPECT_EQ(ErroDaLeitura(c.xml), c.mensagem) << c.nome;

    // Ler always supplies a target, so the reader is built by hand for this case.
    TNFeXmlReader semDestino(nullptr);
    semDestino.Arquivo = nfce;
    try {
        semDestino.LerXml();
        // Without this line a read that raises nothing would skip the catch and the test would
        // pass.
        ADD_FAILURE() << "read without a target";
    } catch (const ELeituraXml &e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Destino não informado, informe a classe [TNFe] de destino."));
    }
}

// Two kinds of failure are kept apart: text the parser cannot take raises EKacXmlException, while
// well-formed XML with an unusable version or date raises EConvertError.
TEST(LeituraNFeFrame, MalformedTextsFailWithTheParserOrConversionError) {
    const QString nfce = NFCeLeitura();
    // Half of the text leaves elements open.
    EXPECT_THROW(Ler(nfce.left(nfce.size() / 2)), EKacXmlException);
    EXPECT_THROW(Ler(QStringLiteral("isto não é XML")), EKacXmlException);
    EXPECT_THROW(Ler(Trocar(nfce, "versao=\"4.00\"", "versao=\"quatro\"")), Kestro::EConvertError);
    EXPECT_THROW(Ler(Trocar(nfce, "2026-01-10T10:15:30-03:00", "amanha")), Kestro::EConvertError);
    // The shape is right but February has no day 30, so the calendar is checked as well as the
    // format.
    EXPECT_THROW(Ler(Trocar(nfce, "2026-01-10T10:15:30-03:00", "2026-02-30T10:15:30-03:00")), Kestro::EConvertError);
}

TEST(LeituraNFeFrame, NeverResolvesEntitiesAndRefusesADoctype) {
    // The entity points to a real file with known content, so if it were resolved the word would
    // show up in natOp.
    const QString arquivo = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/segredo.txt");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("SEGREDO");
    // Closing flushes the content to disk before the reader runs.
    f.close();
    // The document's own declaration is removed because the new prologue brings one, and a second
    // one would be malformed and hide the reason under test.
    const QString comDoctype =
        QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE NFe [<!ENTITY x SYSTEM \"file://%1\">]>").arg(arquivo) +
        Trocar(NFCeLeitura().remove(QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>)")),
               "<natOp>VENDA</natOp>", "<natOp>&x;</natOp>");
    // Ler would lose the model when the read throws; here it is kept so that natOp can be
    // inspected after the failure.
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    leitor.Arquivo = comDoctype;
    EXPECT_THROW(leitor.LerXml(), EKacXmlException);
    EXPECT_FALSE(nfe.Ide.natOp.contains(QStringLiteral("SEGREDO")));

    // An entity never declared is not well-formed.
    EXPECT_THROW(Ler(Trocar(NFCeLeitura(), "<natOp>VENDA</natOp>", "<natOp>&x;</natOp>")), EKacXmlException);
}

TEST(LeituraNFeFrame, TheThreeFormsFillTheSameDocumentAndOnlyTheProcessedOnesTheProtocol) {
    const QString nfce = NFCeLeitura();
    // The bare document is the reference that the wrapped forms are compared with.
    const TNFe puro = Ler(nfce);
    EXPECT_EQ(puro.infNFe.ID, QStringLiteral("NFe") + kChave);
    EXPECT_EQ(puro.infNFe.Versao, 4.0);
    EXPECT_TRUE(puro.procNFe.nProt.isEmpty());

    for (const char *raiz : {"nfeProc", "procNFe"}) {
        const TNFe proc = Ler(Processado(QString::fromLatin1(raiz), nfce, kInfProt));
        // Clearing the protocol in a copy lets one comparison cover the rest of the model:
        // whatever the wrapper changed outside procNFe would make it differ from the bare read.
        TNFe semProtocolo = proc;
        semProtocolo.procNFe = TProcDFe();
        EXPECT_TRUE(semProtocolo == puro) << raiz;
        EXPECT_EQ(proc.procNFe.tpAmb, taHomologacao);
        EXPECT_EQ(proc.procNFe.chDFe, kChave);
        EXPECT_EQ(proc.procNFe.nProt, QStringLiteral("135260000000001"));
        EXPECT_EQ(proc.procNFe.digVal, QStringLiteral("abc="));
        EXPECT_EQ(proc.procNFe.cStat, 100);
        EXPECT_EQ(proc.procNFe.verAplic, QStringLiteral("SP_NFCE_1.0"));
        // 10:16:01 at -03:00 is 13:16:01 in UTC; comparing in UTC keeps the result independent of
        // the machine's time zone.
        EXPECT_EQ(proc.procNFe.dhRecbto.toUTC(), QDateTime(QDate(2026, 1, 10), QTime(13, 16, 1), Qt::UTC));
    }

    // Without infProt only the document; without NFe only the protocol.
    const QString semInfProt = Processado("nfeProc", nfce, "").remove(QStringLiteral("<infProt></infProt>"));
    EXPECT_TRUE(Ler(semInfProt) == puro);
    // This wrapper also has no namespace, and its protNFe no versao; the protocol is read all the
    // same.
    const TNFe soProtocolo = Ler(
        QStringLiteral("<nfeProc versao=\"4.00\"><protNFe><infProt>%1</infProt></protNFe></nfeProc>").arg(kInfProt));
    EXPECT_EQ(soProtocolo.procNFe.cStat, 100);
    EXPECT_TRUE(soProtocolo.infNFe.ID.isEmpty());
    // With no NFe inside, the item list stays empty and no error is raised.
    EXPECT_TRUE(soProtocolo.Det.IsEmpty());
}

TEST(LeituraNFeFrame, TextsKeepEveryUnicodeCharacter) {
    // Characters outside every 8-bit code page must come back as written.
    const QString nome = QStringLiteral("CAFÉ ŁÓDŹ Ω 咖啡 €");
    const TNFe nfe = Ler(Trocar(NFCeLeitura(), "<xProd>CAFE</xProd>", "<xProd>" + nome + "</xProd>"));
    EXPECT_EQ(nfe.Det[0].Prod.xProd, nome);

    // A file declared in Latin-1 and one in UTF-8 with a byte-order mark read the same.
    TNFe latin, bom;
    TNFeXmlReader a(latin), b(bom);
    // The declaration is changed together with the bytes: toLatin1 writes É as the single byte C9,
    // which would not be valid under a UTF-8 declaration.
    QByteArray bytesLatin = Trocar(NFCeLeitura(), "<xProd>CAFE</xProd>", QStringLiteral("<xProd>CAFÉ</xProd>"))
                                .replace(QStringLiteral("UTF-8"), QStringLiteral("ISO-8859-1"))
                                .toLatin1();
    QBuffer bufLatin(&bytesLatin);
    ASSERT_TRUE(bufLatin.open(QIODevice::ReadOnly));
    // Loading and reading are separate steps: CarregarArquivo takes in the text, and the model is
    // filled only by LerXml.
    a.CarregarArquivo(bufLatin);
    a.LerXml();
    // toUtf8 writes no byte-order mark, so its three bytes are put in front by hand.
    QByteArray bytesBom =
        "\xEF\xBB\xBF" + Trocar(NFCeLeitura(), "<xProd>CAFE</xProd>", QStringLiteral("<xProd>CAFÉ</xProd>")).toUtf8();
    QBuffer bufBom(&bytesBom);
    ASSERT_TRUE(bufBom.open(QIODevice::ReadOnly));
    b.CarregarArquivo(bufBom);
    b.LerXml();
    EXPECT_EQ(latin.Det[0].Prod.xProd, QStringLiteral("CAFÉ"));
    EXPECT_EQ(bom.Det[0].Prod.xProd, QStringLiteral("CAFÉ"));

    // Bytes that are not UTF-8 in a file that claims to be are refused, not guessed.
    QByteArray invalidos = NFCeLeitura().toUtf8().replace("CAFE", "CAF\xC9");
    // In UTF-8 the byte C9 opens a two-byte sequence, but the next byte here is the '<' of the
    // closing tag, so the sequence is broken.
    QBuffer bufInvalido(&invalidos);
    ASSERT_TRUE(bufInvalido.open(QIODevice::ReadOnly));
    TNFe outro;
    TNFeXmlReader c(outro);
    // The error comes from the load itself, before any LerXml, so the encoding is already checked
    // at that step.
    EXPECT_THROW(c.CarregarArquivo(bufInvalido), EKacXmlException);
}

// Each case is checked three ways: the instant in UTC, the offset in seconds and the clock time as
// written. Equal QDateTime values only prove the same instant, so the offset needs its own check.
TEST(LeituraNFeCabecalho, DateTimesKeepTheirClockAndApplyTheirOffset) {
    struct TCaso {
        const char *texto;
        QDateTime instante;
        int offset;
    };
    // 10:15:30 at -03:00 is 13:15:30 UTC with offset -3 * 3600 = -10800; at +01:30 it is 08:45:30
    // UTC with offset 5400. The fraction .123 is dropped, and a text without an offset is taken as
    // UTC.
    const TCaso casos[] = {
        {"2025-03-01T10:15:30-03:00", QDateTime(QDate(2025, 3, 1), QTime(13, 15, 30), Qt::UTC), -10800},
        {"2025-03-01T10:15:30+01:30", QDateTime(QDate(2025, 3, 1), QTime(8, 45, 30), Qt::UTC), 5400},
        {"2025-03-01T10:15:30.123Z", QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC), 0},
        {"2025-03-01T10:15:30", QDateTime(QDate(2025, 3, 1), QTime(10, 15, 30), Qt::UTC), 0},
    };
    for (const auto &c : casos) {
        const TNFe nfe = Ler(Trocar(NFCeLeitura(), "2026-01-10T10:15:30-03:00", QString::fromLatin1(c.texto)));
        EXPECT_EQ(nfe.Ide.dEmi.toUTC(), c.instante) << c.texto;
        EXPECT_EQ(nfe.Ide.dEmi.offsetFromUtc(), c.offset) << c.texto;
        // The wall clock written stays what date() and time() give.
        EXPECT_EQ(nfe.Ide.dEmi.time(), QTime(10, 15, 30)) << c.texto;
    }
    // An offset of 25 hours is refused, not wrapped or ignored.
    EXPECT_THROW(Ler(Trocar(NFCeLeitura(), "-03:00</dhEmi>", "-25:00</dhEmi>")), Kestro::EConvertError);
}

TEST(LeituraNFeCabecalho, DefaultsAndVersionRules) {
    const QString nfce = NFCeLeitura();
    const TNFe nfe = Ler(nfce);
    EXPECT_EQ(nfe.Ide.cNF, 1);
    EXPECT_EQ(nfe.Ide.tpNF, tnSaida);
    EXPECT_EQ(nfe.Ide.tpImp, tiNFCe);
    EXPECT_EQ(nfe.Ide.indIntermed, iiOperacaoSemIntermediador);
    EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
    // The CEP is held as a number, so 01001000 loses its leading zero; code that prints it has to
    // pad it back to eight digits.
    EXPECT_EQ(nfe.Emit.EnderEmit.CEP, 1001000);
    // No dest: a non-contributor.
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);

    // cNF 0 or absent keeps the key's code at zeros when rewritten.
    EXPECT_EQ(Ler(Trocar(nfce, "<cNF>00000001</cNF>", "<cNF>0</cNF>")).Ide.cNF, -2);
    EXPECT_EQ(Ler(Trocar(nfce, "<cNF>00000001</cNF>", "")).Ide.cNF, -2);

    // 3.10 switches off the 4.00 tags even when present.
    const TNFe v310 = Ler(Trocar(Trocar(nfce, "versao=\"4.00\"", "versao=\"3.10\""), "<indIntermed>0</indIntermed>",
                                 "<indIntermed>1</indIntermed>"));
    // 3.1 has no exact binary form, unlike 4.0, hence the tolerant comparison.
    EXPECT_DOUBLE_EQ(v310.infNFe.Versao, 3.1);
    // The tag holds 1 here, so this value shows that it was not read at all; under 4.00 even a 0
    // gives iiOperacaoSemIntermediador.
    EXPECT_EQ(v310.Ide.indIntermed, iiSemOperacao);

    // Before 3.00 the date and time tags of the old layout.
    const TNFe v200 =
        Ler(Trocar(Trocar(nfce, "versao=\"4.00\"", "versao=\"2.00\""), "<dhEmi>2026-01-10T10:15:30-03:00</dhEmi>",
                   "<dEmi>2009-05-04</dEmi><dSaiEnt>2009-05-05</dSaiEnt><hSaiEnt>08:30:00</hSaiEnt>"));
    // In the old layout the exit date and the exit time come in separate tags and stay in separate
    // fields.
    EXPECT_EQ(v200.Ide.dEmi.date(), QDate(2009, 5, 4));
    EXPECT_EQ(v200.Ide.dSaiEnt.date(), QDate(2009, 5, 5));
    EXPECT_EQ(v200.Ide.hSaiEnt.time(), QTime(8, 30));

    // The first of two natOp counts; a lenient code outside its list does not fail.
    const TNFe dois = Ler(Trocar(Trocar(nfce, "<natOp>VENDA</natOp>", "<natOp>VENDA</natOp><natOp>OUTRA</natOp>"),
                                 "<idDest>1</idDest>", "<idDest>7</idDest>"));
    EXPECT_EQ(dois.Ide.natOp, QStringLiteral("VENDA"));
    // The unknown 7 falls back to doInterna, whereas tpNF with an unknown code raises an error.
    EXPECT_EQ(dois.Ide.idDest, doInterna);
}

TEST(LeituraNFeCabecalho, PartiesAndPlaces) {
    // The name is escaped twice. The parser turns &amp;amp; into &amp;, and the reader then
    // decodes that to &; in the same way &amp;eacute; ends as é and &amp;#65; as A.
    const QString grupos = QStringLiteral(
        "<dest><CNPJ>   </CNPJ><CPF>12345678909</CPF><xNome>JOAO &amp;amp; FILHOS &amp;eacute; &amp;#65;</xNome>"
        "<indIEDest>9</indIEDest><email>a@b.c</email><enderDest><xLgr>RUA B</xLgr><cMun>3550308</cMun>"
        "<UF>SP</UF></enderDest></dest>"
        "<retirada><CNPJ>11222333000181</CNPJ><xNome>LOJA</xNome><xLgr>RUA C</xLgr></retirada>"
        "<autXML><CPF>12345678909</CPF></autXML><autXML><CNPJ>11222333000181</CNPJ></autXML>");
    const QString xml = Trocar(NFCeLeitura(), "</emit>", "</emit>" + grupos);
    // The issuer's country tags are taken out so that the default can be seen for both parties;
    // the dest group never had them.
    const TNFe nfe = Ler(Trocar(xml, "<cPais>1058</cPais><xPais>BRASIL</xPais>", ""));
    // A CNPJ made only of spaces counts as absent, so the CPF is used.
    EXPECT_EQ(nfe.Dest.CNPJCPF, QStringLiteral("12345678909"));
    EXPECT_EQ(nfe.Dest.xNome, QStringLiteral("JOAO & FILHOS é A"));
    EXPECT_EQ(nfe.Dest.indIEDest, inNaoContribuinte);
    EXPECT_EQ(nfe.Dest.Email, QStringLiteral("a@b.c"));
    // A missing country becomes 1058 and BRASIL in the addresses of issuer and recipient, but the
    // pickup place below keeps 0 and an empty name.
    EXPECT_EQ(nfe.Dest.EnderDest.cPais, 1058);
    EXPECT_EQ(nfe.Dest.EnderDest.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Emit.EnderEmit.cPais, 1058);
    EXPECT_EQ(nfe.Emit.EnderEmit.xPais, QStringLiteral("BRASIL"));
    EXPECT_EQ(nfe.Retirada.CNPJCPF, QStringLiteral("11222333000181"));
    EXPECT_EQ(nfe.Retirada.cPais, 0);
    EXPECT_TRUE(nfe.Retirada.xPais.isEmpty());
    // An ASSERT, because the next line indexes the second entry.
    ASSERT_EQ(nfe.autXML.Count(), 2);
    // CPF and CNPJ share one field, and entries keep the order of the document.
    EXPECT_EQ(nfe.autXML[1].CNPJCPF, QStringLiteral("11222333000181"));
}

TEST(LeituraNFeCabecalho, SupplementAndSignature) {
    // The text starts with the closing tag it replaces, so the supplement and the signature land
    // after infNFe and inside NFe. The signature uses the ds: prefix to show that its elements are
    // found with a prefix too.
    const QString supl =
        QStringLiteral(
            "</infNFe><infNFeSupl><qrCode><![CDATA[https://qr?p=%1|2|2|1|ABC]]></qrCode>"
            "<urlChave>https://consulta</urlChave></infNFeSupl>"
            "<ds:Signature xmlns:ds=\"http://www.w3.org/2000/09/xmldsig#\"><ds:SignedInfo>"
            "<ds:Reference URI=\"#NFe%1\"><ds:DigestValue>dig=</ds:DigestValue></ds:Reference></ds:SignedInfo>"
            "<ds:SignatureValue>sig=</ds:SignatureValue><ds:KeyInfo><ds:X509Data><ds:X509Certificate>cert"
            "</ds:X509Certificate></ds:X509Data></ds:KeyInfo></ds:Signature>")
            .arg(kChave);
    const TNFe nfe = Ler(Trocar(NFCeLeitura(), "</infNFe>", supl));
    // The CDATA markers are gone and the bars of the QR text are intact.
    EXPECT_EQ(nfe.infNFeSupl.qrCode, QStringLiteral("https://qr?p=%1|2|2|1|ABC").arg(kChave));
    EXPECT_EQ(nfe.infNFeSupl.urlChave, QStringLiteral("https://consulta"));
    EXPECT_EQ(nfe.signature.URI, QStringLiteral("#NFe") + kChave);
    EXPECT_EQ(nfe.signature.DigestValue, QStringLiteral("dig="));
    EXPECT_EQ(nfe.signature.SignatureValue, QStringLiteral("sig="));
    EXPECT_EQ(nfe.signature.X509Certificate, QStringLiteral("cert"));

    // Markers written as escaped text are removed as well.
    const TNFe escapado = Ler(Trocar(
        NFCeLeitura(), "</infNFe>", "</infNFe><infNFeSupl><qrCode>&lt;![CDATA[https://qr]]&gt;</qrCode></infNFeSupl>"));
    // The parser sees &lt; and &gt; as plain characters, so the markers reach the reader as part
    // of the text and it has to strip them itself.
    EXPECT_EQ(escapado.infNFeSupl.qrCode, QStringLiteral("https://qr"));
}

TEST(LeituraNFeCabecalho, LoadsAFileFromDisk) {
    const QString caminho = Kestro::Teste::NovaPastaTemporaria() + QStringLiteral("/nfce.xml");
    QFile f(caminho);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(NFCeLeitura().toUtf8());
    // The write is buffered; without the close the reader could find an empty or partial file.
    f.close();
    TNFe nfe;
    TNFeXmlReader leitor(nfe);
    EXPECT_TRUE(leitor.CarregarArquivo(caminho));
    EXPECT_TRUE(leitor.LerXml());
    EXPECT_EQ(nfe.Ide.nNF, 1);
    // A file that cannot be opened raises an exception instead of returning false.
    EXPECT_THROW(leitor.CarregarArquivo(caminho + QStringLiteral(".ausente")), Kestro::Exception);
}

} // namespace
} // namespace Kestro::PDV::Fiscal::NFe
