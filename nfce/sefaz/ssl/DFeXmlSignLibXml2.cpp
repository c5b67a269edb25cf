/*
 * Signs XML, validates it against a schema and verifies its signature on libxml2 trees. Calls that
 * bring text parse it first, calls that bring a document object work on its own tree, and both
 * then share AssinarArvore, ValidarArvoreSchema and VerificarArvore. Signing cleans the tree,
 * takes the digest, inserts the signature block and signs SignedInfo; verification locates the
 * signed element, recomputes the digest and then checks the signature value. Hashes, keys and
 * certificates are the facade's work. Parsed schemas live in one process-wide cache guarded by a
 * mutex, while a validation context is made for each run.
 */
#include "nfce/sefaz/ssl/DFeXmlSignLibXml2.h"

#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/sefaz/ssl/internal/Facetas.h"
#include "nfce/sefaz/ssl/internal/ValidacaoSchema.h"
#include "nfce/sefaz/ssl/internal/VigiaPastas.h"
#include "nfce/sefaz/ssl/internal/XmlLibXml2.h"
#include "nfce/xml/KacXmlDocument.h"
#include "nfce/xml/SerializacaoXml.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <libxml/xmlsave.h>
#include <libxml/xmlschemas.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>

namespace Kestro::PDV::Fiscal {

using namespace XmlLibXml2;

namespace {

constexpr const char* kC14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
constexpr const char* kC14NComentarios = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315#WithComments";
constexpr const char* kExcC14N = "http://www.w3.org/2001/10/xml-exc-c14n#";
constexpr const char* kExcC14NComentarios = "http://www.w3.org/2001/10/xml-exc-c14n#WithComments";
constexpr const char* kEnveloped = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }
// The pointer is valid only while the byte array lives. A temporary passed here lasts until the
// end of the full expression, which is enough for libxml2 calls that copy their argument.
const xmlChar* X(const QByteArray& s) { return reinterpret_cast<const xmlChar*>(s.constData()); }

// Looks at the first 50 bytes, without regard to case, for "encoding" and then "utf-8" after it.
// In a usual declaration they start at positions 20 and 30. A missing declaration or another
// encoding answers false.
bool DeclaradoUtf8(const QByteArray& xml) {
    const QByteArray inicio = xml.left(50).toLower();
    const int enc = inicio.indexOf("encoding");
    return enc >= 0 && inicio.indexOf("utf-8", enc) >= 0;
}

// Cuts the first processing instruction when nothing but white space stands before it, together
// with that white space. Text with no such instruction, with an unclosed one or with content
// before it comes back unchanged.
QByteArray SemDeclaracao(const QByteArray& xml) {
    const int a = xml.indexOf("<?");
    const int b = a < 0 ? -1 : xml.indexOf("?>", a);
    if (a < 0 || b < 0 || !xml.left(a).trimmed().isEmpty()) return xml;
    return xml.mid(b + 2);
}

// Takes a node and its subtree out of the tree: freed, or kept alive for
// the document object that made it (its handles may still point there).
using TRemoverNo = std::function<void(xmlNode*)>;

// Used for trees parsed here, to which no outside handle points. The unlink has to come first,
// since xmlFreeNode leaves the neighbours' pointers as they are.
void LiberarNo(xmlNode* no) {
    xmlUnlinkNode(no);
    xmlFreeNode(no);
}

// Looks at direct children only, so a signature deeper in the tree stays. The next sibling is read
// before the removal because the remover may free the node. A null parent is accepted and does
// nothing.
void RemoverAssinaturas(xmlNode* pai, const TRemoverNo& remover) {
    for (xmlNode* f = pai ? pai->children : nullptr; f;) {
        xmlNode* proximo = f->next;
        if (Corresponde(f, "Signature", kNsXmlDSig)) remover(f);
        f = proximo;
    }
}

// Appends the element as the last child, so the order of the calls is the order of the elements in
// the signature. Text is added as raw content, after the node exists, and empty text adds no text
// node.
xmlNode* NovoFilho(xmlNode* pai, xmlNs* ns, const char* nome, const QByteArray& texto = {}) {
    xmlNode* no = xmlNewDocNode(pai->doc, ns, X(nome), nullptr);
    if (!no) throw EKacDFeException(QStringLiteral("Erro ao selecionar os elementos do XML."));
    if (!texto.isEmpty()) xmlNodeAddContentLen(no, X(texto), int(texto.size()));
    xmlAddChild(pai, no);
    return no;
}

void Algoritmo(xmlNode* no, const char* uri) { xmlNewProp(no, X("Algorithm"), X(uri)); }

// The attributes the caller writes inside a start tag (IdSignature,
// IdSignatureValue: ` Id="..."`) copied onto the element.
void AtributosDoTexto(xmlNode* no, const QString& texto) {
    // Blank text leaves the element as it is. Otherwise the text is wrapped in a throwaway element
    // so that the parser splits names from values and resolves entities; text that does not parse
    // throws.
    if (texto.trimmed().isEmpty()) return;
    QString erro;
    Documento d = LerSeguro("<a " + texto.toUtf8() + "/>", erro);
    if (!d) throw EKacDFeException(erro);
    // Namespace declarations are not in this list, as libxml2 keeps them apart, so only plain
    // attributes are copied. An attribute already on the element is replaced.
    for (xmlAttr* a = xmlDocGetRootElement(d.get())->properties; a; a = a->next) {
        xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNode*>(a));
        xmlSetProp(no, a->name, v);
        xmlFree(v);
    }
}

void PreencherAssinatura(TDFeSSL& ssl, xmlNode* assinatura, xmlNs* ns, const QByteArray& id,
                         const QByteArray& digest, const QString& idSignatureValue);

