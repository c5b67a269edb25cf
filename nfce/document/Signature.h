#pragma once
// XML-signature data of a document and its "Signature" element as text.
#include <QString>

namespace Kestro::PDV::Fiscal::NFe {

class TSignature {
public:
    QString URI;
    QString DigestValue;
    QString SignatureValue;
    QString X509Certificate;
    // Whole attribute texts (a blank, name, "=", quoted value) put inside the
    // start tags of "Signature" and "SignatureValue" by GerarXML.
    QString IdSignature;
    QString IdSignatureValue;

    void Clear();
    void Assign(const TSignature& origem) { *this = origem; }
    // The element as one text without blanks or line breaks between elements.
    QString GerarXML() const;
    bool operator==(const TSignature&) const = default;
};

// Algorithm identifiers of the XML-Signature and Canonical XML recommendations.
namespace AlgoritmosXmlDSig {
inline constexpr const char* Namespace = "http://www.w3.org/2000/09/xmldsig#";
inline constexpr const char* C14N = "http://www.w3.org/TR/2001/REC-xml-c14n-20010315";
inline constexpr const char* C14NExclusiva = "http://www.w3.org/2001/10/xml-exc-c14n#";
inline constexpr const char* Envelopada = "http://www.w3.org/2000/09/xmldsig#enveloped-signature";
inline constexpr const char* RsaSha1 = "http://www.w3.org/2000/09/xmldsig#rsa-sha1";
inline constexpr const char* RsaSha256 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha256";
inline constexpr const char* RsaSha512 = "http://www.w3.org/2001/04/xmldsig-more#rsa-sha512";
inline constexpr const char* Sha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
inline constexpr const char* Sha256 = "http://www.w3.org/2001/04/xmlenc#sha256";
inline constexpr const char* Sha512 = "http://www.w3.org/2001/04/xmlenc#sha512";
} // namespace AlgoritmosXmlDSig

} // namespace Kestro::PDV::Fiscal::NFe
