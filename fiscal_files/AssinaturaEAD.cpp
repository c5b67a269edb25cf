/*
 * Computes digests and RSA signatures with OpenSSL, writes and checks the EAD line that closes a
 * signed file, and converts keys between PEM, XML, OpenSSH and PFX. For hashing, signing and
 * checking, the text, byte and file forms end in one that reads a QIODevice and feeds a digestor
 * in steps. Keys are not kept between calls: an operation that needs one asks the matching event
 * for its text, parses it and frees it. The EAD is the signature over the MD5 of the bytes before
 * it, as 256 hexadecimal characters, which ties it to 1024-bit keys.
 */
#include "fiscal_files/AssinaturaEAD.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <memory>
#include <sys/file.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/rsa.h>

#include "foundation/config/CodificacaoTexto.h"
#include "foundation/tablecontrol/ControleInclusaoExclusao.h"
#include "fiscal_files/ChaveAssinaturaEAD.h"

namespace Kestro::PDV::Fiscal {

namespace {

using TChave = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using TBio = std::unique_ptr<BIO, decltype(&BIO_free)>;
using TBn = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
using TMd = std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)>;
using TMdCtx = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using TPkeyCtx = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

// OpenSSL queues its errors per thread. Emptying the queue before throwing keeps this failure from
// turning up in a later, unrelated call.
[[noreturn]] void Falhar(const QString& mensagem) {
    ERR_clear_error();
    throw EKacEADException(mensagem);
}

// Zeroes a key text when it goes, also on a failure.
struct TTextoChave {
    QByteArray Dados;
    ~TTextoChave() {
        if (!Dados.isEmpty()) OPENSSL_cleanse(Dados.data(), size_t(Dados.size()));
    }
};

const unsigned char* U(const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); }

QByteArray Saida(const QByteArray& bytes, TKacEADDgstOutput saida) {
    switch (saida) {
    case TKacEADDgstOutput::outHexa: return bytes.toHex().toUpper();
    case TKacEADDgstOutput::outBase64: return bytes.toBase64().trimmed();
    case TKacEADDgstOutput::outBinary: break;
    }
    return bytes;
}

// The memory belongs to the BIO, so the bytes are copied into the result before the caller frees
// it.
QByteArray TextoDoBio(BIO* bio) {
    char* p = nullptr;
    const long n = BIO_get_mem_data(bio, &p);
    return QByteArray(p, qsizetype(n));
}

// Writes the general public key form, the same one that LerChave reads back when it is asked for a
// public key.
QByteArray PEMPublica(EVP_PKEY* chave) {
    TBio bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PUBKEY(bio.get(), chave) != 1) Falhar(QStringLiteral("Erro ao ler chave Publica RSA"));
    return TextoDoBio(bio.get());
}

QByteArray PEMPrivada(EVP_PKEY* chave) {
    TBio bio(BIO_new(BIO_s_mem()), &BIO_free);
    // Traditional form with no cipher: the text carries no pass phrase, as it must for LerChave,
    // which supplies none, to read it again.
    if (!bio || PEM_write_bio_PrivateKey_traditional(bio.get(), chave, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        Falhar(QStringLiteral("Erro ao ler a Chave"));
    return TextoDoBio(bio.get());
}

// A public RSA key of the two hexadecimal numbers.
TChave ChaveDeModuloEExpoente(QString modulo, QString expoente) {
    modulo = modulo.trimmed();
    expoente = expoente.trimmed();
    if (modulo.isEmpty()) Falhar(QStringLiteral("Erro: Modulo não informada"));
    if (expoente.isEmpty()) Falhar(QStringLiteral("Erro: Expoente não informado"));
    auto numero = [](const QString& hex, const char* erro) {
        const QByteArray texto = hex.toLatin1();
        BIGNUM* bn = nullptr;
        // BN_hex2bn stops at the first character that is not a hexadecimal digit and returns how
        // many it took. For "12G4" that is 2 against a length of 4, so the number is refused and
        // not silently shortened. The partial number is freed first, because Falhar does not
        // return.
        if (BN_hex2bn(&bn, texto.constData()) != int(texto.size())) {
            BN_free(bn);
            Falhar(QString::fromUtf8(erro));
        }
        return TBn(bn, &BN_free);
    };
    const TBn n = numero(modulo, "Erro: Modulo inválido");
    const TBn e = numero(expoente, "Erro: Expoente inválido");
    std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> bld(OSSL_PARAM_BLD_new(), &OSSL_PARAM_BLD_free);
    std::unique_ptr<OSSL_PARAM, decltype(&OSSL_PARAM_free)> params(nullptr, &OSSL_PARAM_free);
    TPkeyCtx ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr), &EVP_PKEY_CTX_free);
    EVP_PKEY* chave = nullptr;
    if (!bld || !ctx || OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get()) != 1)
        Falhar(QStringLiteral("Erro ao atribuir Chave lida"));
    // The builder holds the two numbers by reference until this call, so n and e have to be alive
    // up to here.
    params.reset(OSSL_PARAM_BLD_to_param(bld.get()));
    if (!params || EVP_PKEY_fromdata_init(ctx.get()) != 1 ||
        EVP_PKEY_fromdata(ctx.get(), &chave, EVP_PKEY_PUBLIC_KEY, params.get()) != 1)
        Falhar(QStringLiteral("Erro ao atribuir Chave lida"));
    return TChave(chave, &EVP_PKEY_free);
}