// The enveloped signature, appended to alvo with its digest; the
// signature value and the certificate follow once SignedInfo is canonical.
// A failure takes the unfinished signature out again.
void InserirAssinatura(TDFeSSL& ssl, xmlNode* alvo, const QByteArray& id, const QByteArray& digest,
                       const QString& idSignature, const QString& idSignatureValue, const TRemoverNo& remover) {
    xmlNode* assinatura = xmlNewDocNode(alvo->doc, nullptr, X("Signature"), nullptr);
    if (!assinatura) throw EKacDFeException(QStringLiteral("Nenhum elemento encontrado"));
    // The null prefix makes this the default namespace of the signature. The children are created
    // with this same xmlNs and need no declaration of their own.
    xmlNs* ns = xmlNewNs(assinatura, X(kNsXmlDSig), nullptr);
    xmlSetNs(assinatura, ns);
    try {
        AtributosDoTexto(assinatura, idSignature);
    } catch (...) {
        // Not yet attached to the tree, so it is freed directly. Once it has been added, a failure
        // goes through the remover, which knows whether nodes must be kept alive.
        xmlFreeNode(assinatura);
        throw;
    }
    // Attached before it is filled in, because SignedInfo is canonicalised where it stands in the
    // document and inclusive canonicalisation takes in the namespaces of its ancestors.
    xmlAddChild(alvo, assinatura);
    try {
        PreencherAssinatura(ssl, assinatura, ns, id, digest, idSignatureValue);
    } catch (...) {
        remover(assinatura);
        throw;
    }
}

void PreencherAssinatura(TDFeSSL& ssl, xmlNode* assinatura, xmlNs* ns, const QByteArray& id,
                         const QByteArray& digest, const QString& idSignatureValue) {
    const char* c14n = ssl.SSLC14NMode == TSSLC14NMode::cmC14N_EXCLUSIVE ? kExcC14N : kC14N;
    const char* metodo = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
    const char* digestMetodo = "http://www.w3.org/2000/09/xmldsig#sha1";
    if (ssl.SSLDgst == TSSLDgst::dgstSHA256) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
        digestMetodo = "http://www.w3.org/2001/04/xmlenc#sha256";
    } else if (ssl.SSLDgst == TSSLDgst::dgstSHA512) {
        metodo = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
        digestMetodo = "http://www.w3.org/2001/04/xmlenc#sha512";
    }

    xmlNode* signedInfo = NovoFilho(assinatura, ns, "SignedInfo");
    Algoritmo(NovoFilho(signedInfo, ns, "CanonicalizationMethod"), c14n);
    Algoritmo(NovoFilho(signedInfo, ns, "SignatureMethod"), metodo);
    xmlNode* referencia = NovoFilho(signedInfo, ns, "Reference");
    // An identifier of "NFe35" gives "#NFe35". With no identifier the URI is empty, which in
    // XMLDSig means the whole document.
    xmlNewProp(referencia, X("URI"), X(id.isEmpty() ? QByteArray() : "#" + id));
    xmlNode* transformacoes = NovoFilho(referencia, ns, "Transforms");
    Algoritmo(NovoFilho(transformacoes, ns, "Transform"), kEnveloped);
    Algoritmo(NovoFilho(transformacoes, ns, "Transform"), c14n);
    Algoritmo(NovoFilho(referencia, ns, "DigestMethod"), digestMetodo);
    // SignedInfo must be complete, digest included, before the next step: any later change to it
    // would make the signature value wrong.
    NovoFilho(referencia, ns, "DigestValue", digest);

    // The same test that chose the CanonicalizationMethod address, so SignedInfo is canonicalised
    // in the way it declares.
    const bool exclusivo = ssl.SSLC14NMode == TSSLC14NMode::cmC14N_EXCLUSIVE;
    QByteArray valorAssinatura;
    // The signature is computed inside the callback, from the buffer passed to it, and only the
    // Base64 result is kept. The last argument of CalcHash is true here to sign, and false in
    // AssinarArvore for a plain digest.
    if (!CanonizarEm(assinatura->doc, signedInfo, exclusivo, false, nullptr, [&](const QByteArray& si) {
            valorAssinatura = ssl.CalcHash(si, ssl.SSLDgst, TSSLHashOutput::outBase64, true);
        }))
        throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    // SignatureValue and KeyInfo are siblings of SignedInfo, not part of it, so adding them now
    // does not alter the bytes just signed.
    xmlNode* valor = NovoFilho(assinatura, ns, "SignatureValue", valorAssinatura);
    AtributosDoTexto(valor, idSignatureValue);
    // The innermost call runs first: KeyInfo is created, X509Data inside it and X509Certificate
    // inside that.
    NovoFilho(NovoFilho(NovoFilho(assinatura, ns, "KeyInfo"), ns, "X509Data"), ns, "X509Certificate",
              ssl.DadosCertificado().DERBase64.toLatin1());
}

