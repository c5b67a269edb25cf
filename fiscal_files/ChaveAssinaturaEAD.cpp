/*
 * Reads, checks and installs the private key file that signs the fiscal text files, and keeps its
 * path and expected digest in the settings. Loading starts from those settings, applies the owner
 * and mode rules while reading the file, then compares the digest of the decoded body with the
 * recorded one. Installing runs the digest and RSA checks on the source first, writes the file,
 * records path and digest, and ends by calling the loader on the result. The command line function
 * wraps the installation and turns its outcome into an exit code. Buffers that held key material
 * are zeroed on normal returns and on exceptions alike.
 */
#include "fiscal_files/ChaveAssinaturaEAD.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "foundation/config/IniTipado.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/Hash.h"
#include "foundation/core/LeituraArquivo.h"
#include "foundation/log/DiretoriosAplicativo.h"
#include "nfce/document/DFeException.h"
#include "nfce/sefaz/ssl/ChavePrivadaRSA.h"

namespace Kestro::PDV::Fiscal {

namespace {

// Reading and installing share these names. Renaming the digest key would make an installed
// terminal look as if it had no key; renaming the path key would send it to the default file.
const QString Secao = QStringLiteral("EAD");
const QString ChaveArquivo = QStringLiteral("ArquivoChave");
const QString ChaveDigesto = QStringLiteral("SHA256");
const QString NomePadrao = QStringLiteral("KESTRO_PDV_CHAVE_EAD.pem");
const QString PrefixoComando = QStringLiteral("/INSTALAR_CHAVE_EAD:");

// Raised both for a missing file and for a digest that was not recorded, since the remedy is the
// same: install the key at the path named.
[[noreturn]] void Ausente(const QString& arquivo) {
    throw EChaveAssinaturaEAD(QStringLiteral("Recurso de assinatura EAD ausente. Instale o arquivo da chave EAD em ") +
                              arquivo + QStringLiteral("."));
}
[[noreturn]] void Invalido() { throw EChaveAssinaturaEAD(QStringLiteral("Recurso de assinatura EAD invalido.")); }

// explicit_bzero is used because a plain memset on a buffer that is about to be released may be
// optimized away.
void Zerar(QByteArray& dados) {
    if (!dados.isEmpty())
        explicit_bzero(dados.data(), size_t(dados.size()));
}

// Zeroes what it holds when it goes out of scope, also on a refusal.
struct TSegredo {
    QByteArray Dados;
    ~TSegredo() { Zerar(Dados); }
};

// Removes each "-----BEGIN ...-----" and "-----END ...-----" marker text.
void RemoverMarcadores(QByteArray& texto) {
    // For "-----BEGIN X-----" at position 0 the search for the closing dashes starts at 10 and
    // finds them at 12, so 12 + 5 - 0 = 17 characters go, the whole marker. Starting after the
    // opening text keeps its own leading dashes from being taken as the end. A marker without
    // closing dashes is refused.
    for (const char* inicio : {"-----BEGIN", "-----END"}) {
        qsizetype i;
        while ((i = texto.indexOf(inicio)) >= 0) {
            const qsizetype fim = texto.indexOf("-----", i + qsizetype(std::strlen(inicio)));
            if (fim < 0)
                Invalido();
            texto.remove(i, fim + 5 - i);
        }
    }
}

// The lower-case SHA-256 of the DER bytes under the PEM text; the copies of
// the body and the decoded bytes are zeroed.
QString DigestoDER(const QByteArray& pem) {
    // QByteArray shares its buffer between copies, so detach gives this copy bytes of its own and
    // the edits and the zeroing below leave the caller's PEM intact.
    TSegredo corpo{pem};
    corpo.Dados.detach();
    RemoverMarcadores(corpo.Dados);
    // Line breaks must go before decoding, because the strict option below rejects characters
    // outside the Base64 alphabet instead of skipping them.
    corpo.Dados.removeIf([](char c) { return c == '\r' || c == '\n'; });
    TSegredo base64{corpo.Dados.trimmed()};
    base64.Dados.detach();
    auto decodificado = QByteArray::fromBase64Encoding(base64.Dados, QByteArray::AbortOnBase64DecodingErrors);
    TSegredo der{std::move(*decodificado)};
    if (!decodificado || der.Dados.isEmpty())
        Invalido();
    return Sha256Hex(der.Dados).toLower();
}

// A SHA-256 has 32 bytes, hence 64 hexadecimal digits in either case. The empty text of a terminal
// without an installed key fails on the length.
bool DigestoValido(const QString& digesto) {
    if (digesto.size() != 64)
        return false;
    for (const QChar c : digesto)
        if (!c.isDigit() && !(c.toLower() >= u'a' && c.toLower() <= u'f'))
            return false;
    return true;
}

[[noreturn]] void Inseguro(const QString& arquivo) {
    throw EChaveAssinaturaEAD(QStringLiteral("Arquivo da chave EAD recusado: exige arquivo comum do usuario do PDV com "
                                             "permissao 0600 (") +
                              arquivo + QStringLiteral(")."));
}

// The file's bytes: a regular file of this user, no symbolic link, no access
// for group or others and no execution, 1 to 2560 bytes.
QByteArray LerArquivoProtegido(const QString& arquivo) {
    try {
        // The mask covers owner execution and all group and other bits: 0600 and 0400 give 0 and
        // pass, 0644 leaves 044 and 0700 leaves 0100, both refused. The exception thrown inside
        // the callback is not an ERecusaArquivo, so it passes the handler below unchanged.
        return LerArquivoRegular(arquivo, TamanhoMaximoChaveEAD, 1, [&arquivo](const TInfoArquivo& info) {
            if (info.Dono != ::geteuid() || (info.Permissoes & 0177) != 0)
                Inseguro(arquivo);
        });
    } catch (const ERecusaArquivo& e) {
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            Ausente(arquivo);
        if (e.Motivo() == TMotivoRecusaArquivo::ForaDoLimite)
            Invalido();
        Inseguro(arquivo);
    }
}

// The file handed to the install command, bounded as the key file.
QByteArray LerOrigem(const QString& origem) {
    // Owner and mode are not examined here, unlike for the installed file, because the
    // installation writes its own copy with mode 0600.
    try {
        return LerArquivoRegular(origem, TamanhoMaximoChaveEAD, 1);
    } catch (const ERecusaArquivo& e) {
        if (e.Motivo() == TMotivoRecusaArquivo::Ausente)
            throw EChaveAssinaturaEAD(QStringLiteral("Arquivo da chave EAD nao encontrado: ") + origem);
        if (e.Motivo() == TMotivoRecusaArquivo::ForaDoLimite)
            Invalido();
        throw EChaveAssinaturaEAD(QStringLiteral("Arquivo da chave EAD recusado: ") + e.Mensagem());
    }
}

} // namespace

// Each hexadecimal digit carries 4 bits, so 1024 bits sign 256 digits, while a key of 2048 bits
// would give 512.
QString MensagemTamanhoChaveEAD(int digitos) {
    return QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a assinatura teria %1 digitos, o EAD exige 256)")
        .arg(digitos);
}