QString ValorElemento(const QString& xml, const QString& nome) {
    // The class without "<" keeps the match inside one element. A missing element gives an empty
    // text, which ChaveDeModuloEExpoente refuses with a message of its own. The name goes into the
    // pattern unescaped and so has to be a plain word.
    const QRegularExpression re(QStringLiteral("<%1>([^<]*)</%1>").arg(nome));
    const auto m = re.match(xml);
    return m.hasMatch() ? m.captured(1) : QString();
}

TChave ChaveDoXML(const QString& xml) {
    return ChaveDeModuloEExpoente(ValorElemento(xml, QStringLiteral("modulo")),
                                  ValorElemento(xml, QStringLiteral("expoente_publico")));
}

// Never asks for a pass phrase on the terminal: an encrypted key does not load.
int SemSenha(char*, int, int, void*) { return 0; }

TChave LerChave(TTextoChave& texto, bool privada) {
    texto.Dados.replace("\r\n", "\n");
    // A text with this tag is taken for the XML form. That form holds just modulus and exponent,
    // so the result is a public key whichever kind was asked for.
    if (texto.Dados.contains("<modulo>")) return ChaveDoXML(QString::fromLatin1(texto.Dados));
    // The BIO reads the text in place without copying it; texto has to outlive the parsing, which
    // it does as the caller's variable.
    TBio bio(BIO_new_mem_buf(texto.Dados.constData(), int(texto.Dados.size())), &BIO_free);
    EVP_PKEY* chave = nullptr;
    if (bio)
        chave = privada ? PEM_read_bio_PrivateKey(bio.get(), nullptr, SemSenha, nullptr)
                        : PEM_read_bio_PUBKEY(bio.get(), nullptr, SemSenha, nullptr);
    if (!chave) Falhar(QStringLiteral("Erro ao ler a Chave"));
    return TChave(chave, &EVP_PKEY_free);
}

// Asks OpenSSL's providers for the algorithm by name. Which of the older digests exist depends on
// the installation, so a name that is not found is reported in the message.
TMd Digest(TKacEADDgst digest) {
    const QByteArray nome = NomeDigestEAD(digest).toLatin1();
    EVP_MD* md = EVP_MD_fetch(nullptr, nome.constData(), nullptr);
    if (!md) Falhar(QStringLiteral("Erro ao carregar Digest: ") + QString::fromLatin1(nome));
    return TMd(md, &EVP_MD_free);
}

// Each line, the last one included, is followed by CR LF and encoded as Windows-1252. The digest
// of a list equals that of a file only if the file was written the same way.
QByteArray TextoDasLinhas(const QStringList& linhas) {
    QByteArray r;
    const auto codificacao = Infraestrutura::CodificacaoWin1252();
    for (const QString& l : linhas)
        r += codificacao->Codificar(l) + "\r\n";
    return r;
}

