/*
 * Turns secrets into the text stored in the database and back again. Proteger takes the
 * installation's key from the credentials file, encrypts under a fresh nonce and labels the result
 * with the prefix and a short key identifier. Abrir reverses this, checking the layout and the
 * identifier before it decrypts; it only reads the key, so opening a value doesn't create one.
 * Both pass through Gcm, which gives the same column binding in each direction, and TentarAbrir
 * wraps Abrir for callers that prefer a false answer to an exception.
 */
#include "foundation/config/SegredosBanco.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

#include "foundation/core/Hash.h"

namespace Kestro::PDV::Configuracao {

namespace {

const QString kSecao = QStringLiteral("SEGURANCA");
const QString kChave = QStringLiteral("ChaveSegredosBanco");
const QString kPrefixo = QStringLiteral("KS1:");
constexpr int kTamanhoChave = 32;
constexpr int kTamanhoNonce = 12;
constexpr int kTamanhoTag = 16;

using TContexto = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// Wipes the bytes it holds when it goes (key material and clear values).
struct TBytesSensiveis {
    QByteArray Dados;
    // Keep Dados unshared: data() detaches a shared QByteArray, and the wipe would then reach only
    // the new copy.
    ~TBytesSensiveis() {
        if (!Dados.isEmpty()) OPENSSL_cleanse(Dados.data(), size_t(Dados.size()));
    }
};

// Stored values carry this identifier, so changing the hash or the length of 8 would make Abrir
// refuse values already saved.
QString IdentificadorChave(const QByteArray& chave) { return Sha256Hex(chave).left(8); }

QByteArray Aleatorios(int tamanho) {
    QByteArray b(tamanho, '\0');
    // RAND_bytes reports success only with 1; throwing on anything else keeps the zero-filled
    // buffer from being used as a key or nonce.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(b.data()), tamanho) != 1)
        throw Kestro::Exception(QStringLiteral("Gerador aleatorio indisponivel para proteger os segredos do banco."));
    return b;
}

// Trimming and upper-casing make " smtp_senha" and "SMTP_SENHA" authenticate alike. The text is
// part of every tag, so altering it makes existing values unreadable.
QByteArray DadosAssociados(const QString& coluna) {
    return QByteArrayLiteral("TB_ECF_CONFIGURACAO.") + coluna.trimmed().toUpper().toUtf8();
}

[[noreturn]] void Indisponivel() { throw ESegredoIndisponivel(TSegredosBanco::MensagemSegredoIndisponivel()); }

// AES-256-GCM of `tamanho` bytes with the column as associated data. Encrypting
// writes the tag to `tag`; decrypting checks it (false when it does not match).
bool Gcm(bool cifrar, const QByteArray& chave, const unsigned char* nonce, const QByteArray& aad,
         const unsigned char* entrada, int tamanho, unsigned char* saida, unsigned char* tag) {
    TContexto ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    const int modo = cifrar ? 1 : 0;
    int n = 0, total = 0;
    // The order matters: cipher, nonce length, then key and nonce, then the column (null output
    // marks it as associated data), then the payload. The tag must be set before the final step
    // when decrypting and can be fetched only after it when encrypting. When decrypting, `saida`
    // already holds unverified bytes if the final step fails, so callers must discard it on false.
    return ctx && EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr, modo) == 1 &&
           EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, kTamanhoNonce, nullptr) == 1 &&
           EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char*>(chave.constData()),
                             nonce, modo) == 1 &&
           EVP_CipherUpdate(ctx.get(), nullptr, &n, reinterpret_cast<const unsigned char*>(aad.constData()),
                            int(aad.size())) == 1 &&
           EVP_CipherUpdate(ctx.get(), saida, &n, entrada, tamanho) == 1 &&
           (total = n, cifrar || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTamanhoTag, tag) == 1) &&
           EVP_CipherFinal_ex(ctx.get(), saida + total, &n) == 1 &&
           (!cifrar || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTamanhoTag, tag) == 1);
}

} // namespace

TSegredosBanco::TSegredosBanco(TCredenciaisPDV& credenciais) : FCredenciais(credenciais) {}

const QStringList& TSegredosBanco::ColunasTerminal() {
    static const QStringList colunas = {QStringLiteral("NFE_CERTIFICADO_SENHA"), QStringLiteral("NFE_TOKEN_NUMERO"),
                                        QStringLiteral("SMTP_SENHA"), QStringLiteral("NFE_WS_PROXY_SENHA")};
    return colunas;
}

