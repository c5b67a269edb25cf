#include "foundation/core/LeituraArquivo.h"

#include <QFile>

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
    const QString limite = minimo > 0 ? QStringLiteral("de %1 a %2 bytes").arg(minimo).arg(maximo)
                                      : QStringLiteral("de ate %1 bytes").arg(maximo);
    throw ERecusaArquivo(
        TMotivoRecusaArquivo::ForaDoLimite,
        QStringLiteral("O arquivo \"%1\" tem %2 bytes; sao aceitos arquivos %3.").arg(caminho).arg(tamanho).arg(limite),
        tamanho);
}

} // namespace

ERecusaArquivo::ERecusaArquivo(TMotivoRecusaArquivo motivo, const QString& mensagem, qint64 tamanho)
    : EArquivo(mensagem), FMotivo(motivo), FTamanho(tamanho) {}

QByteArray LerArquivoRegular(const QString& caminho, qint64 maximo, qint64 minimo,
                             const std::function<void(const TInfoArquivo&)>& conferir) {
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int erro = errno;
        if (erro == ENOENT || erro == ENOTDIR || caminho.isEmpty())
            throw ERecusaArquivo(TMotivoRecusaArquivo::Ausente,
                                 QStringLiteral("Arquivo \"%1\" nao encontrado.").arg(caminho));
        if (erro == ELOOP)
            throw ERecusaArquivo(TMotivoRecusaArquivo::Link,
                                 QStringLiteral("O arquivo \"%1\" e um link simbolico e nao e usado. Indique o "
                                                "proprio arquivo.")
                                     .arg(caminho));
        Ilegivel(caminho, erro);
    }
    struct TFechar {
        int Fd;
        ~TFechar() { ::close(Fd); }
    } fechar{fd};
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
        ~TBloco() { explicit_bzero(Dados, sizeof Dados); }
    } b;
    char* bloco = b.Dados;
    for (;;) {
        const ssize_t n = ::read(fd, bloco, sizeof b.Dados);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Ilegivel(caminho, errno);
        if (n == 0) break;
        // A file that grows while it is read stops at the limit.
        if (bytes.size() + n > maximo) ForaDoLimite(caminho, bytes.size() + n, minimo, maximo);
        bytes.append(bloco, n);
    }
    if (bytes.size() < minimo) ForaDoLimite(caminho, bytes.size(), minimo, maximo);
    return bytes;
}

} // namespace Kestro
