/*
 * Writes a complete "Signature" element from values that are already known; nothing is hashed or
 * signed here. GerarXML names RSA-SHA1, SHA-1 and inclusive C14N whatever the fields hold, so
 * those values must have been made with these algorithms.
 */
#include "nfce/document/Signature.h"


namespace Kestro::PDV::Fiscal::NFe {

// Assigning a fresh object resets each field, so a field added to the class later needs no change
// here.
void TSignature::Clear() { *this = TSignature(); }

namespace {
// Replaces the markup characters and the double quote by entities, so a value cannot end its
// element or attribute early.
QString Escapar(const QString& s) { return s.toHtmlEscaped(); }
} // namespace

QString TSignature::GerarXML() const {
    using namespace AlgoritmosXmlDSig;
    const QString c14n = QString::fromLatin1(C14N);
    // The two id texts go in unescaped, because escaping would destroy the quotes they carry.
    return QStringLiteral("<Signature xmlns=\"%1\"%2>").arg(QString::fromLatin1(Namespace), IdSignature) +
           QStringLiteral("<SignedInfo>") +
           QStringLiteral("<CanonicalizationMethod Algorithm=\"%1\" />").arg(c14n) +
           QStringLiteral("<SignatureMethod Algorithm=\"%1\" />").arg(QString::fromLatin1(RsaSha1)) +
           QStringLiteral("<Reference URI=\"%1\">").arg(Escapar(URI)) + QStringLiteral("<Transforms>") +
           QStringLiteral("<Transform Algorithm=\"%1\" />").arg(QString::fromLatin1(Envelopada)) +
           QStringLiteral("<Transform Algorithm=\"%1\" />").arg(c14n) + QStringLiteral("</Transforms>") +
           QStringLiteral("<DigestMethod Algorithm=\"%1\"/>").arg(QString::fromLatin1(Sha1)) +
           QStringLiteral("<DigestValue>%1</DigestValue>").arg(Escapar(DigestValue)) +
           QStringLiteral("</Reference></SignedInfo>") +
           QStringLiteral("<SignatureValue%1>%2</SignatureValue>").arg(IdSignatureValue, Escapar(SignatureValue)) +
           QStringLiteral("<KeyInfo><X509Data><X509Certificate>%1</X509Certificate></X509Data></KeyInfo>")
               .arg(Escapar(X509Certificate)) +
           QStringLiteral("</Signature>");
}

} // namespace Kestro::PDV::Fiscal::NFe