void ExigirArquivo(const QString& arquivo) {
    if (arquivo.trimmed().isEmpty()) Falhar(QStringLiteral("Nome do arquivo não informado!"));
    if (!QFileInfo::exists(arquivo)) Falhar(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado!"));
}

void AbrirLeitura(QFile& f) {
    ExigirArquivo(f.fileName());
    if (!f.open(QIODevice::ReadOnly))
        Falhar(QStringLiteral("Arquivo: ") + f.fileName() + QStringLiteral(" não encontrado!"));
}

// The byte and file forms run the device form over a read-only buffer or the
// file, checked as the file forms check it.
template <typename F>
auto SobreBytes(const QByteArray& dados, F&& trabalho) {
    QBuffer b;
    // setData has no effect on an open buffer, so it comes before open.
    b.setData(dados);
    b.open(QIODevice::ReadOnly);
    return trabalho(b);
}

template <typename F>
auto SobreArquivo(const QString& arquivo, F&& trabalho) {
    QFile f(arquivo);
    AbrirLeitura(f);
    return trabalho(f);
}

// Digest (or signature) of bytes fed in steps.
enum class TOperacao { Resumo, Assinatura, Verificacao };

// One object serves one pass: the constructor prepares the context for its operation, Adicionar
// may be called any number of times, and a single call ends it, Concluir for a digest or a
// signature and Conferir for a verification.
class TDigestor {
public:
    // Signing takes the private key, checking the public one; a digest none.
    TDigestor(TKacEADDgst digest, EVP_PKEY* chave, TOperacao operacao)
        : FMd(Digest(digest)), FCtx(EVP_MD_CTX_new(), &EVP_MD_CTX_free), FOperacao(operacao) {
        bool ok = FCtx != nullptr;
        if (ok && operacao == TOperacao::Assinatura)
            ok = EVP_DigestSignInit(FCtx.get(), nullptr, FMd.get(), nullptr, chave) == 1;
        else if (ok && operacao == TOperacao::Verificacao)
            ok = EVP_DigestVerifyInit(FCtx.get(), nullptr, FMd.get(), nullptr, chave) == 1;
        else if (ok)
            ok = EVP_DigestInit_ex(FCtx.get(), FMd.get(), nullptr) == 1;
        if (!ok) Falhar(QStringLiteral("Não foi possível calcular a assinatura com a chave informada"));
    }
    void Adicionar(const char* dados, qint64 tamanho) {
        const size_t n = size_t(tamanho);
        const int ok = FOperacao == TOperacao::Assinatura    ? EVP_DigestSignUpdate(FCtx.get(), dados, n)
                       : FOperacao == TOperacao::Verificacao ? EVP_DigestVerifyUpdate(FCtx.get(), dados, n)
                                                             : EVP_DigestUpdate(FCtx.get(), dados, n);
        if (ok != 1) Falhar(QStringLiteral("Não foi possível calcular a assinatura com a chave informada"));
    }
    QByteArray Concluir() {
        if (FOperacao == TOperacao::Assinatura) {
            size_t n = 0;
            QByteArray r;
            // Asked twice: with a null buffer OpenSSL gives the greatest possible length, then it
            // writes the signature and sets n to the real one, hence the second resize.
            if (EVP_DigestSignFinal(FCtx.get(), nullptr, &n) == 1) {
                r.resize(qsizetype(n));
                if (EVP_DigestSignFinal(FCtx.get(), reinterpret_cast<unsigned char*>(r.data()), &n) == 1) {
                    r.resize(qsizetype(n));
                    return r;
                }
            }
            // Does not return, so a failed signature never falls through to the digest code below.
            Falhar(QStringLiteral("Não foi possível calcular a assinatura com a chave informada"));
        }
        unsigned char md[EVP_MAX_MD_SIZE];
        unsigned int n = 0;
        if (EVP_DigestFinal_ex(FCtx.get(), md, &n) != 1) Falhar(QStringLiteral("Erro ao calcular o resumo"));
        return QByteArray(reinterpret_cast<const char*>(md), qsizetype(n));
    }
    bool Conferir(const QByteArray& assinatura) {
        // Any result but 1 counts as false, so a wrong signature and a malformed one look alike to
        // the caller. The queue is cleared because neither is raised as an error.
        const bool ok = EVP_DigestVerifyFinal(FCtx.get(), U(assinatura), size_t(assinatura.size())) == 1;
        ERR_clear_error();
        return ok;
    }

private:
    TMd FMd;
    TMdCtx FCtx;
    TOperacao FOperacao;
};

// Feeds [0, tamanho) of the device in steps, reporting progress.
void Alimentar(TDigestor& d, QIODevice& dados, qint64 tamanho, int passo, const TKacEADOnProgress& progresso) {
    // Starts at the beginning wherever the device stood, so earlier reads, such as the search for
    // the EAD line, do not disturb the digest. The device has to be seekable.
    if (!dados.seek(0)) Falhar(QStringLiteral("Erro ao ler os dados"));
    QByteArray buffer(passo, '\0');
    qint64 posicao = 0;
    if (progresso) progresso(posicao, tamanho);
    while (posicao < tamanho) {
        // tamanho may be less than the device holds; this is how an EAD line is kept out of its
        // own digest. With a step of 4096 and a size of 5000 it reads 4096 bytes, then 904.
        const qint64 n = dados.read(buffer.data(), std::min<qint64>(passo, tamanho - posicao));
        if (n <= 0) break;
        d.Adicionar(buffer.constData(), n);
        posicao += n;
        if (progresso) progresso(posicao, tamanho);
    }
}

// Where the EAD line starts and its bytes (trailing CR/LF included).
struct TEADEncontrado {
    // Upper-cased, followed by the line breaks found after it; empty when there is no such line.
    QByteArray Linha;
};

TEADEncontrado Procurar(QIODevice& dados) {
    const qint64 tamanho = dados.size();
    qint64 fim = tamanho;
    char c = 0;
    QByteArray final;
    // Steps back over the closing line breaks and keeps them in order. They are handed back with
    // the line, so that its size tells callers how much to cut from the end: for a line closed by
    // CR LF, two bytes more than the line itself.
    while (fim > 0 && dados.seek(fim - 1) && dados.getChar(&c) && (c == '\r' || c == '\n')) {
        final.prepend(c);
        --fim;
    }
    // Content shorter than an EAD line is read from its start, and an empty device gives an empty
    // text that fails the prefix test.
    const qint64 inicio = std::max<qint64>(0, fim - TamanhoLinhaEAD);
    if (!dados.seek(inicio)) return {};
    const QByteArray linha = dados.read(fim - inicio).trimmed().toUpper();
    if (!linha.startsWith("EAD")) return {};
    return {linha + final};
}

} // namespace

