/*
 * Wraps libxml2 for signing and validation: parsing, node searches, canonical bytes and clean-up
 * of line breaks. The first error collector built in the process installs the local-only entity
 * loader, and LerSeguro builds a collector before it parses, so both are in place by then. The
 * loader reports the files it is asked for to the recorder active on the thread. Canonicalisation
 * has two routes to the same bytes: a short one that briefly relinks the document around one
 * subtree, and a general one that tests the visibility of each node.
 */
#include "nfce/sefaz/ssl/internal/XmlLibXml2.h"

#include <libxml/c14n.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

#include <QUrl>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace Kestro::PDV::Fiscal::XmlLibXml2 {

namespace {

xmlExternalEntityLoader gCarregadorPadrao = nullptr;
// The innermost recorder alive on this thread; the loader is a plain C callback and has no other
// way to reach it.
thread_local TRegistroArquivos* tRegistro = nullptr;

// Only local files: no http, ftp or other network resource is ever fetched.
xmlParserInputPtr CarregadorLocal(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    if (url) {
        const QByteArray u = QByteArray(url).toLower();
        const bool remoto = u.contains("://") && !u.startsWith("file://");
        if (!remoto && gCarregadorPadrao) {
            // Recorded before the default loader runs, so a file that then fails to open is listed
            // as well.
            if (tRegistro) tRegistro->Registrar(url);
            return gCarregadorPadrao(url, id, ctxt);
        }
    }
    return nullptr;
}

void Silencioso(void*, const char*, ...) {}

// What Visivel needs for one canonicalisation: a null Raiz shows the whole document, a null
// Excluir hides nothing.
struct TVisibilidade {
    xmlNode* Raiz = nullptr;
    xmlNode* Excluir = nullptr;
};

// A node counts as inside itself. The cost grows with depth, and Visivel pays it for each node it
// is asked about.
bool Dentro(xmlNode* no, xmlNode* ancestral) {
    for (xmlNode* n = no; n; n = n->parent)
        if (n == ancestral) return true;
    return false;
}

// Attributes and namespace declarations are judged by the element that carries them. A namespace
// declaration is an xmlNs, not a full xmlNode, so its parent field must not be followed; libxml2
// passes the element as pai instead.
int Visivel(void* usuario, xmlNodePtr no, xmlNodePtr pai) {
    auto* v = static_cast<TVisibilidade*>(usuario);
    // Namespace nodes come with their element as parent.
    xmlNode* alvo = (no == nullptr || no->type == XML_NAMESPACE_DECL) ? pai : no;
    if (no && no->type == XML_ATTRIBUTE_NODE) alvo = pai;
    if (!alvo) return 0;
    // Exclusion is tested first, so a signature inside the chosen root stays hidden.
    if (v->Excluir && Dentro(alvo, v->Excluir)) return 0;
    return v->Raiz == nullptr || Dentro(alvo, v->Raiz) ? 1 : 0;
}

} // namespace

void Inicializar() {
    static std::once_flag uma;
    std::call_once(uma, [] {
        xmlInitParser();
        // Read before the next line replaces it; otherwise the saved loader would be
        // CarregadorLocal itself, which would then call itself without end.
        gCarregadorPadrao = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(CarregadorLocal);
    });
}

TColetorErros::TColetorErros() {
    Inicializar();
    xmlSetStructuredErrorFunc(this, reinterpret_cast<xmlStructuredErrorFunc>(&TColetorErros::Registrar));
    xmlSetGenericErrorFunc(nullptr, Silencioso);
}

TColetorErros::~TColetorErros() {
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    xmlSetGenericErrorFunc(nullptr, nullptr);
}

void TColetorErros::Registrar(void* coletor, const xmlError* erro) {
    auto* c = static_cast<TColetorErros*>(coletor);
    // The first error is kept and later ones are dropped, as they tend to be consequences of it. A
    // code of 0 does not count as taken, so a later report may still replace it.
    if (!c || !erro || c->FCodigo != 0) return;
    c->FCodigo = erro->code;
    c->FMensagem = QString::fromUtf8(erro->message ? erro->message : "").trimmed();
}

QString TColetorErros::Anexar(const QString& texto) const {
    if (Vazio()) return texto;
    QString r = texto + QStringLiteral(" --> ") + QString::number(FCodigo);
    if (!FMensagem.isEmpty()) r += QStringLiteral(" - ") + FMensagem;
    return r;
}

