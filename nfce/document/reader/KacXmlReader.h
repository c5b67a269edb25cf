#pragma once
// Base of the fiscal document readers: the XML text to read, its parsed
// document, and the two lookups every group reader is built on.
//
// The text is handed to the parser as the Unicode text it is (UTF-8 bytes,
// the declaration's encoding moot), so no character is lost on the way.
// The parser never loads a DTD or an external entity and refuses a
// DOCTYPE. A reader belongs to one thread at a time.
#include <QString>

#include "nfce/document/ConversaoDFe.h"
#include "nfce/document/ValorCampo.h"
#include "nfce/xml/KacXmlDocument.h"

class QIODevice;

namespace Kestro::PDV::Fiscal::NFe {

// A document that is missing a part the reader needs ("Arquivo xml
// incorreto.", "Não encontrei o atributo: Id", …).
KESTRO_DECLARAR_EXCECAO(ELeituraXml, Exception);

class TKacXmlReader {
public:
    TKacXmlReader() = default;
    virtual ~TKacXmlReader() = default;
    TKacXmlReader(const TKacXmlReader &) = delete;
    TKacXmlReader &operator=(const TKacXmlReader &) = delete;

    // The XML to read; set by the caller or by CarregarArquivo.
    QString Arquivo;
    // The largest document taken (bytes of its UTF-8 text, or of the file
    // or stream read); a larger one is refused before it is parsed, with
    // ELeituraXml. No NF-e comes near the default. Apart from it, a text or
    // attribute value above the parser's own limit (10,000,000 bytes) fails
    // the parse (EKacXmlException).
    static constexpr qint64 TamanhoMaximoPadrao = 10 * 1024 * 1024;
    qint64 TamanhoMaximo = TamanhoMaximoPadrao;
    // What the last LerXml read other than as written: each number that
    // could not be read (read as 0, or as its digits only), with its field.
    QStringList ListaDeAlertas;

    Xml::TKacXmlDocument &Document() { return FDocument; }
    const Xml::TKacXmlDocument &Document() const { return FDocument; }

    // Arquivo := the file's text. The bytes are decoded by their byte-order
    // mark, else by the declaration's encoding (UTF-8, ISO-8859-1,
    // Windows-1252 or US-ASCII; UTF-8 when there is none). Raises
    // Kestro::Exception for a file that cannot be read, ELeituraXml for
    // one above TamanhoMaximo (not read) and EKacXmlException for bytes
    // that are not valid in their encoding.
    bool CarregarArquivo(const QString &caminho);
    // The same from the stream's current position to its end.
    bool CarregarArquivo(QIODevice &fluxo);
    static QString TextoDeBytes(const QByteArray &bytes);

    // The element's content converted by the field type; an absent element
    // gives the type's empty value.
    TKacValor ObterConteudo(const Xml::TKacXmlNode &no, TKacTipoCampo tipo) const;
    // The child "CNPJ", or "CPF" when that is blank; empty when neither.
    QString ObterCNPJCPF(const Xml::TKacXmlNode &no) const;

    // Reads Arquivo into the reader's target. True on success; every
    // failure is an exception.
    virtual bool LerXml() = 0;

protected:
    // Empties Document and parses Arquivo into it (ELeituraXml above
    // TamanhoMaximo; EKacXmlException with the parser's message when the
    // text is not well-formed).
    void CarregarDocumento();
    // ELeituraXml when `tamanho` bytes are above TamanhoMaximo.
    void ConferirTamanho(qint64 tamanho) const;

private:
    Xml::TKacXmlDocument FDocument;
};

} // namespace Kestro::PDV::Fiscal::NFe