// Signs the tree in place: line breaks out of every text, any former
// signature of the target removed, the new one the last child of docElement.
// A missing element or certificate fails before anything changes.
void AssinarArvore(TDFeSSL& ssl, xmlDoc* doc, const QString& docElement, const QString& infElement,
                   const QString& idSignature, const QString& idAttr, const QString& idSignatureValue,
                   const TRemoverNo& remover) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) throw EKacDFeException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    // A blank docElement puts the signature in the root element. A name that is not found is an
    // error and does not fall back to the root.
    xmlNode* alvo = docElement.trimmed().isEmpty() ? raiz : Localizar(raiz, NomeLocal(docElement));
    if (!alvo) throw EKacDFeException(QStringLiteral("Nenhum elemento encontrado"));
    xmlNode* assinado = nullptr;
    if (!NomeLocal(infElement).isEmpty()) {
        // The signed element of the target first (an nfeProc may carry others).
        assinado = Localizar(alvo, NomeLocal(infElement));
        // The signed element may stand outside the target, in which case the whole document is
        // searched.
        if (!assinado) assinado = Localizar(raiz, NomeLocal(infElement));
        if (!assinado) throw EKacDFeException(QStringLiteral("Erro: Falha ao localizar o nó de Assinatura"));
    }
    const QByteArray atributoId = idAttr.trimmed().isEmpty() ? QByteArray("Id") : idAttr.trimmed().toUtf8();
    // Empty both when no infElement was given and when the element lacks the attribute; the two
    // cases then take the same path, with the digest over the whole document.
    const QByteArray id = assinado ? Atributo(assinado, atributoId) : QByteArray();
    // A certificate that cannot be loaded fails before the tree changes.
    ssl.CarregarCertificadoSeNecessario();

    // Must come before the digest. AssinarTextoLido strips line breaks from the text it returns,
    // so a digest taken with them still in the content would not match that text.
    RemoverQuebrasLinha(reinterpret_cast<xmlNode*>(doc));
    // Old signatures go before the digest is taken, so that it covers the content without a
    // signature, as the enveloped transform prescribes. This also makes signing the same target
    // twice replace the signature instead of adding another.
    RemoverAssinaturas(alvo, remover);
    // When the signed element has another parent than the target, a former signature may stand
    // beside it there.
    if (assinado && assinado->parent != alvo) RemoverAssinaturas(assinado->parent, remover);

    // Without an identifier the whole document is signed, always inclusively.
    const bool exclusivo = ssl.SSLC14NMode == TSSLC14NMode::cmC14N_EXCLUSIVE;
    // The digest is taken from libxml2's own buffer: the canonical text is
    // never copied.
    QByteArray digest;
    const auto resumir = [&](const QByteArray& canonico) {
        digest = ssl.CalcHash(canonico, ssl.SSLDgst, TSSLHashOutput::outBase64, false);
    };
    // A null node stands for the whole document. The digest is taken here, before
    // InserirAssinatura, while the new signature is not in the tree yet.
    const bool canonizado = id.isEmpty() ? CanonizarEm(doc, nullptr, false, false, nullptr, resumir)
                                         : CanonizarEm(doc, assinado, exclusivo, false, nullptr, resumir);
    if (!canonizado)
        throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    InserirAssinatura(ssl, alvo, id, digest, idSignature, idSignatureValue, remover);
}

TSSLDgst DigestDoAlgoritmo(const QByteArray& alg) {
    if (alg == "http://www.w3.org/2000/09/xmldsig#sha1") return TSSLDgst::dgstSHA1;
    if (alg == "http://www.w3.org/2001/04/xmlenc#sha256") return TSSLDgst::dgstSHA256;
    if (alg == "http://www.w3.org/2001/04/xmlenc#sha512") return TSSLDgst::dgstSHA512;
    // An unknown algorithm throws instead of answering false, so verification can end in an
    // exception as well as in a message.
    throw EKacDFeException(QStringLiteral("Digest Algorithm, \"%1\" não suportado").arg(QString::fromUtf8(alg)));
}

// Canonicalisation named by an Algorithm; false for one that is not.
bool ModoC14N(const QByteArray& alg, bool& exclusivo, bool& comentarios) {
    if (alg == kC14N || alg == kC14NComentarios || alg == kExcC14N || alg == kExcC14NComentarios) {
        // The plain exclusive address is a prefix of its own WithComments form, so one test covers
        // both: that longer form sets both flags to true. For an algorithm outside the four, the
        // outputs keep their former values.
        exclusivo = alg.startsWith(kExcC14N);
        comentarios = alg.endsWith("#WithComments");
        return true;
    }
    return false;
}

// The element a signed document type carries its signed element in; empty
// for a type this table does not know.
QByteArray PaiDoAssinado(const QByteArray& assinado) {
    static const std::map<QByteArray, QByteArray> pais{
        {"infNFe", "NFe"}, {"infEvento", "evento"}, {"infInut", "inutNFe"}, {"infCanc", "cancNFe"}};
    const auto it = pais.find(assinado);
    // For example, infEvento gives evento. An empty answer makes LocalizarAssinado require that
    // the signed element be the only one of its name in the document.
    return it == pais.end() ? QByteArray() : it->second;
}

// Direct children only, in document order, whatever their namespace. A null parent gives an empty
// list, so callers can report a missing parent and a missing child in the same way.
std::vector<xmlNode*> FilhosComNome(xmlNode* pai, const QByteArray& nomeLocal) {
    std::vector<xmlNode*> r;
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Corresponde(f, nomeLocal, nullptr)) r.push_back(f);
    return r;
}

// Elements other than `exceto` holding an identifier attribute (name
// compared without case) of that value.
bool IdRepetido(xmlNode* inicio, xmlNode* exceto, const QByteArray& atributoId, const QByteArray& id) {
    // The loop covers the siblings and the recursion their descendants, so a call with the root
    // visits every element.
    for (xmlNode* n = inicio; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE) continue;
        // Only the attributes of the excepted element are skipped; its descendants are still
        // searched, so a child that repeats the identifier is found.
        if (n != exceto)
            for (xmlAttr* a = n->properties; a; a = a->next)
                if (qstricmp(reinterpret_cast<const char*>(a->name), atributoId.constData()) == 0 &&
                    Atributo(n, reinterpret_cast<const char*>(a->name)) == id)
                    return true;
        if (IdRepetido(n->children, exceto, atributoId, id)) return true;
    }
    return false;
}

