/*
 * Loads a certificate through OpenSSL from PFX bytes, a folder of PFX files or a PKCS #11 token,
 * then signs and verifies with it. Each load builds a TContextoCertificado and keeps it in
 * FContexto. AtualizarDadosCertificado then reads its data and, for a token, presents the PIN and
 * fetches the key, so a token certificate cannot sign before that step. CalcHash and
 * GerarCMSDestacado sign with the context's key; ValidarHash needs the public key alone. The
 * record of presented PINs belongs to the process, not to the object, and a mutex guards it.
 */
#include "nfce/sefaz/ssl/DFeOpenSSL.h"

#include "foundation/core/LeituraArquivo.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/DFeSSL.h"
#include "nfce/sefaz/ssl/internal/ContextoCertificado.h"
#include "nfce/sefaz/ssl/internal/OpenSSLUtil.h"

#include <QDir>
#include <QFile>

#include <openssl/cms.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/pkcs12.h>
#include <openssl/provider.h>
#include <openssl/x509v3.h>

#include <mutex>

namespace Kestro::PDV::Fiscal {

namespace {

constexpr const char* kPrefixoPFX = "LerPFX: ";

void CarregarProvedores() {
    // PFX files exported by other systems often use legacy ciphers (RC2, 3DES).
    static std::once_flag uma;
    // Loading a provider explicitly turns off OpenSSL's automatic fallback to "default", so that
    // one is loaded by name too. "legacy" may not be installed: try_load lets it fail, and the
    // cleared queue keeps that failure out of a later error message.
    std::call_once(uma, [] {
        OSSL_PROVIDER_load(nullptr, "default");
        OSSL_PROVIDER_try_load(nullptr, "legacy", 1);
        ERR_clear_error();
    });
}

// Password bytes that are wiped when they go out of scope.
struct TSenhaTemporaria {
    QByteArray Bytes;
    ~TSenhaTemporaria() {
        if (!Bytes.isEmpty()) OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size()));
    }
};

// SenhaErrada can be told from Invalido just when the file carries a MAC; without one, a password
// that does not fit shows up as a failed parse, hence Invalido.
enum class TResultadoPFX { Ok, Invalido, SenhaErrada, SemChave };

// Opens PKCS #12 content; on success fills the context with key, certificate and chain.
TResultadoPFX AbrirPFX(const QByteArray& dados, const QByteArray& senha, TContextoCertificado& ctx) {
    CarregarProvedores();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(dados.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(dados.size()));
    if (!p12) {
        ERR_clear_error();
        return TResultadoPFX::Invalido;
    }
    const char* s = senha.isEmpty() ? "" : senha.constData();
    const int n = int(senha.size());
    // The MAC is checked before the parse to recognise a wrong password. An empty password has two
    // encodings in PKCS #12, a lone terminator or no bytes at all, and exporters differ; with n ==
    // 0 the second form is tried after the first.
    if (PKCS12_mac_present(p12) && !PKCS12_verify_mac(p12, s, n) && !(n == 0 && PKCS12_verify_mac(p12, nullptr, 0))) {
        PKCS12_free(p12);
        ERR_clear_error();
        return TResultadoPFX::SenhaErrada;
    }
    EVP_PKEY* chave = nullptr;
    X509* cert = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    const int ok = PKCS12_parse(p12, s, &chave, &cert, &cadeia);
    PKCS12_free(p12);
    ERR_clear_error();
    if (!ok) return TResultadoPFX::Invalido;
    // PKCS12_parse also succeeds on a file that holds certificates without a key, so both pointers
    // and their match are checked here. The free functions accept null, so whatever did come out
    // is released.
    if (!chave || !cert || X509_check_private_key(cert, chave) != 1) {
        EVP_PKEY_free(chave);
        X509_free(cert);
        sk_X509_pop_free(cadeia, X509_free);
        ERR_clear_error();
        return TResultadoPFX::SemChave;
    }
    // The pointers pass to the context without an extra reference, so they must not be freed here.
    // On any other result ctx stays untouched.
    ctx.Chave = chave;
    ctx.Certificado = cert;
    ctx.Cadeia = cadeia;
    return TResultadoPFX::Ok;
}

