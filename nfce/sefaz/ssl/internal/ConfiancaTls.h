#pragma once
// What the HTTPS exchanges of one configuration share: the trusted
// authorities, parsed once (the system bundle libcurl would load by itself,
// its default file and folder, plus the configured authorities file, with
// the verification flags libcurl gives its own store), and one TLS session
// cache per store and client certificate. Each exchange still opens and
// closes its own connection; only the parsing and the full handshake are
// saved. A file replaced in place gives a new store at the next exchange:
// the identity of each file (device, inode, size, times) is part of the key.
// Only the sources of this folder include it.
#include <QByteArray>
#include <array>
#include <memory>
#include <mutex>

#include <curl/curl.h>
#include <openssl/x509.h>

namespace Kestro::PDV::Fiscal::Interno {

struct TConfiancaTls {
    // Null when a file could not be read; FalhaArquivoCA tells that it was
    // the configured one (not the system bundle).
    X509_STORE* Loja = nullptr;
    bool FalhaArquivoCA = false;
    // Sessions only, never connections.
    CURLSH* Sessoes = nullptr;
    std::array<std::mutex, CURL_LOCK_DATA_LAST> Travas;

    TConfiancaTls() = default;
    TConfiancaTls(const TConfiancaTls&) = delete;
    TConfiancaTls& operator=(const TConfiancaTls&) = delete;
    ~TConfiancaTls();
};

// The trust of an exchange that adds `arquivoCA` (local 8-bit path; empty:
// the system bundle alone) and presents `certificado` (null: none). Any
// thread; the result is valid while held.
[[nodiscard]] std::shared_ptr<TConfiancaTls> ConfiancaTls(const QByteArray& arquivoCA, X509* certificado);

// How many stores were parsed since the process started (for tests).
[[nodiscard]] int LojasConfiancaCarregadas();

} // namespace Kestro::PDV::Fiscal::Interno