// Exactly one signature, of XMLDSig, among those found.
bool UmaSoAssinatura(const std::vector<xmlNode*>& assinaturas, QString& msgErro) {
    // LocalizarAssinado collects by name in any namespace, so a foreign Signature counts too. If
    // it comes first, the answer is that no signature was found; if it follows the real one, the
    // answer is that there are 2.
    if (assinaturas.empty() || !Corresponde(assinaturas.front(), "Signature", kNsXmlDSig)) {
        msgErro = QStringLiteral("Erro: Falha ao localizar o nó de Assinatura");
        return false;
    }
    if (assinaturas.size() > 1) {
        msgErro = QStringLiteral("Erro: o documento contém %1 assinaturas; é esperada uma só").arg(assinaturas.size());
        return false;
    }
    return true;
}

// The nodes belong to the document's tree and are not freed through this struct. For a signature
// over the whole document Assinado and Id stay empty, and VerificarArvore then expects an empty
// URI.
struct TElementoAssinado {
    xmlNode* Assinado = nullptr;
    xmlNode* Assinatura = nullptr;
    QByteArray Id;
};

// The very element a reader of the document type reads, and its signature:
// `pai` is the root or the root's only child of that name (an authorised
// form such as nfeProc wraps it); it holds exactly one `assinado` (in any
// namespace) and, after it, exactly one Signature, of XMLDSig; the
// Reference points at that element's identifier and no other element of
// the document carries the same. Without `pai` the signed element must be
// the only one of its name in the document.
bool LocalizarAssinado(xmlNode* raiz, const QByteArray& pai, const QByteArray& assinado, const QByteArray& atributoId,
                       TElementoAssinado& r, QString& msgErro) {
    const QString nomeAssinado = QString::fromUtf8(assinado);
    xmlNode* noPai = nullptr;
    if (pai.isEmpty()) {
        std::vector<xmlNode*> todos;
        LocalizarTodos(raiz, assinado, nullptr, todos);
        if (todos.size() > 1) {
            msgErro = QStringLiteral("Erro: o documento contém %1 elementos \"%2\"; é esperado um só")
                          .arg(todos.size())
                          .arg(nomeAssinado);
            return false;
        }
        // With nothing found the parent stays null, and the search for children below reports the
        // missing element.
        noPai = todos.empty() ? nullptr : todos.front()->parent;
    } else if (Corresponde(raiz, pai, nullptr)) {
        // The root is the parent itself, as in a bare NFe. Otherwise the parent has to be a direct
        // child of the root, as when nfeProc wraps it; one nested deeper is not accepted.
        noPai = raiz;
    } else {
        const auto candidatos = FilhosComNome(raiz, pai);
        if (candidatos.size() > 1) {
            msgErro = QStringLiteral("Erro: o documento contém %1 elementos \"%2\"; é esperado um só")
                          .arg(candidatos.size())
                          .arg(QString::fromUtf8(pai));
            return false;
        }
        noPai = candidatos.empty() ? nullptr : candidatos.front();
    }
    // Only children of the parent chosen above count. An element of the same name elsewhere can
    // neither take its place nor be mistaken for it.
    const auto assinados = FilhosComNome(noPai, assinado);
    if (assinados.empty()) {
        msgErro = QStringLiteral("Erro: Falha ao localizar o nó \"%1\"").arg(nomeAssinado);
        return false;
    }
    if (assinados.size() > 1) {
        msgErro = QStringLiteral("Erro: o elemento \"%1\" contém %2 elementos \"%3\"; é esperado um só")
                      .arg(QString::fromUtf8(reinterpret_cast<const char*>(noPai->name)))
                      .arg(assinados.size())
                      .arg(nomeAssinado);
        return false;
    }
    r.Assinado = assinados.front();

    const auto assinaturas = FilhosComNome(noPai, "Signature");
    if (!UmaSoAssinatura(assinaturas, msgErro)) return false;
    r.Assinatura = assinaturas.front();
    bool depois = false;
    // Walks the siblings after the signed element and compares node pointers, so other elements
    // may stand between the two, but the signature cannot come first.
    for (xmlNode* n = r.Assinado->next; n && !depois; n = n->next) depois = n == r.Assinatura;
    if (!depois) {
        msgErro = QStringLiteral("Erro: a assinatura deve vir depois do elemento \"%1\"").arg(nomeAssinado);
        return false;
    }
    r.Id = Atributo(r.Assinado, atributoId);
    // Without this, the Reference could name two elements at once, and the one checked might not
    // be the one read. An empty identifier is not compared, since the Reference must then have an
    // empty URI.
    if (!r.Id.isEmpty() && IdRepetido(raiz, r.Assinado, atributoId, r.Id)) {
        msgErro = QStringLiteral("Erro: o identificador \"%1\" aparece em mais de um elemento")
                      .arg(QString::fromUtf8(r.Id));
        return false;
    }
    return true;
}