// These names are the ones Digest hands to OpenSSL, so changing their spelling changes which
// algorithm is found.
QString NomeDigestEAD(TKacEADDgst digest) {
    switch (digest) {
    case TKacEADDgst::dgstMD2: return QStringLiteral("md2");
    case TKacEADDgst::dgstMD4: return QStringLiteral("md4");
    case TKacEADDgst::dgstMD5: return QStringLiteral("md5");
    case TKacEADDgst::dgstRMD160: return QStringLiteral("rmd160");
    case TKacEADDgst::dgstSHA: return QStringLiteral("sha");
    case TKacEADDgst::dgstSHA1: return QStringLiteral("sha1");
    case TKacEADDgst::dgstSHA256: return QStringLiteral("sha256");
    case TKacEADDgst::dgstSHA512: return QStringLiteral("sha512");
    }
    return {};
}

QString TKacEAD::OpenSSL_Version() { return QString::fromLatin1(OpenSSL_version(OPENSSL_VERSION)); }

bool TKacEAD::OpenSSL_OldVersion() { return OpenSSL_version_num() < 0x10100000L; }

namespace {

TChave ChavePrivada(const TKacEADGetChave& evento) {
    TTextoChave texto;
    if (evento) evento(texto.Dados);
    // An event that is not set and one that leaves the text blank end in the same refusal.
    if (texto.Dados.trimmed().isEmpty())
        Falhar(QStringLiteral("Chave RSA Privada não especificada no evento: \"OnGetChavePrivada\""));
    // The key object is complete before texto goes out of scope and wipes its bytes.
    return LerChave(texto, true);
}

TChave ChavePublica(const TKacEADGetChave& evento) {
    TTextoChave texto;
    if (evento) evento(texto.Dados);
    if (texto.Dados.trimmed().isEmpty())
        Falhar(QStringLiteral("Chave RSA Publica não especificada no evento: \"OnGetChavePublica\""));
    return LerChave(texto, false);
}

} // namespace

// ---- digests and signatures ----

QByteArray TKacEAD::Digerir(QIODevice& dados, TKacEADDgst digest, bool assinar, TKacEADDgstOutput saida) {
    TChave chave(nullptr, &EVP_PKEY_free);
    // The private key is asked for only when signing, so plain hashes work without any key event.
    if (assinar) chave = ChavePrivada(OnGetChavePrivada);
    TDigestor d(digest, chave.get(), assinar ? TOperacao::Assinatura : TOperacao::Resumo);
    Alimentar(d, dados, dados.size(), FBufferSize, OnProgress);
    return Saida(d.Concluir(), saida);
}

// The signature text alone: it has neither the "EAD" prefix nor the line break that
// AssinarArquivoComEAD may add and sign, so for a file without a final LF the two differ.
QByteArray TKacEAD::CalcularEAD(QIODevice& dados) {
    return Digerir(dados, TKacEADDgst::dgstMD5, true, TKacEADDgstOutput::outHexa);
}
QByteArray TKacEAD::CalcularEAD(const QByteArray& dados) {
    return SobreBytes(dados, [&](QIODevice& b) { return CalcularEAD(b); });
}
QByteArray TKacEAD::CalcularEAD(const QStringList& linhas) { return CalcularEAD(TextoDasLinhas(linhas)); }
QByteArray TKacEAD::CalcularEADArquivo(const QString& arquivo) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return CalcularEAD(f); });
}

QByteArray TKacEAD::CalcularHash(QIODevice& dados, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return Digerir(dados, digest, false, saida);
}
QByteArray TKacEAD::CalcularHash(const QByteArray& dados, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return SobreBytes(dados, [&](QIODevice& b) { return CalcularHash(b, digest, saida); });
}
QByteArray TKacEAD::CalcularHash(const QStringList& linhas, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return CalcularHash(TextoDasLinhas(linhas), digest, saida);
}
QByteArray TKacEAD::CalcularHashArquivo(const QString& arquivo, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return CalcularHash(f, digest, saida); });
}

QByteArray TKacEAD::CalcularAssinatura(QIODevice& dados, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return Digerir(dados, digest, true, saida);
}
QByteArray TKacEAD::CalcularAssinatura(const QByteArray& dados, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return SobreBytes(dados, [&](QIODevice& b) { return CalcularAssinatura(b, digest, saida); });
}
QByteArray TKacEAD::CalcularAssinatura(const QStringList& linhas, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return CalcularAssinatura(TextoDasLinhas(linhas), digest, saida);
}
QByteArray TKacEAD::CalcularAssinaturaArquivo(const QString& arquivo, TKacEADDgst digest, TKacEADDgstOutput saida) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return CalcularAssinatura(f, digest, saida); });
}

bool TKacEAD::VerificarAssinatura(QIODevice& dados, const QByteArray& assinatura, TKacEADDgst digest) {
    // The signature is expected as raw bytes, so a result of CalcularAssinatura fits only if it
    // was made with outBinary. A mismatch returns false, while a missing or unreadable key throws.
    const TChave chave = ChavePublica(OnGetChavePublica);
    TDigestor d(digest, chave.get(), TOperacao::Verificacao);
    Alimentar(d, dados, dados.size(), FBufferSize, OnProgress);
    return d.Conferir(assinatura);
}
bool TKacEAD::VerificarAssinatura(const QByteArray& dados, const QByteArray& assinatura, TKacEADDgst digest) {
    return SobreBytes(dados, [&](QIODevice& b) { return VerificarAssinatura(b, assinatura, digest); });
}
bool TKacEAD::VerificarAssinaturaArquivo(const QString& arquivo, const QByteArray& assinatura, TKacEADDgst digest) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return VerificarAssinatura(f, assinatura, digest); });
}

