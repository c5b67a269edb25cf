#include "nfce/xml/KacXmlDocument.h"
#include "nfce/xml/SerializacaoXml.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace Kestro::PDV::Fiscal::Xml {

namespace {

void IniciarLibXml() {
    static std::once_flag iniciado;
    std::call_once(iniciado, [] { xmlInitParser(); });
}

QString Texto(const xmlChar* s) {
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Takes ownership of a string libxml2 allocated.
QString TextoLiberado(xmlChar* s) {
    QString r = Texto(s);
    if (s)
        xmlFree(s);
    return r;
}

const xmlChar* X(const QByteArray& b) { return reinterpret_cast<const xmlChar*>(b.constData()); }

// The UTF-8 form of a text for one libxml2 call: short ASCII texts (element
// names, most field values) are converted on the stack, without a heap copy.
class TUtf8 {
public:
    explicit TUtf8(const QString& s) {
        const qsizetype n = s.size();
        if (n < qsizetype(sizeof FCurto)) {
            const char16_t* c = reinterpret_cast<const char16_t*>(s.constData());
            qsizetype i = 0;
            for (; i < n && c[i] < 0x80; ++i)
                FCurto[i] = char(c[i]);
            if (i == n) {
                FCurto[n] = '\0';
                FDados = FCurto;
                FTamanho = int(n);
                return;
            }
        }
        FLongo = s.toUtf8();
        FDados = FLongo.constData();
        FTamanho = int(FLongo.size());
    }
    TUtf8(const TUtf8&) = delete;
    TUtf8& operator=(const TUtf8&) = delete;
    const xmlChar* X() const { return reinterpret_cast<const xmlChar*>(FDados); }
    int Tamanho() const { return FTamanho; }

private:
    char FCurto[128];
    QByteArray FLongo;
    const char* FDados = nullptr;
    int FTamanho = 0;
};

QString ParteLocal(const QString& nome) {
    const auto i = nome.indexOf(u':');
    return i < 0 ? nome : nome.mid(i + 1);
}

// The element was in a text name "p:local" made without a namespace object.
QString PrefixoLiteral(const QString& nome) {
    const auto i = nome.indexOf(u':');
    return i < 0 ? QString() : nome.left(i);
}

bool EhElemento(const xmlNode* n) { return n && n->type == XML_ELEMENT_NODE; }

QString NomeQualificado(const xmlNode* n) {
    if (!n)
        return {};
    const QString local = Texto(n->name);
    if (n->ns && n->ns->prefix)
        return Texto(n->ns->prefix) + u':' + local;
    return local;
}

// Points every reference of the subtree from one namespace object to another.
void RedirecionarNs(xmlNode* n, xmlNs* de, xmlNs* para) {
    for (; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (n->ns == de)
            n->ns = para;
        for (xmlAttr* a = n->properties; a; a = a->next)
            if (a->ns == de)
                a->ns = para;
        RedirecionarNs(n->children, de, para);
    }
}

// Drops declarations of the node that repeat one in scope at its parent.
void ReconciliarNs(xmlNode* no) {
    xmlNs** elo = &no->nsDef;
    while (*elo) {
        xmlNs* ns = *elo;
        xmlNs* noEscopo = no->parent ? xmlSearchNs(no->doc, no->parent, ns->prefix) : nullptr;
        if (noEscopo && xmlStrEqual(noEscopo->href, ns->href)) {
            *elo = ns->next;
            ns->next = nullptr;
            if (no->ns == ns)
                no->ns = noEscopo;
            for (xmlAttr* a = no->properties; a; a = a->next)
                if (a->ns == ns)
                    a->ns = noEscopo;
            RedirecionarNs(no->children, ns, noEscopo);
            xmlFreeNs(ns);
        } else {
            elo = &ns->next;
        }
    }
}

// Elements of the subtree made without a namespace object are in the
// default namespace in scope once the text is read back: give them that
// one now, so the tree is what its text says (schema validation and
// exclusive canonicalisation look at the objects). An element that
// declares its own default namespace starts a scope of its own, and a
// "p:local" name written as text is left alone.
// Gives one element the default namespace in scope; returns the default
// namespace in scope for its children.
xmlNs* HerdarNsPadraoNo(xmlNode* n, xmlNs* ns) {
    for (xmlNs* d = n->nsDef; d; d = d->next)
        if (!d->prefix)
            ns = (d->href && *d->href) ? d : nullptr;
    if (!n->ns && ns && !xmlStrchr(n->name, ':'))
        n->ns = ns;
    return ns;
}

bool TemFilhoElemento(const xmlNode* n) {
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

void HerdarNsPadrao(xmlNode* raiz, xmlNs* padrao) {
    // Most appends are of one field: no walk to set up.
    if (!TemFilhoElemento(raiz)) {
        HerdarNsPadraoNo(raiz, padrao);
        return;
    }
    struct TNivel {
        xmlNode* No;
        xmlNs* Padrao;
    };
    std::vector<TNivel> pilha{{raiz, padrao}};
    while (!pilha.empty()) {
        auto [n, ns] = pilha.back();
        pilha.pop_back();
        ns = HerdarNsPadraoNo(n, ns);
        for (xmlNode* c = n->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE)
                pilha.push_back({c, ns});
    }
}

// libxml2's limit on one text (XML_MAX_TEXT_LENGTH). The parser enforces it
// only where it joins pieces of a text, so a text it took in one piece can
// be longer: the parsed tree is checked too.
constexpr size_t kTamanhoMaximoTexto = 10000000;

bool TextoAcimaDoLimite(const xmlNode* n) {
    return (n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE) && n->content &&
           size_t(xmlStrlen(n->content)) > kTamanhoMaximoTexto;
}

// Whether any text or attribute value of the tree is beyond the limit.
bool TemTextoAcimaDoLimite(xmlNode* raiz) {
    std::vector<xmlNode*> pendentes{raiz};
    while (!pendentes.empty()) {
        xmlNode* n = pendentes.back();
        pendentes.pop_back();
        for (; n; n = n->next) {
            if (TextoAcimaDoLimite(n))
                return true;
            if (n->type != XML_ELEMENT_NODE)
                continue;
            for (xmlAttr* a = n->properties; a; a = a->next)
                for (const xmlNode* v = a->children; v; v = v->next)
                    if (TextoAcimaDoLimite(v))
                        return true;
            if (n->children)
                pendentes.push_back(n->children);
        }
    }
    return false;
}

struct TEstadoLeitura {
    bool DoctypeRecusado = false;
};

// A DOCTYPE is refused before its internal subset is read, so no entity
// declaration ever reaches the parser.
void RecusarDoctype(void* contexto, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(contexto);
    if (auto* estado = static_cast<TEstadoLeitura*>(ctxt->_private))
        estado->DoctypeRecusado = true;
    xmlStopParser(ctxt);
}

} // namespace

// ---------------------------------------------------------------------------

struct TKacXmlDocument::Impl {
    xmlDoc* FDoc = nullptr;
    // Nodes made or detached here that may end with no parent; freed with the document.
    std::vector<xmlNode*> FSoltos;
    // Element names in this document's dictionary, found again by the
    // address of the C string they were made from (its text compared too).
    struct TNomeGuardado {
        const char* Endereco = nullptr;
        const xmlChar* Nome = nullptr;
    };
    std::array<TNomeGuardado, 512> FNomes{};

    Impl() { Novo(); }
    ~Impl() { Liberar(); }

    void Novo() {
        FDoc = xmlNewDoc(BAD_CAST "1.0");
        if (!FDoc)
            throw EKacXmlException(QStringLiteral("Sem memória para criar o documento XML."));
        FDoc->_private = this;
        // Element and attribute names held once per document (a parsed
        // document has its parser's dictionary).
        FDoc->dict = xmlDictCreate();
    }

    void Liberar() {
        if (!FDoc)
            return;
        const xmlNode* raiz = xmlDocGetRootElement(FDoc);
        std::vector<xmlNode*> livres;
        for (xmlNode* n : FSoltos)
            if (n->parent == nullptr && n != raiz)
                livres.push_back(n);
        std::sort(livres.begin(), livres.end());
        livres.erase(std::unique(livres.begin(), livres.end()), livres.end());
        for (xmlNode* n : livres)
            xmlFreeNode(n);
        FSoltos.clear();
        FNomes.fill({});
        xmlFreeDoc(FDoc);
        FDoc = nullptr;
    }

    void Ler(const QByteArray& bytes, const char* codificacao, int opcoesExtra);
};

TKacXmlDocument::TKacXmlDocument() {
    IniciarLibXml();
    FImpl = std::make_unique<Impl>();
}

TKacXmlDocument::~TKacXmlDocument() = default;
TKacXmlDocument::TKacXmlDocument(TKacXmlDocument&&) noexcept = default;
TKacXmlDocument& TKacXmlDocument::operator=(TKacXmlDocument&&) noexcept = default;

_xmlDoc* TKacXmlDocument::NativeHandle() const { return FImpl->FDoc; }

TKacXmlNode TKacXmlDocument::CreateElement(const QString& nome, const QString& ns, const QString& prefixo) {
    QString local = nome;
    QString pref = prefixo;
    if (!ns.isEmpty() && pref.isEmpty() && nome.contains(u':')) {
        pref = PrefixoLiteral(nome);
        local = ParteLocal(nome);
    }
    xmlNode* no = xmlNewDocNode(FImpl->FDoc, nullptr, TUtf8(local).X(), nullptr);
    if (!no)
        throw EKacXmlException(QStringLiteral("Não foi possível criar o elemento %1.").arg(nome));
    FImpl->FSoltos.push_back(no);
    if (!ns.isEmpty()) {
        const QByteArray p = pref.toUtf8();
        if (xmlNs* n = xmlNewNs(no, X(ns.toUtf8()), pref.isEmpty() ? nullptr : X(p)))
            xmlSetNs(no, n);
    }
    return TKacXmlNode(no);
}

TKacXmlNode TKacXmlDocument::CreateElementAscii(const char* nome) {
    xmlDoc* doc = FImpl->FDoc;
    xmlNode* no = nullptr;
    if (doc->dict) {
        // The same few hundred names repeat for every item: the dictionary
        // is searched once per name, not once per element.
        auto& e = FImpl->FNomes[(reinterpret_cast<std::uintptr_t>(nome) >> 3) % FImpl->FNomes.size()];
        if (e.Endereco != nome || std::strcmp(reinterpret_cast<const char*>(e.Nome), nome) != 0) {
            e.Nome = xmlDictLookup(doc->dict, BAD_CAST nome, -1);
            e.Endereco = e.Nome ? nome : nullptr;
        }
        if (e.Nome)
            no = xmlNewDocNodeEatName(doc, nullptr, const_cast<xmlChar*>(e.Nome), nullptr);
    } else {
        no = xmlNewDocNode(doc, nullptr, BAD_CAST nome, nullptr);
    }
    if (!no)
        throw EKacXmlException(QStringLiteral("Não foi possível criar o elemento %1.").arg(QLatin1StringView(nome)));
    FImpl->FSoltos.push_back(no);
    return TKacXmlNode(no);
}

TKacXmlNode TKacXmlDocument::Root() const { return TKacXmlNode(xmlDocGetRootElement(FImpl->FDoc)); }

void TKacXmlDocument::SetRoot(TKacXmlNode raiz) {
    xmlNode* no = raiz.NativeHandle();
    if (!no)
        return;
    if (no->doc != FImpl->FDoc)
        throw EKacXmlException(QStringLiteral("O elemento pertence a outro documento XML."));
    if (!EhElemento(no))
        throw EKacXmlException(QStringLiteral("Somente um elemento pode ser a raiz do documento XML."));
    xmlNode* antiga = xmlDocGetRootElement(FImpl->FDoc);
    if (antiga == no)
        return;
    if (no->parent)
        xmlUnlinkNode(no);
    xmlNode* trocada = xmlDocSetRootElement(FImpl->FDoc, no);
    if (trocada)
        FImpl->FSoltos.push_back(trocada);
    ReconciliarNs(no);
}

void TKacXmlDocument::Clear() {
    FImpl->Liberar();
    FImpl->Novo();
}

void TKacXmlDocument::Impl::Ler(const QByteArray& bytes, const char* codificacao, int opcoesExtra) {
    Liberar();
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        Novo();
        throw EKacXmlException(QStringLiteral("Sem memória para ler o XML."));
    }
    TEstadoLeitura estado;
    ctxt->_private = &estado;
    ctxt->sax->internalSubset = RecusarDoctype;
    // No DTD loading, no entity substitution, nothing from the network.
    const int opcoes = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | opcoesExtra;
    xmlDoc* doc = bytes.isEmpty() ? nullptr
                                  : xmlCtxtReadMemory(ctxt, bytes.constData(), int(bytes.size()), nullptr,
                                                      codificacao, opcoes);
    QString erro;
    if (estado.DoctypeRecusado) {
        erro = QStringLiteral("XML com declaração DOCTYPE não é aceito.");
    } else if (!doc) {
        const xmlError* e = xmlCtxtGetLastError(ctxt);
        erro = (e && e->message) ? QString::fromUtf8(e->message).trimmed()
                                 : QStringLiteral("Documento XML vazio ou inválido.");
        // The parser's limits (a text or name beyond 10,000,000 bytes, and so on).
        if (e && e->code == XML_ERR_INTERNAL_ERROR)
            erro = QStringLiteral("O XML excede um limite do leitor de XML (%1).").arg(erro);
    } else if (TemTextoAcimaDoLimite(doc->children)) {
        erro = QStringLiteral("O XML excede um limite do leitor de XML (um texto de mais de %1 bytes).")
                   .arg(kTamanhoMaximoTexto);
    }
    xmlFreeParserCtxt(ctxt);
    if (!erro.isEmpty()) {
        if (doc)
            xmlFreeDoc(doc);
        Novo();
        throw EKacXmlException(erro);
    }
    FDoc = doc;
    doc->_private = this;
}

void TKacXmlDocument::LoadFromXml(const QString& texto) {
    // The caller's text is already decoded: the declaration's encoding is moot.
    FImpl->Ler(texto.toUtf8(), "UTF-8", XML_PARSE_IGNORE_ENC);
}

void TKacXmlDocument::LoadFromXml(const QByteArray& bytes) { FImpl->Ler(bytes, nullptr, 0); }

QByteArray TKacXmlDocument::SaveToBytes(const TKacXmlOpcoesGravacao& opcoes) const {
    int o = XML_SAVE_NO_EMPTY;
    if (opcoes.OmitirDeclaracao)
        o |= XML_SAVE_NO_DECL;
    if (opcoes.Identar)
        o |= XML_SAVE_FORMAT;
    QByteArray r = SerializarLibXml2(nullptr, FImpl->FDoc, o);
    if (!opcoes.Identar) {
        // libxml2 ends the declaration and the document with a line break.
        if (!opcoes.OmitirDeclaracao && r.startsWith("<?xml")) {
            const auto fim = r.indexOf("?>");
            if (fim >= 0 && r.size() > fim + 2 && r.at(fim + 2) == '\n')
                r.remove(fim + 2, 1);
        }
        if (r.endsWith('\n'))
            r.chop(1);
    }
    return r;
}

QString TKacXmlDocument::SaveToXml(const TKacXmlOpcoesGravacao& opcoes) const {
    return QString::fromUtf8(SaveToBytes(opcoes));
}

namespace {
TKacXmlDocument::Impl* ImplDe(xmlDoc* doc) {
    return doc ? static_cast<TKacXmlDocument::Impl*>(doc->_private) : nullptr;
}

// Keeps a node that leaves the tree alive until its document ends.
void GuardarSolto(xmlNode* n) {
    if (auto* impl = ImplDe(n->doc))
        impl->FSoltos.push_back(n);
}
} // namespace

// ---------------------------------------------------------------------------

QString TKacXmlAttribute::Name() const {
    if (!FNativo)
        return {};
    const QString local = Texto(FNativo->name);
    if (FNativo->ns && FNativo->ns->prefix)
        return Texto(FNativo->ns->prefix) + u':' + local;
    return local;
}

QString TKacXmlAttribute::LocalName() const { return FNativo ? ParteLocal(Texto(FNativo->name)) : QString(); }

QString TKacXmlAttribute::Content() const {
    return FNativo ? TextoLiberado(xmlNodeGetContent(reinterpret_cast<xmlNode*>(FNativo))) : QString();
}

// ---------------------------------------------------------------------------

QString TKacXmlNode::Name() const { return NomeQualificado(FNativo); }

QString TKacXmlNode::LocalName() const { return FNativo ? ParteLocal(Texto(FNativo->name)) : QString(); }

QString TKacXmlNode::Prefix() const {
    if (!FNativo)
        return {};
    if (FNativo->ns && FNativo->ns->prefix)
        return Texto(FNativo->ns->prefix);
    return PrefixoLiteral(Texto(FNativo->name));
}

QString TKacXmlNode::NamespaceURI() const {
    return (FNativo && FNativo->ns) ? Texto(FNativo->ns->href) : QString();
}

QString TKacXmlNode::Content() const { return FNativo ? TextoLiberado(xmlNodeGetContent(FNativo)) : QString(); }

namespace {
void RetirarFilhos(xmlNode* no) {
    xmlNode* c = no->children;
    while (c) {
        xmlNode* prox = c->next;
        xmlUnlinkNode(c);
        // Handles may still point into the removed children: keep them alive.
        GuardarSolto(c);
        c = prox;
    }
}
} // namespace

void TKacXmlNode::SetContent(const QString& texto) {
    if (!FNativo)
        return;
    const TUtf8 b(texto);
    SetContentUtf8(reinterpret_cast<const char*>(b.X()), b.Tamanho());
}

void TKacXmlNode::SetContentUtf8(const char* texto, int tamanho) {
    if (!FNativo)
        return;
    RetirarFilhos(FNativo);
    if (tamanho <= 0)
        return;
    xmlNode* t = nullptr;
    if (tamanho < int(2 * sizeof(void*))) {
        // A short text is kept inside the node, in the compact form libxml2's
        // own reader makes (XML_PARSE_COMPACT): one allocation instead of two.
        t = xmlNewDocTextLen(FNativo->doc, nullptr, 0);
        if (t) {
            auto* dentro = reinterpret_cast<xmlChar*>(&t->properties);
            std::memcpy(dentro, texto, std::size_t(tamanho));
            dentro[tamanho] = 0;
            t->content = dentro;
        }
    } else {
        t = xmlNewDocTextLen(FNativo->doc, BAD_CAST texto, tamanho);
    }
    if (t)
        xmlAddChild(FNativo, t);
}

void TKacXmlNode::SetContentCDATA(const QString& texto) {
    if (!FNativo)
        return;
    RetirarFilhos(FNativo);
    const QByteArray b = texto.toUtf8();
    xmlNode* t = xmlNewCDataBlock(FNativo->doc, X(b), int(b.size()));
    if (t)
        xmlAddChild(FNativo, t);
}

TKacXmlAttribute TKacXmlNode::Attribute(const QString& nome) const {
    if (!EhElemento(FNativo))
        return {};
    for (xmlAttr* a = FNativo->properties; a; a = a->next)
        if (TKacXmlAttribute(a).Name() == nome)
            return TKacXmlAttribute(a);
    return {};
}

std::vector<TKacXmlAttribute> TKacXmlNode::Attributes() const {
    std::vector<TKacXmlAttribute> r;
    if (EhElemento(FNativo))
        for (xmlAttr* a = FNativo->properties; a; a = a->next)
            r.emplace_back(a);
    return r;
}

void TKacXmlNode::SetAttribute(const QString& nome, const QString& valor) {
    if (!EhElemento(FNativo))
        return;
    // A namespace declaration given as an attribute becomes a real one.
    if (nome == u"xmlns") {
        SetNamespace(valor);
        return;
    }
    if (nome.startsWith(u"xmlns:")) {
        SetNamespace(valor, nome.mid(6));
        return;
    }
    xmlSetProp(FNativo, TUtf8(nome).X(), TUtf8(valor).X());
}

void TKacXmlNode::SetNamespace(const QString& uri, const QString& prefixo) {
    if (!EhElemento(FNativo))
        return;
    const QByteArray p = prefixo.toUtf8();
    const xmlChar* pref = prefixo.isEmpty() ? nullptr : X(p);
    for (xmlNs* ns = FNativo->nsDef; ns; ns = ns->next) {
        if (xmlStrEqual(ns->prefix, pref)) {
            xmlFree(const_cast<xmlChar*>(ns->href));
            ns->href = xmlStrdup(X(uri.toUtf8()));
            if (!pref)
                FNativo->ns = ns;
            return;
        }
    }
    xmlNs* ns = xmlNewNs(FNativo, X(uri.toUtf8()), pref);
    if (!ns)
        return;
    if (!pref && !FNativo->ns && PrefixoLiteral(Texto(FNativo->name)).isEmpty()) {
        xmlSetNs(FNativo, ns);
    } else if (pref && !FNativo->ns && PrefixoLiteral(Texto(FNativo->name)) == prefixo) {
        // A "p:local" name written as text now gets its namespace object.
        xmlNodeSetName(FNativo, X(ParteLocal(Texto(FNativo->name)).toUtf8()));
        xmlSetNs(FNativo, ns);
    }
}

std::vector<TKacXmlNode> TKacXmlNode::Childrens() const {
    std::vector<TKacXmlNode> r;
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c))
                r.emplace_back(c);
    return r;
}