// Answers true only when three things hold: the Reference points at the element located here, the
// digest of that content matches, and the signature value matches SignedInfo. Each step relies on
// the one before it, so the order matters. Refusals come back as false, while an unsupported
// digest algorithm or a failed canonicalisation of the content throws.
bool VerificarArvore(TDFeSSL& ssl, xmlDoc* doc, QString& msgErro, const QByteArray& pai, const QString& infElement,
                     const QString& idAttr) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    if (!raiz) {
        msgErro = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
        return false;
    }
    const QByteArray atributoId = idAttr.trimmed().isEmpty() ? QByteArray("Id") : idAttr.trimmed().toUtf8();
    const QByteArray nomeAssinado = NomeLocal(infElement);
    TElementoAssinado alvo;
    if (nomeAssinado.isEmpty()) {
        // The whole document signed: its one signature.
        std::vector<xmlNode*> assinaturas;
        LocalizarTodos(raiz, "Signature", kNsXmlDSig, assinaturas);
        if (!UmaSoAssinatura(assinaturas, msgErro)) return false;
        alvo.Assinatura = assinaturas.front();
    } else if (!LocalizarAssinado(raiz, pai, nomeAssinado, atributoId, alvo, msgErro)) {
        return false;
    }
    xmlNode* assinatura = alvo.Assinatura;
    xmlNode* signedInfo = Filho(assinatura, "SignedInfo");
    std::vector<xmlNode*> referencias;
    LocalizarTodos(signedInfo, "Reference", kNsXmlDSig, referencias);
    // With two References just one of them would be checked, so more than one is refused, at any
    // depth inside SignedInfo.
    if (!signedInfo || referencias.size() != 1) {
        msgErro = QStringLiteral("Erro: a assinatura deve ter um SignedInfo com uma única Reference");
        return false;
    }
    xmlNode* referencia = referencias.front();
    const QByteArray uri = Atributo(referencia, "URI");
    // Ties the signature to the element found by structure: an Id of "NFe35" demands exactly
    // "#NFe35", and a missing Id demands an empty URI.
    if (uri != (alvo.Id.isEmpty() ? QByteArray() : "#" + alvo.Id)) {
        msgErro = QStringLiteral("Erro: a referência da assinatura (\"%1\") não é o Id do elemento \"%2\"")
                      .arg(QString::fromUtf8(uri), infElement);
        return false;
    }

    // These defaults stand when no canonicalisation transform is listed: inclusive and without
    // comments. If several are listed, the last one sets both flags.
    bool exclusivo = false, comentarios = false;
    for (xmlNode* t = Filho(Filho(referencia, "Transforms"), "Transform"); t; t = t->next) {
        if (!Corresponde(t, "Transform", kNsXmlDSig)) continue;
        const QByteArray alg = Atributo(t, "Algorithm");
        // The enveloped transform sets no flag, as it is met by handing the signature to Canonizar
        // below. Other transforms are refused, because ignoring one would check different content
        // from what was signed.
        if (alg != kEnveloped && !ModoC14N(alg, exclusivo, comentarios)) {
            msgErro = QStringLiteral("Erro: transformação \"%1\" não suportada").arg(QString::fromUtf8(alg));
            return false;
        }
    }
    const TSSLDgst digest = DigestDoAlgoritmo(Atributo(Filho(referencia, "DigestMethod"), "Algorithm"));
    // An empty URI canonicalises the whole document, otherwise just the signed element. The
    // signature is passed along because it now stands in the tree; when the digest was made, it
    // had not been inserted yet.
    const QByteArray canonico =
        Canonizar(doc, uri.isEmpty() ? nullptr : alvo.Assinado, exclusivo, comentarios, assinatura);
    if (canonico.isEmpty()) throw EKacDFeException(QStringLiteral("Erro ao aplicar transformação C14N"));
    // The comparison is on decoded bytes, so line breaks inside the Base64 text do not matter. A
    // missing or empty value is refused before hashing.
    const QByteArray esperado = QByteArray::fromBase64(Conteudo(Filho(referencia, "DigestValue")).trimmed());
    if (esperado.isEmpty() || !ssl.ValidarHash(canonico, digest, esperado, false)) {
        msgErro = QStringLiteral("DigestValue não confere. Conteúdo de \"%1\" foi alterado").arg(infElement);
        return false;
    }

    const QByteArray certificado = Conteudo(Localizar(assinatura, "X509Certificate", kNsXmlDSig));
    // Has to succeed before the last ValidarHash, which uses the public key of the certificate
    // carried in the signature. The callers hold a TDescarregar that unloads it afterwards.
    if (!ssl.CarregarCertificadoPublico(certificado)) {
        msgErro = QStringLiteral("Erro: certificado da assinatura não pôde ser lido");
        return false;
    }
    bool exclusivoSI = false, comentariosSI = false;
    const QByteArray algSI = Atributo(Filho(signedInfo, "CanonicalizationMethod"), "Algorithm");
    // SignedInfo names its own canonicalisation, which may differ from that of the Reference, so
    // it is read into separate flags.
    if (!ModoC14N(algSI, exclusivoSI, comentariosSI)) {
        msgErro = QStringLiteral("Erro: canonicalização \"%1\" não suportada").arg(QString::fromUtf8(algSI));
        return false;
    }
    // ObterDigestAssinatura takes the text of the tag and not a bare address, so that text is
    // rebuilt here from the tree.
    const QByteArray metodo =
        "SignatureMethod Algorithm=\"" + Atributo(Filho(signedInfo, "SignatureMethod"), "Algorithm") + "\"";
    const TSSLDgst digestAssinatura = TDFeSSLXmlSignClass::ObterDigestAssinatura(metodo);
    const QByteArray si = Canonizar(doc, signedInfo, exclusivoSI, comentariosSI, nullptr);
    const QByteArray valor = QByteArray::fromBase64(Conteudo(Filho(assinatura, "SignatureValue")).trimmed());
    if (si.isEmpty() || valor.isEmpty()) return false;
    return ssl.ValidarHash(si, digestAssinatura, valor, true);
}

// Unloads the certificate on each way out of a verification, exceptions included.
struct TDescarregar {
    TDFeSSL& Ssl;
    ~TDescarregar() { Ssl.DescarregarCertificado(); }
};

