/*
 * Turns a password into an Argon2id encoded string and checks a typed one against it. Both paths
 * start with NormalizarSenha and UTF-8, so storing and checking hash the same bytes for the same
 * password. A check first has Interpretar parse and bound the stored text, then recomputes the raw
 * hash with the salt and costs found there rather than with the constants for new values, so
 * changing those constants does not invalidate rows already stored.
 */
#include "foundation/core/SenhaArmazenada.h"

#include <QByteArray>
#include <QRegularExpression>

#include <argon2.h>
#include <openssl/rand.h>
#include <string.h>

#include "foundation/core/Excecao.h"
#include "foundation/core/Hash.h"

namespace Kestro {

namespace {

// Argon2id with 19 MiB, two passes and one lane: the smallest cost current
// guidance accepts for a password, which keeps a check at the till well
// under 100 ms.
constexpr uint32_t Passadas = 2;
constexpr uint32_t MemoriaKiB = 19456;
constexpr uint32_t Faixas = 1;
constexpr size_t TamanhoSal = 16;
constexpr size_t TamanhoHash = 32;

// What a stored value may ask of a check: a corrupt or planted row must not
// make the till allocate gigabytes or spin for minutes.
constexpr uint32_t MemoriaMaximaKiB = 262144;
constexpr uint32_t PassadasMaximas = 16;
constexpr uint32_t FaixasMaximas = 16;

const QString Prefixo = QStringLiteral("$argon2");

// Zeroes the bytes it holds when it goes out of scope.
struct TBytesSecretos {
    QByteArray Dados;
    ~TBytesSecretos() {
        // explicit_bzero is not optimised away, as a memset just before the release could be.
        // Dados should be the only holder of its bytes: data() detaches a shared QByteArray, and
        // only the new copy would be zeroed.
        if (!Dados.isEmpty()) explicit_bzero(Dados.data(), size_t(Dados.size()));
    }
};

// Base64 without padding, in its one canonical spelling.
bool DecodificarBase64(const QString& texto, QByteArray& saida) {
    const QByteArray ascii = texto.toLatin1();
    auto r = QByteArray::fromBase64Encoding(ascii, QByteArray::AbortOnBase64DecodingErrors);
    if (!r || r.decoded.isEmpty()) return false;
    // Refuses text with stray bits in its last character: "QQ" and "QR" both carry the byte 0x41,
    // but only "QQ" is what encoding it gives.
    if (r.decoded.toBase64(QByteArray::OmitTrailingEquals) != ascii) return false;
    saida = std::move(r.decoded);
    return true;
}

struct TFormaArmazenada {
    uint32_t Passadas = 0, MemoriaKiB = 0, Faixas = 0;
    QByteArray Sal, Hash;
};

bool Interpretar(const QString& valor, TFormaArmazenada& f) {
    static const QRegularExpression formato(QStringLiteral(
        R"(^\$argon2id\$v=19\$m=([0-9]{1,7}),t=([0-9]{1,2}),p=([0-9]{1,2})\$([A-Za-z0-9+/]+)\$([A-Za-z0-9+/]+)$)"));
    const QRegularExpressionMatch m = formato.match(valor);
    if (!m.hasMatch()) return false;
    f.MemoriaKiB = m.captured(1).toUInt();
    f.Passadas = m.captured(2).toUInt();
    f.Faixas = m.captured(3).toUInt();
    // Argon2 needs 8 KiB per lane, so p=4 requires m of at least 32.
    if (f.Faixas < 1 || f.Faixas > FaixasMaximas || f.Passadas < 1 || f.Passadas > PassadasMaximas ||
        f.MemoriaKiB < 8 * f.Faixas || f.MemoriaKiB > MemoriaMaximaKiB)
        return false;
    if (!DecodificarBase64(m.captured(4), f.Sal) || !DecodificarBase64(m.captured(5), f.Hash)) return false;
    return f.Sal.size() >= 8 && f.Sal.size() <= 64 && f.Hash.size() >= 16 && f.Hash.size() <= 64;
}

} // namespace

QString NormalizarSenha(const QString& senha) {
    QString r = senha;
    // Changing this mapping would make hashes already stored stop matching.
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - (u'a' - u'A'));
    return r;
}

QString FormaArmazenadaSenha(const QString& senha) {
    const TBytesSecretos texto{NormalizarSenha(senha).toUtf8()};
    unsigned char sal[TamanhoSal];
    if (RAND_bytes(sal, int(sizeof sal)) != 1) throw Exception(QStringLiteral("Falha ao gerar o sal da senha"));
    // The length counts the closing NUL, which is where the QString made from constData() ends.
    // With the present constants the text has 97 characters.
    const size_t tamanho =
        argon2_encodedlen(Passadas, MemoriaKiB, Faixas, uint32_t(sizeof sal), TamanhoHash, Argon2_id);
    QByteArray codificada(qsizetype(tamanho), '\0');
    const int r =
        argon2id_hash_encoded(Passadas, MemoriaKiB, Faixas, texto.Dados.constData(), size_t(texto.Dados.size()), sal,
                              sizeof sal, TamanhoHash, codificada.data(), size_t(codificada.size()));
    if (r != ARGON2_OK)
        throw Exception(QStringLiteral("Falha ao proteger a senha: ") + QString::fromLatin1(argon2_error_message(r)));
    return QString::fromLatin1(codificada.constData());
}

bool SenhaConfere(const QString& armazenada, const QString& senhaDigitada) {
    TFormaArmazenada f;
    if (!Interpretar(armazenada, f)) return false;
    const TBytesSecretos texto{NormalizarSenha(senhaDigitada).toUtf8()};
    // The output length is itself an input to Argon2, so the buffer must be as long as the stored
    // hash.
    TBytesSecretos calculado{QByteArray(f.Hash.size(), '\0')};
    const int r = argon2id_hash_raw(f.Passadas, f.MemoriaKiB, f.Faixas, texto.Dados.constData(),
                                    size_t(texto.Dados.size()), f.Sal.constData(), size_t(f.Sal.size()),
                                    calculado.Dados.data(), size_t(calculado.Dados.size()));
    // A failed computation, for instance for lack of memory, also answers false, like a wrong
    // password.
    return r == ARGON2_OK && IguaisTempoConstante(calculado.Dados, f.Hash);
}

bool EhFormaArmazenadaSenha(const QString& valor) { return valor.startsWith(Prefixo); }

// Lacks the version, cost, salt and hash fields, so Interpretar refuses it before any hashing.
QString FormaArmazenadaSemSenha() { return QStringLiteral("$argon2id$sem-senha"); }

} // namespace Kestro
