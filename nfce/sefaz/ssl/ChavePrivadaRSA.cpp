/*
 * Accepts a PEM text only after the key in it has loaded, proved to be RSA, signed a fixed text
 * with SHA-256 and had that signature verified. Failures go through Recusar, which throws, so the
 * steps can rely on the ones before. OpenSSL objects sit in unique_ptr and are freed on a throw
 * too.
 */
#include "nfce/sefaz/ssl/ChavePrivadaRSA.h"

#include <QString>
#include <memory>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include "nfce/document/DFeException.h"

namespace Kestro::PDV::Fiscal {

namespace {

// OpenSSL's error queue belongs to the thread, so it is emptied before leaving; a later TLS call
// could otherwise read these errors as its own.
[[noreturn]] void Recusar(const char* motivo) {
    ERR_clear_error();
    throw EKacDFeException(QStringLiteral("Chave privada RSA invalida: ") + QString::fromLatin1(motivo));
}

// No prompt: a key under a passphrase does not load.
int SemSenha(char*, int, int, void*) { return 0; }

} // namespace

int ConferirChavePrivadaRSA(const QByteArray& pem) {
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.constData(), int(pem.size())), &BIO_free);
    if (!bio)
        Recusar("memoria insuficiente");
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> chave(
        PEM_read_bio_PrivateKey(bio.get(), nullptr, &SemSenha, nullptr), &EVP_PKEY_free);
    if (!chave)
        Recusar("o arquivo nao contem uma chave privada legivel (sem senha)");
    if (EVP_PKEY_get_base_id(chave.get()) != EVP_PKEY_RSA)
        Recusar("a chave nao e RSA");

    static const unsigned char prova[] = "Kestro PDV: prova da chave de assinatura";
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t tamanho = 0;
    // With a null buffer, EVP_DigestSign reports the largest size the signature may take and signs
    // nothing.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, EVP_sha256(), nullptr, chave.get()) != 1 ||
        EVP_DigestSign(ctx.get(), nullptr, &tamanho, prova, sizeof prova) != 1)
        Recusar("a chave nao assina");
    QByteArray assinatura(qsizetype(tamanho), '\0');
    if (EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(assinatura.data()), &tamanho, prova, sizeof prova) !=
        1)
        Recusar("a chave nao assina");
    // The second call stored the real length, which may be below that maximum; verification needs
    // the exact one.
    assinatura.resize(qsizetype(tamanho));
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> conferencia(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!conferencia || EVP_DigestVerifyInit(conferencia.get(), nullptr, EVP_sha256(), nullptr, chave.get()) != 1 ||
        EVP_DigestVerify(conferencia.get(), reinterpret_cast<const unsigned char*>(assinatura.constData()),
                         size_t(assinatura.size()), prova, sizeof prova) != 1)
        Recusar("a assinatura de prova nao confere");
    ERR_clear_error();
    return EVP_PKEY_get_bits(chave.get());
}

} // namespace Kestro::PDV::Fiscal
