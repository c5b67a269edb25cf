/*
 * Computes digests through one OpenSSL helper that raises on failure, so no caller gets a partial
 * result, and compares byte strings.
 */
#include "foundation/core/Hash.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "foundation/core/Excecao.h"

namespace Kestro {

namespace {

QByteArray Digest(const EVP_MD* md, const QByteArray& dados) {
    // EVP_MAX_MD_SIZE fits the largest digest; tamanho receives the real length, 32 for SHA-256 or
    // 20 for SHA-1.
    unsigned char saida[EVP_MAX_MD_SIZE];
    unsigned int tamanho = 0;
    if (EVP_Digest(dados.constData(), size_t(dados.size()), saida, &tamanho, md, nullptr) != 1)
        throw Exception(QStringLiteral("Falha ao calcular resumo criptografico"));
    return QByteArray(reinterpret_cast<const char*>(saida), int(tamanho));
}

} // namespace

QByteArray Sha256(const QByteArray& dados) { return Digest(EVP_sha256(), dados); }
QByteArray Sha1(const QByteArray& dados) { return Digest(EVP_sha1(), dados); }

QString Sha256Hex(const QByteArray& dados) { return QString::fromLatin1(Sha256(dados).toHex()); }
QString Sha256Hex(const QString& texto) { return Sha256Hex(texto.toUtf8()); }

bool IguaisTempoConstante(const QByteArray& a, const QByteArray& b) {
    // CRYPTO_memcmp takes one length for both sides, so unequal sizes must leave first.
    if (a.size() != b.size()) return false;
    return CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

} // namespace Kestro
