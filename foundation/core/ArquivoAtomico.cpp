/*
 * Replaces and removes files through POSIX calls, turning failures into EArquivo with the system's
 * reason. TGravacaoAtomica creates the temporary, takes the Escrever calls and ends with one
 * Confirmar; its destructor discards the temporary if that step did not finish. Both it and
 * SubstituirArquivoDuravel end in Renomear, which relies on content already synced. ErroSistema
 * reads errno, so nothing that may change it can come between the failing call and the message.
 */
#include "foundation/core/ArquivoAtomico.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "foundation/core/PontoFalha.h"

namespace Kestro {

namespace {

QString ErroSistema(const QString& acao, const QString& caminho) {
    return QStringLiteral("%1 \"%2\": %3").arg(acao, caminho, QString::fromLocal8Bit(std::strerror(errno)));
}

// A rename or unlink changes the folder's entries, so the folder itself is synced for the change
// to survive a power loss. No error is reported here: the change has already taken effect.
void SincronizarPasta(const QString& pasta) {
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void Renomear(const QString& origem, const QString& destino) {
    PontoFalha("arquivo.substituicao");
    // rename replaces an existing target in one step, but only within one filesystem.
    if (::rename(QFile::encodeName(origem).constData(), QFile::encodeName(destino).constData()) != 0)
        throw EArquivo(ErroSistema(QStringLiteral("Falha ao substituir"), destino));
    SincronizarPasta(QFileInfo(destino).absolutePath());
    PontoFalha("arquivo.substituido");
}

} // namespace

TGravacaoAtomica::TGravacaoAtomica(QString destino, QString nomeTemporario, int permissoes)
    : FDestino(std::move(destino)) {
    const QFileInfo info(FDestino);
    if (nomeTemporario.isEmpty())
        nomeTemporario = QStringLiteral(".%1.%2.tmp")
                             .arg(info.fileName(), QUuid::createUuid().toString(QUuid::Id128));
    FTemporario = info.absoluteDir().filePath(nomeTemporario);
    // O_EXCL refuses an existing name, so two writers given the same nomeTemporario cannot mix
    // their bytes. The throw below leaves the constructor, so the destructor does not run and the
    // other writer's file stays.
    FDescritor = ::open(QFile::encodeName(FTemporario).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                        static_cast<mode_t>(permissoes));
    if (FDescritor < 0) throw EArquivo(ErroSistema(QStringLiteral("Nao foi possivel criar"), FTemporario));
}

TGravacaoAtomica::~TGravacaoAtomica() {
    if (FDescritor >= 0) ::close(FDescritor);
    if (!FConfirmado) ::unlink(QFile::encodeName(FTemporario).constData());
}

void TGravacaoAtomica::Escrever(const QByteArray& dados) {
    const char* p = dados.constData();
    qsizetype resta = dados.size();
    while (resta > 0) {
        const ssize_t n = ::write(FDescritor, p, size_t(resta));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw EArquivo(ErroSistema(QStringLiteral("Falha ao gravar"), FTemporario));
        }
        // write may accept fewer bytes than asked; the loop goes on from the first one not taken.
        p += n;
        resta -= n;
    }
}

void TGravacaoAtomica::Confirmar() {
    if (::fsync(FDescritor) != 0)
        throw EArquivo(ErroSistema(QStringLiteral("Falha ao descarregar"), FTemporario));
    ::close(FDescritor);
    // Keeps the destructor from closing the number again, when it may already belong to another
    // file.
    FDescritor = -1;
    Renomear(FTemporario, FDestino);
    FConfirmado = true;
}

void GravarArquivoAtomico(const QString& destino, const QByteArray& dados) {
    TGravacaoAtomica g(destino);
    g.Escrever(dados);
    g.Confirmar();
}

void SubstituirArquivoDuravel(const QString& origem, const QString& destino) {
    const int fd = ::open(QFile::encodeName(origem).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw EArquivo(ErroSistema(QStringLiteral("Nao foi possivel abrir"), origem));
    const bool descarregado = ::fsync(fd) == 0;
    // close may change errno, so the reason for the failed fsync is kept and put back before the
    // message is built.
    const int erro = errno;
    ::close(fd);
    if (!descarregado) {
        errno = erro;
        throw EArquivo(ErroSistema(QStringLiteral("Falha ao descarregar"), origem));
    }
    Renomear(origem, destino);
}

void RemoverArquivoDuravel(const QString& caminho) {
    if (::unlink(QFile::encodeName(caminho).constData()) != 0) {
        if (errno == ENOENT) return;
        throw EArquivo(ErroSistema(QStringLiteral("Nao foi possivel remover"), caminho));
    }
    SincronizarPasta(QFileInfo(caminho).absolutePath());
}

} // namespace Kestro