QString MensagemBitsChaveEAD(int bits) {
    return QStringLiteral("A chave EAD deve ser RSA de 1024 bits (a chave informada tem %1 bits)").arg(bits);
}

TConfiguracaoChaveEAD TConfiguracaoChaveEAD::Ler(const Configuracao::TIniTipado& config,
                                                 const QString& pastaConfiguracao) {
    TConfiguracaoChaveEAD c;
    c.Arquivo = config.ReadString(Secao, ChaveArquivo, {}).trimmed();
    // A blank path setting counts as absent and falls back to the default file; a blank digest
    // stays empty, which the loader refuses.
    if (c.Arquivo.isEmpty())
        c.Arquivo = Infraestrutura::ComBarraFinal(pastaConfiguracao) + NomePadrao;
    c.DigestoSHA256 = config.ReadString(Secao, ChaveDigesto, {}).trimmed();
    return c;
}

QByteArray CarregarChaveAssinaturaEAD(const TConfiguracaoChaveEAD& configuracao) {
    // Checked before the disk is touched: a key file that merely lies at the configured path is
    // not accepted without a recorded digest.
    if (!DigestoValido(configuracao.DigestoSHA256))
        Ausente(configuracao.Arquivo);
    QByteArray pem = LerArquivoProtegido(configuracao.Arquivo);
    // The PEM is returned to the caller, so it cannot sit in a TSegredo; the handler zeroes it on
    // the refusal paths instead.
    try {
        if (DigestoDER(pem).compare(configuracao.DigestoSHA256, Qt::CaseInsensitive) != 0)
            throw EChaveAssinaturaEAD(QStringLiteral("Recurso diverge da assinatura EAD do PDV."));
    } catch (...) {
        Zerar(pem);
        throw;
    }
    return pem;
}