// Used for the PFX given as bytes, where each failure must reach the user. The folder scans ignore
// the reason and go on to the next file. A missing key has its own exception type, so a caller can
// tell it from a bad file.
void LancarErroPFX(TResultadoPFX r) {
    switch (r) {
    case TResultadoPFX::Ok: return;
    case TResultadoPFX::Invalido:
        throw EKacDFeException(QString::fromLatin1(kPrefixoPFX) + QStringLiteral("DadosPFX informado não são válidos"));
    case TResultadoPFX::SenhaErrada:
        throw EKacDFeException(QString::fromLatin1(kPrefixoPFX) + QStringLiteral("Senha informada está errada"));
    case TResultadoPFX::SemChave:
        throw EKacDFeExceptionNoPrivateKey(QString::fromLatin1(kPrefixoPFX) +
                                           QStringLiteral("Falha ao localizar o Certificado com a Chave Privada."));
    }
}

// Sorted by name, so the scans visit the files in a repeatable order. An empty pasta means the
// working directory, as QDir reads an empty path as ".".
QStringList ArquivosPFX(const QString& pasta) {
    QStringList r;
    const QDir dir(pasta);
    for (const QString& nome : dir.entryList({QStringLiteral("*.pfx"), QStringLiteral("*.p12"), QStringLiteral("*.PFX"),
                                              QStringLiteral("*.P12")},
                                             QDir::Files, QDir::Name))
        r << dir.filePath(nome);
    r.removeDuplicates();
    return r;
}

// A file of the folder that is not a regular PFX of sane size is skipped.
QByteArray LerArquivo(const QString& caminho) {
    try {
        return LerArquivoRegular(caminho, TamanhoMaximoPFX, 1);
    } catch (const ERecusaArquivo&) {
        // Empty content fails to decode in AbrirPFX, which answers Invalido, so the scans pass
        // over the file.
        return {};
    }
}

// The serial numbers whose PIN was presented in this process, each followed
// by ",": both components' back ends share it.
std::mutex GTravaSeries;
// Holds text such as "0A1B,33C4,". Read and change it under GTravaSeries; SerialsWithPIN returns a
// copy taken under the lock.
QString GSeriesComPIN;

bool PINApresentado(const QString& serie) {
    std::lock_guard trava(GTravaSeries);
    return GSeriesComPIN.contains(serie + u',');
}

void MarcarPIN(const QString& serie, bool apresentado) {
    std::lock_guard trava(GTravaSeries);
    GSeriesComPIN.remove(serie + u',');
    if (apresentado)
        GSeriesComPIN += serie + u',';
}

QString ModuloPKCS11(const TDFeSSL& ssl) {
    return ssl.ModuloPKCS11.trimmed().isEmpty() ? PKCS11::ModuloPadrao() : ssl.ModuloPKCS11.trimmed();
}

// The caller owns the result and frees it with X509_free or hands it to a context. Null when the
// bytes are not a DER certificate.
X509* LerDer(const QByteArray& der) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* x = d2i_X509(nullptr, &p, long(der.size()));
    ERR_clear_error();
    return x;
}

[[noreturn]] void ErroCrypto(const QString& etapa) {
    throw EKacDFeException(etapa + QStringLiteral(" , erro: ") + OpenSSLUtil::UltimoErro());
}

} // namespace

TDFeOpenSSLCrypt::TDFeOpenSSLCrypt(TDFeSSL& dfeSSL) : TDFeSSLCryptClass(dfeSSL) {}

// Drops the context without logging the token out; that is done in DescarregarCertificado.
TDFeOpenSSLCrypt::~TDFeOpenSSLCrypt() { FContexto.reset(); }

QString TDFeOpenSSLCrypt::Versao() const { return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)); }

QString TDFeOpenSSLCrypt::SerialsWithPIN() {
    std::lock_guard trava(GTravaSeries);
    return GSeriesComPIN;
}

void TDFeOpenSSLCrypt::DescarregarCertificado() {
    // The token is logged out (its PIN forgotten) when this process presented it.
    if (FContexto && FContexto->Token && !FpDadosCertificado.NumeroSerie.isEmpty() &&
        PINApresentado(FpDadosCertificado.NumeroSerie)) {
        // Copied because the reset destroys the context that holds it. The context, and with it
        // the key, goes before the logout.
        const PKCS11::TCertificadoToken token = *FContexto->Token;
        FContexto.reset();
        PKCS11::EncerrarPIN(token);
        MarcarPIN(FpDadosCertificado.NumeroSerie, false);
    }
    FContexto.reset();
    TDFeSSLCryptClass::DescarregarCertificado();
}

void TDFeOpenSSLCrypt::CarregarCertificadoDeDadosPFX() {
    FContexto.reset();
    // Filled apart and moved into FContexto after success, so a failed load leaves no certificate
    // rather than half of one.
    auto ctx = std::make_unique<TContextoCertificado>();
    TSenhaTemporaria senha{FpDFeSSL.Senha()};
    LancarErroPFX(AbrirPFX(FpDFeSSL.DadosPFX(), senha.Bytes, *ctx));
    FContexto = std::move(ctx);
}

