#pragma once
// XML signer on libxml2: enveloped XMLDSig (Reference "#"+Id of the signed
// element, canonical XML 1.0 inclusive or exclusive, RSA-SHA1/SHA-1 or
// SHA-256/SHA-512 as TDFeSSL::SSLDgst says), signature check and XML Schema
// validation with the parsed schemas cached per file. Digests and RSA come
// from the facade's crypto back end. Documents are parsed without entity
// substitution, DTD or network access; a DOCTYPE is refused.
#include "nfce/sefaz/ssl/DFeSSLClasses.h"

namespace Kestro::PDV::Fiscal {

class TDFeSSLXmlSignLibXml2 : public TDFeSSLXmlSignClass {
public:
    explicit TDFeSSLXmlSignLibXml2(TDFeSSL& dfeSSL);

    QString NomeClasse() const override { return QStringLiteral("TDFeSSLXmlSignLibXml2"); }

    // Line breaks are taken out of the document before anything is digested;
    // an existing signature under docElement is replaced; the signature is
    // the last child of docElement.
    QByteArray Assinar(const QByteArray& conteudoXML, const QString& docElement, const QString& infElement,
                       const QString& signatureNode, const QString& selectionNamespaces, const QString& idSignature,
                       const QString& idAttr, const QString& idSignatureValue) override;
    bool Validar(const QByteArray& conteudoXML, const QString& arqSchema, QString& msgErro) override;
    // Requires exactly one signature, whose Reference URI is "#" + the Id of
    // infElement; then the digest and the signature value are checked.
    bool VerificarAssinatura(const QByteArray& conteudoXML, QString& msgErro, const QString& infElement,
                             const QString& signatureNode, const QString& selectionNamespaces,
                             const QString& idSignature, const QString& idAttr) override;
};

} // namespace Kestro::PDV::Fiscal
