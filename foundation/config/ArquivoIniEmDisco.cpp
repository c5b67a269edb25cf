/*
 * Reads INI files from a POSIX file system, writes them through a temporary file, and keeps one
 * parsed copy per TArquivoIniEmDisco. Bytes go through LerBytesArquivo and LerArquivoIni into a
 * TArquivoIni; writes go through TGravacaoAtomica, whose Confirmar puts the new file in place. The
 * object compares an lstat signature with the stored one to decide whether to parse again. FIni,
 * FAssinatura and FCarregado belong together and change under FMutex.
 */
#include "foundation/config/ArquivoIniEmDisco.h"

#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "foundation/config/Credenciais.h"
#include "foundation/config/Excecoes.h"
#include "foundation/core/ArquivoAtomico.h"
#include "foundation/core/LeituraArquivo.h"

namespace Kestro::PDV::Configuracao {

using Infraestrutura::EArgumentException;

namespace {

QByteArray Nome(const QString& s) { return QFile::encodeName(s); }

[[noreturn]] void RecusarLink(const QString& caminho) {
    throw EArquivoRecusado(QStringLiteral("O arquivo de configuracao \"%1\" e um link simbolico e nao e usado. "
                                          "Coloque no lugar dele o proprio arquivo.")
                               .arg(caminho));
}

[[noreturn]] void RecusarTipo(const QString& caminho) {
    throw EArquivoRecusado(
        QStringLiteral("O arquivo de configuracao \"%1\" nao e um arquivo comum e nao e usado.").arg(caminho));
}

void ConferirTipo(const QString& caminho, mode_t modo) {
    if (S_ISLNK(modo)) RecusarLink(caminho);
    if (!S_ISREG(modo)) RecusarTipo(caminho);
}

// The mode of the regular file with that name; -1 when nothing has it.
int ModoArquivoRegular(const QString& caminho) {
    struct stat st{};
    if (::lstat(Nome(caminho).constData(), &st) != 0) return -1;
    ConferirTipo(caminho, st.st_mode);
    return int(st.st_mode & 07777);
}

} // namespace

bool ExisteEntrada(const QString& caminho) {
    struct stat st{};
    return ::lstat(Nome(caminho).constData(), &st) == 0;
}

void RecusarSeNaoRegular(const QString& caminho) { (void)ModoArquivoRegular(caminho); }

QByteArray LerBytesArquivo(const QString& caminho) {
    try {
        return LerArquivoRegular(caminho, TArquivoIni::TamanhoMaximoArquivo);
    } catch (const ERecusaArquivo& e) {
        switch (e.Motivo()) {
        // A missing file counts as empty, so the first Alterar can create it.
        case TMotivoRecusaArquivo::Ausente: return {};
        case TMotivoRecusaArquivo::Link: RecusarLink(caminho);
        case TMotivoRecusaArquivo::NaoRegular: RecusarTipo(caminho);
        case TMotivoRecusaArquivo::ForaDoLimite:
            throw EArquivoRecusado(
                QStringLiteral("O arquivo de configuracao \"%1\" tem %2 bytes, acima do limite de %3 bytes.")
                    .arg(caminho)
                    .arg(e.Tamanho())
                    .arg(TArquivoIni::TamanhoMaximoArquivo));
        // These two end as a plain EArquivo, which Atualizar turns into empty content, while
        // EArquivoRecusado passes through it.
        case TMotivoRecusaArquivo::Ilegivel:
        case TMotivoRecusaArquivo::Inseguro: break;
        }
        throw EArquivo(e.Mensagem());
    }
}

TArquivoIni LerArquivoIni(const QString& caminho, QByteArray* lidos) {
    const QByteArray bytes = LerBytesArquivo(caminho);
    if (lidos) *lidos = bytes;
    try {
        return TArquivoIni::DeBytes(bytes);
    } catch (const EArgumentException& e) {
        throw EArquivoRecusado(QStringLiteral("O arquivo de configuracao \"%1\" nao e usado: %2").arg(caminho, e.Mensagem()));
    }
}

void GravarArquivoIniAtomico(const QString& destino, const QByteArray& bytes, const QString& nomeTemporario, int modo) {
    // A link in its place is refused, not replaced by a file.
    const int atual = ModoArquivoRegular(destino);
    // For a new file atual is -1 as well, and the temporary keeps the permissions it was created
    // with.
    if (modo < 0) modo = atual;
    TGravacaoAtomica gravacao(destino, nomeTemporario);
    // Permissions are set while the temporary is still empty.
    if (modo >= 0 && ::chmod(Nome(gravacao.CaminhoTemporario()).constData(), mode_t(modo)) != 0)
        throw EArquivo(QStringLiteral("Nao foi possivel ajustar as permissoes de \"%1\"").arg(gravacao.CaminhoTemporario()));
    gravacao.Escrever(bytes);
    gravacao.Confirmar();
}

void SubstituirIniComCopia(const QString& arquivo, const QByteArray& instantaneo, const QByteArray& novo,
                           const QString& nomeTemporario, const QString& caminhoCopia, const QString& mensagemMudou) {
    const int modo = ModoArquivoRegular(arquivo);

    TGravacaoAtomica gravacao(arquivo, nomeTemporario);
    if (modo >= 0) ::chmod(Nome(gravacao.CaminhoTemporario()).constData(), mode_t(modo));
    gravacao.Escrever(novo);

    // The comparison comes after the new content is written, so a change made during that writing
    // is still noticed.
    if (LerBytesArquivo(arquivo) != instantaneo) throw Infraestrutura::EInvalidOpException(mensagemMudou);

    // The copy is what the file held, less any secret a hand edit left in it.
    TArquivoIni antigo = TArquivoIni::DeBytes(instantaneo);
    // Without a secret key the copy is byte for byte what was read; otherwise it is encoded again
    // from the remaining lines.
    const QByteArray copia = antigo.RemoveKeysIf(ChaveSecreta) > 0 ? antigo.ParaBytes() : instantaneo;
    // The copy is saved before Confirmar, so a failure here leaves the old file in place.
    GravarArquivoIniAtomico(caminhoCopia, copia, {}, 0600);

    gravacao.Confirmar();
}

QString NovoGuidComChaves() { return QUuid::createUuid().toString(QUuid::WithBraces).toUpper(); }

TArquivoIniEmDisco::TArquivoIniEmDisco(QString caminho, bool somenteDono)
    : FCaminho(std::move(caminho)), FSomenteDono(somenteDono) {}

TArquivoIniEmDisco::TAssinatura TArquivoIniEmDisco::AssinaturaDe(const QString& caminho) {
    // A missing file keeps the default signature, so two checks in a row compare equal and the
    // file is not read again.
    TAssinatura a;
    struct stat st{};
    if (::lstat(Nome(caminho).constData(), &st) != 0) return a;
    a.Existe = true;
    a.Dispositivo = st.st_dev;
    a.Inode = st.st_ino;
    a.Tamanho = st.st_size;
    a.ModificadoNs = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return a;
}

void TArquivoIniEmDisco::Atualizar() const {
    // The signature is taken before reading: if the file changes during the read, the stored
    // signature is the older one and the next call loads again.
    const TAssinatura atual = AssinaturaDe(FCaminho);
    if (FCarregado && atual == FAssinatura) return;
    try {
        FIni = LerArquivoIni(FCaminho);
    } catch (const EArquivoRecusado&) {
        // A refusal leaves the stored signature as it was, so the same file is tried again on the
        // next call.
        throw;
    } catch (const EArquivo&) {
        // An unreadable file reads as empty: every key gives its default.
        FIni = TArquivoIni();
    }
    FAssinatura = atual;
    FCarregado = true;
}

// The mutex is not recursive, so alteracao must not call Ler or Alterar on the same object.
void TArquivoIniEmDisco::Alterar(const std::function<bool(TArquivoIni&)>& alteracao) {
    std::lock_guard lock(FMutex);
    const TAssinatura antes = AssinaturaDe(FCaminho);
    // This read bypasses the cache and lets read errors out, so an unreadable file is not
    // overwritten as if it were empty.
    TArquivoIni ini = LerArquivoIni(FCaminho);
    // Returning false must mean that ini is untouched, because it becomes the cached content
    // without being written.
    if (!alteracao(ini)) {
        FIni = std::move(ini);
        FAssinatura = antes;
        FCarregado = true;
        return;
    }
    GravarArquivoIniAtomico(FCaminho, ini.ParaBytes(), {}, FSomenteDono ? 0600 : -1);
    FIni = std::move(ini);
    FAssinatura = AssinaturaDe(FCaminho);
    FCarregado = true;
}

} // namespace Kestro::PDV::Configuracao
