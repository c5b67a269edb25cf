// The authorised form built from a signed document and its protocol.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "foundation/core/Excecao.h"
#include "nfce/document/model/ProcDFe.h"
#include "testsupport/TesteUtil.h"
#include "testsupport/nfce/AssinaturaNFeTeste.h"
#include "testsupport/nfce/DocumentoNFeTeste.h"
#include "testsupport/nfce/EscritaNFeTeste.h"

using namespace Kestro::PDV::Fiscal::NFe;
using namespace Kestro::PDV::Fiscal::NFe::Teste;

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Pasted as is inside start tags, so it holds the whole attribute, quotes included, but no
// surrounding blanks; each use supplies its own.
const QString kNs = QStringLiteral("xmlns=\"http://www.portalfiscal.inf.br/nfe\"");
// Access key that the sample sale must produce, since a test below expects chDFe to equal it. Its
// parts are 35, 2601, 11222333000181, 65, 001, 000000123, 1, 12345678 and the check digit 7. The
// modulo 11 sum is 488, remainder 4, and 11 - 4 = 7.
const QString kChave = QStringLiteral("35260111222333000181650010000001231123456787");
// Differs from kChave in the 35th digit, 9 for 1, and so in the check digit: the sum becomes 504,
// remainder 9, giving 2. It is a well-formed key, so a refusal comes from the mismatch and not
// from a bad key.
const QString kOutraChave = QStringLiteral("35260111222333000181650010000001239123456782");

// The texts given here return in the result: kNs and versao="4.00" on the root, and nfeProc as the
// root's name.
TProcDFe NovoProc() { return TProcDFe(QStringLiteral("4.00"), kNs, QStringLiteral("nfeProc"), QStringLiteral("NFe")); }

struct TAssinado {
    QString Xml;    // with its XML declaration
    QString Digest; // DigestValue of its signature
};

// Signs the sample sale on the first call and hands out the same object afterwards. Every test
// therefore sees one text and one digest, and a protocol built from Digest matches Xml.
const TAssinado& DocumentoAssinado() {
    static const TAssinado a = [] {
        TNFe nfe;
        PreencherVendaTipica(nfe);
        const QString xml = QString::fromUtf8(Assinar(Escrever(nfe).Xml));
        // 13 is the length of the tag "<DigestValue>", so i points at the first character of the
        // value and the mid() below stops before the next "<".
        const auto i = xml.indexOf(QStringLiteral("<DigestValue>")) + 13;
        // The declaration is added only when the signer left it out. The first test cuts the text
        // after "?>" and needs it to be there.
        return TAssinado{xml.startsWith(QStringLiteral("<?xml")) ? xml
                                                                  : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + xml,
                         xml.mid(i, xml.indexOf(u'<', i) - i)};
    }();
    return a;
}

// Gives the protocol as one line with no declaration and no namespace of its own, in the field
// order the tests compare literally. nProt goes both into the Id, after "ID", and into its own
// element. Arguments are not escaped, so they must hold no markup.
QString Protocolo(const QString& chave, const QString& digest, const QString& nProt = QStringLiteral("135260000000123")) {
    return QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID") + nProt +
           QStringLiteral("\"><tpAmb>1</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>") + chave +
           QStringLiteral("</chNFe><dhRecbto>2026-01-10T10:30:02-03:00</dhRecbto><nProt>") + nProt +
           QStringLiteral("</nProt><digVal>") + digest +
           QStringLiteral("</digVal><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo></infProt></protNFe>");
}

// All tests of the run share one temporary folder, created on the first call. Writing a name again
// truncates the earlier file, which is why each test picks names of its own.
QString Gravar(const QString& nome, const QString& texto) {
    static const QDir pasta(Kestro::Teste::NovaPastaTemporaria(QStringLiteral("procdfe")));
    const QString caminho = pasta.filePath(nome);
    QFile f(caminho);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(texto.toUtf8());
    return caminho;
}

} // namespace

