#pragma once
// XML signer on libxml2: enveloped XMLDSig (Reference "#"+Id of the signed
// element, canonical XML 1.0 inclusive or exclusive, RSA-SHA1/SHA-1 or
// SHA-256/SHA-512 as TDFeSSL::SSLDgst says), signature check and XML Schema
// validation with the parsed schemas cached per file (and the files they
// include). Digests and RSA come from the facade's crypto back end. Texts
// are parsed without entity substitution, DTD or network access; a DOCTYPE
// is refused. The text operations parse and then run the tree ones.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

namespace Kestro::PDV::Fiscal {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL);

    QString NomeClasse() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }

    // Line breaks are taken out of the parsed document's content before
    // anything is digested; an existing signature under docElement is
    // replaced; the signature is the last child of docElement.
    QByteArray Assinar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                       const QString& signatureNode, const QString& selectionNamespaces, const QString& idSignature,
                       const QString& idAttr, const QString& idSignatureValue) override;
    bool Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro) override;
    // The signed tree is validated where it is: its text, read back, is the
    // same tree (no line break left in any content).
    QByteArray AssinarEValidar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                               const QString& arqSchema, bool& valido, QString& msgErro) override;
    // Checks the element a reader of the document type reads (its parent
    // from the known types: NFe, evento, inutNFe, cancNFe), as
    // VerificarAssinaturaDocumento says; then the digest and the value.
    bool VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro, const QString& infElement,
                             const QString& signatureNode, const QString& selectionNamespaces,
                             const QString& idSignature, const QString& idAttr) override;

    void AssinarDocumento(Xml::TKacXmlDocument& documento, const QString& docElement, const QString& infElement,
                          const QString& idSignature, const QString& idAttr,
                          const QString& idSignatureValue) override;
    bool ValidarDocumento(const Xml::TKacXmlDocument& documento, const QString& arqSchema,
                          QString& msgErro) override;
    bool VerificarAssinaturaDocumento(const Xml::TKacXmlDocument& documento, QString& msgErro,
                                      const QString& docElement, const QString& infElement,
                                      const QString& idAttr) override;
};

} // namespace Kestro::PDV::Fiscal
