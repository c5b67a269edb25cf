#pragma once
// Small XML document object model over libxml2, used by the fiscal document
// writers and readers and by the signing code. libxml2 stays behind this
// interface; only NativeHandle() exposes its pointers, for the signer.
//
// Nodes and attributes are light handles into a document: they are valid
// while the document that made them lives and is not reloaded. A default
// constructed handle is "nothing" (IsNull) and every query on it gives an
// empty result. All members run on the caller's thread; one document
// belongs to one thread at a time.
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "nfce/xml/KacExcecao.h"

struct _xmlNode;
struct _xmlAttr;
struct _xmlDoc;

namespace Kestro::PDV::Fiscal::Xml {

class TKacXmlAttribute {
public:
    TKacXmlAttribute() = default;
    explicit TKacXmlAttribute(_xmlAttr* nativo) : FNativo(nativo) {}

    bool IsNull() const { return FNativo == nullptr; }
    explicit operator bool() const { return FNativo != nullptr; }
    // Qualified name as written ("prefix:local" or "local").
    QString Name() const;
    QString LocalName() const;
    // The attribute's value, entities decoded; empty for a null handle.
    QString Content() const;
    _xmlAttr* NativeHandle() const { return FNativo; }

private:
    _xmlAttr* FNativo = nullptr;
};

class TKacXmlNode {
public:
    TKacXmlNode() = default;
    explicit TKacXmlNode(_xmlNode* nativo) : FNativo(nativo) {}

    bool IsNull() const { return FNativo == nullptr; }
    explicit operator bool() const { return FNativo != nullptr; }
    bool operator==(const TKacXmlNode& o) const { return FNativo == o.FNativo; }

    // Qualified name as written, the part after any prefix, the prefix.
    QString Name() const;
    QString LocalName() const;
    QString Prefix() const;
    QString NamespaceURI() const;

    // Whole character content of the element (text and CDATA of every
    // descendant), decoded from UTF-8.
    QString Content() const;
    // Replaces every child by one text node holding the text as given
    // (escaped when written out). An empty text leaves the element empty.
    void SetContent(const QString& texto);
    // The same for a text already in UTF-8 (`tamanho` bytes).
    void SetContentUtf8(const char* texto, int tamanho);
    // Replaces every child by one CDATA section.
    void SetContentCDATA(const QString& texto);

    TKacXmlAttribute Attribute(const QString& nome) const;
    std::vector<TKacXmlAttribute> Attributes() const;
    // Sets (or replaces) an attribute without namespace.
    void SetAttribute(const QString& nome, const QString& valor);
    // Declares a namespace on this element; with an empty prefix it is the
    // default namespace and the element itself is put in it.
    void SetNamespace(const QString& uri, const QString& prefixo = {});

    // Element children in document order (text, comments and CDATA skipped).
    std::vector<TKacXmlNode> Childrens() const;
    // Element, text and CDATA children in document order (comments and
    // processing instructions skipped); Content() of a text child is its text.
    std::vector<TKacXmlNode> ChildrensWithText() const;
    bool IsText() const;
    // First element child whose qualified name equals the name exactly.
    TKacXmlNode Find(const QString& nome) const;
    // First element child whose local name equals the name, in any namespace.
    TKacXmlNode FindAnyNs(const QString& nomeLocal) const;
    std::vector<TKacXmlNode> FindAll(const QString& nome) const;
    std::vector<TKacXmlNode> FindAllAnyNs(const QString& nomeLocal) const;
    TKacXmlNode Parent() const;

    // Appends the node as the last child, moving it when it was attached
    // elsewhere. Namespace declarations that repeat one already in scope
    // are dropped, and elements of the subtree made without a namespace
    // take the default namespace in scope, as the document's text would
    // read back. A null child is ignored. Returns the child.
    TKacXmlNode AppendChild(TKacXmlNode filho);
    // Detaches a child; it stays valid (and its handles) until the document ends.
    void RemoveChild(TKacXmlNode filho);

    // The element and its content as text (UTF-8, no declaration, no
    // indentation, empty elements as start and end tag).
    QString OuterXml() const;
    // The same as a document of its own: namespaces declared on ancestors
    // and used inside are declared on the element itself.
    QString OuterXmlAutonomo() const;

    _xmlNode* NativeHandle() const { return FNativo; }

private:
    _xmlNode* FNativo = nullptr;
};

struct TKacXmlOpcoesGravacao {
    bool OmitirDeclaracao = false;
    bool Identar = false;
};

class TKacXmlDocument {
public:
    TKacXmlDocument();
    ~TKacXmlDocument();
    TKacXmlDocument(const TKacXmlDocument&) = delete;
    TKacXmlDocument& operator=(const TKacXmlDocument&) = delete;
    TKacXmlDocument(TKacXmlDocument&&) noexcept;
    TKacXmlDocument& operator=(TKacXmlDocument&&) noexcept;

    // A new element of this document, attached to nothing. With a namespace
    // it is declared on the element (as default namespace when the prefix is
    // empty). Elements never attached are freed with the document.
    TKacXmlNode CreateElement(const QString& nome, const QString& ns = {},
                              const QString& prefixo = {});

    // CreateElement(nome) for a name of plain ASCII, without namespace, read
    // from the bytes as they are.
    TKacXmlNode CreateElementAscii(const char* nome);

    TKacXmlNode Root() const;
    // Makes the element the document's root; a former root is kept alive
    // (detached) until the document ends.
    void SetRoot(TKacXmlNode raiz);

    // Parses the bytes (encoding from the declaration, UTF-8 without one).
    // Never loads a DTD, an external entity or anything from the network;
    // a DOCTYPE is refused; a text, name or attribute value beyond the
    // parser's default limits (10,000,000 bytes) is refused too. Raises
    // EKacXmlException with the parser's message; the document is then
    // empty. Every handle of the former content becomes invalid.
    void LoadFromXml(const QByteArray& bytes);
    // Same, for text already decoded (taken as UTF-8 whatever the declaration says).
    void LoadFromXml(const QString& texto);
    // Empties the document (handles become invalid).
    void Clear();

    // UTF-8 bytes; no line break after the declaration or at the end unless
    // indenting; empty elements as start and end tag.
    QByteArray SaveToBytes(const TKacXmlOpcoesGravacao& opcoes = {}) const;
    QString SaveToXml(const TKacXmlOpcoesGravacao& opcoes = {}) const;

    // For the signing code only: the libxml2 document.
    _xmlDoc* NativeHandle() const;

    struct Impl; // opaque

private:
    std::unique_ptr<Impl> FImpl;
};

} // namespace Kestro::PDV::Fiscal::Xml