std::vector<TKacXmlNode> TKacXmlNode::ChildrensWithText() const {
    std::vector<TKacXmlNode> r;
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c) || c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
                r.emplace_back(c);
    return r;
}

bool TKacXmlNode::IsText() const {
    return FNativo && (FNativo->type == XML_TEXT_NODE || FNativo->type == XML_CDATA_SECTION_NODE);
}

TKacXmlNode TKacXmlNode::Find(const QString& nome) const {
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c) && NomeQualificado(c) == nome)
                return TKacXmlNode(c);
    return {};
}

TKacXmlNode TKacXmlNode::FindAnyNs(const QString& nomeLocal) const {
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c) && ParteLocal(Texto(c->name)) == nomeLocal)
                return TKacXmlNode(c);
    return {};
}

std::vector<TKacXmlNode> TKacXmlNode::FindAll(const QString& nome) const {
    std::vector<TKacXmlNode> r;
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c) && NomeQualificado(c) == nome)
                r.emplace_back(c);
    return r;
}

std::vector<TKacXmlNode> TKacXmlNode::FindAllAnyNs(const QString& nomeLocal) const {
    std::vector<TKacXmlNode> r;
    if (FNativo)
        for (xmlNode* c = FNativo->children; c; c = c->next)
            if (EhElemento(c) && ParteLocal(Texto(c->name)) == nomeLocal)
                r.emplace_back(c);
    return r;
}