Documento LerSeguro(const QByteArray& xml, QString& erro) {
    // Built before the parser context, so that the loader and the error handlers are in place when
    // parsing starts.
    TColetorErros coletor;
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\"");
        return nullptr;
    }
    // No entity substitution, no DTD loading or default attributes, no network.
    Documento doc(xmlCtxtReadMemory(ctxt, xml.constData(), int(xml.size()), nullptr, nullptr, XML_PARSE_NONET));
    xmlFreeParserCtxt(ctxt);
    if (!doc) {
        erro = coletor.Anexar(QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\""));
        return nullptr;
    }
    // The parse options do not stop a DOCTYPE from being read; it leaves a subset on the document,
    // and that is what is refused here.
    if (doc->intSubset || doc->extSubset) {
        erro = QStringLiteral("Erro: Falha ao interpretar o XML \"xmlParseDoc\" --> DOCTYPE não é permitido");
        return nullptr;
    }
    if (!xmlDocGetRootElement(doc.get())) {
        erro = QStringLiteral("Erro: Falha ao localizar o nó Raiz");
        return nullptr;
    }
    return doc;
}

// "ds:Signature" gives "Signature", and a name without a colon comes back trimmed.
QByteArray NomeLocal(const QString& nome) {
    const QString t = nome.trimmed();
    const int p = t.indexOf(u':');
    return (p >= 0 ? t.mid(p + 1) : t).toUtf8();
}

// A null ns accepts an element of any namespace or none; otherwise the element needs a namespace
// with exactly that address. Prefixes are not compared.
bool Corresponde(const xmlNode* no, const QByteArray& nomeLocal, const char* ns) {
    if (!no || no->type != XML_ELEMENT_NODE || nomeLocal != reinterpret_cast<const char*>(no->name)) return false;
    if (!ns) return true;
    return no->ns && no->ns->href && qstrcmp(reinterpret_cast<const char*>(no->ns->href), ns) == 0;
}

// The node is tested before its children, so an outer match wins over one nested in it. The
// recursion goes as deep as the tree.
xmlNode* Localizar(xmlNode* inicio, const QByteArray& nomeLocal, const char* ns) {
    if (!inicio) return nullptr;
    if (Corresponde(inicio, nomeLocal, ns)) return inicio;
    for (xmlNode* f = inicio->children; f; f = f->next)
        if (xmlNode* r = Localizar(f, nomeLocal, ns)) return r;
    return nullptr;
}

void LocalizarTodos(xmlNode* inicio, const QByteArray& nomeLocal, const char* ns, std::vector<xmlNode*>& saida) {
    if (!inicio) return;
    if (Corresponde(inicio, nomeLocal, ns)) saida.push_back(inicio);
    for (xmlNode* f = inicio->children; f; f = f->next) LocalizarTodos(f, nomeLocal, ns, saida);
}

// Looks at direct children only, and only at XML signature elements; one of the same name in
// another namespace is passed over.
xmlNode* Filho(xmlNode* pai, const char* nomeLocal) {
    for (xmlNode* f = pai ? pai->children : nullptr; f; f = f->next)
        if (Corresponde(f, nomeLocal, kNsXmlDSig)) return f;
    return nullptr;
}

// Finds attributes without a namespace: asked for "id", it does not see xml:id. An absent
// attribute gives a null array and an empty one a non-null array, both of size 0.
QByteArray Atributo(const xmlNode* no, const QByteArray& nome) {
    if (!no) return {};
    xmlChar* v = xmlGetNoNsProp(no, reinterpret_cast<const xmlChar*>(nome.constData()));
    if (!v) return {};
    QByteArray r(reinterpret_cast<const char*>(v));
    xmlFree(v);
    return r;
}

// Joins the text of all descendants, so for an element with children the result is more than its
// own text.
QByteArray Conteudo(const xmlNode* no) {
    if (!no) return {};
    xmlChar* v = xmlNodeGetContent(no);
    QByteArray r(v ? reinterpret_cast<const char*>(v) : "");
    xmlFree(v);
    return r;
}

