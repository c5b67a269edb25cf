#pragma once
// Small OpenSSL helpers of the crypto back end.
#include "nfce/sefaz/ssl/DadosCertificado.h"

#include <QString>
#include <openssl/evp.h>
#include <openssl/x509.h>

namespace Kestro::PDV::Fiscal::OpenSSLUtil {

// The queued OpenSSL errors as text (and the queue cleared).
QString UltimoErro();
// Serial number, upper-case hexadecimal, most significant byte first.
QString SerieHex(const X509* cert);
// "C=BR, O=..., OU=..., CN=..." in the order of the encoded name.
QString NomeX500(const X509_NAME* nome);
// The CNPJ of SAN otherName 2.16.76.1.3.3, else the CPF of 2.16.76.1.3.1.
QString CnpjDasExtensoes(const X509* cert);
// Fills every field of the record from the certificate (Tipo excepted).
void LerDados(X509* cert, TDadosCertificado& dados);
// The digest for the enumeration; refuses the ones without one.
const EVP_MD* Digest(TSSLDgst d, const QString& classe);

} // namespace Kestro::PDV::Fiscal::OpenSSLUtil