TKacXmlNode TKacXmlNode::Parent() const {
    return (FNativo && EhElemento(FNativo->parent)) ? TKacXmlNode(FNativo->parent) : TKacXmlNode();
}

TKacXmlNode TKacXmlNode::AppendChild(TKacXmlNode filho) {
    xmlNode* c = filho.NativeHandle();
    if (!FNativo || !c)
        return filho;
    if (c->doc != FNativo->doc)
        throw EKacXmlException(QStringLiteral("O elemento pertence a outro documento XML."));
    if (!EhElemento(c))
        throw EKacXmlException(QStringLiteral("Somente elementos podem ser acrescentados."));
    // Only an element with children can be an ancestor of this one.
    if (c == FNativo)
        throw EKacXmlException(QStringLiteral("Um elemento não pode conter a si mesmo."));
    if (c->children)
        for (xmlNode* a = FNativo->parent; a; a = a->parent)
            if (a == c)
                throw EKacXmlException(QStringLiteral("Um elemento não pode conter a si mesmo."));
    if (c->parent)
        xmlUnlinkNode(c);
    xmlAddChild(FNativo, c);
    ReconciliarNs(c);
    xmlNs* padrao = xmlSearchNs(FNativo->doc, FNativo, nullptr);
    if (padrao && padrao->href && *padrao->href)
        HerdarNsPadrao(c, padrao);
    return filho;
}