namespace {

bool TemQuebra(const xmlChar* s) { return s && std::strpbrk(reinterpret_cast<const char*>(s), "\r\n"); }

// True when the canonical form of the subtree depends on nothing outside it
// but the namespaces in scope, so it can be canonicalised alone (a small
// SignedInfo then costs nothing like the whole document): no xml:*
// attribute on an ancestor (inclusive canonicalisation inherits those), no
// excluded node or entity reference inside, no processing instruction and,
// when comments are kept, no comment (their line feeds follow their place
// in the document).
bool Autonomo(xmlNode* no, bool exclusivo, bool comentarios, xmlNode* excluir) {
    // Exclusive canonicalisation does not inherit xml:* attributes, so ancestors matter to the
    // inclusive form alone.
    if (!exclusivo)
        for (xmlNode* a = no->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
            for (xmlAttr* p = a->properties; p; p = p->next)
                if (p->ns && xmlStrEqual(p->ns->href, XML_XML_NAMESPACE)) return false;
    // Walks the subtree in document order without recursion: down to the first child, then across,
    // then up until a next sibling is found or the climb reaches the start node.
    for (xmlNode* n = no->children; n;) {
        if (n == excluir || n->type == XML_PI_NODE || n->type == XML_ENTITY_REF_NODE ||
            (comentarios && n->type == XML_COMMENT_NODE))
            return false;
        if (n->type == XML_ELEMENT_NODE && n->children) {
            n = n->children;
            continue;
        }
        while (!n->next) {
            n = n->parent;
            if (n == no) return true;
        }
        n = n->next;
    }
    return true;
}

} // namespace

bool CanonizarEm(xmlDoc* doc, xmlNode* no, bool exclusivo, bool comentarios, xmlNode* excluir,
                 const std::function<void(const QByteArray&)>& usar) {
    const std::unique_ptr<xmlOutputBuffer, decltype(&xmlOutputBufferClose)> saida(xmlAllocOutputBuffer(nullptr),
                                                                                  &xmlOutputBufferClose);
    if (!saida)
        return false;
    const int modo = exclusivo ? XML_C14N_EXCLUSIVE_1_0 : XML_C14N_1_0;
    int rc;
    // A null node (the whole document) or a node of another document also takes the general route
    // below.
    if (no && no->type == XML_ELEMENT_NODE && no->doc == doc && Autonomo(no, exclusivo, comentarios, excluir)) {
        // The subtree alone, as the document's only top-level node: no
        // visibility test per node of the whole document. Ancestors stay
        // linked, so the namespaces in scope are rendered as they must be.
        xmlNode* filhos = doc->children;
        // These three links are all that changes. The document is briefly not itself here, so
        // nothing else may read it during the call, even though the result is only bytes.
        xmlNode* ultimo = doc->last;
        xmlNode* proximo = no->next;
        doc->children = doc->last = no;
        // Without this the siblings that follow the node would be written too, as further
        // top-level nodes.
        no->next = nullptr;
        rc = xmlC14NExecute(doc, nullptr, nullptr, modo, nullptr, comentarios ? 1 : 0, saida.get());
        // The links go back before the result is looked at, so a failed canonicalisation leaves
        // the tree whole as well.
        no->next = proximo;
        doc->children = filhos;
        doc->last = ultimo;
    } else {
        TVisibilidade v{no, excluir};
        rc = xmlC14NExecute(doc, &Visivel, &v, modo, nullptr, comentarios ? 1 : 0, saida.get());
    }
    const qsizetype tamanho = rc < 0 ? 0 : qsizetype(xmlOutputBufferGetSize(saida.get()));
    if (tamanho <= 0)
        return false;
    // The view points into the output buffer, which is freed on return, so usar must copy whatever
    // it keeps.
    usar(QByteArray::fromRawData(reinterpret_cast<const char*>(xmlOutputBufferGetContent(saida.get())), tamanho));
    return true;
}

QByteArray Canonizar(xmlDoc* doc, xmlNode* no, bool exclusivo, bool comentarios, xmlNode* excluir) {
    QByteArray r;
    // Built from pointer and size to force a deep copy; assigning c would share the buffer that is
    // about to be freed. When canonicalisation fails the callback does not run and the result
    // stays empty.
    CanonizarEm(doc, no, exclusivo, comentarios, excluir,
                [&](const QByteArray& c) { r = QByteArray(c.constData(), c.size()); });
    return r;
}

void RemoverQuebrasLinha(xmlNode* no) {
    if (!no) return;
    auto limpar = [](xmlNode* n) {
        if ((n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_COMMENT_NODE ||
             n->type == XML_PI_NODE) &&
            TemQuebra(n->content)) {
            // The content is rewritten only when it holds a line break. For these node types it is
            // set as literal text, so an & in it is not read as a reference.
            QByteArray t(reinterpret_cast<const char*>(n->content));
            t.removeIf([](char c) { return c == '\r' || c == '\n'; });
            xmlNodeSetContentLen(n, reinterpret_cast<const xmlChar*>(t.constData()), int(t.size()));
        }
    };
    limpar(no);
    for (xmlNode* n = no->children; n;) {
        limpar(n);
        // Other nodes are not entered: the children of an entity reference belong to its
        // declaration, not to this place in the tree.
        if ((n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE) && n->children) {
            n = n->children;
            continue;
        }
        while (!n->next) {
            n = n->parent;
            if (!n || n == no) return;
        }
        n = n->next;
    }
}

// Recorders form a stack through FAnterior: a nested one takes over the thread and gives it back
// when destroyed. They must therefore end in reverse order, on the thread that built them.
TRegistroArquivos::TRegistroArquivos() : FAnterior(tRegistro) { tRegistro = this; }

TRegistroArquivos::~TRegistroArquivos() { tRegistro = FAnterior; }

void TRegistroArquivos::Registrar(const char* url) {
    const QString u = QString::fromUtf8(url);
    const QString caminho = u.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive) ? QUrl(u).toLocalFile() : u;
    if (!caminho.isEmpty() && std::find(FArquivos.begin(), FArquivos.end(), caminho) == FArquivos.end())
        FArquivos.push_back(caminho);
}

} // namespace Kestro::PDV::Fiscal::XmlLibXml2
