#pragma once
// The loaded certificate as OpenSSL objects, shared between the crypto back
// end (owner) and the HTTP back end (TLS client certificate). Only the
// sources of this folder include it.
#include "nfce/sefaz/ssl/internal/TokensPKCS11.h"

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <optional>

namespace Kestro::PDV::Fiscal {

struct TContextoCertificado {
    X509* Certificado = nullptr;
    EVP_PKEY* Chave = nullptr;          // none for a public certificate
    STACK_OF(X509)* Cadeia = nullptr;   // the other certificates of the PFX
    // A certificate on a smart card or token (A3): where it is; Chave is then
    // the token's key (its operations run there), none until it is reachable.
    std::optional<PKCS11::TCertificadoToken> Token;

    TContextoCertificado() = default;
    TContextoCertificado(const TContextoCertificado&) = delete;
    TContextoCertificado& operator=(const TContextoCertificado&) = delete;
    // EVP_PKEY_free clears the private key's numbers before releasing them.
    ~TContextoCertificado() {
        EVP_PKEY_free(Chave);
        X509_free(Certificado);
        sk_X509_pop_free(Cadeia, X509_free);
    }
};

} // namespace Kestro::PDV::Fiscal
