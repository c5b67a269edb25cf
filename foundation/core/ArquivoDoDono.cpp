/*
 * Opens a secret file once and does the checks and the read on that descriptor, answering with a
 * situation instead of an exception.
 */
#include "foundation/core/ArquivoDoDono.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Kestro {

// explicit_bzero is not optimised away, as a memset on a dying buffer could be. data() detaches a
// shared QByteArray, so only this copy is cleared.
void ZerarSegredo(QByteArray& dados) {
    if (!dados.isEmpty()) explicit_bzero(dados.data(), size_t(dados.size()));
}

TLeituraArquivoDono LerArquivoDoDono(const QString& caminho, qint64 tamanhoMaximo) {
    // O_NONBLOCK keeps a FIFO from stalling the open before its type is checked.
    const int fd = ::open(QFile::encodeName(caminho).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return {errno == ENOENT || errno == ENOTDIR ? TSituacaoArquivoDono::Ausente : TSituacaoArquivoDono::Recusado,
                {}};
    struct TFechar {
        int fd;
        ~TFechar() { ::close(fd); }
    } fechar{fd};
    struct stat st {};
    // 0177 lets 0600 and 0400 through and refuses 0640 and 0700.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 0177) != 0)
        return {TSituacaoArquivoDono::Recusado, {}};
    if (st.st_size < 1 || st.st_size > tamanhoMaximo) return {TSituacaoArquivoDono::TamanhoInvalido, {}};
    QByteArray dados(qsizetype(st.st_size), '\0');
    qsizetype lidos = 0;
    while (lidos < dados.size()) {
        const ssize_t n = ::read(fd, dados.data() + lidos, size_t(dados.size() - lidos));
        if (n < 0 && errno == EINTR) continue;
        // Zero here means the file shrank after fstat.
        if (n <= 0) break;
        lidos += n;
    }
    if (lidos != dados.size()) {
        ZerarSegredo(dados);
        return {TSituacaoArquivoDono::TamanhoInvalido, {}};
    }
    return {TSituacaoArquivoDono::Lido, std::move(dados)};
}

} // namespace Kestro
