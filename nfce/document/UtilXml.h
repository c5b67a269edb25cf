#pragma once
// Text routines of the signing and validation code: whether a text is
// signed, the empty signature template, the value of an Id attribute and the
// document element cut out of a processed document. They work on the text
// as given (no parsing), exactly as the signing layer expects.
#include <QString>

#include "nfce/sefaz/ssl/SSLTipos.h"

namespace Kestro::PDV::Fiscal::NFe {

// True when the lower-cased text contains "<signature".
bool XmlEstaAssinado(const QString& xml);

// The empty XML signature, without line breaks, for the signer to fill:
// reference "#" + id (empty URI for an empty id), the certificate element
// when asked, the caller's attribute texts inside the start tags of
// Signature and SignatureValue, canonicalisation and digest as given
// (RSA-SHA256/SHA-256 and RSA-SHA512/SHA-512, otherwise RSA-SHA1/SHA-1).
QString SignatureElement(const QString& uri, bool adicionarCertificado, const QString& idSignature,
                         TSSLC14NMode canonicalizacao, const QString& idSignatureValue, TSSLDgst digest);
// The same, with the canonicalisation as a flag (exclusive when set).
QString SignatureElement(const QString& uri, bool adicionarCertificado, const QString& idSignature,
                         TSSLDgst digest, const QString& idSignatureValue, bool c14nExclusiva);

// The quoted value of attribute `atributo` ("Id" when empty), searched from
// the first "<" + elemento (from the start when elemento is empty). Empty
// when the element or the attribute is absent. Raises EKacDFeException
// "Não encontrei inicio do URI: aspas inicial" / "... aspas final".
QString ExtraiURI(const QString& xml, const QString& elemento = {}, const QString& atributo = {});

// The XML declaration of the text (if any) followed by the element `nome`:
// unchanged when its start tag declares a namespace, otherwise its content
// wrapped in an element of that name with xmlns = ns. Empty when absent.
QString ObterDFeXML(const QString& xml, const QString& nome, const QString& ns);
inline QString ExtrairGrupoNFe(const QString& xml, const QString& nome, const QString& ns) {
    return ObterDFeXML(xml, nome, ns);
}

} // namespace Kestro::PDV::Fiscal::NFe