// ---- the EAD line ----

QByteArray TKacEAD::LeEAD(QIODevice& dados) { return Procurar(dados).Linha; }
QByteArray TKacEAD::LeEAD(const QByteArray& dados) {
    return SobreBytes(dados, [&](QIODevice& b) { return LeEAD(b); });
}
QByteArray TKacEAD::LeEADArquivo(const QString& arquivo) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return LeEAD(f); });
}

// Cuts the line together with the breaks after it; the break before it stays, as it is part of the
// signed content. Without an EAD line the data are left alone and the result is empty.
QByteArray TKacEAD::RemoveEAD(QByteArray& dados) {
    const QByteArray ead = LeEAD(dados);
    if (!ead.isEmpty()) dados.chop(ead.size());
    return ead;
}
QByteArray TKacEAD::RemoveEADArquivo(const QString& arquivo) {
    // Opening for reading and writing would create a missing file, so its existence is checked
    // first.
    ExigirArquivo(arquivo);
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadWrite))
        Falhar(QStringLiteral("Arquivo: ") + arquivo + QStringLiteral(" não encontrado!"));
    const QByteArray ead = LeEAD(f);
    if (!ead.isEmpty() && !f.resize(f.size() - ead.size())) Falhar(QStringLiteral("Erro ao remover o EAD do arquivo"));
    return ead;
}

// Takes the EAD with or without its prefix and tries two readings of it: a regular PKCS#1
// signature of the MD5, then the form described further down. It returns true or throws, never
// false, so callers have to expect an exception for a file that does not match.
bool TKacEAD::VerificarEADInterno(QIODevice& dados, qint64 tamanho, QByteArray ead) {
    ead = ead.trimmed();
    if (ead.left(3).toUpper() == "EAD") ead = ead.mid(3).trimmed();
    if (ead.isEmpty()) Falhar(QStringLiteral("Registro EAD não informado ou não existe no final do Arquivo"));
    if (ead.size() != 256) Falhar(QStringLiteral("EAD deve conter 256 caracteres"));
    const QByteArray assinatura = QByteArray::fromHex(ead);
    // fromHex skips characters that are not digits, so the byte count is tested too: 254 digits
    // and two strays pass the length test but give 127 bytes.
    if (assinatura.size() != 128) Falhar(QStringLiteral("EAD deve conter 256 caracteres"));

    const TChave chave = ChavePublica(OnGetChavePublica);
    // A plain digest without a key, because both readings below need the MD5 itself.
    TDigestor d(TKacEADDgst::dgstMD5, nullptr, TOperacao::Resumo);
    Alimentar(d, dados, tamanho, FBufferSize, OnProgress);
    const QByteArray md5 = d.Concluir();
    if (md5.size() != 16) Falhar(QStringLiteral("Erro ao calcular MD5 do arquivo sem EAD"));

    TPkeyCtx ctx(EVP_PKEY_CTX_new(chave.get(), nullptr), &EVP_PKEY_CTX_free);
    const TMd md = Digest(TKacEADDgst::dgstMD5);
    // EVP_PKEY_verify receives a finished digest instead of the data. Naming MD5 in the context
    // tells it which algorithm mark to expect next to the digest inside the signature.
    if (ctx && EVP_PKEY_verify_init(ctx.get()) == 1 &&
        EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) == 1 &&
        EVP_PKEY_CTX_set_signature_md(ctx.get(), md.get()) == 1 &&
        EVP_PKEY_verify(ctx.get(), U(assinatura), size_t(assinatura.size()), U(md5), size_t(md5.size())) == 1) {
        ERR_clear_error();
        return true;
    }
    // Files signed by fiscal-printer libraries: the MD5 lies somewhere in the
    // block the public key recovers without padding.
    TPkeyCtx bruto(EVP_PKEY_CTX_new(chave.get(), nullptr), &EVP_PKEY_CTX_free);
    QByteArray bloco(256, '\0');
    // Goes in as the room available and comes out as the length written. 128 bytes is the block of
    // a 1024-bit key, the size that fits the 256 characters.
    size_t n = size_t(bloco.size());
    if (!bruto || EVP_PKEY_verify_recover_init(bruto.get()) != 1 ||
        EVP_PKEY_CTX_set_rsa_padding(bruto.get(), RSA_NO_PADDING) != 1 ||
        EVP_PKEY_verify_recover(bruto.get(), reinterpret_cast<unsigned char*>(bloco.data()), &n, U(assinatura),
                                size_t(assinatura.size())) != 1 ||
        n != 128)
        Falhar(QStringLiteral("Erro ao descriptografar EAD"));
    bloco.resize(qsizetype(n));
    ERR_clear_error();
    if (bloco.contains(md5)) return true;
    Falhar(QStringLiteral(
        "Não foi possível verificar a assinatura do arquivo:\r\n\r\nVerifique se a chave informada é mesmo a chave "
        "correta antes de continuar.\r\n\r\nVerifique também se o arquivo foi assinado com a DLL de algum fabricante "
        "de impressoras fiscais, os fabricantes de impressoras fiscais criptografam o MD5 do arquivo antes de efetuar "
        "a criptografia para a assinatura EAD o que torna possível a verificação da assinatura somente utilizando o "
        "aplicativo eECFc, somente este aplicativo possui as rotinas de descriptografia para cada fabricante."));
}