// Both inputs come as texts, each with its own XML declaration, and the result may carry just one,
// in front of nfeProc.
TEST(ProcDFe, DocumentoEProtocoloDadosFormamONfeProcValido) {
    const TAssinado& doc = DocumentoAssinado();
    TProcDFe proc = NovoProc();
    proc.XML_DFe = doc.Xml;
    proc.XML_prot = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + Protocolo(kChave, doc.Digest);
    const QString r = proc.GerarXML();

    QString nfe = doc.Xml;
    // Cuts the declaration, "?>" included, and leaves the signed element untouched. The result
    // must hold it character for character, because a change inside the signed content would no
    // longer agree with its digest.
    nfe.remove(0, nfe.indexOf(QStringLiteral("?>")) + 2);
    EXPECT_EQ(S(r), S(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc ") + kNs +
                      QStringLiteral(" versao=\"4.00\">") + nfe + Protocolo(kChave, doc.Digest) +
                      QStringLiteral("</nfeProc>")));
    EXPECT_EQ(r.count(QStringLiteral("<?xml")), 1);
    EXPECT_FALSE(r.contains(u'\n'));
    for (const auto& [nome, erros] : ValidarComXmllint({{QStringLiteral("proc"), r.toUtf8()}}, "procNFe_v4.00.xsd"))
        EXPECT_TRUE(erros.isEmpty()) << S(erros);
}