void TKacXmlNode::RemoveChild(TKacXmlNode filho) {
    xmlNode* c = filho.NativeHandle();
    if (!FNativo || !c || c->parent != FNativo)
        return;
    xmlUnlinkNode(c);
    GuardarSolto(c);
}

QString TKacXmlNode::OuterXml() const {
    if (!FNativo)
        return {};
    return QString::fromUtf8(SerializarLibXml2(FNativo, FNativo->doc, XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL));
}

QString TKacXmlNode::OuterXmlAutonomo() const {
    if (!FNativo)
        return {};
    // A copy into a document of its own declares, on the copy's root, every
    // namespace it uses from outside.
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(xmlNewDoc(BAD_CAST "1.0"), &xmlFreeDoc);
    xmlNodePtr copia = xmlDocCopyNode(FNativo, doc.get(), 1);
    if (!copia)
        throw EKacXmlException(QStringLiteral("Falha ao copiar o elemento XML"));
    xmlDocSetRootElement(doc.get(), copia);
    return QString::fromUtf8(SerializarLibXml2(copia, doc.get(), XML_SAVE_NO_EMPTY | XML_SAVE_NO_DECL));
}

namespace {
// libxml2 writes into the result itself: no buffer of its own to copy from.
int Acrescentar(void* destino, const char* bytes, int n) {
    try {
        static_cast<QByteArray*>(destino)->append(bytes, n);
        return n;
    } catch (...) {
        return -1;
    }
}

int Fechar(void*) { return 0; }
} // namespace

QByteArray SerializarLibXml2(xmlNode* no, xmlDoc* doc, int opcoes) {
    QByteArray r;
    xmlSaveCtxtPtr ctxt = xmlSaveToIO(&Acrescentar, &Fechar, &r, "UTF-8", opcoes);
    if (!ctxt)
        throw EKacXmlException(QStringLiteral("Não foi possível gravar o XML."));
    if (no)
        xmlSaveTree(ctxt, no);
    else
        xmlSaveDoc(ctxt, doc);
    if (xmlSaveClose(ctxt) < 0)
        throw EKacXmlException(QStringLiteral("Sem memória para gravar o XML."));
    return r;
}

} // namespace Kestro::PDV::Fiscal::Xml
