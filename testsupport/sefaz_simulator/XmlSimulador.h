#pragma once
// libxml2 and xmlsec1 for the simulator: safe parsing, element lookup,
// answers written as text, the published schemas (parsed once each) and
// the XML signature check against the test CA.
#include <QByteArray>
#include <QString>
#include <map>
#include <memory>
#include <vector>

struct _xmlDoc;
struct _xmlNode;
struct _xmlSchema;

namespace Kestro::Teste::Simulador {

struct TLiberarDoc {
    void operator()(_xmlDoc* d) const;
};
using TDoc = std::unique_ptr<_xmlDoc, TLiberarDoc>;

// Parses without entities, DTD or network; a DOCTYPE is refused (null).
TDoc LerXml(const QByteArray& xml);
_xmlNode* Raiz(_xmlDoc* doc);
// Local name check of an element.
bool Eh(const _xmlNode* no, const char* nome);
// The namespace URI of an element (empty when none).
QByteArray Namespace(const _xmlNode* no);
// The first element of that name, depth first, starting with `inicio`.
_xmlNode* Achar(_xmlNode* inicio, const char* nome);
std::vector<_xmlNode*> Filhos(_xmlNode* pai, const char* nome);
_xmlNode* Filho(_xmlNode* pai, const char* nome);
_xmlNode* PrimeiroElemento(_xmlNode* pai);
// Trimmed text of the first element of that name under `inicio` (empty when absent).
QString Texto(_xmlNode* inicio, const char* nome);
QString Atributo(_xmlNode* no, const char* nome);
// The element alone in a document of its own, as the authority stores it.
TDoc Isolar(_xmlNode* no);
QByteArray Serializar(_xmlDoc* doc);

QByteArray Escapar(const QString& s);
// <nome>valor</nome>, the value escaped.
QByteArray Campo(const char* nome, const QString& valor);

// The published schemas of a folder, each parsed on first use.
class TSchemas {
public:
    explicit TSchemas(QString pasta);
    ~TSchemas();
    TSchemas(const TSchemas&) = delete;
    TSchemas& operator=(const TSchemas&) = delete;
    // True when the document validates against the file; false (with the
    // first message) when it does not or the file cannot be read.
    bool Validar(_xmlDoc* doc, const QString& arquivo, QString* erro = nullptr);
    bool Existe(const QString& arquivo) const;

private:
    QString FPasta;
    std::map<QString, _xmlSchema*> FSchemas;
};

// The xmlsec1 keys manager holding the test CA, and the check of one
// signed element (looked up by name) in its own document.
class TVerificadorAssinatura {
public:
    explicit TVerificadorAssinatura(const QString& acPem); // throws std::runtime_error
    ~TVerificadorAssinatura();
    TVerificadorAssinatura(const TVerificadorAssinatura&) = delete;
    TVerificadorAssinatura& operator=(const TVerificadorAssinatura&) = delete;
    bool Valida(_xmlDoc* doc, const char* elementoAssinado);

private:
    void* FChaves = nullptr;
};

} // namespace Kestro::Teste::Simulador
