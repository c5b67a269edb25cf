#pragma once
// libxml2 helpers of the signer: a parser that never resolves entities,
// never loads a DTD or anything from the network and refuses a DOCTYPE; an
// error collector; canonicalisation of a subtree; node searches.
#include <QByteArray>
#include <QString>
#include <functional>
#include <libxml/tree.h>
#include <memory>
#include <vector>

namespace Kestro::PDV::Fiscal::XmlLibXml2 {

inline constexpr const char* kNsXmlDSig = "http://www.w3.org/2000/09/xmldsig#";

// Once per process: parser initialised and an entity loader that refuses
// anything but local files (schemas include their siblings).
void Inicializar();

struct FreeDoc { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Documento = std::unique_ptr<xmlDoc, FreeDoc>;

// Errors libxml2 reports while an instance is alive on this thread (nothing
// goes to stderr).
class TColetorErros {
public:
    TColetorErros();
    ~TColetorErros();
    TColetorErros(const TColetorErros&) = delete;
    TColetorErros& operator=(const TColetorErros&) = delete;
    // text + " --> " + code + " - " + message of the first error, or text.
    QString Anexar(const QString& texto) const;
    bool Vazio() const { return FCodigo == 0 && FMensagem.isEmpty(); }
    static void Registrar(void* coletor, const xmlError* erro);

private:
    int FCodigo = 0;
    QString FMensagem;
};

// Parses the bytes safely; on failure returns null and sets erro.
Documento LerSeguro(const QByteArray& xml, QString& erro);

// The local part of a possibly prefixed name.
QByteArray NomeLocal(const QString& nome);
bool Corresponde(const xmlNode* no, const QByteArray& nomeLocal, const char* ns);
// Depth-first, document order, from the node itself.
xmlNode* Localizar(xmlNode* inicio, const QByteArray& nomeLocal, const char* ns = nullptr);
void LocalizarTodos(xmlNode* inicio, const QByteArray& nomeLocal, const char* ns, std::vector<xmlNode*>& saida);
xmlNode* Filho(xmlNode* pai, const char* nomeLocal);
QByteArray Atributo(const xmlNode* no, const QByteArray& nome);
QByteArray Conteudo(const xmlNode* no);

// Canonical bytes of the subtree of no (the whole document when no is
// null), leaving out the subtree of excluir (the enveloped signature).
QByteArray Canonizar(xmlDoc* doc, xmlNode* no, bool exclusivo, bool comentarios, xmlNode* excluir);
// The same bytes handed to usar where libxml2 wrote them, without a copy
// (a digest needs nothing more); the view lives only during the call. False,
// and usar not called, when canonicalisation fails or gives nothing.
bool CanonizarEm(xmlDoc* doc, xmlNode* no, bool exclusivo, bool comentarios, xmlNode* excluir,
                 const std::function<void(const QByteArray&)>& usar);

// Takes every CR and LF out of the text, CDATA, comment and processing
// instruction content under no (the node included; a document node covers
// its top-level nodes too). Attribute values keep theirs: they are written
// as character references, never as line breaks.
void RemoverQuebrasLinha(xmlNode* no);

// While alive, records the local files the entity loader opens on this
// thread (a schema and everything it includes or imports).
class TRegistroArquivos {
public:
    TRegistroArquivos();
    ~TRegistroArquivos();
    TRegistroArquivos(const TRegistroArquivos&) = delete;
    TRegistroArquivos& operator=(const TRegistroArquivos&) = delete;
    // Local paths, in the order opened, without repetitions.
    const std::vector<QString>& Arquivos() const { return FArquivos; }
    void Registrar(const char* url);

private:
    TRegistroArquivos* FAnterior = nullptr;
    std::vector<QString> FArquivos;
};

} // namespace Kestro::PDV::Fiscal::XmlLibXml2
