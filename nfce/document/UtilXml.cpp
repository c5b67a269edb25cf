/*
 * Finds and builds pieces of XML by searching and joining text. SignatureElement lays out a
 * signature whose digest, signature and certificate values are still empty, and ExtraiURI reads an
 * attribute value such as the id that a signature reference points to. ObterDFeXML cuts a document
 * element out of a larger text, with ConteudoElemento as its second attempt. Absent elements give
 * an empty text; a throw comes only from ExtraiURI, when an attribute lacks its quotes.
 */
#include "nfce/document/UtilXml.h"

#include "nfce/document/Signature.h"
#include "nfce/sefaz/ssl/DFeException.h"

namespace Kestro::PDV::Fiscal::NFe {

bool XmlEstaAssinado(const QString& xml) { return xml.toLower().contains(QStringLiteral("<signature")); }

QString SignatureElement(const QString& uri, bool adicionarCertificado, const QString& idSignature,
                         TSSLC14NMode canonicalizacao, const QString& idSignatureValue, TSSLDgst digest) {
    using namespace AlgoritmosXmlDSig;
    const QString c14n = QString::fromLatin1(canonicalizacao == TSSLC14NMode::cmC14N_EXCLUSIVE ? C14NExclusiva : C14N);
    // The signature and digest algorithms start as the SHA-1 pair and are replaced together, so
    // the two never name different hashes.
    const char* assinatura = RsaSha1;
    const char* resumo = Sha1;
    if (digest == TSSLDgst::dgstSHA256) {
        assinatura = RsaSha256;
        resumo = Sha256;
    } else if (digest == TSSLDgst::dgstSHA512) {
        assinatura = RsaSha512;
        resumo = Sha512;
    }
    // idSignature is copied as given, so it must begin with a blank or be empty; otherwise it
    // would run into the closing quote of the namespace.
    QString r = QStringLiteral("<Signature xmlns=\"") + QString::fromLatin1(Namespace) + u'"' + idSignature + u'>';
    r += QStringLiteral("<SignedInfo>");
    r += QStringLiteral("<CanonicalizationMethod Algorithm=\"") + c14n + QStringLiteral("\" />");
    r += QStringLiteral("<SignatureMethod Algorithm=\"") + QString::fromLatin1(assinatura) + QStringLiteral("\" />");
    // The id "A1" gives "#A1". In XML-Signature an empty URI means the whole document, so no "#"
    // may be written for an empty id.
    r += QStringLiteral("<Reference URI=\"") + (uri.isEmpty() ? QString() : u'#' + uri) + QStringLiteral("\">");
    r += QStringLiteral("<Transforms>");
    // Transforms apply in the order written: the signature is first taken out of the signed
    // content, then the rest is canonicalised.
    r += QStringLiteral("<Transform Algorithm=\"") + QString::fromLatin1(Envelopada) + QStringLiteral("\" />");
    r += QStringLiteral("<Transform Algorithm=\"") + c14n + QStringLiteral("\" />");
    r += QStringLiteral("</Transforms>");
    r += QStringLiteral("<DigestMethod Algorithm=\"") + QString::fromLatin1(resumo) + QStringLiteral("\" />");
    r += QStringLiteral("<DigestValue></DigestValue>");
    r += QStringLiteral("</Reference>");
    r += QStringLiteral("</SignedInfo>");
    r += QStringLiteral("<SignatureValue") + idSignatureValue + QStringLiteral("></SignatureValue>");
    r += QStringLiteral("<KeyInfo>");
    if (adicionarCertificado)
        r += QStringLiteral("<X509Data><X509Certificate></X509Certificate></X509Data>");
    r += QStringLiteral("</KeyInfo>");
    r += QStringLiteral("</Signature>");
    return r;
}

// The type of the fourth argument selects the overload: a digest here, a canonicalisation mode
// above. Forwarding keeps the template in one place.
QString SignatureElement(const QString& uri, bool adicionarCertificado, const QString& idSignature,
                         TSSLDgst digest, const QString& idSignatureValue, bool c14nExclusiva) {
    return SignatureElement(uri, adicionarCertificado, idSignature,
                            c14nExclusiva ? TSSLC14NMode::cmC14N_EXCLUSIVE : TSSLC14NMode::cmC14N_1_0,
                            idSignatureValue, digest);
}

QString ExtraiURI(const QString& xml, const QString& elemento, const QString& atributo) {
    qsizetype inicio = 0;
    if (!elemento.isEmpty()) {
        inicio = xml.indexOf(u'<' + elemento);
        if (inicio < 0)
            return {};
    }
    const QString nome = atributo.isEmpty() ? QStringLiteral("Id") : atributo;
    const qsizetype p = xml.indexOf(nome + u'=', inicio);
    if (p < 0)
        return {};
    // From p + 2 the search reaches the "=" of "Id="; with a longer name it starts inside the
    // name, which holds no quote, so the result is the same.
    const qsizetype aspas1 = xml.indexOf(u'"', p + 2);
    if (aspas1 < 0)
        throw EKacDFeException(QStringLiteral("Não encontrei inicio do URI: aspas inicial"));
    const qsizetype aspas2 = xml.indexOf(u'"', aspas1 + 1);
    if (aspas2 < 0)
        throw EKacDFeException(QStringLiteral("Não encontrei inicio do URI: aspas final"));
    // For the tag text infNFe Id="A1", only A1 is returned, without its quotes and without the "#"
    // that SignatureElement adds.
    return xml.mid(aspas1 + 1, aspas2 - aspas1 - 1);
}

namespace {
// Content between the start tag of the first element `nome` (letter case
// ignored) and its end tag; empty when absent.
QString ConteudoElemento(const QString& xml, const QString& nome) {
    qsizetype de = 0;
    while (true) {
        const qsizetype p = xml.indexOf(u'<' + nome, de, Qt::CaseInsensitive);
        if (p < 0)
            return {};
        const qsizetype depois = p + 1 + nome.size();
        if (depois < xml.size()) {
            const QChar c = xml[depois];
            // The character after the name must end it. A search for "NFe" ignores letter case and
            // so also hits "nfeProc", but the "P" that follows rejects that hit.
            if (c == u'>' || c == u'/' || c.isSpace()) {
                const qsizetype fimAbertura = xml.indexOf(u'>', depois);
                // A self-closing start tag has no content, and one without ">" is incomplete; both
                // count as absent.
                if (fimAbertura < 0 || xml[fimAbertura - 1] == u'/')
                    return {};
                const qsizetype fecha = xml.indexOf(QStringLiteral("</") + nome + u'>', fimAbertura, Qt::CaseInsensitive);
                if (fecha < 0)
                    return {};
                return xml.mid(fimAbertura + 1, fecha - fimAbertura - 1);
            }
        }
        // Moves past the rejected hit; searching again from the same place would never end.
        de = p + 1;
    }
}
} // namespace

QString ObterDFeXML(const QString& xml, const QString& nome, const QString& ns) {
    QString declaracao;
    const qsizetype d1 = xml.indexOf(QStringLiteral("<?"));
    if (d1 >= 0) {
        const qsizetype d2 = xml.indexOf(QStringLiteral("?>"), d1);
        if (d2 >= 0)
            declaracao = xml.mid(d1, d2 - d1 + 2);
    }
    QString resultado;
    // This first attempt respects letter case and needs xmlns directly after the name and one
    // blank. Any other form of start tag goes to the second attempt.
    const QString abertura = u'<' + nome + QStringLiteral(" xmlns");
    const QString fechamento = QStringLiteral("</") + nome + u'>';
    const qsizetype p = xml.indexOf(abertura);
    if (p >= 0) {
        const qsizetype de = p + abertura.size();
        const qsizetype q = xml.indexOf(fechamento, de);
        if (q >= 0)
            resultado = abertura + xml.mid(de, q - de) + fechamento;
    }
    // The second attempt builds a new start tag, so attributes of the old one are not carried
    // over. The end tag uses the letter case of nome, as the new start tag does, which keeps the
    // pair matched.
    if (resultado.isEmpty()) {
        const QString conteudo = ConteudoElemento(xml, nome);
        if (!conteudo.isEmpty())
            resultado = u'<' + nome + QStringLiteral(" xmlns=\"") + ns + QStringLiteral("\">") + conteudo + fechamento;
    }
    // The declaration is returned only together with an element, so callers can test for an empty
    // result.
    return resultado.isEmpty() ? QString() : declaracao + resultado;
}

} // namespace Kestro::PDV::Fiscal::NFe