// A protocol that does not fit is answered with an empty text and not with an exception, so a
// caller has to test the result.
TEST(ProcDFe, ProtocoloDeOutroDocumentoOuMalFormadoNaoEEmbrulhado) {
    const TAssinado& doc = DocumentoAssinado();
    struct Caso { const char* nome; QString protocolo; };
    // Each case spoils one thing and keeps the rest right: the key, the digest, the closing tag of
    // infProt, or the root. The last one holds a matching protocol inside retEnviNFe, which shows
    // that XML_prot must itself be the protNFe element and is not searched for one.
    const Caso casos[] = {
        {"outra chave", Protocolo(kOutraChave, doc.Digest)},
        {"outro digest", Protocolo(kChave, QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA="))},
        {"mal formado", Protocolo(kChave, doc.Digest).replace(QStringLiteral("</infProt>"), QString())},
        {"outro elemento", QStringLiteral("<retEnviNFe>") + Protocolo(kChave, doc.Digest) +
                               QStringLiteral("</retEnviNFe>")},
    };
    for (const auto& c : casos) {
        // A new object for each case, since GerarXML keeps what it has gathered and would carry it
        // into the next one.
        TProcDFe proc = NovoProc();
        proc.XML_DFe = doc.Xml;
        proc.XML_prot = c.protocolo;
        EXPECT_TRUE(proc.GerarXML().isEmpty()) << c.nome;
    }
}

TEST(ProcDFe, RetornoDoReciboEscolheOProtocoloPelaChave) {
    const TAssinado& doc = DocumentoAssinado();
    const QString pathDFe = Gravar(QStringLiteral("nfe.xml"), doc.Xml);
    // A batch answer whose first protocol is another document's.
    const QString retorno = QStringLiteral("<retConsReciNFe ") + kNs +
                            QStringLiteral(" versao=\"4.00\"><tpAmb>1</tpAmb><cStat>104</cStat>") +
                            Protocolo(kOutraChave, QStringLiteral("b3V0cm8="), QStringLiteral("135260000000999")) +
                            Protocolo(kChave, doc.Digest) + QStringLiteral("</retConsReciNFe>");
    // Only paths are set here, so the document and the answer are both read from disk. Taking the
    // first protocol of the answer would give number 135260000000999; the match by key has to
    // reach the second.
    TProcDFe proc = NovoProc();
    proc.PathDFe = pathDFe;
    proc.PathRetConsReciDFe = Gravar(QStringLiteral("recibo.xml"), retorno);
    const QString r = proc.GerarXML();
    // GerarXML also fills the properties: the key and the number of the chosen protocol can be
    // read after the call.
    EXPECT_EQ(proc.chDFe, kChave);
    EXPECT_EQ(proc.nProt, QStringLiteral("135260000000123"));
    // The chosen protocol is copied as it stands in the answer, not rebuilt from its fields.
    EXPECT_TRUE(r.endsWith(Protocolo(kChave, doc.Digest) + QStringLiteral("</nfeProc>"))) << S(r.right(300));
    EXPECT_FALSE(r.contains(QStringLiteral("135260000000999")));
    // Kept: a second call gives the same without reading the files again.
    QFile::remove(proc.PathRetConsReciDFe);
    EXPECT_EQ(proc.GerarXML(), r);

    // Only another document's protocol in the answer: nothing to wrap.
    TProcDFe outro = NovoProc();
    outro.PathDFe = pathDFe;
    outro.PathRetConsReciDFe =
        Gravar(QStringLiteral("recibo2.xml"), QStringLiteral("<retConsReciNFe ") + kNs + QStringLiteral(">") +
                                                  Protocolo(kOutraChave, doc.Digest) +
                                                  QStringLiteral("</retConsReciNFe>"));
    // The digest in this answer is the document's own, so the foreign key alone is enough for the
    // refusal.
    EXPECT_TRUE(outro.GerarXML().isEmpty());
    // An unreadable answer, and both answers at once, give nothing either.
    TProcDFe ruim = NovoProc();
    ruim.PathDFe = pathDFe;
    ruim.PathRetConsReciDFe = Gravar(QStringLiteral("ruim.xml"), QStringLiteral("<retConsReciNFe"));
    EXPECT_TRUE(ruim.GerarXML().isEmpty());
    TProcDFe ambos = NovoProc();
    ambos.PathDFe = pathDFe;
    ambos.PathRetConsReciDFe = Gravar(QStringLiteral("recibo3.xml"), retorno);
    // The same file that gave a good result above serves for both paths, so the empty result comes
    // from having two sources set and not from the content.
    ambos.PathRetConsSitDFe = ambos.PathRetConsReciDFe;
    EXPECT_TRUE(ambos.GerarXML().isEmpty());
}

// The answer to a status query has two sections with a time and a number: protNFe with 10:30:02
// and ...123, and retCancNFe with 11:00:00 and ...456. For a cancelled document the second pair
// has to end up in the protocol.
TEST(ProcDFe, RetornoDaConsultaCanceladaUsaASecaoDoCancelamento) {
    const TAssinado& doc = DocumentoAssinado();
    const QString retorno =
        QStringLiteral("<retConsSitNFe ") + kNs +
        QStringLiteral(" versao=\"4.00\"><tpAmb>1</tpAmb><verAplic>SP_NFCE_PL_009_V400</verAplic><cStat>101</cStat>"
                       "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>") +
        kChave +
        QStringLiteral("</chNFe><protNFe versao=\"4.00\"><infProt><dhRecbto>2026-01-10T10:30:02-03:00</dhRecbto>"
                       "<nProt>135260000000123</nProt></infProt></protNFe><retCancNFe><infCanc>"
                       "<dhRecbto>2026-01-10T11:00:00-03:00</dhRecbto><nProt>135260000000456</nProt></infCanc>"
                       "</retCancNFe><digVal>") +
        doc.Digest + QStringLiteral("</digVal></retConsSitNFe>");
    TProcDFe proc = NovoProc();
    proc.PathDFe = Gravar(QStringLiteral("nfe-sit.xml"), doc.Xml);
    proc.PathRetConsSitDFe = Gravar(QStringLiteral("sit.xml"), retorno);
    const QString r = proc.GerarXML();
    // Unlike the batch answer, this protocol is composed field by field. The Id is "ID" plus the
    // cancellation number, while tpAmb, verAplic, cStat 101 and xMotivo come from the top level of
    // the answer. cMsg and xMsg are written empty when the answer has none.
    EXPECT_TRUE(r.contains(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID135260000000456\"><tpAmb>1</tpAmb>"
                                          "<verAplic>SP_NFCE_PL_009_V400</verAplic><chNFe>") +
                           kChave +
                           QStringLiteral("</chNFe><dhRecbto>2026-01-10T11:00:00-03:00</dhRecbto>"
                                          "<nProt>135260000000456</nProt><digVal>") +
                           doc.Digest +
                           QStringLiteral("</digVal><cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado"
                                          "</xMotivo><cMsg></cMsg><xMsg></xMsg></infProt></protNFe></nfeProc>")))
        << S(r.right(500));
}

TEST(ProcDFe, ProtocoloDasPropriedadesEFusoDaChave) {
    // A document of Amazonas (13): the contingency service ("SV...") takes
    // the state from the key, -04:00.
    const QString chaveAM = QStringLiteral("13260111222333000181650010000000011000000017");
    // A document without a signature is enough here: no protocol is compared with it, and the
    // digVal expected below is empty.
    const QString doc = QStringLiteral("<NFe ") + kNs + QStringLiteral("><infNFe Id=\"NFe") + chaveAM +
                        QStringLiteral("\" versao=\"4.00\"><ide/></infNFe></NFe>");
    TProcDFe proc = NovoProc();
    proc.PathDFe = Gravar(QStringLiteral("am.xml"), doc);
    proc.TimeZoneConf.ModoDeteccao = tzPCN;
    // The hyphens are dropped on output: 113-26-0000001 becomes 113260000001, in the Id as well as
    // in nProt.
    proc.nProt = QStringLiteral("113-26-0000001");
    proc.tpAmb = taHomologacao;
    proc.verAplic = QStringLiteral("SVRS202601");
    // For a UTC value the clock reading is kept and only the offset is attached: 09:00 is written
    // as 09:00:00-04:00 and is not converted to 05:00.
    proc.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::UTC);
    proc.cStat = 100;
    proc.xMotivo = QStringLiteral("Autorizado & conferido");
    const QString r = proc.GerarXML();
    // The key is taken from the Id of infNFe without its "NFe" prefix.
    EXPECT_EQ(proc.chDFe, chaveAM);
    EXPECT_TRUE(r.endsWith(QStringLiteral("<protNFe versao=\"4.00\"><infProt Id=\"ID113260000001\"><tpAmb>2</tpAmb>"
                                          "<verAplic>SVRS202601</verAplic><chNFe>") +
                           chaveAM +
                           QStringLiteral("</chNFe><dhRecbto>2026-01-10T09:00:00-04:00</dhRecbto>"
                                          "<nProt>113260000001</nProt><digVal></digVal><cStat>100</cStat>"
                                          "<xMotivo>Autorizado &amp; conferido</xMotivo><cMsg>0</cMsg><xMsg></xMsg>"
                                          "</infProt></protNFe></nfeProc>")))
        << S(r);

    // A receipt time that came with its own offset (read from the authority's
    // answer) keeps it: the state's zone is not applied over it.
    proc.dhRecbto = QDateTime(QDate(2026, 1, 10), QTime(9, 0), Qt::OffsetFromUTC, -3 * 3600);
    // Both texts were kept by the first call and would be used again. Clearing them makes the next
    // call build the protocol anew from the changed dhRecbto.
    proc.XML_DFe.clear();
    proc.XML_prot.clear();
    const QString comOffset = proc.GerarXML();
    // The offset was given in seconds, -3 * 3600 = -10800, hence -03:00; the state's zone would
    // have written -04:00.
    EXPECT_TRUE(comOffset.contains(QStringLiteral("<dhRecbto>2026-01-10T09:00:00-03:00</dhRecbto>"))) << S(comOffset);
}

