/*
 * Wraps libxml2 and xmlsec1 in a few helpers: parse bytes into an owned document, find elements by
 * local name, copy one out, write it back as text, and check it against a schema or a signature.
 * The node pointers handed out belong to their document and die with its TDoc. TSchemas keeps each
 * parsed schema for its own lifetime, and TVerificadorAssinatura keeps one keys manager that
 * serves each Valida call.
 */
#include "XmlSimulador.h"

#include <QDir>
#include <QFile>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

#include <stdexcept>

namespace Kestro::Teste::Simulador {

void TLiberarDoc::operator()(_xmlDoc* d) const { xmlFreeDoc(d); }

TDoc LerXml(const QByteArray& xml) {
    TDoc d(xmlReadMemory(xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
    // A DOCTYPE shows as a subset on the parsed document, so it is refused here, after parsing,
    // and not by a parser option.
    if (d && (d->intSubset || d->extSubset)) d.reset();
    if (d && !xmlDocGetRootElement(d.get())) d.reset();
    return d;
}

_xmlNode* Raiz(_xmlDoc* doc) { return doc ? xmlDocGetRootElement(doc) : nullptr; }

// libxml2 keeps the prefix apart from the name, so an element matches whatever its prefix or
// namespace; use Namespace where that matters.
bool Eh(const _xmlNode* n, const char* nome) {
    return n && n->type == XML_ELEMENT_NODE && qstrcmp(reinterpret_cast<const char*>(n->name), nome) == 0;
}

QByteArray Namespace(const _xmlNode* n) {
    return n && n->ns && n->ns->href ? QByteArray(reinterpret_cast<const char*>(n->ns->href)) : QByteArray();
}

// Looks through a whole branch before the next sibling, so a deeply nested match wins over a later
// direct child. Filho is the one that stays at the first level.
_xmlNode* Achar(_xmlNode* inicio, const char* nome) {
    if (!inicio) return nullptr;
    if (Eh(inicio, nome)) return inicio;
    for (xmlNode* f = inicio->children; f; f = f->next)
        if (xmlNode* r = Achar(f, nome)) return r;
    return nullptr;
}

std::vector<_xmlNode*> Filhos(_xmlNode* pai, const char* nome) {
    std::vector<xmlNode*> r;
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Eh(f, nome)) r.push_back(f);
    return r;
}

_xmlNode* Filho(_xmlNode* pai, const char* nome) {
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Eh(f, nome)) return f;
    return nullptr;
}

_xmlNode* PrimeiroElemento(_xmlNode* pai) {
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (f->type == XML_ELEMENT_NODE) return f;
    return nullptr;
}

QString Texto(_xmlNode* inicio, const char* nome) {
    xmlNode* n = Achar(inicio, nome);
    if (!n) return {};
    // The content joins the text of nested elements as well, and comes as a copy that xmlFree has
    // to release.
    xmlChar* v = xmlNodeGetContent(n);
    const QString r = QString::fromUtf8(reinterpret_cast<const char*>(v)).trimmed();
    xmlFree(v);
    return r;
}

QString Atributo(_xmlNode* n, const char* nome) {
    xmlChar* v = n ? xmlGetProp(n, reinterpret_cast<const xmlChar*>(nome)) : nullptr;
    const QString r = v ? QString::fromUtf8(reinterpret_cast<const char*>(v)) : QString();
    xmlFree(v);
    return r;
}

TDoc Isolar(_xmlNode* no) {
    TDoc d(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0")));
    // The 1 asks for a deep copy. Namespaces declared on an ancestor are declared again on the
    // copy, so its names still resolve outside the original document, which stays unchanged.
    xmlNode* copia = xmlDocCopyNode(no, d.get(), 1);
    xmlDocSetRootElement(d.get(), copia);
    return d;
}

QByteArray Serializar(_xmlDoc* d) {
    xmlBufferPtr buf = xmlBufferCreate();
    // Dumps the root without XML declaration or indentation; added white space would change signed
    // content.
    xmlNodeDump(buf, d, xmlDocGetRootElement(d), 0, 0);
    QByteArray r(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    xmlBufferFree(buf);
    return r;
}

// Escapes the ampersand, angle brackets and double quotes but not the apostrophe, which suits
// element text and attributes in double quotes.
QByteArray Escapar(const QString& s) { return s.toHtmlEscaped().toUtf8(); }

QByteArray Campo(const char* nome, const QString& valor) {
    return QByteArray("<") + nome + ">" + Escapar(valor) + "</" + nome + ">";
}

TSchemas::TSchemas(QString pasta) : FPasta(std::move(pasta)) {}

TSchemas::~TSchemas() {
    for (auto& [nome, s] : FSchemas) xmlSchemaFree(s);
}

bool TSchemas::Existe(const QString& arquivo) const { return QFile::exists(QDir(FPasta).filePath(arquivo)); }

// Calls on one TSchemas must not overlap, because a first use changes FSchemas without a lock.
bool TSchemas::Validar(_xmlDoc* doc, const QString& arquivo, QString* erro) {
    auto it = FSchemas.find(arquivo);
    if (it == FSchemas.end()) {
        const QByteArray caminho = QFile::encodeName(QDir(FPasta).filePath(arquivo));
        xmlSchemaParserCtxtPtr p = xmlSchemaNewParserCtxt(caminho.constData());
        xmlSchemaPtr s = p ? xmlSchemaParse(p) : nullptr;
        xmlSchemaFreeParserCtxt(p);
        // A schema that fails to load is stored as null too: it is not tried again, and later
        // calls for it report the same message.
        it = FSchemas.emplace(arquivo, s).first;
    }
    QString mensagem;
    bool ok = false;
    if (xmlSchemaValidCtxtPtr v = it->second ? xmlSchemaNewValidCtxt(it->second) : nullptr) {
        xmlSchemaSetValidStructuredErrors(
            v,
            [](void* u, xmlError* e) {
                auto* m = static_cast<QString*>(u);
                // Only the first message is kept, as the later ones often follow from it.
                if (m->isEmpty() && e && e->message) *m = QString::fromUtf8(e->message).trimmed();
            },
            &mensagem);
        ok = xmlSchemaValidateDoc(v, doc) == 0;
        xmlSchemaFreeValidCtxt(v);
    } else {
        mensagem = QStringLiteral("schema não carregado: ") + arquivo;
    }
    if (erro) *erro = mensagem;
    return ok;
}

TVerificadorAssinatura::TVerificadorAssinatura(const QString& acPem) {
    // This start-up is process-wide and has to come in this order; the destructor releases only
    // the keys manager and leaves the library running.
    if (xmlSecInit() < 0 || xmlSecCryptoAppInit(nullptr) < 0 || xmlSecCryptoInit() < 0)
        throw std::runtime_error("xmlsec não inicializado");
    // A signature that fails is an answer (297), not a message on standard error.
    xmlSecErrorsDefaultCallbackEnableOutput(0);
    xmlSecKeysMngrPtr mngr = xmlSecKeysMngrCreate();
    if (!mngr || xmlSecCryptoAppDefaultKeysMngrInit(mngr) < 0 ||
        xmlSecCryptoAppKeysMngrCertLoad(mngr, QFile::encodeName(acPem).constData(), xmlSecKeyDataFormatPem,
                                        xmlSecKeyDataTypeTrusted) < 0)
        throw std::runtime_error("AC de teste não carregada no xmlsec");
    FChaves = mngr;
}

TVerificadorAssinatura::~TVerificadorAssinatura() { xmlSecKeysMngrDestroy(static_cast<xmlSecKeysMngrPtr>(FChaves)); }

// Both lookups take the first match in the document, so pass one that holds a single signed
// element, such as a result of Isolar.
bool TVerificadorAssinatura::Valida(_xmlDoc* doc, const char* assinado) {
    xmlNode* raiz = xmlDocGetRootElement(doc);
    xmlNode* inf = Achar(raiz, assinado);
    xmlNode* assinatura = xmlSecFindNode(raiz, xmlSecNodeSignature, xmlSecDSigNs);
    if (!inf || !assinatura) return false;
    const xmlChar* ids[] = {reinterpret_cast<const xmlChar*>("Id"), nullptr};
    // Without a DTD libxml2 does not know that Id is an identifier, and the signature's reference
    // to it would not resolve.
    xmlSecAddIDs(doc, inf, ids);
    xmlSecDSigCtxPtr ctx = xmlSecDSigCtxCreate(static_cast<xmlSecKeysMngrPtr>(FChaves));
    // A result of zero or more only means the check ran to its end; the status tells whether the
    // signature matched.
    const bool ok = ctx && xmlSecDSigCtxVerify(ctx, assinatura) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
    xmlSecDSigCtxDestroy(ctx);
    return ok;
}

} // namespace Kestro::Teste::Simulador