// Looks for the serial in the PFX folder first and on the tokens when no file matched. Every file
// is tried with the one configured password, so a file that needs another counts as not found.
void TDFeOpenSSLCrypt::CarregarCertificadoDeNumeroSerie() {
    FContexto.reset();
    const QString serie = FpDFeSSL.NumeroSerie();
    const QString emissor = FpDFeSSL.EmissorCertificado.trimmed();
    TSenhaTemporaria senha{FpDFeSSL.Senha()};
    std::unique_ptr<TContextoCertificado> achado;
    QStringList emissores;
    for (const QString& arquivo : ArquivosPFX(FpDFeSSL.PastaPFX)) {
        auto ctx = std::make_unique<TContextoCertificado>();
        if (AbrirPFX(LerArquivo(arquivo), senha.Bytes, *ctx) != TResultadoPFX::Ok) continue;
        if (OpenSSLUtil::SerieHex(ctx->Certificado) != serie) continue;
        const QString issuer = OpenSSLUtil::NomeX500(X509_get_issuer_name(ctx->Certificado));
        if (!emissor.isEmpty() && issuer != emissor) continue;
        if (achado && OpenSSLUtil::NomeX500(X509_get_issuer_name(achado->Certificado)) == issuer &&
            X509_cmp(achado->Certificado, ctx->Certificado) == 0)
            continue; // the same certificate in two files
        // One entry per different certificate found, not just the first, to detect ambiguity. With
        // the serial in a.pfx from issuer X and b.p12 from issuer Y, the list is [X, Y] and the
        // load is refused; with EmissorCertificado set to Y, b.p12 alone remains.
        emissores << issuer;
        if (!achado) achado = std::move(ctx);
    }
    // Then the certificates on the smart cards and tokens.
    if (!achado)
        for (const PKCS11::TCertificadoToken& c : PKCS11::ListarCertificados(ModuloPKCS11(FpDFeSSL))) {
            X509* x = LerDer(c.Der);
            if (!x)
                continue;
            const QString issuer = OpenSSLUtil::NomeX500(X509_get_issuer_name(x));
            if (OpenSSLUtil::SerieHex(x) != serie || (!emissor.isEmpty() && issuer != emissor) ||
                (achado && X509_cmp(achado->Certificado, x) == 0)) {
                X509_free(x);
                continue;
            }
            emissores << issuer;
            if (!achado) {
                achado = std::make_unique<TContextoCertificado>();
                // The context takes over x here, so x is freed in the other branches only. Chave
                // stays null until AtualizarDadosCertificado reaches the key on the token.
                achado->Certificado = x;
                achado->Token = c;
            } else {
                X509_free(x);
            }
        }
    if (emissores.size() > 1)
        throw EKacDFeException(QStringLiteral("Certificado Série: \"%1\" emitido por mais de uma Autoridade "
                                              "Certificadora; informe o emissor do certificado")
                                   .arg(serie));
    if (!achado) throw EKacDFeException(QStringLiteral("Certificado Série: \"%1\", não encontrado!").arg(serie));
    FContexto = std::move(achado);
}

void TDFeOpenSSLCrypt::AtualizarDadosCertificado() {
    if (!FContexto || !FContexto->Certificado) throw EKacDFeException(QStringLiteral("Certificado Digital não Carregado!"));
    OpenSSLUtil::LerDados(FContexto->Certificado, FpDadosCertificado);
    if (!FContexto->Token) {
        // A certificate loaded without a key, as by CarregarCertificadoPublico, is
        // tpcDesconhecido.
        FpDadosCertificado.Tipo = FContexto->Chave ? TSSLTipoCertificado::tpcA1 : TSSLTipoCertificado::tpcDesconhecido;
        return;
    }
    FpDadosCertificado.Tipo = TSSLTipoCertificado::tpcA3;
    // A reference into FContexto: not to be used once the context is reset below.
    const PKCS11::TCertificadoToken& token = *FContexto->Token;
    const QString serie = FpDadosCertificado.NumeroSerie;
    TSenhaTemporaria senha{FpDFeSSL.Senha()};
    // The PIN goes to the card once per process and serial number.
    if (!senha.Bytes.isEmpty() && !PINApresentado(serie)) {
        // Cards block after a few wrong PINs, so repeated loads must not present it each time. A
        // serial already marked skips this call and goes straight to the key.
        const unsigned long rv = PKCS11::ApresentarPIN(token, senha.Bytes);
        if (rv == PKCS11::PINIncorreto || rv == PKCS11::PINBloqueado) {
            // Nothing stays loaded, and the wrong PIN is not tried again.
            FContexto.reset();
            FpDadosCertificado.Clear();
            // Clearing the password makes the next load find it empty and skip the PIN, which
            // spares the card's remaining attempts.
            FpDFeSSL.SetSenha({});
            throw EKacDFeException(
                rv == PKCS11::PINIncorreto
                    ? QStringLiteral("O cartão não pode ser acessado porque o PIN errado foi apresentado.")
                    : QStringLiteral("O cartão não pode ser acessado porque o número máximo de tentativas de "
                                     "entrada de PIN foi atingido"));
        }
        // Any other code neither marks the serial nor throws: the load goes on, and the PIN is
        // presented again next time.
        if (rv == 0)
            MarcarPIN(serie, true);
    }
    // Without the card's login the key is not reached; signing then says so.
    if (!FContexto->Chave && PKCS11::ChaveAcessivel(token))
        FContexto->Chave = PKCS11::CarregarChavePrivada(token, senha.Bytes);
}