// A file that is missing or a document without a key raises an exception, in contrast to the empty
// text returned for a protocol that does not match.
TEST(ProcDFe, FalhasDeArquivo) {
    struct Caso { const char* nome; QString pathDFe; const char* mensagem; };
    const Caso casos[] = {
        {"sem arquivo", QStringLiteral("/nao/existe/nfe.xml"), "Arquivo não encontrado"},
        {"sem chave", Gravar(QStringLiteral("semchave.xml"), QStringLiteral("<NFe ") + kNs + QStringLiteral("/>")),
         "Numero da chave da DFe:Nenhum valor informado"},
    };
    for (const auto& c : casos) {
        TProcDFe proc = NovoProc();
        proc.PathDFe = c.pathDFe;
        try {
            proc.GerarXML();
            // Reached only when GerarXML returns normally, which is a failure for these cases.
            ADD_FAILURE() << c.nome;
        } catch (const Kestro::Exception& e) {
            // The whole message is compared, so the path of the file must not be part of it.
            EXPECT_EQ(S(e.Mensagem()), c.mensagem) << c.nome;
        }
    }
    // The document is valid this time, so the exception can come only from the path of the answer.
    TProcDFe faltaRetorno = NovoProc();
    faltaRetorno.PathDFe = Gravar(QStringLiteral("nfe-f.xml"), DocumentoAssinado().Xml);
    faltaRetorno.PathRetConsReciDFe = QStringLiteral("/nao/existe/recibo.xml");
    EXPECT_THROW(faltaRetorno.GerarXML(), Kestro::Exception);

    // Only one of the two texts: nothing.
    TProcDFe metade = NovoProc();
    // With XML_DFe set and XML_prot empty the result is empty, and the path that does not exist
    // raises nothing. In the first case above a path like it threw, so here it is not read.
    metade.XML_DFe = DocumentoAssinado().Xml;
    metade.PathDFe = QStringLiteral("/nao/existe.xml");
    EXPECT_TRUE(metade.GerarXML().isEmpty());
}