// Parsed schemas, per file, reused while neither the file nor any file it
// includes or imports has changed. Their folders are watched, so a
// validation asks the system once whether anything changed instead of
// looking at every file; where a folder cannot be watched, every file of the
// schema is looked at again.
class TCacheSchemas {
public:
    struct TArquivo {
        QString Caminho;
        std::filesystem::file_time_type Modificado;
        std::uintmax_t Tamanho = 0;
    };
    struct TItem {
        xmlSchemaPtr Schema = nullptr;
        // The same schema without the facets the generated checks cover,
        // when the folder holds the files they were generated from.
        xmlSchemaPtr SemPadroes = nullptr;
        const Facetas::TConjuntoGerado* Conjunto = nullptr;
        std::vector<TArquivo> Arquivos;
        // Folder -> its count of changes before the files were read; empty
        // when one of them is not watched.
        std::map<QString, unsigned> Geracoes;
        // Items are shared pointers: one replaced in the cache stays alive until the last
        // validation using it ends, and only then are the schemas freed. xmlSchemaFree accepts
        // null, as when there is no stripped copy.
        ~TItem() {
            xmlSchemaFree(Schema);
            xmlSchemaFree(SemPadroes);
        }
    };

    // Answers the cached item if it is still current, otherwise parses again. Parsing runs outside
    // the lock, so a slow schema does not hold up others; two threads that miss together may both
    // parse, and the later one replaces the entry. A failed parse is not stored, so the next call
    // tries again.
    std::shared_ptr<TItem> Obter(const QString& endereco, const QString& arquivo, QString& msgErro) {
        const QString chave = QFileInfo(arquivo).absoluteFilePath();
        std::map<QString, unsigned> antes;
        {
            std::lock_guard trava(FTrava);
            FVigia.Atualizar();
            auto it = FItens.find(chave);
            if (it != FItens.end() && Inalterado(*it->second)) return it->second;
            // The count is taken before reading. If it is 3 here and a file is saved during the
            // parse, the watcher later reports 4, the item no longer matches and the next call
            // reads again.
            antes = Geracoes({QFileInfo(chave).absolutePath()});
        }
        for (;;) {
            TColetorErros coletor;
            TRegistroArquivos registro;
            const QByteArray caminho = QFile::encodeName(endereco);
            xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(caminho.constData());
            if (!pctxt) {
                msgErro = coletor.Anexar(
                    QStringLiteral("Error: não foi possivel criar um contexto de validação para o Schema"));
                return nullptr;
            }
            xmlSchemaSetParserStructuredErrors(
                pctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar), &coletor);
            xmlSchemaPtr schema = xmlSchemaParse(pctxt);
            xmlSchemaFreeParserCtxt(pctxt);
            if (!schema) {
                msgErro = coletor.Anexar(QStringLiteral("Erro: Schema inválido"));
                return nullptr;
            }
            auto item = std::make_shared<TItem>();
            item->Schema = schema;
            std::vector<QString> arquivos = registro.Arquivos();
            // After the files of the full schema are taken: the copy's own
            // files are not the folder's.
            CarregarSemPadroes(*item, arquivo);
            arquivos.insert(arquivos.begin(), arquivo);
            for (const QString& a : arquivos)
                item->Arquivos.push_back(Estado(a));
            std::set<QString> pastas;
            for (const QString& a : arquivos)
                pastas.insert(QFileInfo(a).absolutePath());

            std::lock_guard trava(FTrava);
            FVigia.Atualizar();
            const bool vigiadas = !antes.empty();
            // Only the main file's folder is known before the first parse. If the schema imports
            // from a second folder, that folder has no earlier count, and one more pass is made
            // with both counted from the start.
            const bool todasAntes =
                std::all_of(pastas.begin(), pastas.end(), [&](const QString& p) { return antes.count(p) > 0; });
            if (vigiadas && !todasAntes) {
                // A folder seen only now may have changed while it was read:
                // read again with every folder watched from the start.
                antes = Geracoes(pastas);
                // The item of this pass is dropped here and its destructor frees the schemas. If
                // some folder cannot be watched, the loop does not repeat and the item is kept
                // without counts.
                if (!antes.empty())
                    continue;
            }
            // Otherwise Geracoes stays empty, which makes Inalterado compare the date and size of
            // each file.
            if (vigiadas && todasAntes) {
                for (const QString& p : pastas)
                    item->Geracoes[p] = antes[p];
            }
            FItens[chave] = item;
            return item;
        }
    }