// With assina false, returns the plain digest and needs no certificate. With assina true, OpenSSL
// digests dados itself while signing, so callers pass the data, not its hash.
QByteArray TDFeOpenSSLCrypt::CalcHash(const QByteArray& dados, TSSLDgst digest, bool assina) {
    const EVP_MD* md = OpenSSLUtil::Digest(digest, NomeClasse());
    if (!assina) {
        unsigned char saida[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (!EVP_Digest(dados.constData(), size_t(dados.size()), saida, &n, md, nullptr)) ErroCrypto(QStringLiteral("CalcHash"));
        return QByteArray(reinterpret_cast<const char*>(saida), int(n));
    }
    CarregarSeNecessario();
    if (!FContexto || !FContexto->Chave)
        throw EKacDFeExceptionNoPrivateKey(QStringLiteral("Certificado não possui Chave Privada para assinar"));
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    size_t n = 0;
    QByteArray assinatura;
    bool ok = EVP_DigestSignInit(c, nullptr, md, nullptr, FContexto->Chave) == 1 &&
              EVP_DigestSign(c, nullptr, &n, reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size())) == 1;
    if (ok) {
        // The first EVP_DigestSign gave the largest possible size, the second gives the real one.
        // For RSA 2048 both are 256 bytes; an ECDSA P-256 signature has a maximum of 72 and may
        // take 70, so the array is trimmed afterwards.
        assinatura.resize(int(n));
        ok = EVP_DigestSign(c, reinterpret_cast<unsigned char*>(assinatura.data()), &n,
                            reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size())) == 1;
        assinatura.resize(int(n));
    }
    EVP_MD_CTX_free(c);
    if (!ok) ErroCrypto(QStringLiteral("CalcHash"));
    return assinatura;
}

bool TDFeOpenSSLCrypt::ValidarHash(const QByteArray& dados, TSSLDgst digest, const QByteArray& hash, bool assinado) {
    const EVP_MD* md = OpenSSLUtil::Digest(digest, NomeClasse());
    if (!assinado) {
        const QByteArray calculado = CalcHash(dados, digest, false);
        // The sizes are compared first because CRYPTO_memcmp reads hash.size() bytes from both
        // arrays.
        return calculado.size() == hash.size() &&
               CRYPTO_memcmp(calculado.constData(), hash.constData(), size_t(hash.size())) == 0;
    }
    if (!FContexto) CarregarCertificado();
    // Here hash holds a signature. The public key is enough, so a certificate from
    // CarregarCertificadoPublico serves too. The key belongs to the certificate and is not freed.
    EVP_PKEY* publica = X509_get0_pubkey(FContexto->Certificado);
    if (!publica) ErroCrypto(QStringLiteral("ValidarHash"));
    EVP_MD_CTX* c = EVP_MD_CTX_new();
    const bool iniciou = EVP_DigestVerifyInit(c, nullptr, md, nullptr, publica) == 1;
    const int r = iniciou ? EVP_DigestVerify(c, reinterpret_cast<const unsigned char*>(hash.constData()), size_t(hash.size()),
                                             reinterpret_cast<const unsigned char*>(dados.constData()), size_t(dados.size()))
                          : -1;
    EVP_MD_CTX_free(c);
    ERR_clear_error();
    if (!iniciou) ErroCrypto(QStringLiteral("ValidarHash"));
    // EVP_DigestVerify gives 1 for a match, 0 for a mismatch and may give a negative value for a
    // malformed signature; both of the latter answer false.
    return r == 1;
}

