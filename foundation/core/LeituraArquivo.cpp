/*
 * Reads whole files into memory within size limits, and judges by owner and write permission
 * whether a file or folder follows the trust rule. Both readers open a descriptor and hand it to
 * one shared routine, which examines that descriptor and not the path, so the file checked is the
 * file read. Refusals leave as ERecusaArquivo with a reason the caller can test. The checks for
 * files opened elsewhere work on paths and return their verdict instead.
 */
#include "foundation/core/LeituraArquivo.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestro {

namespace {

QString Erro(int codigo) { return QString::fromLocal8Bit(std::strerror(codigo)); }

[[noreturn]] void Ilegivel(const QString& caminho, int codigo) {
    throw ERecusaArquivo(TMotivoRecusaArquivo::Ilegivel,
                         QStringLiteral("Nao foi possivel ler o arquivo \"%1\": %2").arg(caminho, Erro(codigo)));
}

[[noreturn]] void ForaDoLimite(const QString& caminho, qint64 tamanho, qint64 minimo, qint64 maximo) {
    // With limits 0 and 10 the text says "de ate 10 bytes"; with 5 and 10 it says "de 5 a 10
    // bytes".
    const QString limite = minimo > 0 ? QStringLiteral("de %1 a %2 bytes").arg(minimo).arg(maximo)
                                      : QStringLiteral("de ate %1 bytes").arg(maximo);
    throw ERecusaArquivo(
        TMotivoRecusaArquivo::ForaDoLimite,
        QStringLiteral("O arquivo \"%1\" tem %2 bytes; sao aceitos arquivos %3.").arg(caminho).arg(tamanho).arg(limite),
        tamanho);
}

// Takes the error as a value because building a message may itself change errno. Codes without a
// case of their own, such as EACCES, end as Ilegivel.
[[noreturn]] void RecusarAbertura(const QString& caminho, int erro) {
    if (erro == ENOENT || erro == ENOTDIR || caminho.isEmpty())
        throw ERecusaArquivo(TMotivoRecusaArquivo::Ausente, QStringLiteral("Arquivo \"%1\" nao encontrado.").arg(caminho));
    // O_NOFOLLOW makes the open fail with ELOOP when the last part of the path is a symbolic link.
    if (erro == ELOOP)
        throw ERecusaArquivo(TMotivoRecusaArquivo::Link,
                             QStringLiteral("O arquivo \"%1\" e um link simbolico e nao e usado. Indique o "
                                            "proprio arquivo.")
                                 .arg(caminho));
    Ilegivel(caminho, erro);
}

// Closes a descriptor when the scope ends, whichever way it ends.
struct TFecharDescritor {
    int Fd;
    ~TFecharDescritor() { ::close(Fd); }
};

// The open descriptor's file, whole; the descriptor is closed here.
QByteArray LerAberto(int fd, const QString& caminho, qint64 maximo, qint64 minimo,
                     const std::function<void(const TInfoArquivo&)>& conferir) {
    // Takes ownership before the first check, so every throw below, even one from conferir, still
    // closes fd.
    const TFecharDescritor fechar{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) Ilegivel(caminho, errno);
    if (!S_ISREG(st.st_mode))
        throw ERecusaArquivo(TMotivoRecusaArquivo::NaoRegular,
                             QStringLiteral("\"%1\" nao e um arquivo comum e nao e usado.").arg(caminho));
    if (st.st_size < minimo || st.st_size > maximo) ForaDoLimite(caminho, qint64(st.st_size), minimo, maximo);
    if (conferir) conferir({qint64(st.st_size), quint32(st.st_uid), quint32(st.st_mode & 07777)});

    // Reserved once and the read buffer zeroed: a key read here leaves no copy behind.
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    struct TBloco {
        char Dados[65536];
        // Runs on a throw as well. A plain memset could be dropped by the compiler, since the
        // buffer is not read again.
        ~TBloco() { explicit_bzero(Dados, sizeof Dados); }
    } b;
    char* bloco = b.Dados;
    for (;;) {
        const ssize_t n = ::read(fd, bloco, sizeof b.Dados);
        // A signal interrupted the read before any byte arrived; this is no failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Ilegivel(caminho, errno);
        if (n == 0) break;
        // A file that grows while it is read stops at the limit.
        if (bytes.size() + n > maximo) ForaDoLimite(caminho, bytes.size() + n, minimo, maximo);
        // Reached only while the total stays within maximo: with a limit of 10, 8 bytes held and 4
        // more read make 12, which is refused before they are appended.
        bytes.append(bloco, n);
    }
    // The size from fstat may be out of date by now: a file that shrinks from 8 bytes to 3 during
    // the read passes a minimum of 5 above and fails it here.
    if (bytes.size() < minimo) ForaDoLimite(caminho, bytes.size(), minimo, maximo);
    return bytes;
}

bool SegueARegra(quint32 dono, quint32 modo) {
    // A root file with mode 0644 passes; with 0664 the group write bit makes it fail, whoever owns
    // it.
    return (dono == ::geteuid() || dono == 0) && (modo & (S_IWGRP | S_IWOTH)) == 0;
}
bool SegueARegra(const struct stat& st) { return SegueARegra(quint32(st.st_uid), quint32(st.st_mode)); }

[[noreturn]] void Inseguro(const QString& caminho, const QString& pasta = {}) {
    if (pasta.isEmpty())
        throw ERecusaArquivo(TMotivoRecusaArquivo::Inseguro,
                             QStringLiteral("O arquivo \"%1\" foi recusado: so e usado um arquivo do usuario do "
                                            "programa ou do root que ninguem mais possa alterar.")
                                 .arg(caminho));
    throw ERecusaArquivo(TMotivoRecusaArquivo::Inseguro,
                         QStringLiteral("O arquivo \"%1\" foi recusado: a pasta \"%2\" precisa ser do usuario do "
                                        "programa ou do root, sem permissao de escrita para outros.")
                             .arg(caminho, pasta));
}

QString PastaDe(const QString& caminho) { return QFileInfo(caminho).absolutePath(); }

// False has two meanings, told apart by existe: the path could not be examined (existe false), or
// it was and breaks the rule (existe true).
bool StatConfiavel(const QString& caminho, bool seguirLink, bool& existe) {
    struct stat st {};
    const QByteArray nome = QFile::encodeName(caminho);
    existe = (seguirLink ? ::stat(nome.constData(), &st) : ::lstat(nome.constData(), &st)) == 0;
    return existe && SegueARegra(st);
}

} // namespace