private:
    // The stripped copy is parsed from a private folder of its own; its
    // messages are never shown (a refusal goes to the full schema).
    static void CarregarSemPadroes(TItem& item, const QString& arquivo) {
        // Each early return below leaves SemPadroes and Conjunto null, and validation then uses
        // just the full schema. Failing here is therefore not an error for the caller.
        const Facetas::TSemPadroes sp = Facetas::SemPadroesDaPasta(arquivo);
        if (!sp.Conjunto)
            return;
        QTemporaryDir pasta;
        if (!pasta.isValid())
            return;
        for (const auto& [nome, bytes] : sp.Arquivos) {
            QFile f(pasta.filePath(QString::fromUtf8(nome)));
            // A short write counts as a failure too. The file is closed at the end of each turn,
            // so its bytes are on disk before the parser opens it.
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
                return;
        }
        const QByteArray raiz = QFile::encodeName(pasta.filePath(QString::fromUtf8(sp.Conjunto->Raiz)));
        xmlSchemaParserCtxtPtr pctxt = xmlSchemaNewParserCtxt(raiz.constData());
        if (!pctxt)
            return;
        TColetorErros descartados;
        xmlSchemaSetParserStructuredErrors(pctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar),
                                           &descartados);
        // The parsed schema lives in memory, so the temporary folder can be deleted when this
        // method returns.
        item.SemPadroes = xmlSchemaParse(pctxt);
        xmlSchemaFreeParserCtxt(pctxt);
        // Conjunto is set only together with the stripped schema. ValidarArvoreSchema tests
        // Conjunto alone and relies on this.
        if (item.SemPadroes)
            item.Conjunto = sp.Conjunto;
    }

    // Uses error codes, so a file that has gone does not throw. It gets a placeholder date and
    // size 0, which differ from what was recorded while it existed.
    static TArquivo Estado(const QString& caminho) {
        TArquivo a{caminho, {}, 0};
        std::error_code erro;
        const std::filesystem::path p(QFile::encodeName(caminho).toStdString());
        a.Modificado = std::filesystem::last_write_time(p, erro);
        a.Tamanho = erro ? 0 : std::filesystem::file_size(p, erro);
        return a;
    }

    // The folders watched and their counts now; empty if one cannot be.
    std::map<QString, unsigned> Geracoes(const std::set<QString>& pastas) {
        std::map<QString, unsigned> r;
        for (const QString& p : pastas) {
            // One folder that cannot be watched discards the counts of the others, because a
            // partial map would miss changes there. Callers hold FTrava.
            if (!FVigia.Vigiar(p))
                return {};
            r[p] = FVigia.Geracao(p).value_or(0);
        }
        return r;
    }

    bool Inalterado(const TItem& item) const {
        if (!item.Geracoes.empty()) {
            // Geracao answers an optional, so a folder that is no longer watched compares as
            // different and forces a new read.
            return std::all_of(item.Geracoes.begin(), item.Geracoes.end(),
                               [&](const auto& g) { return FVigia.Geracao(g.first) == g.second; });
        }
        for (const TArquivo& a : item.Arquivos) {
            const TArquivo atual = Estado(a.Caminho);
            if (atual.Modificado != a.Modificado || atual.Tamanho != a.Tamanho) return false;
        }
        return true;
    }

    std::mutex FTrava;
    TVigiaPastas FVigia;
    std::map<QString, std::shared_ptr<TItem>> FItens;
};

TCacheSchemas& CacheSchemas() {
    // Built on first use, which the language makes thread-safe for a local static, and shared by
    // the validations of the whole process.
    static TCacheSchemas cache;
    return cache;
}

// Whether the stripped schema and the generated checks accept the document;
// nothing of it is reported.
bool AceitoSemPadroes(xmlDoc* doc, const TCacheSchemas::TItem& schema) {
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema.SemPadroes);
    if (!vctxt)
        return false;
    TColetorErros descartados;
    xmlSchemaSetValidStructuredErrors(vctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar),
                                      &descartados);
    const int rc = xmlSchemaValidateDoc(vctxt, doc);
    xmlSchemaFreeValidCtxt(vctxt);
    // A positive result means schema errors and a negative one an internal failure; both answer
    // false. That is not yet a refusal, since the caller goes on to the full schema. The generated
    // checks run only when the stripped schema has accepted the document.
    return rc == 0 && Facetas::Conferir(*schema.Conjunto, doc);
}

} // namespace

// Tries the stripped schema with the generated checks first and trusts only a yes from them.
// Anything else goes to the full schema, which gives the final answer and the messages. A
// requested relatorio tells whether the quick path existed and whether it accepted.
bool ValidarArvoreSchema(xmlDoc* doc, const QString& arqSchema, QString& msgErro, TRoteiroValidacao roteiro,
                         TRelatorioValidacao* relatorio) {
    QString endereco = arqSchema;
    endereco.replace(u'\\', u'/');
    // A network path starts with two slashes once its backslashes are turned, and gets a file
    // prefix so that libxml2 takes it as an address. The original path, not this one, is the base
    // of the cache key.
    if (endereco.startsWith(QStringLiteral("//"))) endereco.prepend(QStringLiteral("file:///"));
    auto schema = CacheSchemas().Obter(endereco, arqSchema, msgErro);
    if (!schema) return false;
    if (relatorio)
        *relatorio = {schema->Conjunto != nullptr, false};
    if (schema->Conjunto && roteiro == TRoteiroValidacao::Automatico && AceitoSemPadroes(doc, *schema)) {
        if (relatorio)
            relatorio->RapidoAceitou = true;
        return true;
    }
    // Lives until the end of the function, since the validation context keeps a pointer to it
    // while the document is checked.
    TColetorErros coletor;
    xmlSchemaValidCtxtPtr vctxt = xmlSchemaNewValidCtxt(schema->Schema);
    if (!vctxt) {
        msgErro = coletor.Anexar(QStringLiteral("Erro: Não foi possivel criar um contexto para o Schema"));
        return false;
    }
    xmlSchemaSetValidStructuredErrors(vctxt, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar), &coletor);
    const int rc = xmlSchemaValidateDoc(vctxt, doc);
    xmlSchemaFreeValidCtxt(vctxt);
    if (rc == 0) return true;
    // An internal failure may leave no message collected; the generic text makes sure that a
    // refusal here is explained.
    msgErro = coletor.Vazio() ? QStringLiteral("Erro indefinido, ao validar o Documento com o Schema") : coletor.Anexar({});
    return false;
}

namespace {

bool ValidarArvore(xmlDoc* doc, const QString& arqSchema, QString& msgErro) {
    return ValidarArvoreSchema(doc, arqSchema, msgErro);
}

// The tree still belongs to the document object: callers must not free it, and what AssinarArvore
// changes in it shows in that object. An absent or empty tree throws.
xmlDoc* Arvore(const Xml::TKacXmlDocument& documento) {
    xmlDoc* doc = documento.NativeHandle();
    if (!doc || !xmlDocGetRootElement(doc)) throw EKacDFeException(QStringLiteral("Erro: Falha ao localizar o nó Raiz"));
    return doc;
}

} // namespace

