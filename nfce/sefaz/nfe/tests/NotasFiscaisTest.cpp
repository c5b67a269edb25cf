// Signing of an NFC-e with its QR code, schema validation, and loading
// documents from text and files.
#include "Ferramentas.h"
#include "NFeComponenteTeste.h"

#include "nfce/document/model/NFe.h"
#include "nfce/xml/KacXmlDocument.h"
#include "nfce/document/DFeException.h"
#include "testsupport/TesteUtil.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTimeZone>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace Kestro::PDV::Fiscal;
using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::Teste;

namespace {

// Each test gets its own document folder and a freshly configured component. Docs is declared
// before Comp and filled at construction, so it is ready when SetUp passes it on.
struct Colecao : ::testing::Test {
    QString Docs = NovaPastaTemporaria();
    TKacNFe Comp;
    void SetUp() override { ConfigurarComponente(Comp, Docs); }
    // Walks the subfolders too, so a file counts wherever under Docs the component puts it.
    int ArquivosGravados() {
        int n = 0;
        for (QDirIterator it(Docs, QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next()) ++n;
        return n;
    }
};

// The rule codes of the QR code's offline parameters in the last check.
QStringList CodigosParametrosQR(const NotaFiscal& n) {
    // One entry for each line of the error text that starts with 921-, 922- or 923-, in the order
    // of the text. Other codes, such as 464 or 252, are left out, so an empty list does not mean
    // that the note passed all rules.
    QStringList r;
    // With MultilineOption ^ matches at the start of each line; without it just the first message
    // could be found.
    static const QRegularExpression codigo(QStringLiteral("^(92[123])-"), QRegularExpression::MultilineOption);
    for (auto it = codigo.globalMatch(n.ErroRegrasdeNegocios()); it.hasNext();)
        r << it.next().captured(1);
    return r;
}

TEST_F(Colecao, QRCodeOfflineTrazODiaTotalEDigestDoDocumentoEmQualquerFuso) {
    int numero = 700;
    for (const char* zona : ZonasDoComputador) {
        // Lives until the end of the pass, so filling, signing and checking all happen under the
        // same process zone.
        TFusoDoProcesso fuso(zona);
        NotaFiscal& n = AdicionarNFCe(Comp, Nota(++numero, 9));
        // 08:00 in Tokyo is still the day before in São Paulo: the day the document writes.
        n.NFe().Ide.dEmi = QDateTime(QDate(2026, 3, 10), QTime(8, 0), QTimeZone("Asia/Tokyo")).toLocalTime();
        // 08:00 in Tokyo on the 10th is 23:00 UTC on the 9th, which is 20:00-03:00. Signing must
        // write that instant with the issuer's offset, whatever zone toLocalTime put it in.
        n.Assinar();
        const QString xml = n.XMLAssinado();
        // 25 is the length of a date and time with its offset: 19 characters plus the 6 of -03:00.
        const QString dhEmi = xml.section(QStringLiteral("<dhEmi>"), 1).left(25);
        EXPECT_EQ(dhEmi, QStringLiteral("2026-03-09T20:00:00-03:00")) << zona;
        const QStringList campos = n.NFe().infNFeSupl.qrCode.section(QStringLiteral("?p="), 1).split(u'|');
        // The offline form has eight fields: key, version, environment, day, total, digest in hex,
        // CSC number and hash. The count is asserted because campos[3] is read next.
        ASSERT_EQ(campos.size(), 8) << zona;
        EXPECT_EQ(campos[3], QStringLiteral("09")) << zona;
        (void)n.ValidarRegrasdeNegocios();
        // The rule check derives the day from the document as well, so a check that used the
        // computer's zone would report 921 in some of the passes.
        EXPECT_EQ(CodigosParametrosQR(n), QStringList()) << zona << ": " << n.ErroRegrasdeNegocios().toStdString();
    }
}

// One field at a time is replaced and the hash is computed again over the changed fields. The hash
// rule (464) therefore has nothing to report, and the field's own rule must find the mismatch by
// comparing with the document.
TEST_F(Colecao, QRCodeOfflineComParametroDeOutroDocumentoRecusadoMesmoComHashRefeito) {
    NotaFiscal& n = AdicionarNFCe(Comp, Nota(720, 9));
    n.Assinar();
    const QString original = n.NFe().infNFeSupl.qrCode;
    (void)n.ValidarRegrasdeNegocios();
    // The untouched code must pass first, or the codes found below could come from the note
    // itself.
    ASSERT_EQ(CodigosParametrosQR(n), QStringList()) << n.ErroRegrasdeNegocios().toStdString();
    const QString csc = Comp.Configuracoes().Geral().CSC();
    struct TCaso {
        int Campo;
        QString Valor;
        const char* Codigo;
    };
    // The replacement day is 01, or 02 when the note was issued on a 1st, so it differs on
    // whatever day the test runs.
    const QString dia = original.section(u'|', 3, 3);
    // The total is tried both as a proper number that is wrong and as text that is no number;
    // either gives 922. The 56 letters a are valid hex and as long as a Base64 SHA-1 digest
    // written in hex (28 characters, two digits each), so it is the content that fails, not the
    // form.
    const TCaso casos[] = {{3, dia == u"01" ? QStringLiteral("02") : QStringLiteral("01"), "921"},
                           {4, QStringLiteral("0.01"), "922"},
                           {4, QStringLiteral("dez"), "922"},
                           {5, QString(56, u'a'), "923"}};
    for (const TCaso& c : casos) {
        // The 3 is the length of "?p=", so p points at the first character of the key. Each case
        // starts again from original, so changes do not pile up.
        const qsizetype p = original.indexOf(QStringLiteral("?p=")) + 3;
        QStringList campos = original.mid(p).split(u'|');
        campos[c.Campo] = c.Valor;
        // The hash covers fields 0 to 6 joined by bars, with the CSC appended directly, without a
        // bar. It is written here in lower-case hex, and the check for 464 below requires that to
        // be accepted.
        campos[7] = QString::fromLatin1(
            QCryptographicHash::hash((campos.mid(0, 7).join(u'|') + csc).toUtf8(), QCryptographicHash::Sha1).toHex());
        n.NFe().infNFeSupl.qrCode = original.left(p) + campos.join(u'|');
        EXPECT_FALSE(n.ValidarRegrasdeNegocios());
        EXPECT_EQ(CodigosParametrosQR(n), QStringList{QString::fromLatin1(c.Codigo)}) << c.Campo;
        EXPECT_FALSE(n.ErroRegrasdeNegocios().contains(QStringLiteral("464-"))) << c.Campo;
    }
    // With the original code back the error text must be empty, which shows that each check starts
    // afresh and does not add to the last one.
    n.NFe().infNFeSupl.qrCode = original;
    (void)n.ValidarRegrasdeNegocios();
    EXPECT_TRUE(n.ErroRegrasdeNegocios().isEmpty()) << n.ErroRegrasdeNegocios().toStdString();
}

TEST_F(Colecao, AssinarNFCeComQRCodeNaOrdemVerificadaEValida) {
    // Switched on before signing, since Assinar is the step that writes the file counted at the
    // end.
    Comp.Configuracoes().Arquivos().Salvar = true;
    NotaFiscal& n = AdicionarNFCe(Comp);
    n.Assinar();
    const QByteArray xml = n.XMLAssinado().toUtf8();
    // After signing, both texts are the same; the later tests rely on this when they edit
    // XMLOriginal.
    EXPECT_EQ(n.XMLOriginal(), n.XMLAssinado());

    // NFe's children: infNFe, infNFeSupl (qrCode, urlChave), Signature.
    Kestro::PDV::Fiscal::Xml::TKacXmlDocument doc;
    doc.LoadFromXml(xml);
    QStringList filhos;
    for (const auto& f : doc.Root().Childrens()) filhos << f.LocalName();
    // The schema defines these as a sequence, so the right groups in another order would make the
    // document invalid.
    EXPECT_EQ(filhos, (QStringList{"infNFe", "infNFeSupl", "Signature"}));
    QStringList supl;
    for (const auto& f : doc.Root().FindAnyNs(QStringLiteral("infNFeSupl")).Childrens()) supl << f.LocalName();
    EXPECT_EQ(supl, (QStringList{"qrCode", "urlChave"}));
    // After the key come version 2, environment 2 and the CSC number, configured as 000001 but
    // written as 1. An online note has no day, total or digest in between.
    EXPECT_TRUE(n.NFe().infNFeSupl.qrCode.startsWith(
        QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/qrcode?p=") + n.NumID() + QStringLiteral("|2|2|1|")));
    EXPECT_EQ(n.NFe().infNFeSupl.urlChave, QStringLiteral("https://www.homologacao.nfce.fazenda.sp.gov.br/consulta"));

    // Two outside tools judge the text first, so the component's own Validar and
    // VerificarAssinatura below are not the sole witnesses to what it signed.
    const TSaida sec = Xmlsec1(xml);
    EXPECT_EQ(sec.Codigo, 0) << sec.Texto.toStdString();
    const TSaida lint = Xmllint(xml, QStringLiteral("nfe_v4.00.xsd"));
    EXPECT_EQ(lint.Codigo, 0) << lint.Texto.toStdString();
    EXPECT_NO_THROW(n.Validar());
    EXPECT_TRUE(n.VerificarAssinatura()) << n.ErroValidacao().toStdString();
    // The rule check speaks the authority's codes: a production document under homologation settings.
    n.NFe().Ide.tpAmb = taProducao;
    // The object was changed without signing again and the check is expected to fail, so it looks
    // at the object's fields and not at the signed text.
    EXPECT_FALSE(n.ValidarRegrasdeNegocios());
    EXPECT_TRUE(n.ErroRegrasdeNegocios().contains(QStringLiteral("252-Rejeição"))) << n.ErroRegrasdeNegocios().toStdString();
    // The signed file in the document folder.
    EXPECT_EQ(ArquivosGravados(), 1);
}

TEST_F(Colecao, AssinarDeNovoTrocaQRCodeEAssinaturaEValidarSegueOTexto) {
    NotaFiscal& n = AdicionarNFCe(Comp);
    n.Assinar();
    const QString primeira = n.XMLOriginal();
    // A changed field makes sure that the second text must differ from the first and that the old
    // digest no longer fits.
    n.NFe().Ide.natOp = QStringLiteral("VENDA DE MERCADORIA");
    n.Assinar();
    const QByteArray xml = n.XMLOriginal().toUtf8();
    EXPECT_NE(n.XMLOriginal(), primeira);
    // The former groups replaced, not added to.
    Kestro::PDV::Fiscal::Xml::TKacXmlDocument doc;
    doc.LoadFromXml(xml);
    QStringList filhos;
    for (const auto& f : doc.Root().Childrens()) filhos << f.LocalName();
    EXPECT_EQ(filhos, (QStringList{"infNFe", "infNFeSupl", "Signature"}));
    // The outside tool accepts the signature only if the digest was computed again for the new
    // natOp; a signature kept from the first pass would fail here.
    const TSaida sec = Xmlsec1(xml);
    EXPECT_EQ(sec.Codigo, 0) << sec.Texto.toStdString();
    EXPECT_NO_THROW(n.Validar());
    // A text put in its place is what Validar checks, not the tree signed before.
    QString outro = n.XMLOriginal();
    // An empty natOp is still well-formed XML but breaks the schema's minimum length, so the error
    // has to come from the schema check.
    outro.replace(QStringLiteral("<natOp>VENDA DE MERCADORIA</natOp>"), QStringLiteral("<natOp></natOp>"));
    n.SetXMLOriginal(outro);
    EXPECT_THROW(n.Validar(), EKacNFeException);
}

// Two refusals with different exception types: an issuer whose CNPJ is not the certificate's, and
// a missing CSC.
TEST_F(Colecao, AssinarRecusaOutroEmitenteESemCSC) {
    NotaFiscal& n = AdicionarNFCe(Comp);
    n.NFe().Emit.CNPJCPF = QStringLiteral("99888777000166");
    EXPECT_THROW(n.Assinar(), EKacDFeException);

    // A second note is needed, because the first keeps the foreign CNPJ and could be refused for
    // that instead of for the CSC.
    NotaFiscal& m = AdicionarNFCe(Comp);
    Comp.Configuracoes().Geral().SetCSC(QString());
    try {
        m.Assinar();
        // Reached just when nothing was thrown. An exception of another type is not caught here
        // and fails the test as well.
        ADD_FAILURE() << "assinou sem CSC";
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("CSC nao configurado para o QR Code da NFC-e"));
    }
}

TEST_F(Colecao, ValidarMostraOsErrosDoSchema) {
    NotaFiscal& n = AdicionarNFCe(Comp);
    n.Assinar();
    // Opening and closing tag are both renamed, so the text stays well-formed and the schema is
    // what rejects it.
    n.SetXMLOriginal(QString(n.XMLOriginal()).replace(QStringLiteral("<natOp>"), QStringLiteral("<natOpX>"))
                         .replace(QStringLiteral("</natOp>"), QStringLiteral("</natOpX>")));
    for (bool completo : {false, true}) {
        // The text is the same in both passes. The short message is there either way, and the
        // element's name appears only with the setting on, so Validar reads the setting at the
        // time of the call.
        Comp.Configuracoes().Geral().ExibirErroSchema = completo;
        try {
            n.Validar();
            ADD_FAILURE();
        } catch (const EKacNFeException& e) {
            EXPECT_TRUE(e.Mensagem().startsWith(QStringLiteral("Falha na validação dos dados da nota: 1\r\n")));
            EXPECT_EQ(e.Mensagem().contains(QStringLiteral("natOpX")), completo) << e.Mensagem().toStdString();
        }
    }
}

TEST_F(Colecao, LoadFromStringSeparaDocumentosERecusaSobras) {
    // The source note lives in a second component, because Comp's collection is cleared for each
    // case and base must outlast that.
    TKacNFe outro;
    ConfigurarComponente(outro, Docs);
    NotaFiscal& base = AdicionarNFCe(outro);
    base.Assinar();
    // Cut from <NFe on, so that a declaration in front of it is not repeated when the cases join
    // several documents.
    const QString nfe = base.XMLAssinado().mid(base.XMLAssinado().indexOf(QStringLiteral("<NFe")));
    // The protocol is built from the note's own key and digest, so it belongs to the note that it
    // wraps.
    const QString proc = QStringLiteral("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\">") + nfe +
                         QStringLiteral("<protNFe versao=\"4.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP</verAplic><chNFe>") +
                         base.NumID() +
                         QStringLiteral("</chNFe><dhRecbto>2026-03-07T10:15:31-03:00</dhRecbto><nProt>135260000000001</nProt>"
                                        "<digVal>") +
                         base.NFe().signature.DigestValue +
                         QStringLiteral("</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt>"
                                        "</protNFe></nfeProc>");
    const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    struct TCaso {
        const char* nome;
        QString texto;
        int documentos; // -1: refused
        // Expected status of the last document in the text: 100 where it is an nfeProc, 0 where no
        // protocol came with it. That is why "NFe e nfeProc" has 100 although its first document
        // has no protocol.
        int cStat;
    } casos[] = {
        {"duas NFe", decl + nfe + QStringLiteral("\n") + nfe, 2, 0},
        {"nfeProc", decl + proc, 1, 100},
        {"NFe e nfeProc", nfe + proc, 2, 100},
        {"BOM", QString(QChar(0xFEFF)) + decl + nfe, 1, 0},
        {"sem </NFe>", decl + nfe.left(nfe.size() - 6), -1, 0},
        {"texto depois", decl + nfe + QStringLiteral("<lixo/>"), -1, 0},
        {"texto antes", QStringLiteral("<x/>") + nfe, -1, 0},
    };
    for (const TCaso& c : casos) {
        Comp.NotasFiscais().Clear();
        if (c.documentos < 0) {
            EXPECT_THROW(Comp.NotasFiscais().LoadFromString(c.texto), EKacNFeException) << c.nome;
            // Refusal is all or nothing. In "texto depois" a complete NFe stands before the stray
            // element, and even that one must not be left in the collection.
            EXPECT_EQ(Comp.NotasFiscais().Count(), 0) << c.nome;
            continue;
        }
        EXPECT_TRUE(Comp.NotasFiscais().LoadFromString(c.texto)) << c.nome;
        ASSERT_EQ(Comp.NotasFiscais().Count(), c.documentos) << c.nome;
        // The last one loaded is examined. The cases repeat the same note, so the key is the same
        // throughout, and two documents with an equal key both stay in the collection.
        NotaFiscal& n = Comp.NotasFiscais()[c.documentos - 1];
        EXPECT_EQ(n.NumID(), base.NumID()) << c.nome;
        EXPECT_EQ(n.cStat(), c.cStat) << c.nome;
        EXPECT_EQ(n.XMLAssinado(), n.XMLOriginal()) << c.nome;
        EXPECT_TRUE(n.VerificarAssinatura()) << c.nome << n.ErroValidacao().toStdString();
    }
    EXPECT_FALSE(Comp.NotasFiscais().LoadFromString(QString())); // nothing at all: false, no error

    // A file: never signed or written again, NomeArq = the path.
    const QString arq = GravarTemp((decl + nfe).toUtf8(), QStringLiteral("nota.xml"));
    // Switched on so that a load that saved again would change the count. The count is compared
    // with the one taken before, not with zero, because outro uses the same folder.
    Comp.Configuracoes().Arquivos().Salvar = true;
    Comp.NotasFiscais().Clear();
    const int gravados = ArquivosGravados();
    EXPECT_TRUE(Comp.NotasFiscais().LoadFromFile(arq));
    EXPECT_EQ(Comp.NotasFiscais()[0].NomeArq(), arq);
    EXPECT_EQ(ArquivosGravados(), gravados);
    try {
        // Adding x to an existing path gives a name in the same folder that does not exist.
        Comp.NotasFiscais().LoadFromFile(arq + QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const EKacNFeException& e) {
        EXPECT_EQ(e.Mensagem(), QStringLiteral("Arquivo: %1x não encontrado.").arg(arq));
    }
    // Beyond 5 MB, or a FIFO: refused before a byte is read.
    const QString grande = GravarTemp({}, QStringLiteral("grande.xml"));
    // resize sets the length without writing content, so a 200 MB file costs the test next to
    // nothing.
    ASSERT_TRUE(QFile(grande).resize(200 * 1024 * 1024));
    const QString fifo = QFileInfo(grande).absolutePath() + QStringLiteral("/fila.xml");
    // Opening a FIFO for reading waits for a writer, and there is none here; a loader that did not
    // look at the file type first would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& recusado : {grande, fifo})
        EXPECT_THROW((void)Comp.NotasFiscais().LoadFromFile(recusado), EKacNFeException) << recusado.toStdString();
    // The note from nota.xml is still there: neither the missing file nor the refused ones added
    // to or emptied the collection.
    EXPECT_EQ(Comp.NotasFiscais().Count(), 1);
}

} // namespace