ERecusaArquivo::ERecusaArquivo(TMotivoRecusaArquivo motivo, const QString& mensagem, qint64 tamanho)
    : EArquivo(mensagem), FMotivo(motivo), FTamanho(tamanho) {}

QByteArray LerArquivoRegular(const QString& caminho, qint64 maximo, qint64 minimo,
                             const std::function<void(const TInfoArquivo&)>& conferir) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; the type check in LerAberto
    // then refuses it.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) RecusarAbertura(caminho, errno);
    return LerAberto(fd, caminho, maximo, minimo, conferir);
}

QByteArray LerArquivoConfiavel(const QString& caminho, qint64 maximo, qint64 minimo) {
    // An empty path is refused as Ausente before a folder is derived from it.
    if (caminho.isEmpty()) RecusarAbertura(caminho, ENOENT);
    const QFileInfo info(caminho);
    const QString pasta = info.absolutePath();
    // The file is opened relative to the folder that was checked: renaming
    // another folder into its place afterwards changes nothing.
    const int dir = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) RecusarAbertura(caminho, errno);
    const TFecharDescritor fecharPasta{dir};
    struct stat st {};
    if (::fstat(dir, &st) != 0) Ilegivel(caminho, errno);
    // fstat describes the folder actually opened, so a path that reaches it through a link is
    // judged by the link's target.
    if (!SegueARegra(st)) Inseguro(caminho, pasta);
    // Only the bare name is resolved, inside dir. A path ending in a slash has an empty name,
    // which fails with ENOENT and is reported as Ausente.
    const int fd = ::openat(dir, QFile::encodeName(info.fileName()).constData(),
                            O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) RecusarAbertura(caminho, errno);
    // The file's own owner and mode are judged on the open descriptor, after the type and size
    // checks and before the first read.
    return LerAberto(fd, caminho, maximo, minimo, [&caminho](const TInfoArquivo& i) {
        if (!SegueARegra(i.Dono, i.Permissoes)) Inseguro(caminho);
    });
}

QString ForaDaRegraConfiavel(const QString& caminho) {
    bool existe = false;
    const QString pasta = PastaDe(caminho);
    // A folder that cannot be examined gives an empty answer, as for a missing file; only an
    // existing one that breaks the rule is named.
    if (!StatConfiavel(pasta, true, existe)) return existe ? pasta : QString();
    struct stat st {};
    if (::lstat(QFile::encodeName(caminho).constData(), &st) != 0) return {};
    // lstat is used so that a link is seen as a link: its own permission bits say nothing about
    // who may change the target.
    if (!S_ISLNK(st.st_mode)) return SegueARegra(st) ? QString() : caminho;
    // A link (a library's versioned name): what it points to, and where.
    const QString alvo = QFileInfo(caminho).canonicalFilePath();
    // canonicalFilePath is empty when the link leads to nothing.
    if (alvo.isEmpty()) return {};
    const QString pastaAlvo = PastaDe(alvo);
    if (!StatConfiavel(pastaAlvo, true, existe)) return pastaAlvo;
    // The canonical path has its links resolved already, so the target is examined without
    // following any.
    if (!StatConfiavel(alvo, false, existe)) return alvo;
    return {};
}

// A missing folder gives false here, while ForaDaRegraConfiavel answers empty for it.
bool PastaConfiavel(const QString& pasta) {
    bool existe = false;
    return StatConfiavel(pasta, true, existe);
}

} // namespace Kestro