bool TKacEAD::VerificarEAD(QIODevice& dados, const QByteArray& ead) {
    // An EAD handed in means that the device holds content only, and all of it is digested.
    // Otherwise the line is read from the end and its size taken off; if there is none, the empty
    // text is refused by the inner check.
    if (!ead.isEmpty()) return VerificarEADInterno(dados, dados.size(), ead);
    const QByteArray lida = LeEAD(dados);
    return VerificarEADInterno(dados, dados.size() - lida.size(), lida);
}
bool TKacEAD::VerificarEAD(const QByteArray& dados, const QByteArray& ead) {
    return SobreBytes(dados, [&](QIODevice& b) { return VerificarEAD(b, ead); });
}
bool TKacEAD::VerificarEAD(const QStringList& linhas) {
    if (linhas.isEmpty()) Falhar(QStringLiteral("Conteudo Informado é vazio"));
    // The last entry is taken as the EAD and the others as content, each closed by CR LF. If the
    // last entry is empty, it counts as no EAD given, and the line is then looked for at the end
    // of the entries before it.
    const QByteArray ead = linhas.last().toLatin1();
    return VerificarEAD(TextoDasLinhas(linhas.mid(0, linhas.size() - 1)), ead);
}
bool TKacEAD::VerificarEADArquivo(const QString& arquivo, const QByteArray& ead) {
    return SobreArquivo(arquivo, [&](QIODevice& f) { return VerificarEAD(f, ead); });
}

QByteArray TKacEAD::AssinarArquivoComEAD(const QString& nomeArquivo, bool removeEADSeExistir) {
    // Checked before opening, since a missing file would otherwise be created empty and then
    // signed.
    ExigirArquivo(nomeArquivo);
    QFile f(nomeArquivo);
    if (!f.open(QIODevice::ReadWrite))
        Falhar(QStringLiteral("Arquivo: ") + nomeArquivo + QStringLiteral(" não encontrado!"));
    // Does not wait: a lock held through another open handle fails at once. Closing the file on
    // return gives it up.
    if (::flock(f.handle(), LOCK_EX | LOCK_NB) != 0)
        Falhar(QStringLiteral("Arquivo: ") + nomeArquivo + QStringLiteral(" em uso por outro programa"));

    // Everything is computed first: a failure leaves the file as it was.
    const TChave chave = ChavePrivada(OnGetChavePrivada);
    qint64 tamanho = f.size();
    // Only the size is reduced here; the old line is still in the file. With the option off, an
    // existing EAD counts as content and a second one is put after it.
    if (removeEADSeExistir) tamanho -= LeEAD(f).size();
    char ultimo = 0;
    // The EAD has to begin a line of its own. Content that does not end in LF, an empty file
    // included, gets a CR LF first: "abc" is signed and stored as "abc" plus CR LF.
    const bool terminaEmLF = tamanho > 0 && f.seek(tamanho - 1) && f.getChar(&ultimo) && ultimo == '\n';
    const QByteArray quebra = terminaEmLF ? QByteArray() : QByteArrayLiteral("\r\n");

    TDigestor d(TKacEADDgst::dgstMD5, chave.get(), TOperacao::Assinatura);
    Alimentar(d, f, tamanho, FBufferSize, OnProgress);
    // The added break is signed as well, because a check digests everything that stands before the
    // EAD, this break included.
    d.Adicionar(quebra.constData(), quebra.size());
    const QByteArray hexa = d.Concluir().toHex().toUpper();
    // A key of another size gives another length, 512 characters for 2048 bits, and is refused
    // while the file is still untouched.
    if (hexa.size() != 256)
        Falhar(MensagemTamanhoChaveEAD(int(hexa.size())));
    const QByteArray linha = QByteArrayLiteral("EAD") + hexa;

    // The changes to the file start here: the old line is cut, then the break and the new line are
    // written at the same spot. No break follows the EAD, which the search for it accepts.
    if (tamanho != f.size() && !f.resize(tamanho)) Falhar(QStringLiteral("Erro ao remover o EAD do arquivo"));
    if (!f.seek(tamanho) || f.write(quebra) != quebra.size()) Falhar(QStringLiteral("Erro ao gravar LineBreak"));
    if (f.write(linha) != linha.size() || !f.flush()) Falhar(QStringLiteral("Erro ao gravar o EAD no arquivo"));
    return linha;
}

QString TKacEAD::MD5FromString(const QString& texto) { return MD5TextoAnsi(texto); }

QString TKacEAD::MD5FromFile(const QString& arquivo) {
    return QString::fromLatin1(CalcularHashArquivo(arquivo, TKacEADDgst::dgstMD5, TKacEADDgstOutput::outHexa));
}

