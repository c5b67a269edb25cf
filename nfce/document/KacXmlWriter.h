#pragma once
// Engine under every XML writer of the fiscal documents: turns typed field
// values into elements, formats each by its field type, checks sizes and
// occurrences, and collects alert lines instead of failing.
//
// A concrete writer overrides CreateOptions (its own options class) and
// GerarXml, which creates the root through CreateElement, adds each field
// through AddNode (and AddNodeCNPJCPF, AddNodeCNPJ, GerarSignature) and
// appends every returned element to its parent, skipping a null one.
// A writer and its document belong to one thread at a time.
#include <QString>
#include <QStringList>
#include <QStringView>
#include <memory>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/Signature.h"
#include "nfce/document/ValorCampo.h"
#include "nfce/xml/KacXmlDocument.h"

namespace Kestro::PDV::Fiscal::NFe {

using Xml::TKacXmlDocument;
using Xml::TKacXmlNode;

// The field formats, shared by the document engine and the legacy text
// writer (TGerador). The legacy set is the engine's with tcDatHorCFe
// (YYYYMMDDhhnnss) and tcBoolStr ("true"/"false") added and tcDe7 and
// tcBool written empty; there, a text below the minimum is an alert from
// one character on (from two in the engine).
enum class TFormatosCampo { Documento, Legado };

struct TOpcoesFormatoCampo {
    QChar DecimalChar = u'.';
    bool SuprimirDecimais = false;
    TFormatosCampo Formatos = TFormatosCampo::Documento;
};

// One field's text by its type, whether it counts as empty, and its alerts.
struct TCampoFormatado {
    QString Texto;
    bool Vazio = false;
    // tcEsp not made of digits only: "Conteúdo inválido", recorded before Alerta.
    bool ConteudoInvalido = false;
    // "Nenhum valor informado" or a size alert with the value; empty when none.
    QString Alerta;
    // A decimal type given more decimals than it has: "Numero máximo de casas
    // decimais permitidas <N>", recorded after Alerta; the text is still
    // written rounded. Empty when none.
    QString AlertaDecimais;
};

// Formats one field (min, max and ocorrencias as AddNode takes them).
// Raises EConvertError for a date or time type given a value that is no
// date, and for a Boolean type given a value that is no Boolean.
TCampoFormatado FormatarCampo(TKacTipoCampo tipo, const TKacValor& valor, int min, int max, int ocorrencias,
                              const TOpcoesFormatoCampo& opcoes);

class TKacXmlWriterOptions {
public:
    virtual ~TKacXmlWriterOptions() = default;

    QChar DecimalChar = u'.';
    bool SomenteValidar = false;
    bool RetirarEspacos = true;
    bool RetirarAcentos = true;
    bool IdentarXML = false;
    bool SuprimirDecimais = false;
    QString FormatoAlerta = QStringLiteral("TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.");
    QString QuebraLinha = QStringLiteral(";");
};

class TKacXmlWriter {
public:
    TKacXmlWriter();
    virtual ~TKacXmlWriter();
    TKacXmlWriter(const TKacXmlWriter&) = delete;
    TKacXmlWriter& operator=(const TKacXmlWriter&) = delete;

    // One line per alert, in the order found.
    QStringList ListaDeAlertas;
    // When set, CreateElement names every element PrefixoPadrao + ":" + name.
    QString PrefixoPadrao;

    TKacXmlDocument& Document() { return FDocument; }
    const TKacXmlDocument& Document() const { return FDocument; }
    // The writer's options, made by CreateOptions on first use.
    TKacXmlWriterOptions& Opcoes();

    // A new element of Document, attached to nothing.
    virtual TKacXmlNode CreateElement(const QString& nome, const QString& ns = {}, const QString& prefixo = {});

    // Writes one field. Tipo: the format; ID: the field's layout id (for
    // alerts); min/max: sizes; ocorrencias: 1 required, 0 optional, negative
    // never written. Returns the new unattached element, or a null node when
    // nothing is to be written. Never raises for a bad value, except that a
    // date or time type given a value that is no date raises EConvertError.
    virtual TKacXmlNode AddNode(TKacTipoCampo tipo, const QString& id, const QString& tag, int min, int max,
                                int ocorrencias, const TKacValor& valor, const QString& descricao = {},
                                bool parseTextoXml = true, const QString& atributo = {});

    // AddNode for a field whose id and tag are C strings: the element is named
    // from the bytes themselves, and the id, tag and description become texts
    // only for an alert. With PrefixoPadrao, or a name that is not printable
    // ASCII without blanks, it is AddNode with the names as Latin-1 texts.
    TKacXmlNode AddNodeLiteral(TKacTipoCampo tipo, const char* id, const char* tag, int min, int max, int ocorrencias,
                               const TKacValor& valor, QStringView descricao = {});

    // "CPF" for 1 to 11 letters and digits, else "CNPJ", with their checks.
    TKacXmlNode AddNodeCNPJCPF(const QString& id1, const QString& id2, const QString& cnpjCpf, bool obrigatorio,
                               bool preencheZeros);
    // "CNPJ" of a Brazilian party; an empty "CNPJ" for a foreign country.
    TKacXmlNode AddNodeCNPJ(const QString& id, const QString& cnpj, int cPais, bool obrigatorio);
    // Formats and records one alert; an empty alert records nothing.
    void wAlerta(const QString& id, const QString& tag, const QString& descricao, const QString& alerta);
    // A new unattached "Signature" element in the XML-Signature namespace.
    TKacXmlNode GerarSignature(const TSignature& assinatura);
    virtual QString ObterNomeArquivo() const { return {}; }

    // Builds the whole document.
    virtual bool GerarXml() = 0;

    // The document's text: UTF-8, no declaration, empty elements as start and
    // end tag, indented only with IdentarXML.
    QString Xml() const;

protected:
    virtual std::unique_ptr<TKacXmlWriterOptions> CreateOptions() = 0;

private:
    // AddNode once its names are known: TNomes gives the id, tag and
    // description as texts (for alerts) and creates the element.
    template <class TNomes>
    TKacXmlNode EscreverCampo(TKacTipoCampo tipo, const TNomes& nomes, int min, int max, int ocorrencias,
                              const TKacValor& valor, bool parseTextoXml, const QString& atributo);

    TKacXmlDocument FDocument;
    std::unique_ptr<TKacXmlWriterOptions> FOpcoes;
};

} // namespace Kestro::PDV::Fiscal::NFe