TDFeSSLXmlSignLibXml2::TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL) : TDFeSSLXmlSignClass(dfeSSL) { Inicializar(); }

namespace {

// Signs the text; with a schema the signed tree is then validated too.
QByteArray AssinarTextoLido(TDFeSSL& ssl, const QByteArray& conteudoXML, const QString& docElement,
                            const QString& infElement, const QString& idSignature, const QString& idAttr,
                            const QString& idSignatureValue, const QString* arqSchema, bool* valido, QString* msgErro) {
    // Parsed as given: a line break may be the only separator inside a tag.
    const bool utf8 = DeclaradoUtf8(conteudoXML);
    // Text that does not declare UTF-8 gets a declaration in place of its own, so the parser reads
    // the bytes as UTF-8 whatever was declared. It is taken off again below, so the result carries
    // a declaration only if the input declared UTF-8.
    const QByteArray texto =
        utf8 ? conteudoXML : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + SemDeclaracao(conteudoXML);
    QString erro;
    Documento doc = LerSeguro(texto, erro);
    if (!doc) throw EKacDFeException(erro);
    AssinarArvore(ssl, doc.get(), docElement, infElement, idSignature, idAttr, idSignatureValue, &LiberarNo);

    // The content holds no line break any more: those left are the
    // serialiser's own, after the declaration and at the end.
    QByteArray saida = Xml::SerializarLibXml2(nullptr, doc.get(), XML_SAVE_NO_EMPTY | XML_SAVE_AS_XML);
    if (!utf8) saida = SemDeclaracao(saida);
    saida.removeIf([](char c) { return c == '\n' || c == '\r'; });
    // The schema is checked on the signed tree, after the text is made. A refusal does not stop
    // the signed text from being returned; it shows in valido and msgErro, which must be given
    // whenever arqSchema is.
    if (arqSchema)
        *valido = ValidarArvore(doc.get(), *arqSchema, *msgErro);
    return saida;
}

} // namespace

// The two unnamed parameters are ignored: the signature is found in the tree, not by a name given
// by the caller.
QByteArray TDFeSSLXmlSignLibXml2::Assinar(const QByteArray& conteudoXML, const QString& docElement,
                                          const QString& infElement, const QString&, const QString&,
                                          const QString& idSignature, const QString& idAttr,
                                          const QString& idSignatureValue) {
    return AssinarTextoLido(FpDFeSSL, conteudoXML, docElement, infElement, idSignature, idAttr, idSignatureValue,
                            nullptr, nullptr, nullptr);
}

// One parse serves both steps. A failure to sign throws and leaves valido untouched, while a
// schema refusal sets it to false and still returns the signed text.
QByteArray TDFeSSLXmlSignLibXml2::AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement,
                                                  const QString& infElement, const QString& arqSchema, bool& valido,
                                                  QString& msgErro) {
    msgErro.clear();
    return AssinarTextoLido(FpDFeSSL, conteudoXML, docElement, infElement, {}, {}, {}, &arqSchema, &valido, &msgErro);
}

bool TDFeSSLXmlSignLibXml2::Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro) {
    // Cleared at the start because the validation writes a message only on failure; text from an
    // earlier call would otherwise remain beside a true answer.
    msgErro.clear();
    Documento doc = LerSeguro(conteudoXML, msgErro);
    if (!doc) return false;
    return ValidarArvore(doc.get(), arqSchema, msgErro);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro,
                                                const QString& infElement, const QString&, const QString&,
                                                const QString&, const QString& idAttr) {
    msgErro.clear();
    TDescarregar descarregar{FpDFeSSL};
    Documento doc = LerSeguro(conteudoXML, msgErro);
    if (!doc) return false;
    // No parent name is given here, so it comes from the table: infNFe is looked for under NFe.
    return VerificarArvore(FpDFeSSL, doc.get(), msgErro, PaiDoAssinado(NomeLocal(infElement)), infElement, idAttr);
}

void TDFeSSLXmlSignLibXml2::AssinarDocumento(Xml::TKacXmlDocument& documento, const QString& docElement,
                                             const QString& infElement, const QString& idSignature,
                                             const QString& idAttr, const QString& idSignatureValue) {
    // Nodes the document made stay alive (its handles may point at them).
    const auto guardar = [](xmlNode* no) {
        // Relies on the node having a parent. That holds in both uses: old signatures are reached
        // as children, and an unfinished one is already attached when it is removed.
        Xml::TKacXmlNode(no->parent).RemoveChild(Xml::TKacXmlNode(no));
    };
    AssinarArvore(FpDFeSSL, Arvore(documento), docElement, infElement, idSignature, idAttr, idSignatureValue,
                  guardar);
}

bool TDFeSSLXmlSignLibXml2::ValidarDocumento(const Xml::TKacXmlDocument& documento, const QString& arqSchema,
                                             QString& msgErro) {
    msgErro.clear();
    return ValidarArvore(Arvore(documento), arqSchema, msgErro);
}

bool TDFeSSLXmlSignLibXml2::VerificarAssinaturaDocumento(const Xml::TKacXmlDocument& documento, QString& msgErro,
                                                         const QString& docElement, const QString& infElement,
                                                         const QString& idAttr) {
    msgErro.clear();
    TDescarregar descarregar{FpDFeSSL};
    // A parent named by the caller wins over the table. With docElement blank, infInut is looked
    // for under inutNFe, and a name outside the table must be unique in the document.
    const QByteArray pai = NomeLocal(docElement).isEmpty() ? PaiDoAssinado(NomeLocal(infElement)) : NomeLocal(docElement);
    return VerificarArvore(FpDFeSSL, Arvore(documento), msgErro, pai, infElement, idAttr);
}

} // namespace Kestro::PDV::Fiscal