QString InstalarChaveAssinaturaEAD(const QString& origem, Configuracao::TIniTipado& config,
                                   const QString& pastaConfiguracao) {
    TSegredo pem{LerOrigem(origem)};
    // A body that is not Base64 is refused here, before the RSA check runs.
    const QString digesto = DigestoDER(pem.Dados);
    // Only a key that signs is recorded: a PEM of anything else never becomes the EAD key.
    int bits = 0;
    try {
        bits = ConferirChavePrivadaRSA(pem.Dados);
    } catch (const EKacDFeException&) {
        Invalido();
    }
    // Refused here rather than at every export the key could not sign.
    if (bits != BitsChaveEAD)
        throw EChaveAssinaturaEAD(MensagemBitsChaveEAD(bits));

    const TConfiguracaoChaveEAD atual = TConfiguracaoChaveEAD::Ler(config, pastaConfiguracao);
    // Made absolute so that the recorded path does not depend on the working directory of a later
    // run.
    const QString destino = QFileInfo(atual.Arquivo).absoluteFilePath();
    QDir().mkpath(QFileInfo(destino).absolutePath());
    {
        // The inner block ends the writer's life before the file is read back below.
        TGravacaoAtomica gravacao(destino, {}, 0600);
        gravacao.Escrever(pem.Dados);
        gravacao.Confirmar();
    }
    // Recorded only after the file is confirmed, so a failed write leaves the settings pointing at
    // the previous key and digest.
    config.WriteString(Secao, ChaveArquivo, destino);
    config.WriteString(Secao, ChaveDigesto, digesto);

    // Passes the new file through the same owner, mode and digest rules that later loads apply;
    // only the verdict matters, so the bytes are zeroed at once.
    QByteArray conferida = CarregarChaveAssinaturaEAD({destino, digesto});
    Zerar(conferida);
    return digesto;
}

std::optional<QString> ArquivoParaInstalarChaveEAD(const QStringList& argumentos) {
    std::optional<QString> arquivo;
    // The last matching argument wins. A prefix with nothing after it yields an empty path, not an
    // absent one, so the installation is still attempted and reports the refusal.
    for (const QString& a : argumentos)
        if (a.startsWith(PrefixoComando, Qt::CaseInsensitive))
            arquivo = a.mid(PrefixoComando.size());
    return arquivo;
}

std::optional<int> ExecutarComandoInstalarChaveEAD(const QStringList& argumentos, Configuracao::TIniTipado& config,
                                                   const QString& pastaConfiguracao) {
    const std::optional<QString> origem = ArquivoParaInstalarChaveEAD(argumentos);
    // An empty result tells the caller that the command was not requested, which differs from exit
    // code 0.
    if (!origem)
        return std::nullopt;
    try {
        const QString digesto = InstalarChaveAssinaturaEAD(*origem, config, pastaConfiguracao);
        // Read again from the settings because the installation may have replaced the configured
        // path with its absolute form.
        const QString arquivo = TConfiguracaoChaveEAD::Ler(config, pastaConfiguracao).Arquivo;
        std::fprintf(stdout, "%s\n",
                     (QStringLiteral("Chave EAD instalada em ") + arquivo + QStringLiteral(" (SHA-256 ") + digesto +
                      QStringLiteral(")"))
                         .toLocal8Bit()
                         .constData());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", MensagemExcecao(e).toLocal8Bit().constData());
        return 1;
    }
}

} // namespace Kestro::PDV::Fiscal