// ---- keys ----

void TKacEAD::GerarChaves(QByteArray& chavePublica, QByteArray& chavePrivada) {
    // 1024 bits make a signature of 128 bytes, the 256 hexadecimal characters that signing and
    // checking an EAD both insist on.
    TChave chave(EVP_RSA_gen(1024), &EVP_PKEY_free);
    if (!chave) Falhar(QStringLiteral("Erro ao gerar par de Chaves RSA"));
    chavePublica = PEMPublica(chave.get());
    chavePrivada = PEMPrivada(chave.get());
}

QByteArray TKacEAD::CalcularChavePublica() {
    // A private key contains the public numbers too, so the public text is derived from it and the
    // public key event is not called.
    const TChave chave = ChavePrivada(OnGetChavePrivada);
    return PEMPublica(chave.get());
}

void TKacEAD::CalcularModuloeExpoente(QString& modulo, QString& expoente) {
    const TChave chave = ChavePublica(OnGetChavePublica);
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    // Each successful call allocates a number that the caller owns. If the second fails the first
    // already exists, so both are freed before throwing; BN_free accepts null.
    if (EVP_PKEY_get_bn_param(chave.get(), OSSL_PKEY_PARAM_RSA_N, &n) != 1 ||
        EVP_PKEY_get_bn_param(chave.get(), OSSL_PKEY_PARAM_RSA_E, &e) != 1) {
        BN_free(n);
        BN_free(e);
        Falhar(QStringLiteral("Erro ao ler chave Publica RSA"));
    }
    const TBn nn(n, &BN_free), ee(e, &BN_free);
    auto hexa = [](const BIGNUM* b) {
        // The text is allocated by OpenSSL and has to go back through its own release function. It
        // is written in whole bytes, so the usual exponent 65537 comes out as "010001".
        char* t = BN_bn2hex(b);
        const QString r = QString::fromLatin1(t).toUpper();
        OPENSSL_free(t);
        return r;
    };
    modulo = hexa(nn.get());
    expoente = hexa(ee.get());
}

QString TKacEAD::GerarXMLeECFc(const QString& nomeSwHouse) {
    QString modulo, expoente;
    CalcularModuloeExpoente(modulo, expoente);
    QString nome = nomeSwHouse;
    // The ampersand is replaced first, otherwise those brought in by the next two replacements
    // would be escaped a second time.
    nome.replace(u'&', QStringLiteral("&amp;"))
        .replace(u'<', QStringLiteral("&lt;"))
        .replace(u'>', QStringLiteral("&gt;"));
    // The element names are the ones ChaveDoXML searches for, so the result can be read back as a
    // public key.
    const QStringList linhas = {QStringLiteral("<?xml version=\"1.0\"?>"),
                                QString(),
                                QStringLiteral("<empresa_desenvolvedora>"),
                                QStringLiteral("  <nome>") + nome + QStringLiteral("</nome>"),
                                QStringLiteral("  <chave>"),
                                QStringLiteral("    <modulo>") + modulo + QStringLiteral("</modulo>"),
                                QStringLiteral("    <expoente_publico>") + expoente +
                                    QStringLiteral("</expoente_publico>"),
                                QStringLiteral("  </chave>"),
                                QStringLiteral("</empresa_desenvolvedora>")};
    return linhas.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

bool TKacEAD::GerarXMLeECFc(const QString& nomeSwHouse, const QString& diretorio) {
    // The name becomes a file name in the folder, never a path.
    if (nomeSwHouse.trimmed().isEmpty() || QFileInfo(nomeSwHouse).fileName() != nomeSwHouse ||
        nomeSwHouse.contains(u'\\') || nomeSwHouse.startsWith(u'.'))
        Falhar(QStringLiteral("Nome da empresa desenvolvedora invalido para o arquivo: ") + nomeSwHouse);
    // Written in the code page that ConverteXMLeECFcParaOpenSSL decodes, so an accented name
    // survives the round trip. A file already there under this name is replaced.
    const QByteArray texto = Infraestrutura::CodificacaoWin1252()->Codificar(GerarXMLeECFc(nomeSwHouse));
    QFile f(QDir(diretorio).filePath(nomeSwHouse + QStringLiteral(".xml")));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(texto) != texto.size())
        Falhar(QStringLiteral("Nao foi possivel gravar ") + f.fileName());
    return true;
}

QByteArray TKacEAD::ConverteXMLeECFcParaOpenSSL(const QString& arquivoXML) {
    QFile f(arquivoXML);
    AbrirLeitura(f);
    // Only modulus and exponent are used; the developer's name in the file has no influence on the
    // key.
    const TChave chave = ChaveDoXML(Infraestrutura::CodificacaoWin1252()->Decodificar(f.readAll()));
    return PEMPublica(chave.get());
}