bool TSegredosBanco::ColunaSecreta(const QString& coluna) {
    return ColunasTerminal().contains(coluna.trimmed(), Qt::CaseInsensitive);
}

bool TSegredosBanco::Protegido(const QString& armazenado) { return armazenado.startsWith(kPrefixo); }

QString TSegredosBanco::MensagemSegredoIndisponivel() {
    return QStringLiteral(
        "As senhas e o CSC gravados no banco nao podem ser lidos neste computador: a chave de protecao desta "
        "instalacao nao e a que os gravou (banco copiado de outra maquina ou arquivo de credenciais perdido). "
        "Informe novamente a senha do certificado, o CSC e as senhas de e-mail e do proxy em /CONFIG e salve.");
}

QString TSegredosBanco::Proteger(const QString& coluna, const QString& valor) {
    // Returning here also means that saving a blank field doesn't create a key.
    if (valor.isEmpty()) return {};
    TBytesSensiveis chave;
    chave.Dados = QByteArray::fromBase64(
        FCredenciais
            .LerOuCriar(kSecao, kChave, [] { return QString::fromLatin1(Aleatorios(kTamanhoChave).toBase64()); })
            .toLatin1());
    if (chave.Dados.size() != kTamanhoChave) Indisponivel();

    TBytesSensiveis claro;
    claro.Dados = valor.toUtf8();
    // GCM must not reuse a nonce under the same key, so each call draws a new one; protecting the
    // same value twice gives different text.
    const QByteArray nonce = Aleatorios(kTamanhoNonce);
    // Ciphertext and tag share this buffer. For "abc" it has 3 + 16 = 19 bytes; with the nonce
    // that is 31 bytes, or 44 Base64 characters.
    QByteArray cifrado(claro.Dados.size() + kTamanhoTag, '\0');
    auto* saida = reinterpret_cast<unsigned char*>(cifrado.data());
    if (!Gcm(true, chave.Dados, reinterpret_cast<const unsigned char*>(nonce.constData()), DadosAssociados(coluna),
             reinterpret_cast<const unsigned char*>(claro.Dados.constData()), int(claro.Dados.size()), saida,
             saida + claro.Dados.size()))
        throw Kestro::Exception(QStringLiteral("Falha ao proteger o segredo do banco."));
    return kPrefixo + IdentificadorChave(chave.Dados) + QLatin1Char(':') +
           QString::fromLatin1((nonce + cifrado).toBase64());
}

QString TSegredosBanco::Abrir(const QString& coluna, const QString& armazenado) const {
    if (armazenado.isEmpty()) return {};
    if (!Protegido(armazenado)) return armazenado;

    // Base64 has no colon, so a well-formed value splits into exactly the identifier and the
    // payload.
    const QStringList partes = armazenado.mid(kPrefixo.size()).split(QLatin1Char(':'));
    if (partes.size() != 2) Indisponivel();
    TBytesSensiveis chave;
    chave.Dados = QByteArray::fromBase64(FCredenciais.Ler(kSecao, kChave).toLatin1());
    if (chave.Dados.size() != kTamanhoChave || IdentificadorChave(chave.Dados) != partes[0]) Indisponivel();

    const QByteArray bruto = QByteArray::fromBase64(partes[1].toLatin1());
    // Guards the subtraction below against a negative length: 31 bytes leave 31 - 12 - 16 = 3 of
    // ciphertext.
    if (bruto.size() < kTamanhoNonce + kTamanhoTag) Indisponivel();
    const int tamanho = int(bruto.size()) - kTamanhoNonce - kTamanhoTag;
    const auto* nonce = reinterpret_cast<const unsigned char*>(bruto.constData());
    QByteArray tag = bruto.right(kTamanhoTag);
    TBytesSensiveis claro;
    claro.Dados = QByteArray(tamanho, '\0');
    if (!Gcm(false, chave.Dados, nonce, DadosAssociados(coluna), nonce + kTamanhoNonce, tamanho,
             reinterpret_cast<unsigned char*>(claro.Dados.data()), reinterpret_cast<unsigned char*>(tag.data())))
        Indisponivel();
    return QString::fromUtf8(claro.Dados);
}

bool TSegredosBanco::TentarAbrir(const QString& coluna, const QString& armazenado, QString& valor) const {
    try {
        valor = Abrir(coluna, armazenado);
        return true;
    } catch (const ESegredoIndisponivel&) {
        // Only an unreadable secret becomes false; other exceptions still reach the caller.
        valor.clear();
        return false;
    }
}

} // namespace Kestro::PDV::Configuracao