// Returns the DER of the CMS as Base64, without header lines. The body is not inside it, so the
// receiver needs exactly the same bytes to verify.
QByteArray TDFeOpenSSLCrypt::GerarCMSDestacado(const QByteArray& corpo) {
    CarregarSeNecessario();
    if (!FContexto || !FContexto->Chave)
        throw EKacDFeExceptionNoPrivateKey(QStringLiteral("Certificado não possui Chave Privada para assinar"));
    BIO* entrada = BIO_new_mem_buf(corpo.constData(), int(corpo.size()));
    // CMS_BINARY keeps line ends as they are, where text mode would turn them into CRLF and change
    // the digest. CMS_PARTIAL leaves the structure open so that the signer can be added with
    // SHA-256 before CMS_final digests the body.
    const unsigned flags = CMS_DETACHED | CMS_BINARY | CMS_PARTIAL;
    CMS_ContentInfo* cms = CMS_sign(nullptr, nullptr, nullptr, nullptr, flags);
    bool ok = cms && CMS_add1_signer(cms, FContexto->Certificado, FContexto->Chave, EVP_sha256(), flags) &&
              CMS_final(cms, entrada, nullptr, flags) == 1;
    QByteArray der;
    if (ok) {
        // Starting from null makes i2d allocate the buffer, which is copied and then released with
        // OPENSSL_free.
        unsigned char* saida = nullptr;
        const int n = i2d_CMS_ContentInfo(cms, &saida);
        ok = n > 0;
        if (ok) der = QByteArray(reinterpret_cast<const char*>(saida), n);
        OPENSSL_free(saida);
    }
    CMS_ContentInfo_free(cms);
    BIO_free(entrada);
    if (!ok) throw EKacDFeException(QStringLiteral("Falha ao assinar: ") + OpenSSLUtil::UltimoErro());
    return der.toBase64();
}

QString TDFeOpenSSLCrypt::SelecionarCertificado() {
    // The choice is made on screen over LerCertificadosStore's list.
    NaoSuportado("SelecionarCertificado");
}

// Lists the files that open with the current password, then the token certificates, for which no
// PIN is presented. The same certificate in two files appears twice, unlike in the search by
// serial.
void TDFeOpenSSLCrypt::LerCertificadosStore() {
    FpListaCertificados.Clear();
    TSenhaTemporaria senha{FpDFeSSL.Senha()};
    for (const QString& arquivo : ArquivosPFX(FpDFeSSL.PastaPFX)) {
        TContextoCertificado ctx;
        if (AbrirPFX(LerArquivo(arquivo), senha.Bytes, ctx) != TResultadoPFX::Ok) continue;
        TDadosCertificado& d = FpListaCertificados.New();
        OpenSSLUtil::LerDados(ctx.Certificado, d);
        // No check for the key is needed: AbrirPFX answers Ok only with a matching one.
        d.Tipo = TSSLTipoCertificado::tpcA1;
    }
    for (const PKCS11::TCertificadoToken& c : PKCS11::ListarCertificados(ModuloPKCS11(FpDFeSSL))) {
        X509* x = LerDer(c.Der);
        if (!x)
            continue;
        TDadosCertificado& d = FpListaCertificados.New();
        OpenSSLUtil::LerDados(x, d);
        d.Tipo = TSSLTipoCertificado::tpcA3;
        X509_free(x);
    }
}

// Loads a certificate without its key: ValidarHash works with it, signing throws. Whatever was
// loaded before is gone even when this returns false.
bool TDFeOpenSSLCrypt::CarregarCertificadoPublico(const QByteArray& dadosX509Base64) {
    DescarregarCertificado();
    if (dadosX509Base64.trimmed().isEmpty()) return false;
    // Line breaks and spaces are dropped before decoding. PEM header and footer lines are not
    // removed and their letters would decode as data, so the input must be the bare Base64.
    const QByteArray der = QByteArray::fromBase64(dadosX509Base64.simplified().replace(' ', ""));
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.constData());
    X509* cert = d2i_X509(nullptr, &p, long(der.size()));
    ERR_clear_error();
    if (!cert) return false;
    FContexto = std::make_unique<TContextoCertificado>();
    FContexto->Certificado = cert;
    OpenSSLUtil::LerDados(cert, FpDadosCertificado);
    return !FpDadosCertificado.SubjectName().isEmpty();
}

// The context stays owned by this object; the pointer is valid until the next load or unload and
// may be null.
const TContextoCertificado* TDFeOpenSSLCrypt::CertContexto() {
    CarregarSeNecessario();
    return FContexto.get();
}

} // namespace Kestro::PDV::Fiscal