namespace {

// The SSH wire form of a field: its length as four bytes, highest first, then the bytes
// themselves. "ssh-rsa" is stored as 00 00 00 07 and its seven letters.
void AnexarCampo(QByteArray& destino, const QByteArray& campo) {
    const quint32 n = quint32(campo.size());
    destino += char((n >> 24) & 0xFF);
    destino += char((n >> 16) & 0xFF);
    destino += char((n >> 8) & 0xFF);
    destino += char(n & 0xFF);
    destino += campo;
}

QByteArray BytesDoHexa(QString hexa) {
    // A leading zero completes the first byte: "10001" becomes "010001", the three bytes 01 00 01.
    if (hexa.size() % 2 != 0) hexa.prepend(u'0');
    return QByteArray::fromHex(hexa.toLatin1());
}

} // namespace

QString TKacEAD::ConverteChavePublicaParaOpenSSH() {
    QString modulo, expoente;
    CalcularModuloeExpoente(modulo, expoente);
    QByteArray blob;
    AnexarCampo(blob, QByteArrayLiteral("ssh-rsa"));
    // The format puts the exponent before the modulus, the reverse of the order in which they were
    // fetched.
    AnexarCampo(blob, BytesDoHexa(expoente));
    // SSH reads these numbers as signed. A 1024-bit modulus has its top bit set and would count as
    // negative without the zero byte in front.
    AnexarCampo(blob, QByteArray(1, '\0') + BytesDoHexa(modulo));
    return QStringLiteral("ssh-rsa ") + QString::fromLatin1(blob.toBase64());
}

QByteArray TKacEAD::ConverterChavePublicaDeOpenSSH(const QString& chavePublicaOpenSSH) {
    const QStringList partes = chavePublicaOpenSSH.trimmed().split(u' ', Qt::SkipEmptyParts);
    // The first part is the key type and the second the Base64 data; a remark after them is
    // ignored. With fewer than two parts the blob stays empty and is refused below.
    const QByteArray blob = partes.size() >= 2 ? QByteArray::fromBase64(partes.at(1).toLatin1()) : QByteArray();
    QList<QByteArray> campos;
    for (qsizetype i = 0; i + 4 <= blob.size() && campos.size() < 3;) {
        const quint32 n = (quint32(quint8(blob[i])) << 24) | (quint32(quint8(blob[i + 1])) << 16) |
                          (quint32(quint8(blob[i + 2])) << 8) | quint32(quint8(blob[i + 3]));
        i += 4;
        // A length beyond the bytes that remain ends the loop, so nothing is read past the blob
        // and the field count then refuses the key. Both sides are unsigned, so a length with its
        // top bit set is not mistaken for a negative one.
        if (n > quint32(blob.size() - i)) break;
        campos.append(blob.mid(i, qsizetype(n)));
        i += qsizetype(n);
    }
    if (campos.size() != 3 || campos.at(0) != "ssh-rsa")
        Falhar(QStringLiteral("Conteudo de chave Publica de OpenSSH inválido"));
    // The fields are type, exponent and modulus, so the modulus is the last one. The zero byte in
    // front of it does not alter the number.
    const TChave chave =
        ChaveDeModuloEExpoente(QString::fromLatin1(campos.at(2).toHex()), QString::fromLatin1(campos.at(1).toHex()));
    return PEMPublica(chave.get());
}

void TKacEAD::LerChavesPFX(const QByteArray& pfx, const QByteArray& senha, QByteArray& chavePrivada,
                           QByteArray& chavePublica) {
    // The decoder moves the pointer it is given past what it read, so it gets a local one.
    const unsigned char* p = U(pfx);
    std::unique_ptr<PKCS12, decltype(&PKCS12_free)> p12(d2i_PKCS12(nullptr, &p, long(pfx.size())), &PKCS12_free);
    if (!p12) Falhar(QStringLiteral("Erro ao ler PFX"));
    EVP_PKEY* chave = nullptr;
    X509* certificado = nullptr;
    STACK_OF(X509)* cadeia = nullptr;
    TTextoChave s{senha};
    // Parsing may succeed for a file that holds no private key, hence the extra test. On this path
    // whatever was allocated is freed by hand before Falhar throws; the three release calls accept
    // null.
    if (PKCS12_parse(p12.get(), s.Dados.constData(), &chave, &certificado, &cadeia) != 1 || !chave) {
        EVP_PKEY_free(chave);
        X509_free(certificado);
        sk_X509_pop_free(cadeia, X509_free);
        Falhar(QStringLiteral("Erro ao interpretar PFX"));
    }
    // Held by an owner from here on, because writing either PEM text may throw.
    const TChave dona(chave, &EVP_PKEY_free);
    X509_free(certificado);
    sk_X509_pop_free(cadeia, X509_free);
    chavePrivada = PEMPrivada(dona.get());
    // Derived from the private key, not taken from the certificate, so the two texts belong to the
    // same pair.
    chavePublica = PEMPublica(dona.get());
}

void TKacEAD::LerChavesArquivoPFX(const QString& arquivo, const QByteArray& senha, QByteArray& chavePrivada,
                                  QByteArray& chavePublica) {
    QFile f(arquivo);
    AbrirLeitura(f);
    LerChavesPFX(f.readAll(), senha, chavePrivada, chavePublica);
}

} // namespace Kestro::PDV::Fiscal
